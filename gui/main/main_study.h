#pragma once
// What the main window asks of the study: the study controller's flags and operations as the main
// window uses them. The program binds it to the study controller (makeMainStudy); window tests use
// a scripted study.

#include "gui/main/summaries.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace pyxtar {

class ModelLink;

class MainStudy {
 public:
  virtual ~MainStudy() = default;

  virtual const std::string& mainDirectory() const = 0;

  // Flags of the study.
  virtual bool busy() const = 0;  // a generation or a model run is in progress
  // A sample is being generated (by Generate, or as the first part of a model run).
  virtual bool generating() const { return false; }
  virtual bool demoMode() const = 0;
  virtual void setDemoMode(int flag) = 0;
  virtual bool unsaved() const = 0;
  virtual void setMonteCarlo(int flag) = 0;
  virtual bool isReadyToRun() const = 0;

  // Operations (results as the study controller gives them).
  virtual int generateSamples() = 0;
  virtual int runMonteCarlo(int skipGeneration) = 0;
  virtual void analyse() = 0;
  virtual void showAbout() = 0;
  virtual void showLogFile() = 0;
  virtual int showPlots() = 0;
  virtual int loadAnalysisFile(const std::string& path) = 0;
  virtual void resetConfiguration() = 0;
  virtual void showModelHelp(const std::string& demoName) = 0;
  // The model selection window on a copy of the model section; ok installs the copy. 1 ok,
  // 0 cancel (1 without a window while busy).
  virtual int selectModel() = 0;
  // Study files: a project file, saving under `path` ("" : the current project file name), a saved
  // sample file, an external samples file. Refused (0) while busy.
  virtual int loadConfiguration(const std::string& path) = 0;
  // The last failed load of a project or post-processor file has shown its reason in a box.
  virtual bool loadFailureShown() const { return false; }
  virtual int saveConfiguration(const std::string& path) = 0;
  virtual int loadSampleFile(const std::string& path) = 0;
  virtual int importExternalSamples(const std::string& path) = 0;
  // The project file name ("NO FILE" until the first project load or save).
  virtual std::string projectFileName() const = 0;
  // A post-processor section is installed and the model results belong to the study's sample,
  // factors and model: Analyse can work.
  virtual bool hasAnalysis() const = 0;
  // Installs a copy of `model` as the study's model section (the start-up restore).
  virtual int installModel(const ModelLink& model) = 0;
  // The study as it is now is what the program starts with (after the start-up restore): ending
  // the program loses nothing of it.
  virtual void markAsStart() {}
  // The pre-processor dialogs on a copy of the pre-processor section; 1 when the user confirmed
  // them (the copy is installed). Busy: 1 without showing anything.
  virtual int configure() = 0;
  // An empty pre-processor section in place of the current one.
  virtual void newPrepConfiguration() = 0;
  // The pre-processor section holds samples imported from an external file.
  virtual bool hasImportedSamples() const = 0;

  // The installed sections as the summaries show them; none when the section is absent.
  virtual std::optional<PrepSummary> prepSummary() const = 0;
  // The same with the sample count taken from the sample rows (a loaded or imported sample).
  virtual std::optional<PrepSummary> loadedSampleSummary() const = 0;
  virtual const ModelLink* model() const = 0;

  // While `into` is set, the error boxes of the study's operations are not shown: their texts are
  // added to `into` (the start-up restore says them in one box). Null shows them again.
  virtual void gatherErrors(std::vector<std::string>* into) { (void)into; }
  // Why Analyse does not take the model results the study holds ("" when it does, or when there
  // are none).
  virtual std::string analysisProblem() const { return {}; }
  // How the last generation or model run ended, in the words of the status line ("" for none).
  virtual std::string jobReport() const { return {}; }
  // The user said No before the last job began: nothing ran, so there is no log of it to see.
  virtual bool jobDeclined() const { return false; }
};

// The study of the program, bound to the main window `window` (owner of its boxes and windows).
std::unique_ptr<MainStudy> makeMainStudy(QWidget* window, const std::string& mainDirectory);

}  // namespace pyxtar
