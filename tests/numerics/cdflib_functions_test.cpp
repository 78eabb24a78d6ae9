// Special functions and machine constants of the cumulative distribution library, against
// Boost.Math and analytic values.
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/digamma.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/special_functions/log1p.hpp>
#include <boost/math/special_functions/expm1.hpp>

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

// Returns each point followed by its two neighbours at relative distance rel, so there are three
// values per point. For p = 2 and rel = 1e-9 that is 2, then 2 - 2e-9, then 2 + 2e-9, which lets a
// grid probe both sides of a point.
std::vector<double> around(std::initializer_list<double> points, double rel = 1e-9) {
  std::vector<double> out;
  for (double p : points) {
    out.push_back(p * (1 - rel));
    out.push_back(p);
    out.push_back(p * (1 + rel));
  }
  return out;
}

// spmpar is expected to give 2^-52 for index 1, the smallest normal double 2^-1022 for index 2 and
// DBL_MAX for index 3. Index 0 gives the same result as index 1, and index 7 the same as index 3.
TEST(CdflibSpecial, MachineConstants) {
  EXPECT_EQ(spmpar(1), std::ldexp(1.0, -52));
  EXPECT_EQ(spmpar(0), spmpar(1));
  EXPECT_EQ(spmpar(2), std::ldexp(1.0, -1022));
  EXPECT_EQ(spmpar(3), DBL_MAX);
  EXPECT_EQ(spmpar(7), DBL_MAX);
  const int imach[10] = {2, 31, 2147483647, 2, 24, -125, 128, 53, -1021, 1024};
  // ipmpar counts from 1, so imach[i - 1] holds the value expected for index i; the streamed i
  // names the failing index.
  for (int i = 1; i <= 10; i++) EXPECT_EQ(ipmpar(i), imach[i - 1]) << i;
  // exparg(0) and exparg(1) are pinned to 1e-9 here. The next two checks test the property they
  // serve: exp at the upper limit stays finite, and exp at the lower limit does not underflow to
  // 0.
  EXPECT_NEAR(exparg(0), 709.7756150662599, 1e-9);
  EXPECT_NEAR(exparg(1), -708.3893345680835, 1e-9);
  EXPECT_TRUE(std::isfinite(std::exp(exparg(0))));
  EXPECT_GT(std::exp(exparg(1)), 0.0);
}

TEST(CdflibSpecial, SmallNumericHelpers) {
  // fifdint truncates toward zero, so -2.7 gives -2 and not -3. fifidint does the same into an
  // int, gives 2147483647 for 1e300 and gives 0 for NaN.
  EXPECT_EQ(fifdint(2.7), 2.0);
  EXPECT_EQ(fifdint(-2.7), -2.0);
  EXPECT_EQ(fifidint(-2.7), -2);
  EXPECT_EQ(fifidint(1e300), 2147483647);
  EXPECT_EQ(fifidint(NAN), 0);
  EXPECT_EQ(fifdmax1(1, 2), 2);
  EXPECT_EQ(fifdmin1(1, 2), 1);
  // fifdsign takes the magnitude of its first argument and the sign of its second, with -0.0
  // counted as non-negative. fifmod keeps the sign of the dividend, so -7 mod 2 is -1.
  EXPECT_EQ(fifdsign(3, -0.0), 3);
  EXPECT_EQ(fifdsign(3, -1), -3);
  EXPECT_EQ(fifdsign(-3, 1), 3);
  EXPECT_EQ(fifmod(-7, 2), -1);
  EXPECT_EQ(fifmod(7, 3), 1);
}

