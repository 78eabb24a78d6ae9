// The "start" action of the main window: the model runs once for every row of the sample (the
// internal model row by row, an external program once over the whole sample file, or a workbook),
// and its results become a fresh post-processor section.
//
// External programs are started without a shell: the argument vector is {program, sample file},
// the working directory is the main directory, and the program gets its own process group so that
// the stop button ends it and everything it started. The program is polled every 500 ms (the wait
// ends early when it exits) and the GUI handles its events after every poll.

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <vector>

#include "analysis/sa_result.h"
#include "analysis/spop_configuration.h"
#include "platform/out_of_memory.h"
#include "platform/process.h"
#include "platform/safe_save.h"
#include "platform/spreadsheet.h"
#include "prep/factor.h"
#include "study/main_controller.h"
#include "study/model_output_file.h"
#include "study/model_paths.h"

namespace pyxtar {

namespace {

// How long one poll of an external program waits for it.
constexpr int kPollMilliseconds = 500;
// How long a stopped program gets to end after SIGTERM before it is killed.
constexpr int kStopGraceMilliseconds = 2000;

// Sets a flag for the duration of a long operation and clears it on every way out.
class FlagScope {
 public:
  explicit FlagScope(int& flag) : flag_(flag) { flag_ = 1; }
  ~FlagScope() { flag_ = 0; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  int& flag_;
};

// What the model output file looked like before a run, to tell whether the run wrote it.
struct FileStamp {
  bool exists = false;
  struct timespec modified {};
  ino_t inode = 0;
  dev_t device = 0;
  off_t size = 0;

