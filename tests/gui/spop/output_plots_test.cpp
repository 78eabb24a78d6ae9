// The data the output plot windows read: name resolution, values, cobweb ranges, the scattergram's
// runs, margins and labels, and the windows reached through their slots.
#include "gui/spop/output_plots.h"

#include "gui/framework/message_output.h"
#include "gui/spop/spop_windows.h"
#include "numerics/random.h"
#include "prep/sample_values.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/spop/spop_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pyxtar {
namespace {

using testing::outputsOf;

// One output column per vector.
SampleValues columns(const std::vector<std::vector<double>>& values) {
  // Each vector becomes one column, and the first vector's length gives the number of lines, so
  // every vector must be at least that long; an empty list gives a matrix with no columns and no
  // lines.
  SampleValues m(static_cast<int>(values.size()));
  for (std::size_t i = 0; i < (values.empty() ? 0 : values[0].size()); ++i) {
    std::vector<double> line;
    for (const auto& c : values) line.push_back(c[i]);
    m.appendLine(line);
  }
  return m;
}

// A study whose selection holds `names` (the output matrix is given separately).
std::unique_ptr<Configuration> studySelecting(const std::vector<std::string>& names) {
  auto study = testing::scalarStudy();
  for (const auto& n : names) study->getSpop().addSelected(n);
  return study;
}

TEST(OutputPlotData, PicksResolveToWhereTheyWerePickedAndNamesToTheOutputFirst) {
  // An output selected under a factor's name ("x2"): picked from the outputs, or named alone, it is
  // the output; picked from the factors, the factor.
  auto study = studySelecting({"Y1", "Y2"});
  // The fixture's computed Y1 and Y2 are read here so they can be set beside a constant -1 column,
  // which tells an output named x2 apart from the factor x2.
  SampleValues computed = outputsOf(*study);
  std::vector<double> y1, same, y2;
  for (int i = 0; i < computed.getLineCount(); ++i) {
    double a = 0, b = 0;
    computed.getElement(i, 0, a);
    computed.getElement(i, 1, b);
    y1.push_back(a);
    same.push_back(-1.0);
    y2.push_back(b);
  }
  // The selection is rebuilt as Y1, x2, Y2 so that output columns 0, 1 and 2 match the three
  // vectors passed to columns below.
  study->getSpop().clearSelected();
  for (const char* n : {"Y1", "x2", "Y2"}) study->getSpop().addSelected(n);
  SampleValues outputs = columns({y1, same, y2});
  using From = PlotPick::From;
  // Each case gives a name, the list it is picked from, and the expected kind and column; factor
  // columns follow the list x1 0, k 1, x2 2, r 3, and a bare "x2" resolves to output column 1
  // because outputs are searched first.
  const struct {
    const char* name;
    From from;
    bool isFactor;
    int column;
  } cases[] = {{"x1", From::Name, true, 0},    {"k", From::Name, true, 1},      {"r", From::Name, true, 3},
               {"x2", From::Name, false, 1},   {"x2", From::Outputs, false, 1}, {"x2", From::Factors, true, 2},
               {"Y1", From::Name, false, 0},   {"Y2", From::Outputs, false, 2}, {"x1", From::Factors, true, 0}};
  for (const auto& c : cases) {
    auto column = resolvePlotColumn(*study, PlotPick(c.name, c.from));
    ASSERT_TRUE(column) << c.name;
    EXPECT_EQ(column->isFactor, c.isFactor) << c.name;
    EXPECT_EQ(column->column, c.column) << c.name;
  }
  // A bare string resolves as a pick by name; an unknown name and a pick from the wrong list (an
  // output from the factors, a factor from the outputs) both give no column.
  EXPECT_FALSE(resolvePlotColumn(*study, "nothing"));
  EXPECT_FALSE(resolvePlotColumn(*study, PlotPick("Y1", From::Factors)));
  EXPECT_FALSE(resolvePlotColumn(*study, PlotPick("x1", From::Outputs)));

  // Columns keep the order of the picks: 0 is factor x2, 1 is output x2 (always -1), 2 is Y2, and
  // 3 is the constant k, which reads 2.0 in every run.
  OutputCobwebsController cobwebs(*study, outputs,
                                  {PlotPick("x2", From::Factors), PlotPick("x2", From::Outputs), "Y2", "k"});
  ASSERT_EQ(cobwebs.runCount(), testing::kFixtureRuns);
  EXPECT_EQ(cobwebs.columnNames(), (std::vector<std::string>{"x2", "x2", "Y2", "k"}));
  // The first, a middle and the last run cover both ends of the sample.
  for (int run : {0, 17, testing::kFixtureRuns - 1}) {
    EXPECT_EQ(cobwebs.getValue(run, 0), testing::factorValue(*study, run, "x2"));
    EXPECT_EQ(cobwebs.getValue(run, 1), -1.0);
    double y2 = 0;
    outputs.getElement(run, 2, y2);
    EXPECT_EQ(cobwebs.getValue(run, 2), y2);
    EXPECT_EQ(cobwebs.getValue(run, 3), 2.0);
  }
  EXPECT_TRUE(cobwebs.isFactor(0));
  EXPECT_FALSE(cobwebs.isFactor(1));
  EXPECT_FALSE(cobwebs.isFactor(2));
}

TEST(OutputPlotData, CobwebRangesCarryMargins) {
  auto study = studySelecting({"A", "B", "C", "D"});
  SampleValues outputs = columns({{2.0, 2.0, 2.0}, {0.0, 0.0, 0.0}, {1.0, 3.0, 2.0}, {-4.0, -4.0, -4.0}});
  OutputCobwebsController cobwebs(*study, outputs, {"A", "B", "C", "D"});
  // For a spread column the top gains 0.1 of the range and the bottom 0.1 of the range already
  // widened: C spans 1 to 3, so max = 3 + 0.2 = 3.2 and min = 1 - 0.1 * 2.2 = 0.78; a constant
  // column moves by 0.1 of its value (2 gives 1.8 to 2.2), or by 0.1 when it is 0.
  const double expectedMin[] = {1.8, -0.1, 1.0 - 0.1 * 2.2, -4.4};
  const double expectedMax[] = {2.2, 0.1, 3.2, -3.6};
  for (int j = 0; j < 4; ++j) {
    EXPECT_DOUBLE_EQ(cobwebs.axisMin()[j], expectedMin[j]) << j;
    EXPECT_DOUBLE_EQ(cobwebs.axisMax()[j], expectedMax[j]) << j;
  }
  SampleValues none(4);
  // With no runs, every axis falls back to -0.1 to 0.1, the factor x1 included.
  OutputCobwebsController empty(*study, none, {"A", "x1"});
  EXPECT_EQ(empty.runCount(), 0);
  EXPECT_EQ(empty.axisMin(), (std::vector<double>{-0.1, -0.1}));
  EXPECT_EQ(empty.axisMax(), (std::vector<double>{0.1, 0.1}));
  // A column without one number has no extent either: both plots give it -0.1 .. 0.1.
  const double nan = std::nan("");
  SampleValues unplaceable = columns({{nan, nan}, {1.0, 2.0}});
  OutputCobwebsController cobwebNan(*study, unplaceable, {"A", "B"});
  EXPECT_EQ(cobwebNan.axisMin()[0], -0.1);
  EXPECT_EQ(cobwebNan.axisMax()[0], 0.1);
  OutputScatterController scatterNan(*study, {"A", "B"}, unplaceable);
  EXPECT_EQ(scatterNan.xMin(), -0.1);
  EXPECT_EQ(scatterNan.xMax(), 0.1);
}

TEST(OutputPlotData, ScatterTakesOneRunFromEveryBlockBeyondAThousand) {
  auto study = studySelecting({"X", "Y"});
  std::vector<double> x, y;
  for (int i = 0; i < 2500; ++i) {
    x.push_back(i);
    y.push_back(-i);
  }
  SampleValues outputs = columns({x, y});
  // The generator is reset before building the expected list and again before the controller, so
  // both draw the same sequence with one draw per block of 3 runs, in block order; a drawn run
  // past 2499 wraps back by 2500.
  resetQuickRandomForTesting();
  std::vector<int> expected;
  for (int k = 0; k < 1000; ++k) {
    int r = 3 * k + static_cast<int>(quickRandom() * 3);
    expected.push_back(r >= 2500 ? r - 2500 : r);
  }
  resetQuickRandomForTesting();
  OutputScatterController scatter(*study, {"X", "Y"}, outputs);
  ASSERT_EQ(scatter.points().size(), 1000u);
  EXPECT_EQ(scatter.plottedRuns(), expected);
  for (int k = 0; k < 1000; ++k) {
    const int r = scatter.plottedRuns()[k];
    // A wrapped run is lifted by 2500 again to check that it falls inside its own block 3k to 3k +
    // 2.
    const int unwrapped = r < 3 * k ? r + 2500 : r;
    EXPECT_GE(unwrapped, 3 * k) << k;
    EXPECT_LE(unwrapped, 3 * k + 2) << k;
    // Each point holds the run's own values, x = r and y = -r, so the point's run can be checked.
    EXPECT_EQ(scatter.points()[k].x, r);
    EXPECT_EQ(scatter.points()[k].y, -r);
  }
  // The last block is runs 2997 .. 2999 of which 2500 .. 2999 do not exist: run 2999 is 499.
  EXPECT_EQ(scatter.plottedRuns()[999], 499);

  // Up to a thousand runs every run is plotted once, in order.
  SampleValues small = columns({{1, 2, 3}, {4, 5, 6}});
  OutputScatterController all(*study, {"X", "Y"}, small);
  EXPECT_EQ(all.plottedRuns(), (std::vector<int>{0, 1, 2}));
}

TEST(OutputPlotData, ScatterMarginsAndLabels) {
  auto study = studySelecting({"X", "Y"});
  // x in 0 .. 0.5: margins from the range, "%.3f".
  // y in 1000 .. 1000.0005: d below 0.0001 min, margins from d.
  SampleValues outputs = columns({{0.0, 0.25, 0.5}, {1000.0, 1000.00025, 1000.0005}});
  // x spans 0 to 0.5: max = 0.5 + 0.05 = 0.55 and min = 0 - 0.1 * 0.55 = -0.055; the six labels
  // step by (0.55 + 0.055) / 5 = 0.121.
  OutputScatterController scatter(*study, {"X", "Y"}, outputs);
  EXPECT_DOUBLE_EQ(scatter.xMin(), -0.055);
  EXPECT_DOUBLE_EQ(scatter.xMax(), 0.55);
  EXPECT_EQ(scatter.xFormat(), "%.3f");
  EXPECT_EQ(scatter.xLabels(),
            (std::vector<std::string>{"-0.055", "0.066", "0.187", "0.308", "0.429", "0.550"}));
  // yMax = 1000.0005 + 0.00005 and yMin = 1000 - 0.000055 = 999.999945, which the first label
  // prints in full.
  const double d = 0.0005;
  EXPECT_NEAR(scatter.yMax(), 1000.0005 + 0.1 * d, 1e-9);
  EXPECT_NEAR(scatter.yMin(), 1000.0 - 0.1 * 1.1 * d, 1e-9);
  // "%6.3g" would print " 1e+03" six times: the digits that state each tick's value to within
  // a twentieth of a step.
  EXPECT_EQ(scatter.yFormat(), "%.9g");
  ASSERT_EQ(scatter.yLabels().size(), 6u);
  EXPECT_EQ(scatter.yLabels()[0], "999.999945");
  EXPECT_EQ(scatter.firstName(), "X");
  EXPECT_EQ(scatter.secondName(), "Y");

  // x in 10 .. 20 takes its margins from the range: 8.9 .. 21.
  SampleValues plain = columns({{10.0, 20.0}, {3.0, 3.0}});
  // x spans 10 to 20: max = 20 + 1 = 21 and min = 10 - 0.1 * 11 = 8.9; the constant y of 3 moves
  // by 0.3 each way.
  OutputScatterController widened(*study, {"X", "Y"}, plain);
  EXPECT_DOUBLE_EQ(widened.xMin(), 8.9);
  EXPECT_DOUBLE_EQ(widened.xMax(), 21.0);
  EXPECT_DOUBLE_EQ(widened.yMin(), 2.7);
  EXPECT_DOUBLE_EQ(widened.yMax(), 3.3);

  SampleValues none(2);
  // Without runs there are no points and both axes take the -0.1 to 0.1 fallback.
  OutputScatterController empty(*study, {"X", "Y"}, none);
  EXPECT_TRUE(empty.points().empty());
  EXPECT_EQ(empty.xMin(), -0.1);
  EXPECT_EQ(empty.yMax(), 0.1);
}

TEST(OutputPlotData, ControllersReachTheirSlotsWithTheNames) {
  testing::testApplication();
  auto study = studySelecting({"Y1", "Y2"});
  SampleValues outputs = outputsOf(*study);
  SpopWindows saved = spopWindows();
  std::vector<std::string> calls;
  // The plots slot calls the cobwebs and scatter slots from inside itself, so the recorded order
  // shows the nesting; 50 is the fixture's run count.
  spopWindows().outputPlots = [&](OutputPlotsController& c, QWidget*) {
    calls.push_back("plots " + std::to_string(c.runCount()));
    c.showCobwebs({"x1", "Y2"}, nullptr);
    c.showScatter("Y1", "x2", nullptr);
  };
  spopWindows().outputCobwebs = [&](OutputCobwebsController& c, QWidget*) {
    calls.push_back("cobwebs " + c.columnNames()[0] + " " + c.columnNames()[1]);
  };
  spopWindows().outputScatter = [&](OutputScatterController& c, QWidget*) {
    calls.push_back("scatter " + c.firstName() + " " + c.secondName());
  };
  OutputPlotsController plots(*study, outputs);
  plots.run(nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"plots 50", "cobwebs x1 Y2", "scatter Y1 x2"}));

  // With every slot empty, each call opens nothing and writes one message line.
  spopWindows() = SpopWindows{};
  MessageCapture capture;
  plots.run(nullptr);
  plots.showCobwebs({"x1"}, nullptr);
  plots.showScatter("x1", "x2", nullptr);
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{" The output plots window is not available",
                                                       " The output cobwebs plot is not available",
                                                       " The output scattergram is not available"}));
  // The saved slots are put back so the windows installed elsewhere stay in place for later tests.
  spopWindows() = saved;
}

}  // namespace
}  // namespace pyxtar
