// The statistics of a generated sample against a two-pass reference in extended precision, on
// data far from 0 and on data with a spread far from 1.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/factor_uniform.h"
#include "prep/prep_configuration.h"
#include "prep/sample_statistics.h"
#include "prep/sample_values.h"
#include "prep/sobol_sampling.h"

namespace pyxtar {
namespace {

// Mean, standard deviation, skewness, kurtosis and correlations of lines x columns values (line
// after line): the mean first, then the sums of the deviations from it, one line after the other,
// in long double (11 more bits than double).
struct Reference {
  std::vector<long double> mean, sd, skewness, kurtosis, correlation;
};

Reference twoPass(const std::vector<double>& values, int lines, int columns) {
  const auto at = [&](int l, int c) { return static_cast<long double>(values[static_cast<std::size_t>(l) * columns + c]); };
  Reference r;
  r.mean.assign(columns, 0.0L);
  // Everything about the first value of the column (x - first is exact): the deviations from the
  // mean are then not limited by the digits of a mean far from 0.
  std::vector<long double> above(columns, 0.0L);  // mean - first value
  for (int c = 0; c < columns; ++c) {
    for (int l = 0; l < lines; ++l) above[c] += at(l, c) - at(0, c);
    above[c] /= lines;
    r.mean[c] = at(0, c) + above[c];
  }
  const auto deviation = [&](int l, int c) { return (at(l, c) - at(0, c)) - above[c]; };
  const long double dof = lines - 1;
  std::vector<long double> m2(columns, 0.0L);
  for (int c = 0; c < columns; ++c) {
    long double m3 = 0.0L, m4 = 0.0L;
    for (int l = 0; l < lines; ++l) {
      const long double d = deviation(l, c);
      m2[c] += d * d;
      m3 += d * d * d;
      m4 += d * d * d * d;
    }
    const long double sd = std::sqrt(m2[c] / dof);
    r.sd.push_back(sd);
    r.skewness.push_back(m3 / (dof * sd * sd * sd));
    r.kurtosis.push_back(m4 / (dof * sd * sd * sd * sd) - 3.0L);
  }
  r.correlation.assign(static_cast<std::size_t>(columns) * columns, 1.0L);
  for (int c = 0; c < columns; ++c)
    for (int k = c + 1; k < columns; ++k) {
      long double cross = 0.0L;
      for (int l = 0; l < lines; ++l) cross += deviation(l, c) * deviation(l, k);
      r.correlation[static_cast<std::size_t>(c) * columns + k] = r.correlation[static_cast<std::size_t>(k) * columns + c] =
          cross / (dof * r.sd[c] * r.sd[k]);
    }
  return r;
}

void expectAgreement(const SampleStatistics& s, const Reference& r, int columns) {
  ASSERT_EQ(s.getColumnCount(), columns);
  for (int c = 0; c < columns; ++c) {
    SCOPED_TRACE("column " + std::to_string(c));
    EXPECT_NEAR(s.getMean(c), static_cast<double>(r.mean[c]), 1e-15 * std::fabs(static_cast<double>(r.mean[c])) + 1e-12 * static_cast<double>(r.sd[c]));
    EXPECT_NEAR(s.getStandardDeviation(c), static_cast<double>(r.sd[c]), 1e-11 * static_cast<double>(r.sd[c]));
    EXPECT_NEAR(s.getSkewness(c), static_cast<double>(r.skewness[c]), 1e-10);
    EXPECT_NEAR(s.getKurtosis(c), static_cast<double>(r.kurtosis[c]), 1e-10);
    for (int k = 0; k < columns; ++k)
      EXPECT_NEAR(s.getCorrelation(c, k), static_cast<double>(r.correlation[static_cast<std::size_t>(c) * columns + k]), 1e-11)
          << "with column " << k;
  }
}

// A Sobol' sample generated through the pre-processor section, as the user generates it, of
// uniform factors on ranges far from 0 and of every width: its statistics are those of the
// reference to round-off.
TEST(SampleStatisticsTest, GeneratedSampleFarFromZeroAgreesWithTwoPassReference) {
  struct Range {
    double left, right;
  };
  const std::vector<Range> ranges = {{0.0, 1.0}, {1e9, 1e9 + 1.0}, {-3e6, -3e6 + 1e-3}, {273.15, 273.16},
                                     {1e12, 1e12 + 4096.0}, {-1e-6, 2e-6}};
  PrepConfiguration prep;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    auto factor = std::make_unique<UniformFactor>();
    factor->setName("x" + std::to_string(i));
    factor->clearIntervals();
    ASSERT_EQ(factor->addInterval(Interval(ranges[i].left, ranges[i].right, 1.0)), 1);
    prep.getFactors().addFactor(std::move(factor));
  }
  SobolSampling sobol;
  sobol.setDesignKind(1);
  sobol.setBaseSize(5000);
  const int columns = static_cast<int>(ranges.size());
  sobol.setExecutions(static_cast<int>(sobol.layoutRows(columns)));
  prep.setSamplingMethod(&sobol);
  ASSERT_EQ(prep.prepareGeneration(), 1) << prep.getErrorText();
  int reached = 0;
  for (int target = 1; target <= 100 && reached >= 0 && reached < 100; ++target) reached = prep.generateStep(target);
  ASSERT_EQ(reached, 100) << prep.getErrorText();
  const SampleValues& samples = prep.getSamples();
  const int lines = samples.getLineCount();
  ASSERT_EQ(lines, 5000 * (2 + 2 * columns));
  std::vector<double> values(static_cast<std::size_t>(lines) * columns);
  ASSERT_EQ(samples.getLines(0, lines, values.data()), 1);
  ASSERT_NE(prep.getStatistics(), nullptr);
  expectAgreement(*prep.getStatistics(), twoPass(values, lines, columns), columns);
}

// Plain data: correlated, skewed columns shifted far from 0, line counts that end inside a piece
// of the sums, one column wide and many columns wide; and the same kind of data scaled down to
// tiny values (whose third and fourth powers are far below the smallest double) or up to huge
// ones.
TEST(SampleStatisticsTest, ShiftedCorrelatedDataAgreesWithTwoPassReference) {
  std::mt19937_64 random(17);
  std::lognormal_distribution<double> skewed(0.0, 0.5);
  std::normal_distribution<double> normal(0.0, 1.0);
  struct Case {
    int lines, columns;
    double shift, scale;
  };
  for (const Case c : {Case{70001, 8, 1e8, 1}, Case{3, 2, -5e9, 1}, Case{40000, 1, 1e10, 1}, Case{5003, 40, 7e5, 1},
                       Case{5000, 3, 0, 1e-90}, Case{5000, 3, 0, 1e-160}, Case{5000, 2, 1e3, 1e-300},
                       Case{5000, 3, 0, 1e300}}) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines, " + std::to_string(c.columns) + " columns, shift " +
                 std::to_string(c.shift) + ", scale " + std::to_string(std::log10(c.scale)));
    std::vector<double> values(static_cast<std::size_t>(c.lines) * c.columns);
    for (int l = 0; l < c.lines; ++l) {
      const double common = normal(random);
      for (int k = 0; k < c.columns; ++k)
        values[static_cast<std::size_t>(l) * c.columns + k] =
            (c.shift * (k % 2 ? -1 : 1) + skewed(random) + (k % 3) * common) * c.scale;
    }
    expectAgreement(SampleStatistics(values.data(), c.lines, c.columns), twoPass(values, c.lines, c.columns), c.columns);
  }
}

