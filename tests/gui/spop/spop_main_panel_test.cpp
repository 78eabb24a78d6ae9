// The post-processor main window over in-memory studies: its start states, adding and removing
// names, the expression editor, the value cells, the analyses' slots and the post-processor file.
#include "gui/spop/spop_main_panel.h"

#include "analysis/spop_configuration.h"
#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/message_output.h"
#include "gui/framework/qt_text.h"
#include "gui/spop/select_variable_panel.h"
#include "gui/spop/selection_names.h"
#include "gui/spop/spop_controller.h"
#include "gui/spop/spop_windows.h"
#include "numerics/random.h"
#include "platform/number_format.h"
#include "platform/remembered_dirs.h"
#include "study/main_controller.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/spop/generated_panels.h"
#include "tests/gui/spop/spop_fixture.h"
#include "tests/study/scripted_study_ui.h"
#include "tests/study/study_fixture.h"
#include "tests/support/refusing_disk.h"

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace pyxtar {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Scalar outputs A, B, C, ... (output i = x1 + i x2) over the Latin sample.
std::unique_ptr<Configuration> outputsStudy(int count) {
  auto study = std::make_unique<Configuration>();
  testing::makeLatinSample(*study);
  Names names;
  // The names are single capital letters from 'A', so up to 26 outputs get distinct letter names.
  for (int i = 0; i < count; ++i) names.push_back(std::string(1, char('A' + i)));
  Configuration& s = *study;
  // One time, 0.0, for every run and no time mode. The value lambda captures the study by
  // reference so that it can read each run's factors.
  testing::installFixtureResults(
      s, names, TimeMode::None, [](int) { return std::vector<double>{0.0}; },
      [&s, count](int run, double) {
        std::vector<double> values;
        // Output i adds i times x2 to x1. For a run with x1 = 0.2 and x2 = 0.5, output B (i = 1)
        // is 0.7 and output C (i = 2) is 1.2.
        for (int i = 0; i < count; ++i)
          values.push_back(testing::factorValue(s, run, "x1") + i * testing::factorValue(s, run, "x2"));
        return values;
      });
  return study;
}

std::string readFile(const std::string& path) {
  // Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string,
  // because nothing is copied from the unopened buffer.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Fixture over in-memory studies. The global result-window slots are saved and emptied for each
// test, so a test sees only the slots it installs, and they are put back afterwards.
class SpopMainPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    savedSlots = spopWindows();
    spopWindows() = SpopWindows{};
  }
  void TearDown() override {
    // The controller goes before the slots are restored, while the study it works on is still
    // alive.
    controller.reset();
    spopWindows() = savedSlots;
  }
  void open(std::unique_ptr<Configuration> s, int demo = 0) {
    // The controller is reset before the study is replaced: it keeps working on the study it was
    // given (the slot test checks the same address), so the old study must outlive it.
    controller.reset();
    study = std::move(s);
    controller = std::make_unique<SpopController>(*study, nullptr, demo);
  }
  SpopMainPanel& panel() { return controller->panel(); }
  Matrix& variables() { return *panel().gadget<Matrix>("MaVariables"); }
  Matrix& selected() { return *panel().gadget<Matrix>("MaSelected"); }
  MultiLineText& expression() { return *panel().gadget<MultiLineText>("TExpression"); }
  const Names& selection() { return study->getSpop().getSelection(); }
  // The arguments are column then row, like cellText, while the model's index takes row then
  // column. The Select flag adds to any cells already selected.
  void selectCell(Matrix& m, int column, int row) {
    m.selectionModel()->select(m.model()->index(row, column), QItemSelectionModel::Select);
  }
  std::vector<std::string> selectedRows() {
    std::vector<std::string> rows;
    // Reads column 0 of every row, including the empty rows that pad the list to its minimum of
    // nine.
    for (int r = 0; r < selected().rows(); ++r) rows.push_back(selected().cellText(0, r));
    return rows;
  }
  // Every variable dialog: `answer` gets the dialog and the output's name and closes it.
  std::unique_ptr<ScopedModalHook> answerDialogs(
      std::function<void(SelectVariablePanel&, const std::string&)> answer) {
    // Returned in a unique_ptr so that the test decides how long the hook lives; two of them can
    // be alive at once.
    return std::make_unique<ScopedModalHook>([this, answer](QWidget* window) {
      auto* dialog = dynamic_cast<SelectVariablePanel*>(window);
      // Only variable dialogs are answered; any other window is left alone.
      if (dialog == nullptr) return;
      // The output's name is what follows the "Adding variable " prefix. A shorter title would
      // make substr throw std::out_of_range.
      const std::string name = toStdString(dialog->windowTitle()).substr(std::string("Adding variable ").size());
      // Kept in the order the dialogs appeared, so tests can check both which outputs were asked
      // about and in what order.
      dialogTitles.push_back(name);
      answer(*dialog, name);
    });
  }

  // The analysis's first output in every run is the fixture's run + 10 t at the time `time`, to the
  // bit: the selection named that time exactly.
  void expectOutputsAtTime(double time) {
    const SampleValues outputs = testing::outputsOf(*study);
    ASSERT_EQ(outputs.getLineCount(), testing::kFixtureRuns);
    for (int run = 0; run < testing::kFixtureRuns; ++run) {
      double value = 0.0;
      ASSERT_EQ(outputs.getElement(run, 0, value), 1);
      // The comparison is exact: a time that is off by one unit in its last place would give a
      // value that differs in its last bits.
      EXPECT_EQ(value, run + 10.0 * time) << run;
    }
  }

  SpopWindows savedSlots;
  ScriptedDialogs dialogs;
  std::unique_ptr<Configuration> study;
  std::unique_ptr<SpopController> controller;
  std::vector<std::string> dialogTitles;
};

