#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <boost/math/distributions/students_t.hpp>
#include <gtest/gtest.h>

#include "analysis/ua_results.h"
#include "prep/sample_values.h"

namespace pyxtar {
namespace {

ValueTable column(const std::vector<double>& v) { return ValueTable{v.data(), static_cast<int>(v.size()), 1}; }

TEST(UaResults, FourValuesGiveTheClosedFormStatisticsAndCurvePoints) {
  const std::vector<double> v = {1, 2, 3, 4};
  UaResults ua;
  ASSERT_EQ(ua.compute({"y"}, column(v)), 1);
  EXPECT_EQ(ua.getVariableCount(), 1);
  EXPECT_EQ(ua.getRunCount(), 4);
  EXPECT_EQ(ua.getMin(0), 1.0);
  EXPECT_EQ(ua.getMax(0), 4.0);
  EXPECT_DOUBLE_EQ(ua.getMean(0), 2.5);
  EXPECT_DOUBLE_EQ(ua.getStd(0), std::sqrt(1.25));
  EXPECT_NEAR(ua.getSkewness(0), 0.0, 1e-15);
  // Sum of d^4 = 10.25 over (N - 1) s^4, minus 3.
  EXPECT_NEAR(ua.getKurtosis(0), 10.25 / (3 * 1.5625) - 3.0, 1e-14);
  const CurvePoint* h = ua.getHistogram(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h[0].count, 1.0);
  EXPECT_EQ(h[33].count, 1.0);
  EXPECT_EQ(h[66].count, 1.0);
  EXPECT_EQ(h[100].count, 1.0);
  EXPECT_DOUBLE_EQ(h[50].x, 2.5);
  const CurvePoint* lg = ua.getCumulative(0);
  ASSERT_NE(lg, nullptr);
  EXPECT_DOUBLE_EQ(lg[100].x, std::log(4.0));
  EXPECT_EQ(lg[0].count, 1.0);
  EXPECT_EQ(lg[50].count, 1.0);  // ln 2 is half-way between ln 1 and ln 4
  EXPECT_EQ(lg[100].count, 1.0);
  EXPECT_STREQ(ua.getName(0), "y");
  EXPECT_EQ(ua.getMessage(), "");
}

TEST(UaResults, OneToHundredMomentsCurveHalfWidthsAndProbabilities) {
  std::vector<double> v;
  for (int i = 1; i <= 100; ++i) v.push_back(i);
  UaResults ua;
  ua.compute({"x"}, column(v));
  const double n = 100;
  const double ss = n * (n * n - 1) / 12;                           // sum of d^2
  const double s4 = n * (n * n - 1) * (3 * n * n - 7) / 240;        // sum of d^4
  const double s = std::sqrt(ss / n);
  EXPECT_DOUBLE_EQ(ua.getMean(0), 50.5);
  EXPECT_NEAR(ua.getStd(0), s, 1e-12);
  EXPECT_NEAR(ua.getSkewness(0), 0.0, 1e-14);
  EXPECT_NEAR(ua.getKurtosis(0), s4 / (99 * s * s * s * s) - 3.0, 1e-12);
  // Bins of width 0.99: value m + 1 at point m for m <= 98, 100 at point 100, point 99 empty.
  const CurvePoint* h = ua.getHistogram(0);
  for (int j = 0; j <= 100; ++j) EXPECT_EQ(h[j].count, j == 99 ? 0.0 : 1.0) << j;

  // Tchebychev at 0.75: sqrt(1 / 0.25) s / sqrt(N).
  EXPECT_NEAR(ua.getTchebychevHalfWidth(0), 2.0 * s / 10.0, 1e-12);
  // Student t: the two-sided 95 % interval, 99 degrees of freedom, sample deviation.
  ASSERT_EQ(ua.setTchebychevLevel(0.95), 1);
  const double q = boost::math::quantile(boost::math::students_t(99), 0.975);
  EXPECT_NEAR(ua.getTHalfWidth(0), q * std::sqrt(ss / 99) / 10.0, 1e-6);

  EXPECT_DOUBLE_EQ(ua.probabilityBetween(1, 101, 0, 0), 1.0);
  EXPECT_EQ(ua.probabilityBetween(100, 200, 0, 0), 0.0);   // a >= max
  EXPECT_EQ(ua.probabilityBetween(5, 5, 0, 0), 0.0);       // empty interval
  EXPECT_EQ(ua.probabilityBetween(-9, 1, 0, 0), 0.0);      // b <= min
  EXPECT_NEAR(ua.probabilityBetween(1, 1.495, 0, 0), 0.005, 1e-12);  // half of the first bin
  EXPECT_NEAR(ua.probabilityBetween(1, 50.5, 0, 0), 0.5, 1e-12);
  // The interval is [a, b), but a b at the last point holds the value there: from the smallest
  // to the largest value, every value.
  EXPECT_EQ(ua.probabilityBetween(1, 100, 0, 0), 1.0);
  EXPECT_NEAR(ua.probabilityBetween(1, 99.99, 0, 0), 0.99, 1e-12);
  EXPECT_EQ(ua.probabilityBetween(1, 50, 0, 7), 0.0);      // unknown scale
  EXPECT_NEAR(ua.probabilityBetween(0, std::log(101.0), 0, 1), 1.0, 1e-12);
}

TEST(UaResults, NonPositiveValuesLeaveTheLogarithmicCurveEmpty) {
  const std::vector<double> v = {-1, 0, 2};
  UaResults ua;
  ua.compute({"y"}, column(v));
  const CurvePoint* lg = ua.getCumulative(0);
  ASSERT_NE(lg, nullptr);
  for (int j = 0; j <= 100; ++j) {
    EXPECT_EQ(lg[j].x, 0.0);
    EXPECT_EQ(lg[j].count, 0.0);
  }
  EXPECT_EQ(ua.probabilityBetween(-5, 5, 0, 1), 0.0);
}

TEST(UaResults, ConstantAndNonFiniteValuesStayDefined) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> lines = {2, 1,           // two variables per line
                                     2, NAN,
                                     2, 3,
                                     2, inf};
  UaResults ua;
  ua.compute({"c", "y"}, ValueTable{lines.data(), 4, 2});
  // Constant variable: every value at point 0, moments 0, probability 1 around it.
  EXPECT_EQ(ua.getStd(0), 0.0);
  EXPECT_EQ(ua.getSkewness(0), 0.0);
  EXPECT_EQ(ua.getKurtosis(0), 0.0);
  EXPECT_EQ(ua.getHistogram(0)[0].count, 4.0);
  EXPECT_EQ(ua.getHistogram(0)[100].x, 2.0);
  EXPECT_EQ(ua.getCumulative(0)[0].count, 4.0);
  EXPECT_EQ(ua.probabilityBetween(1, 3, 0, 0), 1.0);
  // Every value sits at 2: a range that reaches 2 holds them all, the point range [2, 2] too.
  const struct {
    double a, b;
    int scale;
    double p;
  } around[] = {{2, 2, 0, 1}, {1, 2, 0, 1}, {2, 3, 0, 1}, {2.5, 3, 0, 0}, {1, 1.5, 0, 0}, {3, 1, 0, 0},
                {std::log(2.0), std::log(2.0), 1, 1}, {0, 0.5, 1, 0}};
  for (const auto& c : around) EXPECT_EQ(ua.probabilityBetween(c.a, c.b, 0, c.scale), c.p) << c.a << " " << c.b;
  // Non-finite values are left out and reported.
  EXPECT_EQ(ua.getSkippedCount(1), 2);
  EXPECT_DOUBLE_EQ(ua.getMean(1), 2.0);
  EXPECT_EQ(ua.getMax(1), 3.0);
  EXPECT_EQ(ua.getHistogram(1)[0].count + ua.getHistogram(1)[100].count, 2.0);
  EXPECT_NE(ua.getMessage().find("\"y\""), std::string::npos);
  EXPECT_NEAR(ua.getTchebychevHalfWidth(1), 2.0 * 1.0 / std::sqrt(2.0), 1e-12);
  // Equal values have no shape; two values with a spread have one.
  EXPECT_EQ(ua.hasShapeStatistics(0), 0);
  EXPECT_EQ(ua.hasShapeStatistics(1), 1);
}

// Outputs far from 0 with a narrow spread, and equal values whose sum rounds: the statistics
// against a two-pass reference in long double about the first value (exact differences there),
// with the window's divisors: n for the deviation, n - 1 for the third and fourth moments.
TEST(UaResults, MomentsFarFromZeroAgreeWithTheExtendedPrecisionReference) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const struct {
    double lower, width;
  } ranges[] = {{1e9, 1.0}, {-3e6, 1e-3}, {1e12, 4096.0}, {1e9 + 0.1, 0.0}, {0.1, 0.0}};
  const int runs = 10000, count = 5;
  std::vector<double> lines;
  for (int r = 0; r < runs; ++r)
    for (const auto& range : ranges) lines.push_back(range.lower + range.width * unit(random));
  UaResults ua;
  ua.compute({"a", "b", "c", "d", "e"}, ValueTable{lines.data(), runs, count});
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    const long double first = lines[static_cast<std::size_t>(i)];
    long double above = 0;
    for (int r = 0; r < runs; ++r) above += lines[static_cast<std::size_t>(r * count + i)] - first;
    above /= runs;
    long double m2 = 0, m3 = 0, m4 = 0;
    for (int r = 0; r < runs; ++r) {
      const long double d = (lines[static_cast<std::size_t>(r * count + i)] - first) - above;
      m2 += d * d;
      m3 += d * d * d;
      m4 += d * d * d * d;
    }
    const long double s = std::sqrt(m2 / runs);
    EXPECT_NEAR(ua.getMean(i), static_cast<double>(first + above), 1e-15 * std::fabs(static_cast<double>(first)));
    EXPECT_NEAR(ua.getStd(i), static_cast<double>(s), 1e-12 * static_cast<double>(s));
    if (ranges[i].width > 0) {
      EXPECT_EQ(ua.hasShapeStatistics(i), 1);
      EXPECT_NEAR(ua.getSkewness(i), static_cast<double>(m3 / ((runs - 1) * s * s * s)), 1e-11);
      EXPECT_NEAR(ua.getKurtosis(i), static_cast<double>(m4 / ((runs - 1) * s * s * s * s) - 3), 1e-11);
    } else {
      // Equal values: the value itself, no spread, no shape.
      EXPECT_EQ(ua.getMean(i), ranges[i].lower);
      EXPECT_EQ(ua.getStd(i), 0.0);
      EXPECT_EQ(ua.hasShapeStatistics(i), 0);
      EXPECT_EQ(ua.getTchebychevHalfWidth(i), 0.0);
    }
  }
}

