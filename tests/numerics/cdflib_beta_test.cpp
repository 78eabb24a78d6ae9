// Incomplete beta ratio, its methods and cdfbet, against Boost.Math.
#include <boost/math/special_functions/beta.hpp>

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

// Runs bratio once and scores both outputs against Boost's regularized incomplete beta and its
// complement, evaluated in long double from the same double inputs. ASSERT_EQ inside a void helper
// only returns from the helper, so a point with a nonzero ierr is marked as a failure while the
// caller's loop carries on.
void compareBratio(double a, double b, double x, Worst& wp, Worst& wq) {
  // bratio takes x and y separately, and the error table below shows it rejects an x + y that is
  // off from 1 (ierr 5), so y is formed from x here.
  const double y = 0.5 + (0.5 - x);
  // The -1 presets make a path that leaves an output unwritten show up as a mismatch or a failed
  // ierr check.
  double w = -1, w1 = -1;
  int ierr = -1;
  bratio(a, b, x, y, w, w1, ierr);
  const std::string at = "a=" + std::to_string(a) + " b=" + std::to_string(b) + " x=" + std::to_string(x);
  ASSERT_EQ(ierr, 0) << at;
  const long double la = a, lb = b, lx = x;
  wp.add(w, static_cast<double>(bm::ibeta(la, lb, lx)), "I " + at, 1e-290);
  wq.add(w1, static_cast<double>(bm::ibetac(la, lb, lx)), "1-I " + at, 1e-290);
}

// 7 × 7 × 5 = 245 points, each scored on both tails, with parameters from 1e-3 up to 100.
TEST(CdflibBeta, BratioAgainstBoostOnTheMethodGrid) {
  Worst wp, wq;
  wp.tail = wq.tail = true;
  const double params[] = {1e-3, 0.5, 1.0, 8.0, 15.0, 40.0, 100.0};
  for (double a : params)
    for (double b : params)
      for (double x : {0.1, 0.3, 0.5, 0.7, 0.9}) compareBratio(a, b, x, wp, wq);
  std::cout << "bratio grid worst relative error (tail-scaled): w " << wp.err << ", w1 " << wq.err << "\n";
  EXPECT_LT(wp.err, 1e-13) << wp.where;
  EXPECT_LT(wq.err, 1e-13) << wq.where;
}

// 16 × 13 × 12 = 2496 mixed points, 15 with equal large parameters and 30 near the mean, all fed
// into the same two trackers.
TEST(CdflibBeta, BratioAgainstBoostAroundTheSwitches) {
  // Switch points of the selection: x0 = 0.1, 0.3, 0.5, 0.7; b x = 0.7; min(a, b) = 1; b0 = 15, 40;
  // max = 100 with lambda against 0.03 a; tiny parameters against eps; large equal parameters.
  Worst wp, wq;
  wp.tail = wq.tail = true;
  // Each listed switch value of x0 is straddled by 1e-4 on both sides, so every threshold is met
  // from above and below.
  const double xs[] = {1e-6, 0.0999, 0.1001, 0.2999, 0.3001, 0.4999, 0.5, 0.5001, 0.6999, 0.7001, 0.99, 0.999999};
  const double as[] = {1e-20, 1e-14, 0.2, 0.9999, 1.0001, 1.5, 2.0, 14.99, 15.01, 39.99, 40.01, 99.0, 101.0,
                       500.0, 1e4, 1e6};
  for (double a : as)
    for (double b : {1e-20, 1e-14, 0.3, 1.0, 1.0001, 3.0, 14.99, 15.01, 39.99, 40.01, 101.0, 1000.0, 1e5})
      for (double x : xs) compareBratio(a, b, x, wp, wq);
  // Equal parameters up to 1e7 with x within 0.01 of the centre 0.5.
  for (double a : {1000.0, 1e5, 1e7})
    for (double x : {0.49, 0.499, 0.5, 0.501, 0.51}) compareBratio(a, a, x, wp, wq);
  // The asymptotic expansion for large unequal parameters near the mean (lambda small).
  const double pairs[][2] = {{500, 1e4}, {1e4, 500}, {200, 300}, {300, 200}, {1e5, 2e5}, {150, 3e6}};
  // x = f · a / (a + b) is f times the mean of Beta(a, b); for {500, 1e4} and f = 1 that is 500 /
  // 10500 ≈ 0.047619.
  for (const auto& ab : pairs)
    for (double f : {0.999, 0.9999, 1.0, 1.0001, 1.001}) compareBratio(ab[0], ab[1], f * ab[0] / (ab[0] + ab[1]), wp, wq);
  std::cout << "bratio switch grid worst relative error (tail-scaled): w " << wp.err << ", w1 " << wq.err
            << "\n";
  EXPECT_LT(wp.err, 1e-13) << wp.where;
  EXPECT_LT(wq.err, 1e-13) << wq.where;
}

