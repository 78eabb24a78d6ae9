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

  PrepConfiguration prep = testing::sampleFactors({"a", "b", "c"});
  InternalModel model;
  ScriptedDialogs dialogs;
  const PanelArgs args{"Link between model and sample factors",
                       "Link between model and sample factors", std::nullopt, nullptr};
};

TEST_F(LinkFactorsTest, MovesKeepTheTableAndTheModelInStep) {
  LinkFactorsPanel panel(prep, model, args);
  auto& table = *panel.gadget<Matrix>("MaLinks");
  EXPECT_EQ(column(table, 0), (std::vector<std::string>{"a", "b", "c"}));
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
    script.on(args.title, [](Panel& window) {
      auto& table = *window.gadget<Matrix>("MaLinks");
      table.setCurrentCell(0, 1);
      window.runCallback("scrollDown");
      window.runCallback("scrollDown");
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
  PrepConfiguration wider = testing::sampleFactors({"a", "b", "c", "d"});
  LinkFactorsPanel panel(wider, model, args);
  auto& table = *panel.gadget<Matrix>("MaLinks");
  EXPECT_EQ(table.rows(), 4);
  EXPECT_EQ(table.cellText(1, 3), "");
  table.setCurrentCell(2, 1);
  panel.runCallback("scrollDown");  // no input below the last one
  EXPECT_EQ(inputs(), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace pyxtar
