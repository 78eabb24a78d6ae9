#include "study/main_controller.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string_view>
#include <system_error>
#include <utility>

#include "analysis/sa_result.h"
#include "platform/number_format.h"
#include "platform/out_of_memory.h"
#include "platform/remembered_dirs.h"
#include "platform/restore_unless_kept.h"
#include "platform/safe_save.h"
#include "platform/temp_files.h"
#include "platform/text_lines.h"
#include "prep/factor.h"
#include "prep/fast_sampling.h"
#include "study/internal_model.h"
#include "platform/plain_files.h"

namespace pyxtar {

namespace {

// The generation asks for one more per cent at a time; a design that does not get on after this
// many steps is broken.
constexpr int kMaxGenerationSteps = 1000;

std::string absoluteDirectory(const std::string& directory) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(directory.empty() ? "." : directory, error);
  if (error) return directory;
  return path.lexically_normal().string();
}

// Clears `flag` on every way out of a long operation.
class BusyScope {
 public:
  explicit BusyScope(int& flag) : flag_(flag) { flag_ = 1; }
  ~BusyScope() { flag_ = 0; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  int& flag_;
};

// The post-processor section as the project file would hold it.
std::string spopSectionText(const SpopConfiguration& spop) {
  std::ostringstream out;
  out.exceptions(std::ios::badbit);  // a text cut short for want of memory is no text
  useClassicLocale(out);
  SpopConfiguration::write(out, spop);
  return out.str();
}

// A stream's output compared with a text as it is written, without a copy of its own: what the
// post-processor left is compared with the section it was given after the window has worked on
// the study, where a failure could no longer leave the study as it was.
class ComparingBuffer : public std::streambuf {
 public:
  explicit ComparingBuffer(std::string_view text) : text_(text) {}
  bool same() const { return same_ && at_ == text_.size(); }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char one = traits_type::to_char_type(c);
    compare(&one, 1);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    compare(s, static_cast<std::size_t>(n));
    return n;
  }

 private:
  void compare(const char* s, std::size_t n) {
    if (!same_) return;
    if (n > text_.size() - at_ || text_.compare(at_, n, std::string_view(s, n)) != 0) {
      same_ = false;
      return;
    }
    at_ += n;
  }
  std::string_view text_;
  std::size_t at_ = 0;
  bool same_ = true;
};

// Whether the post-processor section still reads as `text` in the project file.
bool spopSectionReads(const SpopConfiguration& spop, std::string_view text) {
  ComparingBuffer buffer(text);
  std::ostream out(&buffer);
  out.exceptions(std::ios::badbit);
  useClassicLocale(out);
  SpopConfiguration::write(out, spop);
  return buffer.same();
}

// What the file at `path` is to a sample about to be written there.
enum class SampleFileUse {
  Take,     // there is none, it is empty, or it begins as a sample file does (the fixed flag 0 or
            // 1, the line and column counts, the ordering 0 or 1)
  Foreign,  // a plain file of another kind, such as an external samples file (its third line is a
            // factor name): it is left as it is
  Refuse,   // no plain file (a FIFO, a device, a directory): the write itself fails with its error
};

SampleFileUse sampleFileUse(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error) && !error) return SampleFileUse::Take;
  PlainFileStream in = openPlainFile(path);
  if (!in) return SampleFileUse::Refuse;
  if (in.peek() == std::istream::traits_type::eof()) return SampleFileUse::Take;
  useClassicLocale(in);
  long long head[4] = {-1, -1, -1, -1};
  for (long long& value : head)
    if (!(in >> value)) return SampleFileUse::Foreign;
  return (head[0] == 0 || head[0] == 1) && head[1] >= 0 && head[2] >= 0 &&
                 (head[3] == 0 || head[3] == 1)
             ? SampleFileUse::Take
             : SampleFileUse::Foreign;
}

// What the project file holds of a pre-processor section's definition, the part the
// pre-processor window edits: the fixed flag, the ordering of the sample's text form (by run or by
// factor), the factors (with the default truncations new factors start from), the correlations,
// the design and the sample file name. Two definitions that give the same text give the same file
// with the same sample rows. Costs the same whatever the number of sample rows.
std::string prepDefinitionText(const PrepConfiguration& prep) {
  std::ostringstream out;
  out.exceptions(std::ios::badbit);  // a text cut short for want of memory is no text
  useClassicLocale(out);
  useRoundTripPrecision(out);
  out << prep.getSamplesFixed() << '\n' << prep.getSamples().getOrdering() << '\n';
  prep.getFactors().write(out);
  if (const SamplingMethod* method = prep.getMethod()) method->write(out);
  out << '\n' << prep.getSampleFileName() << '\n';
  return out.str();
}

