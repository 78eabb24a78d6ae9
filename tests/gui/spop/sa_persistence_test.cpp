// The sensitivity analysis as the post-processor's "sa" runs it: the window of the study's method,
// no second computation without changes, and the level and result kept by the project file and
// the post-processor section.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <sstream>

#include "analysis/standard_result.h"
#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/spop/sa_controller.h"
#include "gui/spop/sa_random_panel.h"
#include "gui/spop/select_variable_panel.h"
#include "gui/spop/spop_controller.h"
#include "gui/spop/spop_main_panel.h"
#include "gui/spop/spop_windows.h"
#include "platform/remembered_dirs.h"
#include "study/main_controller.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/spop/spop_fixture.h"
#include "tests/study/scripted_study_ui.h"

namespace pyxtar {
namespace {

using testing::makeSaStudy;
using testing::SaDesign;

TEST(SaPersistence, SensitivitySlotOpensTheMethodsWindowAndKeepsTheResult) {
  pyxtar::testing::testApplication();
  ScriptedDialogs dialogs;
  installSpopWindows();
  ASSERT_TRUE(spopWindows().sensitivity);
  auto study = makeSaStudy(SaDesign::Standard, {"y1", "y2"});

  // First "sa": computes, opens the standard window; the user picks the level 0.99.
  std::vector<std::string> windows;
  {
    ScopedModalHook hook([&](QWidget* window) {
      windows.push_back(window->objectName().toStdString());
      if (auto* panel = dynamic_cast<SaRandomPanel*>(window)) {
        auto* levels = panel->gadget<QComboBox>("OAlpha");
        levels->setCurrentIndex(4);
        panel->runCallback("alphaChanged", levels);
        panel->runCallback("dismiss");
      }
    });
    openSensitivityWindows(*study, nullptr, 0);
  }
  EXPECT_EQ(windows, (std::vector<std::string>{"StdSA"}));
  auto* result = dynamic_cast<StandardResult*>(study->getSpop().getResult());
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->isComputed(), 1);
  EXPECT_EQ(result->getAlpha(), 0.99);
  EXPECT_EQ(study->getSpop().isModified(), 0);

  // Second "sa" without changes: the stored result is shown as it is (the marked value stays).
  testing::ChosenStandardResult marked(*result);
  marked.set(0, 0, 0, 0, 0.123);
  study->getSpop().setResult(&marked);
  study->getSpop().setModified(0);
  double shown = 0;
  {
    ScopedModalHook hook([&](QWidget* window) {
      if (auto* panel = dynamic_cast<SaRandomPanel*>(window)) {
        shown = std::stod(panel->gadget<Matrix>("ShIndexes")->cellText(1, 1));
        EXPECT_EQ(panel->gadget<QComboBox>("OAlpha")->currentIndex(), 4);
        panel->runCallback("dismiss");
      }
    });
    openSensitivityWindows(*study, nullptr, 0);
  }
  EXPECT_DOUBLE_EQ(shown, 0.123);

  // The project file and the section keep level and result.
  QTemporaryDir dir;
  const std::string path = dir.filePath("study.psc").toStdString();
  ASSERT_EQ(study->save(path), 1) << study->getErrorText();
  Configuration loaded;
  ASSERT_EQ(loaded.load(path), 1) << loaded.getErrorText();
  auto* kept = dynamic_cast<const StandardResult*>(loaded.getSpop().getResult());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->isComputed(), 1);
  EXPECT_EQ(kept->getAlpha(), 0.99);
  std::vector<double> values(5);
  ASSERT_EQ(kept->getPear(0, values.data()), 1);
  EXPECT_DOUBLE_EQ(values[0], 0.123);

  std::stringstream section;
  SpopConfiguration::write(section, study->getSpop());
  SpopConfiguration read;
  SpopConfiguration::read(section, read);
  ASSERT_FALSE(section.fail());
  auto* readResult = dynamic_cast<const StandardResult*>(read.getResult());
  ASSERT_NE(readResult, nullptr);
  EXPECT_EQ(readResult->getAlpha(), 0.99);
  EXPECT_EQ(readResult->isComputed(), 1);
}

// ---- a result and the selection it was computed for ----------------------------------------

using Sheet = std::vector<std::vector<std::string>>;

