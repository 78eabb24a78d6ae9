// The inverse cumulative of the factors against a plain bisection inside the same table
// interval: the search that replaced it must give the bisection's values within the bisection's
// own tolerance (its final bracket spans at most a relative 1e-11, truncated factors 1e-6, in
// probability).
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "prep/factor_beta.h"
#include "prep/factor_gamma.h"
#include "prep/factor_normal.h"
#include "prep/factor_uniform.h"

namespace pyxtar {
namespace {

// The bisection the factors used to run: halve the table interval of p until its ends differ by
// at most relative x |F(lo)| in probability; the result is the midpoint.
double bisection(const ContinuousFactor& f, double p, double relative, int maxIterations, bool earlyReturn) {
  const auto& table = f.getCumulativeTable();
  const int k = static_cast<int>(100 * p);
  if (k >= 100) return table[100].x;
  CumulativePoint lo = table[static_cast<std::size_t>(k)];
  CumulativePoint hi = table[static_cast<std::size_t>(k) + 1];
  const double tol = std::fabs(lo.F) * relative;
  if (earlyReturn && std::fabs(lo.F - p) < tol) return lo.x;
  if (std::fabs(lo.F - hi.F) <= tol) return (lo.x + hi.x) / 2;
  for (int it = 0; it < maxIterations; ++it) {
    const double xm = (lo.x + hi.x) / 2;
    if (xm == lo.x || xm == hi.x) break;
    const double fm = f.cumulative(xm);
    if (fm <= p) {
      lo = {xm, fm};
    } else {
      hi = {xm, fm};
    }
    if (!(std::fabs(lo.F - hi.F) > std::fabs(lo.F) * relative)) break;
  }
  return (lo.x + hi.x) / 2;
}

struct Case {
  std::string label;
  std::function<std::unique_ptr<ContinuousFactor>()> make;
};

std::vector<Case> cases() {
  return {
      {"Normal", [] { return std::make_unique<NormalFactor>(); }},
      {"LogNormal(1,0.5)",
       [] {
         auto f = std::make_unique<LogNormalFactor>();
         f->setMean(1);
         f->setStandardDeviation(0.5);
         return f;
       }},
      {"Exponential(3)",
       [] {
         auto f = std::make_unique<ExponentialFactor>();
         f->setLambda(3);
         return f;
       }},
      {"Gamma(2.5)",
       [] {
         auto f = std::make_unique<GammaFactor>();
         f->setR(2.5);
         return f;
       }},
      {"Weibull(0.7)",  // infinite density at the lower end
       [] {
         auto f = std::make_unique<WeibullFactor>();
         f->setBeta(0.7);
         return f;
       }},
      {"Beta(2,3)",
       [] {
         auto f = std::make_unique<BetaFactor>();
         f->setParameters(2, 3, 0, 1);
         return f;
       }},
      {"Beta(0.5,0.5) on [10,12]",
       [] {
         auto f = std::make_unique<BetaFactor>();
         f->setParameters(0.5, 0.5, 10, 12);
         return f;
       }},
      {"Triangular", [] { return std::make_unique<TriangularFactor>(); }},
      {"Uniform", [] { return std::make_unique<UniformFactor>(); }},
      {"Uniform[0,1]+[2,3]",
       [] {
         auto f = std::make_unique<UniformFactor>();
         f->clearIntervals();
         f->addInterval(Interval(0, 1, 0.5));
         f->addInterval(Interval(2, 3, 0.5));
         return f;
       }},
      {"LogUniform", [] { return std::make_unique<LogUniformFactor>(); }},
  };
}

// Probabilities over the whole range, with the table's targets and their close neighbours.
std::vector<double> probabilities() {
  std::vector<double> ps{0.0, 1e-300, 1e-12, 1e-9, 1e-5, 0.5, 1 - 1e-12, 1.0};
  for (int i = 1; i < 2000; ++i) ps.push_back(i * 0.000499812);
  for (int k = 1; k < 100; ++k) {
    const double t = k / 100.0;
    for (double d : {-1e-11, -1e-15, 0.0, 1e-15, 1e-11}) ps.push_back(t + d);
  }
  return ps;
}

TEST(InverseCumulative, MatchesTheBisectionWithinItsTolerance) {
  const std::vector<double> ps = probabilities();
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.label);
    auto f = c.make();
    ASSERT_EQ(f->buildCumulativeTable(), 1);
    auto* truncated = dynamic_cast<TruncatedFactor*>(f.get());
    const double left = truncated ? truncated->getLeftTruncation() : 0;
    const double right = truncated ? truncated->getRightTruncation() : 1;
    const double relative = truncated ? 1e-6 : 1e-11;
    int compared = 0;
    for (double p : ps) {
      const double target = left + (right - left) * p;
      const double expected = truncated ? bisection(*f, target, 1e-6, 1 << 16, false)
                                        : bisection(*f, target, 1e-11, 1002, true);
      const double x = f->inverseCumulative(p);
      // Both lie in brackets around the same root whose probabilities differ by at most the
      // tolerance; beyond that only the rounding of the cumulative (a few units in the last
      // place) separates them.
      const double tolerance = relative * target + 1e-15 * target + 1e-300;
      EXPECT_NEAR(f->cumulative(x), f->cumulative(expected), tolerance) << "p = " << p;
      const double width = f->getCumulativeTable()[100].x - f->getCumulativeTable()[0].x;
      const double density = f->density(expected);
      if (density > 1e-3) {
        EXPECT_NEAR(x, expected, 2 * tolerance / density + 4e-16 * width) << "p = " << p;
      }
      ++compared;
    }
    EXPECT_EQ(compared, static_cast<int>(ps.size()));

    // The whole-column form gives the same values.
    std::vector<double> column = ps;
    f->inverseCumulatives(column.data(), static_cast<int>(column.size()));
    for (std::size_t i = 0; i < ps.size(); ++i) ASSERT_EQ(column[i], f->inverseCumulative(ps[i])) << "p = " << ps[i];
  }
}

TEST(InverseCumulative, FlatPieceOfAPiecewiseUniformKeepsTheBisectionsEnd) {
  // Between [0, 1] and [2, 3] the cumulative stays at 0.5: for p = 0.5 the bisection keeps
  // moving its lower end through the flat piece and ends at its upper end, 2.
  UniformFactor f;
  f.clearIntervals();
  f.addInterval(Interval(0, 1, 0.5));
  f.addInterval(Interval(2, 3, 0.5));
  ASSERT_EQ(f.buildCumulativeTable(), 1);
  const double expected = bisection(f, 0.5, 1e-11, 1002, true);
  EXPECT_NEAR(f.inverseCumulative(0.5), expected, 1e-9);
  EXPECT_NEAR(f.inverseCumulative(0.5), 2.0, 1e-9);
}

}  // namespace
}  // namespace pyxtar
