// The study of the program as the main window sees it.
//
// Until the study controller is part of the program this binding keeps the study flags of the main
// window itself and opens the windows that need no study data (About, log viewer, model help); the
// study operations that need the controller report that nothing is there yet.

#include "gui/framework/dialogs.h"
#include "gui/main/main_study.h"
#include "gui/main/viewers.h"
#include "platform/remembered_dirs.h"
#include "study/model_link.h"

namespace pyxtar {
namespace {

class WindowStudy : public MainStudy {
 public:
  WindowStudy(QWidget* window, std::string mainDirectory)
      : window_(window), mainDirectory_(std::move(mainDirectory)) {
    readRememberedDirectories(mainDirectory_);
  }
  ~WindowStudy() override { writeRememberedDirectories(mainDirectory_); }

  const std::string& mainDirectory() const override { return mainDirectory_; }
  bool busy() const override { return busy_; }
  bool demoMode() const override { return demo_; }
  void setDemoMode(int flag) override {
    if (flag == 0 || flag == 1) demo_ = flag == 1;
  }
  bool unsaved() const override { return unsaved_; }
  void setMonteCarlo(int flag) override { monteCarlo_ = flag; }
  bool isReadyToRun() const override { return monteCarlo_ == 1 && hasPrep_ && hasModel_; }

  int generateSamples() override {
    if (busy_) return 1;
    informationBox(window_, "  No samples to generate");
    return 0;
  }
  int runMonteCarlo(int) override {
    if (busy_) return 1;
    errorBox(window_, "There are no samples to run the model on");
    return 0;
  }
  void analyse() override {}
  void showAbout() override {
    if (!busy_) showAboutWindow(window_);
  }
  void showLogFile() override {
    if (!busy_) showLogFileWindow(window_);
  }
  int showPlots() override { return 1; }
  int loadAnalysisFile(const std::string&) override { return 0; }
  void resetConfiguration() override {
    if (busy_) return;
    demo_ = false;
    monteCarlo_ = 0;
    unsaved_ = false;
    hasPrep_ = hasModel_ = false;
  }
  void showModelHelp(const std::string& demoName) override { showModelHelpWindow(window_, demoName); }
  std::optional<PrepSummary> prepSummary() const override { return std::nullopt; }
  const ModelLink* model() const override { return nullptr; }

 private:
  QWidget* window_;
  std::string mainDirectory_;
  bool busy_ = false;
  bool demo_ = false;
  bool unsaved_ = false;
  bool hasPrep_ = false;
  bool hasModel_ = false;
  int monteCarlo_ = 0;
};

}  // namespace

std::unique_ptr<MainStudy> makeMainStudy(QWidget* window, const std::string& mainDirectory) {
  return std::make_unique<WindowStudy>(window, mainDirectory);
}

}  // namespace pyxtar
