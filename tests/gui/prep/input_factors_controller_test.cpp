// The rules of the input factor list: default names, editing through the editors with their
// refusals, keeping the correlation data in step, deletion, the correlation window's result, factor
// files and the default truncations.

#include "gui/framework/message_output.h"
#include "gui/prep/factors/input_factors_controller.h"
#include "gui/prep/factors/input_factors_panel.h"
#include "gui/framework/gadgets.h"
#include "gui/prep/factor_editors/editor_base.h"
#include "tests/gui/prep/prep_main_support.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace pyxtar {
namespace {

using namespace prepmain_testing;

// Fixture whose SetUp resets the process-wide name counter and default truncations, since tests
// assert exact counter values such as 2 and names such as noname3, and one test changes the stored
// truncations.
class InputFactorsControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testApplication();
    resetNonameCounter();
    TruncatedFactor::resetDefaultTruncations();
  }
  // Resets the truncations again after each test, so a pair stored by one test cannot reach a
  // later test or another fixture.
  void TearDown() override { TruncatedFactor::resetDefaultTruncations(); }

  // With a source the controller is built from that list, without one from no list; demo is passed
  // through unchanged. Replacing factorControllers with the script's factory makes each editor
  // that opens take the next scripted step instead of showing a real panel.
  std::unique_ptr<InputFactorsController> make(const FactorList* source = nullptr, int demo = 0) {
    auto controller = source ? std::make_unique<InputFactorsController>(*source, nullptr, demo)
                             : std::make_unique<InputFactorsController>(nullptr, demo);
    controller->factorControllers = script.factory();
    return controller;
  }

  // Collects every message box the code under test asks for, with its message, title, placement
  // and owner.
  ScriptedDialogs dialogs;
  // Holds the queued editor steps and records the names shown, the kinds created, the demo flags
  // and the factors inspected.
  EditorScript script;
};

TEST_F(InputFactorsControllerTest, NewFactorsTakeDefaultNamesAndCopyTheLastFactor) {
  auto controller = make();
  // First factor: a default Normal named noname1; the next proposal is noname2.
  script.steps = {confirm()};
  // newFactor returns 1 when a factor was added and 0 when nothing was added.
  ASSERT_EQ(controller->newFactor(), 1);
  const FactorList& list = controller->getFactors();
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list.getFactor(0)->getName(), "noname1");
  EXPECT_EQ(list.getFactor(0)->getTypeName(), "Normal");
  // The counter holds the number of the next proposal: noname1 was taken, so the next one is 2.
  EXPECT_EQ(nonameCounter(), 2u);
  EXPECT_EQ(controller->isModified(), 1);
  // A Normal factor's correlation node is marked stochastic (1); the Constant case further down
  // shows 0.
  EXPECT_EQ(list.getNode(0)->stochastic, 1);

  // Second factor: a copy of the first (its parameters too) under noname2; renamed by the user,
  // so the counter stays and the next proposal repeats the number.
  static_cast<NormalFactor*>(controller->getFactors().getFactor(0))->setMean(42.0);
  // The editor is shown the proposal noname2 but confirms another name, so the proposal is not
  // used and the counter does not advance.
  script.steps = {rename("porosity", "of the rock")};
  ASSERT_EQ(controller->newFactor(), 1);
  EXPECT_EQ(script.shownNames.back(), "noname2");
  EXPECT_EQ(list.getFactor(1)->getName(), "porosity");
  EXPECT_EQ(list.getFactor(1)->getNote(), "of the rock");
  EXPECT_DOUBLE_EQ(static_cast<const NormalFactor*>(list.getFactor(1))->getMeanParameter(), 42.0);
  EXPECT_EQ(nonameCounter(), 2u);
  EXPECT_EQ(list.getFactorCount(), 2);
  // The added factor gets a zero off-diagonal entry and a unit diagonal in the correlation matrix.
  EXPECT_DOUBLE_EQ(list.getCorrelation(0, 1), 0.0);
  EXPECT_DOUBLE_EQ(list.getCorrelation(1, 1), 1.0);

  // A cancelled proposal adds nothing and keeps the counter.
  script.steps = {cancelPanel()};
  // Cancelling the editor returns 0 and leaves both the list and the counter as they were.
  EXPECT_EQ(controller->newFactor(), 0);
  EXPECT_EQ(list.size(), 2);
  EXPECT_EQ(nonameCounter(), 2u);
  script.steps = {confirm()};
  ASSERT_EQ(controller->newFactor(), 1);
  // The unused noname2 from the renamed and cancelled attempts is offered again and taken here.
  EXPECT_EQ(list.getFactor(2)->getName(), "noname2");
  // The counter is shared by every list of the process.
  auto other = make();
  script.steps = {confirm()};
  ASSERT_EQ(other->newFactor(), 1);
  // The second controller's first proposal is noname3 because noname2 was already used by the
  // first list.
  EXPECT_EQ(other->getFactors().getFactor(0)->getName(), "noname3");
}