// What a generation that cannot get its memory says: the runs and factors asked for, and the
// memory the sample's values alone take.
std::string generationMemoryText(const PrepConfiguration& prep) {
  const SamplingMethod* method = prep.getMethod();
  const int runs = method ? method->getPlannedExecutions(prep.getFactors()) : 0;
  const int factors = prep.getFactors().size();
  return "Not enough memory to generate " + std::to_string(runs) + (runs == 1 ? " run" : " runs") +
         " of " + std::to_string(factors) + (factors == 1 ? " factor" : " factors") +
         "\n(the sample values alone take " +
         memoryAmountText(8.0 * static_cast<double>(runs) * factors) +
         ")";
}

// What a load that cannot get its memory says: the file and its size.
std::string loadMemoryText(const std::string& kind, const std::string& path) {
  std::error_code error;
  const auto bytes = std::filesystem::file_size(path, error);
  return "Not enough memory to load the " + kind + "\n" + path +
         (error ? std::string() : " (a file of " + memoryAmountText(static_cast<double>(bytes)) + ")");
}

// Gives a section back the state it had before a generation, unless the generation is kept:
// `previous` holds the section as it was (with its sample) when it had a sample to keep, else the
// half-made sample is cleared. Needs no memory.
class SectionBack {
 public:
  SectionBack(PrepConfiguration& prep, std::optional<PrepConfiguration>& previous)
      : prep_(prep), previous_(previous) {}
  ~SectionBack() { now(); }
  SectionBack(const SectionBack&) = delete;
  SectionBack& operator=(const SectionBack&) = delete;
  void keep() { kept_ = true; }
  bool kept() const { return kept_; }
  void now() {
    if (kept_ || done_) return;
    done_ = true;
    if (previous_) {
      prep_.swap(*previous_);
      previous_.reset();  // the half-made sample
    } else if (prep_.getSamplesFixed() != 1) {
      prep_.cancelGeneration();
    }
  }

 private:
  PrepConfiguration& prep_;
  std::optional<PrepConfiguration>& previous_;
  bool kept_ = false;
  bool done_ = false;
};

RestoreUnlessKept defaultTruncationsAsTheyAre() {
  const double left = TruncatedFactor::getDefaultLeftTruncation();
  const double right = TruncatedFactor::getDefaultRightTruncation();
  return RestoreUnlessKept([left, right] { TruncatedFactor::restoreDefaultTruncations(left, right); });
}

// What the project file holds of a model section apart from its results: the kind, the program,
// the output file and the internal model with its file.
std::string modelChoiceText(const ModelLink& model) {
  std::ostringstream out;
  out.exceptions(std::ios::badbit);  // a text cut short for want of memory is no text
  useClassicLocale(out);
  out << static_cast<int>(model.getKind()) << '\n'
      << model.getExcelMode() << '\n'
      << model.getExecutable() << '\n'
      << model.getOutputFile() << '\n';
  if (const InternalModel* internal = model.getInternalModel())
    out << internal->getFileName() << '\n' << InternalModel::layoutText(*internal);
  return out.str();
}

}  // namespace

std::string MainController::sampleFileTarget(const std::string& path) const {
  if (path.empty() || sampleFileUse(path) != SampleFileUse::Foreign) return path;
  const std::string directory = temporaryDirectory();
  if (directory.empty()) return {};
  return (std::filesystem::path(directory) / kImportedSampleFile).string();
}

std::string MainController::sampleFileForModel() const {
  return sampleFileTarget(configuration_.getPrep().getSampleFileName());
}

void MainController::reportStandIn(const std::string& chosen, const std::string& written) {
  if (written == chosen || configuration_.getPrep().getSamplesFixed() == 1) return;
  ui_.message(MessageKind::Warning, "Warning",
              "The file " + chosen +
                  " is not a sample file and is left as it is.\nThe sample is written to " +
                  written);
}