// The post-processor's main window over a study, driven as a user drives it: rows clicked in its
// lists, its buttons pressed, every variable dialog confirmed, the standard result window read.
class MainWindowUser {
 public:
  explicit MainWindowUser(Configuration& study) : controller_(study, nullptr, 0) {
    panel().resize(800, 600);
    panel().show();
    QApplication::processEvents();
  }
  SpopMainPanel& panel() { return controller_.panel(); }
  void click(const char* button) { panel().gadget<QPushButton>(button)->click(); }
  // A click on the name cell of `row`, with Ctrl to add it to the cells already selected.
  void clickRow(const char* list, int row, bool add = false) {
    Matrix& matrix = *panel().gadget<Matrix>(list);
    const QRect cell = matrix.visualRect(matrix.model()->index(row, 0));
    QTest::mouseClick(matrix.viewport(), Qt::LeftButton, add ? Qt::ControlModifier : Qt::NoModifier, cell.center());
  }
  // "Add" with every variable dialog confirmed as it opens.
  void add() {
    ScopedModalHook hook([](QWidget* window) {
      if (auto* dialog = dynamic_cast<SelectVariablePanel*>(window)) dialog->runCallback("newVar");
    });
    click("BAdd");
  }
  // "Sensitivity analysis": the index sheet of the standard window, every cell.
  Sheet sensitivitySheet() {
    Sheet sheet;
    ScopedModalHook hook([&](QWidget* window) {
      auto* result = dynamic_cast<SaRandomPanel*>(window);
      if (result == nullptr) return;
      const Matrix& cells = *result->gadget<Matrix>("ShIndexes");
      for (int r = 0; r < cells.rows(); ++r) {
        sheet.emplace_back();
        for (int c = 0; c < cells.columns(); ++c) sheet.back().push_back(cells.cellText(c, r));
      }
      result->runCallback("dismiss");
    });
    click("BSa");
    return sheet;
  }

 private:
  SpopController controller_;
};

TEST(SaPersistence, AStoredResultTravelsOnlyWithTheOutputsItWasComputedFor) {
  pyxtar::testing::testApplication();
  ScriptedDialogs dialogs;
  installSpopWindows();
  const std::string previousDirectory = spopDirectory();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());

  // What the window shows for y2 and y3 when they are computed together, and for y1 and y2.
  auto reference = [](std::vector<std::string> selected) {
    auto study = makeSaStudy(SaDesign::Standard, std::move(selected));
    return MainWindowUser(*study).sensitivitySheet();
  };
  const Sheet y2y3 = reference({"y2", "y3"});
  const Sheet y1y2 = reference({"y1", "y2"});
  ASSERT_FALSE(y2y3.empty());
  ASSERT_NE(y2y3, y1y2);

  for (const bool project : {false, true}) {
    SCOPED_TRACE(project ? "project file" : "post-processor file");
    auto study = makeSaStudy(SaDesign::Standard, {});
    {
      MainWindowUser user(*study);
      // y1 and y2 selected and analysed.
      user.clickRow("MaVariables", 0);
      user.clickRow("MaVariables", 1, true);
      user.add();
      ASSERT_EQ(study->getSpop().getSelection(), (std::vector<std::string>{"y1", "y2"}));
      EXPECT_EQ(user.sensitivitySheet(), y1y2);
      // y1 removed and y3 added: the result no longer holds values for this selection.
      user.clickRow("MaSelected", 0);
      user.click("BRemove");
      user.clickRow("MaVariables", 2);
      user.add();
      ASSERT_EQ(study->getSpop().getSelection(), (std::vector<std::string>{"y2", "y3"}));
      EXPECT_EQ(study->getSpop().getResult()->isComputed(), 0);
      if (!project) {
        dialogs.answerFile(dir.filePath("changed.spc").toStdString());
        user.click("BSave");
        EXPECT_TRUE(dialogs.boxes.empty());
      }
    }
    const std::string path = dir.filePath(project ? "changed.psc" : "changed.spc").toStdString();
    if (project) {
      ASSERT_EQ(study->save(path), 1) << study->getErrorText();
    }

    testing::ScriptedStudyUi ui;
    MainController main(ui, dir.path().toStdString());
    ASSERT_EQ(project ? main.getConfiguration().load(path) : main.loadAnalysisFile(path), 1);
    Configuration& loaded = main.getConfiguration();
    ASSERT_EQ(loaded.getSpop().getSelection(), (std::vector<std::string>{"y2", "y3"}));
    // The rows labelled y2 and y3 hold the indexes of y2 and y3.
    EXPECT_EQ(MainWindowUser(loaded).sensitivitySheet(), y2y3);
  }

  // Computed for this selection, saved and loaded: kept as it is (not computed again).
  auto study = makeSaStudy(SaDesign::Standard, {"y2", "y3"});
  MainWindowUser(*study).sensitivitySheet();
  testing::ChosenStandardResult marked(*dynamic_cast<StandardResult*>(study->getSpop().getResult()));
  marked.set(0, 1, 0, 0, 0.125);
  study->getSpop().setResult(&marked);
  study->getSpop().setModified(0);
  const std::string path = dir.filePath("current.psc").toStdString();
  ASSERT_EQ(study->save(path), 1) << study->getErrorText();
  Configuration loaded;
  ASSERT_EQ(loaded.load(path), 1) << loaded.getErrorText();
  Sheet shown = MainWindowUser(loaded).sensitivitySheet();
  Sheet expected = y2y3;
  expected.at(1).at(2) = "0.1250";
  EXPECT_EQ(shown, expected);
  setSpopDirectory(previousDirectory.empty() ? "." : previousDirectory);
}

}  // namespace
}  // namespace pyxtar