// A name that is already in the list is refused with a box, and the editor reopens holding what
// was typed.
TEST_F(InputFactorsControllerTest, DuplicateNameReopensWithWhatWasTyped) {
  FactorList source;
  addFactor(source, "Normal", "a");
  auto controller = make(&source);
  static_cast<NormalFactor*>(controller->getFactors().getFactor(0))->setMean(5.0);
  // The first step confirms the taken name a; the editor that reopens takes the second step and is
  // cancelled.
  script.steps = {rename("a", "typed note"), cancelPanel()};
  EXPECT_EQ(controller->newFactor(), 0);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "   The name of this factor is already in use");
  EXPECT_EQ(dialogs.boxes[0].title, "Error: wrong name");
  // Over the factors window: the pointer was left on the closed editor's OK button.
  EXPECT_EQ(dialogs.boxes[0].placement, Placement::Window);
  EXPECT_EQ(dialogs.boxes[0].owner, &controller->panel());
  // The panel came back with the typed name and note.
  ASSERT_EQ(script.shownNames.size(), 2u);
  EXPECT_EQ(script.shownNames[1], "a");
  // The refused editor and the reopened one record the same created kind, so the reopened editor
  // keeps the kind.
  EXPECT_EQ(script.created, std::vector<int>({0, 0}));
  EXPECT_EQ(controller->getFactors().size(), 1);

  // Refused, then renamed: the second editor starts from what the first one confirmed (the new
  // factor began as a copy of the last one, mean 5), not from the kind's defaults.
  script.steps = {rename("a"), rename("b")};
  // The first rename is refused as a duplicate, and the second editor confirms b.
  ASSERT_EQ(controller->newFactor(), 1);
  EXPECT_DOUBLE_EQ(
      static_cast<const NormalFactor*>(controller->getFactors().getFactor(1))->getMeanParameter(), 5.0);
}

// A type change opens a new editor of the chosen kind; cancelling at the end must undo everything,
// including the name typed before the first change.
TEST_F(InputFactorsControllerTest, CancelAfterTypeChangesLeavesTheFactorAsItWas) {
  FactorList source;
  addFactor(source, "Normal", "a", "kept note");
  auto controller = make(&source);
  static_cast<NormalFactor*>(controller->getFactors().getFactor(0))->setMean(3.0);
  // Uniform is chosen with the name renamed, then Beta, then the Beta editor is cancelled.
  script.steps = {changeType(kUniformFactor, "renamed"), changeType(kBetaFactor), cancelPanel()};
  EXPECT_EQ(controller->modifyFactor(0), 0);
  // The first editor is of the factor's own kind, and each type change creates one more editor of
  // the chosen kind.
  EXPECT_EQ(script.created, std::vector<int>({kNormalFactor, kUniformFactor, kBetaFactor}));
  // The name typed in the Normal editor carries into both later editors.
  EXPECT_EQ(script.shownNames, std::vector<std::string>({"a", "renamed", "renamed"}));
  const Factor* factor = controller->getFactors().getFactor(0);
  EXPECT_EQ(factor->getName(), "a");
  EXPECT_EQ(factor->getNote(), "kept note");
  EXPECT_EQ(factor->getTypeName(), "Normal");
  EXPECT_DOUBLE_EQ(static_cast<const NormalFactor*>(factor)->getMeanParameter(), 3.0);
  // Nothing was committed, so the controller is not marked as modified.
  EXPECT_EQ(controller->isModified(), 0);
}

