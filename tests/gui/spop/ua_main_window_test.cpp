// The uncertainty windows reached from the main window: a Tremont demo run, "Analyse", an output
// added, "ua", the settings set to a Tchebychev level of 0.99; the level is saved with the project
// and is back after loading it.

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/main/controller_study.h"
#include "gui/main/main_panel.h"
#include "gui/spop/select_variable_panel.h"
#include "gui/spop/spop_main_panel.h"
#include "gui/spop/spop_windows.h"
#include "gui/spop/ua_dialogs.h"
#include "gui/spop/ua_graphics_panel.h"
#include "study/demo_install.h"
#include "tests/gui/framework/gui_test_support.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>

namespace pyxtar {
namespace {

namespace fs = std::filesystem;

// Drives the whole path from the main window through the modal post-processor windows, then checks
// that the chosen level is kept through a save and a load.
TEST(UaMainWindowTest, TremontLevelSetInTheGraphsWindowSurvivesTheProject) {
  testing::testApplication();
  // Without installing, the "analyse" step would have no post-processor to open.
  installSpopWindows();
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const std::string main = home.path().toStdString();
  // The home gets a Demo folder with the Tremont demo and a bin link, so that installing demos
  // finds exactly one demo.
  fs::create_directories(main + "/Demo");
  fs::copy_file(std::string(PYXTAR_SOURCE_DIR) + "/resources/Demo/Tremont.dem", main + "/Demo/Tremont.dem");
  fs::create_directory_symlink(std::string(PYXTAR_BINARY_DIR) + "/bin", main + "/bin");
  std::string error;
  ASSERT_EQ(installDemos(main, 0, &error), 1) << error;
  // The current directory is restored at the end in case running the study changes it.
  const fs::path cwd = fs::current_path();
  ScriptedDialogs dialogs;
  auto panel = std::make_unique<MainPanel>(
      main, PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 500, 500), nullptr});
  auto& study = dynamic_cast<ControllerStudy&>(panel->study());

  std::vector<std::string> windows;
  // Each modal window is recorded by title and then driven by its type. Any window the hook does
  // not recognise is just hidden, so the run never waits for input.
  ScopedModalHook hook([&](QWidget* window) {
    windows.push_back(window->windowTitle().toStdString());
    if (auto* spop = dynamic_cast<SpopMainPanel*>(window)) {
      auto* variables = spop->gadget<Matrix>("MaVariables");
      // The first variable row has to be selected before "add", or no output would be added for
      // "ua".
      variables->selectionModel()->select(variables->model()->index(0, 0), QItemSelectionModel::Select);
      spop->runCallback("add");
      spop->runCallback("ua");
      spop->runCallback("dismiss");
    } else if (auto* variable = dynamic_cast<SelectVariablePanel*>(window)) {
      variable->runCallback("newVar");
    } else if (auto* graphs = dynamic_cast<GraphicsPanel*>(window)) {
      // The single added output gives exactly one curve.
      EXPECT_EQ(graphs->curves().size(), 1u);
      graphs->runCallback("choose");
      graphs->runCallback("dismiss");
    } else if (auto* settings = dynamic_cast<UaSettingPanel*>(window)) {
      // The later checks expect this combo entry to give a Tchebychev level of 0.99.
      settings->gadget<QComboBox>("OTcheby")->setCurrentIndex(4);
      settings->runCallback("ok");
    } else {
      window->hide();  // the model help of the demo
    }
  });
  panel->menuEntry("MnMenu", 1, 0)->trigger();  // Demo > Tremont
  // The answer is queued before "start" so the question about a new sample gets a yes.
  dialogs.answerBox(true);                       // a new sample
  panel->runCallback("start");
  ASSERT_EQ(study.controller().getConfiguration().getModel().getRunCount(), 8192);
  panel->runCallback("analyse");
  // The titles must appear in this order, with their spelling as it stands.
  EXPECT_EQ(windows, (std::vector<std::string>{"Help - Tremont", "Spop - Main Panels (Demo mode)",
                                               "Adding variable Tremont", "Uncertainty analisys (Demo mode)",
                                               "Settings for UA"}));
  EXPECT_EQ(study.controller().getConfiguration().getSpop().getUaResults().getTchebychevLevel(), 0.99);

  const std::string project = main + "/tremont.psc";
  dialogs.answerFile(project);
  panel->runCallback("saveCfg");
  ASSERT_TRUE(fs::exists(project));
  // A fresh configuration is loaded so the level can only come from the saved file.
  Configuration loaded;
  ASSERT_EQ(loaded.load(project), 1) << loaded.getErrorText();
  EXPECT_EQ(loaded.getSpop().getUaResults().getTchebychevLevel(), 0.99);
  // The panel is destroyed before the working directory is restored.
  panel.reset();
  fs::current_path(cwd);
}

}  // namespace
}  // namespace pyxtar
