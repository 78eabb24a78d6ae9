#include "study/configuration.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/number_format.h"
#include "platform/out_of_memory.h"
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

// A relation's formula with every factor name it uses replaced by the factor's place in the list:
// a factor renamed (the relation follows the new name) leaves the values as they were.
std::string positionalFormula(std::string_view formula, const FactorList& factors) {
  const auto wordCharacter = [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '_' || c >= 0x80;
  };
  std::string text;
  for (std::size_t i = 0; i < formula.size();) {
    if (!wordCharacter(static_cast<unsigned char>(formula[i]))) {
      text += formula[i++];
      continue;
    }
    std::size_t end = i;
    while (end < formula.size() && wordCharacter(static_cast<unsigned char>(formula[end]))) ++end;
    const std::string_view word = formula.substr(i, end - i);
    int position = -1;
    for (int f = 0; f < factors.size() && position < 0; ++f)
      if (factors.getFactor(f)->getName() == word) position = f;
    if (position >= 0) text += "#" + std::to_string(position);
    else text += word;
    i = end;
  }
  return text;
}

// What the sample values are computed from: every factor's distribution, parameters and own
// truncation in list order, the correlations and the sampling design. Neither a factor's name nor
// its note (a relation's uses of other factors count by place), nor the default truncations that
// new factors start from, change a value. Costs the same whatever the sample's size.
std::uint64_t definitionPrint(const PrepConfiguration& prep) {
  const FactorList& factors = prep.getFactors();
  // A string stream that cannot grow sets its bad bit and drops the rest: a text cut short would
  // be the print of another definition, so the failure goes on to the caller.
  std::ostringstream text;
  text.exceptions(std::ios::badbit);
  useClassicLocale(text);
  useRoundTripPrecision(text);
  for (int f = 0; f < factors.size(); ++f) {
    const Factor* factor = factors.getFactor(f);
    std::ostringstream record;
    record.exceptions(std::ios::badbit);
    useClassicLocale(record);
    useRoundTripPrecision(record);
    factor->write(record);
    // The record begins with the type name, the name and the note, a line each.
    std::string body = record.str();
    const std::size_t typeEnd = body.find('\n');
    const std::size_t nameEnd = typeEnd == std::string::npos ? typeEnd : body.find('\n', typeEnd + 1);
    const std::size_t noteEnd = nameEnd == std::string::npos ? nameEnd : body.find('\n', nameEnd + 1);
    if (noteEnd != std::string::npos) body = body.substr(0, typeEnd + 1) + body.substr(noteEnd + 1);
    if (factor->getTypeId() == kRelationFactor) body = positionalFormula(body, factors);
    text << body << '\n';
  }
  factors.writeCorrelations(text, false);
  text << "\n" << prep.getSamplesFixed() << "\n";
  if (const SamplingMethod* method = prep.getMethod()) method->write(text);
  Fingerprint print;
  print.add(text.str());
  return print.value();
}

