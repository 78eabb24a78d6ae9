// The link factors window: moving model inputs beside the sample factors, its edges and refusals,
// and what the model holds after ok or cancel.

#include "gui/framework/gadgets.h"
#include "gui/model/link_factors.h"
#include "study/internal_model.h"
#include "tests/gui/model/model_test_support.h"

namespace pyxtar {
namespace {

using testing::ModalScript;

class LinkFactorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    for (const char* name : {"c", "a", "b"}) ASSERT_EQ(model.addFactor(name), 1);
    ASSERT_EQ(model.addExpression(0, "y", "a+2*b+3*c", 1), 1);
  }
  std::vector<std::string> inputs() {
    std::vector<std::string> names;
    for (int i = 0; i < model.getFactorCount(); ++i) names.push_back(model.getFactorName(i));
    return names;
  }
  static std::vector<std::string> column(Matrix& table, int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < table.rows(); ++row) texts.push_back(table.cellText(column, row));
    return texts;
  }

  // Sample factors whose names are not the inputs': the window pairs by place.
  PrepConfiguration prep = testing::sampleFactors({"s1", "s2", "s3"});
  InternalModel model;
  ScriptedDialogs dialogs;
  const PanelArgs args{"Link between model and sample factors",
                       "Link between model and sample factors", std::nullopt, nullptr};
};

