// The Relation editor's formula check, typed as a user types: a formula is one statement (a decimal
// comma makes two, and the box says so), and a division by zero at the check's trial values
// refuses nothing.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/prep/factor_editors/controllers.h"
#include "gui/prep/factor_editors/editor_panels.h"
#include "prep/factor_list.h"
#include "prep/relation_factor.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/prep/prep_test_support.h"

namespace pyxtar {
namespace {

// Opens the Relation editor over factors x1, x2, types `formula` into the formula box and presses
// `button` (BApply or BOk). Returns the editor's result; `stored` gets the factor's formula.
int typeFormula(const std::string& formula, const char* button, ScriptedDialogs& /*boxes, recorded by the caller*/, std::string& stored) {
  FactorList list;
  testing::addNormals(list, 2);
  auto c = createFactorController(kRelationFactor, FactorControllerArgs{nullptr, 0, &list});
  auto* relation = static_cast<RelationFactor*>(c->getFactor());
  relation->setName("r");
  ScopedModalHook hook([&](QWidget* window) {
    auto* p = dynamic_cast<Panel*>(window);
    if (p == nullptr) return;
    auto* box = p->gadget<MultiLineText>("TeRelation");
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::fromStdString(formula));
    QTest::mouseClick(p->gadget<QPushButton>(button), Qt::LeftButton);
    if (p->isVisible()) QTest::mouseClick(p->gadget<QPushButton>("BCancel"), Qt::LeftButton);
  });
  const int result = c->showPanel();
  stored = static_cast<RelationFactor*>(c->getFactor())->getExpression();
  return result;
}

TEST(RelationFormula, ADecimalCommaIsRefusedWithAHint) {
  const std::string hint =
      "\n  The formula holds more than one statement (\",\" and \";\" separate statements; a formula is one "
      "statement).\n Write decimal numbers with a point: 2.5, not 2,5.";
  struct Case {
    const char* formula;
    const char* button;
    std::string message;  // "" when accepted
  };
  const Case cases[] = {
      {"x1 / 2,5", "BApply", " Current expression cannot be evaluated.\n  Error in expression or unknown factor." + hint},
      {"x1 / 2,5", "BOk", " Error in expression, unknown factor or wrong expression name." + hint},
      {"x1 / 2.5", "BOk", ""},
      {"x1 / 2.5;", "BOk", ""},
      {"atan2(x1, x2)", "BOk", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.formula) + " " + k.button);
    testing::testApplication();
    ScriptedDialogs dialogs;
    std::string stored;
    const int result = typeFormula(k.formula, k.button, dialogs, stored);
    if (k.message.empty()) {
      EXPECT_EQ(result, 1);
      EXPECT_TRUE(dialogs.boxes.empty());
      EXPECT_EQ(stored, k.formula);
    } else {
      EXPECT_EQ(result, 0);
      ASSERT_EQ(dialogs.boxes.size(), 1u);
      EXPECT_EQ(dialogs.boxes[0].message, k.message);
      EXPECT_EQ(stored, "");
    }
  }
}

TEST(RelationFormula, ADivisionByZeroAtTheTrialValuesRefusesNothing) {
  testing::testApplication();
  // x1 > 0.5 is 0 for about half of the trial values of x1.
  constexpr int kTries = 40;
  int accepted = 0;
  for (int i = 0; i < kTries; ++i) {
    ScriptedDialogs dialogs;
    std::string stored;
    if (typeFormula("1/(x1>0.5)", "BOk", dialogs, stored) == 1 && dialogs.boxes.empty()) ++accepted;
  }
  EXPECT_EQ(accepted, kTries);
  ScriptedDialogs dialogs;
  std::string stored;
  EXPECT_EQ(typeFormula("1/(x1>", "BOk", dialogs, stored), 0);
}

}  // namespace
}  // namespace pyxtar
