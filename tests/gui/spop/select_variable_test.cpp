// The variable dialog: what it offers per time mode, the checks of its two closing buttons, and
// what its controller reads back.
#include "gui/spop/select_variable_panel.h"
#include "gui/spop/selection_names.h"

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/qt_text.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/spop/generated_panels.h"
#include "tests/gui/spop/spop_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace pyxtar {
namespace {

enum class Study { Scalar, Shared, Varying, OneTime };

// Builds the study for each kind. Only OneTime is assembled here: a Latin sample and one output Y
// in shared time mode, where every run has the single time 2 and its value is the run index.
std::unique_ptr<Configuration> makeStudy(Study kind) {
  switch (kind) {
    case Study::Scalar:
      return testing::scalarStudy();
    case Study::Shared:
      return testing::timeSeriesStudy();
    case Study::Varying:
      return testing::timeSeriesStudy(true);
    case Study::OneTime: {
      auto study = std::make_unique<Configuration>();
      testing::makeLatinSample(*study);
      testing::installFixtureResults(
          *study, {"Y"}, TimeMode::Shared, [](int) { return std::vector<double>{2.0}; },
          [](int run, double) { return std::vector<double>{double(run)}; });
      return study;
    }
  }
  // Reached only for a value outside the four enumerators, since every case returns.
  return nullptr;
}

// Each test calls open() to get a fresh study and controller, and reaches the dialog's widgets
// through the controller's panel. The test application from SetUp must exist before any panel is
// made.
class SelectVariableTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::testApplication(); }
  // expressionMode 1 opens the dialog for inserting into an expression only, as
  // ExpressionModeOnlyInserts checks. "Y" is the variable named in the window title.
  void open(Study kind, int expressionMode = 0) {
    study = makeStudy(kind);
    controller = std::make_unique<VariableSelectController>(*study, expressionMode, nullptr, "Y");
  }
  SelectVariablePanel& panel() { return controller->panel(); }
  template <class T>
  T* gadget(const char* name) { return panel().gadget<T>(name); }

  // Collects the message boxes the panel shows. Tests read their message and title from boxes.
  ScriptedDialogs dialogs;
  std::unique_ptr<Configuration> study;
  std::unique_ptr<VariableSelectController> controller;
};

// Scalar outputs have no times: bounds read 0, the time gadgets are off and the list is empty.
// Shared times list the 7 times 0, 0.5 .. 3. Varying times list nothing, since runs differ, yet
// the maximum reaches 3.5 from the odd runs. OneTime lists its single time 2.
TEST_F(SelectVariableTest, WhatEachTimeModeOffers) {
  const char* const timeGadgets[] = {"SelTime", "FSingle", "FMulti", "FMax", "MlMin", "MlMax", "ScTimesAvail"};
  const struct {
    Study kind;
    const char* min;
    const char* max;
    bool timeGadgetsSensitive;
    int items;
    const char* comboText;
  } cases[] = {
      {Study::Scalar, "      0", "      0", false, 0, ""},
      {Study::Shared, "      0", "3", true, 7, ""},
      {Study::Varying, "      0", "3.5", true, 0, ""},
      {Study::OneTime, "2", "2", false, 1, "                             2"},
  };
  for (const auto& c : cases) {
    open(c.kind);
    SCOPED_TRACE(c.max);
    testing::expectGeneratedCallbacks(panel());
    EXPECT_EQ(panel().label("MlMin"), c.min);
    EXPECT_EQ(panel().label("MlMax"), c.max);
    for (const char* name : timeGadgets)
      EXPECT_EQ(panel().isSensitive(name), c.timeGadgetsSensitive) << name;
    auto* times = gadget<QComboBox>("ScTimesAvail");
    EXPECT_EQ(times->count(), c.items);
    // Rows shown are the item count capped by the combo box's visible limit. For example, 7 shared
    // times against Qt's default of 10 give 7 rows.
    EXPECT_EQ(panel().timeListRows(), std::min(c.items, times->maxVisibleItems()));
    EXPECT_EQ(toStdString(times->currentText()), c.comboText);
    // One time is the starting choice; its frame's gadgets are the live ones.
    EXPECT_EQ(gadget<Selector>("SelTime")->whichSelected(), kTimeSingle);
    EXPECT_TRUE(panel().isSensitive("BNewExpr"));
    EXPECT_TRUE(panel().isSensitive("BNewVar"));
    EXPECT_FALSE(panel().isSensitive("NLower"));
    // The minimum size is the same for all four studies.
    EXPECT_EQ(panel().minimumSize(), QSize(335, 198));
  }
  open(Study::Shared);
  // Listed times carry 20 significant digits and read back exactly.
  EXPECT_EQ(toStdString(gadget<QComboBox>("ScTimesAvail")->itemText(1)),
            "                           0.5");
  // The range fields start at the first and last listed times.
  EXPECT_EQ(panel().label("NLower"), "0");
  EXPECT_EQ(panel().label("NUpper"), "3");
}