// The model that computed the results (not its results, nor its name or file): what the model
// kind in force computes with, and nothing of the other kinds that the section keeps beside it.
// An external program reads the factor names in the sample file and writes its output file; an
// output file read alone is its values; an internal model takes its inputs by place; a workbook
// reads the factor names in its "Inputs" sheet (the program that opens it is not counted).
std::uint64_t modelPrint(const PrepConfiguration& prep, const ModelLink& model) {
  enum class Computes { Internal = 0, Program = 1, OutputFile = 2, Workbook = 3 };
  Computes kind = Computes::OutputFile;
  if (model.getKind() == ModelKind::Internal) kind = Computes::Internal;
  else if (model.getExcelMode() != 0) kind = Computes::Workbook;
  else if (model.getKind() == ModelKind::External) kind = Computes::Program;
  Fingerprint print;
  print.add(static_cast<int>(kind));
  if (kind == Computes::Internal) {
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
  if (kind == Computes::Program) print.add(model.getExecutable());
  print.add(model.getOutputFile());
  if (kind == Computes::Program || kind == Computes::Workbook) {
    const FactorList& factors = prep.getFactors();
    print.add(factors.size());
    for (int f = 0; f < factors.size(); ++f) print.add(factors.getFactor(f)->getName());
  }
  return print.value();
}

// What recordSampleOrigin records for `prep`: none without sample rows.
std::optional<std::uint64_t> sampleOriginOf(const PrepConfiguration& prep) {
  if (prep.getSamples().getLineCount() > 0) return definitionPrint(prep);
  return std::nullopt;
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
  PrepConfiguration copy(prep);
  takePrep(copy);
}

void Configuration::takePrep(PrepConfiguration& prep) {
  // A whole section: its rows are its own.
  const std::optional<std::uint64_t> origin = sampleOriginOf(prep);
  if (&prep != &prep_) prep_.swap(prep);
  hasPrep_ = 1;
  sampleOrigin_ = origin;
}

void Configuration::takePrepWithoutSpop(PrepConfiguration& prep) {
  SpopConfiguration none;
  takePrep(prep);
  takeSpop(none);
  hasSpop_ = 0;
}

void Configuration::takeSections(PrepConfiguration& prep, ModelLink& model, SpopConfiguration& spop) {
  const std::optional<std::uint64_t> sampleOrigin = sampleOriginOf(prep);
  std::optional<ResultsOrigin> resultsOrigin;
  if (model.getRunCount() > 0)
    resultsOrigin = ResultsOrigin{prep.getSamples().getRevision(), modelPrint(prep, model)};
  prep_.swap(prep);
  model_.swap(model);
  spop_.swap(spop);
  hasPrep_ = hasModel_ = hasSpop_ = 1;
  sampleOrigin_ = sampleOrigin;
  resultsOrigin_ = resultsOrigin;
}

void Configuration::setPrepKeepingSample(PrepConfiguration& edited) noexcept {
  prep_.takeDefinition(edited);
  hasPrep_ = 1;
}

void Configuration::setModelKeepingResults(ModelLink& edited) noexcept {
  model_.takeChoice(edited);
  hasModel_ = 1;
}

int Configuration::setModel(const ModelLink& model) {
  if (&model != &model_ && !model_.assign(model)) return 0;  // the model held stays
  hasModel_ = 1;
  return 1;
}

void Configuration::recordSampleOrigin() { sampleOrigin_ = sampleOriginOf(prep_); }

std::uint64_t Configuration::sampleOriginNow() const { return definitionPrint(prep_); }

void Configuration::setSampleOrigin(std::uint64_t origin) noexcept {
  if (prep_.getSamples().getLineCount() > 0) sampleOrigin_ = origin;
  else sampleOrigin_.reset();
}

std::uint64_t Configuration::modelOriginNow() const { return modelPrint(prep_, model_); }

void Configuration::setResultsOrigin(std::uint64_t model) noexcept {
  if (model_.getRunCount() > 0) resultsOrigin_ = ResultsOrigin{prep_.getSamples().getRevision(), model};
  else resultsOrigin_.reset();
}

void Configuration::recordResultsOrigin() {
  if (model_.getRunCount() > 0)
    resultsOrigin_ = ResultsOrigin{prep_.getSamples().getRevision(), modelPrint(prep_, model_)};
  else
    resultsOrigin_.reset();
}

bool Configuration::sampleFitsFactors() const { return sampleFitsDefinition(prep_); }

bool Configuration::sampleFitsDefinition(const PrepConfiguration& definition) const {
  const SampleValues& samples = prep_.getSamples();
  if (samples.getLineCount() == 0) return true;
  if (samples.getColumnCount() != definition.getFactors().size()) return false;
  return !sampleOrigin_ || *sampleOrigin_ == definitionPrint(definition);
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
  if (!resultsOrigin_) return false;
  return resultsOrigin_->sampleRevision != prep_.getSamples().getRevision() ||
         resultsOrigin_->model != modelPrint(prep_, model_);
}

std::string Configuration::leftOutOnSave() const {
  std::string text;
  if (hasPrep_ && !sampleFitsFactors()) {
    text = "The sample rows are left out: they were made for other factors or another sampling "
           "method.";
  }
  if (hasModel_ && resultsOutdated()) {
    if (!text.empty()) text += '\n';
    text += "The model results";
    if (hasSpop_) text += " and the post-processor settings";
    text += " are left out: they were computed from another sample or model.";
  }
  return text;
}

void Configuration::setSpop(const SpopConfiguration& spop) {
  if (&spop != &spop_) {
    SpopConfiguration copy(spop);
    spop_.swap(copy);
  }
  hasSpop_ = 1;
}

void Configuration::takeSpop(SpopConfiguration& spop) noexcept {
  if (&spop != &spop_) spop_.swap(spop);
  hasSpop_ = 1;
}

void Configuration::resetPrep() {
  PrepConfiguration none;
  prep_.swap(none);
  hasPrep_ = 0;
  sampleOrigin_.reset();
}

void Configuration::resetModel() {
  ModelLink none;
  model_.swap(none);
  hasModel_ = 0;
  resultsOrigin_.reset();  // no results left
}

void Configuration::resetSpop() {
  SpopConfiguration none;
  spop_.swap(none);
  hasSpop_ = 0;
}

void Configuration::resetAll() {
  PrepConfiguration prep;
  ModelLink model;
  SpopConfiguration spop;
  prep_.swap(prep);
  model_.swap(model);
  spop_.swap(spop);
  hasPrep_ = hasModel_ = hasSpop_ = 0;
  sampleOrigin_.reset();
  resultsOrigin_.reset();
}

int Configuration::assign(const Configuration& other) {
  if (&other == this) return 1;
  return installSections(other, nullptr);
}

int Configuration::takeOver(Configuration& other) {
  if (&other == this) return 1;
  return installSections(other, &other.prep_);
}

int Configuration::installSections(const Configuration& other, PrepConfiguration* taken) {
  // Everything is made aside first: the run data can fail to copy (a full disk), any copy can
  // run out of memory, and then nothing has changed.
  ModelLink model;
  if (other.hasModel_ && !model.assign(other.model_)) return 0;
  PrepConfiguration copied;
  PrepConfiguration* prep = &copied;
  if (other.hasPrep_) {
    if (taken) prep = taken;
    else copied = other.prep_;
  }
  SpopConfiguration spop;
  if (other.hasSpop_) spop.assign(other.spop_);
  std::string fileName = other.fileName_;
  // In place, by exchanges that cannot fail.
  model_.swap(model);
  prep_.swap(*prep);
  spop_.swap(spop);
  fileName_.swap(fileName);
  hasModel_ = other.hasModel_;
  hasPrep_ = other.hasPrep_;
  hasSpop_ = other.hasSpop_;
  hasFileName_ = other.hasFileName_;
  sampleOrigin_ = other.sampleOrigin_;
  resultsOrigin_ = other.resultsOrigin_;
  return 1;
}

int Configuration::read(std::istream& in) {
  useClassicLocale(in);
  std::string line;
  // The sections are read aside and put in place once the whole file has been read.
  PrepConfiguration prep;
  ModelLink model;
  SpopConfiguration spop;
  int hasPrep = 0, hasModel = 0, hasSpop = 0;

  if (!readHeader(in, line)) return 0;
  if (line == kPrepHeader) {
    prep.read(in);
    hasPrep = 1;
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
    model.read(in);
    hasModel = 1;
    skipLine(in);  // the empty line after the section
  } else if (line != kNoModel) {
    in.setstate(std::ios::failbit);
    return 0;
  }
  if (in.fail()) return 0;

  if (!readHeader(in, line)) return 0;
  if (line == kSpopHeader) {
    SpopConfiguration::read(in, spop);
    hasSpop = 1;
  } else if (line != kNoSpop) {
    in.setstate(std::ios::failbit);
    return 0;
  }
  if (in.fail()) return 0;
  // The file pairs its sample with its factors and its results with both (the sections it does
  // not hold stay as they are).
  const PrepConfiguration& newPrep = hasPrep ? prep : prep_;
  const ModelLink& newModel = hasModel ? model : model_;
  const std::optional<std::uint64_t> sampleOrigin = sampleOriginOf(newPrep);
  std::optional<ResultsOrigin> resultsOrigin;
  if (newModel.getRunCount() > 0)
    resultsOrigin = ResultsOrigin{newPrep.getSamples().getRevision(), modelPrint(newPrep, newModel)};
  if (hasPrep) {
    prep_.swap(prep);
    hasPrep_ = 1;
  }
  if (hasModel) {
    model_.swap(model);
    hasModel_ = 1;
  }
  if (hasSpop) {
    spop_.swap(spop);
    hasSpop_ = 1;
  }
  sampleOrigin_ = sampleOrigin;
  resultsOrigin_ = resultsOrigin;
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
    if (sampleFits) prep_.write(out);
    else prep_.writeDefinition(out);
    if (!out) return 0;
  } else {
    out << kNoPrep << '\n';
  }
  if (hasModel_) {
    out << kModelHeader << '\n';
    if (!staleResults) model_.write(out);
    else model_.writeChoice(out);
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
  std::string name = path;
  fileName_.swap(name);
  hasFileName_ = true;
  PlainFileStream in = openPlainFile(path);
  if (!in) {
    errorText_ = "Cannot open the project file " + path;
    return 0;
  }
  if (!readPassingMemoryFailures(in, [&] { return read(in); })) {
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
  static constexpr char kMemoryText[] = "Not enough memory to save the project file\n";
  std::string error;
  // The name the study takes once saved is made before the file is written (nothing may fail
  // after), and room for the text of a save that runs out of memory while there is some.
  std::string name;
  saveOutOfMemory_ = ranOutOfMemory([&] {
    errorText_.reserve(sizeof kMemoryText + path.size());
    name = path;
  });
  if (!saveOutOfMemory_ &&
      saveFileSafely(
          path, [this](std::ostream& out) { return write(out) == 1; }, error, saveWarning_, &saveOutOfMemory_)) {
    fileName_.swap(name);
    hasFileName_ = true;
    errorText_ = "No errors";
    return 1;
  }
  // Memory is said in the words of the loads, with the path where there is room for it (the
  // caller says it without the path when even the short text cannot be had: the text is then
  // empty).
  if (!saveOutOfMemory_) {
    errorText_.swap(error);
  } else if (errorText_.capacity() >= sizeof kMemoryText + path.size()) {
    errorText_.assign(kMemoryText).append(path);
  } else {
    errorText_.clear();
    ranOutOfMemory([&] { errorText_.assign(kMemoryText, sizeof kMemoryText - 2); });
  }
  return 0;
}

int saveAnalysisFile(const std::string& path, const PrepConfiguration& prep, ModelLink& model,
                     const SpopConfiguration& spop, std::string& error, std::string& warning,
                     bool* outOfMemory) {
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
      error, warning, outOfMemory);
  return saved ? 1 : 0;
}

}  // namespace pyxtar