TEST_F(SpopMainPanelTest, StartStates) {
  // Each case gives the number of names to select, whether the two analysis buttons are on, and
  // the expected row count of the selected list, which is the count of names with a minimum of
  // nine.
  const struct {
    const char* what;
    std::function<std::unique_ptr<Configuration>()> make;
    int selectedNames;
    bool sa, ua;
    int rows;
  } cases[] = {
      {"empty selection", [] { return testing::scalarStudy(); }, 0, false, false, 9},
      {"one name", [] { return testing::scalarStudy(); }, 1, true, true, 9},
      {"Morris", [] { return testing::morrisStudy(); }, 1, true, false, 9},
      {"twelve names", [] { return testing::scalarStudy(); }, 12, true, true, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = c.make();
    for (int i = 0; i < c.selectedNames; ++i)
      s->getSpop().addSelected(i == 0 ? std::string("Y1") : "Y1 * " + std::to_string(i));
    open(std::move(s));
    testing::expectGeneratedCallbacks(panel());
    EXPECT_EQ(panel().isSensitive("BSa"), c.sa);
    EXPECT_EQ(panel().isSensitive("BUa"), c.ua);
    EXPECT_EQ(selected().rows(), c.rows);
    EXPECT_EQ(selected().cellText(0, 0), c.selectedNames ? "Y1" : "");
    // At start, none of the expression editor's controls can be used.
    for (const char* name : {"BAbortExpr", "BAddExpr", "TExpression", "OFunctions", "BPower",
                             "BOpenPar", "BClosedPar", "BPlus", "BMinus", "BMultiply", "BDivided"})
      EXPECT_FALSE(panel().isSensitive(name)) << name;
    EXPECT_EQ(panel().windowTitle(), "Statistical Post Processor - Main Panel");
    EXPECT_EQ(panel().objectName(), "Spop");
    EXPECT_EQ(panel().minimumSize(), QSize(680, 497));
  }
  // Twelve names removed one by one: the list shrinks to nine rows and no further.
  for (int left = 11; left >= 0; --left) {
    selectCell(selected(), 0, 0);
    panel().runCallback("remove");
    EXPECT_EQ(study->getSpop().getSelectionCount(), left);
    EXPECT_EQ(selected().rows(), std::max(left, 9));
  }
  EXPECT_FALSE(panel().isSensitive("BSa"));
  EXPECT_FALSE(panel().isSensitive("BUa"));

  // In demo mode the scalar study lists two outputs. cellText takes the column first, so (0, 1) is
  // the second output's name and (1, 1) its value.
  open(testing::scalarStudy(), 1);
  EXPECT_EQ(panel().windowTitle(), "Spop - Main Panels (Demo mode)");
  EXPECT_EQ(variables().rows(), 2);
  EXPECT_EQ(variables().cellText(0, 1), "Y2");
  EXPECT_EQ(variables().cellText(1, 1), "1.0");
  panel().help();
  ASSERT_EQ(dialogs.helpCalls.size(), 1u);
  EXPECT_EQ(dialogs.helpCalls[0].context, 18);
  // The help context number must have a matching page in the resources.
  EXPECT_TRUE(fs::exists(std::string(PYXTAR_SOURCE_DIR) + "/resources/help/context18.html"));
}

TEST_F(SpopMainPanelTest, AddTakesTheNamesTopDownAndClearsTheCells) {
  open(outputsStudy(4));
  auto hook = answerDialogs([](SelectVariablePanel& d, const std::string&) { d.runCallback("newVar"); });
  // Cells are selected bottom first, and one of them is in the value column (1). Add still asks
  // for the names top-down, B then D, and ignores the value cell.
  selectCell(variables(), 0, 3);
  selectCell(variables(), 1, 2);
  selectCell(variables(), 0, 1);
  panel().runCallback("add");
  EXPECT_EQ(dialogTitles, (Names{"B", "D"}));
  EXPECT_EQ(selection(), (Names{"B", "D"}));
  EXPECT_EQ(selectedRows()[1], "D");
  // After Add the output list has no selection, so a second Add does not repeat the same outputs.
  EXPECT_FALSE(variables().selectionModel()->hasSelection());
  EXPECT_TRUE(panel().isSensitive("BSa"));
  EXPECT_TRUE(panel().isSensitive("BUa"));
  EXPECT_TRUE(dialogs.boxes.empty());

  // Only value cells: nothing is added, nothing said, nothing left selected.
  dialogTitles.clear();
  // With only value-column cells selected, Add shows no box, unlike the empty selection case
  // below.
  selectCell(variables(), 1, 0);
  selectCell(variables(), 1, 3);
  panel().runCallback("add");
  EXPECT_TRUE(dialogTitles.empty());
  EXPECT_EQ(selection().size(), 2u);
  EXPECT_FALSE(variables().selectionModel()->hasSelection());
  EXPECT_TRUE(dialogs.boxes.empty());

  // Nothing selected.
  panel().runCallback("add");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  // The leading spaces are part of the message as shown.
  EXPECT_EQ(dialogs.boxes[0].message, "   No variable selected.");
  EXPECT_EQ(dialogs.boxes[0].title, "Error");
  EXPECT_EQ(dialogs.boxes[0].placement, Placement::Mouse);
  panel().runCallback("remove");
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].message, "   No variable selected.");
  EXPECT_EQ(selection().size(), 2u);
  // busy is false once a callback has returned, so the window can be closed again.
  EXPECT_FALSE(panel().busy());
}

// The window opens with the keyboard in the output list, whose first row then looks chosen: it is
// selected, and Add... takes it. Each time the keyboard comes back to a list without a selection,
// the row it marks is selected; a click selects what it hits; empty rows of the selected names
// stay unselected.
TEST_F(SpopMainPanelTest, TheRowTheKeyboardMarksIsTheSelectedOne) {
  open(outputsStudy(3));
  auto hook = answerDialogs([](SelectVariablePanel& d, const std::string&) { d.runCallback("newVar"); });
  panel().show();
  // The window must be active before the focus check; otherwise the keyboard is in no widget of
  // the panel.
  QApplication::setActiveWindow(&panel());
  ASSERT_TRUE(QTest::qWaitForWindowActive(&panel()));
  ASSERT_EQ(QApplication::focusWidget(), &variables());
  // Collects (column, row) pairs of the selected cells, matching the Cells pairs written below.
  auto selectedCells = [](Matrix& m) {
    std::vector<std::pair<int, int>> cells;
    for (const QModelIndex& i : m.selectionModel()->selectedIndexes()) cells.emplace_back(i.column(), i.row());
    return cells;
  };
  using Cells = std::vector<std::pair<int, int>>;
  EXPECT_EQ(variables().currentIndex(), variables().model()->index(0, 0));
  EXPECT_EQ(selectedCells(variables()), (Cells{{0, 0}}));
  // A real click on the button, not a direct callback, so the selection made by the keyboard's
  // arrival is what Add sees.
  QTest::mouseClick(panel().gadget<QPushButton>("BAdd"), Qt::LeftButton);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(dialogTitles, (Names{"A"}));
  EXPECT_EQ(selection(), (Names{"A"}));
  EXPECT_TRUE(selectedCells(variables()).empty());

  // A click on C, Add..., then the keyboard back into the list: C is marked and selected.
  const QRect c = variables().visualRect(variables().model()->index(2, 0));
  QTest::mouseClick(variables().viewport(), Qt::LeftButton, Qt::NoModifier, c.center());
  EXPECT_EQ(selectedCells(variables()), (Cells{{0, 2}}));
  QTest::mouseClick(panel().gadget<QPushButton>("BAdd"), Qt::LeftButton);
  EXPECT_EQ(selection(), (Names{"A", "C"}));
  // The backtab reason makes the keyboard return to the list, which still has C marked and, with
  // its selection emptied by Add, selects it again.
  variables().setFocus(Qt::BacktabFocusReason);
  EXPECT_EQ(selectedCells(variables()), (Cells{{0, 2}}));

  // The selected names: the keyboard marks the first, Remove takes it; with no name left, the
  // empty row it marks is not selected and Remove says so.
  selected().setFocus(Qt::TabFocusReason);
  EXPECT_EQ(selectedCells(selected()), (Cells{{0, 0}}));
  QTest::mouseClick(panel().gadget<QPushButton>("BRemove"), Qt::LeftButton);
  EXPECT_EQ(selection(), (Names{"C"}));
  // The selection is cleared and the keyboard moved to another button, so that returning to the
  // list below is a fresh arrival.
  selected().clearSelection();
  panel().gadget<QPushButton>("BRemoveAll")->setFocus(Qt::TabFocusReason);
  // The confirmation box that Remove all shows is answered yes ahead of time.
  dialogs.answerBox(true);
  QTest::mouseClick(panel().gadget<QPushButton>("BRemoveAll"), Qt::LeftButton);
  EXPECT_TRUE(selection().empty());
  selected().setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(selectedCells(selected()).empty());
  QTest::mouseClick(panel().gadget<QPushButton>("BRemove"), Qt::LeftButton);
  // The first of the two boxes is the confirmation of Remove all; the second is the one Remove
  // gives on an empty list.
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].message, "   No variable selected.");
  panel().hide();
}

