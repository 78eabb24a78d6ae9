// The histogram window and the single factor window: curves and their colours, the menus' check
// marks and the sticky "%g", the legend click, the statistics, a grab and an EPS dump.

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/plots/histogram.h"
#include "tests/gui/plots/plot_test_support.h"

#include <QAction>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pyxtar {
namespace {

using testing::uniformStudy;

// Fixture shared by the tests below: every test starts from a four-column uniform study of 100
// runs, with scripted dialogs that record help and file-browser requests and a temporary folder
// for the dumps.
class HistogramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    // Clears remembered directories, so that one left by an earlier test cannot steer the file
    // browsers opened here.
    resetRememberedDirectories();
    // Column c holds run * (c + 1) over 100 runs: 0 .. 99, 0 .. 198, ...
    prep = uniformStudy(4, 100, [](int r, int c) { return static_cast<double>(r) * (c + 1); });
  }
  // Collects the callback names of the checked entries in the first two menus of "MnMenu", three
  // entries each. The result is ordered by menu and then by entry, so the curve choice (frequency,
  // cumulative, invCumulative) comes before the style choice (histogram, area, outline).
  std::vector<std::string> checked(Panel& panel) {
    std::vector<std::string> out;
    for (int menu = 0; menu < 2; ++menu)
      for (int entry = 0; entry < 3; ++entry)
        if (panel.menuEntry("MnMenu", menu, entry)->isChecked())
          out.push_back(panel.menuEntry("MnMenu", menu, entry)->property("callback").toString().toStdString());
    return out;
  }
  // Some tests replace this with a study of their own before they build a controller.
  std::unique_ptr<PrepConfiguration> prep;
  ScriptedDialogs dialogs;
  // Holds the EPS dumps and their rendered pictures; the folder is removed when the test ends.
  QTemporaryDir dir;
};

TEST_F(HistogramTest, CurvesColoursAndTheMenusCheckMarks) {
  SampleHistogramController plot(*prep, {"a", "b", "c"}, {0, 1, 2}, nullptr);
  HistogramPanel& panel = plot.panel();
  EXPECT_EQ(panel.windowTitle(), "Histogram");
  // By default the frequency curve is shown in area style.
  EXPECT_EQ(checked(panel), (std::vector<std::string>{"frequency", "area"}));
  CurveView& view = panel.chartView();
  ASSERT_EQ(view.chartCount(), 3);
  // Area style draws each curve as a filled polygon.
  EXPECT_EQ(view.chart(0).kind, SeriesChart::Kind::Polygon);
  EXPECT_EQ(view.chart(0).colour, x11Colour("Medium Slate Blue"));
  EXPECT_EQ(view.chart(1).colour, colourFromBytes(225, 58, 62));
  EXPECT_EQ(view.chart(2).colour, x11Colour("Dark Green"));
  EXPECT_EQ(view.legend().entries[2].label, "c");
  EXPECT_EQ(view.xScale().format, "%f");
  EXPECT_EQ(view.yScale().format, "%.1f");
  // The colour table covers indices 0 to 9; any index past it falls back to black.
  EXPECT_EQ(HistogramPanel::curveColour(9), x11Colour("Pale Green"));
  EXPECT_EQ(HistogramPanel::curveColour(10), QColor(Qt::black));

  // These two calls go through the menu actions, and the later steps call the callbacks by name.
  // Both ways must move the check marks.
  panel.menuEntry("MnMenu", 1, 2)->trigger();  // outline
  panel.menuEntry("MnMenu", 0, 1)->trigger();  // cumulative
  EXPECT_EQ(checked(panel), (std::vector<std::string>{"cumulative", "outline"}));
  EXPECT_EQ(view.chart(0).kind, SeriesChart::Kind::Polyline);
  // The cumulative curve is a share of all runs, so its last class reaches 1.
  EXPECT_NEAR(view.chart(0).data.back().y(), 1.0, 1e-5);
  // Shares below 1: the vertical labels become "%g" and stay so.
  EXPECT_EQ(view.yScale().format, "%g");
  // Switching back to frequencies keeps "%g", even though the counts alone would give "%.1f"
  // again.
  panel.runCallback("frequency");
  panel.runCallback("histogram");
  EXPECT_EQ(checked(panel), (std::vector<std::string>{"frequency", "histogram"}));
  EXPECT_EQ(view.chart(0).kind, SeriesChart::Kind::Stair);
  EXPECT_EQ(view.yScale().format, "%g");
  panel.runCallback("invCumulative");
  // Column b's inverse cumulative curve falls to 0 at the last class.
  EXPECT_NEAR(view.chart(1).data.back().y(), 0.0, 1e-5);
  panel.help();
  ASSERT_EQ(dialogs.helpCalls.size(), 1u);
  EXPECT_EQ(dialogs.helpCalls[0].context, 15);
}

