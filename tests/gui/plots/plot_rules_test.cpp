// The numeric rules of the plots: axis margins and label formats, the random thinning, the
// scatter ranges and labels, histogram classes and the statistics formats.

#include "gui/plots/plot_rules.h"
#include "numerics/random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pyxtar {
namespace {

// Feeds both ends into a fresh tracker, which also covers lo == hi.
RangeTracker range(double lo, double hi) {
  RangeTracker r;
  r.add(lo);
  r.add(hi);
  return r;
}

// Margins follow the span: the top rises by 10% and the bottom drops by 11%. For example, -5 to 3
// (span 8) becomes -5.88 to 3.8. A single value widens by 10% of its size (3 gives 2.7 to 3.3),
// and 0 widens to plus or minus 0.1.
TEST(CobwebRules, AxisRangesAndLabelFormats) {
  struct Case {
    double lo, hi;
    double axisMin, axisMax;
    double threshold;
    const char* format;
  };
  const Case cases[] = {
      {3.0, 3.0, 2.7, 3.3, 0.01, "%.2f"},
      {1000, 1000.05, 999.9945, 1000.055, 0.01, "%7.3g"},
      {0, 0, -0.1, 0.1, 0.01, "%.2f"},
      {0, 100, -11, 110, 0.01, "%.2f"},
      {0, 5000, -550, 5500, 0.01, "%7.3g"},
      {-5, 3, -5.88, 3.8, 0.01, "%.2f"},
      {-3, -3, -3.3, -2.7, 0.01, "%.2f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lo) + " .. " + std::to_string(c.hi));
    AxisRange axis = cobwebAxisRange(range(c.lo, c.hi));
    EXPECT_NEAR(axis.min, c.axisMin, 1e-9);
    EXPECT_NEAR(axis.max, c.axisMax, 1e-9);
    EXPECT_STREQ(cobwebLabelFormat(axis, c.threshold), c.format);
  }
  // An output axis of 1.000 .. 1.008 after the margins: the output plot keeps two decimals.
  EXPECT_STREQ(cobwebLabelFormat({1.000, 1.008}, 0.006), "%.2f");
  EXPECT_STREQ(cobwebLabelFormat({1.000, 1.008}, 0.01), "%7.3g");
  // No values at all: the zero axis.
  AxisRange none = cobwebAxisRange(RangeTracker{});
  EXPECT_EQ(none.min, -0.1);
  EXPECT_EQ(none.max, 0.1);
}

// Replays the quickRandom stream to recompute each expected pick: j * stride plus a random offset
// below the stride, wrapped by subtracting runs. For example, 250000 runs with limit 1000 give
// stride 251. Pick 999 starts at 250749 and wraps to 749 plus the offset.
TEST(Thinning, AllRunsUpToTheLimitThenOnePerStrideWithWrapping) {
  for (int runs : {0, 1, 100, 150, 1000, 1001, 250000}) {
    SCOPED_TRACE(runs);
    const int limit = runs >= 1000 ? 1000 : 100;
    // The stream is reset, the next number after thinning is kept, and the stream is reset again
    // so the loop can draw the same offsets.
    resetQuickRandomForTesting();
    std::vector<int> picked = thinnedRuns(runs, limit);
    const double after = quickRandom();
    resetQuickRandomForTesting();
    const int count = std::min(runs, limit);
    ASSERT_EQ(static_cast<int>(picked.size()), count);
    const int stride = runs <= limit ? 1 : runs / limit + 1;
    for (int j = 0; j < count; ++j) {
      long long r = static_cast<long long>(j) * stride + static_cast<long long>(quickRandom() * stride);
      if (r >= runs) r -= runs;
      EXPECT_EQ(picked[j], r);
      if (stride == 1) {
        EXPECT_EQ(picked[j], j);
      }
      EXPECT_GE(picked[j], 0);
      EXPECT_LT(picked[j], runs);
    }
    // One number drawn per run shown, also with a stride of 1.
    EXPECT_EQ(quickRandom(), after);
  }
  // 150 runs: stride 2, so the last picks wrap to the start.
  resetQuickRandomForTesting();
  // 150 / 100 + 1 = 2. Pick 74 starts at 148, pick 75 at 150 wraps to 0, and pick 99 at 198 wraps
  // to 48.
  std::vector<int> picked = thinnedRuns(150, 100);
  EXPECT_LT(picked[99], 50);
  EXPECT_GE(picked[74], 148);
}

// Margins as in the cobweb axes. The six labels are evenly spaced: 8.9 to 21 steps by 12.1 / 5 =
// 2.42. On -550 to 5500 the labels use the fallback "%7.3g", so 1870 reads "1.87e+03".
TEST(ScatterRules, RangesAndSixLabels) {
  struct Case {
    double lo, hi;
    double axisMin, axisMax;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {10, 20, 8.9, 21, {"8.900", "11.320", "13.740", "16.160", "18.580", "21.000"}},
      {0, 1, -0.11, 1.1, {"-0.110", "0.132", "0.374", "0.616", "0.858", "1.100"}},
      // Far from 0 the margins still follow the range: the values take 1 / 1.21 of the axis, and
      // each label states its tick's value (1000.066 reads 1000.07, not 1000.1).
      {1000, 1000.5, 999.945, 1000.55, {"999.945", "1000.07", "1000.19", "1000.31", "1000.43", "1000.55"}},
      {290, 300, 288.9, 301, {"288.900", "291.320", "293.740", "296.160", "298.580", "301.000"}},
      {0, 5000, -550, 5500, {"   -550", "    660", "1.87e+03", "3.08e+03", "4.29e+03", "5.5e+03"}},
      {5, 5, 4.5, 5.5, {"4.500", "4.700", "4.900", "5.100", "5.300", "5.500"}},
      {0, 0, -0.1, 0.1, {"-0.100", "-0.060", "-0.020", "0.020", "0.060", "0.100"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lo) + " .. " + std::to_string(c.hi));
    AxisRange axis = scatterAxisRange(range(c.lo, c.hi));
    EXPECT_NEAR(axis.min, c.axisMin, 1e-9);
    EXPECT_NEAR(axis.max, c.axisMax, 1e-9);
    EXPECT_EQ(scatterLabels(axis, scatterLabelFormat(axis, "%7.3g").c_str()), c.labels);
  }
  // On this wide axis, scatterLabelFormat hands back the fallback format it is given.
  EXPECT_EQ(scatterLabelFormat({-550, 5500}, "%6.3g"), "%6.3g");
}

// With values 0 to 99, the edges are x[j] = 0.99 j. Run r falls in class floor(r * 100 / 99), so
// runs 0 to 98 land in their own class, class 99 stays empty, and 99 lands in class 100. Classes 0
// to 49 hold 50 of the 100 runs, giving a cumulative share of 0.5.
TEST(HistogramRules, ClassesAndCurvesOfAHundredRuns) {
  std::vector<HistogramCurves> curves =
      histogramCurves(100, 1, [](int run, double* values) { values[0] = run; });
  const HistogramCurves& c = curves[0];
  EXPECT_EQ(c.minimum, 0);
  EXPECT_EQ(c.maximum, 99);
  for (int j = 0; j <= 100; ++j) EXPECT_FLOAT_EQ(c.x[j], static_cast<float>(0.99 * j)) << j;
  for (int j = 0; j <= 98; ++j) EXPECT_EQ(c.frequency[j], 1) << j;
  EXPECT_EQ(c.frequency[99], 0);
  EXPECT_EQ(c.frequency[100], 1);
  EXPECT_NEAR(c.cumulative[100], 1.0, 1e-5);
  EXPECT_NEAR(c.inverseCumulative[100], 0.0, 1e-5);
  EXPECT_NEAR(c.cumulative[49], 0.5, 1e-6);
  // The integer part, never the nearest class.
  EXPECT_EQ(histogramClass(1.98, 0, 99), 2);
  EXPECT_EQ(histogramClass(1.97, 0, 99), 1);
}

// A constant column puts every run in class 0. With no runs, the callback is never called. NaN and
// values below the minimum go to class 0, and values above the maximum go to class 100.
TEST(HistogramRules, AConstantColumnAndNoRunsStayInRange) {
  std::vector<HistogramCurves> constant =
      histogramCurves(7, 2, [](int, double* values) { values[0] = 4; values[1] = -2; });
  for (const HistogramCurves& c : constant) {
    EXPECT_EQ(c.frequency[0], 7);
    EXPECT_NEAR(c.cumulative[100], 1.0, 1e-6);
  }
  std::vector<HistogramCurves> empty = histogramCurves(0, 1, [](int, double*) { FAIL(); });
  EXPECT_EQ(empty[0].frequency[0], 0);
  EXPECT_EQ(empty[0].cumulative[100], 0);
  EXPECT_EQ(empty[0].inverseCumulative[100], 1);
  EXPECT_EQ(histogramClass(std::nan(""), 0, 1), 0);
  EXPECT_EQ(histogramClass(5, 0, 1), 100);
  EXPECT_EQ(histogramClass(-5, 0, 1), 0);
}

TEST(HistogramRules, LabelFormats) {
  std::array<double, 101> x{}, y{};
  for (int j = 0; j <= 100; ++j) x[j] = 50.0 * j;  // 0 .. 5000
  EXPECT_STREQ(histogramXFormat(x), "%7.3g");
  for (int j = 0; j <= 100; ++j) x[j] = static_cast<float>(0.01 * j);
  EXPECT_STREQ(histogramXFormat(x), "%f");
  y.fill(0.5f);
  // A curve of 0.5 everywhere gives 0. The second argument bounds the classes read, so the 1500 in
  // class 100 is found only by the default.
  EXPECT_EQ(curveTop(y), 0);
  y[100] = 1500;
  EXPECT_EQ(curveTop(y, 99), 0);
  EXPECT_EQ(curveTop(y), 1500);
}

// Mid-range magnitudes print with "%f", and the rest use "%7.3g": " 0.0005", "      0" and
// "1.23e+05". The cases place the switches between 0.0005 and 0.001, and between 10000 and 123456.
TEST(SingleFactorRules, StatisticFormats) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {{12.5, "12.500000"},   {10000, "10000.000000"}, {0.001, "0.001000"},
                        {0.0005, " 0.0005"},   {0, "      0"},          {0.02, "0.020000"},
                        {0.02 * 0.02, " 0.0004"}, {-3.25, "-3.250000"},   {123456, "1.23e+05"}};
  for (const Case& c : cases) EXPECT_EQ(statisticText(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace pyxtar