TEST_F(SpopMainPanelTest, AddAllAsksOncePerOutputAndSkipsACancelledOne) {
  open(outputsStudy(4));
  auto hook = answerDialogs([](SelectVariablePanel& d, const std::string& name) {
    // Only B's dialog is cancelled. The others add the output, so a cancel skips that one output
    // and does not stop the rest.
    d.runCallback(name == "B" ? "cancel" : "newVar");
  });
  panel().runCallback("addAll");
  EXPECT_EQ(dialogTitles, (Names{"A", "B", "C", "D"}));
  EXPECT_EQ(selection(), (Names{"A", "C", "D"}));
  // An output is in the selection once: adding it again leaves the selection as it is.
  dialogTitles.clear();
  // A is selected again with Add; it is already in the selection, so nothing changes and no row is
  // added.
  selectCell(variables(), 0, 0);
  panel().runCallback("add");
  EXPECT_EQ(selection(), (Names{"A", "C", "D"}));
  EXPECT_EQ(selectedRows(), (Names{"A", "C", "D", "", "", "", "", "", ""}));
}

// A study opened with outputs selected (as a project read back holds them): Add all adds the
// others only, through the real button.
TEST_F(SpopMainPanelTest, AddAllAfterOpeningKeepsEveryOutputOnce) {
  auto s = outputsStudy(3);
  s->getSpop().addSelected("B");
  s->getSpop().addSelected("A + C");
  open(std::move(s));
  auto hook = answerDialogs([](SelectVariablePanel& d, const std::string&) { d.runCallback("newVar"); });
  panel().show();
  QPushButton* addAll = nullptr;
  // The button is found by its "callback" property, so the test presses the very button wired to
  // addAll.
  for (QPushButton* button : panel().findChildren<QPushButton*>())
    if (button->property("callback").toString() == "addAll") addAll = button;
  ASSERT_NE(addAll, nullptr);
  QTest::mouseClick(addAll, Qt::LeftButton);
  // A dialog opens for every output, including B, which is already selected. Only A and C are
  // appended after the names that were there.
  EXPECT_EQ(dialogTitles, (Names{"A", "B", "C"}));
  EXPECT_EQ(selection(), (Names{"B", "A + C", "A", "C"}));
  EXPECT_EQ(selectedRows(), (Names{"B", "A + C", "A", "C", "", "", "", "", ""}));
  panel().hide();
}

TEST_F(SpopMainPanelTest, TimeSeriesNamesFromTheDialog) {
  open(testing::timeSeriesStudy());
  const struct {
    int choice;
    const char* time;
    const char* lower;
    const char* upper;
    const char* step;
    Names added;
  } cases[] = {
      {kTimeMaximum, "", "0", "3", "", {"Y[max]"}},
      {kTimeSingle, "                           2.5", "0", "3", "", {"Y[2.5]"}},
      {kTimeRange, "", "0", "1", "0.25", {"Y[0]", "Y[0.25]", "Y[0.5]", "Y[0.75]"}},
      {kTimeRange, "", "1", "1", "0.25", {}},
      {kTimeRange, "", "0", "3", "0.3",
       {"Y[0]", "Y[0.3]", "Y[0.6]", "Y[0.9]", "Y[1.2]", "Y[1.5]", "Y[1.8]", "Y[2.1]", "Y[2.4]", "Y[2.7]"}},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty selection, so `added` is exactly what that one dialog
    // produced.
    study->getSpop().clearSelected();
    // The hook is made inside the loop and ends with each iteration, so only the current case's
    // answer is in force.
    auto hook = answerDialogs([&c](SelectVariablePanel& d, const std::string&) {
      d.gadget<Selector>("SelTime")->setSelected(c.choice);
      d.runCallback("changeSel");
      d.gadget<QComboBox>("ScTimesAvail")->setEditText(toQString(c.time));
      d.setLabel("NLower", c.lower);
      d.setLabel("NUpper", c.upper);
      d.setLabel("NNumPoints", c.step);
      d.runCallback("newVar");
    });
    EXPECT_EQ(controller->addVariable(0), 1);
    EXPECT_EQ(selection(), c.added) << c.choice << " " << c.step;
  }
  EXPECT_EQ(controller->addVariable(1), 0);  // no such record
}

TEST_F(SpopMainPanelTest, ExpressionEditorInsertsAtTheCursor) {
  open(testing::scalarStudy());
  panel().setExpressionSensitive(true);
  const struct {
    const char* callback;
    const char* gadget;
    const char* text;
    int cursor;
  } cases[] = {
      {"selFunction", "OFunctions", "atan2()", 6}, {"operation", "BPlus", "+", 1},
      {"operation", "BMinus", "-", 1},             {"operation", "BMultiply", "*", 1},
      {"operation", "BDivided", "/", 1},           {"power", "BPower", "**", 2},
      {"openPar", "BOpenPar", "(", 1},             {"closePar", "BClosedPar", ")", 1},
  };
  auto* functions = panel().gadget<QComboBox>("OFunctions");
  // The function list has sixteen entries, each a name followed by "()" of 3 to 15 characters.
  ASSERT_EQ(functions->count(), 16);
  for (int i = 0; i < functions->count(); ++i) {
    const std::string label = toStdString(functions->itemText(i));
    EXPECT_TRUE(label.size() >= 3 && label.size() <= 15 && label.ends_with("()")) << label;
  }
  // atan2() is chosen before the loop so that the selFunction case inserts it and leaves the
  // cursor between its parentheses, at column 6.
  functions->setCurrentText("atan2()");
  for (const auto& c : cases) {
    expression().setText("");
    // The callback is given the gadget that sends it; the one "operation" callback serves four
    // buttons and tells them apart by this sender.
    panel().runCallback(c.callback, panel().getObject(c.gadget));
    EXPECT_EQ(expression().line(0), c.text) << c.callback;
    // The cursor is a (line, column) pair; for "**" it stands after both characters, at column 2.
    EXPECT_EQ(expression().cursorAt(), (std::pair<int, int>{0, c.cursor})) << c.callback;
  }
  // Pieces land where the cursor stands: a function's argument between its parentheses.
  expression().setText("");
  functions->setCurrentText("sqrt()");
  // "sqrt()" leaves the cursor at column 5, inside the parentheses. Y1[2.5] moves it to 12, "/" to
  // 13 and Y2 to 15, just before the closing parenthesis.
  panel().runCallback("selFunction", functions);
  panel().insertExpressionText("Y1[2.5]", 7);
  panel().runCallback("operation", panel().getObject("BDivided"));
  panel().insertExpressionText("Y2", 2);
  EXPECT_EQ(expression().line(0), "sqrt(Y1[2.5]/Y2)");
  EXPECT_EQ(expression().cursorAt(), (std::pair<int, int>{0, 15}));
}