// With the program's own editors: each panel that opens takes the next action; a panel that an
// action leaves up is cancelled, so that no modal loop waits.
struct RealPanelSteps {
  // Actions run in order, one for each panel that opens; panels that open after the queue is empty
  // only get cancelled.
  std::deque<std::function<void(Panel&)>> actions;
  std::vector<std::string> shownNames;  // the name field of each panel as it opened
  // Records the class of each panel as it opens, so a test can check which editors appeared and in
  // what order.
  std::vector<std::string> panelClasses;
  // The returned hook captures this, so the RealPanelSteps must outlive the ScopedModalHook that
  // installs it.
  ModalHook hook() {
    return [this](QWidget* window) {
      auto* panel = qobject_cast<Panel*>(window);
      // Windows that are not a Panel are passed over and not recorded.
      if (panel == nullptr) return;
      panelClasses.push_back(panel->panelClass());
      shownNames.push_back(panel->gadget<QLineEdit>("TName")->text().toStdString());
      if (!actions.empty()) {
        auto action = std::move(actions.front());
        actions.pop_front();
        action(*panel);
      }
      // A panel that an action left open, for example after a refused ok, is cancelled here so
      // that the modal call returns.
      if (panel->isVisible()) panel->runCallback("cancel");
    };
  }
};

// Types a name into the open editor, sets the kind combo box to index kind, and runs the distType
// callback, which in these tests opens the editor of that kind.
std::function<void(Panel&)> typeNameAndChooseKind(std::string name, int kind) {
  return [name, kind](Panel& panel) {
    panel.gadget<QLineEdit>("TName")->setText(QString::fromStdString(name));
    panel.gadget<QComboBox>("ODistType")->setCurrentIndex(kind);
    panel.runCallback("distType");
  };
}

// Runs the editor's ok callback as if the OK button were pressed.
std::function<void(Panel&)> pressOk() {
  return [](Panel& panel) { panel.runCallback("ok"); };
}

// The name typed in the Normal editor is what the Gamma editor shows, and the Gamma editor's ok
// applies its name rules to that name.
TEST_F(InputFactorsControllerTest, TheTypedNameCarriesOverToTheNewKindsEditor) {
  struct Case {
    std::string typed;      // typed in the Normal editor before Gamma is chosen
    std::string shown;      // the Gamma editor's name field
    const char* refusal;    // the box of ok in the Gamma editor; none: the factor is added
  };
  // Twenty characters are refused as too long, and nineteen are accepted by the last case.
  const std::string longName(20, 'a');
  const Case cases[] = {
      {"  speed  ", "speed", nullptr},                 // blanks alone trimmed
      {"speed", "speed", nullptr},
      {"9speed", "9speed", kWrongNameMessage},          // refused by the rule, not replaced
      {" sp eed", " sp eed", kWrongNameMessage},
      {longName, longName, kLongNameMessage},          // too long: the message says the limit
      {std::string(19, 'b'), std::string(19, 'b'), nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    // Each case gets its own box collector, so the boxes of one case do not reach the next.
    ScriptedDialogs boxes;
    FactorList source;
    addFactor(source, "Normal", "a");
    // No factorControllers is set here, so the program's own editor panels open under the hook.
    InputFactorsController controller(source, nullptr, 0);
    RealPanelSteps steps;
    // The first panel, the Normal editor of the copied factor, gets the name and the switch to
    // Gamma; the Gamma editor then gets ok.
    steps.actions = {typeNameAndChooseKind(k.typed, kGammaFactor), pressOk()};
    ScopedModalHook hook(steps.hook());
    // Exactly two panels are expected, so a name refused by the Gamma editor leaves that same
    // panel up, and the hook cancels it.
    const int added = controller.newFactor();
    ASSERT_EQ(steps.panelClasses.size(), 2u);
    EXPECT_EQ(steps.panelClasses[1], "PDistGamma");
    EXPECT_EQ(steps.shownNames[1], k.shown);
    if (k.refusal == nullptr) {
      EXPECT_EQ(added, 1);
      EXPECT_TRUE(boxes.boxes.empty());
      ASSERT_EQ(controller.getFactors().size(), 2);
      EXPECT_EQ(controller.getFactors().getFactor(1)->getName(), k.shown);
      EXPECT_EQ(controller.getFactors().getFactor(1)->getTypeName(), "Gamma");
    } else {
      EXPECT_EQ(added, 0);
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].message, k.refusal);
      EXPECT_EQ(controller.getFactors().size(), 1);
    }
  }
}

