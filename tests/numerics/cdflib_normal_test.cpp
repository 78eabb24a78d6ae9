// Normal integral, normal quantile and cdfnor, against Boost.Math.
#include <boost/math/distributions/normal.hpp>

#include <cfloat>
#include <cmath>
#include <iostream>
#include <vector>

#include "numerics/cdflib.h"
#include "tests/numerics/cdflib_oracle.h"

namespace pyxtar {
namespace {

using cdftest::Worst;
namespace bm = boost::math;

TEST(CdflibNormal, CumnorAgainstBoostOnBothTails) {
  const bm::normal_distribution<long double> unit;
  // Each point is evaluated at x and -x against Boost's long double normal distribution.
  std::vector<double> grid = {0.0, 1e-300, 1e-17, std::ldexp(1.0, -53), 1e-8, 0.1, 0.3, 0.5, 1.0, 1.5,
                              2.0, 3.0, 4.0, 5.0, 5.5, 6.0, 7.0, 10.0, 15.0, 20.0, 26.0, 30.0, 35.0,
                              37.0, 37.5};
  // Each of these two points is bracketed at ±1e-12.
  for (double b : {0.66291, 5.656854248})
    for (double d : {-1e-12, 0.0, 1e-12}) grid.push_back(b + d);
  Worst wp, wq;
  for (double g : grid)
    for (double x : {g, -g}) {
      double p = -1, q = -1;
      cumnor(x, p, q);
      const long double ep = bm::cdf(unit, static_cast<long double>(x));
      const long double eq = bm::cdf(bm::complement(unit, static_cast<long double>(x)));
      // Expected values below DBL_MIN are replaced by 0, so cumnor must return 0 there rather than
      // a subnormal.
      const double expP = ep < DBL_MIN ? 0.0 : static_cast<double>(ep);
      const double expQ = eq < DBL_MIN ? 0.0 : static_cast<double>(eq);
      wp.add(p, expP, "p at " + std::to_string(x));
      wq.add(q, expQ, "q at " + std::to_string(x));
    }
  std::cout << "cumnor worst relative error: p " << wp.err << ", q " << wq.err << "\n";
  EXPECT_LT(wp.err, 1e-13) << wp.where;
  EXPECT_LT(wq.err, 1e-13) << wq.where;
}

TEST(CdflibNormal, CumnorEdgeCases) {
  double p, q;
  cumnor(0.0, p, q);
  EXPECT_EQ(p, 0.5);
  EXPECT_EQ(q, 0.5);
  cumnor(1e-17, p, q);  // below 2^-53: 0.5 + x a[3]/b[3]
  EXPECT_EQ(p, 0.5 + 1e-17 * 1.8154981253343561249e04 / 4.5507789335026729956e04);
  cumnor(-HUGE_VAL, p, q);
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(q, 1.0);
  cumnor(HUGE_VAL, p, q);
  EXPECT_EQ(p, 1.0);
  EXPECT_EQ(q, 0.0);
  // -40 gives p = 0 and q = 1 exactly.
  cumnor(-40.0, p, q);
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(q, 1.0);
  cumnor(-3e9, p, q);  // 1.6 x beyond the 32-bit range
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(q, 1.0);
  // At 38 only the upper tail is checked, and it must be exactly 0.
  cumnor(38.0, p, q);
  EXPECT_EQ(q, 0.0);
  // Symmetry within a few units in the last place.
  for (double x : {0.2, 0.66291, 1.7, 5.656854248, 6.5, 20.0}) {
    double p1, q1, p2, q2;
    cumnor(x, p1, q1);
    cumnor(-x, p2, q2);
    // p(x) and q(-x) must agree within 4 ulps relative, and likewise q(x) and p(-x).
    EXPECT_NEAR(p1, q2, 4 * DBL_EPSILON * q2) << x;
    EXPECT_NEAR(q1, p2, 4 * DBL_EPSILON * p2) << x;
  }
}

TEST(CdflibNormal, QuantileAgainstBoost) {
  const bm::normal_distribution<long double> unit;
  Worst w;
  for (double p : {1e-300, 1e-100, 1e-20, 1e-10, 1e-5, 0.001, 0.02, 0.1, 0.3, 0.45, 0.4999, 0.5001, 0.6,
                   0.9, 0.975, 0.999}) {
    const double q = 1.0 - p;
    // p and q = 1 - p are passed together. Each quantile is compared relatively with Boost's long
    // double value.
    const double z = dinvnr(p, q);
    w.add(z, static_cast<double>(bm::quantile(unit, static_cast<long double>(p))),
          "dinvnr(" + std::to_string(p) + ")");
  }
  std::cout << "dinvnr worst relative error " << w.err << "\n";
  EXPECT_LT(w.err, 1e-13) << w.where;
  // p = 1/2 is checked absolutely because the answer is 0. p = 0 gives minus infinity.
  EXPECT_NEAR(dinvnr(0.5, 0.5), 0.0, 1e-15);
  EXPECT_EQ(dinvnr(0.0, 1.0), -HUGE_VAL);
  EXPECT_NEAR(stvaln(0.975), 1.96, 3e-3);  // the start value is good to about three digits
}

TEST(CdflibNormal, CdfnorWhichOneToFour) {
  double p = 0, q = 0, x = 11.0, mean = 10.0, sd = 2.0, bound = -7;
  int status = -99;
  // Mean 10, sd 2 and x = 11 standardise to z = 0.5, so p = Φ(0.5) ≈ 0.6915.
  cdfnor(1, p, q, x, mean, sd, status, bound);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(bound, -7);  // bound is not written on success
  EXPECT_NEAR(p, 0.69146246127401310, 1e-15);
  EXPECT_NEAR(q, 0.30853753872598690, 1e-15);

  p = 0.975, q = 0.025, mean = 0, sd = 1, x = 0;
  // which 2 solves for x; with p = 0.975 on the unit normal, x ≈ 1.96.
  cdfnor(2, p, q, x, mean, sd, status, bound);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(x, 1.95996398454005, 1e-13);

  p = 0.975, q = 0.025, x = 3.0, sd = 2.0;
  // which 3 solves x = mean + sd·z for mean: 3 - 2·1.96.
  cdfnor(3, p, q, x, mean, sd, status, bound);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(mean, 3.0 - 2.0 * 1.959963984540054, 1e-12);

  p = 0.975, q = 0.025, x = 3.0, mean = 1.0;
  // which 4 gives sd = (x - mean)/z = 2/1.96.
  cdfnor(4, p, q, x, mean, sd, status, bound);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(sd, 2.0 / 1.959963984540054, 1e-12);
  // x below the mean with p above one half: no positive sd.
  p = 0.975, q = 0.025, x = -3.0, mean = 1.0, sd = 5.0;
  cdfnor(4, p, q, x, mean, sd, status, bound);
  // Status 1 with bound 0; sd keeps its input value.
  EXPECT_EQ(status, 1);
  EXPECT_EQ(bound, 0.0);
  EXPECT_EQ(sd, 5.0);

  // x = mean gives exactly one half; the LogNormal cumulative at 0 passes minus infinity.
  x = 2.5, mean = 2.5, sd = 0.1;
  cdfnor(1, p, q, x, mean, sd, status, bound);
  EXPECT_EQ(p, 0.5);
  EXPECT_EQ(q, 0.5);
  x = -HUGE_VAL;
  cdfnor(1, p, q, x, mean, sd, status, bound);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(q, 1.0);
  x = HUGE_VAL;
  cdfnor(1, p, q, x, mean, sd, status, bound);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(p, 1.0);
  EXPECT_EQ(q, 0.0);
}

TEST(CdflibNormal, CdfnorStatusCodes) {
  struct Case {
    int which;
    double p, q, x, mean, sd;
    int status;
    double bound;
  };
  // which 0 and 5 give -1 with bound 1 and 4. Zero, negative or NaN sd gives -6, NaN x -4 and NaN
  // mean -5, and infinite mean or sd has bound DBL_MAX. For p the code is -2 at 0, above 1 or NaN;
  // q = 0 gives -3, and p + q = 1.1 gives 3 with bound 1.
  const Case cases[] = {
      {0, 0.5, 0.5, 0, 0, 1, -1, 1},
      {5, 0.5, 0.5, 0, 0, 1, -1, 4},
      {1, 0.5, 0.5, 0, 0, 0, -6, 0},
      {1, 0.5, 0.5, 0, 0, -1, -6, 0},
      {1, 0.5, 0.5, NAN, 0, 1, -4, 0},
      {1, 0.5, 0.5, 0, NAN, 1, -5, 0},
      {1, 0.5, 0.5, 0, 0, NAN, -6, 0},
      {1, 0.5, 0.5, 0, HUGE_VAL, 1, -5, DBL_MAX},
      {1, 0.5, 0.5, 0, 0, HUGE_VAL, -6, DBL_MAX},
      {2, 0.0, 1.0, 0, 0, 1, -2, 0},
      {2, 1.5, 0.5, 0, 0, 1, -2, 1},
      {2, NAN, 0.5, 0, 0, 1, -2, 0},
      {2, 0.5, 0.0, 0, 0, 1, -3, 0},
      {2, 0.5, 0.6, 0, 0, 1, 3, 1},
      {2, 0.5, 0.5, 0, 0, 0, -6, 0},
      {4, 0.5, 0.5, 0, 0, 0, 0, -7},  // sd is the unknown for which 4: not checked
  };
  for (const Case& c : cases) {
    double p = c.p, q = c.q, x = c.x, mean = c.mean, sd = c.sd, bound = -7;
    int status = -99;
    cdfnor(c.which, p, q, x, mean, sd, status, bound);
    // For the last row the listed status and bound are not compared; only status 1 is demanded.
    const bool which4even = c.which == 4 && c.status == 0;
    if (which4even) {
      // p = q = 0.5 leaves sd undetermined (z = 0): reported as an answer above the range.
      EXPECT_EQ(status, 1) << "which 4 with z = 0";
      continue;
    }
    EXPECT_EQ(status, c.status) << c.which << " " << c.p << " " << c.x << " " << c.mean << " " << c.sd;
    EXPECT_EQ(bound, c.bound) << c.which << " " << c.p << " " << c.x << " " << c.mean << " " << c.sd;
    if (c.status < 0) {
      // Outputs untouched.
      EXPECT_TRUE(p == c.p || (std::isnan(p) && std::isnan(c.p)));
      EXPECT_EQ(q, c.q);
    }
  }
}

}  // namespace
}  // namespace pyxtar