TEST_F(SpopMainPanelTest, ExpressionsFromTheDialogToTheSelection) {
  open(testing::scalarStudy());
  // newExpr sends the output's name into the expression box instead of the selection and turns on
  // composing (mode 1).
  auto hook = answerDialogs([](SelectVariablePanel& d, const std::string&) { d.runCallback("newExpr"); });
  selectCell(variables(), 0, 0);
  panel().runCallback("add");
  EXPECT_EQ(controller->expressionMode(), 1);
  EXPECT_EQ(expression().line(0), "Y1");
  EXPECT_TRUE(panel().isSensitive("TExpression"));
  EXPECT_TRUE(panel().isSensitive("BAddExpr"));
  // While composing, nothing has been added, so the analysis buttons stay off.
  EXPECT_TRUE(selection().empty());
  EXPECT_FALSE(panel().isSensitive("BSa"));

  // While composing, the dialog only inserts.
  bool newVarOffered = true;
  auto inserting = answerDialogs([&](SelectVariablePanel& d, const std::string&) {
    newVarOffered = d.isSensitive("BNewVar");
    d.runCallback("newExpr");
  });
  panel().runCallback("operation", panel().getObject("BPlus"));
  panel().insertExpressionText("Z", 1);
  // Z names no output, so the expression is refused: the text stays for correction and the mode
  // stays 1.
  panel().runCallback("addExpr");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "   Expression can't be evaluated.");
  EXPECT_EQ(dialogs.boxes[0].placement, Placement::Mouse);
  EXPECT_EQ(expression().line(0), "Y1+Z");
  EXPECT_TRUE(panel().isSensitive("BAddExpr"));
  EXPECT_EQ(controller->expressionMode(), 1);

  expression().setText("Y1 / ");
  // The cursor is put at the end of "Y1 / " so that the name sent from the dialog lands after the
  // slash.
  expression().setCursorAt(0, 5);
  selectCell(variables(), 0, 1);
  panel().runCallback("add");
  EXPECT_FALSE(newVarOffered);
  EXPECT_EQ(expression().line(0), "Y1 / Y2");
  panel().runCallback("addExpr");
  EXPECT_EQ(selection(), Names{"Y1 / Y2"});
  EXPECT_EQ(selectedRows()[0], "Y1 / Y2");
  // An accepted expression empties the box, switches the editor off and ends composing, which
  // turns the analysis buttons back on.
  EXPECT_EQ(expression().text(), "");
  EXPECT_FALSE(panel().isSensitive("TExpression"));
  EXPECT_EQ(controller->expressionMode(), 0);
  EXPECT_TRUE(panel().isSensitive("BSa"));
  EXPECT_TRUE(panel().isSensitive("BUa"));

  // Abandoned: empty, switched off, and the next dialog adds variables again.
  controller->setExpressionMode(1);
  panel().setExpressionSensitive(true);
  expression().setText("Y1 +");
  panel().runCallback("abortExpr");
  EXPECT_EQ(controller->expressionMode(), 0);
  EXPECT_EQ(expression().text(), "");
  EXPECT_FALSE(panel().isSensitive("BAddExpr"));
  selectCell(variables(), 0, 1);
  panel().runCallback("add");
  // After abortExpr the dialog offers its new-variable button again, which this hook records as
  // true.
  EXPECT_TRUE(newVarOffered);
}

// The expression box as the user fills it: an output sent from the dialog, more text typed on the
// next line, and Add Expr clicked. What the box shows is what the selection gets.
TEST_F(SpopMainPanelTest, EveryLineOfTheExpressionBoxIsAdded) {
  open(testing::scalarStudy());
  panel().show();
  auto hook = answerDialogs([](SelectVariablePanel& d, const std::string&) { d.runCallback("newExpr"); });
  selectCell(variables(), 0, 0);
  panel().runCallback("add");
  ASSERT_EQ(expression().text(), "Y1");
  // End, then Return, starts a second line after "Y1"; the typed text goes on that line.
  QTest::keyClick(&expression(), Qt::Key_End);
  QTest::keyClick(&expression(), Qt::Key_Return);
  QTest::keyClicks(&expression(), "+ Y2*100");
  ASSERT_EQ(expression().lineCount(), 2);
  QTest::mouseClick(panel().gadget<QPushButton>("BAddExpr"), Qt::LeftButton);
  EXPECT_TRUE(dialogs.boxes.empty());
  // The two lines are joined with a single space into one name, "Y1 + Y2*100".
  ASSERT_EQ(selection(), Names{"Y1 + Y2*100"});
  EXPECT_EQ(selectedRows()[0], "Y1 + Y2*100");
  // Its values: Y1 + 100 Y2 of every run.
  const SampleValues outputs = testing::outputsOf(*study);
  ASSERT_EQ(outputs.getLineCount(), testing::kFixtureRuns);
  for (int run = 0; run < testing::kFixtureRuns; ++run) {
    const double x1 = testing::factorValue(*study, run, "x1"), x2 = testing::factorValue(*study, run, "x2");
    double value = 0.0;
    ASSERT_EQ(outputs.getElement(run, 0, value), 1);
    // The expected value follows this study's outputs, where Y1 is x1 + 2 x2 and Y2 is x1 x2 + 2,
    // so the name computes Y1 + 100 Y2 for each run.
    EXPECT_NEAR(value, x1 + 2.0 * x2 + 100.0 * (x1 * x2 + 2.0), 1e-9) << run;
  }
  panel().hide();
}

