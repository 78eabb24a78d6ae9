// The post-processor reached from the main window on a loaded demo: "Analyse" opens it on the
// study, what the user adds belongs to the study (saved with the project and read back), and only
// a change makes the study unsaved; its analyses open the result windows the program installs.
#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/main/controller_study.h"
#include "gui/framework/message_output.h"
#include "gui/main/main_panel.h"
#include "gui/spop/select_variable_panel.h"
#include "gui/spop/selection_names.h"
#include "gui/spop/spop_controller.h"
#include "gui/spop/spop_main_panel.h"
#include "gui/spop/spop_windows.h"
#include "study/demo_install.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/spop/spop_fixture.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace pyxtar {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Fixture that builds a temporary home with a Demo folder holding copies of the Tremont and LevelE
// demo files from the source tree, installs the demos there and opens the main window over that
// home.
class SpopFromMainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test application must exist before any widget is made, and the post-processor's result
    // windows are installed so that analyses opened from here have windows to show.
    testing::testApplication();
    installSpopWindows();
    // The temporary directory's path is used just below, so a directory that could not be made
    // stops the test before anything is copied.
    ASSERT_TRUE(home.isValid());
    main = home.path().toStdString();
    fs::create_directories(main + "/Demo");
    for (const char* demo : {"Tremont", "LevelE"})
      fs::copy_file(std::string(PYXTAR_SOURCE_DIR) + "/resources/Demo/" + demo + ".dem",
                    main + "/Demo/" + demo + ".dem");
    fs::copy_file(std::string(PYXTAR_SOURCE_DIR) + "/resources/Demo/LevelE.dat",
                  main + "/Demo/LevelE.dat");
    std::string error;
    // installDemos is expected to return 1; on any other result the error text it filled in is
    // printed with the failure.
    ASSERT_EQ(installDemos(main, 0, &error), 1) << error;
    panel = std::make_unique<MainPanel>(
        main, PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 500, 500), nullptr});
  }
  void TearDown() override {
    // The main window goes first, while the home it was opened on still exists. The working
    // directory is then reset to the build directory, whatever the test changed it to, so the next
    // test starts from the same place.
    panel.reset();
    fs::current_path(PYXTAR_BINARY_DIR);
  }
  // The reference dynamic_cast throws std::bad_cast if the main window's study is not a
  // ControllerStudy, which fails the test instead of acting on a wrong type.
  ControllerStudy& study() { return dynamic_cast<ControllerStudy&>(panel->study()); }
  Configuration& configuration() { return study().controller().getConfiguration(); }

  // "Analyse" with `work` done in the post-processor window, which is then dismissed.
  void analyse(const std::function<void(SpopMainPanel&)>& work) {
    // Set only when the post-processor window reaches the hook, so the assertion below proves that
    // `work` really ran.
    bool opened = false;
    // Three kinds of window are told apart. The post-processor gets `work` and is then dismissed,
    // the variable dialog gets the fixture's `answer`, and any other window is hidden so that it
    // cannot hold up the test.
    ScopedModalHook hook([&](QWidget* window) {
      if (auto* spop = dynamic_cast<SpopMainPanel*>(window)) {
        opened = true;
        work(*spop);
        spop->runCallback("dismiss");
      } else if (auto* dialog = dynamic_cast<SelectVariablePanel*>(window)) {
        answer(*dialog);
      } else {
        window->hide();
      }
    });
    // All the work happens inside this call, through the hook, while the post-processor window is
    // open.
    panel->runCallback("analyse");
    ASSERT_TRUE(opened);
    // Google Test evaluates the streamed message only when the assertion fails, so boxes[0] is
    // read only when at least one box was shown.
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
  }
  // Selects the name cell (column 0) of `row` in the output list, adding to any selection already
  // there, then presses Add..., which opens the variable dialog that `answer` handles.
  static void addRow(SpopMainPanel& spop, int row) {
    auto* variables = spop.gadget<Matrix>("MaVariables");
    variables->selectionModel()->select(variables->model()->index(row, 0), QItemSelectionModel::Select);
    spop.runCallback("add");
  }

  QTemporaryDir home;
  std::string main;
  // Stands in for the program's dialogs: it records each message box and file browser request and
  // returns the answers the tests queue.
  ScriptedDialogs dialogs;
  std::unique_ptr<MainPanel> panel;
  // The default answer presses the dialog's new-variable button. Tests replace it before calling
  // analyse when they need a time choice.
  std::function<void(SelectVariablePanel&)> answer = [](SelectVariablePanel& d) { d.runCallback("newVar"); };
};

