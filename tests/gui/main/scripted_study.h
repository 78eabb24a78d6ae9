#pragma once
// A study for the main window's tests: flags and results set by the test, every call recorded.

#include "gui/main/main_study.h"
#include "study/model_link.h"

#include <functional>
#include <string>
#include <vector>

namespace pyxtar::testing {

class ScriptedStudy : public MainStudy {
 public:
  std::string directory = "/opt/pyxtar";
  bool isBusy = false, demo = false, hasUnsaved = false, readyToRun = false;
  // The job generates a sample (as the first part of a run, too).
  bool isGenerating = false;
  int monteCarlo = 0;
  int generateResult = 1, runResult = 1, loadResult = 1;
  std::string projectFile = "NO FILE";
  bool analysis = false;
  std::optional<PrepSummary> prep;
  std::unique_ptr<ModelLink> modelSection;
  std::vector<std::string> calls;
  // Runs inside runMonteCarlo / generateSamples (a job), with the study busy.
  std::function<void()> duringJob;
  // How the last job ended, as the status line says it.
  std::string report;

  const std::string& mainDirectory() const override { return directory; }
  bool busy() const override { return isBusy; }
  bool generating() const override { return isBusy && isGenerating; }
  bool demoMode() const override { return demo; }
  void setDemoMode(int flag) override {
    calls.push_back("setDemoMode " + std::to_string(flag));
    if (flag == 0 || flag == 1) demo = flag == 1;
  }
  bool unsaved() const override { return hasUnsaved; }
  void setMonteCarlo(int flag) override { monteCarlo = flag; }
  bool isReadyToRun() const override { return readyToRun; }
  // As the study: a new sample leaves the results of the old one; a run that fails or is stopped
  // leaves none, one that completes leaves results that Analyse can work on.
  int generateSamples() override {
    calls.push_back("generateSamples");
    job();
    if (generateResult == 1) analysis = false;
    return generateResult;
  }
  int runMonteCarlo(int skip) override {
    calls.push_back("runMonteCarlo " + std::to_string(skip));
    job();
    analysis = runResult == 1;
    return runResult;
  }
  void analyse() override { calls.push_back("analyse"); }
  void showAbout() override { calls.push_back("showAbout"); }
  void showLogFile() override { calls.push_back("showLogFile"); }
  int showPlots() override {
    calls.push_back("showPlots");
    return 1;
  }
  int loadAnalysisFile(const std::string& path) override {
    calls.push_back("loadAnalysisFile " + path);
    if (loadResult == 1) hasUnsaved = false;
    if (loadResult == 1) analysis = true;
    return loadResult;
  }
  void resetConfiguration() override {
    calls.push_back("resetConfiguration");
    analysis = false;
    demo = false;
    monteCarlo = 0;
    hasUnsaved = false;
  }
  void showModelHelp(const std::string& name) override { calls.push_back("showModelHelp " + name); }
  // The model the scripted model selection installs on ok (none: the section stays as it is).
  int selectModelResult = 1;
  std::unique_ptr<ModelLink> selectedModel;
  int selectModel() override {
    calls.push_back("selectModel");
    if (selectModelResult == 1 && selectedModel)
      modelSection = std::make_unique<ModelLink>(*selectedModel);
    return selectModelResult;
  }
  int loadConfiguration(const std::string& path) override {
    calls.push_back("loadConfiguration " + path);
    return loadResult;
  }
  int saveConfiguration(const std::string& path) override {
    calls.push_back("saveConfiguration " + path);
    return 1;
  }
  int loadSampleFile(const std::string& path) override {
    calls.push_back("loadSampleFile " + path);
    if (loadResult == 1) analysis = false;  // the post-processor section is dropped
    return loadResult;
  }
  int importExternalSamples(const std::string& path) override {
    calls.push_back("importExternalSamples " + path);
    if (loadResult == 1) analysis = false;  // the post-processor section is dropped
    return loadResult;
  }
  std::string projectFileName() const override { return projectFile; }
  bool hasAnalysis() const override { return analysis; }
  int installModel(const ModelLink& installed) override {
    calls.push_back("installModel");
    modelSection = std::make_unique<ModelLink>(installed);
    return 1;
  }
  // The pre-processor: the result of the dialogs and the summary they leave.
  int configureResult = 1;
  bool importedSamples = false;
  std::optional<PrepSummary> configuredPrep;
  int configure() override {
    calls.push_back("configure");
    if (configureResult == 1 && !isBusy) {
      prep = configuredPrep;
      hasUnsaved = true;
      analysis = false;
    }
    return configureResult;
  }
  void newPrepConfiguration() override {
    calls.push_back("newPrepConfiguration");
    importedSamples = false;
    prep = PrepSummary{};
  }
  bool hasImportedSamples() const override { return importedSamples; }
  std::optional<PrepSummary> prepSummary() const override { return prep; }
  std::optional<PrepSummary> loadedSampleSummary() const override { return prep; }
  const ModelLink* model() const override { return modelSection.get(); }
  std::string jobReport() const override { return report; }

 private:
  void job() {
    if (!duringJob) return;
    // As the study's own flag, it falls however the job ends (memory that runs out included).
    struct Busy {
      bool& flag;
      explicit Busy(bool& busy) : flag(busy) { flag = true; }
      ~Busy() { flag = false; }
    } busy(isBusy);
    duringJob();
  }
};

}  // namespace pyxtar::testing
