// Charts of values that span more than the largest double (from -1.7e308 to 1.7e308, or from the
// most negative double to the largest): the tick values, the labels and the placed points, read
// back from the drawing and compared with long double arithmetic, in which no such range
// overflows.
#include "gui/framework/chart.h"
#include "tests/gui/framework/drawing_record.h"
#include "tests/gui/framework/gui_test_support.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace pyxtar {
namespace {

using testing::DrawingRecord;

struct WideRange {
  const char* name;
  double minimum, maximum;
};
const WideRange kWideRanges[] = {
    {"[-1.7e308, 1.7e308]", -1.7e308, 1.7e308},
    {"[-DBL_MAX, DBL_MAX]", -DBL_MAX, DBL_MAX},
    {"[-DBL_MAX, 1e300]", -DBL_MAX, 1e300},
    {"[-1e300, DBL_MAX]", -1e300, DBL_MAX},
};

// Value i of n + 1 evenly spaced values from a to b, in long double.
long double exactStep(double a, double b, int n, int i) {
  return static_cast<long double>(a) + (static_cast<long double>(b) - a) * i / n;
}

class ChartWideRangeTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::testApplication(); }
};

// Every tick value is the value at its tick (to the rounding of the doubles), and every label,
// whatever the chart's format, states it to within a twentieth of a step in a number's text.
TEST_F(ChartWideRangeTest, StepValuesAndLabelsStateTheValueAtTheirTick) {
  for (const WideRange& r : kWideRanges)
    for (int steps : {1, 2, 4, 5, 8, 10})
      for (const char* format : {"%g", "%.1f", "%7.3g", "%.4f"}) {
        SCOPED_TRACE(std::string(r.name) + " steps " + std::to_string(steps) + " " + format);
        const long double step = (static_cast<long double>(r.maximum) - r.minimum) / steps;
        const std::vector<std::string> labels = stepLabels(r.minimum, r.maximum, steps, format);
        ASSERT_EQ(labels.size(), static_cast<std::size_t>(steps + 1));
        for (int i = 0; i <= steps; ++i) {
          const long double exact = exactStep(r.minimum, r.maximum, steps, i);
          const double value = stepValue(r.minimum, r.maximum, steps, i);
          ASSERT_TRUE(std::isfinite(value)) << i;
          EXPECT_LE(std::fabs(static_cast<long double>(value) - exact), 1e-12L * step) << i;
          const std::string& label = labels[static_cast<std::size_t>(i)];
          const std::optional<double> stated = labelNumber(label);
          ASSERT_TRUE(stated.has_value()) << label;
          EXPECT_TRUE(std::isfinite(*stated)) << label;
          EXPECT_LE(label.size(), 24u) << label;
          EXPECT_LE(std::fabs(static_cast<long double>(*stated) - exact), kLabelTolerance * step) << label;
          if (i > 0) {
            EXPECT_NE(label, labels[static_cast<std::size_t>(i - 1)]);
          }
        }
      }
}

// A mapping over such a range takes every value to its pixel and every pixel back to its value.
TEST_F(ChartWideRangeTest, MappingTakesValuesToTheirPixelsAndBack) {
  for (const WideRange& r : kWideRanges) {
    SCOPED_TRACE(r.name);
    ValueMapping m;
    m.fitX(r.minimum, r.maximum, 40, 440);
    m.fitY(r.minimum, r.maximum, 300, 100);
    const long double span = static_cast<long double>(r.maximum) - r.minimum;
    for (int i = 0; i <= 16; ++i) {
      const double v = i == 16 ? r.maximum : static_cast<double>(exactStep(r.minimum, r.maximum, 16, i));
      const long double share = (static_cast<long double>(v) - r.minimum) / span;
      const QPointF p = m.toPixel(v, v);
      EXPECT_NEAR(p.x(), static_cast<double>(40 + 400 * share), 1e-9) << i;
      EXPECT_NEAR(p.y(), static_cast<double>(300 - 200 * share), 1e-9) << i;
      const QPointF back = m.toValue(p);
      EXPECT_LE(std::fabs(static_cast<long double>(back.x()) - v), 1e-12L * span) << i;
      EXPECT_LE(std::fabs(static_cast<long double>(back.y()) - v), 1e-12L * span) << i;
    }
  }
}