MainController::MainController(StudyUi& ui, const std::string& mainDirectory)
    : ui_(ui), homeDir_(absoluteDirectory(mainDirectory)), configuration_(homeDir_) {
  // The base of relative model paths, for the model selection window as for the run.
  setMainDirectory(homeDir_);
}

MainController::~MainController() = default;

void MainController::setDemoMode(int mode) {
  if (mode == 0 || mode == 1) demoMode_ = mode;
  // A demo is no project of the user's: a quick save must never write it over the project file
  // the study had before.
  if (mode == 1) configuration_.forgetFileName();
}

int MainController::isReadyToRun() const {
  return monteCarloMode_ == 1 && configuration_.hasPrep() && configuration_.hasModel() ? 1 : 0;
}

int MainController::canAnalyse() const {
  return configuration_.resultsProblem().empty() ? 1 : 0;
}

SpopConfiguration MainController::freshSpop(const std::vector<std::string>& variables,
                                            int variableCount) const {
  const PrepConfiguration& prep = configuration_.getPrep();
  SpopConfiguration spop;
  spop.setVariables(variables);
  const SamplingMethod* method = prep.getMethod();
  spop.createResult(method ? method->getMethodCode() : kRandomSampling);
  if (SaResult* result = spop.getResult()) {
    result->setFactorCount(prep.getFactors().size());
    result->setOutputCount(variableCount);
  }
  return spop;
}

int MainController::analyse() {
  if (busy_) return 0;
  const std::string problem = configuration_.resultsProblem();
  if (!problem.empty()) {
    ui_.error(problem);
    return 0;
  }
  // Results without a post-processor section (a project saved so, a section reset by a new
  // configuration) are analysed from a fresh one, as after a run.
  // The post-processor works on the study's own section: whatever it changed there (selection,
  // record values, a computed result) is an unsaved change of the study. The text it is compared
  // with is made before the study changes.
  std::string before;
  if (!configuration_.hasSpop()) {
    const ModelLink& model = configuration_.getModel();
    SpopConfiguration fresh = freshSpop(model.getVariableNames(), model.getVariableCount());
    before = spopSectionText(fresh);
    configuration_.takeSpop(fresh);
  } else {
    before = spopSectionText(configuration_.getSpop());
  }
  ui_.runPostProcessor(configuration_, demoMode_);
  // The comparison makes no text of its own; a section whose own values cannot be written for
  // want of memory counts as changed.
  bool changed = true;
  ranOutOfMemory([&] { changed = !spopSectionReads(configuration_.getSpop(), before); });
  if (changed) unsaved_ = 1;
  return 1;
}

void MainController::resetConfiguration() {
  if (busy_) return;
  configuration_.resetAll();
  // The empty study belongs to no project file: a quick save must not write it over the old one.
  configuration_.forgetFileName();
  samplesOutdated_ = 1;
  demoMode_ = monteCarloMode_ = unsaved_ = 0;
}

int MainController::configure() {
  if (busy_) return 1;
  // The windows edit the default truncations in place; a cancelled editor gives back those the
  // study had.
  RestoreUnlessKept truncations = defaultTruncationsAsTheyAre();
  // The window edits the section's definition: the sample rows and the results are no part of
  // it, and stay where they are.
  PrepConfiguration edited;
  edited.copyDefinitionFrom(configuration_.getPrep());
  const std::string before =
      configuration_.hasPrep() ? prepDefinitionText(configuration_.getPrep()) : std::string();
  const int result = ui_.runPrepEditor(edited, demoMode_);
  if (result != 1) return result;
  // Everything the new state needs is worked out before it is put in place.
  const bool changed = !configuration_.hasPrep() || prepDefinitionText(edited) != before;
  // A sample that still belongs to the section is held as before: a new generation asks before
  // it replaces it.
  const bool held = configuration_.getPrep().getSamples().getLineCount() > 0 &&
                    configuration_.sampleFitsDefinition(edited);
  // The rows stay, recorded as made for the section as it was; the post-processor section stays
  // with the results it was made for (neither is analysed or saved once it no longer belongs).
  configuration_.setPrepKeepingSample(edited);
  truncations.keep();
  if (changed) unsaved_ = 1;
  samplesOutdated_ = held ? 0 : 1;
  return result;
}

