#pragma once
// The state of the study behind the main window and every study action it offers: editing the
// pre-processor section, generating the sample, choosing the model, opening the post-processor,
// loading and saving files, and the small viewers. Windows work on copies of what they edit (a
// definition: never the sample rows or the results); the controller puts a copy in place when the
// window ends with OK. Everything the user sees goes through the StudyUi.
//
// Flags (all 0 at construction): demo mode, busy (a generation or model run is going on: every
// other study action is turned away while the GUI processes events), Monte Carlo mode (written by
// the main window), unsaved changes, samples outdated (a new generation replaces the sample
// without asking).

#include <string>
#include <vector>

#include "study/configuration.h"
#include "study/study_ui.h"

namespace pyxtar {

class MainController {
 public:
  static constexpr const char* kVersion = "2.2.1";
  // The name of the sample file that stands for a file the program must not write (the imported
  // external samples file, or a chosen file that is no sample file). It lies in this program's own
  // temporary directory, which no other program writes.
  static constexpr const char* kImportedSampleFile = "ImportedSamples.sam";

  // Builds the study's configuration, which reads config.dat in `mainDirectory`.
  MainController(StudyUi& ui, const std::string& mainDirectory);
  // The configuration writes config.dat; the sections remove their temporary files.
  ~MainController();
  MainController(const MainController&) = delete;
  MainController& operator=(const MainController&) = delete;

  // --- the study ---
  Configuration& getConfiguration() { return configuration_; }
  const Configuration& getConfiguration() const { return configuration_; }
  const std::string& getHomeDirectory() const { return homeDir_; }

  int getDemoMode() const { return demoMode_; }
  int isBusy() const { return busy_; }
  // 1 while a sample is being generated (by Generate, or as the first part of a model run).
  int isGenerating() const { return generating_; }
  int getMonteCarloMode() const { return monteCarloMode_; }
  // Every change that makes the study differ from its file sets it (a generation, a completed run,
  // a loaded or imported sample, a confirmed edit that changed a section); a load of a whole study
  // or a save clears it.
  int isUnsaved() const { return unsaved_; }
  // The study as it is now is what the program starts with (the start-up restore): nothing of it
  // is lost when the program ends.
  void markAsStart() { unsaved_ = 0; }
  int areSamplesOutdated() const { return samplesOutdated_; }
  // The main window switches the Monte Carlo layout on (1) and off (0).
  void setMonteCarloMode(int mode) { monteCarloMode_ = mode == 1 ? 1 : 0; }
  // 0 or 1; other values are ignored. Demo mode (1) makes the study a demo, which belongs to no
  // project file.
  void setDemoMode(int mode);

  // How the last generation or model run ended, in the words of the main window's status line
  // ("Monte Carlo execution stopped", "Sample generation stopped: the sample held before is
  // kept", ...); "" before the first.
  const std::string& getJobReport() const { return jobReport_; }
  // 1 when the user said No before the last model run began (the pairs of an internal model's
  // inputs and the sample's factors were not confirmed): nothing ran and nothing failed.
  int isJobDeclined() const { return jobDeclined_; }

  // 1 when the Monte Carlo mode is on and the study holds a pre-processor and a model section.
  int isReadyToRun() const;
  // The file the study's sample is written to and the model gets: the section's sample file, or
  // the file that stands for it (see kImportedSampleFile). "" without a sample file name.
  std::string sampleFileForModel() const;

