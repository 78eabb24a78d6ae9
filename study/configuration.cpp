#include "study/configuration.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/number_format.h"
#include "platform/remembered_dirs.h"
#include "platform/safe_save.h"
#include "platform/plain_files.h"
#include "platform/text_lines.h"
#include "prep/factor.h"

namespace pyxtar {

namespace {

constexpr const char* kPrepHeader = "Prep Configuration";
constexpr const char* kModelHeader = "Model Configuration";
constexpr const char* kSpopHeader = "Spop Configuration";
constexpr const char* kNoPrep = "No Prep Configuration";
constexpr const char* kNoModel = "No Model Configuration";
constexpr const char* kNoSpop = "No Spop Configuration";

// Header lines are short; anything longer is not a header.
constexpr std::size_t kHeaderLimit = 99;

bool readHeader(std::istream& in, std::string& line) {
  if (!readLineBounded(in, line, kHeaderLimit)) {
    in.setstate(std::ios::failbit);
    return false;
  }
  return true;
}

// The main directory as an absolute path: the remembered-directory setters change the current
// directory, and config.dat must be written where it was read.
std::string absoluteDirectory(const std::string& directory) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(directory.empty() ? "." : directory, error);
  if (error) return directory;
  return path.lexically_normal().string();
}

// FNV-1a over everything the sample or the results depend on.
class Fingerprint {
 public:
  void add(const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) value_ = (value_ ^ p[i]) * 0x100000001b3ULL;
  }
  void add(std::string_view text) {
    add(static_cast<std::uint64_t>(text.size()));
    add(text.data(), text.size());
  }
  void add(std::uint64_t number) { add(&number, sizeof number); }
  void add(int number) { add(static_cast<std::uint64_t>(static_cast<std::int64_t>(number))); }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

// What the sample rows are made for: the factors with their distributions, correlations and
// truncations, and the sampling design.
std::uint64_t definitionPrint(const PrepConfiguration& prep) {
  std::ostringstream text;
  useClassicLocale(text);
  useRoundTripPrecision(text);
  prep.getFactors().write(text);
  text << "\n" << prep.getSamplesFixed() << "\n";
  if (const SamplingMethod* method = prep.getMethod()) method->write(text);
  Fingerprint print;
  print.add(text.str());
  return print.value();
}

// The sample rows and what they were made for, and the model that computed the results (not its
// results, nor its name or file).
std::uint64_t resultsPrint(const PrepConfiguration& prep, const ModelLink& model) {
  Fingerprint print;
  print.add(definitionPrint(prep));
  const SampleValues& samples = prep.getSamples();
  const int lines = samples.getLineCount(), columns = samples.getColumnCount();
  print.add(lines);
  print.add(columns);
  constexpr int kBlock = 4096;
  std::vector<double> values;
  for (int first = 0; first < lines && columns > 0; first += kBlock) {
    const int count = std::min(kBlock, lines - first);
    values.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(columns));
    if (!samples.getLines(first, count, values.data())) {
      print.add(std::string_view("unreadable sample"));
      break;
    }
    print.add(values.data(), values.size() * sizeof(double));
  }
  print.add(static_cast<int>(model.getKind()));
  print.add(model.getExcelMode());
  print.add(model.getExecutable());
  print.add(model.getOutputFile());
  if (const InternalModel* internal = model.getInternalModel()) {
    InternalModel copy(*internal);  // the getters keep an error text
    print.add(copy.getFactorCount());
    for (int i = 0; i < copy.getFactorCount(); ++i) print.add(copy.getFactorName(i));
    print.add(copy.getExpressionCount());
    for (int i = 0; i < copy.getExpressionCount(); ++i) {
      print.add(copy.getExpressionName(i));
      print.add(copy.getExpressionText(i));
      print.add(copy.getExpressionKind(i));
    }
  }
  return print.value();
}

}  // namespace

Configuration::Configuration() : fileName_(kNoFile) {}

Configuration::Configuration(const std::string& mainDirectory)
    : fileName_(kNoFile),
      mainDirectory_(absoluteDirectory(mainDirectory)),
      ownsRememberedDirectories_(true) {
  readRememberedDirectories(mainDirectory_);
}