// Closed forms checked first: I_x(1, 1) = x, I_x(1, b) = 1 - (1 - x)^b and I_x(a, 1) = x^a.
TEST(CdflibBeta, BratioEdgeCasesAndErrors) {
  double w, w1;
  int ierr;
  for (double x : {0.01, 0.37, 0.9}) {
    const double y = 1 - x;
    bratio(1, 1, x, y, w, w1, ierr);
    EXPECT_NEAR(w, x, 4 * DBL_EPSILON * x);
    bratio(1, 3.5, x, y, w, w1, ierr);
    EXPECT_NEAR(w, 1 - std::pow(y, 3.5), 8 * DBL_EPSILON);
    bratio(2.5, 1, x, y, w, w1, ierr);
    EXPECT_NEAR(w, std::pow(x, 2.5), 1e-14 * std::pow(x, 2.5));
  }
  // With both parameters far below DBL_EPSILON the test demands exactly 0.5 in each tail, not
  // merely close.
  bratio(1e-20, 1e-20, 0.3, 0.7, w, w1, ierr);
  EXPECT_EQ(w, 0.5);
  EXPECT_EQ(w1, 0.5);
  // I_0.5(a, a) = 1/2 by symmetry, so the large equal case must come out at 0.5.
  bratio(1000, 1000, 0.5, 0.5, w, w1, ierr);
  EXPECT_NEAR(w, 0.5, 4 * DBL_EPSILON);
  // Swap symmetry through every method.
  for (double a : {0.3, 2.0, 20.0, 50.0})
    for (double b : {0.5, 3.0, 30.0, 60.0})
      for (double x : {0.1, 0.45, 0.8, 0.99}) {
        double v, v1, u, u1;
        // Uses I_x(a, b) = 1 - I_(1-x)(b, a): u1, the complement from the swapped call, must equal
        // v. The max with 1e-300 keeps the tolerance above zero if v underflows.
        bratio(a, b, x, 1 - x, v, v1, ierr);
        bratio(b, a, 1 - x, x, u, u1, ierr);
        EXPECT_NEAR(v, u1, 8 * DBL_EPSILON * std::max(v, 1e-300)) << a << " " << b << " " << x;
      }
  struct Bad {
    double a, b, x, y;
    int ierr;
  };
  // Expected codes per row: a negative or NaN gives 1, both parameters zero gives 2, x outside [0,
  // 1] or NaN gives 3, y outside gives 4, x + y = 1.1 gives 5, a = 0 at x = 0 gives 6, b = 0 at x
  // = 1 gives 7.
  const Bad bad[] = {{-1, 1, 0.5, 0.5, 1}, {NAN, 1, 0.5, 0.5, 1}, {0, 0, 0.5, 0.5, 2},
                     {1, 1, 1.5, -0.5, 3}, {1, 1, NAN, 0.5, 3},   {1, 1, 0.5, 1.5, 4},
                     {1, 1, 0.3, 0.8, 5},  {0, 1, 0.0, 1.0, 6},   {1, 0, 1.0, 0.0, 7}};
  for (const Bad& c : bad) {
    // The -1 presets make the zero checks prove that bratio writes 0 to both outputs on every
    // error.
    w = w1 = -1;
    bratio(c.a, c.b, c.x, c.y, w, w1, ierr);
    EXPECT_EQ(ierr, c.ierr) << c.a << " " << c.b << " " << c.x;
    EXPECT_EQ(w, 0.0);
    EXPECT_EQ(w1, 0.0);
  }
}