  // --- actions (the guarded ones do nothing while busy and return the value given) ---
  // 1 while the study has model results that belong to its sample, factors and model
  // (Configuration::resultsProblem): what Analyse needs.
  int canAnalyse() const;
  // Opens the post-processor on the study (on a fresh post-processor section when it has none, as
  // after a run); refused with a message when the model results do not belong to the study's
  // sample, factors and model (the sample and the results differ in size, there are none, or the
  // study changed under them). 1 when the window was opened. Busy: 0.
  int analyse();
  // Empties the three sections and forgets the project file. Busy: nothing.
  void resetConfiguration();
  // The pre-processor window on a copy of the section's definition; OK puts it in place, the
  // sample rows, the results and the post-processor section staying as they are (they are
  // neither analysed nor saved once they no longer belong). Returns the window's result. Busy: 1.
  int configure();
  // An empty pre-processor section. Busy: nothing.
  void newPrepConfiguration();
  // Generates the sample and writes the sample file. Busy: 1. A generation that fails or is
  // stopped gives the study back the sample it held before; one that cannot get its memory says
  // so with the runs and factors asked for.
  int generateSamples();
  // Loads a project file (".psc"); on failure nothing changes and nothing is shown but the box of
  // a file that does not fit in memory. Busy: 0.
  int loadConfiguration(const std::string& path);
  // Imports an external samples file as a new pre-processor section. Busy: 0.
  int importExternalSamples(const std::string& path);
  // Loads a sample file (".sam") as the pre-processor section. Busy: 0.
  int loadSampleFile(const std::string& path);
  // Loads a post-processor file (".spc") or demo configuration (".dem"): all three sections must
  // read before anything is installed. Shows nothing (the callers do) but the box of a file that
  // does not fit in memory. Busy: 0.
  int loadAnalysisFile(const std::string& path);
  // The last failed load of a project or post-processor file has said why in its own box (a file
  // that does not fit in memory): its caller shows no box of its own.
  int loadFailureShown() const { return loadFailureShown_; }
  // Saves the project under the current project file, or under `path`. What no longer belongs to
  // the study (Configuration::leftOutOnSave) is named first, and the save goes on only when the
  // user answers yes. On failure the previous file and the project name stay and the study stays
  // unsaved. Busy: 0.
  int saveConfiguration();
  int saveConfiguration(const std::string& path);
  // The model selection window on a copy of the model choice; OK puts it in place, the results
  // staying as they are. Busy: 1.
  int selectModel();
  // The sample plots; refused with a message for sample rows made for other factors. Busy: 1
  // (always 1).
  int showPlots();
  // The log file viewer. Busy: nothing.
  void showLogFile();
  // The About window. Busy: nothing.
  void showAbout();
  // The help window of a demo model ("../help/<name>.bmp").
  void showModelHelp(const std::string& name);

  // --- the Monte Carlo execution (monte_carlo.cpp) ---
  // Runs the model once over every sample row (after generating the sample unless
  // `skipGeneration` is 1) and installs a fresh post-processor section for the results. 1 when
  // the results are installed; busy: 1 at once, nothing done. Sample rows made for other factors
  // are never run. A run computes into results of its own: one that fails or is stopped leaves
  // the study's results and post-processor section as they were, and says so when they no
  // longer belong to the study (a new sample generated for the run).
  int runMonteCarlo(int skipGeneration);
  // The internal model over the whole sample with the progress window. 1 / 0 (as a failed run).
  int runInternalModel();

 private:
  int finishSave(int saved);
  // A save done that the disk may lose in a power cut: the warning box (none when empty).
  void showSaveWarning(const std::string& warning);
  // Asks before a save that leaves out what no longer belongs; true: go on.
  bool confirmLeftOut();
  // runMonteCarlo without its boundary: memory that cannot be had reaches the caller.
  int runMonteCarloSteps(int skipGeneration);
  // A post-processor section for results with these variables, as a run makes it (not put in
  // place).
  SpopConfiguration freshSpop(const std::vector<std::string>& variables, int variableCount) const;
  // A model run that failed (with `text`) or was stopped (empty `text`). The results held before
  // stay; when they no longer belong to the study, the message says so (for a stop, only then is
  // there a message). Returns 0.
  int runFailed(const std::string& text);
  // Where the study's sample is written for the section's sample file `path`: the path itself
  // when it is free to take a sample (no file, an empty file, or a file in the sample file layout)
  // or cannot take one at all (a FIFO, a device: the write then fails with its own message);
  // otherwise, for a file of the user's such as the imported external samples file,
  // kImportedSampleFile in the program's temporary directory ("" when there is none). "" stays "".
  std::string sampleFileTarget(const std::string& path) const;
  // Tells the user that the chosen sample file `chosen` is left as it is and where the sample went
  // instead (nothing for an imported sample: its file is the user's source).
  void reportStandIn(const std::string& chosen, const std::string& written);

  StudyUi& ui_;
  std::string homeDir_;
  int demoMode_ = 0;
  int busy_ = 0;
  int generating_ = 0;
  int monteCarloMode_ = 0;
  int unsaved_ = 0;
  int samplesOutdated_ = 0;
  // The file generateSamples wrote the sample to (the section's sample file, or the file that
  // stands for it, see sampleFileTarget); empty when it wrote none. An external run writes the
  // sample itself otherwise (a kept, loaded or imported sample may not be on disk).
  std::string writtenSampleFile_;
  std::string jobReport_;
  int loadFailureShown_ = 0;
  int jobDeclined_ = 0;
  Configuration configuration_;
};

}  // namespace pyxtar