// After each choice the changeSel callback sets the sensitivities. Maximum turns off both frames
// and the expression button. One time turns on its own gadgets and the expression button. Range
// turns on only the range fields.
TEST_F(SelectVariableTest, ChoiceSwitchesTheTimeGadgets) {
  open(Study::Shared);
  const struct {
    int choice;
    bool single, range, expression;
  } cases[] = {{kTimeMaximum, false, false, false}, {kTimeSingle, true, false, true},
               {kTimeRange, false, true, false}};
  for (const auto& c : cases) {
    gadget<Selector>("SelTime")->setSelected(c.choice);
    panel().runCallback("changeSel");
    for (const char* name : {"MlMin", "MlMax", "ScTimesAvail"})
      EXPECT_EQ(panel().isSensitive(name), c.single) << c.choice << name;
    for (const char* name : {"MlLower", "MlUpper", "MlStep", "NLower", "NUpper", "NNumPoints"})
      EXPECT_EQ(panel().isSensitive(name), c.range) << c.choice << name;
    EXPECT_EQ(panel().isSensitive("BNewExpr"), c.expression) << c.choice;
    EXPECT_TRUE(panel().isSensitive("BNewVar"));
  }
}

TEST_F(SelectVariableTest, ClosingButtonsCheckTheEntries) {
  const struct {
    Study kind;
    int choice;
    const char* time;  // text of the time list
    const char* lower;
    const char* upper;
    const char* step;
    const char* button;
    int result;           // -1: the dialog stays open
    const char* message;  // "" when none
  } cases[] = {
      {Study::Shared, kTimeMaximum, "", "0", "3", "", "newVar", 1, ""},
      {Study::Shared, kTimeSingle, "   2.5", "0", "3", "", "newVar", 1, ""},
      {Study::Shared, kTimeSingle, "0", "0", "3", "", "newVar", 1, ""},
      {Study::Shared, kTimeSingle, "3", "0", "3", "", "newExpr", 2, ""},
      {Study::Shared, kTimeSingle, "3.5", "0", "3", "", "newVar", -1, "Wrong value"},
      {Study::Shared, kTimeSingle, "-0.001", "0", "3", "", "newExpr", -1, "Wrong value"},
      {Study::Shared, kTimeSingle, "", "0", "3", "", "newVar", -1, "Wrong value"},
      {Study::Shared, kTimeSingle, "soon", "0", "3", "", "newExpr", -1, "Wrong value"},
      {Study::Shared, kTimeRange, "", "0", "1", "0.25", "newVar", 1, ""},
      {Study::Shared, kTimeRange, "", "1", "1", "0.5", "newVar", 1, ""},
      {Study::Shared, kTimeRange, "", "0", "4", "0", "newVar", -1, "Wrong bound value"},
      {Study::Shared, kTimeRange, "", "-1", "2", "0.5", "newVar", -1, "Wrong bound value"},
      {Study::Shared, kTimeRange, "", "2", "1", "0.5", "newVar", -1, "Wrong bound value"},
      {Study::Shared, kTimeRange, "", "x", "1", "0.5", "newVar", -1, "Wrong bound value"},
      {Study::Shared, kTimeRange, "", "0", "", "0.5", "newVar", -1, "Wrong bound value"},
      {Study::Shared, kTimeRange, "", "0", "y", "0.5", "newVar", -1, "Wrong bound value"},
      {Study::Shared, kTimeRange, "", "0", "1", "0", "newVar", -1, "Wrong interval value"},
      {Study::Shared, kTimeRange, "", "0", "1", "-1", "newVar", -1, "Wrong interval value"},
      {Study::Shared, kTimeRange, "", "0", "1", "z", "newVar", -1, "Wrong interval value"},
      {Study::Shared, kTimeRange, "", "0", "3", "0.0001", "newVar", -1, "Wrong interval value"},
      {Study::Shared, kTimeRange, "", "0", "3", "0.0003", "newVar", 1, ""},
      {Study::Varying, kTimeSingle, "3.25", "0", "3.5", "", "newVar", 1, ""},
      // Outputs without time: an empty time passes as their plain name.
      {Study::Scalar, kTimeSingle, "", "0", "0", "", "newVar", 1, ""},
      {Study::Scalar, kTimeSingle, "", "0", "0", "", "newExpr", 2, ""},
  };
  for (const auto& c : cases) {
    open(c.kind);
    SCOPED_TRACE(std::string(c.button) + " choice " + std::to_string(c.choice) + " time '" +
                 c.time + "' " + c.lower + ".." + c.upper + " step " + c.step);
    gadget<Selector>("SelTime")->setSelected(c.choice);
    panel().runCallback("changeSel");
    gadget<QComboBox>("ScTimesAvail")->setEditText(toQString(c.time));
    panel().setLabel("NLower", c.lower);
    panel().setLabel("NUpper", c.upper);
    panel().setLabel("NNumPoints", c.step);
    // Resets the result, so a case that stays open reads -1 rather than the previous case's value.
    panel().setResult(-1);
    // Shown first, so that isHidden tells whether the button closed the dialog.
    panel().show();
    // Cleared so that only the boxes of this case are counted.
    dialogs.boxes.clear();
    panel().runCallback(c.button);
    EXPECT_EQ(panel().result(), c.result);
    EXPECT_EQ(panel().isHidden(), c.result != -1);
    if (*c.message) {
      ASSERT_EQ(dialogs.boxes.size(), 1u);
      EXPECT_EQ(dialogs.boxes[0].message, c.message);
      EXPECT_EQ(dialogs.boxes[0].title, "Error");
    } else {
      EXPECT_TRUE(dialogs.boxes.empty());
    }
    // Hidden before the next case replaces the study and controller.
    panel().hide();
  }
}