// Over outputs that carry time, Add Expr refuses what no analysis can evaluate, with the
// analysis's own message, and keeps the text for correction.
TEST_F(SpopMainPanelTest, AddExprRefusesWhatTheAnalysisCannotEvaluate) {
  open(testing::timeSeriesStudy());
  panel().show();
  auto hook = answerDialogs([](SelectVariablePanel& d, const std::string&) {
    // Entry 2 of the time list is time 1, so the dialog always sends "Y[1]", as the assertion
    // below checks.
    d.gadget<QComboBox>("ScTimesAvail")->setCurrentIndex(2);
    d.runCallback("newExpr");
  });
  const struct {
    const char* typed;
    bool accepted;
  } cases[] = {
      {"Y + 1", false}, {"Y[1] + Y", false}, {"Y [1]", false}, {"Y[1] + Y[max]", true}, {"Y[1] + 1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs.boxes.clear();
    selectCell(variables(), 0, 0);
    panel().runCallback("add");
    ASSERT_EQ(expression().text(), "Y[1]");
    expression().clear();
    QTest::keyClicks(&expression(), c.typed);
    QTest::mouseClick(panel().gadget<QPushButton>("BAddExpr"), Qt::LeftButton);
    SampleValues values;
    // The engine's own verdict on the typed text is computed beside the panel's, and the two must
    // agree.
    const int evaluated = study->getModel().computeSelectedOutputs(1, {c.typed}, values);
    EXPECT_EQ(evaluated, c.accepted ? 1 : 0);
    if (c.accepted) {
      EXPECT_TRUE(dialogs.boxes.empty());
      EXPECT_EQ(selection().back(), c.typed);
      EXPECT_EQ(expression().text(), "");
    } else {
      ASSERT_EQ(dialogs.boxes.size(), 1u);
      EXPECT_EQ(dialogs.boxes[0].title, "Error");
      EXPECT_EQ(dialogs.boxes[0].message, study->getModel().getErrorText());
      // The engine's message names the refused text.
      EXPECT_NE(dialogs.boxes[0].message.find(c.typed), std::string::npos);
      EXPECT_EQ(expression().text(), c.typed);
      EXPECT_TRUE(panel().isSensitive("BAddExpr"));
      // Composing is ended so that the next case starts with a new dialog and an empty box.
      panel().runCallback("abortExpr");
    }
  }
  EXPECT_EQ(selection(), (Names{"Y[1] + Y[max]", "Y[1] + 1"}));
  panel().hide();
}

// A time picked from the dialog's list names exactly that time, also one that 15 digits do not
// tell apart from a neighbour (0.1 + 0.2): the name and the analysis find it.
TEST_F(SpopMainPanelTest, ATimePickedFromTheListNamesExactlyThatTime) {
  // 0.1 + 0.2 in double arithmetic is one unit above 0.3, so its shortest exact name is
  // "0.30000000000000004".
  const double first = 0.1 + 0.2;
  ASSERT_NE(first, 0.3);
  auto make = [first] {
    auto s = std::make_unique<Configuration>();
    testing::makeLatinSample(*s);
    testing::installFixtureResults(
        *s, {"Y"}, TimeMode::Shared, [first](int) { return std::vector<double>{first, 0.7, 1.1}; },
        [](int run, double t) { return std::vector<double>{run + 10.0 * t}; });
    return s;
  };
  const struct {
    const char* button;
    std::string named;
  } cases[] = {{"newVar", "Y[0.30000000000000004]"}, {"newExpr", "Y[0.30000000000000004]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // A fresh study for each button, so each case starts from an empty selection.
    open(make());
    auto hook = answerDialogs([&c](SelectVariablePanel& d, const std::string&) {
      // Entry 0 of the list is the time 0.1 + 0.2.
      d.gadget<QComboBox>("ScTimesAvail")->setCurrentIndex(0);
      d.runCallback(c.button);
    });
    selectCell(variables(), 0, 0);
    panel().runCallback("add");
    // With newExpr the name first goes to the expression box; Add Expr then moves it into the
    // selection.
    if (std::string(c.button) == "newExpr") {
      EXPECT_EQ(expression().text(), c.named);
      QTest::mouseClick(panel().gadget<QPushButton>("BAddExpr"), Qt::LeftButton);
    }
    EXPECT_TRUE(dialogs.boxes.empty());
    ASSERT_EQ(selection(), Names{c.named});
    // The outputs are found at exactly the listed time, not at 0.3.
    expectOutputsAtTime(first);
  }
  // Typed times and ranges keep their short names.
  EXPECT_EQ(exactTimeName("Y", 2.5), "Y[2.5]");
  EXPECT_EQ(exactTimeName("Y", 0.1), "Y[0.1]");
  EXPECT_EQ(timeName("Y", 0, 0.3, 3), "Y[0.9]");
}

// A range typed from a time of 17 digits names its first time as exactly as a single time does,
// and the analysis finds that time's values; each later time is named within the rounding it
// carries (two units in its last place).
TEST_F(SpopMainPanelTest, ARangeNamesItsTimesAsExactlyAsASingleTime) {
  const char* typedLower = "0.12345678901234567";
  // strtod gives the double nearest to the typed 17 digits, the first time the fixture stores.
  const double first = std::strtod(typedLower, nullptr);
  auto s = std::make_unique<Configuration>();
  testing::makeLatinSample(*s);
  testing::installFixtureResults(
      *s, {"Y"}, TimeMode::Shared, [first](int) { return std::vector<double>{first, 0.5, 1.1}; },
      [](int run, double t) { return std::vector<double>{run + 10.0 * t}; });
  open(std::move(s));
  auto hook = answerDialogs([&](SelectVariablePanel& d, const std::string&) {
    d.gadget<Selector>("SelTime")->setSelected(kTimeRange);
    d.runCallback("changeSel");
    d.setLabel("NLower", typedLower);
    d.setLabel("NUpper", "1.1");
    d.setLabel("NNumPoints", "0.25");
    d.runCallback("newVar");
  });
  selectCell(variables(), 0, 0);
  panel().runCallback("add");
  EXPECT_TRUE(dialogs.boxes.empty());
  // From about 0.1235 by 0.25, the times 0.1235, 0.3735, 0.6235 and 0.8735 fit below 1.1; the
  // next, about 1.1235, does not, so four names are added.
  ASSERT_EQ(selection().size(), 4u);
  EXPECT_EQ(selection()[0], exactTimeName("Y", first));
  for (int k = 0; k < 4; ++k) {
    const std::string& name = selection()[static_cast<size_t>(k)];
    // Skips the "Y[" of the name; strtod stops at the closing bracket.
    const double named = std::strtod(name.c_str() + 2, nullptr);
    const double time = first + k * 0.25;
    // Both doubles lie within a factor two of each other: their difference is exact.
    const double ulp = std::nextafter(time, 2.0) - time;
    // Two units in the last place of the expected time is the rounding the name may carry.
    EXPECT_LE(std::fabs(named - time), 2 * ulp) << name;
  }
  // The analysis finds the listed first time's values, so the first name matches it exactly.
  expectOutputsAtTime(first);
}

TEST_F(SpopMainPanelTest, AddExpressionChecksNamesAndSyntax) {
  const struct {
    const char* text;
    int accepted;
  } cases[] = {
      {"Y1 / Y2", 1},
      {"Y1[max] + Y2[3]", 1},
      {"sqrt(Y1) * exp(Y2) - 2", 1},
      {"Y1 + Z", 0},
      {"y1", 0},  // names are case-sensitive
      {"Y1 +", 0},
      {"(Y1", 0},
      {"", 0},
      {"   ", 0},
  };
  for (const auto& c : cases) {
    // A fresh study for each case, so an accepted expression from one case cannot make the next a
    // duplicate.
    open(testing::scalarStudy());
    controller->setExpressionMode(1);
    EXPECT_EQ(controller->addExpression(c.text), c.accepted) << c.text;
    // Acceptance ends composing (mode 0); a refusal leaves mode 1 for correction.
    EXPECT_EQ(controller->expressionMode(), c.accepted ? 0 : 1) << c.text;
    EXPECT_EQ(selection(), c.accepted ? Names{c.text} : Names{}) << c.text;
  }
  // Without records every name is refused.
  auto bare = testing::scalarStudy();
  // With no records, no name can be matched, so even a plain output name is refused.
  bare->getSpop().setVariables({});
  open(std::move(bare));
  EXPECT_EQ(controller->addExpression("Y1"), 0);
}

TEST_F(SpopMainPanelTest, LongOutputNames) {
  // Two output names of 4095 characters each.
  const std::string a(4095, 'a'), b(4095, 'b');
  auto study = std::make_unique<Configuration>();
  testing::makeLatinSample(*study);
  testing::installFixtureResults(
      *study, {a, b}, TimeMode::Shared, [](int) { return std::vector<double>{0.0, 1.0}; },
      [](int run, double t) { return std::vector<double>{run + t, 2.0}; });
  open(std::move(study));
  auto hook = answerDialogs([](SelectVariablePanel& d, const std::string&) {
    // Entry 1 of the time list is time 1, so the added name is b followed by "[1]".
    d.gadget<QComboBox>("ScTimesAvail")->setCurrentIndex(1);
    d.runCallback("newVar");
  });
  // Record 1 is the output named b.
  EXPECT_EQ(controller->addVariable(1), 1);
  EXPECT_EQ(selection(), Names{b + "[1]"});
  // The test program grows with the names; the language's verdict stands whatever it is.
  const int accepted = controller->addExpression(a + " / " + b);
  EXPECT_EQ(selection().size(), accepted ? 2u : 1u);
}

TEST_F(SpopMainPanelTest, ValueCellsKeepTheExactValue) {
  auto s = testing::scalarStudy();
  ASSERT_EQ(s->getSpop().setValue(0, 1.5f), 1);
  ASSERT_EQ(s->getSpop().setValue(1, 0.25f), 1);
  open(std::move(s));
  // Cells show one decimal, so 0.25 appears as "0.2", while the editor of that row holds the exact
  // 0.25.
  EXPECT_EQ(variables().cellText(1, 0), "1.5");
  EXPECT_EQ(variables().cellText(1, 1), "0.2");
  EXPECT_EQ(panel().valueEditorText(1), "0.25");
  const struct {
    int row;
    const char* typed;
    float stored;
    const char* shown;
  } cases[] = {
      {0, "-2", 1.5f, "1.5"},   {0, "0", 0.0f, "0.0"},     {0, "abc", 0.0f, "0.0"},
      {1, "0.25", 0.25f, "0.2"}, {1, "2.75", 2.75f, "2.8"}, {1, "1e2", 100.0f, "100.0"},
  };
  for (const auto& c : cases) {
    panel().commitValueText(c.row, c.typed);
    EXPECT_EQ(study->getSpop().getRecord(c.row)->value, c.stored) << c.typed;
    EXPECT_EQ(variables().cellText(1, c.row), c.shown) << c.typed;
  }
  // Through the cell editor: it opens on the exact value, and confirming it unchanged keeps it.
  ASSERT_EQ(study->getSpop().setValue(1, 0.1f), 1);
  panel().show();
  const QModelIndex index = variables().model()->index(1, 1);
  variables().setCurrentIndex(index);
  variables().edit(index);
  auto* editor = variables().findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  // The editor opens on "0.1", not on the longer decimal of the float nearest to 0.1.
  EXPECT_EQ(editor->text(), "0.1");
  QTest::keyClick(editor, Qt::Key_Return);
  // Confirming the unchanged text stores the same float, 0.1f, so an edit with no change does not
  // alter the value.
  EXPECT_EQ(study->getSpop().getRecord(1)->value, 0.1f);
  // Names are not editable.
  EXPECT_FALSE(variables().item(0, 0)->flags() & Qt::ItemIsEditable);
  panel().hide();
}

TEST_F(SpopMainPanelTest, RemoveAllAsksFirst) {
  auto s = testing::scalarStudy();
  for (const char* n : {"Y1", "Y2", "Y1 * Y2"}) s->getSpop().addSelected(n);
  open(std::move(s));
  // The next confirmation box is answered no; nothing may be removed.
  dialogs.answerBox(false);
  panel().runCallback("removeAll");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "   Deleting all items.\n  Are you sure?");
  EXPECT_EQ(dialogs.boxes[0].title, "Warning");
  EXPECT_EQ(selection().size(), 3u);
  EXPECT_EQ(selectedRows()[2], "Y1 * Y2");
  EXPECT_TRUE(panel().isSensitive("BSa"));
  dialogs.answerBox(true);
  panel().runCallback("removeAll");
  EXPECT_TRUE(selection().empty());
  // With the selection empty, the list keeps nine empty rows.
  EXPECT_EQ(selectedRows(), Names(9, ""));
  EXPECT_FALSE(panel().isSensitive("BSa"));
  EXPECT_FALSE(panel().isSensitive("BUa"));
  EXPECT_FALSE(panel().busy());
}

TEST_F(SpopMainPanelTest, DismissWaitsForTheOpenDialog) {
  open(testing::scalarStudy());
  bool stayedOpen = false;
  // The hook first gets the main window that run shows. There it selects Y2 and presses Add, whose
  // dialog then comes back to the hook while Add is still running.
  ScopedModalHook hook([&](QWidget* window) {
    if (auto* dialog = dynamic_cast<SelectVariablePanel*>(window)) {
      EXPECT_TRUE(panel().busy());
      // Both the close box and dismiss are tried while the dialog is open; the window must stay
      // visible.
      panel().close();  // the close box of the main window while the dialog is open
      panel().runCallback("dismiss");
      stayedOpen = panel().isVisible();
      // The dialog is answered only after those attempts, so the add still goes through.
      dialog->runCallback("newVar");
      return;
    }
    if (window == &panel()) {
      selectCell(variables(), 0, 1);
      panel().runCallback("add");
      // Once Add has returned, closing the main window ends run.
      window->close();
    }
  });
  controller->run();
  EXPECT_TRUE(stayedOpen);
  EXPECT_FALSE(panel().isVisible());
  EXPECT_EQ(selection(), Names{"Y2"});
}

TEST_F(SpopMainPanelTest, AnalysesReachTheirSlots) {
  auto s = testing::scalarStudy();
  for (const char* n : {"Y2", "Y1 * 2", "Y1"}) s->getSpop().addSelected(n);
  open(std::move(s), 1);
  std::vector<std::string> calls;
  // The sensitivity slot must get the same study, the panel as owner and the demo flag, and it is
  // called while the panel is busy.
  spopWindows().sensitivity = [&](Configuration& st, QWidget* owner, int demo) {
    EXPECT_EQ(&st, study.get());
    EXPECT_EQ(owner, &panel());
    EXPECT_TRUE(panel().busy());
    calls.push_back("sa demo=" + std::to_string(demo));
  };
  // The uncertainty slot gets the study's own results. Its names follow the selection order, and
  // the run count is the fixture's 50.
  spopWindows().uncertainty = [&](UaResults& results, QWidget* owner, int demo) {
    EXPECT_EQ(owner, &panel());
    EXPECT_EQ(&results, &study->getSpop().getUaResults());
    std::string line = "ua demo=" + std::to_string(demo) + " runs=" + std::to_string(results.getRunCount());
    for (int i = 0; i < results.getVariableCount(); ++i) line += std::string(" ") + results.getName(i);
    calls.push_back(line);
  };
  panel().runCallback("sa");
  panel().runCallback("ua");
  EXPECT_EQ(calls, (Names{"sa demo=1", "ua demo=1 runs=50 Y2 Y1 * 2 Y1"}));
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_FALSE(panel().busy());

  // An expression the engine cannot evaluate: its text, and no window.
  calls.clear();
  // The scalar study has no time, so Y1[3] cannot be evaluated; no window opens and the engine's
  // message is shown.
  study->getSpop().addSelected("Y1[3]");
  panel().runCallback("ua");
  EXPECT_TRUE(calls.empty());
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].title, "Error");
  EXPECT_EQ(dialogs.boxes[0].message, study->getModel().getErrorText());
  EXPECT_NE(dialogs.boxes[0].message, "No errors");

  // Empty slots say so.
  spopWindows() = SpopWindows{};
  // Index 3 is Y1[3], the fourth name, so the messages below come from the empty slots and not
  // from that expression.
  study->getSpop().removeSelected(3);
  MessageCapture capture;
  panel().runCallback("sa");
  panel().runCallback("ua");
  EXPECT_EQ(capture.lines(), (Names{" The sensitivity analysis window is not available",
                                    " The uncertainty analysis window is not available"}));
}

