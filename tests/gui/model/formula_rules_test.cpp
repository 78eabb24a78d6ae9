// What the internal model's windows accept as a formula and as a name, typed as a user types:
// a formula is one statement (a decimal comma makes two), a factor and an expression never share
// a name, and a division by zero at the check's trial values refuses nothing.

#include "gui/framework/gadgets.h"
#include "gui/model/expression_editor.h"
#include "gui/model/factor_list_editor.h"
#include "gui/model/internal_model_editor.h"
#include "study/internal_model.h"
#include "tests/gui/model/model_test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <array>
#include <cmath>

namespace pyxtar {
namespace {

using testing::ModalScript;

// Inputs x1, x2, x3; "a = x1*2" (internal variable), "y = a + x2" (output).
InternalModel threeInputs() {
  InternalModel model;
  for (const char* name : {"x1", "x2", "x3"}) model.addFactor(name);
  // The first argument is the expression's row and the last its kind, 0 internal and 1 output.
  model.addExpression(0, "a", "x1*2", 0);
  model.addExpression(1, "y", "a + x2", 1);
  return model;
}

// A snapshot of the model as text: factor names first, then "name = text" per expression, each in
// model order. Comparing snapshots shows whether a refused edit changed anything.
std::vector<std::string> describe(InternalModel& model) {
  std::vector<std::string> lines;
  for (int i = 0; i < model.getFactorCount(); ++i) lines.push_back(std::string("factor ") + model.getFactorName(i));
  for (int i = 0; i < model.getExpressionCount(); ++i)
    lines.push_back(std::string(model.getExpressionName(i)) + " = " + model.getExpressionText(i));
  return lines;
}

void click(Panel& window, const char* button) {
  QTest::mouseClick(window.gadget<QPushButton>(button), Qt::LeftButton);
}

// Select-all and Delete empty the field before the new text is typed key by key, so the field's
// own input handling runs as for a user.
void retype(QLineEdit* field, const std::string& text) {
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, QString::fromStdString(text));
}

class FormulaRulesTest : public ::testing::Test {
 public:
  void SetUp() override {
    testing::testApplication();
    open(threeInputs());
  }
  // Members are destroyed in reverse order, so script and dialogs would go before the controller.
  // Releasing the controller here ends its windows while both still exist.
  void TearDown() override { controller.reset(); }

  void open(const InternalModel& start) {
    // The old controller goes before the model it edits is overwritten.
    controller.reset();
    model = start;
    controller = std::make_unique<IntModelEditorController>(model, nullptr);
  }
  IntModelPanel& editor() { return controller->editorPanel(); }

  // The expression editor as a user fills it: name and formula typed, the kind clicked, then
  // "Add" (or "Modify"); a refused expression is cancelled after its box.
  void typeExpression(const std::string& name, int kind, const std::string& text) {
    // This only registers a handler for the next window with this title; the caller's button click
    // opens it. Arguments are captured by value because the handler runs after this call returns.
    script.on("Expression Editor", [=](Panel& window) {
      retype(window.gadget<QLineEdit>("TExprName"), name);
      QTest::mouseClick(window.gadget<QRadioButton>(kind == 0 ? "RInternal" : "ROutput"), Qt::LeftButton);
      retype(window.gadget<QLineEdit>("TExpr"), text);
      click(window, "BAdd");
      // A refused expression leaves the editor open with its box shown; Cancel ends the modal
      // window so the click in the caller returns.
      if (window.isVisible()) click(window, "BCancel");
    });
  }
  void addExpression(const std::string& name, int kind, const std::string& text) {
    typeExpression(name, kind, text);
    click(editor(), "BAddExpression");
  }
  void modifyExpression(int row, const std::string& name, int kind, const std::string& text) {
    typeExpression(name, kind, text);
    // The row is selected first because Modify acts on the current row.
    editor().gadget<Matrix>("MaExpress")->setCurrentCell(row, 0);
    click(editor(), "BModifyExpression");
  }
  // Renames factor `row` in the factor list editor's name prompt.
  void renameFactor(int row, const std::string& to) {
    script.on("Factor list Editor", [=, this](Panel& list) {
      // The prompt handler is registered inside the list handler, so it is armed only once the
      // list window is open.
      script.on("Factor Name Editor", [=](Panel& prompt) {
        retype(prompt.gadget<QLineEdit>("TeNewName"), to);
        click(prompt, "BOk");
        if (prompt.isVisible()) click(prompt, "BCancel");
      });
      list.gadget<Matrix>("MaIntModFactors")->setCurrentCell(row, 0);
      click(list, "BModify");
      click(list, "BOk");
    });
    click(editor(), "BModifyFactors");
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> texts;
    for (const BoxRequest& box : dialogs.boxes) texts.push_back(box.message);
    return texts;
  }

