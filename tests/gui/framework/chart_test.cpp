#include "gui/framework/chart.h"
#include "gui/framework/gadgets.h"
#include "tests/gui/framework/gui_test_support.h"

#include <cmath>

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QToolTip>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace pyxtar {
namespace {

class ChartTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::testApplication(); }
};

// Every value label states the value at its tick to within a twentieth of a step: the chart's
// own format when it does, else the fewest significant digits that do.
TEST_F(ChartTest, StepLabelsStateTheValueAtTheirTick) {
  struct Case {
    double minimum, maximum;
    int steps;
    const char* format;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      // scattergram: values 10 to 20 widened to 9 .. 21, six labels
      {9, 21, 5, "%.3f", {"9.000", "11.400", "13.800", "16.200", "18.600", "21.000"}},
      // scattergram: values 0 to 5000 widened to -550 .. 5500
      {-550, 5500, 5, "%7.3g", {"   -550", "    660", "1.87e+03", "3.08e+03", "4.29e+03", "5.5e+03"}},
      // scattergram: 0 to 1 is not widened
      {0, 1, 5, "%.3f", {"0.000", "0.200", "0.400", "0.600", "0.800", "1.000"}},
      // index chart: bounds 0.2 and 0.5 widened to 0.1393 .. 0.587, five labels
      {0.1393, 0.587, 4, "%.4f", {"0.1393", "0.2512", "0.3631", "0.4751", "0.5870"}},
      // cobweb axis of a constant 3.0: 2.7 .. 3.3, "%.2f"
      {2.7, 3.3, 5, "%.2f", {"2.70", "2.82", "2.94", "3.06", "3.18", "3.30"}},
      // cobweb axis from 999.9945 to 1000.055: "%7.3g" would print "1e+03" six times
      {999.9945, 1000.055, 5, "%7.3g", {"999.9945", "1000.007", "1000.019", "1000.031", "1000.043", "1000.055"}},
      // "%.1f" at steps of 0.25 would print 1000.2 at the tick of 1000.25
      {1000, 1000.5, 2, "%.1f", {"1000", "1000.25", "1000.5"}},
      {1000, 1001, 4, "%.1f", {"1000", "1000.25", "1000.5", "1000.75", "1001"}},
      // importance values near 1e-5: "%.3f" would print 0.000 five times
      {0, 4e-5, 4, "%.3f", {"0", "1e-05", "2e-05", "3e-05", "4e-05"}},
      // a tick at 0 computed as -2.8e-17 reads 0
      {-0.3, 0.2, 5, "%g", {"-0.3", "-0.2", "-0.1", "0", "0.1", "0.2"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(stepLabels(c.minimum, c.maximum, c.steps, c.format), c.labels) << c.format << " " << c.minimum;
}

TEST_F(ChartTest, ScaleLabelPositions) {
  Scale x;
  x.origin = QPoint(10, 300);
  x.length = 400;
  x.labels = {"", "y1", "y2", "y3", ""};
  EXPECT_EQ(x.stepCount(), 4);
  EXPECT_EQ(x.stepPoint(0), QPointF(10, 300));
  EXPECT_EQ(x.stepPoint(2), QPointF(210, 300));
  QRectF below = x.labelBox(1);
  EXPECT_NEAR(below.center().x(), 110, 0.01);
  EXPECT_DOUBLE_EQ(below.top(), 300 + x.stepTick + 2);

  Scale y;
  y.orientation = Scale::Orientation::Vertical;
  y.origin = QPoint(50, 300);
  y.length = 200;
  y.steps = 4;
  y.minimum = 0;
  y.maximum = 1;
  y.format = "%.2f";
  EXPECT_EQ(y.labelTexts(), (std::vector<std::string>{"0.00", "0.25", "0.50", "0.75", "1.00"}));
  EXPECT_EQ(y.stepPoint(4), QPointF(50, 100));
  EXPECT_NEAR(y.labelBox(1).center().y(), 250, 0.01);
  EXPECT_DOUBLE_EQ(y.labelBox(1).right(), 50 - y.stepTick - 2);  // left of the axis
  y.side = Scale::LabelSide::RightOrAbove;
  EXPECT_DOUBLE_EQ(y.labelBox(1).left(), 50 + y.stepTick + 2);
  EXPECT_TRUE(y.boundingBox().contains(y.labelBox(4)));
}

TEST_F(ChartTest, ValueMappingAndSeriesPixels) {
  ValueMapping mapping{100, 300, 2.5f, 40.0f};
  EXPECT_EQ(mapping.toPixel(4, 2), QPointF(110, 220));
  EXPECT_EQ(mapping.toValue(QPointF(110, 220)), QPointF(4, 2));
  // Anchored at the axis minimum, a range of 8e-4 at 1e12 over 300 pixels keeps its pixels
  // (ox + x·fx would be 40 pixels off there).
  ValueMapping narrow;
  narrow.fitX(1e12 - 4e-4, 1e12 + 4e-4, 64, 364);
  narrow.fitY(0, 2, 250, 50);
  EXPECT_NEAR(narrow.toPixel(1e12, 1).x(), 214, 0.5);
  EXPECT_NEAR(narrow.toPixel(1e12, 1).y(), 150, 1e-9);
  EXPECT_NEAR(narrow.toValue(QPointF(364, 50)).x(), 1e12 + 4e-4, 1e-4);

  SeriesChart scatter;
  scatter.kind = SeriesChart::Kind::Scatter;
  scatter.mapping = mapping;
  scatter.data = {{0, 0}, {4, 2}};
  scatter.markerSize = 3;
  EXPECT_EQ(scatter.boundingBox(), QRectF(97, 217, 16, 86));  // widened by the marker size
  SeriesChart one;
  one.data = {{0, 0}};
  EXPECT_EQ(one.boundingBox().size(), QSizeF(1, 1));

  SeriesChart series;
  series.setSeries({0.5, -0.25});
  series.mapping = ValueMapping{60, 200, 30, 100};  // origin (x0 + dx, yz), step dx, scale sy
  EXPECT_EQ(series.pixels(), (std::vector<QPointF>{{60, 150}, {90, 225}}));
}

TEST_F(ChartTest, SeriesStyleTables) {
  EXPECT_EQ(chartColorB(9), x11Colour("Pale Green"));
  EXPECT_EQ(chartSeriesStyle(9).lineStyle, LineStyle::Solid);
  EXPECT_EQ(chartSeriesStyle(9).marker, MarkerShape::Square);
  EXPECT_EQ(chartColorB(10), x11Colour("Medium Slate Blue"));
  EXPECT_EQ(chartSeriesStyle(10).lineStyle, LineStyle::Dot);
  EXPECT_EQ(chartSeriesStyle(10).marker, MarkerShape::Diamond);
  EXPECT_EQ(chartSeriesStyle(8).lineStyle, LineStyle::Solid);
  EXPECT_EQ(chartSeriesStyle(8).marker, MarkerShape::Triangle);
  EXPECT_EQ(chartSeriesStyle(4).marker, MarkerShape::FilledDiamond);
  EXPECT_EQ(chartSeriesStyle(7).marker, MarkerShape::FilledDiamond);
  EXPECT_EQ(lineStyleName(chartSeriesStyle(4).lineStyle), "dashdoubledot");
  EXPECT_EQ(lineStyleName(chartSeriesStyle(7).lineStyle), "longdash");
  EXPECT_EQ(chartColorB(1).rgba64().red(), 0xE1E1);
  EXPECT_EQ(chartColorA(0), QColor(255, 105, 61));
  EXPECT_EQ(chartColorA(19), QColor(175, 181, 255));
  for (const char* name : {"solid", "dot", "dash", "dashdot", "dashdoubledot", "alternate",
                           "doubledot", "longdash"})
    EXPECT_EQ(lineStyleName(lineStyleFromName(name)), name);
}

TEST_F(ChartTest, PieSlicesAndLegendHitBoxes) {
  PieChart pie;
  pie.values = {0.25, 0.5, -0.1, 0.25};
  auto [start1, sweep1] = pie.sliceAngles(1);
  EXPECT_DOUBLE_EQ(start1, 90);
  EXPECT_DOUBLE_EQ(sweep1, 180);
  EXPECT_DOUBLE_EQ(pie.sliceAngles(2).second, 0);  // negative slice takes no room
  EXPECT_DOUBLE_EQ(pie.sliceAngles(3).first, 270);

  Legend legend;
  legend.origin = QPointF(470, 10);
  legend.entries = {{"x1"}, {"x2"}, {"x3"}};
  QRectF third = legend.entryBox(2);
  EXPECT_EQ(third.top(), 10 + 2 * legend.rowHeight);
  EXPECT_EQ(legend.hitTest(third.center()), 2);
  EXPECT_EQ(legend.hitTest(third.topLeft()), -1);  // the edge is not inside
  EXPECT_EQ(legend.hitTest(QPointF(400, 20)), -1);
}

TEST_F(ChartTest, DrawnChartsPutInkWhereTheMappingSays) {
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    GraphicSet set;
    auto stair = std::make_unique<SeriesChart>();
    stair->kind = SeriesChart::Kind::Stair;
    stair->data = {{0, 1}, {1, 3}};
    stair->mapping = ValueMapping{20, 180, 100, 40};
    stair->colour = Qt::red;
    set.add(std::move(stair));
    auto dots = std::make_unique<SeriesChart>();
    dots->kind = SeriesChart::Kind::Scatter;
    dots->marker = MarkerShape::FilledSquare;
    dots->markerSize = 3;
    dots->colour = Qt::blue;
    dots->data = {{1, 1}};
    dots->mapping = ValueMapping{20, 180, 100, 40};
    set.add(std::move(dots));
    set.draw(painter);
  }
  // The stair runs level at y = 1 (pixel 140) up to x = 1 (pixel 120), then rises to 3 (pixel 60).
  EXPECT_EQ(image.pixelColor(70, 140), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(120, 100), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(70, 60), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(121, 141), QColor(Qt::blue));  // the marker at (120, 140)
}

TEST_F(ChartTest, ValuesThatAreNotNumbersBreakTheLineAndGetNoMarker) {
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    SeriesChart line;
    line.kind = SeriesChart::Kind::Polyline;
    line.colour = Qt::red;
    line.setSeries({1, 1, std::nan(""), 3, 3});
    line.mapping = ValueMapping{20, 180, 40, 40};
    line.draw(painter);
    SeriesChart dots = line;
    dots.kind = SeriesChart::Kind::Scatter;
    dots.marker = MarkerShape::FilledSquare;
    dots.colour = Qt::blue;
    dots.draw(painter);
  }
  EXPECT_EQ(image.pixelColor(40, 140), QColor(Qt::red));    // 0 .. 1 at value 1
  EXPECT_EQ(image.pixelColor(160, 60), QColor(Qt::red));    // 3 .. 4 at value 3
  EXPECT_EQ(image.pixelColor(80, 100), QColor(Qt::white));  // nothing joins 1 and 3
  EXPECT_EQ(image.pixelColor(60, 140), QColor(Qt::blue));
}

TEST_F(ChartTest, ChartAreaReportsMouseButtonsAndLegendCellsHoldMarkers) {
  ChartArea area;
  area.resize(200, 100);
  std::vector<std::string> events;
  QObject::connect(&area, &ChartArea::pressed, [&](QPoint p, Qt::MouseButton b) {
    events.push_back("press " + std::to_string(p.x()) + "," + std::to_string(p.y()) +
                     (b == Qt::LeftButton ? " left" : " other"));
  });
  QObject::connect(&area, &ChartArea::dragged, [&](QPoint p, Qt::MouseButtons) {
    events.push_back("drag " + std::to_string(p.x()) + "," + std::to_string(p.y()));
  });
  QObject::connect(&area, &ChartArea::released, [&](QPoint p, Qt::MouseButton b) {
    events.push_back("release " + std::to_string(p.x()) + "," + std::to_string(p.y()) +
                     (b == Qt::RightButton ? " right" : " other"));
  });
  QTest::mousePress(&area, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
  QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), QPointF(30, 40), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&area, &move);
  QTest::mouseRelease(&area, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
  QTest::mouseRelease(&area, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(events, (std::vector<std::string>{"press 10,20 left", "drag 30,40", "release 30,40 other",
                                              "release 5,5 right"}));
  // A release tells the modifiers and the buttons still held.
  std::vector<std::pair<Qt::KeyboardModifiers, Qt::MouseButtons>> states;
  QObject::connect(&area, &ChartArea::released,
                   [&](QPoint, Qt::MouseButton, Qt::KeyboardModifiers modifiers, Qt::MouseButtons held) {
                     states.emplace_back(modifiers, held);
                   });
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(7, 8), area.mapToGlobal(QPointF(7, 8)), Qt::LeftButton,
                      Qt::RightButton, Qt::ShiftModifier);
  QApplication::sendEvent(&area, &release);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].first, Qt::KeyboardModifiers(Qt::ShiftModifier));
  EXPECT_EQ(states[0].second, Qt::MouseButtons(Qt::RightButton));

  Matrix legend;
  legend.reinitialize(4, 2);
  legend.setColumnWidth(0, 14);
  legend.setRowHeight(1, 16);
  setMatrixMarker(legend, 0, 1, chartSeriesStyle(1).marker, 5, chartColorB(1));
  QPixmap picture = legend.item(1, 0)->data(Qt::DecorationRole).value<QPixmap>();
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.toImage().pixelColor(10, 9), chartColorB(1));  // top of the diamond
  EXPECT_FALSE(legend.item(1, 0)->flags() & Qt::ItemIsEditable);
}