TEST(CdflibSpecial, LogGammaAgainstBoost) {
  Worst w;
  // Each of these points is bracketed at relative 1e-9 by around(), and then a fixed list from
  // 1e-300 to 1e300 is appended.
  std::vector<double> grid = around({0.8, 2.25, 10.0, 1.0, 2.0, 0.6, 1.6});
  for (double a : {1e-300, 1e-20, 1e-8, 1e-3, 0.1, 0.3, 0.5, 0.7, 0.95, 1.3, 1.5, 1.9, 2.5, 3.0, 4.7,
                   7.5, 9.99, 12.0, 30.0, 100.5, 1e3, 1e5, 1e10, 1e100, 1e300})
    grid.push_back(a);
  for (double a : grid) {
    // lgamma has zeros at 1 and 2: compare there against the size of the neighbouring terms.
    w.add(gamln(a), bm::lgamma(a), "gamln(" + std::to_string(a) + ")", 1e-2);
  }
  // The worst error and where it occurred are printed on every run, not only on failure.
  std::cout << "gamln worst relative error " << w.err << " at " << w.where << "\n";
  EXPECT_LT(w.err, 1e-13) << w.where;
  // At the zeros the result must be exactly 0, which the relative grid check cannot demand.
  EXPECT_EQ(gamln(1.0), 0.0);
  EXPECT_EQ(gamln(2.0), 0.0);
  EXPECT_NEAR(gamln(0.5), std::log(std::sqrt(M_PI)), 2e-15);
  // The tolerance is relative to ln 9!, about 12.8, because Γ(10) = 9!.
  EXPECT_NEAR(gamln(10.0), std::log(362880.0), 1e-14 * std::log(362880.0));
}

TEST(CdflibSpecial, GammaHelpersAgainstBoost) {
  Worst w1, wg, wx;
  // This steps a from -0.2 to 1.25 by 0.0137, about 106 points. Floor 1e-2 handles the zeros of ln
  // Γ(1 + a) at a = 0 and a = 1.
  for (double a = -0.2; a <= 1.25; a += 0.0137) w1.add(gamln1(a), bm::lgamma(1 + a), "gamln1", 1e-2);
  for (double a = -0.5; a <= 1.5; a += 0.0131)
    wg.add(gam1(a), 1.0 / bm::tgamma(1 + a) - 1.0, "gam1(" + std::to_string(a) + ")", 1e-2);
  for (double a : {-14.5, -10.3, -3.7, -0.5, -1e-20, 1e-20, 0.25, 0.5, 1.0, 3.3, 5.0, 14.9, 15.0, 20.5,
                   -20.5, -100.3, 100.0, 170.5})
    wx.add(Xgamm(a), bm::tgamma(a), "Xgamm(" + std::to_string(a) + ")");
  std::cout << "gamln1 " << w1.err << ", gam1 " << wg.err << ", Xgamm " << wx.err << "\n";
  EXPECT_LT(w1.err, 1e-13) << w1.where;
  EXPECT_LT(wg.err, 1e-13) << wg.where;
  EXPECT_LT(wx.err, 1e-13) << wx.where;  // pi is carried to 14 digits in the reflection
  EXPECT_EQ(gam1(0.0), 0.0);
  EXPECT_EQ(gam1(1.0), 0.0);
  // Γ(1.5) = √π/2, so 1/Γ(1.5) - 1 = 2/√π - 1.
  EXPECT_NEAR(gam1(0.5), 2 / std::sqrt(M_PI) - 1, 1e-15);
  EXPECT_NEAR(Xgamm(5), 24, 24 * 1e-14);
  EXPECT_NEAR(Xgamm(0.5), std::sqrt(M_PI), 1e-14);
  // Γ(-0.5) = Γ(0.5)/(-0.5) = -2√π.
  EXPECT_NEAR(Xgamm(-0.5), -2 * std::sqrt(M_PI), 1e-14 * 2 * std::sqrt(M_PI));
  // Xgamm is expected to return 0 for poles (0 and negative integers), for arguments whose Γ
  // overflows (200 and 1000) and for NaN.
  EXPECT_EQ(Xgamm(0.0), 0.0);
  EXPECT_EQ(Xgamm(-3.0), 0.0);
  EXPECT_EQ(Xgamm(-30.0), 0.0);
  EXPECT_EQ(Xgamm(200.0), 0.0);
  EXPECT_EQ(Xgamm(1000.0), 0.0);
  EXPECT_EQ(Xgamm(NAN), 0.0);
}

long double logBeta(long double a, long double b) {
  // With a = b = 1e7, B underflows, so the lgamma branch is taken. There terms of about 1.5e8 and
  // 3.2e8 cancel to about -1.39e7.
  const long double beta = bm::beta(a, b);
  if (beta > 0) return std::log(beta);
  return bm::lgamma(a) + bm::lgamma(b) - bm::lgamma(a + b);
}

