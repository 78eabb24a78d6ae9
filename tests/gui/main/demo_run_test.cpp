// A whole demo from the main window's menu: the demo is entered with its model help, Start
// generates the sample and runs the demo program as a child process with the progress windows, the
// summaries show the demo configuration, and leaving demo mode resets the study.

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/main/controller_study.h"
#include "gui/main/main_panel.h"
#include "study/demo_install.h"
#include "tests/gui/framework/gui_test_support.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace pyxtar {
namespace {

namespace fs = std::filesystem;

class DemoRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    ASSERT_TRUE(home.isValid());
    main = home.path().toStdString();
    // An installation: the demo configurations and the demo programs of this build.
    fs::create_directories(main + "/Demo");
    for (const char* demo : {"Tremont", "LevelE"})
      fs::copy_file(std::string(PYXTAR_SOURCE_DIR) + "/resources/Demo/" + demo + ".dem",
                    main + "/Demo/" + demo + ".dem");
    fs::copy_file(std::string(PYXTAR_SOURCE_DIR) + "/resources/Demo/LevelE.dat",
                  main + "/Demo/LevelE.dat");
    fs::create_directory_symlink(std::string(PYXTAR_BINARY_DIR) + "/bin", main + "/bin");
    std::string error;
    ASSERT_EQ(installDemos(main, 0, &error), 1) << error;
    panel = std::make_unique<MainPanel>(
        main, PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 500, 500), nullptr});
  }
  void TearDown() override { panel.reset(); }
  ControllerStudy& study() { return dynamic_cast<ControllerStudy&>(panel->study()); }

  QTemporaryDir home;
  std::string main;
  ScriptedDialogs dialogs;
  std::unique_ptr<MainPanel> panel;
};

TEST_F(DemoRunTest, TremontFromTheMenuToItsModelResults) {
  std::vector<std::string> modalWindows;
  ScopedModalHook hook([&](QWidget* window) {
    modalWindows.push_back(window->windowTitle().toStdString());
    window->hide();  // the user closes the model help
  });
  panel->menuEntry("MnMenu", 1, 0)->trigger();  // Demo > Tremont
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
  EXPECT_EQ(modalWindows, std::vector<std::string>{"Help - Tremont"});
  EXPECT_EQ(panel->windowTitle(), "Pyxtar (Demo mode - Tremont)");
  auto* prep = panel->gadget<MultiLineText>("TeConfiguration");
  EXPECT_EQ(prep->line(0), "Demo Configuration");
  EXPECT_EQ(prep->line(1), "Total factors: 3");
  EXPECT_EQ(prep->line(4), "Samples to generate: 8192");
  EXPECT_EQ(prep->line(6), "   " + main + "/Demo/Tremont.sam");
  auto* model = panel->gadget<MultiLineText>("TeExternalConf");
  EXPECT_EQ(model->line(1), "   " + main + "/bin/Tremont");
  EXPECT_EQ(model->line(4), "   " + main + "/Demo/Tremont.dat");
  EXPECT_EQ(panel->label("MlKelvora"), "External model selection");
  EXPECT_TRUE(panel->isSensitive("BStart"));
  EXPECT_TRUE(panel->isSensitive("BAnalyse"));

  // Start: a new sample (the question answered Yes), then the demo program.
  std::set<std::string> progressWindows;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && dynamic_cast<Panel*>(window) != nullptr && window != panel.get())
        progressWindows.insert(window->windowTitle().toStdString());
  });
  watch.start(0);
  dialogs.answerBox(true);
  fs::remove(main + "/Demo/Tremont.dat");
  panel->runCallback("start");
  watch.stop();
  ASSERT_EQ(dialogs.boxes.size(), 1u);  // only the question about the existing sample
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Question);
  EXPECT_EQ(progressWindows,
            (std::set<std::string>{"Sample generation", "External model execution"}));
  EXPECT_TRUE(fs::exists(main + "/Demo/Tremont.dat"));
  const Configuration& configuration = study().controller().getConfiguration();
  EXPECT_EQ(configuration.getModel().getRunCount(), 8192);
  EXPECT_EQ(configuration.getPrep().getSamples().getLineCount(), 8192);
  EXPECT_TRUE(configuration.hasSpop());
  EXPECT_TRUE(panel->isSensitive("BSeeLog"));
  EXPECT_TRUE(panel->isSensitive("BAnalyse"));
  EXPECT_FALSE(study().busy());

  // Leaving demo mode empties the study, once the user agreed to lose the run.
  dialogs.answerBox(true);
  panel->runCallback("abortMonteCarlo");
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].message, "  Discard current configuration ?");
  EXPECT_FALSE(study().demoMode());
  EXPECT_EQ(panel->windowTitle(), "Pyxtar");
  EXPECT_EQ(prep->text(), "No data available");
  EXPECT_FALSE(configuration.hasModel());
}

TEST_F(DemoRunTest, LevelEIsAnalysedNotRun) {
  ScopedModalHook hook([&](QWidget* window) {
    ADD_FAILURE() << "LevelE opens no window: " << window->windowTitle().toStdString();
    window->hide();
  });
  panel->runCallback("levelE");
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
  EXPECT_EQ(panel->windowTitle(), "Pyxtar (Demo mode - LevelE)");
  EXPECT_FALSE(panel->isSensitive("BStart"));
  EXPECT_TRUE(panel->isSensitive("BAnalyse"));
  EXPECT_TRUE(study().controller().getConfiguration().hasModel());
}

}  // namespace
}  // namespace pyxtar