void MainController::newPrepConfiguration() {
  if (busy_) return;
  const bool had = configuration_.hasPrep() || configuration_.hasSpop();
  configuration_.setPrep(PrepConfiguration());
  configuration_.resetSpop();
  samplesOutdated_ = 1;
  if (had) unsaved_ = 1;  // the sample and the results it held are the file's no more
}

int MainController::generateSamples() {
  if (busy_) return 1;
  jobReport_ = "Sample generation failed";
  jobDeclined_ = 0;
  PrepConfiguration& prep = configuration_.getPrep();
  SamplingMethod* method = prep.getMethod();
  if (!method || method->getExecutions() == 0) {
    ui_.message(MessageKind::Information, "", "  No samples to generate");
    return 0;
  }
  if (method->getMethodCode() == kFastSampling) {
    auto* fast = dynamic_cast<FastSampling*>(method);
    if (fast && !fast->checkSampleSize(prep.getFactors().getFactorCount())) {
      ui_.message(MessageKind::Information, "", fast->getErrorText());
      return 0;
    }
  }

  // What a generation that cannot get its memory says, made before anything changes.
  const std::string noMemory = generationMemoryText(prep);

  // Existing samples. Imported samples cannot be made again: they are kept and written as they
  // are.
  // The section as it was, for a generation that fails: the sample it held stays the study's.
  std::optional<PrepConfiguration> previous;
  if (prep.getSamples().getLineCount() > 0 && prep.getSamplesFixed() != 1) {
    if (!samplesOutdated_ && configuration_.sampleFitsFactors()) {
      const int answer = ui_.question(
          "One sample set already exists.\n Do you want to delete the existing one and create a "
          "new one now?");
      if (ui_.ending()) return 0;  // the program ends: the job goes no further
      if (answer != 1) {
        jobReport_ = "The sample held is kept";
        return 1;
      }
    }
    // The new generation starts from an empty matrix; a hand-over that runs out of memory leaves
    // the section its sample.
    if (ranOutOfMemory([&] {
          previous.emplace();
          prep.handOverTo(*previous);
        })) {
      previous.reset();
      ui_.error(noMemory);
      return 0;
    }
  }
  // From here on every way out that does not complete the generation gives the study back the
  // section it held (the exchange needs no memory); imported rows are never touched.
  SectionBack back(prep, previous);

  BusyScope busy(busy_);
  BusyScope generating(generating_);
  std::unique_ptr<ProgressWindow> window;
  std::string sampleFile, warning;

  // A generation that fails or is stopped leaves the sample file as it was and gives the study
  // the sample it held before (none when it had none).
  // The memory the half-made sample took is given back before the box asks for its own (the text
  // is a copy: the section's own error text goes with the restore).
  auto failAndRestore = [&](std::string text) {
    const bool kept = previous && previous->getSamples().getLineCount() > 0;
    window.reset();
    back.now();
    jobReport_ = text.empty() ? "Sample generation stopped" : "Sample generation failed";
    if (kept) jobReport_ += ": the sample held before is kept";
    if (!text.empty()) ui_.error(text);
    return 0;
  };
  bool outOfMemory = false;
  auto job = [&]() -> int {
    sampleFile = sampleFileTarget(prep.getSampleFileName());
    window = ui_.openProgressWindow("generation", "Sample generation");
    window->setFileLabel("Output file: " + sampleFile);

    // A step that cannot get its memory ends the generation as a failed step does.
    auto generateStep = [&](int step) {
      int percent = -1;
      outOfMemory = ranOutOfMemory([&] { percent = prep.generateStep(step); });
      return percent;
    };

    int prepared = 0;
    if (ranOutOfMemory([&] { prepared = prep.prepareGeneration(); })) return failAndRestore(noMemory);
    if (!prepared) return failAndRestore(prep.getErrorText());
    int percent = generateStep(1);
    for (int step = 1; percent < 100; ) {
      if (percent < 0) return failAndRestore(outOfMemory ? noMemory : prep.getErrorText());
      window->setPercentage(static_cast<float>(percent));
      ui_.processEvents();
      if (!window->isRunning()) return failAndRestore("");
      if (++step > kMaxGenerationSteps) return failAndRestore("The sample generation does not progress");
      percent = generateStep(step);
    }

    // What the study takes once the file holds the sample is made before the file is written:
    // after the write nothing may fail.
    const std::uint64_t origin = configuration_.sampleOriginNow();
    std::string written = sampleFile;
    std::string completed = "Sample generation completed";

    // Only a complete sample replaces the sample file.
    window->setFileLabel("Copying data to file...");
    std::string error;
    int saved = 0;
    bool writeOutOfMemory = false;
    if (ranOutOfMemory([&] {
          saved = saveFileSafely(
              sampleFile, [&](std::ostream& out) { return prep.write(out) == 1; }, error, warning,
              &writeOutOfMemory);
        }) ||
        writeOutOfMemory)
      return failAndRestore(noMemory);
    if (!saved) {
      return failAndRestore(
          "Error trying to write to the Sample file.\nIs it locked by another application?\n" + error);
    }
    // The file holds the new sample: so does the study, whatever the warning says.
    back.keep();
    configuration_.setSampleOrigin(origin);
    unsaved_ = 1;
    samplesOutdated_ = 0;
    writtenSampleFile_.swap(written);
    jobReport_.swap(completed);
    return 1;
  };
  int result = 0;
  if (ranOutOfMemory([&] { result = job(); })) {
    // A failure after the study took the sample (the window's end) changes nothing of it.
    if (!back.kept()) return failAndRestore(noMemory);
    result = 1;
  }
  if (result != 1) return result;
  window.reset();
  showSaveWarning(warning);
  reportStandIn(prep.getSampleFileName(), sampleFile);
  return 1;
}