TEST_F(InputFactorsControllerTest, ARelationNamedAfterAFactorOfItsFormulaIsADuplicateName) {
  // The name of a new Relation that is also a factor used in its formula is refused as a
  // duplicate, and the Relation editor opens again.
  ScriptedDialogs boxes;
  FactorList source;
  addFactor(source, "Normal", "x1");
  addFactor(source, "Normal", "x2");
  InputFactorsController controller(source, nullptr, 0);
  RealPanelSteps steps;
  // Sets the relation's name to x1 and its formula to x1 + x2, then presses ok.
  auto relationOk = [](Panel& panel) {
    panel.gadget<QLineEdit>("TName")->setText("x1");
    panel.gadget<MultiLineText>("TeRelation")->setLine(1, "x1 + x2");
    panel.runCallback("ok");
  };
  // Normal -> Relation named x1 over x1 + x2 -> ok: the name is taken; the Relation editor opens
  // again and is cancelled.
  steps.actions = {typeNameAndChooseKind("x1", kRelationFactor), relationOk};
  ScopedModalHook hook(steps.hook());
  EXPECT_EQ(controller.newFactor(), 0);
  // The Normal editor and then the Relation editor twice: once for the refused ok and once again
  // after the refusal.
  EXPECT_EQ(steps.panelClasses, (std::vector<std::string>{"PDistNorm", "PRelation", "PRelation"}));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].message, "   The name of this factor is already in use");
  EXPECT_EQ(boxes.boxes[0].title, "Error: wrong name");
  EXPECT_EQ(controller.getFactors().size(), 2);
}

// A list a, b (correlated with a under the tree), c, k (Constant) with matrix elements set.
FactorList correlatedList(int method) {
  FactorList list;
  addFactor(list, "Normal", "a");
  addFactor(list, "Normal", "b");
  addFactor(list, "Normal", "c");
  addFactor(list, "Constant", "k");
  list.setCorrelation(0, 1, 0.5f);
  list.setCorrelation(0, 2, 0.25f);
  list.setCorrelation(1, 2, -0.125f);
  // Hangs b below a in the dependence tree with the value 0.5, apart from the matrix entries.
  link(list, 0, 1, 0.5);
  // The method is set last, after the matrix entries and the tree link.
  list.setCorrelationMethod(method);
  return list;
}