TEST_F(LinkFactorsTest, MovesKeepTheTableAndTheModelInStep) {
  LinkFactorsPanel panel(prep, model, args);
  auto& table = *panel.gadget<Matrix>("MaLinks");
  EXPECT_EQ(column(table, 0), (std::vector<std::string>{"s1", "s2", "s3"}));
  EXPECT_EQ(column(table, 1), (std::vector<std::string>{"c", "a", "b"}));

  table.setCurrentCell(0, 1);
  for (int i = 0; i < 3; ++i) panel.runCallback("scrollDown");  // the last press is at the edge
  EXPECT_EQ(inputs(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(column(table, 1), inputs());
  EXPECT_EQ(table.firstSelectedCell(), std::make_pair(1, 2));  // the edge keeps the selection
  for (int i = 0; i < 3; ++i) panel.runCallback("scrollUp");
  EXPECT_EQ(inputs(), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(column(table, 1), inputs());
  EXPECT_EQ(table.firstSelectedCell(), std::make_pair(1, 0));
  EXPECT_TRUE(dialogs.boxes.empty());
  // The expression names its inputs, so it follows them.
  EXPECT_EQ(std::string(model.getExpressionText(0)), "a+2*b+3*c");
}

TEST_F(LinkFactorsTest, AMoveNeedsASelectedModelInput) {
  LinkFactorsPanel panel(prep, model, args);
  auto& table = *panel.gadget<Matrix>("MaLinks");
  panel.runCallback("scrollDown");
  table.setCurrentCell(1, 0);  // a sample factor
  panel.runCallback("selectElem");
  EXPECT_FALSE(table.firstSelectedCell());
  panel.runCallback("scrollUp");
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  for (const BoxRequest& box : dialogs.boxes) {
    EXPECT_EQ(box.message, "No model factor selected");
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.placement, Placement::Mouse);
  }
  EXPECT_EQ(inputs(), (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(LinkFactorsTest, OkKeepsTheOrderCancelAndTheCloseBoxReportZero) {
  {
    ModalScript script;
    script.on(args.title, [this](Panel& window) {
      auto& table = *window.gadget<Matrix>("MaLinks");
      table.setCurrentCell(0, 1);
      window.runCallback("scrollDown");
      window.runCallback("scrollDown");
      dialogs.answerBox(true);  // the pairs of different names
      window.runCallback("ok");
    });
    EXPECT_EQ(runLinkFactors(nullptr, prep, model, args.title), 1);
  }
  // Input i is the name shown in row i: the sample's column i feeds it.
  EXPECT_EQ(inputs(), (std::vector<std::string>{"a", "b", "c"}));
  {
    ModalScript script;
    script.on(args.title, [](Panel& window) { window.close(); });
    EXPECT_EQ(runLinkFactors(nullptr, prep, model, args.title), 0);
  }
  // More sample factors than inputs: one row per sample factor.
  PrepConfiguration wider = testing::sampleFactors({"s1", "s2", "s3", "s4"});
  LinkFactorsPanel panel(wider, model, args);
  auto& table = *panel.gadget<Matrix>("MaLinks");
  EXPECT_EQ(table.rows(), 4);
  EXPECT_EQ(table.cellText(1, 3), "");
  table.setCurrentCell(2, 1);
  panel.runCallback("scrollDown");  // no input below the last one
  EXPECT_EQ(inputs(), (std::vector<std::string>{"a", "b", "c"}));
}

// Inputs all named as the sample's factors open each beside its namesake (the model copy takes
// that order); otherwise the window pairs by place.
TEST_F(LinkFactorsTest, InputsNamedAsTheSampleFactorsOpenBesideThem) {
  struct Case {
    const char* name;
    std::vector<std::string> sample, inputs;
  };
  const std::vector<Case> cases = {
      {"same names, another order", {"b", "a", "c"}, {"b", "a", "c"}},
      {"same names, the model's order", {"c", "a", "b"}, {"c", "a", "b"}},
      {"one name not the sample's", {"a", "b", "x"}, {"c", "a", "b"}},
      {"more sample factors", {"a", "b", "c", "d"}, {"c", "a", "b", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InternalModel copy(model);
    PrepConfiguration sample = testing::sampleFactors(c.sample);
    LinkFactorsPanel panel(sample, copy, args);
    auto& table = *panel.gadget<Matrix>("MaLinks");
    EXPECT_EQ(column(table, 0), c.sample);
    EXPECT_EQ(column(table, 1), c.inputs);
    for (int i = 0; i < copy.getFactorCount(); ++i) EXPECT_EQ(copy.getFactorName(i), c.inputs[i]);
    EXPECT_EQ(std::string(copy.getExpressionText(0)), "a+2*b+3*c");
    std::vector<double> out(1);
    std::vector<double> in(3);
    for (int i = 0; i < 3; ++i) in[i] = c.inputs[i] == "a" ? 1 : c.inputs[i] == "b" ? 10 : 100;
    ASSERT_EQ(copy.evaluate(in, out), 1);
    EXPECT_EQ(out[0], 321.0);  // every input still takes its own value
  }
}

// OK says the rows that pair two different names; No keeps the window as it is, Yes closes it.
TEST_F(LinkFactorsTest, OkSaysThePairsOfDifferentNames) {
  PrepConfiguration sample = testing::sampleFactors({"a", "b", "c"});
  LinkFactorsPanel panel(sample, model, args);
  panel.show();
  EXPECT_EQ(inputs(), (std::vector<std::string>{"a", "b", "c"}));
  panel.runCallback("ok");  // paired by name: nothing to say
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(panel.result(), 1);
  EXPECT_FALSE(panel.isVisible());

  panel.show();
  panel.gadget<Matrix>("MaLinks")->setCurrentCell(0, 1);
  panel.runCallback("scrollDown");  // b, a, c beside a, b, c
  dialogs.answerBox(false);
  panel.runCallback("ok");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Question);
  EXPECT_EQ(dialogs.boxes[0].message,
            "Model input b takes the values of sample factor a.\n"
            "Model input a takes the values of sample factor b.\nKeep these pairs?");
  EXPECT_TRUE(panel.isVisible());
  dialogs.answerBox(true);
  panel.runCallback("ok");
  EXPECT_FALSE(panel.isVisible());
  EXPECT_EQ(panel.result(), 1);
  EXPECT_EQ(inputs(), (std::vector<std::string>{"b", "a", "c"}));
}

}  // namespace
}  // namespace pyxtar
