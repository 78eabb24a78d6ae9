// The moments routine against a two-pass reference in extended precision: data far from 0, narrow,
// tiny, huge, skewed, and values without spread.
#include "numerics/moments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace pyxtar {
namespace {

// Mean, standard deviation (divisor n - 1), skewness and excess kurtosis (divisor n - 1, of that
// deviation) in long double: the deviations are taken about the first value (x - first is exact
// there for values of one magnitude) and then about the mean, one value after the other. Long
// double reaches down to 1e-4951, so the fourth powers of tiny deviations keep their digits.
struct Reference {
  long double mean = 0, sd = 0, skewness = 0, kurtosis = 0;
};

Reference reference(const std::vector<double>& x) {
  const long double n = static_cast<long double>(x.size()), first = x[0];
  long double above = 0;
  for (double v : x) above += static_cast<long double>(v) - first;
  above /= n;
  long double m2 = 0, m3 = 0, m4 = 0;
  for (double v : x) {
    const long double d = (static_cast<long double>(v) - first) - above;
    m2 += d * d;
    m3 += d * d * d;
    m4 += d * d * d * d;
  }
  Reference r;
  r.mean = first + above;
  r.sd = std::sqrt(m2 / (n - 1));
  r.skewness = m3 / ((n - 1) * r.sd * r.sd * r.sd);
  r.kurtosis = m4 / ((n - 1) * r.sd * r.sd * r.sd * r.sd) - 3;
  return r;
}

std::vector<double> generated(int n, const std::function<double(std::mt19937_64&)>& value) {
  std::mt19937_64 random(11);
  std::vector<double> x;
  for (int i = 0; i < n; ++i) x.push_back(value(random));
  return x;
}

double uniform(std::mt19937_64& random) { return std::uniform_real_distribution<double>(0.0, 1.0)(random); }
double normal(std::mt19937_64& random) { return std::normal_distribution<double>(0.0, 1.0)(random); }

TEST(Moments, AgreeWithTheExtendedPrecisionReference) {
  const double top = std::numeric_limits<double>::max();
  struct Case {
    const char* what;
    std::vector<double> values;
  } cases[] = {
      {"U[1e9, 1e9 + 1]", generated(10000, [](auto& r) { return 1e9 + uniform(r); })},
      {"U[-3e6, -3e6 + 1e-3]", generated(10000, [](auto& r) { return -3e6 + 1e-3 * uniform(r); })},
      {"U[1e12, 1e12 + 4096]", generated(10000, [](auto& r) { return 1e12 + 4096 * uniform(r); })},
      {"skewed, shifted to 1e8", generated(7001, [](auto& r) { return 1e8 + std::exp(0.5 * normal(r)); })},
      {"normal near 1e-90", generated(5000, [](auto& r) { return 1e-90 * normal(r); })},
      {"normal near 1e-160", generated(5000, [](auto& r) { return 1e-160 * normal(r); })},
      {"1e-300 + tiny spread", generated(5000, [](auto& r) { return 1e-300 * (1 + 1e-6 * uniform(r)); })},
      {"subnormal", generated(999, [](auto& r) { return 4.9e-324 * std::floor(1000 * uniform(r)); })},
      {"normal near 1e300", generated(5000, [](auto& r) { return 1e300 * normal(r); })},
      {"beyond the largest double apart", {-top, top, 0.5 * top, -0.25 * top}},
      {"one value apart from a million", [] {
         std::vector<double> x(1000000, 1e12);
         x[777] = 1e12 + 1e6;
         return x;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reference r = reference(c.values);
    const CentralMoments m = momentsOf(c.values.data(), c.values.size());
    const double n = static_cast<double>(c.values.size());
    ASSERT_EQ(m.count(), static_cast<std::int64_t>(c.values.size()));
    ASSERT_TRUE(m.hasSpread());
    // Results among the subnormal numbers are on their grid.
    const double sd = static_cast<double>(r.sd), mean = static_cast<double>(r.mean);
    const double grid = std::numeric_limits<double>::denorm_min();
    EXPECT_NEAR(m.mean(), mean, 1e-15 * std::fabs(mean) + 1e-13 * sd + grid);
    EXPECT_NEAR(m.standardDeviation(n - 1), sd, 1e-13 * sd + grid);
    const double skewness = static_cast<double>(r.skewness), kurtosis = static_cast<double>(r.kurtosis);
    EXPECT_NEAR(m.skewness(n - 1, n - 1), skewness, 1e-11 * std::max(1.0, std::fabs(skewness)));
    EXPECT_NEAR(m.excessKurtosis(n - 1, n - 1), kurtosis, 1e-11 * std::max(1.0, std::fabs(kurtosis)));
  }
}

// Equal values have no spread, whatever their magnitude and however their sum rounds: the mean is
// the value, the deviation 0, skewness and kurtosis 0 / 0.
TEST(Moments, EqualValuesHaveNoSpread) {
  for (const double v : {0.1, 0.7, 1e9 + 0.1, 1.0 / 3.0, -2.5e-300, 1e308, 5e-324}) {
    for (const std::size_t n : {1u, 3u, 7u, 1001u}) {
      SCOPED_TRACE(std::to_string(v) + " x " + std::to_string(n));
      const std::vector<double> x(n, v);
      const CentralMoments m = momentsOf(x.data(), n);
      EXPECT_EQ(m.mean(), v);
      EXPECT_FALSE(m.hasSpread());
      EXPECT_EQ(m.standardDeviation(static_cast<double>(n)), 0.0);
      EXPECT_EQ(m.variance(static_cast<double>(n)), 0.0);
      EXPECT_TRUE(std::isnan(m.skewness(static_cast<double>(n), static_cast<double>(n))));
      EXPECT_TRUE(std::isnan(m.excessKurtosis(static_cast<double>(n), static_cast<double>(n))));
    }
  }
}

// Values that are not finite numbers are left out; without a value there is no mean.
TEST(Moments, ValuesThatAreNotFiniteAreLeftOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const std::vector<double> x = {1.0, nan, 3.0, -inf, 5.0, inf};
  ValueExtent extent;
  const CentralMoments m = momentsOf(x.data(), x.size(), &extent);
  EXPECT_EQ(m.count(), 3);
  EXPECT_TRUE(extent.nonFinite);
  EXPECT_EQ(extent.min, 1.0);
  EXPECT_EQ(extent.max, 5.0);
  EXPECT_EQ(m.mean(), 3.0);
  EXPECT_EQ(m.variance(2.0), 4.0);
  EXPECT_EQ(m.skewness(2.0, 2.0), 0.0);
  const std::vector<double> none = {nan, inf};
  const CentralMoments empty = momentsOf(none.data(), none.size());
  EXPECT_EQ(empty.count(), 0);
  EXPECT_TRUE(std::isnan(empty.mean()));
  EXPECT_FALSE(empty.hasSpread());
}

}  // namespace
}  // namespace pyxtar
