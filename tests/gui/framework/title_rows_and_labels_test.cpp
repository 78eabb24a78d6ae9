// Two frozen title rows of a matrix, point labels of a series, pictures on a chart, and one line of
// a saved table.
#include "gui/framework/chart.h"
#include "gui/framework/export.h"
#include "gui/framework/gadgets.h"
#include "tests/gui/framework/gui_test_support.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <cmath>

namespace pyxtar {
namespace {

class TitleRowsTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::testApplication(); }
};

TEST_F(TitleRowsTest, TwoTitleRowsStayAboveTheScrollingCells) {
  Matrix matrix;
  matrix.resize(300, 160);
  matrix.reinitialize(3, 40);
  matrix.setTitleRows(2);
  EXPECT_EQ(matrix.titleRows(), 2);
  matrix.setLabel(1, 0, "y");
  QPixmap picture(12, 12);
  picture.fill(Qt::red);
  matrix.setCellPicture(1, 1, picture);
  matrix.setLabel(0, 1, "SA");
  for (int row = 2; row < 40; ++row) matrix.setLabel(0, row, "x" + std::to_string(row));
  matrix.show();
  QApplication::processEvents();
  // Rows 0 and 1 stay cells (read and saved as such) and are drawn in the header.
  EXPECT_TRUE(matrix.isRowHidden(0));
  EXPECT_TRUE(matrix.isRowHidden(1));
  EXPECT_FALSE(matrix.isRowHidden(2));
  EXPECT_EQ(matrix.cellText(1, 0), "y");
  EXPECT_EQ(matrix.cellText(0, 1), "SA");
  EXPECT_TRUE(matrix.horizontalHeader()->isVisible());
  EXPECT_GE(matrix.horizontalHeader()->height(), 2 * matrix.verticalHeader()->defaultSectionSize());
  // Scrolled to the end, the header still shows the two rows: its picture is on screen.
  matrix.verticalScrollBar()->setValue(matrix.verticalScrollBar()->maximum());
  QApplication::processEvents();
  const QImage image = matrix.grab().toImage();
  const QRect header = matrix.horizontalHeader()->geometry();
  bool red = false;
  for (int x = header.left(); x < header.right() && !red; ++x)
    for (int y = header.top(); y < header.bottom() && !red; ++y) red = image.pixelColor(x, y) == QColor(Qt::red);
  EXPECT_TRUE(red);
  // One title row again: the ordinary header.
  matrix.setTitleRows(1);
  EXPECT_EQ(matrix.titleRows(), 1);
  EXPECT_FALSE(matrix.isRowHidden(1));
  EXPECT_EQ(matrix.horizontalHeaderItem(1)->text(), "y");
  matrix.setTitleRows(0);
  EXPECT_FALSE(matrix.isRowHidden(0));
}

TEST_F(TitleRowsTest, PointLabelsAndPicturesOnACharts) {
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  SeriesChart dots;
  dots.kind = SeriesChart::Kind::Scatter;
  dots.data = {{1, 1}, {std::nan(""), 2}};
  dots.pointLabels = {"WWWW", "hidden"};
  dots.mapping = ValueMapping{20, 180, 40, 40};
  PictureGraphic picture;
  picture.at = QPointF(150, 10);
  picture.picture = QPixmap(8, 8);
  picture.picture.fill(Qt::green);
  {
    QPainter painter(&image);
    dots.draw(painter);
    picture.draw(painter);
  }
  // The label's box has its top-left corner on the point (60, 140).
  bool ink = false;
  for (int x = 62; x < 110 && !ink; ++x)
    for (int y = 141; y < 155 && !ink; ++y) ink = image.pixelColor(x, y) == QColor(Qt::black);
  EXPECT_TRUE(ink);
  EXPECT_EQ(image.pixelColor(154, 14), QColor(Qt::green));
  EXPECT_EQ(picture.boundingBox(), QRectF(150, 10, 8, 8));
}

TEST_F(TitleRowsTest, TableRowText) {
  EXPECT_EQ(tableRowText({"", "Mu", std::string(22, 'n')}),
            std::string(20, ' ') + "\t" + std::string(18, ' ') + "Mu\t" + std::string(22, 'n') + "\t\n");
  EXPECT_EQ(tableRowText({}), "\n");
}

}  // namespace
}  // namespace pyxtar