Configuration::~Configuration() {
  // Write errors at program end are not reported.
  if (ownsRememberedDirectories_) writeRememberedDirectories(mainDirectory_);
}

const std::string& Configuration::getFileName() const { return fileName_; }

void Configuration::forgetFileName() {
  fileName_ = kNoFile;
  hasFileName_ = false;
}

void Configuration::setPrep(const PrepConfiguration& prep) {
  if (&prep == &prep_) {
    hasPrep_ = 1;
    return;
  }
  keepOrigins();
  prep_ = prep;
  hasPrep_ = 1;
  sampleOrigin_.reset();  // a whole section: its rows are its own
}

void Configuration::setPrepKeepingSample(const PrepConfiguration& edited) {
  keepOrigins();
  if (&edited != &prep_) prep_ = edited;
  hasPrep_ = 1;
}

int Configuration::setModel(const ModelLink& model) {
  int ok = 1;
  if (&model != &model_) {
    keepOrigins();
    ok = model_.assign(model);
  }
  hasModel_ = 1;
  return ok;
}

void Configuration::recordSampleOrigin() { sampleOrigin_ = definitionPrint(prep_); }

void Configuration::recordResultsOrigin() { resultsOrigin_ = resultsPrint(prep_, model_); }

void Configuration::keepOrigins() {
  if (!sampleOrigin_ && prep_.getSamples().getLineCount() > 0) recordSampleOrigin();
  if (!resultsOrigin_ && model_.getRunCount() > 0) recordResultsOrigin();
}

bool Configuration::sampleFitsFactors() const {
  const SampleValues& samples = prep_.getSamples();
  if (samples.getLineCount() == 0) return true;
  if (samples.getColumnCount() != prep_.getFactors().size()) return false;
  return !sampleOrigin_ || *sampleOrigin_ == definitionPrint(prep_);
}

std::string Configuration::resultsProblem() const {
  const int runs = hasModel_ ? model_.getRunCount() : 0;
  const int rows = hasPrep_ ? prep_.getSamples().getLineCount() : 0;
  if (runs == 0) return "There are no model results to analyse: run the model first";
  if (runs != rows) return "The generated sample cardinality is different from model outputs size";
  if (!sampleFitsFactors()) return kSampleOutdated;
  if (resultsOutdated()) {
    return "The model results were computed from another sample or model: run the model again";
  }
  return {};
}

bool Configuration::resultsOutdated() const {
  if (model_.getRunCount() == 0) return false;
  if (!sampleFitsFactors()) return true;
  return resultsOrigin_ && *resultsOrigin_ != resultsPrint(prep_, model_);
}

void Configuration::dropResults() {
  model_.clearResults();
  resultsOrigin_.reset();
  resetSpop();
}

void Configuration::setSpop(const SpopConfiguration& spop) {
  if (&spop != &spop_) spop_.assign(spop);
  hasSpop_ = 1;
}

void Configuration::resetPrep() {
  keepOrigins();
  prep_ = PrepConfiguration();
  hasPrep_ = 0;
  sampleOrigin_.reset();
}

void Configuration::resetModel() {
  model_.assign(ModelLink());
  hasModel_ = 0;
  resultsOrigin_.reset();  // no results left
}

void Configuration::resetSpop() {
  spop_.assign(SpopConfiguration());
  hasSpop_ = 0;
}

void Configuration::resetAll() {
  resetPrep();
  resetModel();
  resetSpop();
}

int Configuration::assign(const Configuration& other) {
  if (&other == this) return 1;
  int ok = 1;
  if (other.hasModel_) ok = setModel(other.model_);
  else resetModel();
  if (other.hasPrep_) setPrep(other.prep_);
  else resetPrep();
  if (other.hasSpop_) setSpop(other.spop_);
  else resetSpop();
  fileName_ = other.fileName_;
  hasFileName_ = other.hasFileName_;
  sampleOrigin_ = other.sampleOrigin_;
  resultsOrigin_ = other.resultsOrigin_;
  return ok;
}

