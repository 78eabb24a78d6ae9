// The demos as the main window loads them, analysed by "sa": the Linear and LevelE demos open the
// standard window, Quillon1 the FAST first- and total-order window, Tremont, Quillon0 and
// Quillon2 the Sobol' window, each in demo mode.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <memory>
#include <string>

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/panel.h"
#include "gui/spop/sa_controller.h"
#include "gui/spop/spop_windows.h"
#include "study/demo_install.h"
#include "study/main_controller.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/spop/demo_study_fixture.h"
#include "tests/study/scripted_study_ui.h"
#include "tests/study/study_fixture.h"

namespace pyxtar {
namespace {

class SaDemoTest : public testing::DemoStudyTest {
 protected:
  // Loads the demo, selects `names` and runs "sa"; the class and title of the window it opens.
  std::string analyse(const std::string& demo, const std::vector<std::string>& names) {
    EXPECT_EQ(controller_->loadAnalysisFile(demoFilePath(main_, demo)), 1) << demo;
    controller_->setDemoMode(1);
    Configuration& study = controller_->getConfiguration();
    for (const std::string& name : names) study.getSpop().addSelected(name);
    std::string opened;
    ScopedModalHook hook([&](QWidget* window) {
      auto* panel = dynamic_cast<Panel*>(window);
      opened = (panel ? panel->panelClass() : std::string("?")) + "|" + window->windowTitle().toStdString();
      testing::saveGrab(*window, "sa", QString::fromStdString("demo_" + demo));
      window->hide();
    });
    openSensitivityWindows(study, nullptr, 1);
    EXPECT_TRUE(dialogs_.boxes.empty()) << (dialogs_.boxes.empty() ? "" : dialogs_.boxes[0].message);
    return opened;
  }

  std::string firstOutput() {
    const auto& names = controller_->getConfiguration().getModel().getResults().variableNames();
    return names.empty() ? std::string() : names.front();
  }
};

TEST_F(SaDemoTest, LinearOpensTheStandardWindow) {
  installSpopWindows();
  ASSERT_EQ(controller_->loadAnalysisFile(demoFilePath(main_, "Linear")), 1);
  const std::string y = firstOutput();
  ASSERT_FALSE(y.empty());
  EXPECT_EQ(analyse("Linear", {y}), "PSaRandom|Sensitivity Analysis (Demo mode)");
}

TEST_F(SaDemoTest, LevelEOpensTheStandardWindowOnATimeSelection) {
  installSpopWindows();
  ASSERT_EQ(controller_->loadAnalysisFile(demoFilePath(main_, "LevelE")), 1);
  const std::string y = firstOutput();
  ASSERT_FALSE(y.empty());
  EXPECT_EQ(analyse("LevelE", {y + "[max]"}), "PSaRandom|Sensitivity Analysis (Demo mode)");
}

TEST_F(SaDemoTest, Quillon1OpensTheFirstAndTotalOrderWindow) {
  installSpopWindows();
  ASSERT_EQ(controller_->loadAnalysisFile(demoFilePath(main_, "Quillon1")), 1);
  const std::string y = firstOutput();
  ASSERT_FALSE(y.empty());
  EXPECT_EQ(analyse("Quillon1", {y}), "PSaFastTO|Sensitivity Analysis (Demo mode)");
}

// The cheap-design Sobol' demos open the Sobol' window on its chart page and its sheets.
TEST_F(SaDemoTest, SobolDemosOpenTheSobolWindow) {
  installSpopWindows();
  for (const char* demo : {"Tremont", "Quillon0", "Quillon2"}) {
    ASSERT_EQ(controller_->loadAnalysisFile(demoFilePath(main_, demo)), 1) << demo;
    const std::string y = firstOutput();
    ASSERT_FALSE(y.empty()) << demo;
    EXPECT_EQ(analyse(demo, {y}), "PSaSobol|Sensitivity Analysis (Demo mode)") << demo;
  }
}

}  // namespace
}  // namespace pyxtar
