#include "study/configuration.h"

#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <system_error>

#include "platform/number_format.h"
#include "platform/remembered_dirs.h"
#include "platform/safe_save.h"
#include "platform/text_lines.h"
#include "platform/plain_files.h"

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
  if (&prep != &prep_) prep_ = prep;
  hasPrep_ = 1;
}

int Configuration::setModel(const ModelLink& model) {
  int ok = 1;
  if (&model != &model_) ok = model_.assign(model);
  hasModel_ = 1;
  return ok;
}

void Configuration::setSpop(const SpopConfiguration& spop) {
  if (&spop != &spop_) spop_.assign(spop);
  hasSpop_ = 1;
}

void Configuration::resetPrep() {
  prep_ = PrepConfiguration();
  hasPrep_ = 0;
}

void Configuration::resetModel() {
  model_.assign(ModelLink());
  hasModel_ = 0;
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
  return in.fail() ? 0 : 1;
}

int Configuration::write(std::ostream& out) {
  useClassicLocale(out);
  useRoundTripPrecision(out);
  if (hasPrep_) {
    out << kPrepHeader << '\n';
    prep_.write(out);
    if (!out) return 0;
  } else {
    out << kNoPrep << '\n';
  }
  if (hasModel_) {
    out << kModelHeader << '\n';
    model_.write(out);
    out << '\n';
    if (!out) return 0;
  } else {
    out << kNoModel << '\n';
  }
  if (hasSpop_) {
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