// Whatever the names and the room, the labels a scale draws never overlap and never leave its
// bounds; a label drawn shorter than given keeps its full text as the tooltip.
TEST_F(ChartTest, ScaleLabelsKeepClearOfEachOtherAndOfTheBounds) {
  struct Case {
    const char* what;
    Scale::Orientation orientation;
    int length;
    std::vector<std::string> labels;  // empty: values from minimum to maximum in `format`
    double minimum, maximum;
    int steps;
    const char* format;
  };
  const std::vector<std::string> outputs{"", "I129[max]", "Np237[max]", "Total[max]", "I129[1e+05]",
                                         "Np237[1e+05]", "Total[1e+05]", "Total[max] / I129[max]", ""};
  const Case cases[] = {
      {"names of seven outputs", Scale::Orientation::Horizontal, 300, outputs, 0, 1, 1, "%g"},
      {"seven outputs beside a wide legend", Scale::Orientation::Horizontal, 230, outputs, 0, 1, 1, "%g"},
      {"expressions side by side", Scale::Orientation::Horizontal, 150,
       {"", "Tremont*2", "Tremont+fabs(Tremont)", ""}, 0, 1, 1, "%g"},
      {"a name without breaks", Scale::Orientation::Horizontal, 90,
       {"", "AVeryLongOutputNameWithoutAnyBreak", "Y", ""}, 0, 1, 1, "%g"},
      {"small class points", Scale::Orientation::Horizontal, 260, {}, 1.0213e-05, 1.15952e-05, 4, "%g"},
      {"many values upwards", Scale::Orientation::Vertical, 60, {}, 0, 1, 10, "%.4f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scale scale;
    scale.orientation = c.orientation;
    scale.origin = QPoint(60, 200);
    scale.length = c.length;
    scale.labels = c.labels;
    scale.minimum = c.minimum;
    scale.maximum = c.maximum;
    scale.steps = c.steps;
    scale.format = c.format;
    // The view ends where the axis does, as the charts' views do on their right.
    scale.labelBounds = QRectF(0, 0, 60 + (c.orientation == Scale::Orientation::Horizontal ? c.length : 200), 242);
    const std::vector<Scale::PlacedLabel> placed = scale.placedLabels();
    ASSERT_EQ(placed.size(), scale.labelTexts().size());
    int drawn = 0;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      if (placed[i].text.empty()) continue;
      ++drawn;
      EXPECT_TRUE(scale.labelBounds.contains(placed[i].box)) << placed[i].text;
      for (std::size_t k = i + 1; k < placed.size(); ++k) {
        if (!placed[k].text.empty()) {
          EXPECT_FALSE(placed[i].box.intersects(placed[k].box)) << placed[i].text << " / " << placed[k].text;
          // Different names never read alike.
          if (placed[i].full != placed[k].full) {
            EXPECT_NE(placed[i].text, placed[k].text) << placed[i].full;
          }
        }
      }
      if (placed[i].shortened) {
        EXPECT_EQ(scale.toolTipAt(placed[i].box.center()), placed[i].full);
      } else {
        EXPECT_EQ(placed[i].text, placed[i].full);
      }
    }
    EXPECT_GE(drawn, 2);
    // A name is never left out: each is drawn, whole or shortened.
    for (const Scale::PlacedLabel& label : placed) {
      if (!c.labels.empty() && !label.full.empty()) {
        EXPECT_FALSE(label.text.empty()) << label.full;
      }
    }
  }
}