TEST(CdflibBeta, MethodsAgainstBoost) {
  Worst w;
  // Power series (b x <= 0.7), continued fraction, bgrat through bratio's paths, basym.
  w.add(bpser(2, 3, 0.1, 1e-15), static_cast<double>(bm::ibeta<long double>(2, 3, 0.1)), "bpser");
  // The fifth argument has the form a - (a + b) x: 50 - 110 · 0.45 = 0.5 here and 1000 - 2000 ·
  // 0.49 = 20 for basym below.
  w.add(bfrac(50, 60, 0.45, 0.55, 50 - 110 * 0.45, 15e-15),
        static_cast<double>(bm::ibeta<long double>(50, 60, 0.45)), "bfrac");
  double v = 0;
  int ierr = -1;
  // v is passed in as 0 and afterwards compared with the whole I_0.99(50, 0.5).
  bgrat(50, 0.5, 0.99, 0.01, v, 15e-15, ierr);
  EXPECT_EQ(ierr, 0);
  w.add(v, static_cast<double>(bm::ibeta<long double>(50, 0.5, 0.99)), "bgrat");
  w.add(basym(1000, 1000, 1000 - 2000 * 0.49, 100e-15),
        static_cast<double>(bm::ibeta<long double>(1000, 1000, 0.49)), "basym");
  // With n = 2 the reference is I_x(a, b) - I_x(a + n, b), here I_0.4(3, 4) - I_0.4(5, 4).
  w.add(bup(3, 4, 0.4, 0.6, 2, 1e-15),
        static_cast<double>(bm::ibeta<long double>(3, 4, 0.4) - bm::ibeta<long double>(5, 4, 0.4)), "bup");
  // brcomp is checked against x^a y^b / B(a, b), and brcmp1 against the same value times e^5, its
  // first argument.
  w.add(brcomp(3, 4, 0.4, 0.6), static_cast<double>(std::pow(0.4L, 3) * std::pow(0.6L, 4) / bm::beta(3.0L, 4.0L)),
        "brcomp");
  w.add(brcmp1(5, 3, 4, 0.4, 0.6),
        static_cast<double>(std::exp(5.0L) * std::pow(0.4L, 3) * std::pow(0.6L, 4) / bm::beta(3.0L, 4.0L)),
        "brcmp1");
  // fpser takes a near-zero b and is scored against I_x, while apser takes a near-zero a and is
  // scored against the complement.
  w.add(fpser(2, 1e-18, 0.3, 1e-15), static_cast<double>(bm::ibeta<long double>(2, 1e-18L, 0.3L)), "fpser");
  w.add(apser(1e-18, 2, 0.3, 1e-15), static_cast<double>(bm::ibetac<long double>(1e-18L, 2, 0.3L)), "apser");
  std::cout << "bratio methods worst relative error " << w.err << " at " << w.where << "\n";
  EXPECT_LT(w.err, 1e-13) << w.where;
}