TEST_F(SpopMainPanelTest, UncertaintyNeedsValuesOfEveryRun) {
  auto s = std::make_unique<Configuration>();
  testing::makeLatinSample(*s);
  testing::installFixtureResults(
      *s, {"Y"}, TimeMode::None, [](int) { return std::vector<double>{0.0}; },
      [](int run, double) { return std::vector<double>{run == 3 ? std::nan("") : double(run)}; });
  s->getSpop().addSelected("Y");
  open(std::move(s));
  int windows = 0;
  spopWindows().uncertainty = [&](UaResults&, QWidget*, int) { ++windows; };
  panel().runCallback("ua");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Error);
  EXPECT_EQ(dialogs.boxes[0].message, "The value of Y in run 3 is not a finite number");
  EXPECT_EQ(windows, 0);

  // Without runs there is nothing to analyse.
  dialogs.boxes.clear();
  // Without results there are no runs, and the analysis gives an error box without opening a
  // window.
  study->getModel().clearResults();
  panel().runCallback("ua");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Error);
  EXPECT_EQ(dialogs.boxes[0].title, "Error");
  EXPECT_FALSE(dialogs.boxes[0].message.empty());
  EXPECT_EQ(windows, 0);
}

// Fixture for saving the post-processor file. It opens a time-series study with Y[max] selected
// and 0.25 in record 0, inside a temporary directory, and keeps the remembered save directory to
// put back afterwards.
class SpopSaveTest : public SpopMainPanelTest {
 protected:
  void SetUp() override {
    SpopMainPanelTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    previousDirectory = spopDirectory();
    auto s = testing::timeSeriesStudy();
    s->getSpop().addSelected("Y[max]");
    ASSERT_EQ(s->getSpop().setValue(0, 0.25f), 1);
    open(std::move(s));
  }
  void TearDown() override {
    // An empty remembered directory is put back as "."; the working directory is reset before the
    // base fixture ends.
    setSpopDirectory(previousDirectory.empty() ? "." : previousDirectory);
    fs::current_path(PYXTAR_BINARY_DIR);
    SpopMainPanelTest::TearDown();
  }
  std::string path(const std::string& name) { return dir.path().toStdString() + "/" + name; }
  // Lists the entries of the directory whose names start with ".pyxtar-save"; after any save,
  // finished or refused, none may remain.
  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path().toStdString()))
      if (e.path().filename().string().starts_with(".pyxtar-save")) names.push_back(e.path());
    return names;
  }

  // Save... over an older file, then to a new one, while every file write beyond `bytes` fails:
  // each box says the system's reason, the older file stays and no new one is made (the empty file
  // made to learn whether it can be written is gone too).
  void expectSavesBeyondALimitRefused(rlim_t bytes) {
    const std::string old = "an older post-processor file\n";
    // The older file's exact text is checked below, so any partial write over it would show.
    std::ofstream(path("old.spc")) << old;
    // Two answers are queued: the first save goes over old.spc, the second to a new file.
    dialogs.answerFile(path("old.spc"));
    dialogs.answerFile(path("new.spc"));
    {
      // The limit holds only inside this block, so the checks below run without it.
      testing::FileSizeLimit limit(bytes);
      panel().runCallback("save");
      panel().runCallback("save");
    }
    const std::string message =
        "Error trying to write to the Statistical post processor file.\nIs it locked by another "
        "application?\nCannot write ";
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    // "File too large" is the system's reason for a write beyond the size limit; it ends the
    // message after the path.
    EXPECT_EQ(dialogs.boxes[0].message, message + path("old.spc") + ": File too large");
    EXPECT_EQ(dialogs.boxes[1].message, message + path("new.spc") + ": File too large");
    EXPECT_EQ(readFile(path("old.spc")), old);
    EXPECT_FALSE(fs::exists(path("new.spc")));
    EXPECT_TRUE(leftovers().empty());
  }

  QTemporaryDir dir;
  std::string previousDirectory;
};