// Each case edits one factor's type and checks the list order, node flag and name, the matrix size
// and entries, and that the a–b link is kept.
TEST_F(InputFactorsControllerTest, ModifyKeepsPositionNodeAndCorrelationRow) {
  struct Case {
    const char* name;
    int index;
    std::vector<std::function<int(StandInEditor&)>> steps;
    std::string type;
    // Expected matrix rows of the stochastic factors after the edit.
    std::vector<std::vector<double>> matrix;
    int stochasticFlag;
  };
  // Rows: b to Uniform keeps 3 by 3; c to Constant drops its row and column, leaving 2 by 2; k to
  // Normal adds a fourth row and column that are 0 apart from 1 on the diagonal.
  const std::vector<Case> cases = {
      {"correlated Normal to Uniform keeps row and links", 1,
       {changeType(kUniformFactor), confirm()}, "Uniform",
       {{1, 0.5, 0.25}, {0.5, 1, -0.125}, {0.25, -0.125, 1}}, 1},
      {"uncorrelated Normal to Constant drops its row and node flag", 2,
       {changeType(kConstantFactor), confirm()}, "Constant", {{1, 0.5}, {0.5, 1}}, 0},
      {"Constant to Normal gets an identity row", 3, {changeType(kNormalFactor), confirm()},
       "Normal", {{1, 0.5, 0.25, 0}, {0.5, 1, -0.125, 0}, {0.25, -0.125, 1, 0}, {0, 0, 0, 1}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh list for each case, so one case's edit cannot change the next one.
    FactorList source = correlatedList(kDependenceTree);
    auto controller = make(&source);
    // The case's steps are copied into the script queue, one for each editor the edit opens.
    script.steps.assign(c.steps.begin(), c.steps.end());
    ASSERT_EQ(controller->modifyFactor(c.index), 1);
    const FactorList& list = controller->getFactors();
    EXPECT_EQ(namesOf(list), std::vector<std::string>({"a", "b", "c", "k"}));
    EXPECT_EQ(list.getFactor(c.index)->getTypeName(), c.type);
    EXPECT_EQ(list.getNode(c.index)->stochastic, c.stochasticFlag);
    EXPECT_EQ(list.getNode(c.index)->name, list.getFactor(c.index)->getName());
    // getFactorCount here equals the matrix dimension: 3 for a, b, c; 2 once c is Constant; 4 once
    // k is Normal.
    ASSERT_EQ(list.getFactorCount(), static_cast<int>(c.matrix.size()));
    for (std::size_t i = 0; i < c.matrix.size(); ++i)
      for (std::size_t j = 0; j < c.matrix.size(); ++j)
        EXPECT_NEAR(list.getCorrelation(static_cast<int>(i), static_cast<int>(j)), c.matrix[i][j], 1e-7)
            << i << "," << j;
    // The tree link between a and b survives every edit.
    EXPECT_EQ(list.getNode(1)->parent, list.getNode(0));
    EXPECT_EQ(list.getNode(0)->children, std::vector<CorrelationNode*>({list.getNode(1)}));
    EXPECT_EQ(controller->isModified(), 1);
  }
}

// Under every method, changing b (correlated with a at 0.5) to Constant and then to Relation is
// refused, with one box for each try.
TEST_F(InputFactorsControllerTest, CorrelatedFactorCannotBecomeConstantUnderAnyMethod) {
  for (int method : {kDependenceTree, kImanConover, kNoCorrelation, kSteinSample}) {
    SCOPED_TRACE(method);
    FactorList source = correlatedList(method);
    auto controller = make(&source);
    dialogs.boxes.clear();
    // Each confirm after a type change is refused, and the editor that reopens takes the next
    // step; the final cancel ends the edit.
    script.steps = {changeType(kConstantFactor), confirm(), changeType(kRelationFactor), confirm(),
                    cancelPanel()};
    EXPECT_EQ(controller->modifyFactor(1), 0);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].message, "   Can't change to Constant\n or Relation a correlated factor");
    EXPECT_EQ(dialogs.boxes[0].title, "Error");
    // The refused edits leave b as a stochastic Normal.
    EXPECT_EQ(controller->getFactors().getFactor(1)->getTypeName(), "Normal");
    EXPECT_EQ(controller->getFactors().getNode(1)->stochastic, 1);
  }
}

// Deleting a, which has b as a child in the tree, is refused only under the dependence tree
// method; under the others a is removed together with its matrix row.
TEST_F(InputFactorsControllerTest, DeletionOfACorrelatedFactorRefusedUnderTheTreeOnly) {
  for (int method : {kDependenceTree, kImanConover, kNoCorrelation, kSteinSample}) {
    SCOPED_TRACE(method);
    FactorList source = correlatedList(method);
    auto controller = make(&source);
    const int deleted = controller->deleteFactor(0);
    // 0 under the tree method and 1 under the other three.
    EXPECT_EQ(deleted, method == kDependenceTree ? 0 : 1);
    const FactorList& list = controller->getFactors();
    if (deleted == 1) {
      EXPECT_EQ(namesOf(list), std::vector<std::string>({"b", "c", "k"}));
      EXPECT_EQ(list.getNode(0)->parent, nullptr);  // b became a root
      // With a gone, b and c are the first two stochastic factors, so their entry of -0.125 moves
      // to position (0, 1).
      EXPECT_NEAR(list.getCorrelation(0, 1), -0.125, 1e-7);
    } else {
      EXPECT_EQ(list.size(), 4);
      EXPECT_EQ(controller->isModified(), 0);
    }
    // An uncorrelated factor goes under every method.
    EXPECT_EQ(controller->deleteFactor(list.size() - 1), 1);
  }
}