// Index 6 of the shared list is the time 3. Text that is not a listed time, such as "3.0001",
// reads as -1, and so does empty text. An empty lower bound also reads as -1.
TEST_F(SelectVariableTest, ControllerReadsTheFieldsBack) {
  open(Study::Shared);
  auto* times = gadget<QComboBox>("ScTimesAvail");
  times->setCurrentIndex(6);  // picked from the list: "%30.20g" of 3
  EXPECT_EQ(controller->readSelectedTime(), 3.0);
  times->setCurrentIndex(0);
  EXPECT_EQ(controller->readSelectedTime(), 0.0);
  times->setEditText("3.0001");
  EXPECT_EQ(controller->readSelectedTime(), -1.0);
  times->setEditText("");
  EXPECT_EQ(controller->readSelectedTime(), -1.0);
  panel().setLabel("NLower", "");
  panel().setLabel("NUpper", "2.5");
  panel().setLabel("NNumPoints", "0.5");
  EXPECT_EQ(controller->readLowerBound(), -1.0);
  EXPECT_EQ(controller->readUpperBound(), 2.5);
  EXPECT_EQ(controller->readStep(), 0.5);
}

// In expression mode only the expression button is live and its caption changes. Index 5 picks the
// time 2.5. The modal hook presses newExpr as soon as the dialog opens, so run() returns newExpr's
// result 2 and the chosen time reads back.
TEST_F(SelectVariableTest, ExpressionModeOnlyInserts) {
  open(Study::Shared, 1);
  EXPECT_FALSE(panel().isSensitive("BNewVar"));
  EXPECT_FALSE(panel().isSensitive("SelTime"));
  EXPECT_TRUE(panel().isSensitive("BNewExpr"));
  EXPECT_EQ(panel().label("BNewExpr"), "Add to &Expr.");
  gadget<QComboBox>("ScTimesAvail")->setCurrentIndex(5);
  ScopedModalHook hook([](QWidget* window) {
    if (auto* dialog = dynamic_cast<SelectVariablePanel*>(window)) {
      EXPECT_EQ(dialog->windowTitle(), "Adding variable Y");
      dialog->runCallback("newExpr");
    }
  });
  EXPECT_EQ(controller->run(), 2);
  EXPECT_EQ(controller->readSelectedTime(), 2.5);
}

