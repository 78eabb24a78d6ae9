// Incomplete beta ratio, its seven methods and the beta distribution routine.
#include <cfloat>
#include <cmath>

#include "numerics/cdflib.h"
#include "numerics/cdflib_search.h"

namespace pyxtar {

namespace {
// Caps of the loops that stop only on a tolerance; a capped loop returns NaN, which bratio turns
// into its error code 8.
constexpr int kMaxSeriesTerms = 1000000;
constexpr int kMaxFractionSteps = 1000000;

// 1 / Gamma(1 + a + b) type factor shared by bpser and brcomp: (1 + gam1(a + b - 1)) / (a + b) when
// a + b > 1, else 1 + gam1(a + b).
double sumFactor(double a0, double b0) {
  // Both branches equal 1/Gamma(1 + a0 + b0). The split keeps the argument of gam1 in its declared
  // range of -0.5 to 1.5. In the callers a0 + b0 stays below 2; for example, 1.2 gives gam1(0.2) /
  // 1.2, while 0.7 gives 1 + gam1(0.7).
  const double apb = a0 + b0;
  if (apb > 1.0e0) {
    const double u = a0 + b0 - 1.e0;
    return (1.0e0 + gam1(u)) / apb;
  }
  return 1.0e0 + gam1(apb);
}
}  // namespace

// Power series for I_x(a, b). One of four routes, chosen by the smaller and larger parameter,
// builds the prefactor x^a / (a B(a, b)). That prefactor is then multiplied by 1 + a * sum. x == 0
// gives 0 at once.
double bpser(double a, double b, double x, double eps) {
  if (x == 0.0e0) return 0.0e0;
  double result;
  const double a0 = fifdmin1(a, b);
  if (a0 >= 1.0e0) {
    // Both parameters are at least 1, so betaln can be used directly in log space.
    const double z = a * std::log(x) - betaln(a, b);
    result = std::exp(z) / a;
  } else {
    double b0 = fifdmax1(a, b);
    if (b0 >= 8.0e0) {
      // A large b0 goes through algdiv, which needs b0 >= 8, and gamln1, so that Gamma(b0) and
      // Gamma(a0 + b0) are never formed separately.
      const double u = gamln1(a0) + algdiv(a0, b0);
      const double z = a * std::log(x) - u;
      result = a0 / a * std::exp(z);
    } else if (b0 <= 1.0e0) {
      result = std::pow(x, a);
      // x^a underflowed, so the result is 0 and the gam1 products are skipped.
      if (result == 0.0e0) return result;
      const double z = sumFactor(a, b);
      const double c = (1.0e0 + gam1(a)) * (1.0e0 + gam1(b)) / z;
      result *= (c * (b / (a + b)));
    } else {
      // 1 < b0 < 8: reduce b0 by whole units.
      double u = gamln1(a0);
      const int m = static_cast<int>(b0 - 1.0e0);
      if (m >= 1) {
        double c = 1.0e0;
        for (int i = 1; i <= m; i++) {
          b0 -= 1.0e0;
          c *= (b0 / (a0 + b0));
        }
        u = std::log(c) + u;
      }
      const double z = a * std::log(x) - u;
      b0 -= 1.0e0;
      const double t = sumFactor(a0, b0);
      result = std::exp(z) * (a0 / a) * (1.0e0 + gam1(b0)) / t;
    }
  }
  // With a zero prefactor, or a at most 0.1 eps, the correction factor 1 + a * sum is taken as 1
  // and the series is not run.
  if (result == 0.0e0 || a <= 0.1e0 * eps) return result;
  // The series.
  double sum = 0.0e0, c = 1.0e0, w;
  const double tol = eps / a;
  double n = 0.0e0;
  int k = 0;
  do {
    if (++k > kMaxSeriesTerms) return NAN;
    n += 1.0e0;
    // c accumulates the product of (1 - b/j) * x over j = 1..n. Writing it as 0.5 + (0.5 - b/n)
    // fixes the order of the rounding.
    c *= ((0.5e0 + (0.5e0 - b / n)) * x);
    w = c / (a + n);
    sum += w;
  } while (std::fabs(w) > tol);
  return result * (1.0e0 + a * sum);
}

// Sum of the first n terms of the difference I_x(a, b) - I_x(a + n, b). Each term is the previous
// one times (a + b + l) / (a + 1 + l) * x.
double bup(double a, double b, double x, double y, int n, double eps) {
  const double apb = a + b;
  const double ap1 = a + 1.0e0;
  int mu = 0;
  double d = 1.0e0;
  // With n > 1, a >= 1 and a + b at least 1.1 (a + 1), mu becomes the smaller of the two exparg
  // magnitudes. brcmp1 then returns its prefactor times e^mu, and d = e^-mu, the first term of w,
  // cancels that factor in lead * w.
  if (!(n == 1 || a < 1.0e0 || apb < 1.1e0 * ap1)) {
    mu = static_cast<int>(std::fabs(exparg(1)));
    const int k = static_cast<int>(exparg(0));
    if (k < mu) mu = k;
    d = std::exp(-static_cast<double>(mu));
  }
  const double lead = brcmp1(mu, a, b, x, y) / a;
  // With n == 1, mu stays 0, so lead is already unscaled.
  if (n == 1 || lead == 0.0e0) return lead;
  const int nm1 = n - 1;
  double w = d;
  // The terms grow up to the index k of the largest one.
  int k = 0;
  // k is the index up to which the terms still grow; they are summed without a test. If y is tiny,
  // every term is taken as growing. Example: a = 2, b = 10, x = y = 0.5 gives r = 9 - 2 = 7, so
  // with n = 20 the first 7 terms are summed without a test.
  if (b > 1.0e0) {
    if (y <= 1.e-4) {
      k = nm1;
    } else {
      const double r = (b - 1.0e0) * x / y - a;
      if (r >= 1.0e0) {
        k = nm1;
        if (r < static_cast<double>(nm1)) k = static_cast<int>(r);
      }
    }
  }
  for (int i = 1; i <= k; i++) {
    const double l = i - 1;
    d = (apb + l) / (ap1 + l) * x * d;
    w += d;
  }
  if (k < nm1) {
    for (int i = k + 1; i <= nm1; i++) {
      const double l = i - 1;
      d = (apb + l) / (ap1 + l) * x * d;
      w += d;
      // Past the largest term the sum stops once a term falls below eps times the running sum.
      if (d <= eps * w) break;
    }
  }
  return lead * w;
}

// Continued fraction for I_x(a, b), with brcomp as the prefactor. bratio uses it for large
// parameters. A zero prefactor returns 0 without iterating.
double bfrac(double a, double b, double x, double y, double lambda, double eps) {
  const double pref = brcomp(a, b, x, y);
  if (pref == 0.0e0) return 0.0e0;
  const double c = 1.0e0 + lambda;
  const double c0 = b / a;
  const double c1 = 1.0e0 + 1.0e0 / a;
  const double yp1 = y + 1.0e0;
  double n = 0.0e0, p = 1.0e0, s = a + 1.0e0;
  double an = 0.0e0, bn = 1.0e0, anp1 = 1.0e0, bnp1 = c / c1;
  double r = c1 / c;
  for (int k = 0;; k++) {
    if (k >= kMaxFractionSteps) return NAN;
    n += 1.0e0;
    double t = n / a;
    const double w = n * (b - n) * x;
    double e = a / s;
    const double alpha = p * (p + c0) * e * e * (w * x);
    e = (1.0e0 + t) / (c1 + t + t);
    const double beta = n + w / s + e * (c + n * yp1);
    p = 1.0e0 + t;
    s += 2.0e0;
    // Forward recurrence for numerator and denominator, rescaled after every step.
    t = alpha * an + beta * anp1;
    an = anp1;
    anp1 = t;
    t = alpha * bn + beta * bnp1;
    bn = bnp1;
    bnp1 = t;
    const double r0 = r;
    r = anp1 / bnp1;
    // Convergence is a relative change of at most eps. A NaN ratio fails this test and is caught
    // on the next line.
    if (std::fabs(r - r0) <= eps * r) break;
    if (std::isnan(r)) return NAN;
    // Dividing by bnp1 every step keeps the recurrence values near 1, so long fractions neither
    // overflow nor underflow.
    an /= bnp1;
    bn /= bnp1;
    anp1 = r;
    bnp1 = 1.0e0;
  }
  return pref * r;
}

// Asymptotic expansion for a large a and a small b. Its result is added to w in place, which lets
// bratio pass in a partial bup sum. On ierr = 1, w is left as it came.
void bgrat(double a, double b, double x, double y, double& w, double eps, int& ierr) {
  double c[30], d[30];
  const double bm1 = b - 0.5e0 - 0.5e0;
  const double nu = a + 0.5e0 * bm1;
  // When y <= 0.375, ln x is formed as alnrel(-y) = ln(1 - y), which stays accurate while x is
  // near 1.
  const double lnx = y > 0.375e0 ? std::log(x) : alnrel(-y);
  const double z = -(nu * lnx);
  if (b * z == 0.0e0) {
    ierr = 1;
    return;
  }
  // The prefactor exp(-z) z^b / Gamma(b) and the scale u.
  double r = b * (1.0e0 + gam1(b)) * std::exp(b * std::log(z));
  r *= (std::exp(a * lnx) * std::exp(0.5e0 * bm1 * lnx));
  double u = algdiv(b, a) + b * std::log(nu);
  u = r * std::exp(-u);
  if (u == 0.0e0) {
    ierr = 1;
    return;
  }
  double p, q;
  grat1(b, z, r, p, q, eps);
  const double v = 0.25e0 * (1.0e0 / nu) * (1.0e0 / nu);
  const double t2 = 0.25e0 * lnx * lnx;
  // l puts the incoming w on the scale of sum, so the stop test compares each term with the whole
  // result rather than with the expansion alone.
  const double l = w / u;
  double j = q / r;
  double sum = j;
  double t = 1.0e0, cn = 1.0e0, n2 = 0.0e0;
  // At most 30 terms are taken, matching the sizes of c and d.
  for (int n = 1; n <= 30; n++) {
    const double bp2n = b + n2;
    j = (bp2n * (bp2n + 1.0e0) * j + (z + bp2n + 1.0e0) * t) * v;
    n2 += 2.0e0;
    t *= t2;
    cn /= (n2 * (n2 + 1.0e0));
    c[n - 1] = cn;
    double s = 0.0e0;
    if (n != 1) {
      double coef = b - n;
      for (int i = 1; i <= n - 1; i++) {
        // d[n-1] is a convolution of the c values already stored with the earlier d values, so the
        // coefficients must be filled strictly in order of n.
        s += (coef * c[i - 1] * d[n - i - 1]);
        coef += b;
      }
    }
    d[n - 1] = bm1 * cn + s / n;
    const double dj = d[n - 1] * j;
    sum += dj;
    // A sum that is not positive is reported as ierr = 1, and w is left unchanged.
    if (sum <= 0.0e0) {
      ierr = 1;
      return;
    }
    if (std::fabs(dj) <= eps * (sum + l)) break;
  }
  ierr = 0;
  w += (u * sum);
}

// Asymptotic expansion for large a and b near the mean, where lambda measures the distance from
// it. The loop runs n = 2, 4, ..., 20 and fills indices n-1 and n, so the 21-element arrays cover
// index 20.
double basym(double a, double b, double lambda, double eps) {
  const int num = 20;
  const double e0 = 1.12837916709551e0, e1 = .353553390593274e0;
  double a0[21], b0[21], c[21], d[21];
  // h is the ratio of the smaller parameter to the larger, so that the powers of h in the
  // expansion decrease.
  double h, r0, r1, w0;
  if (a < b) {
    h = a / b;
    r0 = 1.0e0 / (1.0e0 + h);
    r1 = (b - a) / b;
    w0 = 1.0e0 / std::sqrt(a * (1.0e0 + h));
  } else {
    h = b / a;
    r0 = 1.0e0 / (1.0e0 + h);
    r1 = (b - a) / a;
    w0 = 1.0e0 / std::sqrt(b * (1.0e0 + h));
  }
  const double f = a * rlog1(-(lambda / a)) + b * rlog1(lambda / b);
  const double t = std::exp(-f);
  // exp(-f) underflowed, so the result is 0.
  if (t == 0.0e0) return 0.0e0;
  const double z0 = std::sqrt(f);
  const double z = 0.5e0 * (z0 / e1);
  const double z2 = f + f;
  a0[0] = 2.0e0 / 3.0e0 * r1;
  c[0] = -(0.5e0 * a0[0]);
  d[0] = -c[0];
  double j0 = 0.5e0 / e0 * erfc1(1, z0);
  double j1 = e1;
  double sum = j0 + d[0] * w0 * j1;
  double s = 1.0e0;
  const double h2 = h * h;
  double hn = 1.0e0;
  double w = w0;
  double znm1 = z;
  double zn = z2;
  for (int n = 2; n <= num; n += 2) {
    hn = h2 * hn;
    a0[n - 1] = 2.0e0 * r0 * (1.0e0 + h * hn) / (n + 2.0e0);
    const int np1 = n + 1;
    s += hn;
    a0[np1 - 1] = 2.0e0 * r1 * s / (n + 3.0e0);
    for (int i = n; i <= np1; i++) {
      const double r = -(0.5e0 * (i + 1.0e0));
      b0[0] = r * a0[0];
      for (int m = 2; m <= i; m++) {
        double bsum = 0.0e0;
        for (int jj = 1; jj <= m - 1; jj++) {
          const int mmj = m - jj;
          bsum += (jj * r - mmj) * a0[jj - 1] * b0[mmj - 1];
        }
        b0[m - 1] = r * a0[m - 1] + bsum / m;
      }
      c[i - 1] = b0[i - 1] / (i + 1.0e0);
      double dsum = 0.0e0;
      for (int jj = 1; jj <= i - 1; jj++) dsum += (d[i - jj - 1] * c[jj - 1]);
      d[i - 1] = -(dsum + c[i - 1]);
    }
    j0 = e1 * znm1 + (n - 1.0e0) * j0;
    j1 = e1 * zn + n * j1;
    znm1 = z2 * znm1;
    zn = z2 * zn;
    w = w0 * w;
    const double t0 = d[n - 1] * w * j0;
    w = w0 * w;
    const double t1 = d[np1 - 1] * w * j1;
    sum += (t0 + t1);
    // Up to 10 pairs of terms are used. The loop stops sooner once both new terms are negligible
    // against the sum.
    if (std::fabs(t0) + std::fabs(t1) <= eps * sum) break;
  }
  const double u = std::exp(-bcorr(a, b));
  return e0 * t * u * sum;
}

double apser(double a, double b, double x, double eps) {
  const double g = .577215664901533e0;
  const double bx = b * x;
  double t = x - bx;
  double c;
  if (b * eps <= 2.e-2) {
    c = std::log(x) + psi(b) + g + t;
  } else {
    c = std::log(bx) + g + t;
  }
  // The tolerance is relative to |c|, since the result is a times (c + s).
  const double tol = 5.0e0 * eps * std::fabs(c);
  double j = 1.0e0, s = 0.0e0, aj;
  int k = 0;
  do {
    if (++k > kMaxSeriesTerms) return NAN;
    j += 1.0e0;
    t *= (x - bx / j);
    aj = t / j;
    s += aj;
  } while (std::fabs(aj) > tol);
  return -(a * (c + s));
}

// Series for a very small b, where I_x(a, b) is close to x^a * b / a. A value of a ln x below
// exparg(1) means x^a would underflow, so 0 is returned. For a <= 0.001 eps, x^a is taken as 1.
double fpser(double a, double b, double x, double eps) {
  double result = 1.0e0;
  if (a > 1.e-3 * eps) {
    const double t = a * std::log(x);
    if (t < exparg(1)) return 0.0e0;
    result = std::exp(t);
  }
  // 1/B(a, b) is b for small b.
  result = b / a * result;
  const double tol = eps / a;
  double an = a + 1.0e0;
  double t = x;
  double s = t / an;
  double c;
  int k = 0;
  do {
    if (++k > kMaxSeriesTerms) return NAN;
    an += 1.0e0;
    t = x * t;
    c = t / an;
    s += c;
  } while (std::fabs(c) > tol);
  return result * (1.0e0 + a * s);
}

namespace {
// x^a y^b / Beta(a, b), optionally times e^mu (scaled), for brcomp and brcmp1.
double betaPrefactor(bool scaled, int mu, double a, double b, double x, double y) {
  // Shared by brcomp and brcmp1. With scaled set, the main exponentials use esum(mu, v) = exp(mu +
  // v); the final exp(-bcorr) factor is never scaled.
  const double konst = .398942280401433e0;
  auto ex = [&](double v) { return scaled ? esum(mu, v) : std::exp(v); };
  const double a0 = fifdmin1(a, b);
  // For large parameters the prefactor is built around the mean point (x0, y0). rlog1 handles
  // small relative deviations and direct logs handle deviations above 0.6, which avoids
  // cancellation in a ln x + b ln y.
  if (a0 >= 8.0e0) {
    double h, x0, y0, lambda;
    if (a > b) {
      h = b / a;
      x0 = 1.0e0 / (1.0e0 + h);
      y0 = h / (1.0e0 + h);
      lambda = (a + b) * y - b;
    } else {
      h = a / b;
      x0 = h / (1.0e0 + h);
      y0 = 1.0e0 / (1.0e0 + h);
      lambda = a - (a + b) * x;
    }
    double e = -(lambda / a);
    double u, v;
    if (std::fabs(e) > 0.6e0) {
      u = e - std::log(x / x0);
    } else {
      u = rlog1(e);
    }
    e = lambda / b;
    if (std::fabs(e) > 0.6e0) {
      v = e - std::log(y / y0);
    } else {
      v = rlog1(e);
    }
    const double z = ex(-(a * u + b * v));
    return konst * std::sqrt(b * x0) * z * std::exp(-bcorr(a, b));
  }
  double lnx, lny;
  // The variable that is not small gets its log from alnrel of the other, so that a value near 1
  // keeps its accuracy.
  if (x <= 0.375e0) {
    lnx = std::log(x);
    lny = alnrel(-x);
  } else if (y > 0.375e0) {
    lnx = std::log(x);
    lny = std::log(y);
  } else {
    lnx = alnrel(-y);
    lny = std::log(y);
  }
  double z = a * lnx + b * lny;
  if (a0 >= 1.0e0) {
    z -= betaln(a, b);
    return ex(z);
  }
  double b0 = fifdmax1(a, b);
  if (b0 >= 8.0e0) {
    const double u = gamln1(a0) + algdiv(a0, b0);
    return a0 * ex(z - u);
  }
  if (b0 <= 1.0e0) {
    const double r = ex(z);
    if (r == 0.0e0) return r;
    const double zz = sumFactor(a, b);
    const double c = (1.0e0 + gam1(a)) * (1.0e0 + gam1(b)) / zz;
    return r * (a0 * c) / (1.0e0 + a0 / b0);
  }
  // 1 < b0 < 8: reduce b0 by whole units.
  double u = gamln1(a0);
  const int n = static_cast<int>(b0 - 1.0e0);
  if (n >= 1) {
    double c = 1.0e0;
    for (int i = 1; i <= n; i++) {
      b0 -= 1.0e0;
      c *= (b0 / (a0 + b0));
    }
    u = std::log(c) + u;
  }
  z -= u;
  b0 -= 1.0e0;
  const double t = sumFactor(a0, b0);
  return a0 * ex(z) * (1.0e0 + gam1(b0)) / t;
}
}  // namespace

double brcomp(double a, double b, double x, double y) {
  // x or y equal to 0 would send a log to minus infinity, so 0 is returned first.
  if (x == 0.0e0 || y == 0.0e0) return 0.0e0;
  return betaPrefactor(false, 0, a, b, x, y);
}

double brcmp1(int mu, double a, double b, double x, double y) {
  return betaPrefactor(true, mu, a, b, x, y);
}

// Argument checks give ierr 1 to 7 in a fixed order. Both outputs are zeroed first, so every error
// return, including the failure at the end, leaves w = w1 = 0.
void bratio(double a, double b, double x, double y, double& w, double& w1, int& ierr) {
  double eps = spmpar(1);
  w = w1 = 0.0e0;
  if (std::isnan(a) || std::isnan(b) || a < 0.0e0 || b < 0.0e0) {
    ierr = 1;
    return;
  }
  if (a == 0.0e0 && b == 0.0e0) {
    ierr = 2;
    return;
  }
  if (!(x >= 0.0e0 && x <= 1.0e0)) {
    ierr = 3;
    return;
  }
  if (!(y >= 0.0e0 && y <= 1.0e0)) {
    ierr = 4;
    return;
  }
  // x + y - 1, written as two halves; x and y must sum to 1 within 3 eps.
  const double z = x + y - 0.5e0 - 0.5e0;
  if (std::fabs(z) > 3.0e0 * eps) {
    ierr = 5;
    return;
  }
  ierr = 0;
  if (x == 0.0e0) {
    if (a == 0.0e0) {
      ierr = 6;
      return;
    }
    w = 0.0e0;
    w1 = 1.0e0;
    return;
  }
  if (y == 0.0e0) {
    if (b == 0.0e0) {
      ierr = 7;
      return;
    }
    w = 1.0e0;
    w1 = 0.0e0;
    return;
  }
  // All the mass lies at 0 when a == 0, so for any x > 0 the ratio is 1. With b == 0 it lies at 1,
  // and the ratio is 0.
  if (a == 0.0e0) {
    w = 1.0e0;
    w1 = 0.0e0;
    return;
  }
  if (b == 0.0e0) {
    w = 0.0e0;
    w1 = 1.0e0;
    return;
  }
  // Infinite parameters: the ratio is a step at the limit of the mean a / (a + b).
  if (std::isinf(a) || std::isinf(b)) {
    if (std::isinf(a) && std::isinf(b)) {
      ierr = 8;
      return;
    }
    const bool allLow = std::isinf(a);  // mean 1: I_x = 0 for x < 1
    w = allLow ? 0.0e0 : 1.0e0;
    w1 = allLow ? 1.0e0 : 0.0e0;
    return;
  }
  eps = fifdmax1(eps, 1.e-15);
  // Both parameters are below 0.001 eps, which is at least 1e-18. The ratio is then just the share
  // of the masses at the ends: a = 1e-20 and b = 3e-20 give w = 0.75.
  if (fifdmax1(a, b) < 1.e-3 * eps) {
    w = b / (a + b);
    w1 = a / (a + b);
    return;
  }
  bool ind = false;
  double a0 = a, b0 = b, x0 = x, y0 = y;
  auto exchange = [&]() {
    a0 = b;
    b0 = a;
    x0 = y;
    y0 = x;
    ind = true;
  };
  // Which result a method delivers: w directly, or w1 directly; the other is its complement.
  enum class Got { kW, kW1 } got = Got::kW;
  int ierr1 = 0;
  if (fifdmin1(a0, b0) <= 1.0e0) {
    // Exchanging makes x0 <= 0.5, so that the series below converge quickly.
    if (x > 0.5e0) exchange();
    bool bupBgrat = false;
    bool bgratAlone = false;
    if (b0 < fifdmin1(eps, eps * a0)) {
      w = fpser(a0, b0, x0, eps);
    } else if (a0 < fifdmin1(eps, eps * b0) && b0 * x0 <= 1.0e0) {
      w1 = apser(a0, b0, x0, eps);
      got = Got::kW1;
    } else if (fifdmax1(a0, b0) <= 1.0e0) {
      if (a0 >= fifdmin1(0.2e0, b0) || std::pow(x0, a0) <= 0.9e0) {
        w = bpser(a0, b0, x0, eps);
      } else if (x0 >= 0.3e0) {
        w1 = bpser(b0, a0, y0, eps);
        got = Got::kW1;
      } else {
        bupBgrat = true;
      }
    } else {
      if (b0 <= 1.0e0) {
        w = bpser(a0, b0, x0, eps);
      } else if (x0 >= 0.3e0) {
        w1 = bpser(b0, a0, y0, eps);
        got = Got::kW1;
      } else if (x0 >= 0.1e0) {
        bupBgrat = true;
      } else if (std::pow(x0 * b0, a0) <= 0.7e0) {
        w = bpser(a0, b0, x0, eps);
      } else if (b0 > 15.0e0) {
        bgratAlone = true;
      } else {
        bupBgrat = true;
      }
    }
    // bup gives the first 20 terms of I_y0(b0, a0), and bgrat at b0 + 20 adds the tail into the
    // same w1.
    if (bupBgrat) {
      const int n = 20;
      w1 = bup(b0, a0, y0, x0, n, eps);
      b0 += n;
      bgrat(b0, a0, y0, x0, w1, 15.0e0 * eps, ierr1);
      got = Got::kW1;
    } else if (bgratAlone) {
      w1 = 0.0e0;
      bgrat(b0, a0, y0, x0, w1, 15.0e0 * eps, ierr1);
      got = Got::kW1;
    }
  } else {
    // Both formulas equal a - (a + b) x when y = 1 - x. A negative lambda puts x above the mean,
    // and the exchange then brings it below.
    double lambda = a > b ? (a + b) * y - b : a - (a + b) * x;
    if (lambda < 0.0e0) {
      exchange();
      lambda = std::fabs(lambda);
    }
    if (b0 < 40.0e0 && b0 * x0 <= 0.7e0) {
      w = bpser(a0, b0, x0, eps);
    } else if (b0 < 40.0e0) {
      // b0 is split into a whole part n and a fraction in (0, 1]. For example, 3.25 gives n = 3
      // and 0.25, while 3.0 gives n = 2 and 1.0, because a zero remainder is moved up by one.
      int n = static_cast<int>(b0);
      b0 -= static_cast<double>(n);
      if (b0 == 0.0e0) {
        n -= 1;
        b0 = 1.0e0;
      }
      w = bup(b0, a0, y0, x0, n, eps);
      if (x0 <= 0.7e0) {
        w += bpser(a0, b0, x0, eps);
      } else {
        if (a0 <= 15.0e0) {
          const int m = 20;
          w += bup(a0, b0, x0, y0, m, eps);
          a0 += m;
        }
        bgrat(a0, b0, x0, y0, w, 15.0e0 * eps, ierr1);
      }
    } else if (a0 > b0 ? (b0 <= 100.0e0 || lambda > 0.03e0 * b0)
                       : (a0 <= 100.0e0 || lambda > 0.03e0 * a0)) {
      w = bfrac(a0, b0, x0, y0, lambda, 15.0e0 * eps);
    } else {
      w = basym(a0, b0, lambda, 100.0e0 * eps);
    }
  }
  // Only the directly computed value is trusted, and the other is taken as its complement.
  if (got == Got::kW) {
    w1 = 0.5e0 + (0.5e0 - w);
  } else {
    w = 0.5e0 + (0.5e0 - w1);
  }
  // A NaN returned by a capped loop passes through these complements, so this single test catches
  // every method.
  if (!std::isfinite(w) || !std::isfinite(w1)) {  // a capped series or fraction gave up
    w = w1 = 0.0e0;
    ierr = 8;
    return;
  }
  if (ind) {
    const double t = w;
    w = w1;
    w1 = t;
  }
}

void cumbet(double x, double y, double a, double b, double& cum, double& ccum, int* ierr) {
  if (ierr) *ierr = 0;
  // x or y at or below 0 is settled before bratio, so these end values never reach its range
  // checks.
  if (x <= 0.0e0) {
    cum = 0.0e0;
    ccum = 1.0e0;
    return;
  }
  if (y <= 0.0e0) {
    cum = 1.0e0;
    ccum = 0.0e0;
    return;
  }
  int e = 0;
  bratio(a, b, x, y, cum, ccum, e);
  if (ierr) *ierr = e;
}

void cdfbet(int which, double& p, double& q, double& x, double& y, double& a, double& b, int& status,
            double& bound) {
  using namespace cdfdetail;
  status = 0;
  // Checks run in argument order, so a negative status names the first bad argument. p and q are
  // ignored when they are the outputs, and x and y likewise.
  if (whichOff(which, 4, status, bound)) return;
  if (which != 1) {
    if (outside(2, p, 0.0, false, 1.0, false, status, bound)) return;
    if (outside(3, q, 0.0, false, 1.0, false, status, bound)) return;
  }
  if (which != 2) {
    if (outside(4, x, 0.0, false, 1.0, false, status, bound)) return;
    if (outside(5, y, 0.0, false, 1.0, false, status, bound)) return;
  }
  if (which != 3 && outside(6, a, 0.0, true, DBL_MAX, false, status, bound)) return;
  if (which != 4 && outside(7, b, 0.0, true, DBL_MAX, false, status, bound)) return;
  if (which != 1 && sumOff(p, q, 3, status, bound)) return;
  if (which != 2 && sumOff(x, y, 4, status, bound)) return;

  if (which == 1) {
    double cum, ccum;
    int ierr = 0;
    cumbet(x, y, a, b, cum, ccum, &ierr);
    // Any bratio error becomes status 10, and p and q keep their old values.
    if (ierr != 0) {
      status = 10;
      return;
    }
    p = cum;
    q = ccum;
    return;
  }
  // The search matches the smaller of p and q, whose value carries more relative accuracy.
  const bool qporq = p <= q;
  if (which == 2) {
    // x and y by the zero finder on [0, 1], matching the smaller of p and q.
    double xx = 0.0, yy = 1.0;
    if (qporq) {
      zeroReport(0.0e0, 1.0e0, kAtol, kTol, xx,
                 [&](double v, double& fx) {
                   double cum, ccum;
                   int ierr = 0;
                   cumbet(v, 1.0e0 - v, a, b, cum, ccum, &ierr);
                   fx = cum - p;
                   return ierr == 0;
                 },
                 status, bound);
      yy = 1.0e0 - xx;
    } else {
      zeroReport(0.0e0, 1.0e0, kAtol, kTol, yy,
                 [&](double v, double& fx) {
                   double cum, ccum;
                   int ierr = 0;
                   cumbet(1.0e0 - v, v, a, b, cum, ccum, &ierr);
                   fx = ccum - q;
                   return ierr == 0;
                 },
                 status, bound);
      xx = 1.0e0 - yy;
    }
    if (status == 0) {
      x = xx;
      y = yy;
    }
    return;
  }
  const SearchSettings range{kZero, kInf, 0.5e0, 0.5e0, 5.0e0, kAtol, kTol};
  // unknown refers to a or b, so the search result lands in the argument being solved for. It
  // starts from 5.
  double& unknown = which == 3 ? a : b;
  searchReport(range, 5.0e0, unknown,
               [&](double v, double& fx) {
                 double cum, ccum;
                 int ierr = 0;
                 if (which == 3) {
                   cumbet(x, y, v, b, cum, ccum, &ierr);
                 } else {
                   cumbet(x, y, a, v, cum, ccum, &ierr);
                 }
                 fx = qporq ? cum - p : ccum - q;
                 return ierr == 0;
               },
               status, bound);
}

}  // namespace pyxtar