// Names too long for one step each alternate between two bands when that shows more of them.
TEST_F(ChartTest, CrowdedNamesAlternateBetweenTwoBands) {
  const QFontMetricsF metrics{QFont()};
  Scale scale;
  scale.origin = QPoint(60, 200);
  scale.labels = {"", "Tremont2", "Quillon3", "Tremont2", "Quillon3", ""};
  scale.labelBounds = QRectF(0, 0, 600, 200 + scale.stepTick + 2 + 2 * metrics.height() + 1);
  // Room for every name on one line of two steps, not on one step (no break helps).
  const double widest = std::max(metrics.horizontalAdvance("Tremont2"), metrics.horizontalAdvance("Quillon3"));
  scale.length = static_cast<int>(5 * (widest / 2 + 8));
  std::vector<Scale::PlacedLabel> placed = scale.placedLabels();
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(placed[static_cast<std::size_t>(i)].shortened) << i;
  EXPECT_DOUBLE_EQ(placed[1].box.top(), placed[3].box.top());
  EXPECT_DOUBLE_EQ(placed[2].box.top(), placed[4].box.top());
  EXPECT_DOUBLE_EQ(placed[1].box.top(), placed[2].box.bottom());
  // With room for each name at its own step, they stay in one band.
  scale.length = static_cast<int>(5 * (widest + 8));
  placed = scale.placedLabels();
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(placed[static_cast<std::size_t>(i)].shortened) << i;
  EXPECT_DOUBLE_EQ(placed[1].box.top(), placed[2].box.top());
}