// Outputs far from 0 whose whole spread is a few units in the last place of their size: 1000
// values lower + width u, u uniform in [0, 1).
std::vector<double> farFromZero(double lower, double width) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> values;
  for (int r = 0; r < 1000; ++r) values.push_back(lower + width * unit(random));
  return values;
}

// x - y of two doubles within a factor 2 of each other, which is exact (the rounding error of
// the difference, from a two-sum, is checked to be 0).
long double exactDifference(double x, double y) {
  const double d = x - y;
  const double back = d - x;
  const double error = (x - (d - back)) + (-y - back);
  EXPECT_EQ(error, 0.0) << x << " - " << y;
  return d;
}

// The linear class of a value at an exact offset d from the minimum over the exact width D:
// floor(100 d / D), cut to 100. 100 d and k D take at most 60 bits, so the long double products and
// the comparisons that settle k are exact.
int exactLinearClass(long double d, long double width) {
  long double k = std::floor(100.0L * d / width);
  while (k * width > 100.0L * d) k -= 1;
  while ((k + 1) * width <= 100.0L * d) k += 1;
  return static_cast<int>(std::min(k, 100.0L));
}

// The probability of [a, b) from the exact classes of the values: whole classes inside count
// fully, the classes holding a or b by the exact share (100 d - j D) / D of them inside, whose
// numerator is exact (one rounding in the quotient); the values at the maximum count when b
// reaches it.
double exactProbability(const std::vector<double>& values, double a, double b) {
  const double min = *std::min_element(values.begin(), values.end());
  const double max = *std::max_element(values.begin(), values.end());
  const long double width = exactDifference(max, min);
  std::vector<long double> counts(101, 0.0L);
  for (double v : values) counts[static_cast<std::size_t>(exactLinearClass(exactDifference(v, min), width))] += 1;
  // Class units of a bound: its class and the exact numerator of its place inside it.
  auto units = [&](double bound) -> long double {
    if (bound <= min) return 0.0L;
    if (bound >= max) return 100.0L;
    const long double d = exactDifference(bound, min);
    const int k = exactLinearClass(d, width);
    return k + (100.0L * d - k * width) / width;
  };
  const long double from = units(a), to = units(b);
  long double p = 0;
  for (int j = 0; j < 100; ++j)
    p += counts[static_cast<std::size_t>(j)] * std::clamp(std::min(to, j + 1.0L) - std::max(from, static_cast<long double>(j)), 0.0L, 1.0L);
  if (b >= max) p += counts[100];
  return static_cast<double>(p / values.size());
}