// Renaming a factor through modify rewrites the formulas that use it; adding a factor never
// changes formulas.
TEST_F(InputFactorsControllerTest, RenameFixesFormulasOnModifyNotOnAdd) {
  FactorList source;
  addFactor(source, "Normal", "x");
  addFactor(source, "Uniform", "y");
  addRelation(source, "r", "x + 2 * y");
  auto controller = make(&source);
  const auto* relation = static_cast<const RelationFactor*>(controller->getFactors().getFactor(2));
  // references counts the uses of a name in the relation's formula.
  ASSERT_EQ(relation->references("x"), 1);
  script.steps = {rename("speed")};
  ASSERT_EQ(controller->modifyFactor(0), 1);
  relation = static_cast<const RelationFactor*>(controller->getFactors().getFactor(2));
  EXPECT_EQ(relation->references("speed"), 1);
  EXPECT_EQ(relation->references("x"), 0);
  EXPECT_EQ(relation->references("y"), 1);
  // Adding never touches formulas: the copy of the last factor (the relation) is renamed.
  script.steps = {rename("y2")};
  // The new factor is a copy of the last one, the relation r, confirmed as y2; r's formula still
  // uses speed and y.
  ASSERT_EQ(controller->newFactor(), 1);
  relation = static_cast<const RelationFactor*>(controller->getFactors().getFactor(2));
  EXPECT_EQ(relation->references("speed"), 1);
  EXPECT_EQ(relation->references("y"), 1);
}

// Dummy factors (from imported samples) refuse modify and inspect with a box and create no editor.
TEST_F(InputFactorsControllerTest, PlaceholdersHaveNoEditor) {
  FactorList source;
  addFactor(source, "Dummy", "imported");
  auto controller = make(&source);
  EXPECT_EQ(controller->modifyFactor(0), 0);
  // inspectFactor still returns 1 after showing its refusal box, unlike modifyFactor.
  EXPECT_EQ(controller->inspectFactor(0), 1);
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  for (const BoxRequest& box : dialogs.boxes) {
    EXPECT_EQ(box.message, "   Factors of imported samples cannot be edited or inspected");
    EXPECT_EQ(box.title, "Error");
  }
  EXPECT_TRUE(script.created.empty());
  // A new factor after a placeholder starts as a default Normal.
  script.steps = {confirm()};
  ASSERT_EQ(controller->newFactor(), 1);
  EXPECT_EQ(controller->getFactors().getFactor(1)->getTypeName(), "Normal");
  EXPECT_EQ(controller->getFactors().getFactor(0)->getTypeName(), "Dummy");
}

// In demo mode newFactor adds nothing and opens no editor, while modify and inspect still open
// editors.
TEST_F(InputFactorsControllerTest, DemoModeAddsNothingAndOpensEditorsInDemoForm) {
  FactorList source;
  addFactor(source, "Normal", "a");
  auto controller = make(&source, 1);
  script.steps = {confirm()};
  EXPECT_EQ(controller->newFactor(), 0);
  EXPECT_TRUE(script.created.empty());
  ASSERT_EQ(controller->modifyFactor(0), 1);
  // modifyFactor opens its editor with the demo flag 1.
  EXPECT_EQ(script.demoFlags, std::vector<int>({1}));
  controller->inspectFactor(0);
  // inspectFactor opens its editor with the demo flag 0.
  EXPECT_EQ(script.demoFlags, std::vector<int>({1, 0}));
  EXPECT_EQ(script.inspected, std::vector<std::string>({"a Normal"}));
}