TEST_F(ChartTest, LongLabelsWrapAfterOperatorsThenShorten) {
  const QFontMetricsF metrics{QFont()};
  const double expression = metrics.horizontalAdvance("fabs(Tremont)") + 1;
  EXPECT_EQ(wrapLabel("Tremont*2", 500, 2, metrics), (std::vector<std::string>{"Tremont*2"}));
  EXPECT_EQ(wrapLabel("Tremont+fabs(Tremont)", expression, 2, metrics),
            (std::vector<std::string>{"Tremont+", "fabs(Tremont)"}));
  EXPECT_EQ(wrapLabel("I129[max]", metrics.horizontalAdvance("[max]") + 1, 2, metrics),
            (std::vector<std::string>{"I129", "[max]"}));
  EXPECT_EQ(wrapLabel("Total[max] / I129[max]", metrics.horizontalAdvance("Total[max] /") + 1, 2, metrics),
            (std::vector<std::string>{"Total[max] /", "I129[max]"}));
  // One line only, or no break that helps: abbreviated in the middle, within the width.
  for (const auto& [text, lines] : std::vector<std::pair<std::string, int>>{
           {"Tremont+fabs(Tremont)", 1}, {"AVeryLongOutputNameWithoutAnyBreak", 2}}) {
    const std::vector<std::string> shown = wrapLabel(text, expression, lines, metrics);
    ASSERT_EQ(shown.size(), 1u) << text;
    EXPECT_NE(shown[0], text);
    EXPECT_NE(QString::fromStdString(shown[0]).indexOf(QChar(0x2026)), -1) << shown[0];
    EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(shown[0])), expression) << text;
  }
}