// The probability between two bounds of outputs whose class points round to a grid coarser than
// the classes (1e15 + u: the values lie 0.125 apart, the classes 0.01): counted in class units from
// the differences to the minimum, against the exact classes of the same doubles.
TEST(UaResults, ProbabilitiesOfOutputsFarFromZeroCountInClassUnits) {
  const struct {
    double lower, width;
  } ranges[] = {{1e15, 1.0}, {1e12, 1e-3}, {1e15, 100.0}, {1e9, 1e-3}};
  for (const auto& range : ranges) {
    SCOPED_TRACE(testing::Message() << range.lower << " + " << range.width << " u");
    const std::vector<double> values = farFromZero(range.lower, range.width);
    UaResults ua;
    ua.compute({"y"}, column(values));
    const double min = ua.getMin(0), max = ua.getMax(0), w = range.width;
    const struct {
      double a, b;
    } bounds[] = {{min, max},
                  {min, range.lower + 0.5 * w},
                  {range.lower + 0.3 * w, range.lower + 0.7 * w},
                  {range.lower + 0.1 * w, max + w},
                  {min - 5 * w, range.lower + 0.05 * w},
                  {range.lower + 0.55 * w, max}};
    for (const auto& c : bounds) {
      SCOPED_TRACE(testing::Message() << std::setprecision(17) << "[" << c.a << ", " << c.b << ")");
      EXPECT_NEAR(ua.probabilityBetween(c.a, c.b, 0, 0), exactProbability(values, c.a, c.b), 1e-12);
    }
    // From the smallest to the largest value, on either scale: every value.
    EXPECT_EQ(ua.probabilityBetween(min, max, 0, 0), 1.0);
    EXPECT_EQ(ua.probabilityBetween(std::log(min), std::log(max), 0, 1), 1.0);
  }
}

