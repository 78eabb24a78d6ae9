// The chart helpers of the result windows: value ranges, number formats, the index graph on a
// chart page, its legend, the pie and the printable copy.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QApplication>
#include <QGridLayout>
#include <QImage>

#include <cmath>
#include <limits>

#include "gui/framework/gadgets.h"
#include "gui/spop/index_charts.h"
#include "platform/number_format.h"
#include "tests/gui/framework/gui_test_support.h"

namespace pyxtar {
namespace {

TEST(IndexRange, WidensAsTheResultWindowsDo) {
  struct Case {
    std::vector<double> values;
    NegativeMinimum rule;
    double lower, upper;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      // FAST first-order graph
      {{0.2, 0.5}, NegativeMinimum::Formula, 0.1393, 0.587},
      {{-0.1, 0.5}, NegativeMinimum::Formula, -0.1604, 0.614},
      // importance measures
      {{0.1, 0.3, 0.6}, NegativeMinimum::Formula, 0.0273, 0.717},
      {{0.02, 0.5}, NegativeMinimum::Formula, -0.04052, 0.6032},
      // standard graph
      {{0.2, 0.8}, NegativeMinimum::TenthOfSpan, 0.103, 0.95},
      {{0.05, 0.9}, NegativeMinimum::TenthOfSpan, -0.05895, 1.0845},
      {{0.0, 0.5}, NegativeMinimum::TenthOfSpan, -0.0605, 0.605},
      {{-0.5, 0.3}, NegativeMinimum::TenthOfSpan, -0.58, 0.38},
      // mostly negative: the formula would cut -1 off
      {{-1.0, 0.001}, NegativeMinimum::Formula, -1.1001, 0.1011},
      {{-1.0, -0.2}, NegativeMinimum::Formula, -1.08, -0.12},
      // equal values, nothing plotted, values that are not numbers
      {{0.3, 0.3}, NegativeMinimum::Formula, 0.27, 0.33},
      {{0.0}, NegativeMinimum::TenthOfSpan, -0.1, 0.1},
      {{}, NegativeMinimum::Formula, 0.0, 1.0},
      {{nan, 0.2, nan, 0.5}, NegativeMinimum::Formula, 0.1393, 0.587},
      {{nan}, NegativeMinimum::Formula, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    const IndexRange r = indexRange(c.values, c.rule);
    EXPECT_NEAR(r.minimum, c.lower, 1e-9) << ::testing::PrintToString(c.values);
    EXPECT_NEAR(r.maximum, c.upper, 1e-9) << ::testing::PrintToString(c.values);
    EXPECT_LT(r.minimum, r.maximum);
  }
}

TEST(IndexRange, LabelFormatsAndCellTexts) {
  EXPECT_STREQ(rangeLabelFormat({0.1393, 0.587}, "%.4f", "%5.3g"), "%.4f");
  EXPECT_STREQ(rangeLabelFormat({0.0, 0.0005}, "%.4f", "%5.3e"), "%5.3e");
  EXPECT_STREQ(rangeLabelFormat({0.0, 1000.0}, "%.4f", "%5.3e"), "%5.3e");
  EXPECT_STREQ(rangeLabelFormat({0.0, 0.0005}, "%.3f", nullptr), "%.3f");

  EXPECT_EQ(indexText(0.0005), " 0.0005");
  EXPECT_EQ(indexText(0.001), "0.0010");
  EXPECT_EQ(indexText(999.5), "999.5000");
  EXPECT_EQ(indexText(1000), "  1e+03");
  EXPECT_EQ(indexText(-0.25), "  -0.25");
  EXPECT_EQ(indexText(0.25, "%f", "%f"), "0.250000");

}

TEST(IndexPie, SlicesKeepTheirValuesAndTheRest) {
  const std::vector<double> values = {0.6, 0.3, 0.3, std::nan("")};
  const std::vector<double> two = pieSlices(values, {0, 2});
  ASSERT_EQ(two.size(), 3u);
  EXPECT_EQ(two[0], 0.6f);
  EXPECT_EQ(two[1], 0.3f);
  EXPECT_NEAR(two[2], 0.1, 1e-12);
  const std::vector<double> over = pieSlices(values, {0, 1, 2, 3});
  ASSERT_EQ(over.size(), 5u);
  EXPECT_NEAR(over.back(), -0.2, 1e-12);  // neither normalised nor clipped
  EXPECT_EQ(over[3], 0.0);

  auto pie = indexPie({0.5, 0.2, 0.3}, QRect(100, 50, 200, 160), true, "FastPie");
  EXPECT_EQ(pie->name, "FastPie");
  EXPECT_EQ(pie->box, QRectF(150, 70, 100, 100));  // a circle in the room (105, 70, 190, 100)
  ASSERT_EQ(pie->colours.size(), 3u);
  EXPECT_EQ(pie->colours[0], chartColorA(0));
  EXPECT_EQ(pie->colours[1], chartColorA(1));
  EXPECT_EQ(pie->colours[2], x11Colour("Light Gray"));
}

TEST(IndexPie, ChooserShowsAsManyLinesAsOutputsUnderFour) {
  testing::testApplication();
  QComboBox chooser;
  fillOutputChooser(chooser, {"y1", "y2"});
  EXPECT_EQ(chooser.count(), 2);
  EXPECT_EQ(chooser.currentText(), "y1");
  EXPECT_EQ(chooser.maxVisibleItems(), 2);
  EXPECT_FALSE(chooser.isEditable());
}

// A chart page as the forms make it: the axis placeholder at the bottom left, the legend at the
// right.
struct ChartPage {
  ChartArea page;
  QWidget* xPlace;
  QWidget* yPlace;
  Matrix* legend;
  ChartPage() {
    page.resize(600, 400);
    xPlace = new QWidget(&page);
    xPlace->setObjectName("RsX");
    xPlace->setGeometry(60, 330, 300, 30);
    yPlace = new QWidget(&page);
    yPlace->setObjectName("RsY");
    yPlace->setGeometry(0, 40, 60, 290);
    legend = new Matrix(&page);
    legend->setObjectName("MaLabels");
    legend->setGeometry(450, 40, 140, 200);
  }
};

TEST(IndexGraph, PlacesSeriesOnTheAxes) {
  testing::testApplication();
  ChartPage p;
  IndexGraphStyle style;
  style.paletteA = true;
  style.axisGap = 20;
  IndexGraph graph(&p.page, p.xPlace, p.yPlace, p.legend, style);
  graph.setOutputLabels({"y1", "y2", "y3"});
  graph.build({{0.2, 0.5, 0.3}, {-0.1, 0.4, 0.25}}, {{false, true, false}, {}});
  graph.fillLegend({"x1", "x2"});

  // Axes from the placeholder's corner to 20 short of the legend.
  EXPECT_EQ(graph.xScale()->origin, QPoint(60, 330));
  EXPECT_EQ(graph.yScale()->origin, QPoint(60, 330));
  EXPECT_EQ(graph.xScale()->length, 450 - 60 - 20);
  EXPECT_EQ(graph.yScale()->length, 330 - 40 - 10);
  EXPECT_EQ(graph.xScale()->labels, (std::vector<std::string>{"", "y1", "y2", "y3", ""}));
  const IndexRange r = graph.range();
  EXPECT_NEAR(r.maximum, 1.1 * 0.5 + 0.1 * (1.1 * 0.5 - (-0.09)), 1e-12);
  ASSERT_EQ(graph.yScale()->labels.size(), 5u);
  EXPECT_EQ(graph.yScale()->labels.front(), formatNumber("%.4f", r.minimum));

  // Value v of output position q at (x0 + (q + 1) s, the vertical scale's pixel of v), in double
  // precision.
  const int s = (450 - 60 - 20) / 4;
  const int ly = 330 - 40 - 10;
  const double yz = 330 - ly * (0 - r.minimum) / (r.maximum - r.minimum);
  ASSERT_EQ(graph.markers().size(), 2u);
  const std::vector<QPointF> px = graph.markers()[0]->pixels();
  ASSERT_EQ(px.size(), 3u);
  EXPECT_NEAR(px[1].x(), 60 + 2 * s, 1e-9);
  EXPECT_NEAR(px[1].y(), 330 - ly * (0.5 - r.minimum) / (r.maximum - r.minimum), 1e-9);
  // The top value sits near the top of the vertical axis proportionally to the range.
  EXPECT_NEAR(330 - px[1].y(), ly * (0.5 - r.minimum) / (r.maximum - r.minimum), 1.0);
  // Zero line across the whole horizontal axis at the row of 0.
  EXPECT_NEAR(graph.zeroLine()->from.y(), yz, 1e-9);
  EXPECT_EQ(graph.zeroLine()->from.x(), 60);
  EXPECT_EQ(graph.zeroLine()->to, QPointF(60 + 450 - 60 - 20, graph.zeroLine()->from.y()));
  EXPECT_EQ(graph.zeroLine()->style, LineStyle::Dash);
  // Styles by position; the cross only where asked.
  EXPECT_EQ(graph.markers()[1]->colour, chartColorA(1));
  EXPECT_EQ(graph.lines()[1]->style, chartSeriesStyle(1).lineStyle);
  EXPECT_EQ(graph.markers()[1]->marker, chartSeriesStyle(1).marker);
  EXPECT_EQ(graph.markers()[0]->markerSize, 5);
  ASSERT_EQ(graph.markers()[0]->marks.size(), 3u);
  EXPECT_FALSE(graph.markers()[0]->marks[0]);
  ASSERT_TRUE(graph.markers()[0]->marks[1]);
  EXPECT_EQ(graph.markers()[0]->marks[1]->offset, QPointF(-6, -5));
  EXPECT_EQ(graph.markers()[0]->marks[1]->size, 6);

  // Legend: 4 columns, 16-pixel rows, widths 14, ten times the widest name (bounded), 1, 1.
  EXPECT_EQ(p.legend->columns(), 4);
  EXPECT_EQ(p.legend->rows(), 2);
  EXPECT_EQ(p.legend->cellText(1, 1), "x2");
  EXPECT_EQ(p.legend->rowHeight(0), 16);
  EXPECT_EQ(p.legend->columnWidth(0), 20);
  EXPECT_EQ(p.legend->columnWidth(2), 1);

  // A resize moves the legend; the axes follow it and the range stays.
  p.legend->setGeometry(500, 60, 90, 200);
  graph.layout();
  EXPECT_EQ(graph.xScale()->length, 500 - 60 - 20);
  EXPECT_EQ(graph.yScale()->length, 330 - 60 - 10);
  EXPECT_EQ(graph.range(), r);
  const int s2 = (500 - 60 - 20) / 4;
  EXPECT_NEAR(graph.markers()[0]->pixels()[0].x(), 60 + s2, 1e-9);

  // Rebuilding with positive values only: no zero line.
  graph.build({{0.2, 0.5}});
  EXPECT_EQ(graph.zeroLine()->from, graph.zeroLine()->to);
  graph.clear();
  EXPECT_TRUE(graph.markers().empty());
  EXPECT_EQ(graph.zeroLine(), nullptr);
}

TEST(IndexGraph, PrintableCopyHasSmallerMarkersAndNoZeroLine) {
  testing::testApplication();
  ChartPage p;
  p.page.show();
  IndexGraph graph(&p.page, p.xPlace, p.yPlace, p.legend, IndexGraphStyle{});
  graph.setOutputLabels({"y1", "y2"});
  graph.build({{-0.2, 0.5}, {0.1, 0.3}});
  graph.fillLegend({"x1", "x2"});
  GraphicSet set;
  graph.addPrintableCopy(set);
  int scales = 0, markers = 0, series = 0, texts = 0, lines = 0;
  for (std::size_t i = 0; i < set.size(); ++i) {
    Graphic* g = set.at(i);
    if (dynamic_cast<Scale*>(g)) ++scales;
    if (auto* m = dynamic_cast<MarkerGraphic*>(g)) {
      ++markers;
      EXPECT_EQ(m->size, 4);
    }
    if (auto* c = dynamic_cast<SeriesChart*>(g)) {
      ++series;
      if (c->kind == SeriesChart::Kind::Scatter) {
        EXPECT_EQ(c->markerSize, 4);
      }
    }
    if (auto* t = dynamic_cast<TextGraphic*>(g)) {
      ++texts;
      EXPECT_EQ(t->box.left(), 450 + 20);
    }
    if (dynamic_cast<LineGraphic*>(g)) ++lines;
  }
  EXPECT_EQ(scales, 2);
  EXPECT_EQ(markers, 2);  // legend rows
  EXPECT_EQ(texts, 2);
  EXPECT_EQ(series, 4);
  EXPECT_EQ(lines, 0);  // no zero line
  // The live graph still holds its zero line.
  EXPECT_NE(graph.zeroLine()->from, graph.zeroLine()->to);
}

// The printed legend holds every row, whatever the matrix is scrolled to, inside the legend's own
// box (so clear of the chooser's text below it) and without two rows on one another.
TEST(IndexGraph, PrintableLegendHoldsEveryRowWithoutOverlaps) {
  testing::testApplication();
  ChartPage p;
  p.legend->setGeometry(450, 40, 140, 100);  // room on screen for six rows of 16
  auto* chooser = new QWidget(&p.page);
  chooser->setGeometry(450, 145, 140, 24);
  p.page.show();
  IndexGraph graph(&p.page, p.xPlace, p.yPlace, p.legend, IndexGraphStyle{});
  graph.setOutputLabels({"y1", "y2"});
  std::vector<std::string> names;
  std::vector<std::vector<double>> series;
  for (int k = 1; k <= 8; ++k) {
    names.push_back("x" + std::to_string(k));
    series.push_back({0.1 * k, 0.05 * k});
  }
  graph.build(series);
  graph.fillLegend(names);
  QApplication::processEvents();
  for (const bool scrolled : {false, true}) {
    SCOPED_TRACE(scrolled ? "scrolled to the end" : "at the top");
    if (scrolled) p.legend->scrollToBottom();
    QApplication::processEvents();
    GraphicSet set;
    graph.addPrintableCopy(set);
    set.add(textAt(chooser, &p.page, "y1"));
    std::vector<const TextGraphic*> texts;
    std::vector<const MarkerGraphic*> markers;
    for (std::size_t i = 0; i < set.size(); ++i) {
      if (auto* t = dynamic_cast<const TextGraphic*>(set.at(i))) texts.push_back(t);
      if (auto* m = dynamic_cast<const MarkerGraphic*>(set.at(i))) markers.push_back(m);
    }
    ASSERT_EQ(texts.size(), names.size() + 1);  // the rows, then the chooser's text
    ASSERT_EQ(markers.size(), names.size());
    const QRectF legendBox(450, 40, 140, 100);
    for (std::size_t r = 0; r < names.size(); ++r) {
      EXPECT_EQ(texts[r]->text, names[r]);
      EXPECT_EQ(markers[r]->shape, chartSeriesStyle(static_cast<int>(r) % 9).marker);
      EXPECT_TRUE(legendBox.contains(texts[r]->box)) << names[r];
      EXPECT_TRUE(legendBox.contains(markers[r]->boundingBox())) << names[r];
      for (std::size_t k = r + 1; k < texts.size(); ++k)
        EXPECT_FALSE(texts[r]->box.intersects(texts[k]->box)) << names[r] << " / " << texts[k]->text;
      for (std::size_t k = 0; k < markers.size(); ++k) {
        if (k != r) {
          EXPECT_FALSE(markers[r]->boundingBox().intersects(markers[k]->boundingBox()));
        }
      }
    }
  }
  // On screen a name longer than the legend is wide shows whole as its cell's tooltip.
  graph.fillLegend({"x1", "a_factor_name_far_longer_than_the_legend_is_wide"});
  ASSERT_NE(p.legend->item(1, 1), nullptr);
  EXPECT_LT(p.legend->columnWidth(1), p.legend->fontMetrics().horizontalAdvance(p.legend->item(1, 1)->text()));
  EXPECT_EQ(p.legend->item(1, 1)->toolTip().toStdString(), "a_factor_name_far_longer_than_the_legend_is_wide");

  // Rows 15 apart down the box; a box too low for them all takes columns side by side.
  const struct {
    int rows, height, columns, perColumn;
  } layouts[] = {{2, 200, 1, 2}, {6, 100, 1, 6}, {8, 100, 2, 4}, {13, 100, 3, 5}, {3, 10, 3, 1}};
  for (const auto& c : layouts) {
    const LegendCopyLayout layout = legendCopyLayout(c.rows, c.height);
    EXPECT_EQ(layout.columns, c.columns) << c.rows << " in " << c.height;
    EXPECT_EQ(layout.rows, c.perColumn) << c.rows << " in " << c.height;
  }
}

// A legend too narrow for names that differ only at their end: on screen each row still reads
// differently (the view alone would cut all of them to the same start).
TEST(IndexGraph, NarrowLegendRowsReadApart) {
  testing::testApplication();
  ChartPage p;
  p.legend->setGeometry(450, 40, 100, 200);
  p.page.show();
  const std::vector<std::string> names{"release_of_Np237[2501000]", "release_of_Np237[5001000]",
                                       "release_of_Np237[7501000]"};
  fillSeriesLegend(*p.legend, names, false);
  QApplication::processEvents();
  ASSERT_LT(p.legend->columnWidth(1), p.legend->fontMetrics().horizontalAdvance(QString::fromStdString(names[0])));
  const QImage legend = p.legend->grab().toImage();
  std::vector<QImage> rows;
  for (int r = 0; r < 3; ++r) {
    const QRect cell = p.legend->visualRect(p.legend->model()->index(r, 1));
    rows.push_back(legend.copy(cell.translated(p.legend->viewport()->pos())));
  }
  EXPECT_NE(rows[0], rows[1]);
  EXPECT_NE(rows[1], rows[2]);
  EXPECT_NE(rows[0], rows[2]);
  // The cells keep the whole names, and show them as tooltips.
  EXPECT_EQ(p.legend->item(1, 1)->text().toStdString(), names[1]);
  EXPECT_EQ(p.legend->item(1, 1)->toolTip().toStdString(), names[1]);
}

// The output names under the horizontal axis at the opening size: long ones wrap or shorten
// within the placeholder's room, and no two overlap.
TEST(IndexGraph, OutputNamesKeepClearOfEachOther) {
  testing::testApplication();
  ChartPage p;
  p.xPlace->setGeometry(60, 330, 300, 42);
  IndexGraph graph(&p.page, p.xPlace, p.yPlace, p.legend, IndexGraphStyle{});
  graph.setOutputLabels({"I129[max]", "Np237[max]", "Total[max]", "I129[1e+05]", "Np237[1e+05]",
                         "Total[1e+05]", "Tremont+fabs(Tremont)"});
  graph.build({{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7}});
  const std::vector<Scale::PlacedLabel> placed = graph.xScale()->placedLabels();
  const QRectF room(0, 330, p.page.width(), 42);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (placed[i].full.empty()) continue;
    EXPECT_FALSE(placed[i].text.empty()) << placed[i].full;
    EXPECT_TRUE(room.contains(placed[i].box)) << placed[i].full;
    for (std::size_t k = i + 1; k < placed.size(); ++k) {
      if (!placed[k].text.empty()) {
        EXPECT_FALSE(placed[i].box.intersects(placed[k].box)) << placed[i].full;
      }
    }
  }
}

TEST(IndexSheet, CellsKeepTheirColours) {
  testing::testApplication();
  Matrix sheet;
  SheetGrid grid = {{SheetCell{}, sheetHeaderCell("y1")},
                    {sheetHeaderCell("x1"), SheetCell{indexText(0.25)}},
                    {sheetHeaderCell("k", false), sheetTypeCell(0, true)},
                    {sheetHeaderCell("r", false), sheetTypeCell(1, true)},
                    {sheetHeaderCell("z", false), sheetTypeCell(2, true, "Correlated factor")},
                    {sheetHeaderCell("z", false), sheetTypeCell(0, false)}};
  fillSheet(sheet, grid);
  EXPECT_EQ(sheet.columns(), 2);
  EXPECT_EQ(sheet.rows(), 6);
  EXPECT_EQ(sheet.cellText(1, 1), "0.2500");
  EXPECT_EQ(sheet.cellText(1, 2), "Constant");
  EXPECT_EQ(sheet.cellText(1, 3), "Related factor");
  EXPECT_EQ(sheet.cellText(1, 4), "Correlated factor");
  EXPECT_EQ(sheet.cellText(1, 5), " ");
  EXPECT_EQ(sheet.item(0, 1)->foreground().color(), x11Colour("red"));
  EXPECT_EQ(sheet.item(2, 0)->background().color(), x11Colour("gray"));
  EXPECT_EQ(sheet.item(2, 0)->foreground().color(), x11Colour("black"));
  EXPECT_EQ(sheet.item(1, 1)->background().color(), x11Colour("white"));
  EXPECT_FALSE(sheet.item(1, 1)->flags() & Qt::ItemIsEditable);
}

}  // namespace
}  // namespace pyxtar