// A legend in a room at the right edge of a chart: a long name is abbreviated inside the room on
// screen and on paper, and its full text is the tooltip of its entry.
TEST_F(ChartTest, LegendNamesStayInTheirRoom) {
  ChartArea area;
  area.resize(300, 80);
  auto* legend = area.graphics().add(std::make_unique<Legend>());
  legend->origin = QPointF(190, 10);
  legend->maxWidth = 106;
  legend->entries = {{"Y"}, {"a_rather_long_output_name_that_would_run_off"}};
  legend->entries[1].colour = Qt::red;
  EXPECT_LE(legend->entryBox(1).right(), 190 + 106);
  EXPECT_EQ(area.graphics().toolTipAt(legend->entryBox(1).center()), legend->entries[1].label);
  EXPECT_EQ(area.graphics().toolTipAt(legend->entryBox(0).center()), "");
  EXPECT_EQ(legend->hitTest(legend->entryBox(1).center()), 1);

  // On screen and on a printer's 72 dots per inch alike, no ink right of the room.
  for (const int dpi : {96, 72}) {
    QImage image(300 * dpi / 72 + 100, 80, QImage::Format_RGB32);
    image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254));
    image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254));
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      area.graphics().draw(painter);
    }
    for (int x = 190 + 106 + 1; x < image.width(); ++x)
      for (int y = 0; y < image.height(); ++y)
        ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << dpi << " dpi at " << x << "," << y;
  }

  // The area shows the tooltip over the abbreviated entry.
  area.show();
  const QPoint over = legend->entryBox(1).center().toPoint();
  QHelpEvent help(QEvent::ToolTip, over, area.mapToGlobal(over));
  QApplication::sendEvent(&area, &help);
  EXPECT_EQ(QToolTip::text(), QString::fromStdString(legend->entries[1].label));
  QToolTip::hideText();
}

