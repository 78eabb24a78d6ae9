#include "prep/prep_configuration.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <istream>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/number_format.h"
#include "platform/remembered_dirs.h"
#include "platform/restore_unless_kept.h"
#include "platform/out_of_memory.h"
#include "platform/safe_save.h"
#include "platform/text_lines.h"
#include "platform/worker_pool.h"
#include "prep/factor.h"
#include "prep/factor_uniform.h"
#include "prep/relation_factor.h"
#include "platform/plain_files.h"

namespace pyxtar {

namespace {

std::atomic<int> gMappingThreads{0};  // 0: the default

// Fewer values than this per thread are mapped by fewer threads (handing a slice to a waiting
// worker costs about as much as mapping a few hundred values).
constexpr int kValuesPerThread = 2048;

// values[0 .. count-1] through the factor's inverse cumulative, in equal slices on several threads.
void mapValues(const ContinuousFactor& factor, double* values, int count) {
  const int threads = std::min(mappingThreads(), count / kValuesPerThread);
  if (threads <= 1) {
    factor.inverseCumulatives(values, count);
    return;
  }
  const int slice = (count + threads - 1) / threads;
  runOnWorkers(threads, threads, [&factor, values, count, slice](int t) {
    const int begin = t * slice;
    const int length = std::min(slice, count - begin);
    if (length > 0) factor.inverseCumulatives(values + begin, length);
  });
}

}  // namespace

void setMappingThreads(int count) { gMappingThreads.store(count > 0 ? count : 0); }

int mappingThreads() {
  const int count = gMappingThreads.load();
  return count > 0 ? count : defaultWorkerCount();
}

PrepConfiguration::PrepConfiguration()
    : factors_(std::make_unique<FactorList>()), samples_(std::make_unique<SampleValues>()) {}

PrepConfiguration::PrepConfiguration(const PrepConfiguration& other)
    : factors_(std::make_unique<FactorList>()), samples_(std::make_unique<SampleValues>()) {
  copyFrom(other);
}

PrepConfiguration& PrepConfiguration::operator=(const PrepConfiguration& other) {
  if (this != &other) copyFrom(other);
  return *this;
}

PrepConfiguration::~PrepConfiguration() = default;

void PrepConfiguration::copyFrom(const PrepConfiguration& other) {
  *samples_ = *other.samples_;
  *factors_ = *other.factors_;
  statistics_ = other.statistics_ ? std::make_unique<SampleStatistics>(*other.statistics_) : nullptr;
  method_ = other.method_ ? other.method_->clone() : nullptr;
  sampleFileName_ = other.sampleFileName_;
  samplesFixed_ = other.samplesFixed_ == 1 ? 1 : 0;
  factorNames_.clear();
  currentFactor_ = currentSample_ = -1;
  prepared_ = false;
  errorText_ = "No errors";
}

void PrepConfiguration::handOverTo(PrepConfiguration& other) {
  if (this == &other) return;
  auto empty = std::make_unique<SampleValues>();
  empty->setOrdering(samples_->getOrdering());
  // The copy is made while the empty matrix stands in for this section's own; a copy that runs
  // out of memory leaves this section its matrix (the failure goes on to the caller).
  std::unique_ptr<SampleValues> matrix;
  struct PutBack {
    std::unique_ptr<SampleValues>& place;
    std::unique_ptr<SampleValues>& matrix;
    ~PutBack() {
      if (matrix) place.swap(matrix);
    }
  } putBack{samples_, matrix};
  matrix = std::exchange(samples_, std::move(empty));
  other = *this;
  other.samples_ = std::move(matrix);
}

void PrepConfiguration::swap(PrepConfiguration& other) noexcept {
  using std::swap;
  swap(factors_, other.factors_);
  swap(method_, other.method_);
  swap(samples_, other.samples_);
  swap(sampleFileName_, other.sampleFileName_);
  swap(statistics_, other.statistics_);
  swap(samplesFixed_, other.samplesFixed_);
  swap(factorNames_, other.factorNames_);
  swap(currentFactor_, other.currentFactor_);
  swap(currentSample_, other.currentSample_);
  swap(prepared_, other.prepared_);
  swap(errorText_, other.errorText_);
  swap(saveWarning_, other.saveWarning_);
}

void PrepConfiguration::copyDefinitionFrom(const PrepConfiguration& other) {
  if (this == &other) return;
  // Everything is made first: a copy that fails leaves this section whole.
  auto factors = std::make_unique<FactorList>(*other.factors_);
  std::unique_ptr<SamplingMethod> method = other.method_ ? other.method_->clone() : nullptr;
  auto samples = std::make_unique<SampleValues>();
  samples->setOrdering(other.samples_->getOrdering());
  std::string name = other.sampleFileName_;
  std::vector<std::string>().swap(factorNames_);
  factors_ = std::move(factors);
  method_ = std::move(method);
  samples_ = std::move(samples);
  statistics_.reset();
  sampleFileName_.swap(name);
  samplesFixed_ = other.samplesFixed_ == 1 ? 1 : 0;
  currentFactor_ = currentSample_ = -1;
  prepared_ = false;
  errorText_ = "No errors";
}

void PrepConfiguration::takeDefinition(PrepConfiguration& edited) noexcept {
  if (this == &edited) return;
  using std::swap;
  swap(factors_, edited.factors_);
  swap(method_, edited.method_);
  swap(sampleFileName_, edited.sampleFileName_);
  const int ordering = edited.samples_->getOrdering();
  edited.samples_->setOrdering(samples_->getOrdering());
  samples_->setOrdering(ordering);
  std::vector<std::string>().swap(factorNames_);
  currentFactor_ = currentSample_ = -1;
  prepared_ = false;
  errorText_.swap(edited.errorText_);
  errorText_ = "No errors";  // a short text: it stays in the string's own room
}

void PrepConfiguration::setSamplingMethod(const SamplingMethod* method) {
  // The copy is made before the method held goes: a copy that runs out of memory leaves it.
  std::unique_ptr<SamplingMethod> copy;
  if (method) {
    const int code = method->getMethodCode();
    if (code >= 0 && code <= 7) copy = method->clone();
  }
  method_ = std::move(copy);
}

std::string PrepConfiguration::storageReason() const {
  return samples_->hasStorageFailed() ? "\n" + samples_->getStorageError() : std::string();
}

int PrepConfiguration::setSampleFileName(const std::string& name) {
  if (hasLineBreak(name)) {
    errorText_ = "Incorrect file name";
    return 0;
  }
  sampleFileName_ = name;
  return 1;
}

int PrepConfiguration::fail(const std::string& message) {
  errorText_ = message;
  if (method_) method_->setErrorText(message);
  return 0;
}

int PrepConfiguration::prepareGeneration() {
  errorText_ = "No errors";
  prepared_ = false;
  if (samplesFixed_ == 1) {
    // Imported samples are not generated: the first step completes at once.
    prepared_ = true;
    return 1;
  }
  if (!method_) return fail("No sampling method has been chosen: generation aborted");
  if (factors_->size() == 0) return fail("There are no factors to sample: generation aborted");
  if (method_->getExecutions() <= 0)
    return fail("The number of executions is 0: generation aborted");
  if (!method_->checkFactors(*factors_)) return fail(method_->getErrorText());
  // Relations are evaluated after every other factor of a row: one that reads another Relation
  // would read a value not yet computed.
  for (const Factor* factor : factors_->getFactors()) {
    if (factor->getTypeId() != kRelationFactor) continue;
    for (const std::string& name : static_cast<const RelationFactor*>(factor)->getReferencedNames())
      for (int i = 0; i < factors_->size(); ++i)
        if (factors_->isRelation(i) == 1 && factors_->getFactor(i)->getName() == name)
          return fail("The relation of factor " + factor->getName() + " uses " + name +
                      ", which is a Relation: generation aborted");
  }
  factors_->buildGenerationOrder();
  method_->resetGeneration();
  samples_->clear();
  if (!samples_->allocate(factors_->size())) return fail(samples_->getErrorText());
  samples_->reserveLines(method_->getExecutions());
  currentFactor_ = currentSample_ = -1;
  factorNames_.clear();
  for (const Factor* factor : factors_->getFactors()) factorNames_.push_back(factor->getName());
  statistics_.reset();
  prepared_ = true;
  return 1;
}

int PrepConfiguration::generateStep(int target) {
  if (samplesFixed_ == 1) return 100;
  if (!prepared_ || !method_) {
    fail("The generation has not been prepared");
    return -1;
  }
  const int n = factors_->size();
  if (target <= 50) {
    const float reached = method_->generate(static_cast<float>(target), *samples_, *factors_);
    if (samples_->hasStorageFailed()) {
      fail("The sampling method did not complete the design: generation aborted" + storageReason());
      return -1;
    }
    if (reached < 0.0f) {
      errorText_ = method_->getErrorText();
      return -1;
    }
    return static_cast<int>(reached);
  }
  // Fixed samples hold the stochastic factors' values themselves: only their Relations are
  // computed here.
  const bool typedValues = method_->getMethodCode() == kFixedSampling;
  if (typedValues) target = 100;  // a few typed rows: completed in one step
  const int rows = method_->getExecutions();
  if (samples_->getLineCount() < rows) {
    fail("The sampling method did not complete the design: generation aborted" +
         storageReason());
    return -1;
  }
  if (currentFactor_ == -1) currentFactor_ = currentSample_ = 0;
  const double total = static_cast<double>(n) * rows;
  double progress = (static_cast<double>(rows) * currentFactor_ + currentSample_) / total * 50.0 + 50.0;
  while (currentFactor_ < n && progress < target) {
    const int f = factors_->getOrderedFactor(currentFactor_);
    Factor* factor = factors_->getFactor(f);
    const bool stochastic = factors_->isStochastic(f) == 1 && !typedValues;
    const bool relation = factors_->isRelation(f) == 1;
    DiscreteFactor* discrete =
        factor->getTypeId() == kDiscreteFactor ? static_cast<DiscreteFactor*>(factor) : nullptr;
    ContinuousFactor* continuous =
        stochastic && !discrete ? dynamic_cast<ContinuousFactor*>(factor) : nullptr;
    if (stochastic && !discrete &&
        (!continuous || (currentSample_ == 0 && !continuous->buildCumulativeTable()))) {
      fail("I cannot calculate the inverse cumulative of factor " +
           std::to_string(currentFactor_ + 1) + " : generation aborted");
      return -1;
    }
    const double done = static_cast<double>(rows) * currentFactor_;
    int s = currentSample_;
    if (stochastic) {
      // The design's values are replaced in place, in the cached column.
      double* column = samples_->getColumnPointer(f);
      if (!column) {
        fail(samples_->getErrorText() + ": generation aborted");
        return -1;
      }
      // The lines this step maps: until the progress reaches the target.
      double reached = progress;
      const int stop = advanceTo(
          s, rows, progress, static_cast<double>(target),
          [&](int count) { return ((done + count) / total + 1.0) * 50.0; }, reached);
      if (discrete) {
        // The points are put in increasing order once for the lines of this step.
        if (stop > s) discrete->inverseCumulatives(column + s, stop - s);
        s = std::max(s, stop);
      } else {
        // Values the design copied from an earlier row take that row's mapped value; the
        // rest are mapped in runs.
        while (s < stop) {
          int length = 1;
          const int source = method_->copiedRun(f, s, stop - s, length);
          length = std::clamp(length, 1, stop - s);
          if (source >= 0 && source < s) {
            // Row after row, as the rows' sources come: a source may be a row of this run.
            for (int i = 0; i < length; ++i) column[s + i] = column[source + i];
            s += length;
            continue;
          }
          mapValues(*continuous, column + s, length);
          s += length;
        }
      }
    } else if (relation) {
      auto* relationFactor = static_cast<RelationFactor*>(factor);
      for (; s < rows && progress < target; ++s) {
        double* line = samples_->getLinePointer(s);
        double value = 0.0;
        if (!line || !relationFactor->evaluate(n, factorNames_.data(), line, value)) {
          fail("I cannot evaluate the relation factor " + factor->getName() + " in run " +
               std::to_string(s + 1) + ": " +
               (line ? factor->getErrorText() : samples_->getErrorText()) +
               ": generation aborted");
          return -1;
        }
        line[f] = value;
        progress = ((done + s + 1) / total + 1.0) * 50.0;
      }
    } else {
      s = rows;  // constants keep the values the design stored
    }
    currentSample_ = s;
    if (currentSample_ >= rows) {
      ++currentFactor_;
      currentSample_ = 0;
      if (continuous) continuous->clearCumulativeTable();
    }
    progress = ((static_cast<double>(rows) * currentFactor_ + currentSample_) / total + 1.0) * 50.0;
  }
  if (currentFactor_ >= n) {
    progress = 100.0;
    samples_->setRepresentation(0);
    // Typed samples get no statistics.
    if (!typedValues) statistics_ = std::make_unique<SampleStatistics>(*samples_);
  }
  return static_cast<int>(progress);
}

void PrepConfiguration::cancelGeneration() {
  samples_->clear();
  if (currentFactor_ >= 0 && currentFactor_ < factors_->size()) {
    const int f = factors_->getOrderedFactor(currentFactor_);
    if (factors_->isStochastic(f) == 1)
      if (auto* continuous = dynamic_cast<ContinuousFactor*>(factors_->getFactor(f)))
        continuous->clearCumulativeTable();
  }
  factorNames_.clear();
  factors_->clearGenerationOrder();
  statistics_.reset();
  if (method_) method_->resetGeneration();
  currentFactor_ = currentSample_ = -1;
  prepared_ = false;
}

int PrepConfiguration::write(std::ostream& out) const {
  out << samplesFixed_ << '\n';
  samples_->write(out);
  return writeDefinitionTail(out, statistics_.get());
}

int PrepConfiguration::writeDefinition(std::ostream& out) const {
  out << samplesFixed_ << '\n';
  SampleValues::writeEmpty(out, samples_->getOrdering());
  return writeDefinitionTail(out, nullptr);
}

int PrepConfiguration::writeDefinitionTail(std::ostream& out,
                                           const SampleStatistics* statistics) const {
  out << (statistics ? 1 : 0) << '\n';
  if (statistics) statistics->write(out);
  factors_->write(out);
  if (method_) method_->write(out);
  out << prepDirectory() << '\n';
  out << sampleFileName_ << "\n\n";
  return out.good() ? 1 : 0;
}

int PrepConfiguration::read(std::istream& in) {
  method_.reset();
  statistics_.reset();
  prepared_ = false;
  if (!in.good()) return 0;
  int fixed = 0, withStatistics = 0;
  in >> fixed;
  samples_->read(in);
  in >> withStatistics;
  samplesFixed_ = fixed == 1 ? 1 : 0;
  if (in.good() && withStatistics == 1) {
    statistics_ = std::make_unique<SampleStatistics>();
    statistics_->read(in);
    if (in.fail()) statistics_.reset();
    else skipLine(in);
  } else if (in.good()) {
    skipLine(in);
  }
  if (in.good()) in >> *factors_;
  if (!in.good()) {
    // The method record, the directory and the file name must follow the factors.
    in.setstate(std::ios::failbit);
    return 0;
  }
  // The method record, or (for a study saved before a method was chosen) the directory line.
  std::string line;
  readLineBounded(in, line, 1023);
  bool directoryRead = true;
  const auto code = parseInteger(trim(line));
  if (code) {
    std::string error;
    method_ = createSamplingMethod(static_cast<int>(*code), error);
    if (!method_) {
      in.setstate(std::ios::failbit);
      return 0;
    }
    if (!method_->readRecord(in)) {
      in.setstate(std::ios::failbit);
      return 0;
    }
    directoryRead = false;
  }
  if (!in.good()) return in.fail() ? 0 : 1;
  if (!directoryRead) readLineBounded(in, line, 1023);
  if (!line.empty()) setPrepDirectory(line);
  std::string name;
  readLineBounded(in, name, 1023);
  sampleFileName_ = name;
  return in.fail() ? 0 : 1;
}

namespace {

// Why the head of a sample file does not fit the rest of it (its counts changed by hand), or ""
// when the counts fit or the file is damaged otherwise. The file holds: the fixed flag, the line
// count (line 2), the column count (line 3), the ordering, the values, the statistics flag with
// the statistics (their column count, a square of correlations, four moments per column), then
// the factor list, whose head line "<n> Distributions:" gives the factor count.
std::string sampleShapeProblem(const std::string& path) {
  int factors = -1;
  {
    PlainFileStream in = openPlainFile(path);
    std::string line;
    while (factors < 0 && readLine(in, line)) {
      const std::string_view text = trim(line);
      constexpr std::string_view kHead = " Distributions:";
      if (text.size() > kHead.size() && text.ends_with(kHead)) {
        const auto count = parseInteger(text.substr(0, text.size() - kHead.size()));
        if (count && *count >= 1 && *count <= SampleValues::kMaxColumns) factors = static_cast<int>(*count);
      }
    }
  }
  if (factors < 1) return {};
  PlainFileStream in = openPlainFile(path);
  useClassicLocale(in);
  long long fixed = 0, lines = 0, columns = 0, ordering = 0;
  if (!(in >> fixed >> lines >> columns >> ordering)) return {};
  // The numbers up to the factor list; the last ones are kept: the statistics flag and the
  // statistics follow the values.
  const long long n = factors;
  const std::size_t tail = static_cast<std::size_t>(2 + n * n + 4 * n);
  if (tail > (1u << 24)) return {};
  std::vector<double> last(tail, 0.0);
  long long count = 0;
  double value = 0;
  while (extractNumber(in, value)) last[static_cast<std::size_t>(count++ % static_cast<long long>(tail))] = value;
  const auto at = [&](long long k) { return last[static_cast<std::size_t>(k % static_cast<long long>(tail))]; };
  long long values = -1;
  const long long withStatistics = count - static_cast<long long>(tail);
  if (withStatistics >= 0 && at(withStatistics) == 1 && at(withStatistics + 1) == n)
    values = withStatistics;
  else if (count >= 1 && at(count - 1) == 0)
    values = count - 1;
  if (values < 0) return {};
  const std::string factorText = std::to_string(n) + (n == 1 ? " factor" : " factors");
  if (values % n != 0)
    return "The file holds " + std::to_string(values) + " sample values, which are no whole samples of " +
           factorText;
  const long long samples = values / n;
  if (columns != n && samples > 0)
    return "Line 3 gives " + std::to_string(columns) + " values per sample, but the file describes " +
           factorText;
  if (lines != samples)
    return "Line 2 gives " + std::to_string(lines) + " samples, but the file holds " + std::to_string(samples) +
           " samples of " + factorText;
  return {};
}

}  // namespace

int PrepConfiguration::loadSampleFile(const std::string& path) {
  PlainFileStream in = openPlainFile(path);
  if (!in) {
    errorText_ = "Error opening sample file";
    return 0;
  }
  useClassicLocale(in);
  // A refused file leaves the program-wide default truncations and the remembered folders as
  // they were.
  const double left = TruncatedFactor::getDefaultLeftTruncation();
  const double right = TruncatedFactor::getDefaultRightTruncation();
  RestoreUnlessKept directories = rememberedDirectoriesAsTheyAre();
  readPassingMemoryFailures(in, [&] { return read(in); });
  const std::string storage = storageReason();
  // A sample must hold one column per factor: rows read with other counts than they were written
  // with pair values with the wrong factors (or make a study without factors).
  const bool fits = samples_->getLineCount() == 0 || samples_->getColumnCount() == factors_->size();
  if (in.fail() || !fits) {
    std::string reason = storage.empty() ? sampleShapeProblem(path) : std::string();
    if (reason.empty() && !fits && storage.empty())
      reason = "The sample has " + std::to_string(samples_->getColumnCount()) +
               " values per run, but the file describes " + std::to_string(factors_->size()) + " factors";
    errorText_ = "Error reading sample file" + (reason.empty() ? storage : "\n" + reason);
    TruncatedFactor::restoreDefaultTruncations(left, right);
    return 0;
  }
  directories.keep();
  return 1;
}

int PrepConfiguration::saveSampleFile(const std::string& path) {
  static constexpr char kMemoryText[] = "Not enough memory to save the sample file\n";
  std::string error;
  // Room for the text of a save that runs out of memory, made while there is some.
  bool outOfMemory = ranOutOfMemory([&] { errorText_.reserve(sizeof kMemoryText + path.size()); });
  if (!outOfMemory &&
      saveFileSafely(
          path, [&](std::ostream& out) { return write(out) == 1; }, error, saveWarning_, &outOfMemory))
    return 1;
  // The save's own text when even this one cannot be had.
  if (!outOfMemory) {
    if (ranOutOfMemory([&] { errorText_ = "Error writing sample file: " + error; })) errorText_.swap(error);
  } else if (errorText_.capacity() >= sizeof kMemoryText + path.size()) {
    errorText_.assign(kMemoryText).append(path);
  } else if (ranOutOfMemory([&] { errorText_ = kMemoryText + path; })) {
    errorText_.swap(error);
  }
  return 0;
}

std::ostream& operator<<(std::ostream& out, const PrepConfiguration& configuration) {
  configuration.write(out);
  return out;
}

std::istream& operator>>(std::istream& in, PrepConfiguration& configuration) {
  configuration.read(in);
  return in;
}

}  // namespace pyxtar