TEST_F(SpopFromMainWindowTest, TremontSelectionSurvivesTheProject) {
  // Hides any window that opening the Tremont demo shows, so the test does not wait on it.
  ScopedModalHook help([](QWidget* window) { window->hide(); });
  panel->runCallback("tremont");
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
  // Loading a demo leaves the study saved; the checks below rely on that starting point.
  ASSERT_FALSE(panel->study().unsaved());

  // Looking without a change leaves the study saved.
  std::string title;
  analyse([&](SpopMainPanel& spop) { title = spop.windowTitle().toStdString(); });
  EXPECT_EQ(title, "Spop - Main Panels (Demo mode)");
  EXPECT_FALSE(panel->study().unsaved());

  // Adding the first output and typing 0.25 into its value cell are two changes, and together they
  // make the study unsaved.
  analyse([&](SpopMainPanel& spop) {
    addRow(spop, 0);
    spop.commitValueText(0, "0.25");
  });
  EXPECT_TRUE(panel->study().unsaved());
  // A demo output without time is added under its bare name, with no time in brackets.
  const std::string output = configuration().getModel().getVariableName(0);
  EXPECT_EQ(configuration().getSpop().getSelection(), Names{output});

  ASSERT_EQ(panel->study().saveConfiguration(main + "/tremont.psc"), 1);
  // The selection and the value are overwritten before loading, so matching values afterwards can
  // only have come from the file.
  configuration().getSpop().clearSelected();
  configuration().getSpop().setValue(0, 1.0f);
  ASSERT_EQ(panel->study().loadConfiguration(main + "/tremont.psc"), 1);
  EXPECT_EQ(configuration().getSpop().getSelection(), Names{output});
  EXPECT_EQ(configuration().getSpop().getRecord(0)->value, 0.25f);
}

TEST_F(SpopFromMainWindowTest, LevelETimeSeriesAtChosenTimes) {
  panel->runCallback("levelE");
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
  const ModelLink& model = configuration().getModel();
  // The dialog offers times only for outputs that carry time, which both answers below depend on.
  ASSERT_NE(model.getTimeMode(), TimeMode::None);
  const double last = model.getMaxTime();
  // The first Analyse adds the output at its maximum time. changeSel must follow setSelected so
  // that the dialog acts on the new choice before newVar.
  answer = [](SelectVariablePanel& d) {
    d.gadget<Selector>("SelTime")->setSelected(kTimeMaximum);
    d.runCallback("changeSel");
    d.runCallback("newVar");
  };
  analyse([&](SpopMainPanel& spop) { addRow(spop, 0); });
  // The second Analyse picks the last entry of the time list; the test expects that entry to be
  // the model's largest time, named exactly.
  answer = [](SelectVariablePanel& d) {
    auto* times = d.gadget<QComboBox>("ScTimesAvail");
    if (times->count() > 0) times->setCurrentIndex(times->count() - 1);
    d.runCallback("newVar");
  };
  analyse([&](SpopMainPanel& spop) { addRow(spop, 0); });
  const std::string name = model.getVariableName(0);
  // The selection keeps the order in which the names were added: first the maximum, then the exact
  // last time.
  const Names expected{name + "[max]", exactTimeName(name, last)};
  EXPECT_EQ(configuration().getSpop().getSelection(), expected);
  EXPECT_TRUE(panel->study().unsaved());
  ASSERT_EQ(panel->study().saveConfiguration(main + "/levele.psc"), 1);
  configuration().getSpop().clearSelected();
  ASSERT_EQ(panel->study().loadConfiguration(main + "/levele.psc"), 1);
  EXPECT_EQ(configuration().getSpop().getSelection(), expected);
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// "sa" and "ua" of the main window open the result windows that the program installs.
TEST(SpopResultWindows, AnalysesOpenTheInstalledWindows) {
  // Runs without the fixture: a scalar study with one plain name and one expression is driven
  // through the post-processor's controller directly.
  testing::testApplication();
  installSpopWindows();
  ScriptedDialogs dialogs;
  auto study = testing::scalarStudy();
  study->getSpop().addSelected("Y1");
  study->getSpop().addSelected("Y1 + Y2");
  SpopController controller(*study, nullptr, 0);
  std::vector<std::string> opened;
  // Records the title of each window that opens, then hides it, so both analyses return.
  ScopedModalHook hook([&](QWidget* window) {
    opened.push_back(window->windowTitle().toStdString());
    window->hide();
  });
  // Collects the lines the program writes as messages; none are expected when both result windows
  // exist.
  MessageCapture capture;
  controller.panel().runCallback("sa");
  controller.panel().runCallback("ua");
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
  // One window per analysis, with the sensitivity window first because "sa" runs first.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], "Sensitivity Analysis");
  EXPECT_TRUE(capture.lines().empty()) << capture.lines()[0];
  // The uncertainty results hold one variable for each of the two selected names.
  EXPECT_EQ(study->getSpop().getUaResults().getVariableCount(), 2);
  ASSERT_NE(study->getSpop().getResult(), nullptr);
  EXPECT_EQ(study->getSpop().isModified(), 0);  // computed by "sa"
}

}  // namespace
}  // namespace pyxtar