// Sets of names that differ only in part, shortened into rooms of several widths: no two
// different names give the same text, equal names give equal texts, a name that fits stays whole,
// and a shortened one that can be told apart within the room stays in it.
TEST_F(ChartTest, ShortenedNamesStayDistinct) {
  const QFontMetricsF metrics{QFont()};
  const struct {
    const char* what;
    std::vector<std::string> names;
  } cases[] = {
      {"LevelE times", {"Np237[1000]", "Np237[2501000]", "Np237[5001000]", "Np237[7501000]", "x1"}},
      {"common start", {"concentration_of_iodine_at_well_1", "concentration_of_iodine_at_well_2",
                        "concentration_of_iodine_at_well_3", "concentration_of_iodine_at_well_12"}},
      {"common end", {"alpha_total_release_to_the_biosphere", "beta_total_release_to_the_biosphere",
                      "gamma_total_release_to_the_biosphere", "a_total_release_to_the_biosphere"}},
      {"differing middle", {"Total[max] / I129[max]", "Total[max] / Np237[max]", "Total[max] / U238[max]",
                            "Total[max] / I129[1e+05]"}},
      {"equal lengths", {"flowAAAAAAAArate", "flowAAAABAAArate", "flowAAAAAAABrate", "flowBAAAAAAArate"}},
      {"one inside another", {"outputvalue", "output_value", "outputvalue2", "outputvalue"}},
      {"unicode", {"d\u00e9bit\u2082_amont_1", "d\u00e9bit\u2082_amont_2", "d\u00e9bit\u2082_aval_1"}},
  };
  for (const auto& c : cases) {
    for (const double width : {20.0, 45.0, 60.0, 90.0, 400.0}) {
      SCOPED_TRACE(std::string(c.what) + " in " + std::to_string(width));
      const std::vector<std::string> shown = distinctShortNames(c.names, width, metrics);
      ASSERT_EQ(shown.size(), c.names.size());
      for (std::size_t i = 0; i < shown.size(); ++i) {
        const QString text = QString::fromStdString(shown[i]);
        if (metrics.horizontalAdvance(QString::fromStdString(c.names[i])) <= width) {
          EXPECT_EQ(shown[i], c.names[i]);
        } else if (shown[i] != c.names[i]) {
          EXPECT_NE(text.indexOf(QChar(0x2026)), -1) << shown[i];
        }
        for (std::size_t k = 0; k < shown.size(); ++k) {
          if (c.names[i] == c.names[k]) {
            EXPECT_EQ(shown[i], shown[k]);
          } else {
            EXPECT_NE(shown[i], shown[k]) << c.names[i] << " / " << c.names[k];
          }
        }
      }
    }
  }
  // The LevelE names keep the part that tells them apart, within the room they were given.
  const std::vector<std::string> times{"Np237[1000]", "Np237[2501000]", "Np237[5001000]", "Np237[7501000]"};
  const double room = metrics.horizontalAdvance("Np237[2501000]") * 0.75;
  const std::vector<std::string> shown = distinctShortNames(times, room, metrics);
  for (std::size_t i = 1; i < times.size(); ++i) {
    const std::string digit = times[i].substr(6, 1);
    EXPECT_NE(shown[i].find(digit), std::string::npos) << shown[i];
    EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(shown[i])), room) << shown[i];
  }
  // Wrapped labels are shortened together too.
  const std::vector<std::vector<std::string>> wrapped = wrapLabels(times, room / 2, 2, metrics);
  for (std::size_t i = 0; i < times.size(); ++i)
    for (std::size_t k = i + 1; k < times.size(); ++k) EXPECT_NE(wrapped[i], wrapped[k]) << times[i];
}