int MainController::loadConfiguration(const std::string& path) {
  loadFailureShown_ = 0;
  if (busy_) return 0;
  // The file's factors set the default truncations as they are read: a file that fails further on
  // leaves the study's.
  RestoreUnlessKept truncations = defaultTruncationsAsTheyAre();
  RestoreUnlessKept directories = rememberedDirectoriesAsTheyAre();
  Configuration loaded;
  int read = 0;
  if (ranOutOfMemory([&] { read = loaded.load(path) && configuration_.takeOver(loaded); })) {
    ui_.error(loadMemoryText("project file", path));
    loadFailureShown_ = 1;
    return 0;
  }
  if (!read) return 0;
  truncations.keep();
  directories.keep();
  demoMode_ = busy_ = monteCarloMode_ = unsaved_ = samplesOutdated_ = 0;
  return 1;
}

int MainController::importExternalSamples(const std::string& path) {
  if (busy_) return 0;
  PrepConfiguration imported;
  int read = 0;
  if (ranOutOfMemory([&] { read = imported.readExternalSamples(path); })) {
    ui_.error("Error reading external samples file\n" + loadMemoryText("external samples file", path));
    return 0;
  }
  if (!read) {
    ui_.error("Error reading external samples file\n" + imported.getErrorText());
    return 0;
  }
  if (ranOutOfMemory([&] { configuration_.takePrepWithoutSpop(imported); })) {
    ui_.error("Error reading external samples file\n" + loadMemoryText("external samples file", path));
    return 0;
  }
  // The imported sample (and the results it replaced) are in no project file yet.
  samplesOutdated_ = 0;
  unsaved_ = 1;
  return 1;
}

int MainController::loadSampleFile(const std::string& path) {
  if (busy_) return 0;
  // As for a project file: only a file the study takes sets the default truncations and the
  // folders it names.
  RestoreUnlessKept truncations = defaultTruncationsAsTheyAre();
  RestoreUnlessKept directories = rememberedDirectoriesAsTheyAre();
  PrepConfiguration loaded;
  int read = 0;
  if (ranOutOfMemory([&] { read = loaded.loadSampleFile(path); })) {
    ui_.error("Error reading samples file\n" + loadMemoryText("sample file", path));
    return 0;
  }
  if (!read) {
    // The reader's text after its first line says why, when the storage failed (a full disk).
    const std::string& text = loaded.getErrorText();
    const std::size_t reason = text.find('\n');
    ui_.error("Error reading samples file" +
              (reason == std::string::npos ? std::string() : text.substr(reason)));
    return 0;
  }
  // The file loaded is the study's sample file: a run or a generation writes there, never to the
  // file named inside it (the file it was made as, or copied from).
  if (ranOutOfMemory([&] {
        loaded.setSampleFileName(path);
        configuration_.takePrepWithoutSpop(loaded);
      })) {
    ui_.error("Error reading samples file\n" + loadMemoryText("sample file", path));
    return 0;
  }
  truncations.keep();
  directories.keep();
  // The loaded sample (and the results it replaced) are in no project file yet.
  samplesOutdated_ = 0;
  unsaved_ = 1;
  return 1;
}

