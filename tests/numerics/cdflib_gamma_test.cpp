// Incomplete gamma ratio, its inverse and cdfgam, against Boost.Math.
#include <boost/math/special_functions/gamma.hpp>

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

// Shapes around every switch of the method selection (0.5, 1, 20 = big, 1000) and x values around
// the switches in x (0.25, 1.1, ln 10, 31 = x0) and in x/a (1 - 0.4, 1, 1 + 0.4, the l = 1 band).
std::vector<double> shapes() {
  return {1e-3, 0.1, 0.5 - 1e-9, 0.5, 0.5 + 1e-9, 0.9, 1.0 - 1e-12, 1.0, 1.0 + 1e-12, 1.5, 2.0, 5.5, 10.0,
          19.99, 20.0, 20.01, 50.0, 999.0, 1000.0, 1001.0, 1e4, 1e6};
}
std::vector<double> abscissae(double a) {
  // These fixed x values come in close pairs. The ratios below then place x at a·f, so with a = 20
  // the pair 0.59 and 0.61 gives x = 11.8 and 12.2.
  std::vector<double> xs = {1e-10, 0.01, 0.2499, 0.2501, 1.099, 1.101, 2.3, 2.31, 30.9, 31.1, 60.0, 200.0};
  for (double f : {1e-3, 0.3, 0.59, 0.61, 0.9, 0.999, 0.99999, 1.0, 1.00001, 1.001, 1.1, 1.39, 1.41, 2.0, 5.0})
    xs.push_back(a * f);
  return xs;
}

TEST(CdflibGamma, GratioAgainstBoostOnBothTails) {
  Worst wp, wq;
  // Both records are tail-scaled. An error at a value near 1e-200 is divided by 1 + 460.5/50,
  // about 10.2.
  wp.tail = wq.tail = true;
  for (double a : shapes())
    for (double x : abscissae(a)) {
      // An output gratio leaves unwritten stays -1 and registers as an error.
      double p = -1, q = -1;
      // ind 0 is used here; settings 1 and 2 are tested separately with looser tolerances.
      gratio(a, x, p, q, 0);
      const long double la = a, lx = x;
      double ep, eq;
      try {
        ep = static_cast<double>(bm::gamma_p(la, lx));
        eq = static_cast<double>(bm::gamma_q(la, lx));
      } catch (const std::exception&) {  // the oracle overflows internally far in the tails
        continue;
      }
      const std::string at = "a=" + std::to_string(a) + " x=" + std::to_string(x);
      // Below the smallest normal double the ratio underflows; compare absolutely there.
      wp.add(p, ep, "P " + at, 1e-290);
      wq.add(q, eq, "Q " + at, 1e-290);
    }
  std::cout << "gratio worst relative error (tail-scaled): P " << wp.err << ", Q " << wq.err << "\n";
  // Temme's expansion truncated at the low end of its range (a just above 20, x/a near 0.6) is good
  // to about 1.5e-13; everywhere else the grid stays below 1e-13.
  EXPECT_LT(wp.err, 2e-13) << wp.where;
  EXPECT_LT(wq.err, 1e-13) << wq.where;
}

TEST(CdflibGamma, GratioEdgeCases) {
  double p = -1, q = -1;
  // x = 0 gives P = 0 exactly, and a = 0 with x > 0 gives P = 1.
  gratio(3.0, 0.0, p, q, 0);
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(q, 1.0);
  gratio(0.0, 3.0, p, q, 0);
  EXPECT_EQ(p, 1.0);
  EXPECT_EQ(q, 0.0);
  for (double x : {0.5, 3.0, 20.0, 30.5}) {
    gratio(1.0, x, p, q, 0);
    // With a = 1, Q = e^-x is held to 4 ulps relative, and P = 1 - e^-x to 4·DBL_EPSILON absolute.
    EXPECT_NEAR(q, std::exp(-x), 4 * DBL_EPSILON * std::exp(-x)) << x;
    EXPECT_NEAR(p, -std::expm1(-x), 4 * DBL_EPSILON) << x;
  }
  for (double x : {0.1, 0.3, 2.0}) {
    gratio(0.5, x, p, q, 0);
    // P(1/2, x) = erf(√x).
    EXPECT_NEAR(p, std::erf(std::sqrt(x)), 4 * DBL_EPSILON) << x;
  }
  for (double a : {20.0, 100.0, 1e4}) {
    // P(a, a) must lie strictly between 0.5 and 0.5 + 0.2/√a; at a = 100 that upper bound is 0.52.
    gratio(a, a, p, q, 0);
    EXPECT_GT(p, 0.5) << a;
    EXPECT_LT(p, 0.5 + 0.2 / std::sqrt(a)) << a;
    EXPECT_NEAR(p + q, 1.0, 2 * DBL_EPSILON);
  }
  // Error returns: ans = 2 and qans untouched.
  struct Bad {
    double a, x;
  };
  // Negative or NaN arguments, a = x = 0, and both infinite each take the error return.
  for (Bad b : {Bad{-1, 1}, Bad{1, -1}, Bad{0, 0}, Bad{NAN, 1}, Bad{1, NAN}, Bad{HUGE_VAL, HUGE_VAL}}) {
    p = -1, q = -7;
    gratio(b.a, b.x, p, q, 0);
    EXPECT_EQ(p, 2.0) << b.a << " " << b.x;
    EXPECT_EQ(q, -7.0);
  }
  // P and Q indeterminate: a huge shape with x equal to it.
  gratio(1e30, 1e30, p, q, 0);
  EXPECT_EQ(p, 2.0);
  // Infinite arguments give the limits.
  gratio(3.0, HUGE_VAL, p, q, 0);
  EXPECT_EQ(p, 1.0);
  EXPECT_EQ(q, 0.0);
  gratio(HUGE_VAL, 3.0, p, q, 0);
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(q, 1.0);
  // The lower accuracy settings stay within their documented digits.
  for (int ind : {1, 2}) {
    // Setting 1 is held to 5e-6 and setting 2 to 5e-3, both absolute in P.
    const double tol = ind == 1 ? 5e-6 : 5e-3;
    for (double a : {0.3, 3.0, 15.0, 50.0})
      for (double x : {0.2 * a, 0.9 * a, a, 1.2 * a, 3 * a}) {
        gratio(a, x, p, q, ind);
        EXPECT_NEAR(p, static_cast<double>(bm::gamma_p(a, x)), tol) << ind << " " << a << " " << x;
      }
  }
}

