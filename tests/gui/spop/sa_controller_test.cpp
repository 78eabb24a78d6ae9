// The sensitivity analysis controller over small engine-made studies: when it computes, which
// window it opens, the shown lists and their component choice, index kinds and the level.
#include <gtest/gtest.h>

#include "analysis/fast_result.h"
#include "gui/framework/dialogs.h"
#include "gui/framework/message_output.h"
#include "gui/framework/panel.h"
#include "gui/spop/sa_controller.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/spop/spop_fixture.h"

namespace pyxtar {
namespace {

using testing::makeSaStudy;
using testing::SaDesign;

class SaControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { pyxtar::testing::testApplication(); }
  ScriptedDialogs dialogs;
};

// A creator that records which row made a window, and no window at all.
struct CreatorSpy {
  std::vector<std::string> names;
  std::vector<SaWindowCreator> saved;
  CreatorSpy() {
    for (SaWindowRow& row : saWindowTable()) {
      saved.push_back(row.create);
      row.create = [this](const SaWindowArgs& args) {
        names.push_back(args.panelName);
        return std::unique_ptr<Panel>();
      };
    }
  }
  ~CreatorSpy() {
    for (std::size_t i = 0; i < saved.size(); ++i) saWindowTable()[i].create = saved[i];
  }
};

TEST_F(SaControllerTest, ComputesOnceUntilTheSelectionChanges) {
  auto study = makeSaStudy(SaDesign::Standard);
  {
    SaController sa(*study, nullptr, 0);
    ASSERT_EQ(sa.isComputed(), 1);
  }
  EXPECT_EQ(study->getSpop().isModified(), 0);
  // Mark the stored result: a second run without changes must show it unchanged.
  auto* computed = dynamic_cast<StandardResult*>(study->getSpop().getResult());
  ASSERT_NE(computed, nullptr);
  testing::ChosenStandardResult marked(*computed);
  marked.set(0, 0, 0, 0, 0.123);
  study->getSpop().setResult(&marked);
  study->getSpop().setModified(0);
  {
    SaController sa(*study, nullptr, 0);
    EXPECT_DOUBLE_EQ(sa.getStandardIndexes(0)[0], 0.123);
  }
  study->getSpop().addSelected("y3");
  {
    SaController sa(*study, nullptr, 0);
    ASSERT_EQ(sa.isComputed(), 1);
    EXPECT_NE(sa.getStandardIndexes(0)[0], 0.123);
    EXPECT_EQ(sa.outputShown.size(), 3u);
    EXPECT_EQ(sa.outputs.getColumnCount(), 3);
  }
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(SaControllerTest, WindowRowByMethodCodeAndFastMode) {
  struct Case {
    int code, mode;
    const char* panel;
  };
  const Case cases[] = {{0, 0, "FastSA"},  {0, 1, "FastSATO"}, {0, 2, "FastSATO"},
                        {1, -1, "StdSA"},  {2, -1, "StdSA"},   {3, -1, "StdSA"},
                        {5, -1, "StdSA"},  {4, -1, "MorrisSA"}, {6, -1, "Importance Measures"},
                        {7, -1, "Sobol Indices"}};
  for (const Case& c : cases) {
    SaWindowRow* row = findSaWindowRow(c.code, c.mode);
    ASSERT_NE(row, nullptr) << c.code;
    EXPECT_EQ(row->panelName, c.panel) << c.code << " " << c.mode;
  }
  EXPECT_EQ(findSaWindowRow(8, -1), nullptr);

  CreatorSpy spy;
  for (SaDesign design : {SaDesign::Standard, SaDesign::FastClassic, SaDesign::FastGroups, SaDesign::RepLatin}) {
    auto study = makeSaStudy(design);
    SaController sa(*study, nullptr, 0);
    EXPECT_EQ(sa.isComputed(), 1);
  }
  EXPECT_EQ(spy.names, (std::vector<std::string>{"StdSA", "FastSA", "FastSATO", "Importance Measures"}));
}

TEST_F(SaControllerTest, AnEmptyRowOpensNothingAndSaysSo) {
  SaWindowRow* row = findSaWindowRow(5, -1);
  SaWindowCreator saved = row->create;
  row->create = nullptr;
  MessageCapture messages;
  auto study = makeSaStudy(SaDesign::Standard);
  SaController sa(*study, nullptr, 0);
  row->create = saved;
  EXPECT_EQ(sa.isComputed(), 1);
  EXPECT_EQ(sa.panel, nullptr);
  EXPECT_EQ(sa.showPanel(), 0);
  EXPECT_EQ(messages.lines().size(), 1u);
}

TEST_F(SaControllerTest, InitialShownListsHoldTheStochasticEntries) {
  CreatorSpy spy;
  {
    // x1, k (Constant), x2, x3, r (Relation)
    auto study = makeSaStudy(SaDesign::Standard);
    SaController sa(*study, nullptr, 0);
    EXPECT_EQ(sa.shownFactors, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(sa.factorShown, (std::vector<int>{1, 0, 1, 1, 0}));
    EXPECT_EQ(sa.shownOutputs, (std::vector<int>{0, 1}));
    EXPECT_EQ(sa.getFactorCount(), 0);
    EXPECT_FALSE(sa.getFactorName(0));
    EXPECT_EQ(sa.getEntryType(1), kConstantEntry);
    EXPECT_EQ(sa.getEntryType(4), kRelationEntry);
    EXPECT_EQ(sa.getEntryType(5), -1000);
    EXPECT_EQ(sa.getEntryType(-1), -1000);
  }
  {
    // The design on groups: the group first, then the ungrouped factors in list order.
    auto study = makeSaStudy(SaDesign::FastGroups);
    SaController sa(*study, nullptr, 0);
    ASSERT_EQ(sa.getFactorCount(), 3);
    EXPECT_EQ(sa.getFactorName(0), "G12");
    EXPECT_EQ(sa.getFactorName(1), "k");
    EXPECT_EQ(sa.getFactorName(2), "x3");
    EXPECT_FALSE(sa.getFactorName(3));
    EXPECT_EQ(sa.shownFactors, (std::vector<int>{0, 2}));
    EXPECT_EQ(sa.getFirstOrderIndexes(0).size(), 4u);  // room for every factor too
    EXPECT_TRUE(sa.getFirstOrderIndexes(2).empty());   // no such output
    EXPECT_TRUE(sa.getStandardIndexes(0).empty());     // another method
    EXPECT_TRUE(sa.getImportanceValues(0).empty());
    ComponentChoice choice = sa.buildChoice(false);
    ASSERT_EQ(choice.factors.selected.size(), 2u);
    EXPECT_EQ(choice.factors.selected[0], (ComponentItem{"G12", 0}));
    EXPECT_EQ(choice.factors.selected[1], (ComponentItem{"x3", 2}));
    EXPECT_TRUE(choice.factors.available.empty());  // the constant is never offered
  }
}

TEST_F(SaControllerTest, ComponentChoiceRebuildsTheListsInItsOrder) {
  CreatorSpy spy;
  auto study = makeSaStudy(SaDesign::Standard, {"y1", "y2", "y3"});
  SaController sa(*study, nullptr, 0);
  ComponentChooser saved = componentChooser();
  int calls = 0;
  componentChooser() = [&](QWidget*, ComponentChoice& choice) {
    if (++calls == 1) {
      EXPECT_EQ(choice.outputs.selected.size(), 3u);
    }
    // outputs: y3 then y1; factors: x3 then x1
    choice.outputs.selected = {{"y3", 2}, {"y1", 0}};
    choice.outputs.available = {{"y2", 1}};
    choice.factors.selected = {{"x3", 3}, {"x1", 0}};
    choice.factors.available = {{"x2", 2}};
    return calls == 1 ? 1 : 0;
  };
  EXPECT_EQ(sa.selectComponents(), 1);
  EXPECT_EQ(sa.shownOutputs, (std::vector<int>{2, 0}));
  EXPECT_EQ(sa.outputShown, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(sa.shownFactors, (std::vector<int>{3, 0}));
  EXPECT_EQ(sa.factorShown, (std::vector<int>{1, 0, 0, 1, 0}));
  // Cancel changes nothing.
  EXPECT_EQ(sa.selectComponents(), 0);
  EXPECT_EQ(sa.shownOutputs, (std::vector<int>{2, 0}));
  EXPECT_EQ(sa.shownFactors, (std::vector<int>{3, 0}));
  componentChooser() = saved;

  // Two outputs of the same label stay two items (a name is selected once: the second output is
  // another expression of the same values).
  study->getSpop().addSelected("y1 * 1");
  SaController twice(*study, nullptr, 0);
  ComponentChoice choice = twice.buildChoice(false);
  choice.outputs.selected = {{"y1", 3}, {"y1", 0}};
  twice.applyChoice(choice, false);
  EXPECT_EQ(twice.shownOutputs, (std::vector<int>{3, 0}));

  // Without a chooser: one message line and 0.
  componentChooser() = nullptr;
  MessageCapture messages;
  EXPECT_EQ(twice.selectComponents(), 0);
  EXPECT_EQ(messages.lines().size(), 1u);
  componentChooser() = saved;
}

TEST_F(SaControllerTest, IndexKindsAndSignificanceLevel) {
  CreatorSpy spy;
  auto study = makeSaStudy(SaDesign::Standard);
  SaController sa(*study, nullptr, 0);
  for (int kind : {7, -1, 100}) {
    EXPECT_EQ(sa.setIndexKind(kind), 0);
    EXPECT_EQ(sa.indexKind, 0);
    EXPECT_EQ(SaController::getIndexKindName(kind), "ERROR");
  }
  const char* names[] = {"PEAR", "SPEA", "PCC", "PRCC", "SRC", "SRRC", "Smirnov"};
  for (int kind = 0; kind < 7; ++kind) EXPECT_EQ(SaController::getIndexKindName(kind), names[kind]);
  EXPECT_EQ(sa.setIndexKind(6), 1);
  EXPECT_EQ(sa.getStandardIndexes(0), sa.getStandardValues(0, 6, 0));
  EXPECT_EQ(sa.getSignificanceFlags(0), sa.getStandardValues(0, 6, 2));

  EXPECT_FLOAT_EQ(sa.getAlpha(), 0.95f);
  EXPECT_EQ(sa.setAlpha(0.95f), 0);
  EXPECT_EQ(sa.setAlpha(0.9f), 1);
  // The decimal level is stored, not its single-precision neighbour.
  EXPECT_EQ(sa.standardResult()->getAlpha(), 0.9);
  EXPECT_EQ(sa.setAlpha(0.9f), 0);
}

TEST_F(SaControllerTest, OutputsThatCannotBeComputedStopTheAnalysis) {
  CreatorSpy spy;
  auto study = makeSaStudy(SaDesign::Standard, {"y1", "nothing_of_that_name * 2"});
  ASSERT_EQ(study->getSpop().getResult(), nullptr);
  SaController sa(*study, nullptr, 0);
  EXPECT_EQ(sa.isComputed(), 0);
  EXPECT_EQ(sa.panel, nullptr);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].title, "Error");
  EXPECT_EQ(dialogs.boxes[0].message, study->getModel().getErrorText());
  EXPECT_FALSE(dialogs.boxes[0].message.empty());
  // The section is as it was.
  EXPECT_EQ(study->getSpop().getResult(), nullptr);
  EXPECT_EQ(study->getSpop().isModified(), 1);
  EXPECT_TRUE(spy.names.empty());
}

TEST_F(SaControllerTest, AnEmptySelectionOpensNothing) {
  CreatorSpy spy;
  auto study = makeSaStudy(SaDesign::Standard, {});
  SaController sa(*study, nullptr, 0);
  EXPECT_EQ(sa.isComputed(), 0);
  EXPECT_TRUE(spy.names.empty());
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(SaControllerTest, ARefusedComputationShowsTheResultsText) {
  CreatorSpy spy;
  // Three runs for three stochastic factors: the standard result refuses.
  auto study = makeSaStudy(SaDesign::Standard, {"y1"}, testing::defaultSaModel, 3);
  SaController sa(*study, nullptr, 0);
  EXPECT_EQ(sa.isComputed(), 0);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  ASSERT_NE(study->getSpop().getResult(), nullptr);
  EXPECT_EQ(dialogs.boxes[0].title, "Error");
  EXPECT_EQ(dialogs.boxes[0].message, study->getSpop().getResult()->getErrorText());
  EXPECT_TRUE(spy.names.empty());
  EXPECT_EQ(study->getSpop().isModified(), 1);
}

// A selected output that is not a finite number in one run (log of 0 here) stops the analysis of
// every design with the result's message naming the run and the output; no window opens.
TEST_F(SaControllerTest, AnOutputThatIsNotAFiniteNumberStopsTheAnalysis) {
  for (SaDesign design : {SaDesign::Standard, SaDesign::FastClassic, SaDesign::FastExtended, SaDesign::FastGroups,
                          SaDesign::RepLatin}) {
    SCOPED_TRACE(static_cast<int>(design));
    dialogs.boxes.clear();
    CreatorSpy spy;
    int run = 0;
    auto model = [&run](double x1, double x2, double x3) {
      std::vector<double> y = testing::defaultSaModel(x1, x2, x3);
      y[2] = run++ == 6 ? 0.0 : 1.0 + x1;
      return y;
    };
    auto study = makeSaStudy(design, {"y1", "log(y3)"}, model);
    SaController sa(*study, nullptr, 0);
    EXPECT_EQ(sa.isComputed(), 0);
    EXPECT_TRUE(spy.names.empty());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Error");
    // Named as the selection writes it, in its run as the model output file labels it (from 0).
    EXPECT_EQ(dialogs.boxes[0].message,
              "The value of log(y3) in run 6 is not a finite number:\n no sensitivity analysis can use it.");
    EXPECT_EQ(study->getSpop().isModified(), 1);
  }
}

}  // namespace
}  // namespace pyxtar