// Every pair from the list is checked for betaln and its symmetry. algdiv is checked only for b >=
// 8, and bcorr only when both arguments are at least 8.
TEST(CdflibSpecial, LogBetaAndCorrectionsAgainstBoost) {
  Worst wb, wa, wc, ws;
  const double values[] = {1e-8, 0.3, 0.99, 1.0, 1.5, 2.0, 2.5, 5.0, 7.9, 8.0, 8.5, 30.0, 999.0, 1000.5, 1e4, 1e7};
  for (double a : values)
    for (double b : values) {
      const long double la = a, lb = b;
      // ln B from B itself where long double holds it (no cancellation), else from ln Gamma.
      const long double lbeta = logBeta(la, lb);
      const double lref = static_cast<double>(lbeta);
      // Floor 1e-1 makes the comparison absolute where ln B is near 0, as at B(1, 1) = 1.
      wb.add(betaln(a, b), lref, "betaln(" + std::to_string(a) + "," + std::to_string(b) + ")", 1e-1);
      // betaln must be exactly symmetric in its arguments, not merely within the tolerance.
      EXPECT_EQ(betaln(a, b), betaln(b, a));
      if (b >= 8) {
        // For tiny a the difference of two large logarithms cancels; use its Taylor series there.
        const long double la = a, lb = b;
        // The direct reference is ln Γ(b) - ln Γ(a + b). For a = 1e-8 and b = 8 the series gives
        // about -1e-8·ψ(8), roughly -2.0e-8.
        const double ref2 = a < 1e-4 ? static_cast<double>(-la * bm::digamma(lb) -
                                                          la * la / 2 * bm::trigamma(lb))
                                     : static_cast<double>(logBeta(la, lb) - bm::lgamma(la));
        wa.add(algdiv(a, b), ref2, "algdiv(" + std::to_string(a) + "," + std::to_string(b) + ")");
      }
      if (a >= 8 && b >= 8) {
        // Stirling remainder by its asymptotic series (Bernoulli numbers), accurate for x >= 8.
        auto del = [](long double x) {
          const long double c[8] = {1.0L / 12, -1.0L / 360, 1.0L / 1260, -1.0L / 1680, 1.0L / 1188,
                                    -691.0L / 360360, 1.0L / 156, -3617.0L / 122400};
          // pw runs through 1/x, 1/x^3, 1/x^5, and so on. At x = 8 the last term is about 0.0296 ×
          // 8^-15, roughly 8e-16.
          long double sum = 0, pw = 1 / x;
          for (long double ck : c) {
            sum += ck * pw;
            pw /= x * x;
          }
          return sum;
        };
        const long double la = a, lb = b;
        // The expected value combines the three Stirling remainders the way ln Γ terms combine in
        // ln B(a, b).
        wc.add(bcorr(a, b), static_cast<double>(del(la) + del(lb) - del(la + lb)),
               "bcorr(" + std::to_string(a) + "," + std::to_string(b) + ")");
      }
    }
  // a and b step by 0.125, exact in binary, so each loop ends exactly at 2 with 9 values, 81
  // pairs. Floor 1e-1 covers lgamma(a + b) = 0 at a + b = 2.
  for (double a = 1; a <= 2; a += 0.125)
    for (double b = 1; b <= 2; b += 0.125) ws.add(gsumln(a, b), bm::lgamma(a + b), "gsumln", 1e-1);
  std::cout << "betaln " << wb.err << ", algdiv " << wa.err << ", bcorr " << wc.err
            << ", gsumln " << ws.err << "\n";
  EXPECT_LT(wb.err, 1e-13) << wb.where;
  EXPECT_LT(wa.err, 1e-13) << wa.where;
  EXPECT_LT(wc.err, 1e-13) << wc.where;
  EXPECT_LT(ws.err, 1e-13) << ws.where;
  // B(1/2, 1/2) = Γ(1/2)^2 = π.
  EXPECT_NEAR(betaln(0.5, 0.5), std::log(M_PI), 1e-15);
  EXPECT_EQ(betaln(1.0, 1.0), 0.0);
  // B(3, 1500) = 2!/(1500·1501·1502). The tolerance is 1e-13 times |ln B|, and |ln B| is about 21.
  EXPECT_NEAR(betaln(3, 1500), std::log(2.0 / (1500.0 * 1501.0 * 1502.0)), 1e-13 * 21);
}