  static FileStamp of(const std::string& path) {
    FileStamp stamp;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      stamp.exists = true;
      stamp.modified = st.st_mtim;
      stamp.inode = st.st_ino;
      stamp.device = st.st_dev;
      stamp.size = st.st_size;
    }
    return stamp;
  }
  bool sameAs(const FileStamp& other) const {
    return exists == other.exists && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec && inode == other.inode &&
           device == other.device && size == other.size;
  }
};

std::string currentDirectory() {
  std::error_code error;
  std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::string(".") : here.string();
}

// The command line as the user reads it in messages.
std::string commandText(const std::vector<std::string>& argv) {
  std::string text;
  for (const auto& a : argv) {
    if (!text.empty()) text += ' ';
    text += '"' + a + '"';
  }
  return text;
}

// What a run that cannot get the memory for its results says.
std::string runMemoryText(int runs) {
  return "Not enough memory for the model results of " + std::to_string(runs) +
         (runs == 1 ? " run" : " runs");
}

// What a run says whose output file cannot be read for want of memory: the file and its size.
std::string outputMemoryText(const std::string& path, int runs) {
  std::error_code error;
  const auto bytes = std::filesystem::file_size(path, error);
  return "Not enough memory to read the model results of " + std::to_string(runs) +
         (runs == 1 ? " run" : " runs") + " from the model output file\n" + path +
         (error ? std::string() : " (" + memoryAmountText(static_cast<double>(bytes)) + ")");
}

}  // namespace

int MainController::runFailed(const std::string& text) {
  jobReport_ = text.empty() ? "Monte Carlo execution stopped" : "Monte Carlo execution failed";
  // Results that no longer belong are said by the main window with the reason.
  if (configuration_.getModel().getRunCount() > 0 && configuration_.resultsProblem().empty())
    jobReport_ += ": the model results held are kept";
  if (ui_.ending()) return 0;  // the program ends: no box
  // The run computed into results of its own: the study's are those it held before, which a
  // sample generated for this run leaves behind.
  const bool outdated = configuration_.getModel().getRunCount() > 0 &&
                        !configuration_.resultsProblem().empty();
  constexpr const char* kOutdated =
      "The model results held were computed from another sample or model: Analyse needs a "
      "complete run.";
  if (!text.empty())
    ui_.error(outdated ? text + "\n" + kOutdated : text);
  else if (outdated)
    ui_.message(MessageKind::Information, "", std::string("The model run was stopped.\n") + kOutdated);
  return 0;
}

int MainController::runMonteCarlo(int skipGeneration) {
  if (busy_) return 1;
  // Whatever the run needs memory for and cannot get ends it as a failed run: the study takes
  // the results only once everything it takes with them is made.
  int result = 0;
  if (ranOutOfMemory([&] { result = runMonteCarloSteps(skipGeneration); }))
    return runFailed("Not enough memory to run the model");
  return result;
}

int MainController::runMonteCarloSteps(int skipGeneration) {
  // Every way out that does not say otherwise is a failure the boxes explain.
  jobReport_ = "Monte Carlo execution failed";
  jobDeclined_ = 0;
  PrepConfiguration& prep = configuration_.getPrep();
  ModelLink& model = configuration_.getModel();

  // Rows made for other factors never run: a new generation replaces them, any other source
  // must be loaded again.
  if (skipGeneration == 1 && !configuration_.sampleFitsFactors()) {
    ui_.error(Configuration::kSampleOutdated);
    return 0;
  }

  // The internal model's inputs are matched with the sample's columns by the user.
  if (model.getKind() == ModelKind::Internal) {
    const InternalModel* internal = model.getInternalModel();
    if (internal == nullptr) {
      ui_.error("Error starting internal model execution");
      return 0;
    }
    if (internal->getFactorCount() != prep.getFactors().size()) {
      ui_.error(
          "The number of model inputs differs from the number of factors in the generated sample");
      return 0;
    }
    // Input i takes the sample's column i: the window opens with each input beside its
    // namesake when the names allow it, and the user confirms the pairs there. A model the
    // window did not give back (cancelled) runs as it is, once the pairs it makes are confirmed.
    InternalModel copy(*internal);
    const int linked = ui_.runLinkFactors(prep, copy, "Link between model and sample factors");
    if (ui_.ending()) return 0;  // the program ends: the job goes no further
    if (linked == 1) {
      // Inputs moved in the window change the model the project file holds, whatever the run
      // then gives.
      if (InternalModel::layoutText(*internal) != InternalModel::layoutText(copy)) unsaved_ = 1;
      model.setInternalModel(std::make_unique<InternalModel>(copy));
    } else {
      std::vector<std::string> names;
      const FactorList& factors = prep.getFactors();
      for (int i = 0; i < factors.size(); ++i) names.push_back(factors.getFactor(i)->getName());
      const auto pairs = internal->pairsOfOtherNames(names);
      if (!pairs.empty() &&
          ui_.question(otherNamePairsText(pairs) + "Run the model with these pairs?") != 1) {
        // The user's No: nothing was run, so nothing failed.
        jobReport_ = "Monte Carlo execution not started";
        jobDeclined_ = 1;
        return 0;
      }
    }
  }

  writtenSampleFile_.clear();
  if (skipGeneration != 1 && !generateSamples()) return 0;

  const bool readOnly = model.getKind() == ModelKind::OutputFile && model.getExcelMode() == 0;
  const bool readOnlyWorkbook = model.getKind() == ModelKind::OutputFile && !readOnly;
  if (!readOnlyWorkbook && prep.getSamples().getLineCount() <= 0) {
    // Results are only ever paired with the sample they were computed from.
    ui_.error(readOnly ? "  No samples to pair the model output file with: generate or load the "
                         "samples first"
                       : "  No samples to run the model on: generate the samples first");
    return 0;
  }

  // Relative model paths are read against the main directory, as at selection.
  const std::string storedOutputFile = model.getOutputFile();
  const std::string outputFile = modelPath(storedOutputFile, homeDir_);
  // What the study records and takes with the results, made before they are in place (the
  // post-processor section of an internal model's results, whose outputs are known now; the
  // others' once the results are read).
  const std::uint64_t origin = configuration_.modelOriginNow();
  std::string completed = "Monte Carlo execution completed";
  std::optional<SpopConfiguration> spop;

  if (model.getKind() == ModelKind::Internal) {
    std::vector<std::string> outputs;
    for (int i = 0; i < model.getInternalModel()->getOutputCount(); ++i)
      outputs.emplace_back(model.getInternalModel()->getOutputName(i));
    spop.emplace(freshSpop(outputs, static_cast<int>(outputs.size())));
    if (!runInternalModel()) return 0;
  } else if (model.getExcelMode() != 0) {
    FlagScope busy(busy_);
    std::vector<std::string> names;
    const FactorList& factors = prep.getFactors();
    for (int i = 0; i < factors.size(); ++i) names.push_back(factors.getFactor(i)->getName());
    // Calc, its start and its reading wait with the window live; the program's end (a signal,
    // the main window closed) stops the run there, Calc is ended and the run counts as stopped.
    bool stopped = false;
    SpreadsheetModelHooks hooks;
    hooks.pump = [this, &stopped] {
      if (!stopped) ui_.processEvents();
      stopped = stopped || ui_.ending() != 0;
      return !stopped;
    };
    hooks.message = [this](std::string_view title, std::string_view text) {
      ui_.message(title == "Warning" ? MessageKind::Warning : MessageKind::Error, title, text);
    };
    model.setOutputFile(outputFile);
    int ran = 0;
    RunResults read;
    const bool outOfMemory =
        ranOutOfMemory([&] { ran = model.runExcelInto(names, prep.getSamples(), hooks, read); });
    model.setOutputFile(storedOutputFile);
    if (outOfMemory) return runFailed(runMemoryText(prep.getSamples().getLineCount()));
    if (!ran) {
      if (stopped) return runFailed("");
      // The message names the program that ran the workbook.
      std::string text = std::string("Error in the ") + kSpreadsheetProgramName + " model execution";
      if (model.getErrorText() != "No errors") text += "\n" + model.getErrorText();
      return runFailed(text);
    }
    // Asked to end while a warning of the reader was up: nothing of the run is kept.
    if (ui_.ending()) return runFailed("");
    spop.emplace(freshSpop(read.variableNames(), read.variableCount()));
    model.clearResults();  // the model stays: only the results are this run's
    model.installResults(std::move(read));
  } else {
    FlagScope busy(busy_);
    FileStamp before;
    if (model.getKind() == ModelKind::External) {
      const std::string here = currentDirectory();
      before = FileStamp::of(outputFile);

      // The program reads the sample file: it must hold the very sample the results will be
      // paired with, also when the sample was loaded, imported, or kept when the user declined a
      // new one. A file of the user's (the imported one) is never written: see sampleFileTarget.
      std::string sampleFile;
      if (!writtenSampleFile_.empty()) {
        sampleFile = modelPath(writtenSampleFile_, here);
      } else {
        std::string error, warning;
        const std::string chosen = prep.getSampleFileName().empty()
                                       ? std::string()
                                       : modelPath(prep.getSampleFileName(), here);
        if (!chosen.empty()) sampleFile = sampleFileTarget(chosen);
        int saved = 0;
        bool outOfMemory = false;
        if (!sampleFile.empty() && (ranOutOfMemory([&] {
              saved = saveFileSafely(
                  sampleFile, [&](std::ostream& out) { return prep.write(out) == 1; }, error, warning,
                  &outOfMemory);
            }) || outOfMemory))
          return runFailed("Not enough memory to write the sample of " +
                           std::to_string(prep.getSamples().getLineCount()) + " runs to the file\n" +
                           sampleFile);
        if (!saved) {
          return runFailed(
              "Error trying to write to the Sample file.\nIs it locked by another application?" +
              (error.empty() ? std::string() : "\n" + error));
        }
        reportStandIn(chosen, sampleFile);
        // The file holds the sample the model reads: the run goes on after the warning.
        showSaveWarning(warning);
      }

      const std::vector<std::string> argv = {modelPath(model.getExecutable(), homeDir_),
                                             sampleFile};
      ChildProcess child;
      if (!child.start(argv, homeDir_)) {
        // Say what is wrong with the program when it can be told (a script without its "#!" line).
        const std::string problem = programStartProblem(argv[0]);
        return runFailed("The model execution process can't be loaded.\nError " +
                         std::to_string(child.errorCode()) + " (" + child.errorText() +
                         ")\ncmd: " + commandText(argv) + (problem.empty() ? "" : "\n" + problem));
      }
      auto window = ui_.openExternalRunWindow("external model execution",
                                              "External model execution", argv[0], sampleFile);
      for (;;) {
        child.wait(kPollMilliseconds);
        window->animateTask();
        ui_.processEvents();
        if (!window->isRunning()) {
          // The window stays live while the program and what it started end.
          child.stop(kStopGraceMilliseconds, [this] { ui_.processEvents(); });
          window.reset();
          return runFailed("");
        }
        const ChildProcess::State state = child.poll();
        if (state == ChildProcess::State::Lost) {
          window.reset();
          return runFailed("Lost connection to model execution");
        }
        if (state != ChildProcess::State::Running) break;
      }
      window.reset();
      if (child.state() == ChildProcess::State::Signalled) {
        return runFailed("Model execution returned with error code (" + child.describeEnd() + ")");
      }
      if (child.exitCode() != 0) {
        return runFailed("Model execution returned with error code " +
                         std::to_string(child.exitCode()));
      }
      // Never take the previous run's file for this run's results.
      const FileStamp after = FileStamp::of(outputFile);
      if (!after.exists || (before.exists && after.sameAs(before))) {
        return runFailed("Error reading model output file\nThe model did not write " + outputFile);
      }
    }

    // The run's results are read apart and replace the study's only once the run is complete.
    ModelLink reader;
    reader.setOutputFile(outputFile);
    int read = 0;
    const bool outOfMemory = ranOutOfMemory([&] {
      read = reader.readModelOutputFile(
          [this](std::string_view title, std::string_view text) {
            ui_.message(title == "Warning" ? MessageKind::Warning : MessageKind::Error, title, text);
          },
          prep.getSamples().getLineCount());
    });
    // The program was asked to end while one of the reader's boxes was up: nothing of the run is
    // kept.
    if (ui_.ending()) return runFailed("");
    if (outOfMemory) return runFailed(outputMemoryText(outputFile, prep.getSamples().getLineCount()));
    if (!read) {
      // The reader's own text: the plain failure, or a file of another run count.
      return runFailed(reader.getErrorText());
    }
    spop.emplace(freshSpop(reader.getVariableNames(), reader.getVariableCount()));
    model.clearResults();
    model.installResults(std::move(reader.getResults()));
  }

  // A fresh post-processor section for the new results, its sensitivity result chosen by the
  // sampling design, made before the results went in.
  configuration_.takeSpop(*spop);
  configuration_.setResultsOrigin(origin);
  jobReport_.swap(completed);
  unsaved_ = 1;  // the new results are in no file yet
  return 1;
}

int MainController::runInternalModel() {
  if (busy_) return 0;
  PrepConfiguration& prep = configuration_.getPrep();
  ModelLink& model = configuration_.getModel();
  SampleValues& samples = prep.getSamples();
  if (samples.getLineCount() <= 0) {
    ui_.error("  No samples to run the model on: generate the samples first");
    return 0;
  }
  // A run that cannot get the memory for its results ends as a failed step does.
  bool outOfMemory = false;
  int prepared = 0;
  if (ranOutOfMemory([&] { prepared = model.prepareInternalRun(samples.getLineCount()); })) {
    model.abandonInternalRun();
    return runFailed(runMemoryText(samples.getLineCount()));
  }
  if (!prepared) {
    ui_.error("Error starting internal model execution");
    return 0;
  }
  auto runUntil = [&](float target) {
    int percent = -1;
    outOfMemory = ranOutOfMemory([&] { percent = model.runInternalUntil(samples, target); });
    return percent;
  };
  FlagScope busy(busy_);
  auto window = ui_.openProgressWindow("model execution", "Model execution");
  window->setFileLabel("Model name:  " + model.getInternalModel()->getName());
  window->setTitleText("MODEL EXECUTION");

  float target = 1.0f;
  int percent = runUntil(target);
  while (percent < 100) {
    // Every step asks for one more per cent: past 100 % the run does not get on.
    if (percent <= 0 || target > 101.0f) {
      window.reset();
      const std::string reason = outOfMemory ? runMemoryText(samples.getLineCount())
                                 : percent < 0 ? model.getErrorText()
                                               : "Error evaluating model";
      model.abandonInternalRun();
      return runFailed(reason);
    }
    window->setPercentage(static_cast<float>(percent));
    ui_.processEvents();
    if (!window->isRunning()) {
      window.reset();
      model.abandonInternalRun();
      return runFailed("");
    }
    target += 1.0f;
    percent = runUntil(target);
  }
  return 1;
}

}  // namespace pyxtar
