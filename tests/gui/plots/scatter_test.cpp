// The scattergrams: layout and value-to-pixel placement, rectangles dragged in every direction and
// past the chart, strictly-inside saving, the output variant, a grab and its EPS dump.

#include "gui/framework/dialogs.h"
#include "gui/plots/scatter.h"
#include "tests/gui/plots/plot_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace pyxtar {
namespace {

using testing::uniformStudy;

// Fixture for the scattergram tests; SetUp builds one study that most tests plot.
class ScatterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    resetQuickRandomForTesting();
    resetRememberedDirectories();
    // x = 10 .. 20 in steps of 0.5, y = 0 .. 1.
    prep = uniformStudy(3, 21, [](int r, int c) { return c == 0 ? 10 + 0.5 * r : c == 1 ? 7.0 : r / 20.0; });
  }

  // Plots column 0 against column 2 and runs act only inside this plot's window, then closes it so
  // run returns; any other window the hook sees is ignored.
  void runPlot(const std::function<void(SampleScatterController&, ScatterPanel&)>& act) {
    SampleScatterController plot(*prep, 0, 2, nullptr);
    plot.setVariableNames("first", "third");
    bool ran = false;
    ScopedModalHook hook([&](QWidget* window) {
      if (window != &plot.panel()) return;
      ran = true;
      act(plot, plot.panel());
      plot.panel().runCallback("close");
    });
    // run returns 1 after a normal close, and the hook must have run for act to have been checked.
    EXPECT_EQ(plot.run(), 1);
    EXPECT_TRUE(ran);
  }

  std::unique_ptr<PrepConfiguration> prep;
  ScriptedDialogs dialogs;
  QTemporaryDir dir;
};

TEST_F(ScatterTest, PointsLieWhereTheScalesSayAndTheWindowOpensTopLeft) {
  runPlot([](SampleScatterController& plot, ScatterPanel& panel) {
    EXPECT_EQ(panel.pos(), QPoint(0, 0));
    EXPECT_EQ(panel.label("MlFirstVar"), "first");
    EXPECT_EQ(panel.label("MlSecondVar"), "third");
    // For x from 10 to 20 the spread is 10: 0.11 of it below gives 8.9 and 0.1 above gives 21, a
    // length of 12.1.
    EXPECT_NEAR(plot.xAxis().min, 8.9, 1e-12);
    EXPECT_NEAR(plot.xAxis().max, 21, 1e-12);
    // Scale labels have three decimals; y from 0 to 1 ends at 1.1, with -0.11 at the other end.
    EXPECT_EQ(panel.xScale().labels.front(), "8.900");
    EXPECT_EQ(panel.yScale().labels.back(), "1.100");
    const QRect b = panel.backgroundBox();
    // The axes sit 5 pixels inside the background box on every side, so each axis is 10 pixels
    // shorter than the box.
    const double left = b.x() + 5, bottom = b.y() + b.height() - 5;
    const double lengthX = b.width() - 10, lengthY = b.height() - 10;
    EXPECT_EQ(panel.xScale().origin, QPoint(left, bottom));
    EXPECT_EQ(panel.yScale().length, lengthY);
    // Three points: (10, 0), (15, 0.5) and (20, 1) from their own geometry.
    std::vector<QPointF> pixels = panel.points().pixels();
    ASSERT_EQ(pixels.size(), 21u);
    for (int run : {0, 10, 20}) {
      const double x = 10 + 0.5 * run, y = run / 20.0;
      // Each point is placed linearly on its axis; 1.01 allows for rounding to whole pixels.
      EXPECT_NEAR(pixels[run].x(), left + (x - 8.9) * lengthX / 12.1, 1.01) << run;
      EXPECT_NEAR(pixels[run].y(), bottom - (y + 0.11) * lengthY / 1.21, 1.01) << run;
    }
    // Without a rectangle there is nothing to save.
    EXPECT_FALSE(panel.isSensitive("BSave"));
    EXPECT_FALSE(panel.selectionRectangle().visible);
    panel.help();
  });
  ASSERT_EQ(dialogs.helpCalls.size(), 1u);
  // The help request is recorded with this context number.
  EXPECT_EQ(dialogs.helpCalls[0].context, 14);
}