// Checks that the chart's mapping sends data corners to the corners of the data area. Pixel y
// grows downward, so (0, 0) sits bottom-left and (99, 1) sits top-right. The midpoint (49.5, 0.5)
// lands on the centre only if the mapping is linear.
TEST_F(HistogramTest, ValuesLandOnTheirPixels) {
  SampleHistogramController plot(*prep, {"a"}, {0}, nullptr);
  CurveView& view = plot.panel().chartView();
  const QRectF data = view.dataArea();
  // x from 0 to 99, y (frequency) from 0 to 1.
  const SeriesChart& chart = view.chart(0);
  struct Point {
    double x, y;
    QPointF pixel;
  };
  const Point points[] = {{0, 0, data.bottomLeft()},
                          {99, 1, data.topRight()},
                          {49.5, 0.5, data.center()}};
  for (const Point& p : points) {
    const QPointF pixel = chart.mapping.toPixel(p.x, p.y);
    EXPECT_NEAR(pixel.x(), p.pixel.x(), 1e-6) << p.x;
    EXPECT_NEAR(pixel.y(), p.pixel.y(), 1e-6) << p.y;
  }
  // The x scale is fitted exactly to the data, 0 to 99, with no margin added.
  EXPECT_EQ(view.xScale().minimum, 0);
  EXPECT_NEAR(view.xScale().maximum, 99, 1e-5);
}

TEST_F(HistogramTest, TheThirdLegendEntryOpensTheThirdFactorInItsColour) {
  SampleHistogramController plot(*prep, {"a", "b", "c"}, {0, 1, 2}, nullptr);
  std::vector<std::string> titles;
  QColor colour;
  std::vector<std::string> statistics;
  // Runs for each window shown modally while the hook lives. The hook reads the single factor
  // window and closes it from inside, so the click's handler can return.
  ScopedModalHook hook([&](QWidget* window) {
    auto* single = dynamic_cast<SingleFactorPanel*>(window);
    if (single == nullptr) return;
    titles.push_back(window->windowTitle().toStdString());
    colour = single->curveColour();
    EXPECT_EQ(single->chartView().chart(0).colour, colour);
    auto* table = single->gadget<Matrix>("MaStatistics");
    // Column 1 of the first five rows holds the values.
    for (int row = 0; row < 5; ++row) statistics.push_back(table->cellText(1, row));
    single->closePanel();
  });
  const QRectF box = plot.panel().chartView().legend().entryBox(2);
  // A release at the centre of the third legend entry ("c") opens that factor's window. The
  // release on the box's corner counts as outside, so exactly one title is recorded.
  QTest::mouseRelease(&plot.panel().chartView().area(), Qt::LeftButton, {}, box.center().toPoint());
  // On the edge of the box: not inside.
  QTest::mouseRelease(&plot.panel().chartView().area(), Qt::LeftButton, {}, box.topLeft().toPoint());
  EXPECT_EQ(titles, std::vector<std::string>{"Single factor analysis: c"});
  EXPECT_EQ(colour, x11Colour("Dark Green"));
  // No sample statistics: the moments of the column itself (0 .. 297 in steps of 3).
  ASSERT_EQ(statistics.size(), 5u);
  // Row 0 holds the mean of 0, 3, ..., 297, which is 297 / 2 = 148.5, printed with "%f".
  EXPECT_EQ(statistics[0], "148.500000");
  EXPECT_EQ(statistics[3], "      0");
}

