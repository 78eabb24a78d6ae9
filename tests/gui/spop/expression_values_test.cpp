// Expressions over the model outputs in the post-processor main window, typed and clicked as a user
// does: an expression is one statement (a decimal comma makes two, and the box says so), a division
// by zero at the check's values refuses nothing, and a run where an expression has no number is
// named with the expression as written, whichever operation made it.
#include "analysis/spop_configuration.h"
#include "analysis/ua_results.h"
#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/spop/spop_controller.h"
#include "gui/spop/spop_main_panel.h"
#include "gui/spop/spop_windows.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/spop/spop_fixture.h"

#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace pyxtar {
namespace {

using Names = std::vector<std::string>;

class ExpressionValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    savedSlots = spopWindows();
    installSpopWindows();
    spopWindows().uncertainty = [this](UaResults&, QWidget*, int) { ++uncertaintyWindows; };
  }
  void TearDown() override {
    controller.reset();
    spopWindows() = savedSlots;
  }
  void open(std::unique_ptr<Configuration> s) {
    controller.reset();
    study = std::move(s);
    controller = std::make_unique<SpopController>(*study, nullptr, 0);
  }
  SpopMainPanel& panel() { return controller->panel(); }
  void click(const char* button) { QTest::mouseClick(panel().gadget<QPushButton>(button), Qt::LeftButton); }
  // The expression box as left by a variable sent into it, then the rest typed, then "Add Expr".
  void typeExpression(const std::string& text) {
    controller->setExpressionMode(1);
    panel().setExpressionSensitive(true);
    auto* box = panel().gadget<MultiLineText>("TExpression");
    box->setText("");
    QTest::keyClicks(box, QString::fromStdString(text));
    click("BAddExpr");
  }
  const Names& selection() { return study->getSpop().getSelection(); }

  SpopWindows savedSlots;
  ScriptedDialogs dialogs;
  std::unique_ptr<Configuration> study;
  std::unique_ptr<SpopController> controller;
  int uncertaintyWindows = 0;
};

TEST_F(ExpressionValuesTest, ADecimalCommaIsRefusedWithAHint) {
  const std::string refused = "   Expression can't be evaluated.";
  const struct {
    const char* typed;
    std::string message;  // "" when added
  } cases[] = {
      {"Y2 * 1,5", refused + "\n   The formula holds more than one statement (\",\" and \";\" separate statements; a "
                             "formula is one statement).\n Write decimal numbers with a point: 1.5, not 1,5."},
      {"Y1; Y2", refused + "\n   The formula holds more than one statement (\",\" and \";\" separate statements; a "
                           "formula is one statement).\n Write decimal numbers with a point (2.5, not 2,5)."},
      {"Y1 +", refused},
      {"Y2 * 1.5", ""},
      {"Y2 * 1.5;", ""},
      {"atan2(Y1, Y2)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    open(testing::scalarStudy());
    dialogs.boxes.clear();
    typeExpression(c.typed);
    if (c.message.empty()) {
      EXPECT_TRUE(dialogs.boxes.empty());
      EXPECT_EQ(selection(), Names{c.typed});
    } else {
      ASSERT_EQ(dialogs.boxes.size(), 1u);
      EXPECT_EQ(dialogs.boxes[0].message, c.message);
      EXPECT_TRUE(selection().empty());
    }
  }
}

TEST_F(ExpressionValuesTest, ADivisionByZeroAtTheCheckValuesRefusesNothing) {
  // Y1 > 0.5 is 0 for about half of the values the check gives Y1.
  constexpr int kTries = 40;
  int added = 0;
  for (int i = 0; i < kTries; ++i) {
    open(testing::scalarStudy());
    dialogs.boxes.clear();
    typeExpression("1/(Y1>0.5)");
    if (dialogs.boxes.empty() && selection().size() == 1) ++added;
  }
  EXPECT_EQ(added, kTries);
}

// Over an output with times, every place the output is named needs a time; the box says which
// output lacks one, also beside a place that has one.
TEST_F(ExpressionValuesTest, AnOutputOverTimeNeedsATimeWhereverItIsNamed) {
  const struct {
    const char* typed;
    std::string message;  // "" when added
  } cases[] = {
      {"Y[0.7] + Y", "A time reference is needed for Y in the expression: Y[0.7] + Y"},
      {"sin(Y) * Y[max]", "A time reference is needed for Y in the expression: sin(Y) * Y[max]"},
      {"Y + 1", "A time reference is needed in the expression: Y + 1"},
      {"Y[0.7] + Y[max]", ""},
      {"Y[0.7] + Q", "   Expression can't be evaluated."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    open(testing::timeSeriesStudy());
    dialogs.boxes.clear();
    typeExpression(c.typed);
    if (c.message.empty()) {
      EXPECT_TRUE(dialogs.boxes.empty());
      EXPECT_EQ(selection(), Names{c.typed});
    } else {
      ASSERT_EQ(dialogs.boxes.size(), 1u);
      EXPECT_EQ(dialogs.boxes[0].message, c.message);
      EXPECT_TRUE(selection().empty());
    }
  }
}

// Outputs a = x1 + 1 and b = x2 + 1, b = 0 in runs 2 and 5 (runs counted from 0, as the model
// output file labels them).
std::unique_ptr<Configuration> zeroInSomeRuns() {
  auto study = std::make_unique<Configuration>();
  testing::makeLatinSample(*study);
  Configuration& s = *study;
  testing::installFixtureResults(
      s, {"a", "b"}, TimeMode::None, [](int) { return std::vector<double>{0.0}; },
      [&s](int run, double) {
        const double b = run == 2 || run == 5 ? 0.0 : testing::factorValue(s, run, "x2") + 1.0;
        return std::vector<double>{testing::factorValue(s, run, "x1") + 1.0, b};
      });
  return study;
}

TEST_F(ExpressionValuesTest, ARunWithoutANumberIsNamedWhicheverOperationMadeIt) {
  const std::string runs = std::to_string(testing::kFixtureRuns);
  // The uncertainty analysis leaves such runs out, saying which.
  open(zeroInSomeRuns());
  for (const char* e : {"a/b", "log(b)", "a"}) study->getSpop().addSelected(e);
  controller.reset();
  controller = std::make_unique<SpopController>(*study, nullptr, 0);
  click("BUa");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].title, "Warning");
  EXPECT_EQ(dialogs.boxes[0].message,
            "2 of " + runs + " values of \"a/b\" are not finite numbers and were left out (runs 2 and 5).\n" +
                "2 of " + runs + " values of \"log(b)\" are not finite numbers and were left out (runs 2 and 5).");
  EXPECT_EQ(uncertaintyWindows, 1);
  EXPECT_EQ(study->getSpop().getUaResults().getSkippedCount(0), 2);

  // The sensitivity analysis cannot use them: the first is named with its run.
  for (const auto& [expression, message] :
       {std::pair<const char*, const char*>{"a/b", "The value of a/b in run 2 is not a finite number:\n no "
                                                   "sensitivity analysis can use it."},
        {"log(b)", "The value of log(b) in run 2 is not a finite number:\n no sensitivity analysis can use it."}}) {
    SCOPED_TRACE(expression);
    open(zeroInSomeRuns());
    study->getSpop().addSelected("a");
    study->getSpop().addSelected(expression);
    controller.reset();
    controller = std::make_unique<SpopController>(*study, nullptr, 0);
    dialogs.boxes.clear();
    click("BSa");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].message, message);
  }
}

}  // namespace
}  // namespace pyxtar