// The logarithmic class of a value: trunc(100 ln(v / min) / ln(max / min)) from the exact
// differences v - min and max - min, in long double. A value whose place lies within 1e-12 of a
// class limit (values on a grid coarser than the classes sit there) may be counted on either side
// of it: the counts up to every point lie between those with all such values above and all below.
TEST(UaResults, LogarithmicClassesKeepTheDifferencesOfTheValues) {
  const struct {
    double lower, width;
  } ranges[] = {{1e15, 1.0}, {1e9, 1e-3}, {1e12, 4096.0}, {1.0, 0.9}};
  for (const auto& range : ranges) {
    SCOPED_TRACE(testing::Message() << range.lower << " + " << range.width << " u");
    const std::vector<double> values = farFromZero(range.lower, range.width);
    UaResults ua;
    ua.compute({"y"}, column(values));
    const double min = ua.getMin(0), max = ua.getMax(0);
    const long double span = std::log1p(exactDifference(max, min) / static_cast<long double>(min));
    std::vector<int> fewest(101, 0), most(101, 0);  // values whose class can be j or below
    for (double v : values) {
      const long double position = 100.0L * std::log1p(exactDifference(v, min) / static_cast<long double>(min)) / span;
      const long double nearest = std::round(position);
      const bool onLimit = std::fabs(position - nearest) < 1e-12L;
      const int high = static_cast<int>(std::min(onLimit ? nearest : std::floor(position), 100.0L));
      const int low = onLimit && high > 0 && high < 100 ? high - 1 : high;
      for (int j = 0; j <= 100; ++j) {
        fewest[static_cast<std::size_t>(j)] += high <= j;
        most[static_cast<std::size_t>(j)] += low <= j;
      }
    }
    const CurvePoint* curve = ua.getCumulative(0);
    ASSERT_NE(curve, nullptr);
    double upTo = 0;
    for (int j = 0; j <= 100; ++j) {
      upTo += curve[j].count;
      EXPECT_GE(upTo, fewest[static_cast<std::size_t>(j)]) << j;
      EXPECT_LE(upTo, most[static_cast<std::size_t>(j)]) << j;
    }
    EXPECT_EQ(upTo, 1000.0);
    EXPECT_EQ(curve[0].x, std::log(min));
    EXPECT_EQ(curve[100].x, std::log(max));
  }
}

// Decimals as a person types them, "0.00", "0.01", ... (count + 1 of them, `decimals` digits after
// the point), read from their text.
std::vector<double> typedDecimals(int count, int decimals) {
  std::vector<double> values;
  int scale = 1;
  for (int d = 0; d < decimals; ++d) scale *= 10;
  for (int k = 0; k <= count; ++k) {
    std::ostringstream text;
    text << k / scale << '.' << std::setw(decimals) << std::setfill('0') << k % scale;
    values.push_back(std::strtod(text.str().c_str(), nullptr));
  }
  return values;
}

// The place of v on the linear curve as the formula stands, trunc of it being v's point:
// (v - min) * 100 / (max - min), each operation rounded to a double.
double formulaPlace(double v, double min, double max) {
  volatile double offset = v - min;
  volatile double scaled = offset * 100.0;
  volatile double span = max - min;
  return scaled / span;
}