// The correlation window's confirmed result, per method, from plain data.
TEST_F(InputFactorsControllerTest, InstallsTheCorrelationWindowsResult) {
  // Nodes are indexed by factor, so Constant k has node 1, and a is linked to c (node 3) with 0.3.
  FactorList base;
  addFactor(base, "Normal", "a");
  addFactor(base, "Constant", "k");
  addFactor(base, "Normal", "b");
  addFactor(base, "Normal", "c");
  link(base, 0, 3, 0.3);
  base.setSourceLabel("/data/mine.fac");
  base.setSteinFileName("ref.txt");
  // This matrix entry is between a and b, the first two stochastic factors.
  base.setCorrelation(0, 1, 0.2f);
  // Copies: c is a root now, b hangs below a with 0.7 and c below b with -0.4.
  std::vector<std::unique_ptr<CorrelationNode>> copies;
  // Unlinked copies with the base nodes' names and stochastic flags; hang then builds the window's
  // forest from them.
  for (int k = 0; k < 4; ++k)
    copies.push_back(std::make_unique<CorrelationNode>(base.getNode(k)->name, base.getNode(k)->stochastic));
  auto hang = [&](int parent, int child, double value) {
    copies[child]->parent = copies[parent].get();
    copies[child]->value = value;
    copies[parent]->children.push_back(copies[child].get());
  };
  hang(0, 2, 0.7);
  hang(2, 3, -0.4);
  CorrelationResult result;
  for (auto& copy : copies) result.nodes.push_back(copy.get());
  // Maps a copied node back to the list position it stands for, or -1 for a node not among the
  // copies.
  result.positionOf = [&](const CorrelationNode* node) {
    for (int k = 0; k < 4; ++k)
      if (copies[k].get() == node) return k;
    return -1;
  };
  // Unit diagonal, otherwise 0.1·(i+j): for example 0.1 at (0, 1) and 0.3 at (1, 2).
  result.value = [](int i, int j) { return i == j ? 1.0 : 0.1 * (i + j); };

  for (int method : {kDependenceTree, kImanConover, kNoCorrelation, kSteinSample}) {
    SCOPED_TRACE(method);
    // Each method installs into its own copy of base, so results cannot build on each other.
    FactorList list(base);
    std::vector<CorrelationNode*> before;
    // Kept to check that installing links the list's own nodes and does not take over the copies.
    for (int k = 0; k < 4; ++k) before.push_back(list.getNode(k));
    result.method = method;
    // The result's method, source label and Stein file name are checked next; the label and file
    // name must survive the install.
    installCorrelation(list, result);
    EXPECT_EQ(list.getCorrelationMethod(), method);
    EXPECT_EQ(list.getSourceLabel(), "/data/mine.fac");
    EXPECT_EQ(list.getSteinFileName(), "ref.txt");
    for (int k = 0; k < 4; ++k) EXPECT_EQ(list.getNode(k), before[k]);  // the list's own nodes
    // Under the tree method the forest follows the copies: c hangs under b rather than a, the a–c
    // link with 0.3 is gone, and k stays alone.
    if (method == kDependenceTree) {
      EXPECT_EQ(list.getNode(0)->children, std::vector<CorrelationNode*>({list.getNode(2)}));
      EXPECT_EQ(list.getNode(2)->parent, list.getNode(0));
      EXPECT_DOUBLE_EQ(list.getNode(2)->value, 0.7);
      EXPECT_EQ(list.getNode(3)->parent, list.getNode(2));
      EXPECT_DOUBLE_EQ(list.getNode(3)->value, -0.4);
      EXPECT_EQ(list.getNode(1)->parent, nullptr);
      EXPECT_TRUE(list.getNode(1)->children.empty());
      EXPECT_NEAR(list.getCorrelation(0, 1), 0.2, 1e-7);  // the matrix is kept
    } else {
      // The forest is left as it was.
      EXPECT_EQ(list.getNode(3)->parent, list.getNode(0));
      EXPECT_DOUBLE_EQ(list.getNode(3)->value, 0.3);
    }
    // Iman–Conover takes its matrix from result.value: (0, 1) = 0.1·1 = 0.1 and (1, 2) = 0.1·3 =
    // 0.3.
    if (method == kImanConover) {
      EXPECT_NEAR(list.getCorrelation(0, 1), 0.1, 1e-7);
      EXPECT_NEAR(list.getCorrelation(1, 2), 0.3, 1e-7);
      EXPECT_NEAR(list.getCorrelation(2, 2), 1.0, 1e-7);
    } else if (method != kDependenceTree) {
      EXPECT_NEAR(list.getCorrelation(0, 1), 0.2, 1e-7);
    }
  }
}

TEST_F(InputFactorsControllerTest, CorrelateMarksModifiedOnlyWhenConfirmed) {
  FactorList source;
  addFactor(source, "Normal", "a");
  addFactor(source, "Normal", "b");
  auto controller = make(&source);
  int answer = 0;
  // Stands in for the correlation window: it calls accept only when answer is 1 and returns
  // answer.
  controller->correlationWindow = [&](FactorList& list, QWidget*,
                                      const std::function<void(const CorrelationResult&)>& accept) {
    EXPECT_EQ(&list, &controller->getFactors());
    if (answer == 1) {
      CorrelationResult result;
      result.method = kImanConover;
      result.value = [](int i, int j) { return i == j ? 1.0 : -0.5; };
      accept(result);
    }
    return answer;
  };
  // An unconfirmed window returns 0 and changes neither the modified flag nor the method.
  EXPECT_EQ(controller->correlate(), 0);
  EXPECT_EQ(controller->isModified(), 0);
  EXPECT_EQ(controller->getFactors().getCorrelationMethod(), kNoCorrelation);
  answer = 1;
  EXPECT_EQ(controller->correlate(), 1);
  EXPECT_EQ(controller->isModified(), 1);
  EXPECT_EQ(controller->getFactors().getCorrelationMethod(), kImanConover);
  EXPECT_NEAR(controller->getFactors().getCorrelation(0, 1), -0.5, 1e-7);
}