TEST(CdflibSpecial, DigammaAgainstBoost) {
  Worst w;
  for (double x : {-1e-10, -0.3, -1.5, -2.7, -10.25, -1000.6, 1e-12, 0.1, 0.5, 1.0, 2.0, 2.99, 3.0, 3.01,
                   7.5, 100.0, 1e6, 2e9})
    w.add(psi(x), bm::digamma(x), "psi(" + std::to_string(x) + ")", 1e-2);
  std::cout << "psi " << w.err << "\n";
  EXPECT_LT(w.err, 1e-13) << w.where;
  EXPECT_NEAR(psi(1.0), -0.57721566490153286, 1e-15);
  // psi is expected to return 0 at its poles, 0 and the negative integers, and also at -3e9.
  EXPECT_EQ(psi(0.0), 0.0);
  EXPECT_EQ(psi(-2.0), 0.0);
  EXPECT_EQ(psi(-3e9), 0.0);
  // From 2^31 - 1 on the value is ln x alone, missing -1/(2x).
  EXPECT_EQ(psi(3e9), std::log(3e9));
  // This is the positive zero of ψ, where only an absolute bound makes sense.
  EXPECT_NEAR(psi(1.461632144968362), 0.0, 1e-15);
}

// u - ln(1 + u) without cancellation: its series near 0, the direct form (in long double) elsewhere.
long double xMinusLog1p(long double u) {
  // At u = 0.1 the difference, about 0.0047, is 1/21 of u, so only a little over one digit
  // cancels.
  if (std::fabs(u) > 0.1L) return u - std::log1p(u);
  long double sum = 0, pw = u * u;
  // This sums u^2/2 - u^3/3 + u^4/4 - ..., with pw carrying the alternating sign. Its 58 terms go
  // far below long double rounding when |u| <= 0.1.
  for (int k = 2; k < 60; k++, pw *= -u) sum += pw / k;
  return sum;
}

TEST(CdflibSpecial, AccurateFormsAgainstBoost) {
  Worst wl, wr, wg, wg1;
  // alnrel is compared with log1p and rexp with expm1, on points set in close pairs such as -0.375
  // and -0.374 or 0.15 and 0.151.
  for (double a : {-0.99, -0.5, -0.375, -0.374, -1e-5, 1e-20, 1e-9, 0.2, 0.375, 0.376, 3.0, 1e10})
    wl.add(alnrel(a), bm::log1p(a), "alnrel(" + std::to_string(a) + ")");
  for (double x : {-700.0, -1.0, -0.15, -0.149, -1e-9, 1e-20, 0.1, 0.15, 0.151, 2.0, 700.0})
    wr.add(rexp(x), bm::expm1(x), "rexp(" + std::to_string(x) + ")");
  for (double x : {1e-10, 0.3, 0.609, 0.61, 0.7, 0.819, 0.82, 0.9, 1.0 + 1e-6, 1.1, 1.18, 1.181, 1.5, 1.57,
                   1.571, 3.0, 1e5}) {
    const long double lx = x;
    // With u = x - 1, (x - 1) - ln x equals u - ln(1 + u), so the series serves near 1. x = 1 +
    // 1e-6 takes that path.
    const long double ref = std::fabs(lx - 1) > 0.1L ? (lx - 1) - std::log(lx) : xMinusLog1p(lx - 1);
    wg.add(rlog(x), static_cast<double>(ref),
           "rlog(" + std::to_string(x) + ")");
  }
  for (double x : {-0.9, -0.39, -0.389, -0.3, -0.18, -0.179, -1e-4, 1e-5, 0.1, 0.18, 0.181, 0.4, 0.57,
                   0.571, 5.0})
    wg1.add(rlog1(x), static_cast<double>(xMinusLog1p(x)), "rlog1(" + std::to_string(x) + ")");
  std::cout << "alnrel " << wl.err << ", rexp " << wr.err << ", rlog " << wg.err << ", rlog1 " << wg1.err
            << "\n";
  EXPECT_LT(wl.err, 1e-13) << wl.where;
  EXPECT_LT(wr.err, 1e-13) << wr.where;
  EXPECT_LT(wg.err, 1e-13) << wg.where;
  EXPECT_LT(wg1.err, 1e-13) << wg1.where;
  // For tiny arguments both must return the argument itself to 1e-35.
  EXPECT_NEAR(alnrel(1e-20), 1e-20, 1e-35);
  EXPECT_NEAR(rexp(1e-20), 1e-20, 1e-35);
  EXPECT_EQ(rlog1(0.0), 0.0);
  EXPECT_EQ(rlog(1.0), 0.0);
  // esum(mu, x) is expected to equal exp(mu)·exp(x). The cases pair a large positive mu with
  // positive x, a large negative mu with positive x, and a small mu with negative x.
  EXPECT_DOUBLE_EQ(esum(700, 50.0), std::exp(700.0) * std::exp(50.0));
  EXPECT_DOUBLE_EQ(esum(-700, 20.0), std::exp(-680.0));
  EXPECT_DOUBLE_EQ(esum(3, -1.0), std::exp(2.0));
}