// Typed decimals lie at the points the formula trunc((v - min) 100 / (max - min)) puts them, on
// the doubles as they are (0.29 of 0 .. 1 is at 28.999999999999996, point 28, beside 0.28; 0.35
// at 35): 0.00 .. 1.00 leave two points empty and put two values at two others. A bound of a
// probability lies where a value of the same double does: of 0.00 .. 1.00, [0, 0.35) and
// [0.15, 0.5) hold 35 of the 101 values each, and every interval between typed bounds has the
// probability of the curve's counts with the bounds at their places (a class cut by a bound by the
// share of it inside).
TEST(UaResults, TypedDecimalsLieAtThePointsOfTheFormula) {
  const struct {
    const char* name;
    std::vector<double> values;
    int emptyPoints, doubledPoints;  // of the 100 points below the maximum, -1: not checked
    std::vector<std::array<double, 3>> probabilities;  // a, b, P([a, b))
  } cases[] = {
      {"0.00 .. 1.00", typedDecimals(100, 2), 2, 2, {{0.0, 0.35, 35.0 / 101}, {0.15, 0.5, 35.0 / 101}}},
      {"0.0 .. 10.0", typedDecimals(100, 1), -1, -1, {}},
      {"0.000 .. 1.000", typedDecimals(1000, 3), -1, -1, {}},
      {"-0.50 .. 0.50", [] {
         std::vector<double> v = typedDecimals(50, 2);
         for (int k = 1; k <= 50; ++k) v.push_back(-v[static_cast<std::size_t>(k)]);
         return v;
       }(), -1, -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UaResults ua;
    ua.compute({"y"}, column(c.values));
    const double min = ua.getMin(0), max = ua.getMax(0);
    ASSERT_EQ(min, *std::min_element(c.values.begin(), c.values.end()));
    ASSERT_EQ(max, *std::max_element(c.values.begin(), c.values.end()));
    std::vector<double> counts(101, 0.0);
    for (double v : c.values) {
      const double place = v == max ? 100.0 : formulaPlace(v, min, max);
      ASSERT_TRUE(v == max || place < 100.0) << v;  // ordinary data: the formula holds everywhere
      counts[static_cast<std::size_t>(std::trunc(place))] += 1.0;
    }
    const CurvePoint* curve = ua.getHistogram(0);
    ASSERT_NE(curve, nullptr);
    for (int j = 0; j <= 100; ++j) EXPECT_EQ(curve[j].count, counts[static_cast<std::size_t>(j)]) << "point " << j;
    if (c.emptyPoints >= 0) {
      EXPECT_EQ(std::count(counts.begin(), counts.end() - 1, 0.0), c.emptyPoints);
      EXPECT_EQ(std::count(counts.begin(), counts.end() - 1, 2.0), c.doubledPoints);
    }
    for (const auto& [a, b, p] : c.probabilities) {
      EXPECT_NEAR(ua.probabilityBetween(a, b, 0, 0), p, 1e-15) << "[" << a << ", " << b << ")";
    }
    // Every interval between typed values (every fifth one): whole classes inside count fully, the
    // classes of the bounds by the share of them inside, the values at the maximum when b reaches it.
    const double n = static_cast<double>(c.values.size());
    std::vector<double> bounds;
    for (std::size_t k = 0; k < c.values.size(); k += 5) bounds.push_back(c.values[k]);
    bounds.push_back(max);
    for (double a : bounds)
      for (double b : bounds) {
        if (!(a < b)) continue;
        const double from = a <= min ? 0.0 : formulaPlace(a, min, max);
        const double to = b >= max ? 100.0 : formulaPlace(b, min, max);
        double expected = 0.0;
        for (int j = 0; j < 100; ++j)
          expected += counts[static_cast<std::size_t>(j)] * std::clamp(std::min(to, j + 1.0) - std::max(from, j + 0.0), 0.0, 1.0);
        if (b >= max) expected += counts[100];
        EXPECT_NEAR(ua.probabilityBetween(a, b, 0, 0), expected / n, 1e-13) << "[" << a << ", " << b << ")";
      }
  }
}

// One value tells nothing of the spread: no half-width and no shape.
TEST(UaResults, OneValueHasNoHalfWidthsAndNoShape) {
  const std::vector<double> lines = {7};
  UaResults ua;
  ua.compute({"y"}, ValueTable{lines.data(), 1, 1});
  EXPECT_EQ(ua.getMean(0), 7.0);
  EXPECT_EQ(ua.getStd(0), 0.0);
  EXPECT_EQ(ua.getTchebychevHalfWidth(0), -1.0);
  EXPECT_EQ(ua.getTHalfWidth(0), -1.0);
  EXPECT_EQ(ua.hasShapeStatistics(0), 0);
  EXPECT_EQ(ua.hasShapeStatistics(5), 0);
}

// Outputs spread wider than the largest double (max - min is infinite): the classes of the values
// and the probabilities between bounds are those of exact arithmetic on the same doubles, worked
// with rationals: class floor(100 (v - min) / (max - min)), a class cut by a bound counted by the
// share of it inside. {-1.7e308, -1.69e308, 0, 1.7e308} has two values in class 0, one in class 50
// and one at the maximum; the bound -1.695e308 lies 0.147 classes above the minimum.
TEST(UaResults, OutputsWiderThanTheLargestDoubleKeepTheirClassesAndProbabilities) {
  const double top = std::numeric_limits<double>::max();
  const struct {
    std::vector<double> values;
    std::vector<std::pair<int, double>> classes;  // the classes that hold values, and how many
    struct Bounds {
      double a, b, probability;
    };
    std::vector<Bounds> bounds;
  } cases[] = {
      {{-1.7e308, -1.69e308, 0.0, 1.7e308},
       {{0, 2}, {50, 1}, {100, 1}},
       {{-1.7e308, -1.695e308, 0.07352941176470541},
        {-1.695e308, 1.7e308, 0.9264705882352946},
        {-1.69e308, 1e308, 0.6029411764705892},
        {-1e308, 0.5e308, 0.25},
        {-1.7e308, 1.7e308, 1.0}}},
      {{-1.7e308, -1.6e308, -1e307, 1.5e308, 1.7e308},
       {{0, 1}, {2, 1}, {47, 1}, {94, 1}, {100, 1}},
       {{-1.7e308, -1.6999e308, 0.0005882352941173615},
        {-1.6e308, -1.5999e308, 0.0005882352941173615},
        {-1e307, 1.6e308, 0.38823529411764707}}},
      {{-top, -1.5e308, 1e307, top},
       {{0, 1}, {8, 1}, {52, 1}, {100, 1}},
       {{-top, -1.797e308, 0.004819613320496131},
        {-1.5e308, -1.4999e308, 0.000695335580783163},
        {-1.6e308, top, 0.75}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::setprecision(17) << c.values[1]);
    UaResults ua;
    ua.compute({"y"}, column(c.values));
    const CurvePoint* curve = ua.getHistogram(0);
    ASSERT_NE(curve, nullptr);
    std::vector<double> counts(101, 0.0);
    for (const auto& [point, count] : c.classes) counts[static_cast<std::size_t>(point)] = count;
    for (int j = 0; j <= 100; ++j) EXPECT_EQ(curve[j].count, counts[static_cast<std::size_t>(j)]) << j;
    for (const auto& bounds : c.bounds) {
      SCOPED_TRACE(testing::Message() << std::setprecision(17) << "[" << bounds.a << ", " << bounds.b << ")");
      EXPECT_NEAR(ua.probabilityBetween(bounds.a, bounds.b, 0, 0), bounds.probability, 1e-14);
    }
  }
}

// Values up to the largest double (and down to the smallest) give the statistics and the curves of
// the same values scaled: no sum, deviation, power of it or class width may overflow or vanish
// into an infinite or NaN result.
TEST(UaResults, ValuesNearTheLargestDoubleKeepFiniteStatisticsAndCurves) {
  const double big = 1e308, top = std::numeric_limits<double>::max();
  struct Case {
    std::vector<double> values;
    double mean, std, skewness, kurtosis;
    std::vector<int> points;  // the point of each value on the linear curve
  } cases[] = {
      // The scaled values -1, 0, 1: s = sqrt(2/3), skewness 0, kurtosis 2 / (2 (4/9)) - 3.
      {{-big, 0.0, big}, 0.0, std::sqrt(2.0 / 3.0) * big, 0.0, -0.75, {0, 50, 100}},
      {{big, big, big}, big, 0.0, 0.0, 0.0, {0, 0, 0}},
      // And values so small that the fourth power of a deviation would vanish.
      {{-1e-300, 0.0, 1e-300}, 0.0, std::sqrt(2.0 / 3.0) * 1e-300, 0.0, -0.75, {0, 50, 100}},
      {{-top, top}, 0.0, top, 0.0, -1.0, {0, 100}},
      // 0, top / 4, top: mean 5 top / 12.
      {{0.0, top / 4, top}, top / 12.0 * 5.0, std::sqrt((25.0 + 4.0 + 49.0) / 144.0 / 3.0) * top,
       (-125.0 - 8.0 + 343.0) / 1728.0 / (2.0 * std::pow((25.0 + 4.0 + 49.0) / 432.0, 1.5)),
       (625.0 + 16.0 + 2401.0) / 20736.0 / (2.0 * std::pow((25.0 + 4.0 + 49.0) / 432.0, 2.0)) - 3.0, {0, 25, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values.front());
    UaResults ua;
    ua.compute({"y"}, column(c.values));
    EXPECT_EQ(ua.getMessage(), "");
    const double scale = std::max({std::fabs(c.mean), c.std, 1e-300});
    EXPECT_NEAR(ua.getMean(0) / scale, c.mean / scale, 1e-15);
    EXPECT_NEAR(ua.getStd(0) / scale, c.std / scale, 1e-15);
    EXPECT_NEAR(ua.getSkewness(0), c.skewness, 1e-12);
    EXPECT_NEAR(ua.getKurtosis(0), c.kurtosis, 1e-12);
    const CurvePoint* curve = ua.getHistogram(0);
    for (int j = 0; j <= 100; ++j) EXPECT_TRUE(std::isfinite(curve[j].x)) << j;
    EXPECT_EQ(curve[0].x, ua.getMin(0));
    EXPECT_DOUBLE_EQ(curve[100].x, ua.getMax(0));
    std::vector<double> counts(101, 0.0);
    for (int point : c.points) counts[static_cast<std::size_t>(point)] += 1.0;
    for (int j = 0; j <= 100; ++j) EXPECT_EQ(curve[j].count, counts[static_cast<std::size_t>(j)]) << j;
    // From min to max: every value, those of the last class too.
    if (ua.getMax(0) > ua.getMin(0)) {
      EXPECT_NEAR(ua.probabilityBetween(ua.getMin(0), ua.getMax(0), 0, 0), 1.0, 1e-12);
    }
  }
}

#include "largest_double_fixture.inc"

// |actual - expected| within `relative` of |expected|; an expected value past the largest double
// (kInfinite) is infinite, of the same sign.
void expectRelative(double actual, double expected, double relative, const char* what) {
  if (std::isinf(expected)) {
    EXPECT_EQ(actual, expected) << what;
  } else {
    EXPECT_NEAR(actual, expected, relative * std::fabs(expected)) << what;
  }
}

// Outputs near the largest double, against exact rational arithmetic on the same doubles (see
// largest_double_fixture.py): every statistic whose exact value fits in a double is that number,
// the half-widths included (the deviation times the level's factor passes the largest double
// before the division by sqrt(n) brings it back); where (v - min) 100 / (max - min) in doubles
// passes the largest double (or max - min does), or puts a value below the largest one at 100, the
// value lies in its exact class, so never in the largest one's class however close v - min rounds
// to max - min (one -1.7e308 among values of order 1: those at point 99, the largest alone at 100);
// elsewhere where that quotient puts it; the probabilities between bounds follow the classes.
TEST(UaResults, OutputsNearTheLargestDoubleHaveTheStatisticsAndClassesOfExactArithmetic) {
  const double top = std::numeric_limits<double>::max();
  for (const ExactUaSet& set : kExactUaSets) {
    SCOPED_TRACE(set.name);
    UaResults ua;
    ua.compute({"y"}, column(set.values));
    EXPECT_EQ(ua.getMessage(), "");
    EXPECT_EQ(ua.getMin(0), set.min);
    EXPECT_EQ(ua.getMax(0), set.max);
    // The mean of values up to 1.7e308 whose sum nearly cancels: within rounding of the values' size.
    EXPECT_NEAR(ua.getMean(0), set.mean, 1e-15 * std::max(std::fabs(set.min), std::fabs(set.max)));
    expectRelative(ua.getStd(0), set.std, 1e-14, "deviation");
    EXPECT_NEAR(ua.getSkewness(0), set.skewness, 1e-12 * std::max(1.0, std::fabs(set.skewness)));
    EXPECT_NEAR(ua.getKurtosis(0), set.kurtosis, 1e-12 * std::max(1.0, std::fabs(set.kurtosis)));
    const int n = static_cast<int>(set.values.size());
    for (std::size_t l = 0; l < std::size(kFixtureLevels); ++l) {
      const double level = kFixtureLevels[l];
      SCOPED_TRACE(level);
      ASSERT_EQ(ua.setTchebychevLevel(level), 1);
      expectRelative(ua.getTchebychevHalfWidth(0), set.tchebychev[l], 1e-14, "Tchebychev");
      // Student t: the quantile at (1 + level) / 2 times the standard error, worked in long double.
      const long double t = boost::math::quantile(boost::math::students_t(n - 1), (1.0 + level) / 2.0) *
                            static_cast<long double>(set.standardError);
      expectRelative(ua.getTHalfWidth(0), t > top ? kInfinite : static_cast<double>(t), 1e-8, "Student t");
    }
    const CurvePoint* linear = ua.getHistogram(0);
    const CurvePoint* logarithmic = ua.getCumulative(0);
    ASSERT_NE(linear, nullptr);
    ASSERT_NE(logarithmic, nullptr);
    std::vector<double> counts(101, 0.0), logCounts(101, 0.0);
    for (const auto& [point, count] : set.classes) counts[static_cast<std::size_t>(point)] = count;
    for (const auto& [point, count] : set.logClasses) logCounts[static_cast<std::size_t>(point)] = count;
    for (int j = 0; j <= 100; ++j) {
      EXPECT_EQ(linear[j].count, counts[static_cast<std::size_t>(j)]) << "linear point " << j;
      EXPECT_EQ(logarithmic[j].count, logCounts[static_cast<std::size_t>(j)]) << "logarithmic point " << j;
    }
    for (const auto& [a, b, probability] : set.probabilities) {
      SCOPED_TRACE(testing::Message() << std::setprecision(17) << "[" << a << ", " << b << ")");
      EXPECT_NEAR(ua.probabilityBetween(a, b, 0, 0), probability, 1e-14);
    }
  }
}

// The message names the runs left out, as the model output file labels them (from 0): all of them
// up to five, the first five and "..." beyond.
TEST(UaResults, TheMessageNamesTheRunsLeftOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::vector<int> bad;
    const char* runs;
  } cases[] = {
      {{3}, "(run 3)"},
      {{2, 5}, "(runs 2 and 5)"},
      {{0, 4, 5, 6, 9}, "(runs 0, 4, 5, 6 and 9)"},
      {{0, 1, 2, 3, 4, 5, 9}, "(runs 0, 1, 2, 3, 4, ...)"},
  };
  for (const auto& c : cases) {
    std::vector<double> lines(10, 1.0);
    for (int r : c.bad) lines[static_cast<std::size_t>(r)] = nan;
    UaResults ua;
    ua.compute({"a/b"}, ValueTable{lines.data(), 10, 1});
    EXPECT_EQ(ua.getMessage(), std::to_string(c.bad.size()) + " of 10 values of \"a/b\" are not finite numbers and "
                                                              "were left out " + c.runs + ".");
  }
}

// A variable without one finite value has no statistics (NaN, shown as not finite), and curves
// that count nothing; the message says why.
TEST(UaResults, AVariableWithoutAFiniteValueHasNoStatistics) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> lines = {1, NAN, 2, inf, 3, -inf};
  UaResults ua;
  ua.compute({"y", "z"}, ValueTable{lines.data(), 3, 2});
  EXPECT_EQ(ua.getMessage(), "3 of 3 values of \"z\" are not finite numbers and were left out (runs 0, 1 and 2).");
  for (double v : {ua.getMin(1), ua.getMax(1), ua.getMean(1), ua.getStd(1), ua.getSkewness(1), ua.getKurtosis(1)})
    EXPECT_TRUE(std::isnan(v));
  for (int j = 0; j <= 100; ++j) {
    EXPECT_EQ(ua.getHistogram(1)[j].count, 0.0);
    EXPECT_EQ(ua.getCumulative(1)[j].count, 0.0);
  }
  EXPECT_EQ(ua.getTchebychevHalfWidth(1), -1.0);
  EXPECT_EQ(ua.getMean(0), 2.0);
  // The block keeps them through a save.
  std::stringstream block;
  UaResults::write(block, ua);
  UaResults back;
  UaResults::read(block, back);
  ASSERT_TRUE(block) << block.str();
  EXPECT_TRUE(std::isnan(back.getMean(1)));
  EXPECT_EQ(back.getMean(0), 2.0);
}

TEST(UaResults, BadIndexesAnswerNoValue) {
  UaResults ua;
  EXPECT_EQ(ua.getMean(-1), 1e308);
  EXPECT_EQ(ua.getMin(0), 1e308);
  EXPECT_EQ(ua.getHistogram(0), nullptr);
  EXPECT_EQ(ua.getName(0), nullptr);
  EXPECT_EQ(ua.getTHalfWidth(3), -1.0);
  const std::vector<double> v = {1, 2};
  ua.compute({"y"}, column(v));
  EXPECT_EQ(ua.getStd(1), 1e308);
  EXPECT_EQ(ua.getCumulative(-1), nullptr);
  EXPECT_EQ(ua.setTchebychevLevel(1.0), 0);
  EXPECT_EQ(ua.setKolmogorovLevel(-0.1), 0);
  EXPECT_EQ(ua.getTchebychevLevel(), 0.75);
  EXPECT_EQ(ua.setKolmogorovLevel(0.99), 1);
  EXPECT_EQ(ua.getKolmogorovLevel(), 0.99);
}

TEST(UaResults, BlockRoundTripKeepsEverything) {
  const std::vector<double> lines = {0.1, 5, 0.7, 6.25, 1e-3, 7, 0.3333333333333333, 5.5};
  UaResults ua;
  ua.setTchebychevLevel(0.975);
  ua.setKolmogorovLevel(0.98);
  ua.compute({"first output", "y[max]"}, ValueTable{lines.data(), 4, 2});
  std::ostringstream out;
  UaResults::write(out, ua);
  std::istringstream in(out.str() + "after");
  UaResults back;
  UaResults::read(in, back);
  ASSERT_FALSE(in.fail());
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "after");
  ASSERT_EQ(back.getVariableCount(), 2);
  EXPECT_EQ(back.getRunCount(), 4);
  EXPECT_EQ(back.getTchebychevLevel(), 0.975);
  EXPECT_EQ(back.getKolmogorovLevel(), 0.98);
  for (int i = 0; i < 2; ++i) {
    EXPECT_STREQ(back.getName(i), ua.getName(i));
    EXPECT_EQ(back.getMin(i), ua.getMin(i));
    EXPECT_EQ(back.getMax(i), ua.getMax(i));
    EXPECT_EQ(back.getMean(i), ua.getMean(i));
    EXPECT_EQ(back.getStd(i), ua.getStd(i));
    EXPECT_EQ(back.getSkewness(i), ua.getSkewness(i));
    EXPECT_EQ(back.getKurtosis(i), ua.getKurtosis(i));
    for (int j = 0; j <= 100; ++j) {
      EXPECT_EQ(back.getHistogram(i)[j].x, ua.getHistogram(i)[j].x);
      EXPECT_EQ(back.getHistogram(i)[j].count, ua.getHistogram(i)[j].count);
      EXPECT_EQ(back.getCumulative(i)[j].x, ua.getCumulative(i)[j].x);
      EXPECT_EQ(back.getCumulative(i)[j].count, ua.getCumulative(i)[j].count);
    }
  }
  UaResults copy(back);
  EXPECT_EQ(copy.getMean(1), ua.getMean(1));
  EXPECT_EQ(copy.getTchebychevLevel(), 0.975);
}