// A column of equal values has no spread, however its sum rounds: its mean is the value, its
// deviation 0, its skewness and kurtosis the 0 stored for what the sample cannot define, its
// correlations 0; never numbers drawn from the round-off of the mean.
TEST(SampleStatisticsTest, ColumnsOfEqualValuesHaveNoSpread) {
  for (const double v : {0.1, 0.7, 1e9 + 0.1, -3e6 + 1e-4, 1e-160 / 3}) {
    for (const int lines : {3, 7, 5001}) {
      SCOPED_TRACE(std::to_string(v) + " in " + std::to_string(lines) + " lines");
      std::vector<double> values;
      for (int l = 0; l < lines; ++l) {
        values.push_back(v);
        values.push_back(l % 3);
      }
      const SampleStatistics s(values.data(), lines, 2);
      EXPECT_EQ(s.getMean(0), v);
      EXPECT_EQ(s.getStandardDeviation(0), 0.0);
      EXPECT_EQ(s.getSkewness(0), 0.0);
      EXPECT_EQ(s.getKurtosis(0), 0.0);
      EXPECT_EQ(s.getCorrelation(0, 1), 0.0);
      EXPECT_GT(s.getStandardDeviation(1), 0.0);
    }
  }
}

}  // namespace
}  // namespace pyxtar
