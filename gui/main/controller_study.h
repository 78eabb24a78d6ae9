/*
 * Adapts the study controller to the main window's MainStudy interface. Most overrides forward to
 * the owned MainController and turn its int answers into bools by testing for non-zero. A
 * GuiStudyUi built on the given window carries the controller's boxes and windows. The
 * controller() and ui() accessors hand out these owned parts for direct use.
 */
#pragma once
// The main window's study in the program: the study controller, reaching the user through the
// program's windows.

#include "gui/main/gui_study_ui.h"
#include "gui/main/main_study.h"
#include "study/main_controller.h"

namespace pyxtar {

class ControllerStudy : public MainStudy {
 public:
  ControllerStudy(QWidget* window, const std::string& mainDirectory);

  MainController& controller() { return controller_; }
  GuiStudyUi& ui() { return ui_; }

  const std::string& mainDirectory() const override { return controller_.getHomeDirectory(); }
  // Any non-zero int, 2 as much as 1, counts as busy; only zero is false.
  bool busy() const override { return controller_.isBusy() != 0; }
  bool generating() const override { return controller_.isGenerating() != 0; }
  bool demoMode() const override { return controller_.getDemoMode() != 0; }
  void setDemoMode(int flag) override { controller_.setDemoMode(flag); }
  bool unsaved() const override { return controller_.isUnsaved() != 0; }
  void setMonteCarlo(int flag) override { controller_.setMonteCarloMode(flag); }
  bool isReadyToRun() const override { return controller_.isReadyToRun() != 0; }

  int generateSamples() override { return controller_.generateSamples(); }
  int runMonteCarlo(int skipGeneration) override { return controller_.runMonteCarlo(skipGeneration); }
  void analyse() override { controller_.analyse(); }
  void showAbout() override { controller_.showAbout(); }
  void showLogFile() override { controller_.showLogFile(); }
  int showPlots() override { return controller_.showPlots(); }
  int loadAnalysisFile(const std::string& path) override {
    return controller_.loadAnalysisFile(path);
  }
  void resetConfiguration() override { controller_.resetConfiguration(); }
  void showModelHelp(const std::string& demoName) override { controller_.showModelHelp(demoName); }
  int selectModel() override { return controller_.selectModel(); }
  int loadConfiguration(const std::string& path) override {
    return controller_.loadConfiguration(path);
  }
  bool loadFailureShown() const override { return controller_.loadFailureShown() != 0; }
  int saveConfiguration(const std::string& path) override {
    // An empty path, as quick save passes it, selects the controller's overload without an
    // argument; any other path is passed on as the target.
    return path.empty() ? controller_.saveConfiguration() : controller_.saveConfiguration(path);
  }
  int loadSampleFile(const std::string& path) override { return controller_.loadSampleFile(path); }
  int importExternalSamples(const std::string& path) override {
    return controller_.importExternalSamples(path);
  }
  // The name comes from the controller's configuration; the main window compares it with
  // Configuration::kNoFile to tell a study that has no project file.
  std::string projectFileName() const override {
    return controller_.getConfiguration().getFileName();
  }
  bool hasAnalysis() const override { return controller_.canAnalyse() != 0; }
  int installModel(const ModelLink& model) override {
    // The model goes into the controller's configuration, and its result is returned unchanged.
    return controller_.getConfiguration().setModel(model);
  }
  void markAsStart() override { controller_.markAsStart(); }
  int configure() override { return controller_.configure(); }
  void newPrepConfiguration() override { controller_.newPrepConfiguration(); }
  bool hasImportedSamples() const override;

  std::optional<PrepSummary> prepSummary() const override;
  std::optional<PrepSummary> loadedSampleSummary() const override;
  const ModelLink* model() const override;
  // The vector is handed to the user interface, so errors raised while it is set land in it
  // instead of in boxes.
  void gatherErrors(std::vector<std::string>* into) override { ui_.gatherErrors(into); }
  std::string analysisProblem() const override;
  std::string jobReport() const override { return controller_.getJobReport(); }
  bool jobDeclined() const override { return controller_.isJobDeclined() != 0; }

 private:
  // The sample file the summaries name.
  std::string summarySampleFile() const;

  GuiStudyUi ui_;  // before the controller, which uses it until its end
  // Declared after ui_, the controller is built after it and destroyed before it.
  MainController controller_;
};

}  // namespace pyxtar