TEST(CdflibSpecial, ErrorFunctionsAgainstBoost) {
  Worst we, wc, ws;
  for (double x : {-6.0, -5.8, -5.0, -4.0, -3.9, -1.0, -0.5, -0.49, -1e-10, 0.0, 1e-300, 0.3, 0.5, 0.51, 2.0,
                   4.0, 4.01, 5.0, 5.79, 5.8, 6.0}) {
    // Default floor 1e-300 means that at x = 0 an exact 0 is demanded, while 1e-300 is compared
    // relatively.
    we.add(erf1(x), bm::erf(x), "erf1(" + std::to_string(x) + ")");
  }
  for (double x : {-5.7, -5.6, -4.5, -4.0, -2.0, -0.5, -0.1, 0.0, 0.2, 0.5, 0.51, 1.5, 4.0, 4.1, 10.0, 26.0,
                   26.6, 27.0}) {
    wc.add(erfc1(0, x), bm::erfc(x), "erfc1(0," + std::to_string(x) + ")");
    // The scaled form: exp(x^2) erfc(x), with the oracle in long double where it does not overflow.
    const long double sc = std::exp(static_cast<long double>(x) * x) * bm::erfc(static_cast<long double>(x));
    // For negative x the scaled value grows like 2·exp(x^2). At x = -5.7 that is about
    // 2·exp(32.49), roughly 2.6e14.
    ws.add(erfc1(1, x), static_cast<double>(sc), "erfc1(1," + std::to_string(x) + ")");
  }
  std::cout << "erf1 " << we.err << ", erfc1 " << wc.err << ", erfc1 scaled " << ws.err << "\n";
  EXPECT_LT(we.err, 1e-13) << we.where;
  EXPECT_LT(wc.err, 1e-13) << wc.where;
  EXPECT_LT(ws.err, 1e-13) << ws.where;
  // At ±6 erf1 must be exactly ±1, and erfc1 at -6 exactly 2.
  EXPECT_EQ(erf1(6.0), 1.0);
  EXPECT_EQ(erf1(-6.0), -1.0);
  EXPECT_EQ(erfc1(0, -6.0), 2.0);
  // At x = 30 the unscaled form is 0. The scaled form sits near 1/(x√π), off by a factor of about
  // 1 - 1/(2x^2), which is 5.6e-4 at x = 30 and within the 1e-3 relative bound.
  EXPECT_EQ(erfc1(0, 30.0), 0.0);
  EXPECT_NEAR(erfc1(1, 30.0), 1.0 / (30.0 * std::sqrt(M_PI)), 1e-3 / (30.0 * std::sqrt(M_PI)));
  // Infinite arguments give the limits 0 and 2.
  EXPECT_EQ(erfc1(0, HUGE_VAL), 0.0);
  EXPECT_EQ(erfc1(0, -HUGE_VAL), 2.0);
}

}  // namespace
}  // namespace pyxtar
