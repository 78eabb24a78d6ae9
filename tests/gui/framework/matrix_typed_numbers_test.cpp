// A number cell of a matrix takes the value typed into it, refuses text that is no finite number,
// and shows round-trip values exactly; Ctrl+A in it selects its text, as in a text box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cmath>

#include "gui/framework/gadgets.h"
#include "tests/gui/framework/gui_test_support.h"

namespace pyxtar {
namespace {

TEST(MatrixTypedNumbers, TypedTextBecomesTheValueOrIsRefused) {
  testing::testApplication();
  Matrix matrix;
  matrix.reinitialize(2, 1);
  matrix.setNumber(0, 0, 1.0 / 3, nullptr);
  EXPECT_EQ(matrix.cellText(0, 0), "0.3333333333333333");
  EXPECT_EQ(*matrix.number(0, 0), 1.0 / 3);
  matrix.setNumber(1, 0, 2.5);
  struct Case {
    const char* typed;
    double value;
    const char* shown;
  };
  const Case cases[] = {{"4.25", 4.25, "4.25"}, {"1e-3", 1e-3, "1e-3"},  {"abc", 1e-3, "0.001"},
                        {"", 1e-3, "0.001"},    {"inf", 1e-3, "0.001"}, {"nan", 1e-3, "0.001"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    matrix.item(0, 1)->setText(k.typed);
    EXPECT_EQ(*matrix.number(1, 0), k.value);
    EXPECT_EQ(matrix.cellText(1, 0), k.shown);
  }
  // A value set by the program is not taken for a typed one.
  matrix.setNumber(1, 0, std::exp(1.0), "%g");
  EXPECT_EQ(*matrix.number(1, 0), std::exp(1.0));
  EXPECT_EQ(matrix.cellText(1, 0), "2.71828");
}

TEST(MatrixTypedNumbers, CtrlAInANumberCellSelectsItsTextNotEveryCell) {
  // Clicked, Ctrl+A, typed: in a number cell that keys can edit the typed number replaces the cell's
  // and only the clicked cell is selected; elsewhere Ctrl+A still selects every cell.
  testing::testApplication();
  enum class Cell { Number, Label, ReadOnlyNumber };
  struct Case {
    const char* what;
    Cell cell;
    bool keysEdit;  // the matrix lets keys edit its cells
    int selected;   // cells selected after Ctrl+A and the typing
    const char* shown;  // the clicked cell's text then
  };
  const Case cases[] = {
      {"number cell", Cell::Number, true, 1, "7"},
      {"label cell", Cell::Label, true, 6, "7"},
      {"read-only number cell", Cell::ReadOnlyNumber, true, 6, "0.5"},
      {"matrix that keys cannot edit", Cell::Number, false, 6, "0.5"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Matrix matrix;
    matrix.reinitialize(2, 3);
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 2; ++column) matrix.setNumber(column, row, 0.5, nullptr);
    if (k.cell == Cell::Label) matrix.setLabel(1, 1, "0.5");
    if (k.cell == Cell::ReadOnlyNumber) matrix.setCellEditable(1, 1, false);
    if (!k.keysEdit) matrix.setEditTriggers(QAbstractItemView::NoEditTriggers);
    matrix.show();
    QApplication::setActiveWindow(&matrix);
    const QModelIndex clicked = matrix.model()->index(1, 1);
    QTest::mouseClick(matrix.viewport(), Qt::LeftButton, {}, matrix.visualRect(clicked).center());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    if (k.cell == Cell::Number && k.keysEdit) {
      auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      ASSERT_NE(editor, nullptr);
      EXPECT_EQ(editor->selectedText(), "0.5");
    }
    QTest::keyClicks(QApplication::focusWidget(), "7");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();  // the cell takes the typed text once its editor closes
    EXPECT_EQ(matrix.selectionModel()->selectedIndexes().size(), k.selected);
    EXPECT_TRUE(matrix.selectionModel()->isSelected(clicked));
    EXPECT_EQ(matrix.cellText(1, 1), k.shown);
  }
}

}  // namespace
}  // namespace pyxtar
