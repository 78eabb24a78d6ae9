// Factor values against the distributions' own quantiles: narrow distributions far from 0 (whose
// cumulative moves by more than the table's tolerance between two neighbouring doubles), heavy
// ends, and discrete factors whose points were typed in any order.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/triangular.hpp>
#include <boost/math/distributions/uniform.hpp>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "numerics/random.h"
#include "prep/factor.h"
#include "prep/factor_beta.h"
#include "prep/factor_gamma.h"
#include "prep/factor_list.h"
#include "prep/factor_normal.h"
#include "prep/factor_uniform.h"
#include "prep/latin_sampling.h"
#include "prep/prep_configuration.h"

namespace pyxtar {
namespace {

namespace bm = boost::math;

// A factor as the editor leaves it (every setter accepted), with the quantile function of the
// same distribution and the probability range that sampling draws from.
struct QuantileCase {
  std::string label;
  std::function<std::unique_ptr<ContinuousFactor>()> make;
  std::function<double(double)> quantile;
  double left = 0.0, right = 1.0;
};

std::unique_ptr<ContinuousFactor> uniform(double a, double b) {
  auto f = std::make_unique<UniformFactor>();
  f->clearIntervals();
  EXPECT_EQ(f->addInterval(Interval(a, b, 1.0)), 1);
  EXPECT_EQ(f->checkWeights(), 1);
  return f;
}

std::unique_ptr<ContinuousFactor> normal(double mean, double sd) {
  auto f = std::make_unique<NormalFactor>();
  EXPECT_EQ(f->setMean(mean), 1);
  EXPECT_EQ(f->setStandardDeviation(sd), 1);
  return f;
}

std::unique_ptr<ContinuousFactor> logNormal(double mean, double sd) {
  auto f = std::make_unique<LogNormalFactor>();
  EXPECT_EQ(f->setMean(mean), 1);
  EXPECT_EQ(f->setStandardDeviation(sd), 1);
  return f;
}

std::unique_ptr<ContinuousFactor> beta(double alfa, double betaValue, double a, double b) {
  auto f = std::make_unique<BetaFactor>();
  EXPECT_EQ(f->setParameters(alfa, betaValue, a, b), 1) << f->getErrorText();
  return f;
}

std::unique_ptr<ContinuousFactor> triangular(double a, double c, double b) {
  auto f = std::make_unique<TriangularFactor>();
  EXPECT_EQ(f->setParameters(a, c, b), 1);
  return f;
}

std::unique_ptr<ContinuousFactor> exponential(double lambda, double b) {
  auto f = std::make_unique<ExponentialFactor>();
  EXPECT_EQ(f->setLambda(lambda), 1);
  EXPECT_EQ(f->setB(b), 1);
  return f;
}

std::vector<QuantileCase> quantileCases() {
  const auto uniformQ = [](double a, double b) {
    return [=](double p) { return bm::quantile(bm::uniform_distribution<>(a, b), p); };
  };
  const auto normalQ = [](double m, double s) {
    return [=](double p) { return bm::quantile(bm::normal_distribution<>(m, s), p); };
  };
  const auto betaQ = [](double alfa, double betaValue, double a, double b) {
    return [=](double p) { return a + (b - a) * bm::quantile(bm::beta_distribution<>(alfa, betaValue), p); };
  };
  const double l = 0.001, r = 0.999;  // the default truncations
  return {
      {"Uniform [70000, 70001]", [] { return uniform(70000, 70001); }, uniformQ(70000, 70001)},
      {"Uniform [1e6, 1e6+1]", [] { return uniform(1e6, 1e6 + 1); }, uniformQ(1e6, 1e6 + 1)},
      {"Uniform [65000, 65001]", [] { return uniform(65000, 65001); }, uniformQ(65000, 65001)},
      {"Normal(300, 0.001)", [] { return normal(300, 0.001); }, normalQ(300, 0.001), l, r},
      {"Normal(101325, 0.1)", [] { return normal(101325, 0.1); }, normalQ(101325, 0.1), l, r},
      {"Normal(101325, 1)", [] { return normal(101325, 1); }, normalQ(101325, 1), l, r},
      {"Normal(1e6, 1)", [] { return normal(1e6, 1); }, normalQ(1e6, 1), l, r},
      {"Triangular(1e6, 1e6+0.5, 1e6+1)", [] { return triangular(1e6, 1e6 + 0.5, 1e6 + 1); },
       [](double p) {
         return bm::quantile(bm::triangular_distribution<>(1e6, 1e6 + 0.5, 1e6 + 1), p);
       }},
      {"Beta(2, 2) on [1e6, 1e6+1]", [] { return beta(2, 2, 1e6, 1e6 + 1); }, betaQ(2, 2, 1e6, 1e6 + 1)},
      {"LogNormal(10, 1e-5)", [] { return logNormal(10, 1e-5); },
       [](double p) { return bm::quantile(bm::lognormal_distribution<>(10, 1e-5), p); }, l, r},
      {"Beta(0.2, 3) on [10, 12]", [] { return beta(0.2, 3, 10, 12); }, betaQ(0.2, 3, 10, 12)},
      {"Beta(0.3, 5) on [0, 1]", [] { return beta(0.3, 5, 0, 1); }, betaQ(0.3, 5, 0, 1)},
      {"Beta(5, 0.3) on [0, 1]", [] { return beta(5, 0.3, 0, 1); }, betaQ(5, 0.3, 0, 1)},
      {"Exponential lambda 1e6, b 1000", [] { return exponential(1e6, 1000); },
       [](double p) { return 1000 + bm::quantile(bm::exponential_distribution<>(1e6), p); }, 0.0, r},
      // Further from 0, narrower, steeper: as wide as a few doubles, moments that lose every digit
      // when taken about 0, ends hundreds of halvings deep.
      {"Uniform [1e12, 1e12+1]", [] { return uniform(1e12, 1e12 + 1); }, uniformQ(1e12, 1e12 + 1)},
      {"Triangular(1e9, 1e9+0.5, 1e9+1)", [] { return triangular(1e9, 1e9 + 0.5, 1e9 + 1); },
       [](double p) {
         return bm::quantile(bm::triangular_distribution<>(1e9, 1e9 + 0.5, 1e9 + 1), p);
       }},
      {"Normal(1e15, 1)", [] { return normal(1e15, 1); }, normalQ(1e15, 1), l, r},
      {"Normal(1, 1e-15)", [] { return normal(1, 1e-15); }, normalQ(1, 1e-15), l, r},
      {"Exponential lambda 1e12, b 1e6", [] { return exponential(1e12, 1e6); },
       [](double p) { return 1e6 + bm::quantile(bm::exponential_distribution<>(1e12), p); }, 0.0, r},
      {"Gamma(0.05)",
       [] {
         auto f = std::make_unique<GammaFactor>();
         EXPECT_EQ(f->setR(0.05), 1);
         return std::unique_ptr<ContinuousFactor>(std::move(f));
       },
       [](double p) { return bm::quantile(bm::gamma_distribution<>(0.05, 1), p); }, 0.0, r},
      {"Beta(0.05, 0.05) on [0, 1]", [] { return beta(0.05, 0.05, 0, 1); }, betaQ(0.05, 0.05, 0, 1)},
  };
}

// Every factor the editor accepts has its table, and its values are the distribution's quantiles
// (within the inversion's own tolerance, or a few doubles where the values are that close).
TEST(QuantilesTest, NarrowAndSkewedFactorsGiveTheirQuantiles) {
  for (const QuantileCase& c : quantileCases()) {
    SCOPED_TRACE(c.label);
    std::unique_ptr<ContinuousFactor> factor = c.make();
    if (factor->buildCumulativeTable() != 1) {
      ADD_FAILURE() << "no cumulative table";
      continue;
    }
    // The inversion stops within a relative 1e-11 of the probability (truncated factors 1e-6):
    // the value lies between the quantiles of the probabilities that far off, or a few doubles
    // from them where the distribution is narrower than that.
    const double tolerance = c.left > 0 || c.right < 1 ? 1e-6 : 1e-9;
    for (double p : {0.0, 0.005, 0.01, 0.1, 0.25, 0.5, 0.75, 0.9, 0.99, 0.995, 1.0}) {
      const double target = c.left + (c.right - c.left) * p;
      double low = c.quantile(std::max(0.0, target - tolerance));
      double high = c.quantile(std::min(1.0, target + tolerance));
      for (int k = 0; k < 8; ++k) {
        low = std::nextafter(low, -INFINITY);
        high = std::nextafter(high, INFINITY);
      }
      const double x = factor->inverseCumulative(p);
      EXPECT_GE(x, low) << "p = " << p << ", quantile " << c.quantile(target);
      EXPECT_LE(x, high) << "p = " << p << ", quantile " << c.quantile(target);
    }
  }
}

// The same factors generate through the pre-processor section: no refusal, every value inside the
// sampled probability range.
TEST(QuantilesTest, NarrowAndSkewedFactorsGenerate) {
  for (const QuantileCase& c : quantileCases()) {
    SCOPED_TRACE(c.label);
    resetUniformRandomForTesting();
    PrepConfiguration prep;
    std::unique_ptr<ContinuousFactor> factor = c.make();
    factor->setName("x");
    ASSERT_EQ(prep.getFactors().addFactor(std::move(factor)), 1);
    LatinSampling design;
    design.setExecutions(200);
    prep.setSamplingMethod(&design);
    ASSERT_EQ(prep.prepareGeneration(), 1) << prep.getErrorText();
    int reached = 0;
    for (int target = 1; target <= 100 && reached >= 0 && reached < 100; ++target)
      reached = prep.generateStep(target);
    if (reached != 100) {
      ADD_FAILURE() << prep.getErrorText();
      continue;
    }
    const double low = c.quantile(c.left), high = c.quantile(c.right);
    const double slack = 1e-6 * (high - low) + 8 * (std::nextafter(std::fabs(high), INFINITY) - std::fabs(high));
    for (int i = 0; i < 200; ++i) {
      double v = 0;
      prep.getSamples().getElement(i, 0, v);
      EXPECT_GE(v, low - slack) << i;
      EXPECT_LE(v, high + slack) << i;
    }
  }
}

std::unique_ptr<DiscreteFactor> discrete(const std::vector<std::pair<double, double>>& points) {
  auto f = std::make_unique<DiscreteFactor>();
  f->clearPoints();
  for (const auto& [value, weight] : points) EXPECT_EQ(f->addPoint(Interval(value, value + 1, weight)), 1);
  EXPECT_EQ(f->checkWeights(), 1);
  return f;
}

// A discrete factor's distribution function and its inversion follow the values' order, whatever
// the order the rows were typed in; the rows stay as typed.
TEST(QuantilesTest, DiscretePointsInAnyOrder) {
  const std::vector<std::pair<double, double>> sorted = {{1, 0.3}, {2, 0.5}, {3, 0.2}};
  std::vector<std::vector<std::pair<double, double>>> orders = {
      sorted,
      {{3, 0.2}, {1, 0.3}, {2, 0.5}},
      {{2, 0.5}, {3, 0.2}, {1, 0.3}},
      {{3, 0.2}, {2, 0.5}, {1, 0.3}},
  };
  // F and its inverse of the distribution 1 (0.3), 2 (0.5), 3 (0.2).
  const std::vector<std::pair<double, double>> cumulative = {
      {0.5, 0.0}, {1.0, 0.3}, {1.5, 0.3}, {2.0, 0.8}, {2.9, 0.8}, {3.0, 1.0}, {7.0, 1.0}};
  const std::vector<std::pair<double, double>> inverse = {
      {0.0, 1}, {0.29, 1}, {0.3, 2}, {0.79, 2}, {0.8, 3}, {0.99, 3}, {1.0, 3}};
  for (const auto& order : orders) {
    std::unique_ptr<DiscreteFactor> f = discrete(order);
    const std::string label = "first row " + std::to_string(order[0].first);
    for (const auto& [x, F] : cumulative) EXPECT_NEAR(f->cumulative(x), F, 1e-12) << label << " x " << x;
    for (const auto& [p, v] : inverse) EXPECT_EQ(f->discreteInverseCumulative(p), v) << label << " p " << p;
    std::vector<double> many = {0.0, 0.29, 0.3, 0.79, 0.8, 0.99, 1.0};
    f->inverseCumulatives(many.data(), static_cast<int>(many.size()));
    for (std::size_t k = 0; k < many.size(); ++k) EXPECT_EQ(many[k], inverse[k].second) << label;
    for (std::size_t k = 0; k < order.size(); ++k) EXPECT_EQ(f->getPoint(static_cast<int>(k))->getLeft(), order[k].first);
    EXPECT_NEAR(f->getMean(), 1 * 0.3 + 2 * 0.5 + 3 * 0.2, 1e-12);
  }
}

double spearman(std::vector<double> x, std::vector<double> y) {
  // Mid-ranks: the discrete column has ties.
  const auto ranks = [](const std::vector<double>& v) {
    std::vector<int> index(v.size());
    std::iota(index.begin(), index.end(), 0);
    std::sort(index.begin(), index.end(), [&](int a, int b) { return v[a] < v[b]; });
    std::vector<double> r(v.size());
    for (std::size_t i = 0; i < index.size();) {
      std::size_t j = i;
      while (j < index.size() && v[index[j]] == v[index[i]]) ++j;
      for (std::size_t k = i; k < j; ++k) r[index[k]] = (i + j - 1) / 2.0;
      i = j;
    }
    return r;
  };
  const std::vector<double> rx = ranks(x), ry = ranks(y);
  const double n = static_cast<double>(rx.size());
  const double mx = std::accumulate(rx.begin(), rx.end(), 0.0) / n;
  const double my = std::accumulate(ry.begin(), ry.end(), 0.0) / n;
  double sxy = 0, sxx = 0, syy = 0;
  for (std::size_t i = 0; i < rx.size(); ++i) {
    sxy += (rx[i] - mx) * (ry[i] - my);
    sxx += (rx[i] - mx) * (rx[i] - mx);
    syy += (ry[i] - my) * (ry[i] - my);
  }
  return sxy / std::sqrt(sxx * syy);
}

// a ~ Normal(0, 1) and a discrete d with a rank correlation of 0.8 asked: the sample holds it
// whatever the order of d's rows, and each value of d with its weight.
TEST(QuantilesTest, DiscreteRowsInAnyOrderKeepTheAskedCorrelation) {
  const std::vector<std::vector<std::pair<double, double>>> orders = {
      {{1, 0.3}, {2, 0.5}, {3, 0.2}},
      {{3, 0.2}, {1, 0.3}, {2, 0.5}},
  };
  std::vector<double> measured;
  for (const auto& order : orders) {
    resetUniformRandomForTesting();
    PrepConfiguration prep;
    FactorList& list = prep.getFactors();
    auto a = createFactor("Normal");
    a->setName("a");
    ASSERT_EQ(list.addFactor(std::move(a)), 1);
    std::unique_ptr<DiscreteFactor> d = discrete(order);
    d->setName("d");
    ASSERT_EQ(list.addFactor(std::move(d)), 1);
    list.setCorrelation(0, 1, 0.8);
    list.setCorrelation(1, 0, 0.8);
    list.setCorrelationMethod(kImanConover);
    LatinSampling design;
    design.setExecutions(20000);
    prep.setSamplingMethod(&design);
    ASSERT_EQ(prep.prepareGeneration(), 1) << prep.getErrorText();
    int reached = 0;
    for (int target = 1; target <= 100 && reached >= 0 && reached < 100; ++target)
      reached = prep.generateStep(target);
    ASSERT_EQ(reached, 100) << prep.getErrorText();
    std::vector<double> x(20000), y(20000);
    int count[4] = {0, 0, 0, 0};
    for (int i = 0; i < 20000; ++i) {
      prep.getSamples().getElement(i, 0, x[i]);
      prep.getSamples().getElement(i, 1, y[i]);
      ++count[static_cast<int>(y[i])];
    }
    EXPECT_EQ(count[1], 6000);
    EXPECT_EQ(count[2], 10000);
    EXPECT_EQ(count[3], 4000);
    measured.push_back(spearman(x, y));
  }
  // With ties in d the rank correlation stays below the asked 0.8; both orders give the same.
  EXPECT_GT(measured[0], 0.65);
  EXPECT_NEAR(measured[1], measured[0], 1e-12);
}

}  // namespace
}  // namespace pyxtar