// The first 1500 of 3000 runs sit at 0, so class 0 holds 1500 runs. The rest spread up to 5000.
TEST_F(HistogramTest, SingleFactorLabelsReadTheFrequencyCurve) {
  // 0 .. 5000 over 3000 runs: a wide range and a class above 1000 runs.
  prep = uniformStudy(1, 3000, [](int r, int) { return r < 1500 ? 0.0 : 5000.0 * r / 2999; });
  SampleHistogramController plot(*prep, {"wide"}, {0}, nullptr);
  // Passes column 0, four statistics, the factor's name, and that column's curves from the
  // histogram controller.
  SingleFactorController single(0, {12.5, 0.02, 0.0005, 0}, "wide", plot.curves(0), nullptr);
  SingleFactorPanel& panel = single.panel();
  EXPECT_EQ(panel.windowTitle(), "Single factor analysis: wide");
  EXPECT_EQ(panel.objectName(), "Single factor inspection");
  auto* table = panel.gadget<Matrix>("MaStatistics");
  // Rows read statistic 0, statistic 1 squared, then statistics 1, 2 and 3. For example, 0.02
  // squared gives 0.0004, printed as " 0.0004".
  const std::vector<std::string> expected = {"12.500000", " 0.0004", "0.020000", " 0.0005", "      0"};
  for (int row = 0; row < 5; ++row) EXPECT_EQ(table->cellText(1, row), expected[row]) << row;
  // The first drawing follows the window's own label rule (a range beyond 1000: "%g").
  EXPECT_EQ(panel.chartView().xScale().format, "%g");
  EXPECT_GT(panel.chartView().xScale().maximum, 4999);  // fitted at once
  panel.runCallback("area");
  EXPECT_EQ(panel.chartView().xScale().format, "%g");
  // The y labels are "%g" too, since class 0 holds 1500 runs.
  EXPECT_EQ(panel.chartView().yScale().format, "%g");
  // The colour is set before the style and curve change, and it must survive both redraws.
  panel.setCurveColour(x11Colour("Gold"));
  panel.runCallback("outline");
  panel.runCallback("cumulative");
  EXPECT_EQ(checked(panel), (std::vector<std::string>{"cumulative", "outline"}));
  EXPECT_EQ(panel.chartView().chart(0).colour, x11Colour("Gold"));
  EXPECT_EQ(panel.chartView().chart(0).kind, SeriesChart::Kind::Polyline);
  // A narrow factor keeps "%.1f" through every choice.
  prep = uniformStudy(1, 10, [](int r, int) { return r / 9.0; });
  SampleHistogramController narrow(*prep, {"n"}, {0}, nullptr);
  SingleFactorController small(0, {0, 0, 0, 0}, "n", narrow.curves(0), nullptr);
  small.panel().runCallback("cumulative");
  EXPECT_EQ(small.panel().chartView().xScale().format, "%.1f");
  EXPECT_EQ(small.panel().chartView().yScale().format, "%.1f");
}

TEST_F(HistogramTest, GrabAndDumpOfAHistogramInAreaStyle) {
  // Sums of two spread sequences: triangular shapes of different widths.
  prep = uniformStudy(3, 2000, [](int r, int c) {
    // Column c weights the first term by 3 - c and the second by c + 1: (3, 1), (2, 2) and (1, 3).
    return ((r * 7919) % 100) / 100.0 * (3 - c) + ((r * 104729 + 13) % 97) / 97.0 * (c + 1);
  });
  SampleHistogramController plot(*prep, {"wide", "middle", "narrow"}, {0, 1, 2}, nullptr);
  HistogramPanel& panel = plot.panel();
  const QString eps = dir.filePath("histogram.ps");
  // The queued name answers the file browser that saveImg opens.
  dialogs.answerFile(eps.toStdString());
  // plot.run() shows the panel modally, so the grab, dump and dismissal all happen in this hook.
  // processEvents lets the panel paint before the grab, and "dismiss" ends the run.
  ScopedModalHook hook([&](QWidget* window) {
    if (window != &panel) return;
    QApplication::processEvents();
    testing::saveGrab(panel, "histogram");
    panel.runCallback("saveImg");
    panel.runCallback("dismiss");
  });
  plot.run();
  ASSERT_EQ(dialogs.fileBrowsers.size(), 1u);
  EXPECT_EQ(dialogs.fileBrowsers[0].title, "Postscript dump");
  // An empty string means the %%BoundingBox lies within the printable margin.
  EXPECT_EQ(testing::outsidePrintableMargin(eps), "");
#ifdef PYXTAR_GHOSTSCRIPT
  // Renders at 72 dpi on a 595 by 842 page, so one pixel equals one point.
  QImage page = testing::renderEps(eps, testing::picturePath("plots", dir.path(), "histogram_eps.png"));
  ASSERT_FALSE(page.isNull());
  const QSize window = panel.size();
  const QTransform onPage = landscapeTransform(QSizeF(window), paperSize());
  // The chart view is drawn from the page's corner; the whole window sets the scale.
  const QPointF corner = onPage.map(panel.chartView().dataArea().bottomLeft() + QPointF(40, 0));
  EXPECT_TRUE(testing::inkNear(page, static_cast<int>(corner.x()), static_cast<int>(corner.y())));
#endif

  SingleFactorController single(0, plot.moments(0), "a", plot.curves(0), nullptr);
  single.panel().show();
  QApplication::processEvents();
  testing::saveGrab(single.panel(), "single_factor");
  // The single factor's dump, inside the margin as well.
  const QString singleEps = dir.filePath("single_factor.ps");
  // The second saveImg needs an answer of its own.
  dialogs.answerFile(singleEps.toStdString());
  single.panel().runCallback("saveImg");
  EXPECT_EQ(testing::outsidePrintableMargin(singleEps), "");
#ifdef PYXTAR_GHOSTSCRIPT
  EXPECT_FALSE(testing::renderEps(singleEps, testing::picturePath("plots", dir.path(), "single_factor_eps.png")).isNull());
#endif
}

}  // namespace
}  // namespace pyxtar