TEST(CdflibBeta, CdfbetWhichOneAndSearches) {
  double p, q, x = 0.3, y = 0.7, a = 2.0, b = 5.0, bound = -7;
  int status = -9;
  // which = 1 computes p and q. A successful call leaves bound at its preset -7.
  cdfbet(1, p, q, x, y, a, b, status, bound);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(p, static_cast<double>(bm::ibeta<long double>(2, 5, 0.3)), 1e-15);
  EXPECT_EQ(bound, -7);
  // The ends x = 0 and x = 1 must give exact tails, not merely close ones.
  x = 0, y = 1;
  cdfbet(1, p, q, x, y, a, b, status, bound);
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(q, 1.0);
  x = 1, y = 0;
  cdfbet(1, p, q, x, y, a, b, status, bound);
  EXPECT_EQ(p, 1.0);
  EXPECT_EQ(q, 0.0);
  // With a = b = 1 the distribution is uniform, so p = x.
  a = b = 1;
  x = 0.37, y = 0.63;
  cdfbet(1, p, q, x, y, a, b, status, bound);
  EXPECT_NEAR(p, 0.37, 4 * DBL_EPSILON);

  // 27 round trips: p and q come from which 1, then which 2, 3 and 4 must recover x, a and b.
  // Points with a tail below 1e-10 are skipped.
  for (double aa : {0.5, 2.0, 30.0})
    for (double bb : {0.7, 4.0, 50.0})
      for (double x0 : {0.05, 0.4, 0.93}) {
        double xx = x0, yy = 1 - x0, pp, qq, a1 = aa, b1 = bb;
        cdfbet(1, pp, qq, xx, yy, a1, b1, status, bound);
        if (pp < 1e-10 || qq < 1e-10) continue;
        double xs = -1, ys = -1;
        cdfbet(2, pp, qq, xs, ys, a1, b1, status, bound);
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(xs, x0, 1e-7 * x0) << aa << " " << bb << " " << x0;
        // xs and ys are solved together, so their sum must be 1 within 1e-15.
        EXPECT_NEAR(xs + ys, 1.0, 1e-15);
        double as = -1;
        cdfbet(3, pp, qq, xx, yy, as, b1, status, bound);
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(as, aa, 1e-6 * aa) << aa << " " << bb << " " << x0;
        double bs = -1;
        cdfbet(4, pp, qq, xx, yy, a1, bs, status, bound);
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(bs, bb, 1e-6 * bb) << aa << " " << bb << " " << x0;
      }
  // A p that no a reaches: with x = 0.5, b = 1, I_x(a, 1) = 0.5^a lies below 1 for every a > 0.
  p = 1.0, q = 0.0, x = 0.5, y = 0.5, b = 1.0, a = -1;
  // p = 1 would need a → 0, since 0.5^a reaches 1 only there. The test expects status 1, bound
  // 1e-100 and a still at its input -1.
  cdfbet(3, p, q, x, y, a, b, status, bound);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(bound, 1e-100);
  EXPECT_EQ(a, -1.0);
}

TEST(CdflibBeta, CdfbetStatusCodes) {
  struct Case {
    int which;
    double p, q, x, y, a, b;
    int status;
    double bound;
  };
  // which outside 1..4 gives -1 with bound 1 or 4. x, y, a and b outside their ranges give -4 to
  // -7, with bound set to the violated end. x + y off by 1e-9 gives 4, p above 1 gives -2, q below
  // 0 gives -3, and p + q = 1.1 gives 3.
  const Case cases[] = {
      {0, 0.5, 0.5, 0.3, 0.7, 1, 1, -1, 1},      {5, 0.5, 0.5, 0.3, 0.7, 1, 1, -1, 4},
      {1, 0.5, 0.5, -0.1, 0.7, 1, 1, -4, 0},     {1, 0.5, 0.5, 1.1, 0.7, 1, 1, -4, 1},
      {1, 0.5, 0.5, NAN, 0.7, 1, 1, -4, 0},      {1, 0.5, 0.5, 0.3, -0.7, 1, 1, -5, 0},
      {1, 0.5, 0.5, 0.3, 1.7, 1, 1, -5, 1},      {1, 0.5, 0.5, 0.3, 0.7, 0, 1, -6, 0},
      {1, 0.5, 0.5, 0.3, 0.7, 1, -2, -7, 0},     {1, 0.5, 0.5, 0.3, 0.7, 1, NAN, -7, 0},
      {1, 0.5, 0.5, 0.3, 0.7 + 1e-9, 1, 1, 4, 1}, {2, 1.5, 0.5, 0.3, 0.7, 1, 1, -2, 1},
      {2, 0.5, -0.5, 0.3, 0.7, 1, 1, -3, 0},     {3, 0.5, 0.6, 0.3, 0.7, 1, 1, 3, 1},
  };
  for (const Case& c : cases) {
    double p = c.p, q = c.q, x = c.x, y = c.y, a = c.a, b = c.b, bound = -7;
    int status = -99;
    cdfbet(c.which, p, q, x, y, a, b, status, bound);
    EXPECT_EQ(status, c.status) << c.which << " " << c.x << " " << c.y << " " << c.a << " " << c.b;
    EXPECT_EQ(bound, c.bound) << c.which << " " << c.x << " " << c.y << " " << c.a << " " << c.b;
    // On every row q comes back equal to its input, including the which = 1 rows where q would be
    // an output.
    EXPECT_EQ(q, c.q);
  }
}

}  // namespace
}  // namespace pyxtar