// Long times (1000 to 1e7) at the opening size, also with a larger font: every caption of the
// time frames keeps its whole text and the range fields are wide enough for the bounds they show.
TEST_F(SelectVariableTest, LongTimesFitAtTheOpeningSize) {
  // Runs once at the normal font and once 15% larger. The opening size below must hold for both.
  for (const double scale : {1.0, 1.15}) {
    SCOPED_TRACE(scale);
    study = std::make_unique<Configuration>();
    testing::makeLatinSample(*study);
    testing::installFixtureResults(
        // A time of many digits makes the longest entry of the times' list.
        *study, {"Y"}, TimeMode::Shared, [](int) { return std::vector<double>{1000.0, 123456.78901234567, 5e6, 1e7}; },
        [](int run, double) { return std::vector<double>{double(run)}; });
    controller = std::make_unique<VariableSelectController>(*study, 0, nullptr, "Y");
    QFont font = panel().font();
    font.setPointSizeF(font.pointSizeF() * scale);
    panel().setFont(font);
    panel().show();
    QApplication::processEvents();
    // Long times open at 373 by 278, larger than the 335 by 198 minimum of short times. The checks
    // below hold at this size.
    ASSERT_EQ(panel().size(), QSize(373, 278));
    // The opening size holds the whole layout: nothing is squeezed below its own width.
    EXPECT_LE(panel().minimumSizeHint().width(), panel().width());
    // The upper bound 1e7 is shown in exponent form, the widest text the range fields must hold.
    EXPECT_EQ(panel().label("NUpper"), "1e+07");
    for (const char* name : {"LaTimes", "LaTimesTo", "MlLower", "MlUpper", "MlStep", "LaMax"}) {
      auto* caption = panel().findChild<QLabel*>(name);
      ASSERT_NE(caption, nullptr) << name;
      // A caption narrower than its size hint would cut off part of its text.
      EXPECT_GE(caption->width(), caption->sizeHint().width()) << name;
    }
    // The first and last times stand right-aligned after their blanks: the digits stay whole.
    for (const char* name : {"MlMin", "MlMax"}) {
      auto* time = panel().findChild<QLabel*>(name);
      const QString digits = time->text().trimmed();
      // The padded labels are compared on their trimmed digits, so leading blanks may be cut but
      // no digit may be.
      EXPECT_GE(time->contentsRect().width(), time->fontMetrics().horizontalAdvance(digits)) << name;
    }
    for (const char* name : {"NLower", "NUpper", "NNumPoints"}) {
      auto* field = gadget<NumberField>(name);
      // Room for "1e+07" whatever the field holds (the step field is empty).
      const int room = field->contentsRect().width() - field->textMargins().left() -
                       field->textMargins().right() - 4;
      EXPECT_GE(room, field->fontMetrics().horizontalAdvance("1e+07")) << name;
    }
    panel().hide();
  }
}

// Closing the window through its close box cancels, so run() returns 0 rather than a button's
// result.
TEST_F(SelectVariableTest, CloseBoxCancels) {
  open(Study::Shared);
  ScopedModalHook hook([](QWidget* window) { window->close(); });
  EXPECT_EQ(controller->run(), 0);
}

}  // namespace
}  // namespace pyxtar
