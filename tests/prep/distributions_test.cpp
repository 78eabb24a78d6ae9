// Every distribution against closed-form moments and the Boost.Math distributions, and the
// inverse cumulative of the table against exact quantiles.
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/triangular.hpp>
#include <boost/math/distributions/uniform.hpp>
#include <boost/math/distributions/weibull.hpp>
#include <gtest/gtest.h>

#include "prep/factor_beta.h"
#include "prep/factor_gamma.h"
#include "prep/factor_normal.h"
#include "prep/factor_uniform.h"

namespace pyxtar {
namespace {

namespace bm = boost::math;

// One distribution with its oracle: cdf, pdf and quantile of the untruncated distribution.
struct DistributionCase {
  // Shown by SCOPED_TRACE, so a failure names its distribution.
  std::string label;
  // Builds a fresh factor with the case's parameters; every test calls it anew, so a table built
  // in one test never reaches another.
  std::function<std::unique_ptr<ContinuousFactor>()> make;
  // Closed-form moments that getMean and getStandardDeviation must match to a relative 1e-12.
  double mean, standardDeviation;
  // The quantile is only asked for probabilities strictly between 0 and 1: the table test handles
  // targets of 0 and 1 before calling it.
  std::function<double(double)> cdf, pdf, quantile;
  std::vector<double> xs;  // points where cumulative and density are compared
};

// Wraps a Boost.Math law of the unshifted variable y, where the factor's variable is x = y +
// shift. The cdf and pdf therefore evaluate d at x - shift, and the quantile adds shift back; for
// example, Exponential(2.5) with shift 3 takes its cdf at x = 3.2 from Boost at y = 0.2.
template <typename D>
DistributionCase withOracle(std::string label, std::function<std::unique_ptr<ContinuousFactor>()> make, D d,
                            double shift, double mean, double sd, std::vector<double> xs) {
  return DistributionCase{
      std::move(label),
      std::move(make),
      mean,
      sd,
      [d, shift](double x) {
        // Points at or beyond the ends of the support get 0 or 1 directly, so Boost's cdf is only
        // asked inside it. With shift 3, x = 2 gives y = -1 and hence 0.
        const double y = x - shift;
        if (y <= bm::support(d).first) return 0.0;
        if (y >= bm::support(d).second) return 1.0;
        return bm::cdf(d, y);
      },
      [d, shift](double x) {
        // The density is 0 outside Boost's range and comes from Boost anywhere inside it, ends
        // included; Beta(2,2) at x = -1 or x = 2 gives 0.
        const double y = x - shift;
        if (y < bm::range(d).first || y > bm::range(d).second) return 0.0;
        return bm::pdf(d, y);
      },
      [d, shift](double p) { return bm::quantile(d, p) + shift; },
      std::move(xs)};
}

// Factors built with no setter are compared against the laws their defaults must give, such as
// Normal(0,1) and Uniform[0,1]. The listed points include values outside the support, so the 0 and
// 1 plateaus are checked too.
std::vector<DistributionCase> cases() {
  std::vector<DistributionCase> all;
  all.push_back(withOracle("Normal(0,1)", [] { return std::make_unique<NormalFactor>(); }, bm::normal(0, 1), 0, 0, 1,
                           {-5, -1.5, 0, 0.3, 2, 6}));
  all.push_back(withOracle(
      "Normal(10,0.5)",
      [] {
        auto f = std::make_unique<NormalFactor>();
        f->setMean(10);
        f->setStandardDeviation(0.5);
        return f;
      },
      bm::normal(10, 0.5), 0, 10, 0.5, {8, 9.9, 10, 11.2}));
  {
    // setMean and setStandardDeviation take the log-scale location and scale, matching
    // bm::lognormal(m, s). The mean is exp(0.5 + 0.5625 / 2) = exp(0.78125), about 2.184.
    const double m = 0.5, s = 0.75;
    all.push_back(withOracle(
        "LogNormal(0.5,0.75)",
        [=] {
          auto f = std::make_unique<LogNormalFactor>();
          f->setMean(m);
          f->setStandardDeviation(s);
          return f;
        },
        bm::lognormal(m, s), 0, std::exp(m + s * s / 2), std::sqrt((std::exp(s * s) - 1) * std::exp(2 * m + s * s)),
        {-1, 0, 0.2, 1, 1.6487, 5, 20}));
  }
  // Heavy tails: the table's ends lie thousands of standard deviations from the mean.
  for (auto [m, s] : {std::pair{0.0, 1.5}, std::pair{1.0, 2.0}, std::pair{0.0, 3.0}}) {
    // With s = 3, the variance factor exp(9) - 1 is about 8100, so the factor's table must still
    // reach ends far out in the tail.
    all.push_back(withOracle(
        "LogNormal(" + std::to_string(m) + "," + std::to_string(s) + ")",
        [=] {
          auto f = std::make_unique<LogNormalFactor>();
          f->setMean(m);
          f->setStandardDeviation(s);
          return f;
        },
        bm::lognormal(m, s), 0, std::exp(m + s * s / 2), std::sqrt((std::exp(s * s) - 1) * std::exp(2 * m + s * s)),
        {0.01, 0.5, 1, 10, 1000}));
  }
  // setBeta is the shape, with scale 1 by default. The mean Gamma(1 + 1/0.3) = Gamma(4.333...) is
  // about 9.26, and the tail reaches well past the point 100.
  all.push_back(withOracle(
      "Weibull(0.3, 1)",
      [] {
        auto f = std::make_unique<WeibullFactor>();
        f->setBeta(0.3);
        return f;
      },
      bm::weibull(0.3, 1), 0, std::tgamma(1 + 1 / 0.3),
      std::sqrt(std::tgamma(1 + 2 / 0.3) - std::pow(std::tgamma(1 + 1 / 0.3), 2)), {0.001, 0.5, 2, 100}));
  // Default parameters: rate 1 and shift b = 0, so the mean and standard deviation are both 1.
  all.push_back(withOracle("Exponential(1)", [] { return std::make_unique<ExponentialFactor>(); },
                           bm::exponential(1), 0, 1, 1, {-0.5, 0, 0.01, 1, 4, 10}));
  // b shifts the law: the mean is 3 + 1/2.5 = 3.4 and the standard deviation is 1/2.5 = 0.4, and
  // every point below 3 has cumulative 0.
  all.push_back(withOracle(
      "Exponential(2.5, b=3)",
      [] {
        auto f = std::make_unique<ExponentialFactor>();
        f->setLambda(2.5);
        f->setB(3);
        return f;
      },
      bm::exponential(2.5), 3, 3.4, 0.4, {2, 3, 3.2, 4, 6}));
  // setLambda is a rate, so Boost receives the scale 1/2 = 0.5. The mean is 1 + 2.5/2 = 2.25 and
  // the standard deviation is sqrt(2.5)/2.
  all.push_back(withOracle(
      "Gamma(2.5, 2, b=1)",
      [] {
        auto f = std::make_unique<GammaFactor>();
        f->setR(2.5);
        f->setLambda(2);
        f->setB(1);
        return f;
      },
      bm::gamma_distribution<>(2.5, 0.5), 1, 2.25, std::sqrt(2.5) / 2, {0.5, 1, 1.1, 2, 3.3, 6}));
  // A shape below 1 makes the density grow without bound near 0, so the first point is 0.001
  // rather than 0.
  all.push_back(withOracle(
      "Gamma(0.6, 1)",
      [] {
        auto f = std::make_unique<GammaFactor>();
        f->setR(0.6);
        return f;
      },
      bm::gamma_distribution<>(0.6, 1), 0, 0.6, std::sqrt(0.6), {0.001, 0.1, 1, 3}));
  // Shape 1.5, scale n = 2 and shift b = 1: the mean is 2 Gamma(1 + 1/1.5) + 1.
  all.push_back(withOracle(
      "Weibull(1.5, 2, b=1)",
      [] {
        auto f = std::make_unique<WeibullFactor>();
        f->setBeta(1.5);
        f->setN(2);
        f->setB(1);
        return f;
      },
      bm::weibull(1.5, 2), 1, 2 * std::tgamma(1 + 1 / 1.5) + 1,
      2 * std::sqrt(std::tgamma(1 + 2 / 1.5) - std::pow(std::tgamma(1 + 1 / 1.5), 2)), {0.5, 1, 1.5, 3, 7}));
  // The default shape 1 makes this an exponential of scale 2 shifted by 1, so the mean is 3 and
  // the standard deviation is 2.
  all.push_back(withOracle(
      "Weibull(1, 2, b=1)",
      [] {
        auto f = std::make_unique<WeibullFactor>();
        f->setN(2);
        f->setB(1);
        return f;
      },
      bm::weibull(1, 2), 1, 3, 2, {0.5, 1, 2, 5}));
  // Default Beta(2,2) on [0, 1]: the variance is ab / ((a + b)^2 (a + b + 1)) = 4 / (16 * 5) =
  // 1/20.
  all.push_back(withOracle("Beta(2,2)", [] { return std::make_unique<BetaFactor>(); }, bm::beta_distribution<>(2, 2),
                           0, 0.5, std::sqrt(1.0 / 20), {-1, 0, 0.25, 0.5, 0.9, 1, 2}));
  {
    // Beta(0.5, 3) on [10, 12]: x = 10 + 2 t.
    const double a = 0.5, b = 3;
    // Built by hand because the law is rescaled: t = (x - 10) / 2, so the density is divided by 2.
    // For example, x = 11 maps to t = 0.5.
    auto d = bm::beta_distribution<>(a, b);
    DistributionCase c{
        "Beta(0.5,3) on [10,12]",
        [=] {
          auto f = std::make_unique<BetaFactor>();
          f->setParameters(a, b, 10, 12);
          return f;
        },
        10 + 2 * a / (a + b),
        2 * std::sqrt(a * b / ((a + b) * (a + b) * (a + b + 1))),
        [d](double x) { return x <= 10 ? 0.0 : x >= 12 ? 1.0 : bm::cdf(d, (x - 10) / 2); },
        [d](double x) { return x <= 10 || x > 12 ? 0.0 : bm::pdf(d, (x - 10) / 2) / 2; },
        [d](double p) { return 10 + 2 * bm::quantile(d, p); },
        {9, 10.001, 10.5, 11, 11.99, 13}};
    all.push_back(c);
  }
  // Shape b = 0.5 makes the density unbounded at the upper end, so the last point 0.999999 probes
  // close to it.
  all.push_back(withOracle(
      "Beta(3,0.5)",
      [] {
        auto f = std::make_unique<BetaFactor>();
        f->setParameters(3, 0.5, 0, 1);
        return f;
      },
      bm::beta_distribution<>(3, 0.5), 0, 3 / 3.5, std::sqrt(1.5 / (3.5 * 3.5 * 4.5)), {0.2, 0.9, 0.999999}));
  // Default (0, 1, 2): the mean is 1 and the variance is (0 + 4 + 1 - 0 - 0 - 2) / 18 = 1/6.
  all.push_back(withOracle("Triangular(0,1,2)", [] { return std::make_unique<TriangularFactor>(); },
                           bm::triangular(0, 1, 2), 0, 1, std::sqrt(1.0 / 6), {-1, 0, 0.5, 1, 1.5, 2, 2.5}));
  {
    // setParameters takes left, mode and right, matching bm::triangular(lower, mode, upper). The
    // mean is (-1 + 0.1 + 7) / 3, about 2.033.
    const double a = -1, c = 0.1, b = 7;
    all.push_back(withOracle(
        "Triangular(-1,0.1,7)",
        [=] {
          auto f = std::make_unique<TriangularFactor>();
          f->setParameters(a, c, b);
          return f;
        },
        bm::triangular(a, c, b), 0, (a + b + c) / 3, std::sqrt((a * a + b * b + c * c - a * b - a * c - b * c) / 18),
        {-2, -0.5, 0.1, 3, 6.9, 8}));
  }
  all.push_back(withOracle("Uniform[0,1]", [] { return std::make_unique<UniformFactor>(); }, bm::uniform(0, 1), 0,
                           0.5, std::sqrt(1.0 / 12), {-1, 0.25, 0.5, 1, 3}));
  {
    // Two pieces, [0, 1] and [2, 3] with half the weight each: cumulative flat on [1, 2].
    DistributionCase c{
        "Uniform[0,1]+[2,3]",
        [] {
          // clearIntervals drops the default interval before the two pieces are added. E[x^2] =
          // 0.5 * 1/3 + 0.5 * 19/3 = 20/6, so the variance is 20/6 - 1.5^2.
          auto f = std::make_unique<UniformFactor>();
          f->clearIntervals();
          f->addInterval(Interval(0, 1, 0.5));
          f->addInterval(Interval(2, 3, 0.5));
          return f;
        },
        1.5,
        std::sqrt(20.0 / 6 - 2.25),
        [](double x) { return x < 0 ? 0 : x < 1 ? x / 2 : x < 2 ? 0.5 : x < 3 ? 0.5 + (x - 2) / 2 : 1; },
        [](double x) { return (x >= 0 && x <= 1) || (x >= 2 && x <= 3) ? 0.5 : 0; },
        // At p = 0.5 every x in [1, 2] qualifies; the bisection keeps the upper end.
        [](double p) { return p < 0.5 ? 2 * p : 2 + 2 * (p - 0.5); },
        {-1, 0.5, 1.5, 2.5, 4}};
    all.push_back(c);
  }
  {
    // Default support [1, e] with density 1/x: the cdf is ln x and the quantile is exp(p). The
    // mean is the integral of 1 over [1, e] = e - 1, and E[x^2] = (e^2 - 1) / 2.
    const double e = std::numbers::e;
    DistributionCase c{
        "LogUniform[1,e]",
        [] { return std::make_unique<LogUniformFactor>(); },
        e - 1,
        std::sqrt((e * e - 1) / 2 - (e - 1) * (e - 1)),
        [e](double x) { return x < 1 ? 0 : x > e ? 1 : std::log(x); },
        [e](double x) { return x < 1 || x > e ? 0 : 1 / x; },
        [](double p) { return std::exp(p); },
        {0.5, 1, 1.5, 2.7, 3}};
    all.push_back(c);
  }
  return all;
}

// The cumulative is compared to an absolute 1e-13, and the density to a relative 1e-12, since
// densities can be large near an unbounded end.
TEST(Distributions, MomentsCumulativeAndDensity) {
  for (const DistributionCase& c : cases()) {
    SCOPED_TRACE(c.label);
    auto f = c.make();
    EXPECT_NEAR(f->getMean(), c.mean, 1e-12 * (1 + std::fabs(c.mean)));
    EXPECT_NEAR(f->getStandardDeviation(), c.standardDeviation, 1e-12 * (1 + c.standardDeviation));
    for (double x : c.xs) {
      EXPECT_NEAR(f->cumulative(x), c.cdf(x), 1e-13) << "x = " << x;
      const double pdf = c.pdf(x);
      EXPECT_NEAR(f->density(x), pdf, 1e-12 * (1 + pdf)) << "x = " << x;
    }
  }
}

// buildCumulativeTable must give 101 points with x strictly increasing, ends within 1e-11 of 0 and
// 1, and each interior F in [k/100 - 1e-12, k/100 + 0.01). inverseCumulative then maps p into the
// truncation window; with truncations of 0.2 and 0.8, p = 0.5 aims at 0.5 and p = 1 aims at 0.8.
TEST(Distributions, TableAndInverseCumulativeAgainstExactQuantiles) {
  for (const DistributionCase& c : cases()) {
    SCOPED_TRACE(c.label);
    auto f = c.make();
    ASSERT_EQ(f->buildCumulativeTable(), 1);
    const auto& table = f->getCumulativeTable();
    ASSERT_EQ(table.size(), 101u);
    EXPECT_LE(table[0].F, 1e-11);
    EXPECT_GE(table[100].F, 1 - 1e-11);
    EXPECT_LE(table[100].F, 1);
    for (int k = 1; k < 100; ++k) {
      EXPECT_LT(table[k - 1].x, table[k].x) << k;
      EXPECT_GE(table[k].F, k / 100.0 - 1e-12) << k;  // at or just above the target
      EXPECT_LT(table[k].F, k / 100.0 + 0.01) << k;
    }

    auto* truncated = dynamic_cast<TruncatedFactor*>(f.get());
    // Factors without truncation cover the whole probability range from 0 to 1.
    const double left = truncated ? truncated->getLeftTruncation() : 0;
    const double right = truncated ? truncated->getRightTruncation() : 1;
    // The bisection stops at a relative width in probability of 1e-6 (truncated) or 1e-11; the
    // table points lie up to 1e-11 above their targets.
    const double relative = truncated ? 1e-6 : 1e-11;
    for (double p : {0.0, 0.004, 0.1, 0.37, 0.5, 0.77, 0.999, 1.0}) {
      const double target = left + (right - left) * p;
      const double x = f->inverseCumulative(p);
      // A target of 1 must return the top table point exactly; a target of 0 only needs a
      // cumulative of at most 1e-11, because the bottom point need not be the exact 0 quantile.
      if (target >= 1) {
        EXPECT_EQ(x, table[100].x);
        continue;
      }
      if (target == 0) {
        EXPECT_LE(c.cdf(x), 1e-11) << "p = " << p;
        continue;
      }
      // For an untruncated factor at p = 0.5, the tolerance is 1e-11 * 0.5 + 1.1e-11 = 1.6e-11 in
      // probability.
      const double tolerance = relative * target + 1.1e-11;
      EXPECT_NEAR(c.cdf(x), target, tolerance) << "p = " << p;
      const double exact = c.quantile(target);
      const double density = c.pdf(exact);
      // The probability tolerance becomes a distance in x through the density at the exact
      // quantile; where that density is 0, no bound in x follows, so the check is skipped.
      if (density > 0) {
        EXPECT_NEAR(x, exact, tolerance / density + 1e-12) << "p = " << p;
      }
    }
  }
}

TEST(Distributions, ExamplesOfSampledValues) {
  NormalFactor normal;
  ASSERT_EQ(normal.buildCumulativeTable(), 1);
  // Within the bisection tolerance (1e-6 in probability, about 3e-4 in x where the density is
  // 0.0034).
  EXPECT_NEAR(normal.inverseCumulative(0), -3.0902, 3e-4);
  EXPECT_NEAR(normal.inverseCumulative(1), 3.0902, 3e-4);
  EXPECT_NEAR(normal.inverseCumulative(0.5), 0, 1e-6);
  const auto& table = normal.getCumulativeTable();
  EXPECT_NEAR(table[50].x, 0, 1e-9);
  // The normal's table ends lie strictly inside (0, 1), so inverseCumulative(0) and
  // inverseCumulative(1) return finite ends rather than infinities.
  EXPECT_GT(table[0].F, 0);
  EXPECT_LT(table[100].F, 1);

  ExponentialFactor expo;
  ASSERT_EQ(expo.buildCumulativeTable(), 1);
  EXPECT_NEAR(expo.inverseCumulative(1), 6.9078, 1e-3);  // density 0.001 there
  EXPECT_GT(expo.getCumulativeTable()[0].x, 0);  // the bottom point lies just above b

  GammaFactor gamma;  // r = 1 behaves as the exponential
  ASSERT_EQ(gamma.buildCumulativeTable(), 1);
  EXPECT_NEAR(gamma.inverseCumulative(1), 6.9078, 1e-3);

  BetaFactor beta;
  beta.setParameters(2, 2, 10, 12);
  // On [10, 12] the mean is 10 + 2 * 0.5 = 11 exactly, and by symmetry the median is also 11.
  EXPECT_EQ(beta.getMean(), 11);
  ASSERT_EQ(beta.buildCumulativeTable(), 1);
  EXPECT_NEAR(beta.inverseCumulative(0.5), 11, 1e-9);

  // Building again after clearing gives the same table.
  const auto first = beta.getCumulativeTable();
  beta.clearCumulativeTable();
  EXPECT_TRUE(beta.getCumulativeTable().empty());
  EXPECT_EQ(beta.inverseCumulative(0.5), 0);  // no table, no value
  ASSERT_EQ(beta.buildCumulativeTable(), 1);
  EXPECT_EQ(beta.getCumulativeTable()[37].x, first[37].x);
}

// Each invalid parameter set must make cumulative return -1 and buildCumulativeTable return 0.
TEST(Distributions, InvalidParametersGiveMinusOneAndNoTable) {
  NormalFactor normal;
  normal.setStandardDeviation(0);
  LogNormalFactor logNormal;
  logNormal.setStandardDeviation(0);
  ExponentialFactor expo;  // no setter accepts these: only a file can carry them
  std::istringstream expoIn("e\n\n1\t0\t0\t0.999\n");
  expoIn >> expo;
  GammaFactor gamma;
  std::istringstream gammaIn("g\n\n1\t-1\t1\t0\t0.999\n");
  gammaIn >> gamma;
  WeibullFactor weibull;
  std::istringstream weibullIn("w\n\n1\t1\t0\t0\t0.999\n");
  weibullIn >> weibull;
  BetaFactor beta;
  // Beta with equal bounds 3 and 3, and a Uniform reduced to the zero-width interval [1, 1].
  beta.setParameters(2, 2, 3, 3);
  TriangularFactor triangular;
  UniformFactor uniform;
  uniform.clearIntervals();
  uniform.addInterval(Interval(1, 1, 1));

  const std::vector<std::pair<const char*, ContinuousFactor*>> factors{
      {"normal sd 0", &normal},     {"lognormal sd 0", &logNormal}, {"exponential lambda 0", &expo},
      {"gamma r -1", &gamma},       {"weibull n 0", &weibull},      {"beta a = b", &beta},
      {"uniform [1, 1]", &uniform},
  };
  for (const auto& [label, f] : factors) {
    EXPECT_EQ(f->cumulative(1.0), -1) << label;
    EXPECT_EQ(f->buildCumulativeTable(), 0) << label;
  }
  // Truncations from a damaged file are not checked on reading; sampling stays inside the table.
  NormalFactor odd;
  std::istringstream oddIn("n\n\n1\t0\t1\t-3\t5\n");
  oddIn >> odd;
  ASSERT_FALSE(oddIn.fail());
  // Whatever values the stream carries, every p from 0 to 1 must land between the first and last
  // table points.
  ASSERT_EQ(odd.buildCumulativeTable(), 1);
  const auto& table = odd.getCumulativeTable();
  for (double p : {0.0, 0.3, 0.5, 1.0}) {
    const double x = odd.inverseCumulative(p);
    EXPECT_GE(x, table[0].x) << p;
    EXPECT_LE(x, table[100].x) << p;
  }

  // A left end of 2 above the mode of 1 is rejected: setParameters returns 0 and sets the message
  // checked below.
  EXPECT_EQ(triangular.setParameters(2, 1, 3), 0);
  EXPECT_EQ(triangular.getErrorText(),
            "Wrong values assigned to the distribution definition interval: check alfa beta and gamma");
}

// Single values at the families' defaults and boundaries, such as a Weibull shifted by b = 1
// having cumulative 0 at 1 and density 0 below it.
TEST(Distributions, EdgeValuesOfTheFamilies) {
  LogNormalFactor logNormal;
  EXPECT_DOUBLE_EQ(logNormal.getMean(), std::exp(0.5));
  EXPECT_EQ(logNormal.cumulative(-1), 0);
  EXPECT_EQ(logNormal.cumulative(0), 0);
  EXPECT_EQ(logNormal.density(0), 0);

  ExponentialFactor expo;
  EXPECT_DOUBLE_EQ(expo.cumulative(1), 1 - std::exp(-1.0));
  EXPECT_EQ(expo.cumulative(-0.5), 0);

  WeibullFactor weibull;
  weibull.setN(2);
  weibull.setB(1);
  EXPECT_DOUBLE_EQ(weibull.getMean(), 3);
  EXPECT_DOUBLE_EQ(weibull.getStandardDeviation(), 2);
  EXPECT_EQ(weibull.cumulative(1), 0);
  EXPECT_EQ(weibull.density(0.5), 0);

  GammaFactor gamma;
  gamma.setR(2);
  EXPECT_DOUBLE_EQ(gamma.getMean(), 2);
  EXPECT_DOUBLE_EQ(gamma.getStandardDeviation(), std::sqrt(2.0));

  TriangularFactor triangular;
  EXPECT_DOUBLE_EQ(triangular.getMean(), 1);
  EXPECT_DOUBLE_EQ(triangular.cumulative(1), 0.5);
  // At the mode the triangular density is 2 / (right - left) = 2 / 2 = 1.
  EXPECT_DOUBLE_EQ(triangular.density(1), 1);
  EXPECT_EQ(triangular.density(2.5), 0);

  BetaFactor beta;
  EXPECT_DOUBLE_EQ(beta.cumulative(0.5), 0.5);
  // The Beta(2,2) density 6t(1 - t) at t = 0.5 gives 1.5.
  EXPECT_DOUBLE_EQ(beta.density(0.5), 1.5);

  UniformFactor uniform;
  EXPECT_DOUBLE_EQ(uniform.cumulative(0.25), 0.25);
  EXPECT_DOUBLE_EQ(uniform.density(0.5), 1);

  DiscreteFactor discrete;
  EXPECT_DOUBLE_EQ(discrete.getMean(), 0.5);
  EXPECT_DOUBLE_EQ(discrete.getStandardDeviation(), 0.5);
  // The Discrete default reports mass through density: 0.5 at x = 1 and 0 at x = 0.5, and
  // cumulative 0.5 at x = 0.5.
  EXPECT_EQ(discrete.cumulative(0.5), 0.5);
  EXPECT_EQ(discrete.cumulative(-1), 0);
  EXPECT_EQ(discrete.density(1), 0.5);
  EXPECT_EQ(discrete.density(0.5), 0);
}

}  // namespace
}  // namespace pyxtar