TEST(UaResults, EmptyBlockReadsOnlyTheCountAndKeepsTheLevels) {
  UaResults empty;
  std::ostringstream out;
  UaResults::write(out, empty);
  UaResults target;
  target.setTchebychevLevel(0.99);
  std::istringstream in(out.str());
  UaResults::read(in, target);
  EXPECT_FALSE(in.fail());
  EXPECT_EQ(target.getVariableCount(), 0);
  EXPECT_EQ(target.getTchebychevLevel(), 0.99);
}

TEST(UaResults, MalformedBlocksFailTheStream) {
  const char* blocks[] = {
      "-1\n",                                    // negative count
      "1\n4\n0.9\t0.75\n\n",                     // empty name
      "1\n4\n0.9\t0.75\ny\n1\t\n2\t\nzz\n",      // garbage number
      "2\n4\n0.9\t0.75\ny\n",                    // truncated
      "1000000000\n4\n0.9\t0.75\ny\n",           // absurd count, short file
      // Levels no setter takes (a damaged file): not finite, or outside (0, 1).
      "1\n4\nnan\t0.75\ny\n",
      "1\n4\n0.9\tinf\ny\n",
      "1\n4\n0.9\t1e999\ny\n",
      "1\n4\n0.9\t1\ny\n",
      "1\n4\n0\t0.75\ny\n",
  };
  for (const char* text : blocks) {
    std::istringstream in(text);
    UaResults ua;
    UaResults::read(in, ua);
    EXPECT_TRUE(in.fail()) << text;
  }
}

TEST(UaResults, ComputesFromASampleMatrix) {
  SampleValues outputs(2);
  for (int r = 1; r <= 4; ++r) {
    const double line[2] = {static_cast<double>(r), 10.0 * r};
    ASSERT_EQ(outputs.appendLine(line), 1);
  }
  UaResults ua;
  ASSERT_EQ(ua.compute({"a", "b"}, outputs), 1);
  EXPECT_DOUBLE_EQ(ua.getMean(0), 2.5);
  EXPECT_DOUBLE_EQ(ua.getMean(1), 25.0);
  EXPECT_EQ(ua.getRunCount(), 4);
}

}  // namespace
}  // namespace pyxtar