int Configuration::read(std::istream& in) {
  useClassicLocale(in);
  std::string line;

  if (!readHeader(in, line)) return 0;
  if (line == kPrepHeader) {
    prep_.read(in);
    hasPrep_ = 1;
    skipLine(in);  // the rest of the line on which the section ended
  } else if (line != kNoPrep) {
    in.setstate(std::ios::failbit);
    return 0;
  }
  if (in.fail()) return 0;

  if (!readHeader(in, line)) return 0;
  if (line == kModelHeader) {
    // The model section reader begins by discarding the rest of a line: give it the line end
    // of the header back.
    in.unget();
    model_.read(in);
    hasModel_ = 1;
    skipLine(in);  // the empty line after the section
  } else if (line != kNoModel) {
    in.setstate(std::ios::failbit);
    return 0;
  }
  if (in.fail()) return 0;

  if (!readHeader(in, line)) return 0;
  if (line == kSpopHeader) {
    SpopConfiguration::read(in, spop_);
    hasSpop_ = 1;
  } else if (line != kNoSpop) {
    in.setstate(std::ios::failbit);
    return 0;
  }
  if (in.fail()) return 0;
  // The file pairs its sample with its factors and its results with both.
  sampleOrigin_.reset();
  recordResultsOrigin();
  return 1;
}

int Configuration::write(std::ostream& out) {
  useClassicLocale(out);
  useRoundTripPrecision(out);
  // Only what belongs together is saved: a file read back pairs whatever it holds.
  const bool sampleFits = sampleFitsFactors();
  const bool staleResults = resultsOutdated();
  if (hasPrep_) {
    out << kPrepHeader << '\n';
    if (sampleFits) {
      prep_.write(out);
    } else {
      PrepConfiguration withoutSample(prep_);
      withoutSample.cancelGeneration();
      withoutSample.write(out);
    }
    if (!out) return 0;
  } else {
    out << kNoPrep << '\n';
  }
  if (hasModel_) {
    out << kModelHeader << '\n';
    if (!staleResults) {
      model_.write(out);
    } else {
      ModelLink withoutResults(model_);
      withoutResults.clearResults();
      withoutResults.write(out);
    }
    out << '\n';
    if (!out) return 0;
  } else {
    out << kNoModel << '\n';
  }
  if (hasSpop_ && !staleResults) {
    out << kSpopHeader << '\n';
    SpopConfiguration::write(out, spop_);
  } else {
    out << kNoSpop << '\n';
  }
  return out.good() ? 1 : 0;
}

int Configuration::load(const std::string& path) {
  fileName_ = path;
  hasFileName_ = true;
  PlainFileStream in = openPlainFile(path);
  if (!in) {
    errorText_ = "Cannot open the project file " + path;
    return 0;
  }
  if (!read(in)) {
    errorText_ = "Error reading the project file " + path;
    return 0;
  }
  errorText_ = "No errors";
  return 1;
}

int Configuration::save() {
  if (!hasFileName_) {
    errorText_ = "The study has no project file";
    return 0;
  }
  return saveTo(fileName_);
}

int Configuration::save(const std::string& path) { return saveTo(path); }

int Configuration::saveTo(const std::string& path) {
  std::string error;
  const bool ok = saveFileSafely(
      path, [this](std::ostream& out) { return write(out) == 1; }, error);
  if (!ok) {
    errorText_ = error;
    return 0;
  }
  if (&path != &fileName_) fileName_ = path;
  hasFileName_ = true;
  errorText_ = "No errors";
  return 1;
}

int saveAnalysisFile(const std::string& path, const PrepConfiguration& prep, ModelLink& model,
                     const SpopConfiguration& spop, std::string& error) {
  const bool saved = saveFileSafely(
      path,
      [&](std::ostream& out) {
        prep.write(out);
        if (!out) return false;
        model.write(out);
        if (!out) return false;
        SpopConfiguration::write(out, spop);
        return static_cast<bool>(out);
      },
      error);
  return saved ? 1 : 0;
}

}  // namespace pyxtar