TEST_F(SpopSaveTest, CancelWritesNothing) {
  // A cancelled file browser gives no path and writes nothing.
  dialogs.answerFile(std::nullopt);
  panel().runCallback("save");
  ASSERT_EQ(dialogs.fileBrowsers.size(), 1u);
  const FileBrowserRequest& request = dialogs.fileBrowsers[0];
  EXPECT_EQ(request.title, "Output file for Spop configuration");
  EXPECT_TRUE(request.save);
  ASSERT_EQ(request.filters.size(), 2u);
  EXPECT_EQ(filterText(request.filters[0]), "*.spc (spop's files) (*.spc)");
  // Two filters: the post-processor's own files first, then all files.
  EXPECT_EQ(filterText(request.filters[1]), "*.* (all files) (*.*)");
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(fs::is_empty(dir.path().toStdString()));
}

TEST_F(SpopSaveTest, WritesOverAnExistingFileAndReadsBack) {
  std::ofstream(path("study.spc")) << "old";
  dialogs.answerFile(path("study.spc"));
  panel().runCallback("save");
  EXPECT_TRUE(dialogs.boxes.empty());
  // After a save the remembered directory is the one the file went to.
  EXPECT_EQ(spopDirectory(), dir.path().toStdString());
  const std::string text = readFile(path("study.spc"));
  EXPECT_NE(text, "old");
  EXPECT_TRUE(leftovers().empty());
  // The three sections, read back by the main controller's loader.
  testing::ScriptedStudyUi ui;
  MainController main(ui, dir.path().toStdString());
  // The file is read by the main controller, not the panel, so the file holds the whole study and
  // not just the post-processor's part.
  ASSERT_EQ(main.loadAnalysisFile(path("study.spc")), 1);
  const SpopConfiguration& spop = main.getConfiguration().getSpop();
  EXPECT_EQ(spop.getSelection(), Names{"Y[max]"});
  EXPECT_EQ(spop.getRecord(0)->value, 0.25f);
  EXPECT_EQ(main.getConfiguration().getModel().getRunCount(), testing::kFixtureRuns);
  EXPECT_EQ(main.getConfiguration().getModel().getTimeMode(), TimeMode::Shared);
}

