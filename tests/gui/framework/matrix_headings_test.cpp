// What a matrix shows besides its cells: column headings, the title of the corner where a title
// row meets a title column, and columns wide enough for every text.

#include "gui/framework/gadgets.h"
#include "tests/gui/framework/gui_test_support.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QImage>
#include <gtest/gtest.h>

namespace pyxtar {
namespace {

class MatrixHeadingsTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::testApplication(); }
};

// Whether the picture holds a red pixel (red text drawn in it, smoothed edges included).
bool holdsRed(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 160 && c.green() < 110 && c.blue() < 110) return true;
    }
  return false;
}

TEST_F(MatrixHeadingsTest, ColumnHeadingsAreShownButAreNoCells) {
  Matrix matrix;
  matrix.setColumnHeadings({"Lower bound", "Upper bound", "Weight"});
  matrix.reinitialize(3, 2);
  matrix.setNumber(0, 0, 0.5, nullptr);
  matrix.setNumber(2, 1, 1, nullptr);
  matrix.show();
  QApplication::processEvents();
  EXPECT_FALSE(matrix.horizontalHeader()->isHidden());
  ASSERT_NE(matrix.horizontalHeaderItem(1), nullptr);
  EXPECT_EQ(matrix.horizontalHeaderItem(1)->text(), "Upper bound");
  // The cells are the table's rows alone, row 0 included.
  EXPECT_EQ(matrix.rows(), 2);
  EXPECT_FALSE(matrix.isRowHidden(0));
  EXPECT_EQ(matrix.cellText(0, 0), "0.5");
  EXPECT_EQ(matrix.number(2, 1), 1.0);
  // Refilled, the table keeps its headings; without them the header goes.
  matrix.reinitialize(3, 5);
  ASSERT_NE(matrix.horizontalHeaderItem(2), nullptr);
  EXPECT_EQ(matrix.horizontalHeaderItem(2)->text(), "Weight");
  matrix.setColumnHeadings({});
  EXPECT_TRUE(matrix.horizontalHeader()->isHidden());
}

TEST_F(MatrixHeadingsTest, FittedColumnsShowLongNumbersWhole) {
  Matrix matrix;
  matrix.resize(240, 120);
  matrix.setColumnHeadings({"Lower bound", "Upper bound", "Weight"});
  matrix.reinitialize(3, 30);
  matrix.setFittedColumns(true);
  for (int row = 0; row < 30; ++row) {
    matrix.setNumber(0, row, row, nullptr);
    matrix.setNumber(1, row, row + 1, nullptr);
    matrix.setNumber(2, row, 1.0 / 30, nullptr);  // 0.03333333333333333
  }
  matrix.setNumber(1, 29, 2.718281828459045, nullptr);  // out of view at first
  matrix.show();
  QApplication::processEvents();
  const QFontMetrics metrics(matrix.font());
  for (int column = 0; column < 3; ++column) {
    int widest = metrics.horizontalAdvance(QString::fromStdString(matrix.columnHeading(column)));
    for (int row = 0; row < 30; ++row)
      widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(matrix.cellText(column, row))));
    EXPECT_GT(matrix.columnWidth(column), widest) << "column " << column;
  }
  // Short texts: the columns share the whole width.
  Matrix shortTexts;
  shortTexts.resize(400, 120);
  shortTexts.reinitialize(2, 1);
  shortTexts.setFittedColumns(true);
  shortTexts.setNumber(0, 0, 1, nullptr);
  shortTexts.setNumber(1, 0, 2, nullptr);
  shortTexts.show();
  QApplication::processEvents();
  EXPECT_EQ(shortTexts.columnWidth(0) + shortTexts.columnWidth(1), shortTexts.viewport()->width());
}

TEST_F(MatrixHeadingsTest, CornerShowsTheTitleOfTheTitleColumn) {
  Matrix matrix;
  matrix.resize(300, 200);
  matrix.reinitialize(3, 4);
  const QColor red(Qt::red);
  const char* const titles[] = {"Nr.", "x1", "x2"};
  for (int column = 0; column < 3; ++column) {
    matrix.setFilledLabel(column, 0, titles[column], Qt::white);
    matrix.setCellColours(column, 0, Qt::white, red);
  }
  for (int row = 1; row < 4; ++row) matrix.setLabel(0, row, std::to_string(row));
  matrix.setTitleRow(true);
  matrix.setTitleColumn(true);
  matrix.verticalHeader()->setFixedWidth(70);
  matrix.show();
  QApplication::processEvents();
  EXPECT_EQ(matrix.cornerTitle(), "Nr.");
  auto* corner = matrix.findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(corner, nullptr);
  ASSERT_TRUE(corner->isVisible());
  EXPECT_TRUE(holdsRed(corner->grab().toImage()));
  // The cell stays the table's: saved and read as row 0, column 0.
  EXPECT_EQ(matrix.cellText(0, 0), "Nr.");
  // Without a title column the corner has no title.
  matrix.setTitleColumn(false);
  EXPECT_EQ(matrix.cornerTitle(), "");
}

}  // namespace
}  // namespace pyxtar