// Whatever direction the drag takes, the rectangle is normalised, and it is clipped to the chart
// box.
TEST_F(ScatterTest, RectanglesSpanPressAndPointerInsideTheChartBox) {
  runPlot([](SampleScatterController&, ScatterPanel& panel) {
    const QRectF c = panel.chartBox();
    const QPoint mid = c.center().toPoint();
    struct Case {
      const char* name;
      QPoint to;
      QRectF expected;
    };
    const Case cases[] = {
        {"down right", mid + QPoint(30, 20), QRectF(mid, mid + QPoint(30, 20))},
        {"up left", mid - QPoint(30, 20), QRectF(mid - QPoint(30, 20), mid)},
        {"up right", mid + QPoint(30, -20), QRectF(QPointF(mid.x(), mid.y() - 20), QPointF(mid.x() + 30, mid.y()))},
        {"beyond right and bottom", mid + QPoint(2000, 2000), QRectF(QPointF(mid), c.bottomRight())},
        {"beyond left and top", mid - QPoint(2000, 2000), QRectF(c.topLeft(), QPointF(mid))},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(k.name);
      // The drag is pressed at mid, moves once to mid + (3, 3), and is released at the case's
      // point.
      testing::leftDrag(&panel.chartArea(), mid, {mid + QPoint(3, 3)}, k.to);
      EXPECT_EQ(panel.selectionRectangle().rect, k.expected);
      EXPECT_TRUE(panel.selectionRectangle().visible);
      EXPECT_TRUE(panel.isSensitive("BSave"));
    }
    // A click leaves no area: nothing to save.
    testing::leftDrag(&panel.chartArea(), mid, {}, mid);
    EXPECT_FALSE(panel.isSensitive("BSave"));
    // A flat drag has no area either.
    testing::leftDrag(&panel.chartArea(), mid, {}, mid + QPoint(40, 0));
    EXPECT_FALSE(panel.isSensitive("BSave"));
    // A press outside the chart box keeps the rectangle and the button.
    testing::leftDrag(&panel.chartArea(), mid, {}, mid + QPoint(20, 20));
    const QRectF kept = panel.selectionRectangle().rect;
    // This press at (2, 2) is outside the chart box, so the drag changes neither the rectangle nor
    // the Save button.
    testing::leftDrag(&panel.chartArea(), QPoint(2, 2), {}, QPoint(60, 60));
    EXPECT_EQ(panel.selectionRectangle().rect, kept);
    EXPECT_TRUE(panel.isSensitive("BSave"));
    // The rectangle's value bounds follow the chart box.
    ValueRectangle v = panel.selectedValues();
    // Pixel edges map back to values linearly across the chart box: the left edge gives xLow from
    // 8.9 over 12.1, and the top edge, counted up from the bottom, gives yHigh from -0.11 over
    // 1.21.
    EXPECT_NEAR(v.xLow, 8.9 + 12.1 * (kept.left() - c.left()) / c.width(), 1e-9);
    EXPECT_NEAR(v.yHigh, -0.11 + 1.21 * (c.bottom() - kept.top()) / c.height(), 1e-9);
  });
}

// A row is saved only when both values lie strictly between the bounds; a value on an edge is left
// out.
TEST_F(ScatterTest, OnlyRowsStrictlyInsideAreSaved) {
  const std::string path = dir.filePath("inside.sam").toStdString();
  SampleScatterController plot(*prep, 0, 2, nullptr);
  // x in (12, 15), y in (0.1, 0.5): x = 12.5 .. 14.5 with y = 0.25 .. 0.45.
  ASSERT_EQ(plot.saveSelected(nullptr, ValueRectangle{12, 15, 0.1, 0.5}, path), 1);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "Total samples: 21\nSaved samples: 5");
  PrepConfiguration read;
  ASSERT_EQ(read.loadSampleFile(path), 1);
  double first = 0, last = 0;
  read.getSamples().getElement(0, 0, first);
  read.getSamples().getElement(4, 0, last);
  EXPECT_EQ(first, 12.5);
  EXPECT_EQ(last, 14.5);
  // An empty rectangle writes no rows.
  ASSERT_EQ(plot.saveSelected(nullptr, ValueRectangle{12, 12, 0, 1}, path), 1);
  EXPECT_EQ(dialogs.boxes[1].message, "Total samples: 21\nSaved samples: 0");
}

TEST_F(ScatterTest, AtMostAThousandPointsAndConstantColumnsGetARange) {
  // Two columns over 1001 runs: column 0 is r and column 1 is the constant 0.
  prep = uniformStudy(2, 1001, [](int r, int c) { return c == 0 ? r : 0.0; });
  SampleScatterController plot(*prep, 0, 1, nullptr);
  // The scattergram keeps at most 1000 points, so one run of the 1001 is not drawn.
  EXPECT_EQ(plot.points().size(), 1000u);
  // A constant 0 has no spread, yet its axis still gets the range -0.1 to 0.1.
  EXPECT_EQ(plot.yAxis().min, -0.1);
  EXPECT_EQ(plot.yAxis().max, 0.1);
  // Every picked run must be a real row index.
  for (int r : plot.pickedRuns()) EXPECT_LT(r, 1001);
}