int MainController::loadAnalysisFile(const std::string& path) {
  loadFailureShown_ = 0;
  if (busy_) return 0;
  // As for a project file: only a file read whole sets the default truncations.
  RestoreUnlessKept truncations = defaultTruncationsAsTheyAre();
  RestoreUnlessKept directories = rememberedDirectoriesAsTheyAre();
  PlainFileStream in = openPlainFile(path);
  if (!in) return 0;
  useClassicLocale(in);
  PrepConfiguration prep;
  ModelLink model;
  SpopConfiguration spop;
  int read = 0;
  if (ranOutOfMemory([&] {
        const int whole = readPassingMemoryFailures(in, [&] {
          prep.read(in);
          if (in.fail()) return 0;
          model.read(in);
          if (in.fail()) return 0;
          SpopConfiguration::read(in, spop);
          return in.fail() ? 0 : 1;
        });
        if (!whole) return;
        // The three sections are taken whole: the file pairs its sample with its results.
        configuration_.takeSections(prep, model, spop);
        read = 1;
      })) {
    ui_.error(loadMemoryText("file", path));
    loadFailureShown_ = 1;
    return 0;
  }
  if (!read) return 0;
  truncations.keep();
  directories.keep();
  // The study is the file's, and that file is no project file: a save writes the study only to a
  // project file the user chooses for it.
  configuration_.forgetFileName();
  unsaved_ = samplesOutdated_ = 0;
  return 1;
}

int MainController::saveConfiguration() {
  if (busy_) return 0;
  if (!confirmLeftOut()) return 0;
  return finishSave(configuration_.save());
}

int MainController::saveConfiguration(const std::string& path) {
  if (busy_) return 0;
  if (!confirmLeftOut()) return 0;
  return finishSave(configuration_.save(path));
}

bool MainController::confirmLeftOut() {
  const std::string leftOut = configuration_.leftOutOnSave();
  if (leftOut.empty()) return true;
  return ui_.question(leftOut + "\nSave the project without them?") == 1;
}

int MainController::finishSave(int saved) {
  if (!saved) {
    // A save without the memory it needs says so alone; the study stays as it is, unsaved.
    if (configuration_.saveRanOutOfMemory()) {
      const std::string& text = configuration_.getErrorText();
      ui_.error(text.empty() ? std::string_view("Not enough memory to save the project file") : text);
      return 0;
    }
    // The save's own text says why (a full disk, a file-size limit, a device error).
    ui_.error(
        "Error trying to write to the Pyxtar configuration file.\nIs it locked by another "
        "application?\n" +
        configuration_.getErrorText());
    return 0;
  }
  unsaved_ = 0;
  showSaveWarning(configuration_.getSaveWarning());
  return 1;
}

void MainController::showSaveWarning(const std::string& warning) {
  if (!warning.empty()) ui_.message(MessageKind::Warning, "Warning", warning);
}

int MainController::selectModel() {
  if (busy_) return 1;
  // The window edits the model choice: the results are no part of it, and stay where they are.
  ModelLink edited;
  edited.copyChoiceFrom(configuration_.getModel());
  const std::string before = modelChoiceText(configuration_.getModel());
  const int result = ui_.runModelSelection(configuration_.getPrep(), edited);
  if (result != 1) return result;
  const bool changed = !configuration_.hasModel() || modelChoiceText(edited) != before;
  configuration_.setModelKeepingResults(edited);
  if (changed) unsaved_ = 1;
  return result;
}

int MainController::showPlots() {
  if (busy_) return 1;
  if (!configuration_.sampleFitsFactors()) {
    ui_.error(Configuration::kSampleOutdated);
    return 1;
  }
  ui_.runSamplePlots(configuration_.getPrep());
  return 1;
}

void MainController::showLogFile() {
  if (busy_) return;
  ui_.showLogFile("LogFile", "Log File Panel");
}

void MainController::showAbout() {
  if (busy_) return;
  ui_.showAbout("Pyxtar about", "Pyxtar About Panel",
                std::string("Software Version: ") + kVersion);
}

void MainController::showModelHelp(const std::string& name) {
  ui_.showHelp("Help - " + name, name + " model description", "../help/" + name + ".bmp");
}

}  // namespace pyxtar