// One value everywhere grows to a range around it that holds it; near the largest double the
// range stops there, and the value keeps a pixel inside the plot.
TEST_F(ChartWideRangeTest, OneValueNearTheLargestDoubleKeepsItsPixel) {
  for (double value : {1.7e308, DBL_MAX, -1.7e308, -DBL_MAX}) {
    SCOPED_TRACE(value);
    ChartArea area;
    area.resize(500, 300);
    auto* chart = area.graphics().add(std::make_unique<SeriesChart>());
    chart->kind = SeriesChart::Kind::Scatter;
    chart->data = {{value, 1.0}, {value, 2.0}};
    const QRectF plot(40, 10, 400, 250);
    const auto [xmin, xmax, ymin, ymax] = area.fitSeries(plot);
    EXPECT_TRUE(std::isfinite(xmin) && std::isfinite(xmax));
    EXPECT_LT(xmin, xmax);
    EXPECT_LE(xmin, value);
    EXPECT_GE(xmax, value);
    const long double share = (static_cast<long double>(value) - xmin) / (static_cast<long double>(xmax) - xmin);
    for (QPointF p : chart->pixels()) EXPECT_NEAR(p.x(), static_cast<double>(40 + 400 * share), 1e-9);
  }
}

// The chart of an uncertainty curve (101 class points from the minimum to the maximum, a count
// each) drawn as its window draws it: the labels read back from the drawing state the values at
// their ticks, the polygon's corners stand at the pixels of their values, and the area is filled
// where its classes are.
TEST_F(ChartWideRangeTest, DrawnCurveAndLabelsStandWhereTheirValuesAre) {
  for (const WideRange& r : kWideRanges) {
    SCOPED_TRACE(r.name);
    ChartArea area;
    area.resize(560, 300);
    const QRectF plot(60, 10, 460, 250);
    auto* chart = area.graphics().add(std::make_unique<SeriesChart>());
    chart->kind = SeriesChart::Kind::Polygon;
    chart->colour = Qt::blue;
    std::vector<long double> exactX;
    for (int j = 0; j <= 100; ++j) {
      const double x = j == 100 ? r.maximum : static_cast<double>(exactStep(r.minimum, r.maximum, 100, j));
      exactX.push_back(x);
      chart->data.emplace_back(x, 2.0 + j % 3);
    }
    const auto [xmin, xmax, ymin, ymax] = area.fitSeries(plot);
    EXPECT_EQ(xmin, r.minimum);
    EXPECT_EQ(xmax, r.maximum);
    EXPECT_EQ(ymin, 0.0);
    EXPECT_EQ(ymax, 4.0);
    auto* scale = area.graphics().add(std::make_unique<Scale>());
    scale->origin = plot.bottomLeft().toPoint();
    scale->length = static_cast<int>(plot.width());
    scale->minimum = xmin;
    scale->maximum = xmax;
    scale->steps = 8;
    scale->format = "%g";

    DrawingRecord drawing(area.size(), area);
    {
      QPainter painter(&drawing);
      area.graphics().draw(painter);
    }
    const long double span = static_cast<long double>(r.maximum) - r.minimum;
    auto pixelOf = [&](long double x) { return static_cast<double>(plot.left() + (x - r.minimum) / span * plot.width()); };

    // The labels: each a number, centred on one of the ticks, stating its value.
    const long double step = span / 8;
    int labels = 0;
    for (const DrawingRecord::Text& text : drawing.texts) {
      SCOPED_TRACE(text.text);
      const std::optional<double> stated = labelNumber(text.text);
      ASSERT_TRUE(stated && std::isfinite(*stated));
      const double along = (text.box.center().x() - plot.left()) / plot.width() * 8;
      const int i = static_cast<int>(std::lround(along));
      EXPECT_NEAR(along, i, 0.05);
      EXPECT_LE(std::fabs(static_cast<long double>(*stated) - exactStep(r.minimum, r.maximum, 8, i)),
                kLabelTolerance * step);
      ++labels;
    }
    EXPECT_GE(labels, 3);

    // The filled polygon: the base at value 0 under the first class point, the 101 points, the
    // base under the last.
    const QPainterPath* area101 = nullptr;
    for (std::size_t k = 0; k < drawing.paths.size(); ++k)
      if (drawing.pathsDrawn[k].filled && drawing.paths[k].elementCount() >= 103) area101 = &drawing.paths[k];
    ASSERT_NE(area101, nullptr);
    for (int j = 0; j <= 100; ++j) {
      const QPointF corner = area101->elementAt(j + 1);
      EXPECT_NEAR(corner.x(), pixelOf(exactX[static_cast<std::size_t>(j)]), 1e-6) << j;
      EXPECT_NEAR(corner.y(), plot.bottom() - (2.0 + j % 3) / 4.0 * plot.height(), 1e-6) << j;
    }

    // On the screen: the area's inside is painted across the plot, from its first class to its last.
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      area.graphics().draw(painter);
    }
    for (int column = static_cast<int>(plot.left()) + 3; column < static_cast<int>(plot.right()) - 3; column += 20)
      EXPECT_EQ(image.pixelColor(column, static_cast<int>(plot.bottom()) - 5), QColor(Qt::blue)) << column;
  }
}

}  // namespace
}  // namespace pyxtar