TEST(CdflibGamma, Grat1AgainstBoost) {
  Worst w;
  for (double a : {0.01, 0.3, 0.5, 0.9, 1.0})
    for (double x : {0.1, 0.3, 1.0, 1.2, 5.0, 30.0}) {
      // r is e^-x x^a / Γ(a) in double. Only the q output is checked, against long double gamma_q,
      // for a <= 1.
      const double r = std::exp(-x) * std::pow(x, a) / std::tgamma(a);
      double p, q;
      grat1(a, x, r, p, q, 1e-15);
      w.add(q, static_cast<double>(bm::gamma_q<long double>(a, x)), "grat1", 1e-300);
    }
  std::cout << "grat1 worst relative error " << w.err << "\n";
  EXPECT_LT(w.err, 1e-13) << w.where;
}

TEST(CdflibGamma, InverseAgainstBoost) {
  Worst w;
  for (double a : {0.01, 0.2, 0.5, 0.9, 1.0, 1.5, 4.0, 20.0, 150.0, 600.0, 1e4})
    for (double p : {1e-200, 1e-30, 1e-8, 0.001, 0.1, 0.5, 0.9, 0.999}) {
      for (bool upper : {false, true}) {
        // Each p serves once as the lower probability and once as the upper one, so pp and qq swap
        // roles. For p = 1e-200 the partner is exactly 1.0.
        const double pp = upper ? 1 - p : p, qq = upper ? p : 1 - p;
        double x = -1;
        int ierr = 0;
        gaminv(a, x, -1.0, pp, qq, ierr);
        const std::string at = "a=" + std::to_string(a) + " p=" + std::to_string(pp);
        const double ex = static_cast<double>(upper ? bm::gamma_q_inv<long double>(a, qq)
                                                    : bm::gamma_p_inv<long double>(a, pp));
        if (ex < 1e-290) {  // the quantile underflows: no solution, or a denormal one
          EXPECT_TRUE(ierr == -3 || x < 1e-290) << at;
          continue;
        }
        // A negative ierr would leave x without meaning, so the test stops there.
        ASSERT_GE(ierr, 0) << at;
        w.add(x, ex, at, 1e-300);
      }
    }
  std::cout << "gaminv worst relative error " << w.err << "\n";
  EXPECT_LT(w.err, 1e-9) << w.where;  // Schroder iteration to about ten digits
  double x;
  int ierr;
  // A negative shape gives ierr -2, and p + q = 1.1 gives -4.
  gaminv(-1.0, x, -1.0, 0.5, 0.5, ierr);
  EXPECT_EQ(ierr, -2);
  gaminv(2.0, x, -1.0, 0.5, 0.6, ierr);
  EXPECT_EQ(ierr, -4);
  // p = 0 is not an error and yields x = 0.
  gaminv(2.0, x, -1.0, 0.0, 1.0, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(x, 0.0);
}

TEST(CdflibGamma, CdfgamAgainstBoost) {
  Worst wp, wq;
  for (double shape : {0.05, 0.5, 1.0, 3.0, 25.0, 400.0})
    for (double scale : {0.1, 1.0, 7.0})
      for (double f : {1e-4, 0.2, 0.9, 1.0, 1.2, 3.0, 10.0}) {
        // Because x·scale = f·shape, the ratio's argument sits at fixed multiples of the shape.
        // That gives 126 cases.
        double x = f * shape / scale, p, q, bound;
        int status = -1;
        cdfgam(1, p, q, x, shape, scale, status, bound);
        ASSERT_EQ(status, 0);
        // The reference treats scale as a rate, p = P(shape, x·scale), with the product formed in
        // long double.
        const long double lx = static_cast<long double>(x) * scale;
        wp.add(p, static_cast<double>(bm::gamma_p<long double>(shape, lx)), "p", 1e-300);
        wq.add(q, static_cast<double>(bm::gamma_q<long double>(shape, lx)), "q", 1e-300);
      }
  std::cout << "cdfgam worst relative error: p " << wp.err << ", q " << wq.err << "\n";
  EXPECT_LT(wp.err, 1e-13) << wp.where;
  EXPECT_LT(wq.err, 1e-13) << wq.where;

  // shape 1: p = 1 - exp(-scale x) within a few units in the last place.
  for (double x : {0.01, 0.7, 4.0}) {
    double p, q, bound, shape = 1.0, scale = 2.5;
    int status;
    cdfgam(1, p, q, x, shape, scale, status, bound);
    // With shape 1 and scale 2.5, p = 1 - exp(-2.5x) within 4 ulps of p.
    EXPECT_NEAR(p, -std::expm1(-2.5 * x), 4 * DBL_EPSILON * p);
  }
}

TEST(CdflibGamma, CdfgamSearchesAndStatus) {
  // which 2, 3, 4 recover the argument that which 1 started from.
  for (double shape : {0.3, 2.0, 40.0})
    for (double x0 : {0.05, 1.0, 60.0}) {
      double x = x0, p, q, scale = 0.5, bound;
      int status;
      // which 1 computes p and q from x, shape and scale. Points with either tail below 1e-12 are
      // skipped.
      cdfgam(1, p, q, x, shape, scale, status, bound);
      if (p < 1e-12 || q < 1e-12) continue;
      double xs = -1;
      cdfgam(2, p, q, xs, shape, scale, status, bound);
      EXPECT_EQ(status, 0);
      // x and scale are recovered to 1e-9, but the shape only to 1e-6 relative.
      EXPECT_NEAR(xs, x0, 1e-9 * x0) << shape << " " << x0;
      double sh = -1;
      cdfgam(3, p, q, x, sh, scale, status, bound);
      EXPECT_EQ(status, 0);
      EXPECT_NEAR(sh, shape, 1e-6 * shape) << shape << " " << x0;
      double sc = -1;
      cdfgam(4, p, q, x, shape, sc, status, bound);
      EXPECT_EQ(status, 0);
      EXPECT_NEAR(sc, 0.5, 1e-9) << shape << " " << x0;
    }
  // p = 0 gives x = 0.
  double p = 0, q = 1, x = 5, shape = 2, scale = 1, bound = -7;
  int status = -9;
  // which 2 with p = 0 returns x = 0 with status 0.
  cdfgam(2, p, q, x, shape, scale, status, bound);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(x, 0.0);
  // x = 0 gives p = 0, q = 1.
  x = 0;
  cdfgam(1, p, q, x, shape, scale, status, bound);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(q, 1.0);
  x = HUGE_VAL;
  cdfgam(1, p, q, x, shape, scale, status, bound);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(p, 1.0);
  EXPECT_EQ(q, 0.0);

  struct Case {
    int which;
    double p, q, x, shape, scale;
    int status;
    double bound;
  };
  // Rows give the expected status and bound. which 0 and 5 give -1 with bound 1 and 4. Negative or
  // NaN x gives -4, zero or NaN shape -5, and zero or infinite scale -6. For p outside [0, 1] the
  // code is -2, for q above 1 it is -3, and p + q = 1.1 gives 3. x = shape = 1e30 gives 10 with
  // bound left at -7.
  const Case cases[] = {
      {0, 0.5, 0.5, 1, 1, 1, -1, 1},      {5, 0.5, 0.5, 1, 1, 1, -1, 4},
      {1, 0.5, 0.5, -1, 1, 1, -4, 0},     {1, 0.5, 0.5, NAN, 1, 1, -4, 0},
      {1, 0.5, 0.5, 1, 0, 1, -5, 0},      {1, 0.5, 0.5, 1, NAN, 1, -5, 0},
      {1, 0.5, 0.5, 1, 1, 0, -6, 0},      {1, 0.5, 0.5, 1, 1, HUGE_VAL, -6, DBL_MAX},
      {2, -0.1, 0.5, 1, 1, 1, -2, 0},     {2, 0.5, 1.1, 1, 1, 1, -3, 1},
      {2, 0.5, 0.6, 1, 1, 1, 3, 1},       {4, 0.5, 0.5, 0, 1, 1, -4, 0},
      {1, 0.5, 0.5, 1e30, 1e30, 1, 10, -7},
  };
  for (const Case& c : cases) {
    double pp = c.p, qq = c.q, x1 = c.x, sh = c.shape, sc = c.scale, b = -7;
    int st = -99;
    cdfgam(c.which, pp, qq, x1, sh, sc, st, b);
    EXPECT_EQ(st, c.status) << c.which << " " << c.x << " " << c.shape << " " << c.scale;
    EXPECT_EQ(b, c.bound) << c.which << " " << c.x << " " << c.shape << " " << c.scale;
    // On every error status q must be left as given.
    if (c.status < 0) {
      EXPECT_EQ(qq, c.q);
    }
  }
}

}  // namespace
}  // namespace pyxtar