// The uncertainty legend's room on screen and on paper: names that differ only in part read apart.
TEST_F(ChartTest, LegendNamesThatDifferInPartReadApart) {
  Legend legend;
  legend.origin = QPointF(190, 10);
  legend.maxWidth = 106;
  for (const char* name : {"Np237[1000]", "Np237[2501000]", "Np237[5001000]", "Np237[7501000]",
                           "Np237_and_I129_total_release[2501000]", "Np237_and_I129_total_release[5001000]"})
    legend.entries.push_back({name});
  QImage printer(10, 10, QImage::Format_RGB32);
  printer.setDotsPerMeterX(static_cast<int>(72 / 0.0254));
  printer.setDotsPerMeterY(static_cast<int>(72 / 0.0254));
  for (const QFontMetricsF& metrics : {QFontMetricsF(legend.font), QFontMetricsF(legend.font, &printer)}) {
    const std::vector<std::string> shown = legend.shownLabels(metrics);
    for (std::size_t i = 0; i < shown.size(); ++i)
      for (std::size_t k = i + 1; k < shown.size(); ++k) EXPECT_NE(shown[i], shown[k]) << shown[i];
  }
  const std::vector<std::string> shown = legend.shownLabels();
  for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
    const std::string& label = legend.entries[static_cast<std::size_t>(i)].label;
    EXPECT_EQ(legend.toolTipAt(legend.entryBox(i).center()), shown[static_cast<std::size_t>(i)] == label ? "" : label);
  }
}

// Points of two charts, several at one place and some near each other: one label per place naming
// each point once, a long one shortened with its whole text as the tooltip; no label covers another
// label or a marker, and each stays in the bounds.
TEST_F(ChartTest, PointLabelsShareAPlaceAndKeepClearOfLabelsAndMarkers) {
  ChartArea area;
  area.resize(360, 260);
  auto* first = area.graphics().add(std::make_unique<SeriesChart>());
  auto* second = area.graphics().add(std::make_unique<SeriesChart>());
  for (SeriesChart* chart : {first, second}) {
    chart->kind = SeriesChart::Kind::Scatter;
    chart->mapping = ValueMapping{20, 220, 60, 60};
    chart->drawsPointLabels = false;
  }
  first->data = {{1, 1}, {1, 1}, {1, 1}, {2, 1}, {2.05, 1}, {3, 2}, {2, 1.05}};
  first->pointLabels = {"alpha_release", "beta_release", "gamma_release", "x1", "x2", "x3", "x4"};
  second->data = {{1, 1}, {2, 1}, {3, 2}};
  second->pointLabels = {"delta_release", "x1", "x3"};
  second->marker = MarkerShape::Diamond;
  auto* labels = area.graphics().add(std::make_unique<PointLabels>());
  labels->charts = {first, second};
  labels->bounds = QRectF(20, 20, 320, 200);
  labels->maxWidth = 80;
  const std::vector<PointLabels::Placed> placed = labels->placed();
  std::vector<std::string> fulls;
  for (const PointLabels::Placed& label : placed) fulls.push_back(label.full);
  EXPECT_EQ(fulls, (std::vector<std::string>{"alpha_release, beta_release, gamma_release, delta_release", "x1", "x2",
                                             "x3", "x4"}));
  const std::vector<QRectF> markers = labels->markerBoxes();
  EXPECT_EQ(markers.size(), 10u);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    ASSERT_FALSE(placed[i].text.empty()) << placed[i].full;
    EXPECT_TRUE(labels->bounds.contains(placed[i].box)) << placed[i].text;
    for (std::size_t k = i + 1; k < placed.size(); ++k)
      EXPECT_FALSE(placed[i].box.intersects(placed[k].box)) << placed[i].text << " / " << placed[k].text;
    for (const QRectF& marker : markers) EXPECT_FALSE(placed[i].box.intersects(marker)) << placed[i].text;
    EXPECT_EQ(area.graphics().toolTipAt(placed[i].box.center()), placed[i].shortened ? placed[i].full : "");
  }
  EXPECT_TRUE(placed[0].shortened);
  EXPECT_LE(QFontMetricsF(labels->font).horizontalAdvance(QString::fromStdString(placed[0].text)), 80);
  // The label beside a lone point stands on its right.
  EXPECT_GT(placed[3].box.left(), first->pixels()[5].x());
}

}  // namespace
}  // namespace pyxtar