TEST_F(InputFactorsControllerTest, FactorFilesAndTheirFailures) {
  const std::filesystem::path dir = testDirectory("pyxtar_input_factors");
  FactorList source = correlatedList(kImanConover);
  auto controller = make(&source);
  script.steps = {confirm()};
  // A fifth factor (noname1) is added, so the list is modified and the saved file holds five
  // factors.
  controller->newFactor();
  ASSERT_EQ(controller->isModified(), 1);

  // Save fails into a missing directory: 0, still modified, the reason in a box.
  MessageCapture messages;
  // The parent directory does not exist, so the file cannot be opened for output.
  const std::string unwritable = (dir / "missing" / "list.fac").string();
  EXPECT_EQ(controller->save(unwritable), 0);
  EXPECT_EQ(controller->isModified(), 1);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  // rfind with start position 0 returning 0 checks that the message begins with this text.
  EXPECT_EQ(dialogs.boxes[0].message.rfind("Error opening file for output", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(unwritable));

  const std::string good = (dir / "list.fac").string();
  ASSERT_EQ(controller->save(good), 1);
  EXPECT_EQ(controller->isModified(), 0);

  // Load: a missing file keeps the list; a good file replaces it; a truncated one keeps what
  // was read before the damage.
  auto reader = make();
  EXPECT_EQ(reader->load((dir / "none.fac").string()), 0);
  EXPECT_EQ(reader->lastError(), "Error opening factors file");
  // The error also reaches the message output captured by messages.
  EXPECT_EQ(messages.lines().back(), "Error opening factors file");
  ASSERT_EQ(reader->load(good), 1);
  EXPECT_EQ(namesOf(reader->getFactors()), namesOf(controller->getFactors()));
  EXPECT_EQ(reader->getFactors().getCorrelationMethod(), kImanConover);
  EXPECT_NEAR(reader->getFactors().getCorrelation(0, 2), 0.25, 1e-6);

  std::ifstream in(good, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string truncated = (dir / "truncated.fac").string();
  // Writes the file only up to the correlation section header; if that text were missing, find
  // gives npos and the whole text would be kept.
  std::ofstream(truncated, std::ios::binary) << text.substr(0, text.find("Correlation information"));
  EXPECT_EQ(reader->load(truncated), 0);
  // The load fails, yet the five factors read before the cut are kept and the list is not marked
  // as modified.
  EXPECT_EQ(reader->getFactors().size(), 5);
  EXPECT_EQ(reader->isModified(), 0);
  std::filesystem::remove_all(dir);
}

// setDefaultTruncations either stores both bounds and returns 1, or stores neither and returns 0.
TEST_F(InputFactorsControllerTest, DefaultTruncationsAreStoredTogetherOrNotAtAll) {
  // A valid starting pair, so the later checks compare against what was stored by the next call.
  EXPECT_EQ(InputFactorsController::setDefaultTruncations(0.001, 0.5), 1);
  // From 0.001 / 0.5 the pair 0.6 / 0.9 is valid and stored as a whole.
  EXPECT_EQ(InputFactorsController::setDefaultTruncations(0.6, 0.9), 1);
  EXPECT_DOUBLE_EQ(TruncatedFactor::getDefaultLeftTruncation(), 0.6);
  EXPECT_DOUBLE_EQ(TruncatedFactor::getDefaultRightTruncation(), 0.9);
  // Zero left, right of 1, equal bounds and reversed bounds: each one is refused and the stored
  // 0.6 / 0.9 stays.
  for (auto [left, right] : std::vector<std::pair<double, double>>{{0, 0.5}, {0.2, 1}, {0.4, 0.4}, {0.7, 0.3}}) {
    EXPECT_EQ(InputFactorsController::setDefaultTruncations(left, right), 0);
    EXPECT_DOUBLE_EQ(TruncatedFactor::getDefaultLeftTruncation(), 0.6);
    EXPECT_DOUBLE_EQ(TruncatedFactor::getDefaultRightTruncation(), 0.9);
  }
}

}  // namespace
}  // namespace pyxtar