// Called when the result box appears, that is, while the save is still running; it asks the window
// to close and records whether the window was hidden.
TEST_F(ScatterTest, TheSaveBrowserKeepsTheWindowOpen) {
  dialogs.answerFile(dir.filePath("x.sam").toStdString());
  ScatterPanel* shown = nullptr;
  bool closed = true;
  dialogs.onBox = [&](const BoxRequest&) {
    shown->runCallback("close");
    closed = shown->isHidden();
  };
  runPlot([&](SampleScatterController&, ScatterPanel& panel) {
    shown = &panel;
    const QPoint mid = panel.chartBox().center().toPoint();
    testing::leftDrag(&panel.chartArea(), mid - QPoint(50, 50), {}, mid + QPoint(50, 50));
    panel.runCallback("save");
  });
  // The window must still be shown at that moment, so the save does not close it.
  EXPECT_FALSE(closed);
  ASSERT_EQ(dialogs.fileBrowsers.size(), 1u);
  EXPECT_EQ(dialogs.fileBrowsers[0].title, "Save selected samples");
}

// Screenshot of a scattergram with a rectangle, then an EPS file of it.
TEST_F(ScatterTest, GrabAndDumpOfAScattergramWithARectangle) {
  const QString eps = dir.filePath("scatter.ps");
  dialogs.answerFile(eps.toStdString());
  QPoint originInWindow;
  QSize window;
  runPlot([&](SampleScatterController&, ScatterPanel& panel) {
    QApplication::processEvents();
    const QPoint mid = panel.chartBox().center().toPoint();
    testing::leftDrag(&panel.chartArea(), mid - QPoint(60, 40), {}, mid + QPoint(40, 30));
    QApplication::processEvents();
    testing::saveGrab(panel, "scatter");
    // A point on the horizontal axis, 40 pixels right of the origin, mapped from the chart area
    // into window coordinates, so it can later be found on the printed page.
    originInWindow = panel.chartArea().mapTo(&panel, panel.xScale().origin + QPoint(40, 0));
    window = panel.size();
    panel.runCallback("saveImg");
  });
  // An empty result means nothing was drawn outside the printable margin.
  EXPECT_EQ(testing::outsidePrintableMargin(eps), "");
#ifdef PYXTAR_GHOSTSCRIPT
  QImage page = testing::renderEps(eps, testing::picturePath("plots", dir.path(), "scatter_eps.png"));
  ASSERT_FALSE(page.isNull());
  // The horizontal axis line.
  const QPointF origin = landscapeTransform(QSizeF(window), paperSize()).map(QPointF(originInWindow));
  EXPECT_TRUE(testing::inkNear(page, static_cast<int>(origin.x()), static_cast<int>(origin.y())));
#endif
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// Values far from 0 fill the scattergram as values near it do: the margins follow the spread of
// the values (0.1 of the range above, 0.1 of the raised range below), so the values take
// 1 / 1.21 of each axis. [1000, 1000.5] once took a fifth of a percent of the width.
TEST_F(ScatterTest, ValuesFarFromZeroFillThePlot) {
  // Each case is a value range; the data run through it upwards in column 0 and downwards in
  // column 1.
  const struct {
    double lo, hi;
  } cases[] = {{1000, 1000.5}, {290, 300}, {-300, -290}, {10, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lo) + " .. " + std::to_string(c.hi));
    prep = uniformStudy(2, 21, [&c](int r, int col) {
      return c.lo + (c.hi - c.lo) * (col == 0 ? r : 20 - r) / 20.0;
    });
    SampleScatterController plot(*prep, 0, 1, nullptr);
    const double d = c.hi - c.lo;
    // For 1000 to 1000.5 the spread is 0.5, so the x axis runs from 999.945 to 1000.55; the
    // tolerance grows with the size of the values.
    EXPECT_NEAR(plot.xAxis().min, c.lo - 0.11 * d, 1e-9 * std::fabs(c.lo) + 1e-12);
    EXPECT_NEAR(plot.xAxis().max, c.hi + 0.1 * d, 1e-9 * std::fabs(c.hi) + 1e-12);
    bool ran = false;
    ScopedModalHook hook([&](QWidget* window) {
      if (window != &plot.panel()) return;
      ran = true;
      ScatterPanel& panel = plot.panel();
      const QRect b = panel.backgroundBox();
      const double lengthX = b.width() - 10, lengthY = b.height() - 10;
      // Starting values beyond any pixel, so the first point sets every bound.
      double xLow = 1e9, xHigh = -1e9, yLow = 1e9, yHigh = -1e9;
      for (QPointF p : panel.points().pixels()) {
        xLow = std::min(xLow, p.x());
        xHigh = std::max(xHigh, p.x());
        yLow = std::min(yLow, p.y());
        yHigh = std::max(yHigh, p.y());
      }
      // The points must span 1 / 1.21 of each axis, about 0.826, whatever the offset from zero.
      EXPECT_NEAR((xHigh - xLow) / lengthX, 1 / 1.21, 0.01);
      EXPECT_NEAR((yHigh - yLow) / lengthY, 1 / 1.21, 0.01);
      panel.runCallback("close");
    });
    EXPECT_EQ(plot.run(), 1);
    EXPECT_TRUE(ran);
  }
}

}  // namespace
}  // namespace pyxtar
