/*
 * Checks the statistics helpers of analysis_math. The two-sided Student quantile is compared with
 * Boost's t distribution, and it must answer -1 for levels or degrees of freedom that have no
 * quantile. The Kolmogorov-Smirnov coefficient is checked at tabulated levels and at a level
 * between them. Mid-ranks are checked with and without ties, and the number readers on one mixed
 * tab-separated stream.
 */
#include <cmath>
#include <sstream>
#include <vector>

#include <boost/math/distributions/students_t.hpp>
#include <gtest/gtest.h>

#include "analysis/analysis_math.h"

namespace pyxtar {
namespace {

TEST(StudentTwoSidedQuantile, MatchesTheTDistribution) {
  struct Case {
    double level, df;
  };
  // A two-sided level asks for the one-sided quantile 0.5 (1 + level), so 0.95 gives 0.975. The
  // tolerance is relative to the expected value, and the cases run from 1 to 1000 degrees of
  // freedom.
  const Case cases[] = {{0.95, 1}, {0.95, 9}, {0.75, 3}, {0.9, 99}, {0.99, 20}, {0.9995, 5}, {0.5, 1000}};
  for (const Case& c : cases) {
    boost::math::students_t t(c.df);
    const double expected = boost::math::quantile(t, 0.5 * (1.0 + c.level));
    EXPECT_NEAR(studentTwoSidedQuantile(c.level, c.df), expected, 1e-6 * expected) << c.level << " " << c.df;
  }
  // The 95 % two-sided interval with 10 degrees of freedom uses the 0.975 quantile 2.228.
  EXPECT_NEAR(studentTwoSidedQuantile(0.95, 10), 2.228, 5e-4);
}

TEST(StudentTwoSidedQuantile, AnswersMinusOneWithoutAValue) {
  EXPECT_EQ(studentTwoSidedQuantile(0.95, 0), -1.0);
  EXPECT_EQ(studentTwoSidedQuantile(1.0, 10), -1.0);
  EXPECT_EQ(studentTwoSidedQuantile(0.0, 10), -1.0);
  // A NaN level must also give -1 rather than pass NaN through.
  EXPECT_EQ(studentTwoSidedQuantile(NAN, 10), -1.0);
}

TEST(KsCoefficient, TabulatedLevelsAndAsymptoticValueBetweenThem) {
  EXPECT_DOUBLE_EQ(ksCoefficient(0.95), 1.36);
  EXPECT_DOUBLE_EQ(ksCoefficient(0.9), 1.22);
  EXPECT_DOUBLE_EQ(ksCoefficient(0.99), 1.63);
  // The level 0.999 is not tabulated: with alpha = 0.001 the expected value is sqrt(-ln(alpha / 2)
  // / 2), and alpha / 2 is 0.0005.
  EXPECT_NEAR(ksCoefficient(0.999), std::sqrt(-0.5 * std::log(0.0005)), 1e-12);
  EXPECT_EQ(ksCoefficient(1.0), -1.0);
}

TEST(MidRanks, TiesShareTheMeanPositionAndDistinctValuesKeepPlainRanks) {
  const std::vector<double> values = {3.0, 1.0, 2.0, 1.0, 3.0, 3.0, -5.0};
  std::vector<double> ranks(values.size());
  midRanks(values.data(), static_cast<int>(values.size()), ranks.data());
  // -5 ranks 1. The two 1.0 share positions 2 and 3, giving 2.5, and 2.0 takes 4. The three 3.0
  // share positions 5, 6 and 7, giving 6.
  EXPECT_EQ(ranks, (std::vector<double>{6.0, 2.5, 4.0, 2.5, 6.0, 6.0, 1.0}));
  const std::vector<double> distinct = {0.5, -1.0, 7.0};
  std::vector<double> plain(3);
  midRanks(distinct.data(), 3, plain.data());
  EXPECT_EQ(plain, (std::vector<double>{2.0, 1.0, 3.0}));
}

TEST(BlockNumbers, ReadsNumbersAndNotAvailableMarksAndFailsOnGarbage) {
  // The fields are split by tab, space, tab. "nan" reads as a NaN, and "x" makes readCount answer
  // false and leave the stream failed.
  std::istringstream in("1.5\t \tnan\n-3 x");
  double a = 0, b = 0;
  int c = 0, d = 0;
  ASSERT_TRUE(readNumber(in, a));
  ASSERT_TRUE(readNumber(in, b));
  ASSERT_TRUE(readCount(in, c));
  EXPECT_EQ(a, 1.5);
  EXPECT_TRUE(std::isnan(b));
  EXPECT_EQ(c, -3);
  EXPECT_FALSE(readCount(in, d));
  EXPECT_TRUE(in.fail());
}

}  // namespace
}  // namespace pyxtar