  InternalModel model;
  std::unique_ptr<IntModelEditorController> controller;
  ScriptedDialogs dialogs;
  ModalScript script;
};

// The hint quotes the number the user typed. "2,5" gives this text, and "1,5" in the second case
// gives "1.5, not 1,5". A ";" with no number gives the wording in parentheses.
constexpr const char* kCommaHint =
    "Current expression cannot be evaluated.\n The formula holds more than one statement (\",\" and \";\" "
    "separate statements; a formula is one statement).\n Write decimal numbers with a point: 2.5, not 2,5.";

TEST_F(FormulaRulesTest, TheWindowsRefuseWhatWouldComputeSomethingElse) {
  struct Case {
    const char* what;
    std::function<void(FormulaRulesTest&)> act;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"decimal comma", [](FormulaRulesTest& t) { t.addExpression("z", 1, "x2 / 2,5"); }, kCommaHint},
      {"decimal comma in a modified text", [](FormulaRulesTest& t) { t.modifyExpression(1, "y", 1, "a + x2 * 1,5"); },
       "Current expression cannot be evaluated.\n The formula holds more than one statement (\",\" and \";\" "
       "separate statements; a formula is one statement).\n Write decimal numbers with a point: 1.5, not 1,5."},
      {"two statements", [](FormulaRulesTest& t) { t.addExpression("z", 1, "x2; x3"); },
       "Current expression cannot be evaluated.\n The formula holds more than one statement (\",\" and \";\" "
       "separate statements; a formula is one statement).\n Write decimal numbers with a point (2.5, not 2,5)."},
      {"output named as an input", [](FormulaRulesTest& t) { t.addExpression("x1", 1, "x2*10"); },
       "An input factor is already named x1: an expression needs a name of its own"},
      {"expression renamed as an input", [](FormulaRulesTest& t) { t.modifyExpression(0, "x3", 0, "x1*2"); },
       "An input factor is already named x3: an expression needs a name of its own"},
      {"input renamed as an expression", [](FormulaRulesTest& t) { t.renameFactor(1, "y"); },
       "An expression is already named y: an input factor needs a name of its own"},
      {"input added with an expression's name",
       [](FormulaRulesTest& t) {
         t.script.on("Factor list Editor", [](Panel& list) {
           retype(list.gadget<QLineEdit>("TeNewFactor"), "a");
           click(list, "BAddFactor");
           click(list, "BOk");
         });
         click(t.editor(), "BModifyFactors");
       },
       "An expression is already named a: an input factor needs a name of its own"},
  };
  InternalModel start = threeInputs();
  // Every case must leave the model exactly as it started.
  const std::vector<std::string> before = describe(start);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh model and cleared boxes keep each case's messages and snapshot separate from the
    // previous case.
    open(threeInputs());
    dialogs.boxes.clear();
    c.act(*this);
    // allUsed confirms every scripted window actually opened.
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(describe(model), before);
  }
}

TEST_F(FormulaRulesTest, OneStatementWithAPointOrATrailingSeparatorIsAccepted) {
  // A trailing ";" is accepted as one statement, and the commas inside atan2 and fmod separate
  // arguments, not statements.
  addExpression("z", 1, "x2 / 2.5;");
  addExpression("w", 1, "atan2(x1, x3) + fmod(x3, 2)");
  EXPECT_TRUE(script.allUsed());
  EXPECT_TRUE(messages().empty());
  // a and y, plus z and w.
  ASSERT_EQ(model.getExpressionCount(), 4);
  std::array<double, 3> outputs{};
  // Only outputs are returned, in order y, z, w. For x3 = 3, fmod(3, 2) is 1, giving the "+ 1.0"
  // on w.
  ASSERT_EQ(model.evaluate(std::array<double, 3>{1.0, 5.0, 3.0}, outputs), 1);
  EXPECT_DOUBLE_EQ(outputs[0], 7.0);  // y = 2*1 + 5
  EXPECT_DOUBLE_EQ(outputs[1], 2.0);  // z = 5 / 2.5
  EXPECT_DOUBLE_EQ(outputs[2], std::atan2(1.0, 3.0) + 1.0);
}

TEST_F(FormulaRulesTest, ADivisionByZeroAtTheTrialValuesRefusesNothing) {
  // x1 > 0.5 is 0 for about half of the trial values of x1.
  int accepted = 0;
  constexpr int kTries = 40;
  // Each try reopens the model, so a refusal in any one of the 40 shows as accepted < kTries.
  for (int i = 0; i < kTries; ++i) {
    open(threeInputs());
    dialogs.boxes.clear();
    addExpression("z", 1, "1/(x1>0.5)");
    // Accepted means a third expression (a, y, z) and no box.
    if (model.getExpressionCount() == 3 && dialogs.boxes.empty()) ++accepted;
  }
  EXPECT_EQ(accepted, kTries);
  // A formula that always divides by zero is written as the user meant it; the run that meets the
  // zero says so.
  open(threeInputs());
  addExpression("z", 1, "x1/(x2-x2)");
  // The always-zero divisor is still added, giving three expressions.
  EXPECT_EQ(model.getExpressionCount(), 3);
  // What is not a formula is still a syntax error.
  dialogs.boxes.clear();
  addExpression("v", 1, "1/(x1>");
  EXPECT_EQ(messages(), std::vector<std::string>{"Current expression cannot be evaluated\n Syntax error."});

  // With two outputs, y and z, outputs[1] is z.
  open(threeInputs());
  addExpression("z", 1, "1/(x1>0.5)");
  std::array<double, 2> outputs{};
  // For x1 = 0.75, x1 > 0.5 is 1, so z = 1/1. For x1 = 0.25 it is 0, and evaluate reports the
  // division by zero by returning 0.
  ASSERT_EQ(model.evaluate(std::array<double, 3>{0.75, 1.0, 1.0}, outputs), 1);
  EXPECT_DOUBLE_EQ(outputs[1], 1.0);
  EXPECT_EQ(model.evaluate(std::array<double, 3>{0.25, 1.0, 1.0}, outputs), 0);
  EXPECT_TRUE(script.allUsed());
}

}  // namespace
}  // namespace pyxtar
