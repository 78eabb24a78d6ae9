// The factor tables of the factors window and of the factor overview, used from the keyboard: the
// row that shows the focus frame is the row the commands act on.

#include "gui/framework/gadgets.h"
#include "gui/prep/factors/input_factors_controller.h"
#include "gui/prep/factors/input_factors_panel.h"
#include "gui/prep/main/vis_input_factors.h"
#include "tests/gui/prep/prep_main_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QItemSelectionModel>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace pyxtar {
namespace {

using namespace prepmain_testing;

class FactorTablesFocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testApplication();
    resetNonameCounter();
    TruncatedFactor::resetDefaultTruncations();
  }
  ScriptedDialogs dialogs;
  EditorScript script;
};

// The row with the focus frame (the current cell); none without a current cell.
std::optional<int> frameRow(const Matrix& table) {
  if (!table.currentIndex().isValid()) return std::nullopt;
  return table.currentIndex().row();
}

std::optional<int> selectedRow(const Matrix& table) {
  const auto cell = table.firstSelectedCell();
  if (!cell) return std::nullopt;
  return cell->second;
}

// Shows the window and presses Tab until the table has the keyboard focus, as a user does.
void tabIntoTable(Panel& window, Matrix& table) {
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  for (int presses = 0; presses < 30 && !table.hasFocus(); ++presses) {
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused != nullptr ? focused : &window, Qt::Key_Tab);
  }
  ASSERT_TRUE(table.hasFocus());
}

TEST_F(FactorTablesFocusTest, TheFramedRowIsTheSelectedOneAndTheOneInspected) {
  FactorList factors;
  addFactor(factors, "Normal", "a");
  addFactor(factors, "Uniform", "b");
  addFactor(factors, "Beta", "c");
  const std::vector<std::string> inspected = {"a Normal", "b Uniform", "c Beta"};

  struct Case {
    const char* label;
    std::function<Panel&()> open;
    int firstRow;  // the table row of the first factor
  };
  std::unique_ptr<InputFactorsController> factorsWindow;
  std::unique_ptr<VisInputFactorsController> overview;
  const Case cases[] = {
      {"factors window",
       [&]() -> Panel& {
         factorsWindow = std::make_unique<InputFactorsController>(factors, nullptr, 0);
         factorsWindow->factorControllers = script.factory();
         factorsWindow->panel().fillTable();
         return factorsWindow->panel();
       },
       0},
      {"factor overview",
       [&]() -> Panel& {
         overview = std::make_unique<VisInputFactorsController>(&factors, nullptr);
         overview->factorControllers = script.factory();
         overview->panel().fillTable();
         return overview->panel();
       },
       1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    script.inspected.clear();
    Panel& window = k.open();
    Matrix& table = *window.gadget<Matrix>("MaFactors");
    auto* inspect = window.gadget<QAbstractButton>("BVisualize");
    ASSERT_NE(inspect, nullptr);
    tabIntoTable(window, table);

    // Inspect takes the framed factor: straight after the Tab, and each time the user comes back
    // to the table with the keyboard and moves down.
    std::vector<std::string> expected;
    for (int downs = 0; downs < 3; ++downs) {
      SCOPED_TRACE(downs);
      if (!table.hasFocus()) {
        table.setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
      }
      for (int i = 0; i < downs; ++i) QTest::keyClick(&table, Qt::Key_Down);
      const std::optional<int> framed = frameRow(table);
      ASSERT_TRUE(framed.has_value());
      if (downs == 0) { EXPECT_EQ(framed, k.firstRow); }
      EXPECT_EQ(selectedRow(table), framed);
      expected.push_back(inspected.at(static_cast<std::size_t>(*framed - k.firstRow)));
      QTest::mouseClick(inspect, Qt::LeftButton);
      for (const BoxRequest& box : dialogs.boxes) ADD_FAILURE() << box.message;
      dialogs.boxes.clear();
      // Afterwards the frame, if any, still stands on a selected row.
      if (frameRow(table)) { EXPECT_EQ(selectedRow(table), frameRow(table)); }
    }
    EXPECT_EQ(script.inspected, expected);
    // The arrow keys move both.
    table.setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    table.setCurrentCell(k.firstRow, 0);
    QTest::keyClick(&table, Qt::Key_Down);
    EXPECT_EQ(frameRow(table), k.firstRow + 1);
    EXPECT_EQ(selectedRow(table), k.firstRow + 1);
    QTest::keyClick(&table, Qt::Key_Up);
    EXPECT_EQ(frameRow(table), k.firstRow);
    EXPECT_EQ(selectedRow(table), k.firstRow);
    window.hide();
  }
}

}  // namespace
}  // namespace pyxtar