// A value typed into a value cell that lies beyond what a record holds (single precision) is
// refused there; what the cell keeps is saved and read back.
TEST_F(SpopSaveTest, AValueBeyondTheRecordsRangeIsRefusedWhenTyped) {
  panel().show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&panel()));
  auto type = [&](const char* text) {
    // Deletes the previous editor, which is scheduled for deferred deletion, so that findChild
    // below finds the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the last editor is gone
    const QModelIndex index = variables().model()->index(0, 1);
    variables().setCurrentIndex(index);
    variables().edit(index);
    auto* editor = variables().findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Selecting all makes the typed text replace the cell's text.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the view commits a confirmed edit from its event loop
  };
  const struct {
    const char* typed;
    float stored;
    bool refused;
  } cases[] = {
      {"1e39", 0.25f, true},
      {"3.5e38", 0.25f, true},
      {"3e38", 3e38f, false},
      {"1e39", 3e38f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs.boxes.clear();
    type(c.typed);
    EXPECT_EQ(study->getSpop().getRecord(0)->value, c.stored);
    ASSERT_EQ(dialogs.boxes.size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_EQ(dialogs.boxes[0].message, "   Value too large: a value must not exceed 3.40282e+38.");
      EXPECT_EQ(dialogs.boxes[0].title, "Error");
      // A refused value leaves the cell showing the stored value with one decimal.
      EXPECT_EQ(variables().cellText(1, 0), formatNumber("%.1f", static_cast<double>(c.stored)));
    }
  }
  panel().hide();
  dialogs.boxes.clear();
  dialogs.answerFile(path("large.spc"));
  panel().runCallback("save");
  EXPECT_TRUE(dialogs.boxes.empty());
  // The saved file holds no "inf" line, since every stored value is finite.
  EXPECT_EQ(readFile(path("large.spc")).find("\ninf\n"), std::string::npos);
  testing::ScriptedStudyUi ui;
  MainController main(ui, dir.path().toStdString());
  ASSERT_EQ(main.loadAnalysisFile(path("large.spc")), 1);
  EXPECT_EQ(main.getConfiguration().getSpop().getRecord(0)->value, 3e38f);
}

TEST_F(SpopSaveTest, UnwritablePlaceAsksAgain) {
  // The directories in the path do not exist. The save is refused and the browser is asked again;
  // the second answer cancels.
  dialogs.answerFile(path("missing/dir/study.spc"));
  dialogs.answerFile(std::nullopt);
  panel().runCallback("save");
  EXPECT_EQ(dialogs.fileBrowsers.size(), 2u);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "Can't write on selected file.\n");
  EXPECT_EQ(dialogs.boxes[0].title, "Error");
  // A refused save creates no directories.
  EXPECT_FALSE(fs::exists(path("missing")));
}

// A write that fails half-way: the file size limit stops the sections mid-write.
TEST_F(SpopSaveTest, FailingWriteKeepsTheOldFile) { expectSavesBeyondALimitRefused(200); }

// A new file the disk took but whose folder it did not (its flush after the rename fails) holds
// the study: the save is done, the file stays, and a warning says that a power cut may lose it.
TEST_F(SpopSaveTest, ANewFileWhoseFolderTheDiskDidNotTakeIsKeptWithAWarning) {
  {
    // The disk is made to refuse with EIO only while this block lasts; the new file itself is
    // kept, with a warning.
    testing::RefusingDisk disk(0, EIO);
    dialogs.answerFile(path("new.spc"));
    panel().runCallback("save");
  }
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Warning);
  EXPECT_EQ(dialogs.boxes[0].message,
            testing::folderNotTakenWarning(path("new.spc")));
  testing::ScriptedStudyUi ui;
  MainController main(ui, dir.path().toStdString());
  ASSERT_EQ(main.loadAnalysisFile(path("new.spc")), 1);
  EXPECT_EQ(main.getConfiguration().getSpop().getSelection(), Names{"Y[max]"});
  // The file that was kept reads back, and no temporary save file remains beside it.
  EXPECT_TRUE(leftovers().empty());
}

// A file larger than the stream's buffer (a sample of 60000 runs) that the system refuses says
// the system's reason; the old file stays and a new one is not made.
TEST_F(SpopSaveTest, ALargeFileTheSystemRefusesSaysTheSystemsReason) {
  auto large = testing::timeSeriesStudy();
  // 60000 runs make the file larger than the stream's buffer, so the write fails while data is
  // still being written out.
  PrepConfiguration prep = testing::makePrep(60000, "");
  ASSERT_EQ(testing::generate(prep), 1);
  large->setPrep(prep);
  large->getSpop().addSelected("Y[max]");
  open(std::move(large));
  // With the 4096-byte limit both saves are refused, as in the small case.
  expectSavesBeyondALimitRefused(4096);
  dialogs.answerFile(path("new.spc"));
  // Without the limit the same save succeeds with no new box, and the file exceeds 1 MiB (1 << 20
  // = 1048576 bytes).
  panel().runCallback("save");
  EXPECT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_GT(fs::file_size(path("new.spc")), 1u << 20);
}

}  // namespace
}  // namespace pyxtar
