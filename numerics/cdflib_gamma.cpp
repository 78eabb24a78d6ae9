// Incomplete gamma ratio, its inverse and the gamma distribution routine.
#include <cfloat>
#include <cmath>

#include "numerics/cdflib.h"
#include "numerics/cdflib_search.h"

namespace pyxtar {

namespace {
// Caps of the loops that stop only on a tolerance; far beyond what convergence ever needs.
constexpr int kMaxSeriesTerms = 100000;
constexpr int kMaxFractionSteps = 100000;

// Legendre's continued fraction for Q(a, x) / r; NaN when it does not converge within the cap.
double gammaFraction(double a, double x, double tol) {
  // Advances two convergents per pass and stops when successive ones agree to tol relative to the
  // newer one.
  double a2nm1 = 1.0e0, a2n = 1.0e0;
  double b2nm1 = x, b2n = x + (1.0e0 - a);
  double c = 1.0e0;
  for (int i = 0; i < kMaxFractionSteps; i++) {
    a2nm1 = x * a2n + c * a2nm1;
    b2nm1 = x * b2n + c * b2nm1;
    const double am0 = a2nm1 / b2nm1;
    c += 1.0e0;
    const double cma = c - a;
    a2n = a2nm1 + cma * a2n;
    b2n = b2nm1 + cma * b2n;
    const double an0 = a2n / b2n;
    if (std::fabs(an0 - am0) < tol * an0) return an0;
    // A NaN convergent can never pass the test, so the loop exits at once and NaN is returned.
    if (std::isnan(an0)) break;
  }
  return NAN;
}

// Taylor series for P(a, x) / x^a, a <= 1, x < 1.1; shared by gratio and grat1.
bool gammaTaylor(double a, double x, double tol, double& ans, double& qans) {
  double an = 3.0e0;
  double c = x;
  double sum = x / (a + 3.0e0);
  double t;
  int n = 0;
  do {
    if (++n > kMaxSeriesTerms) return false;
    an += 1.0e0;
    c = -(c * (x / an));
    t = c / (a + an);
    sum += t;
  } while (std::fabs(t) > tol);
  // j satisfies P = x^a (1 - j) / Gamma(a + 1), with sum holding the terms from x^2 on.
  const double j = a * x * ((sum / 6.0e0 - 0.5e0 / (a + 2.0e0)) * x + 1.0e0 / (a + 1.0e0));
  const double z = a * std::log(x);
  const double h = gam1(a);
  const double g = 1.0e0 + h;
  bool direct;
  // P is formed directly when x^a is small: z = a ln x <= -0.13394 for x < 0.25, or a >= x/2.59
  // above that. Otherwise Q is built from rexp(z) = x^a - 1, avoiding 1 - P for P near 1.
  if (x < 0.25e0) {
    direct = z <= -.13394e0;
  } else {
    direct = a >= x / 2.59e0;
  }
  if (direct) {
    const double w = std::exp(z);
    ans = w * g * (0.5e0 + (0.5e0 - j));
    qans = 0.5e0 + (0.5e0 - ans);
    return true;
  }
  const double l = rexp(z);
  const double w = 0.5e0 + (0.5e0 + l);
  // Q = 1 - (1 + l)(1 - j) g with g = 1 + h, which expands to (w j - l) g - h. A negative result
  // from rounding is clamped to P = 1, Q = 0.
  qans = (w * j - l) * g - h;
  if (qans < 0.0e0) {
    ans = 1.0e0;
    qans = 0.0e0;
    return true;
  }
  ans = 0.5e0 + (0.5e0 - qans);
  return true;
}
}  // namespace

// Computes P(a, x) into ans and Q = 1 - P into qans. ind 0 and 1 pick the first two accuracy sets
// and any other value the third (acc0: 5e-15, 5e-7, 5e-4). Every error sets ans = 2 and leaves
// qans untouched.
void gratio(double a, double x, double& ans, double& qans, int ind) {
  const double alog10 = 2.30258509299405e0, rt2pin = .398942280401433e0, rtpi = 1.77245385090552e0;
  const double third = .333333333333333e0;
  const double d10 = -.185185185185185e-02, d20 = .413359788359788e-02, d30 = .649434156378601e-03,
               d40 = -.861888290916712e-03, d50 = -.336798553366358e-03, d60 = .531307936463992e-03,
               d70 = .344367606892378e-03;
  static const double acc0[3] = {5.e-15, 5.e-7, 5.e-4};
  static const double big[3] = {20.0e0, 14.0e0, 10.0e0};
  static const double e00[3] = {.25e-3, .25e-1, .14e0};
  static const double x00[3] = {31.0e0, 17.0e0, 9.7e0};
  static const double d0[13] = {.833333333333333e-01, -.148148148148148e-01, .115740740740741e-02,
                                .352733686067019e-03, -.178755144032922e-03, .391926317852244e-04,
                                -.218544851067999e-05, -.185406221071516e-05, .829671134095309e-06,
                                -.176659527368261e-06, .670785354340150e-08, .102618097842403e-07,
                                -.438203601845335e-08};
  static const double d1[12] = {-.347222222222222e-02, .264550264550265e-02, -.990226337448560e-03,
                                .205761316872428e-03,  -.401877572016461e-06, -.180985503344900e-04,
                                .764916091608111e-05,  -.161209008945634e-05, .464712780280743e-08,
                                .137863344691572e-06,  -.575254560351770e-07, .119516285997781e-07};
  static const double d2[10] = {-.268132716049383e-02, .771604938271605e-03,  .200938786008230e-05,
                                -.107366532263652e-03, .529234488291201e-04,  -.127606351886187e-04,
                                .342357873409614e-07,  .137219573090629e-05,  -.629899213838006e-06,
                                .142806142060642e-06};
  static const double d3[8] = {.229472093621399e-03, -.469189494395256e-03, .267720632062839e-03,
                               -.756180167188398e-04, -.239650511386730e-06, .110826541153473e-04,
                               -.567495282699160e-05, .142309007324359e-05};
  static const double d4[6] = {.784039221720067e-03, -.299072480303190e-03, -.146384525788434e-05,
                               .664149821546512e-04, -.396836504717943e-04, .113757269706784e-04};
  static const double d5[4] = {-.697281375836586e-04, .277275324495939e-03, -.199325705161888e-03,
                               .679778047793721e-04};
  static const double d6[2] = {-.592166437353694e-03, .270878209671804e-03};
  // D_k(m) = z (d[0] + d[1] z + ... + d[m] z^m).
  auto D = [](const double* d, int m, double z) {
    double s = d[m];
    for (int i = m - 1; i >= 0; i--) s = s * z + d[i];
    return s * z;
  };
  auto error = [&]() { ans = 2.0e0; };
  // Limit used when a*x is 0 or a factor underflows: P = 0 when x <= a, else P = 1.
  auto lowerOrUpper = [&]() {
    if (x <= a) {
      ans = 0.0e0;
      qans = 1.0e0;
    } else {
      ans = 1.0e0;
      qans = 0.0e0;
    }
  };
  // Temme result: P = c (w - rt2pin t / sqrt(a)) when x < a. Otherwise Q takes the plus sign, and
  // the other ratio is the complement.
  auto temmeFinish = [&](double l, double c, double w, double t, double rta) {
    if (l < 1.0e0) {
      ans = c * (w - rt2pin * t / rta);
      qans = 0.5e0 + (0.5e0 - ans);
    } else {
      qans = c * (w + rt2pin * t / rta);
      ans = 0.5e0 + (0.5e0 - qans);
    }
  };
  // Shortest Temme sum: truncated coefficient polynomials c0..c6 in z, combined as a polynomial in
  // u = 1/a.
  auto temmeShort = [&](double z, double u) {
    const double c0 = D(d0, 6, z) - third;
    const double c1 = D(d1, 5, z) + d10;
    const double c2 = D(d2, 4, z) + d20;
    const double c3 = D(d3, 3, z) + d30;
    const double c4 = D(d4, 1, z) + d40;
    const double c5 = D(d5, 1, z) + d50;
    const double c6 = D(d6, 0, z) + d60;
    return ((((((d70 * u + c6) * u + c5) * u + c4) * u + c3) * u + c2) * u + c1) * u + c0;
  };

  const double e = spmpar(1);
  if (std::isnan(a) || std::isnan(x) || a < 0.0e0 || x < 0.0e0) return error();
  if (a == 0.0e0 && x == 0.0e0) return error();
  // Infinite arguments: the limits, never a loop on a NaN.
  if (std::isinf(a) || std::isinf(x)) {
    if (std::isinf(a) && std::isinf(x)) return error();
    if (std::isinf(x)) {
      ans = 1.0e0;
      qans = 0.0e0;
    } else {
      ans = 0.0e0;
      qans = 1.0e0;
    }
    return;
  }
  // Besides one exact zero, this also catches underflowing products. For example a = x = 1e-200
  // returns the x <= a limit, P = 0.
  if (a * x == 0.0e0) return lowerOrUpper();
  int iop = ind + 1;
  if (iop != 1 && iop != 2) iop = 3;
  // acc never drops below machine epsilon. e0 and x0 are the Temme and asymptotic switch points
  // for that accuracy set.
  const double acc = fifdmax1(acc0[iop - 1], e);
  const double e0 = e00[iop - 1];
  const double x0 = x00[iop - 1];

  double r;  // exp(-x) x^a / Gamma(a)
  if (a < 1.0e0) {
    // P(1/2, x) = erf(sqrt x). erf1 serves small x and erfc1 larger x, so the smaller ratio is
    // always computed directly.
    if (a == 0.5e0) {
      if (x < 0.25e0) {
        ans = erf1(std::sqrt(x));
        qans = 0.5e0 + (0.5e0 - ans);
      } else {
        qans = erfc1(0, std::sqrt(x));
        ans = 0.5e0 + (0.5e0 - qans);
      }
      return;
    }
    if (x < 1.1e0) {
      double p, q;
      if (!gammaTaylor(a, x, 3.0e0 * acc / (a + 1.0e0), p, q)) return error();
      ans = p;
      qans = q;
      return;
    }
    const double t1 = a * std::log(x) - x;
    // u = a x^a e^-x. If it underflows to 0, Q is negligible and P is taken as 1.
    const double u = a * std::exp(t1);
    if (u == 0.0e0) {
      ans = 1.0e0;
      qans = 0.0e0;
      return;
    }
    r = u * (1.0e0 + gam1(a));
    const double an0 = gammaFraction(a, x, fifdmax1(5.0e0 * e, acc));
    if (std::isnan(an0)) return error();
    qans = r * an0;
    ans = 0.5e0 + (0.5e0 - qans);
    return;
  }
  if (a < big[iop - 1]) {
    if (a <= x && x < x0) {
      const double twoa = a + a;
      const int m = fifidint(twoa);
      // Example a = 2: sum = e^-x (1 + x) = Q(2, x). Example a = 1.5: the sum starts at erfc(sqrt
      // x) and adds 2 sqrt(x/pi) e^-x.
      if (twoa == static_cast<double>(m)) {
        // Finite sums for Q when 2a is an integer.
        const int i = m / 2;
        double sum, t, c;
        int n;
        if (a == static_cast<double>(i)) {
          sum = std::exp(-x);
          t = sum;
          n = 1;
          c = 0.0e0;
        } else {
          const double rtx = std::sqrt(x);
          sum = erfc1(0, rtx);
          t = std::exp(-x) / (rtpi * rtx);
          n = 0;
          c = -0.5e0;
        }
        while (n != i) {
          n += 1;
          c += 1.0e0;
          t = x * t / c;
          sum += t;
        }
        qans = sum;
        ans = 0.5e0 + (0.5e0 - qans);
        return;
      }
    }
    const double t1 = a * std::log(x) - x;
    // r is formed directly from exp and Xgamm while a stays below big (20, 14 or 10).
    r = std::exp(t1) / Xgamm(a);
  } else {
    // Large a: l = x/a compares x to a. z = rlog(l) >= 0, and y = a z is the exponent in r.
    const double l = x / a;
    if (l == 0.0e0) {
      ans = 0.0e0;
      qans = 1.0e0;
      return;
    }
    const double s = 0.5e0 + (0.5e0 - l);
    double z = rlog(l);
    // e^-y would underflow. That is an error when l is 1 to within 2 eps; otherwise the x <= a
    // limit applies.
    if (z >= 700.0e0 / a) {
      if (std::fabs(s) <= 2.0e0 * e) return error();
      return lowerOrUpper();
    }
    const double y = a * z;
    const double rta = std::sqrt(a);
    if (std::fabs(s) <= e0 / rta) {
      // Temme's expansion for l = 1.
      if (a * e * e > 3.28e-3) return error();
      const double c = 0.5e0 + (0.5e0 - y);
      const double w = (0.5e0 - std::sqrt(y) * (0.5e0 + (0.5e0 - y / 3.0e0)) / rtpi) / c;
      const double u = 1.0e0 / a;
      // z becomes sqrt(2 rlog(l)) with the sign of l - 1.
      z = std::sqrt(z + z);
      if (l < 1.0e0) z = -z;
      double t;
      if (iop == 1) {
        t = temmeShort(z, u);
      } else if (iop == 2) {
        const double c0 = D(d0, 1, z) - third;
        const double c1 = D(d1, 0, z) + d10;
        t = (d20 * u + c1) * u + c0;
      } else {
        t = D(d0, 0, z) - third;
      }
      return temmeFinish(l, c, w, t, rta);
    }
    if (std::fabs(s) <= 0.4e0) {
      // General Temme expansion.
      if (std::fabs(s) <= 2.0e0 * e && a * e * e > 3.28e-3) return error();
      // The scaled erfc1 keeps exp(-y) separate in c.
      const double c = std::exp(-y);
      const double w = 0.5e0 * erfc1(1, std::sqrt(y));
      const double u = 1.0e0 / a;
      z = std::sqrt(z + z);
      if (l < 1.0e0) z = -z;
      double t;
      if (iop == 1) {
        // Very near l = 1 the short sums suffice. Otherwise more terms of each coefficient series
        // are used.
        if (std::fabs(s) <= 1.e-3) {
          t = temmeShort(z, u);
        } else {
          const double c0 = D(d0, 12, z) - third;
          const double c1 = D(d1, 11, z) + d10;
          const double c2 = D(d2, 9, z) + d20;
          const double c3 = D(d3, 7, z) + d30;
          const double c4 = D(d4, 5, z) + d40;
          const double c5 = D(d5, 3, z) + d50;
          const double c6 = D(d6, 1, z) + d60;
          t = ((((((d70 * u + c6) * u + c5) * u + c4) * u + c3) * u + c2) * u + c1) * u + c0;
        }
      } else if (iop == 2) {
        const double c0 = D(d0, 5, z) - third;
        const double c1 = D(d1, 3, z) + d10;
        const double c2 = D(d2, 0, z) + d20;
        t = (c2 * u + c1) * u + c0;
      } else {
        t = D(d0, 2, z) - third;
      }
      return temmeFinish(l, c, w, t, rta);
    }
    const double t = (1.0e0 / a) * (1.0e0 / a);
    // Stirling correction for r at large a: r = rt2pin sqrt(a) exp(t1 - y).
    double t1 = (((0.75e0 * t - 1.0e0) * t + 3.5e0) * t - 105.0e0) / (a * 1260.0e0);
    t1 -= y;
    r = rt2pin * rta * std::exp(t1);
  }

  // r underflowed, so the 0/1 limits apply.
  if (r == 0.0e0) return lowerOrUpper();
  if (x <= fifdmax1(a, alog10)) {
    // Series for P; the first terms are kept and added last, smallest first.
    double wk[20];
    double apn = a + 1.0e0;
    double t = x / apn;
    wk[0] = t;
    int n;
    // On exit n is one past the last stored slot. n > 20 means every slot was filled, and the term
    // in t is also in sum.
    for (n = 2; n <= 20; n++) {
      apn += 1.0e0;
      t = x / apn * t;
      if (t <= 1.e-3) break;
      wk[n - 1] = t;
    }
    if (n > 20) n = 20;
    double sum = t;
    const double tol = 0.5e0 * acc;
    int k = 0;
    do {
      if (++k > kMaxSeriesTerms) return error();
      apn += 1.0e0;
      t = x / apn * t;
      sum += t;
    } while (t > tol);
    for (int m = n - 1; m >= 1; m--) sum += wk[m - 1];
    // P = r/a (1 + x/(a+1) + x^2/((a+1)(a+2)) + ...).
    ans = r / a * (1.0e0 + sum);
    qans = 0.5e0 + (0.5e0 - ans);
    return;
  }
  // Between max(a, alog10) and x0 the continued fraction gives Q.
  if (x < x0) {
    const double an0 = gammaFraction(a, x, fifdmax1(5.0e0 * e, acc));
    if (std::isnan(an0)) return error();
    qans = r * an0;
    ans = 0.5e0 + (0.5e0 - qans);
    return;
  }
  // Asymptotic expansion for Q.
  double wk[20];
  // The terms are (a-1)(a-2).../x^k. For integer a one factor is zero and the series ends exactly.
  double amn = a - 1.0e0;
  double t = amn / x;
  wk[0] = t;
  int n;
  for (n = 2; n <= 20; n++) {
    amn -= 1.0e0;
    t = amn / x * t;
    if (std::fabs(t) <= 1.e-3) break;
    wk[n - 1] = t;
  }
  if (n > 20) n = 20;
  double sum = t;
  int k = 0;
  while (std::fabs(t) > acc) {
    if (++k > kMaxSeriesTerms || std::isnan(t)) return error();
    amn -= 1.0e0;
    t = amn / x * t;
    sum += t;
  }
  for (int m = n - 1; m >= 1; m--) sum += wk[m - 1];
  // Q = r/x (1 + sum).
  qans = r / x * (1.0e0 + sum);
  ans = 0.5e0 + (0.5e0 - qans);
}

// Same ratios as gratio's a < 1 paths, but with the caller's r (exp(-x) x^a / Gamma(a)) and
// tolerance eps. It has no error flag: a non-converging series or fraction leaves NaN in p and q.
void grat1(double a, double x, double r, double& p, double& q, double eps) {
  if (a * x == 0.0e0) {
    if (x <= a) {
      p = 0.0e0;
      q = 1.0e0;
    } else {
      p = 1.0e0;
      q = 0.0e0;
    }
    return;
  }
  if (a == 0.5e0) {
    if (x < 0.25e0) {
      p = erf1(std::sqrt(x));
      q = 0.5e0 + (0.5e0 - p);
    } else {
      q = erfc1(0, std::sqrt(x));
      p = 0.5e0 + (0.5e0 - q);
    }
    return;
  }
  if (x < 1.1e0) {
    if (!gammaTaylor(a, x, 0.1e0 * eps / (a + 1.0e0), p, q)) p = q = NAN;
    return;
  }
  const double an0 = gammaFraction(a, x, eps);
  q = r * an0;
  p = 0.5e0 + (0.5e0 - q);
}

// Takes (x, a), swapped relative to gratio. x <= 0 yields P = 0 without calling gratio. gratio's
// error value 2 is passed through in cum.
void cumgam(double x, double a, double& cum, double& ccum) {
  if (x <= 0.0e0) {
    cum = 0.0e0;
    ccum = 1.0e0;
    return;
  }
  gratio(a, x, cum, ccum, 0);
}

// Computes exp(-x) x^a / Gamma(a). For a < 1, a (1 + gam1(a)) equals 1/Gamma(a). From a = 20 on it
// uses gratio's Stirling form with a rlog(x/a) in the exponent; u == 0 returns 0.
double rcomp(double a, double x) {
  const double rt2pin = .398942280401433e0;
  if (a < 20.0e0) {
    const double t = a * std::log(x) - x;
    if (a < 1.0e0) return a * std::exp(t) * (1.0e0 + gam1(a));
    return std::exp(t) / Xgamm(a);
  }
  const double u = x / a;
  if (u == 0.0e0) return 0.0e0;
  const double t = (1.0e0 / a) * (1.0e0 / a);
  double t1 = (((0.75e0 * t - 1.0e0) * t + 3.5e0) * t - 105.0e0) / (a * 1260.0e0);
  t1 -= a * rlog(u);
  return rt2pin * std::sqrt(a) * std::exp(t1);
}

// Solves P(a, x) = p for x. On success ierr counts the Newton steps taken. The error codes are: -2
// for a <= 0, -4 when p + q differs from 1 by more than eps, -3 or -8 for breakdowns, -6 after 20
// steps and -7 for a non-positive step. A positive x0 replaces the computed start.
void gaminv(double a, double& x, double x0, double p, double q, int& ierr) {
  const double a0 = 3.31125922108741e0, a1 = 11.6616720288968e0, a2 = 4.28342155967104e0,
               a3 = .213623493715853e0;
  const double b1 = 6.61053765625462e0, b2 = 6.40691597760039e0, b3 = 1.27364489782223e0,
               b4 = .036117081018842e0;
  const double c = .577215664901533e0;
  const double ln10 = 2.302585e0;
  const double tol = 1.e-5;
  static const double amin[2] = {500.0e0, 100.0e0};
  static const double bmin[2] = {1.e-28, 1.e-13};
  static const double dmin[2] = {1.e-06, 1.e-04};
  static const double emin[2] = {2.e-03, 6.e-03};
  static const double eps0[2] = {1.e-10, 1.e-08};
  const double e = spmpar(1);
  const double xmin = spmpar(2);
  const double xmax = spmpar(3);

  x = 0.0e0;
  if (!(a > 0.0e0)) {
    ierr = -2;
    return;
  }
  if (std::isnan(p) || std::isnan(q) || std::fabs(p + q - 1.e0) > e) {
    ierr = -4;
    return;
  }
  ierr = 0;
  // p = 0 gives x = 0, and q = 0 gives the largest double.
  if (p == 0.0e0) return;
  if (q == 0.0e0) {
    x = xmax;
    return;
  }
  if (a == 1.0e0) {
    // a = 1 is the exponential case: x = -ln q. When q >= 0.9, ln(1 - p) comes from alnrel to keep
    // small p accurate.
    x = q >= 0.9e0 ? -alnrel(-p) : -std::log(q);
    return;
  }
  const double e2 = 2.0e0 * e;
  // For a above amax, xn within 2 eps of a is accepted with -8. With eps = 2^-52, iop is 1.
  const double amax = 0.4e-10 / (e * e);
  const int iop = e > 1.e-10 ? 2 : 1;
  const double eps = eps0[iop - 1];
  double xn = x0;
  // Stages: 0 select a start, 1 Schroder iteration on p, 2 on q.
  enum { kUseP, kUseQ } iteration = kUseQ;
  bool chosen = false;
  if (x0 > 0.0e0) {
    // A caller's x0 only decides the tail: iterate on q when p > 0.5.
    iteration = p > 0.5e0 ? kUseQ : kUseP;
    chosen = true;
  }
  // The series start for small x (a > 1, p <= 0.5), shared by two regimes below.
  auto smallXSeries = [&](double w, double ap1) {
    // Sums x^k/((a+1)...(a+k)) to 1e-4 and solves a ln xn - xn = w - ln(sum). It then applies one
    // correction step divided by a - 1.
    double apn = ap1;
    double t = xn / apn;
    double sum = 1.0e0 + t;
    int k = 0;
    do {
      apn += 1.0e0;
      t *= (xn / apn);
      sum += t;
    } while (t > 1.e-4 && ++k < 100000);
    t = w - std::log(sum);
    xn = std::exp((xn + t) / a);
    xn *= (1.0e0 - (a * std::log(xn) - xn - t) / (a - 1.0e0));
  };
  // Asymptotic start when b = q Gamma(a+1)/a or y is tiny / large; returns true when xn is final.
  auto tinyTail = [&](double y, double s, double z, double b) {
    // c1..c5 are coefficients of an expansion in 1/y. The start is final only for a <= 1 with b at
    // or below bmin (1e-28 at iop 1).
    const double c1 = -(s * z);
    const double c2 = -(s * (1.0e0 + c1));
    const double c3 = s * ((0.5e0 * c1 + (2.0e0 - a)) * c1 + (2.5e0 - 1.5e0 * a));
    const double c4 = -(s * (((c1 / 3.0e0 + (2.5e0 - 1.5e0 * a)) * c1 + ((a - 6.0e0) * a + 7.0e0)) * c1 +
                             ((11.0e0 * a - 46.0) * a + 47.0e0) / 6.0e0));
    const double c5 =
        -(s * ((((-(c1 / 4.0e0) + (11.0e0 * a - 17.0e0) / 6.0e0) * c1 + ((-(3.0e0 * a) + 13.0e0) * a - 13.0e0)) * c1 +
                0.5e0 * (((2.0e0 * a - 25.0e0) * a + 72.0e0) * a - 61.0e0)) *
                   c1 +
               (((25.0e0 * a - 195.0e0) * a + 477.0e0) * a - 379.0e0) / 12.0e0));
    xn = (((c5 / y + c4) / y + c3) / y + c2) / y + c1 + y;
    if (a > 1.0e0) return false;
    if (b > bmin[iop - 1]) return false;
    return true;
  };

  if (!chosen && a < 1.0e0) {
    // Initial approximation for a < 1.
    const double g = Xgamm(a + 1.0e0);
    // qg = q Gamma(a+1) and b = qg/a pick one of three starts. qg == 0 means q is too small to
    // use.
    const double qg = q * g;
    if (qg == 0.0e0) {
      x = xmax;
      ierr = -8;
      return;
    }
    const double b = qg / a;
    if (qg > 0.6e0 * a || ((a >= 0.30e0 || b < 0.35e0) && b >= 0.45e0)) {
      if (b * q > 1.e-8) {
        if (p > 0.9e0) {
          xn = std::exp((alnrel(-q) + gamln1(a)) / a);
        } else {
          xn = std::exp(std::log(p * g) / a);
        }
      } else {
        xn = std::exp(-(q / a + c));
      }
      if (xn == 0.0e0) {
        ierr = -3;
        return;
      }
      // Dividing by 1 - xn/(a+1) corrects the leading-term estimate.
      const double t = 0.5e0 + (0.5e0 - xn / (a + 1.0e0));
      xn /= t;
      iteration = p > 0.5e0 ? kUseQ : kUseP;
    } else if (a < 0.30e0 && b >= 0.35e0) {
      const double t = std::exp(-(b + c));
      const double u = t * std::exp(t);
      xn = t * std::exp(u);
      iteration = p > 0.5e0 ? kUseQ : kUseP;
    } else {
      if (b == 0.0e0) {
        x = xmax;
        ierr = -8;
        return;
      }
      const double y = -std::log(b);
      const double s = 0.5e0 + (0.5e0 - a);
      const double z = std::log(y);
      const double t = y - s * z;
      if (b >= 0.15e0) {
        xn = y - s * std::log(t) - std::log(1.0e0 + s / (t + 1.0e0));
      } else if (b > 0.01e0) {
        const double u = ((t + 2.0e0 * (3.0e0 - a)) * t + (2.0e0 - a) * (3.0e0 - a)) /
                         ((t + (5.0e0 - a)) * t + 2.0e0);
        xn = y - s * std::log(t) - std::log(u);
      } else if (tinyTail(y, s, z, b)) {
        x = xn;
        return;
      }
      iteration = kUseQ;
    }
  } else if (!chosen) {
    // Initial approximation for a > 1.
    const double w = q > 0.5e0 ? std::log(p) : std::log(q);
    const double t = std::sqrt(-(2.0e0 * w));
    double s = t - (((a3 * t + a2) * t + a1) * t + a0) / ((((b4 * t + b3) * t + b2) * t + b1) * t + 1.0e0);
    if (q > 0.5e0) s = -s;
    const double rta = std::sqrt(a);
    const double s2 = s * s;
    xn = a + s * rta + (s2 - 1.0e0) / 3.0e0 + s * (s2 - 7.0e0) / (36.0e0 * rta) -
         ((3.0e0 * s2 + 7.0e0) * s2 - 16.0e0) / (810.0e0 * a) +
         s * ((9.0e0 * s2 + 256.0e0) * s2 - 433.0e0) / (38880.0e0 * a * rta);
    // xn expands x around a in powers of s/sqrt(a), clipped at 0. For a >= amin (500 at iop 1) it
    // is accepted when |1 - x/a| <= dmin.
    xn = fifdmax1(xn, 0.0e0);
    if (a >= amin[iop - 1]) {
      x = xn;
      const double d = 0.5e0 + (0.5e0 - x / a);
      if (std::fabs(d) <= dmin[iop - 1]) return;
    }
    if (p > 0.5e0) {
      iteration = kUseQ;
      if (xn >= 3.0e0 * a) {
        // y = -(ln q + ln Gamma(a)). Large y uses tinyTail, whose return is ignored since a > 1.
        // Otherwise two fixed-point passes of x = y + (a-1) ln x - ln(1 - (a-1)/(x+1)) are
        // applied.
        const double y = -(w + gamln(a));
        const double d = fifdmax1(2.0e0, a * (a - 1.0e0));
        if (y >= ln10 * d) {
          const double s1 = 1.0e0 - a;
          const double z = std::log(y);
          tinyTail(y, s1, z, 0.0);
        } else {
          const double t1 = a - 1.0e0;
          xn = y + t1 * std::log(xn) - alnrel(-(t1 / (xn + 1.0e0)));
          xn = y + t1 * std::log(xn) - alnrel(-(t1 / (xn + 1.0e0)));
        }
      }
    } else {
      iteration = kUseP;
      const double ap1 = a + 1.0e0;
      if (xn <= 0.70e0 * ap1) {
        const double w1 = w + gamln(ap1);
        if (xn <= 0.15e0 * ap1) {
          const double ap2 = a + 2.0e0;
          const double ap3 = a + 3.0e0;
          // x is still 0 here, so the first pass gives exp(w1/a). Later passes add terms of 1 +
          // x/(a+1)(1 + x/(a+2)...).
          x = std::exp((w1 + x) / a);
          x = std::exp((w1 + x - std::log(1.0e0 + x / ap1 * (1.0e0 + x / ap2))) / a);
          x = std::exp((w1 + x - std::log(1.0e0 + x / ap1 * (1.0e0 + x / ap2))) / a);
          x = std::exp((w1 + x - std::log(1.0e0 + x / ap1 * (1.0e0 + x / ap2 * (1.0e0 + x / ap3)))) / a);
          xn = x;
          if (xn <= 1.e-2 * ap1) {
            // Very small x, below emin times a + 1, is accepted without iteration.
            if (xn <= emin[iop - 1] * ap1) return;
          } else {
            smallXSeries(w1, ap1);
          }
        } else {
          smallXSeries(w1, ap1);
        }
      }
    }
  }

  // Schroder iteration on p or on q.
  const bool useP = iteration == kUseP;
  const double target = useP ? p : q;
  // A target at or below 1e10 times the smallest normal is too small to iterate on.
  if (target <= 1.e10 * xmin) {
    x = xn;
    ierr = -8;
    return;
  }
  const double am1 = a - 0.5e0 - 0.5e0;
  for (;;) {
    if (a > amax) {
      const double d = 0.5e0 + (0.5e0 - xn / a);
      if (std::fabs(d) <= e2) {
        x = xn;
        ierr = -8;
        return;
      }
    }
    // ierr doubles as the step counter: 20 steps without convergence give -6.
    if (ierr >= 20) {
      ierr = -6;
      return;
    }
    ierr += 1;
    double pn = 0.0e0, qn = 0.0e0;
    gratio(a, xn, pn, qn, 0);
    // gratio's error value (pn > 1.5) or a saturated ratio stops the iteration.
    if (pn == 0.0e0 || qn == 0.0e0 || pn > 1.5e0) {
      x = xn;
      ierr = -8;
      return;
    }
    const double r = rcomp(a, xn);
    if (r == 0.0e0) {
      x = xn;
      ierr = -8;
      return;
    }
    // Since dP/dx = r/x, t is the relative Newton step x_new = xn (1 - t). For Q the residual's
    // sign is flipped.
    const double t = useP ? (pn - p) / r : (q - qn) / r;
    const double w = 0.5e0 * (am1 - xn);
    double d;
    // Small steps add the second-order Schroder term h = t (1 + w t), with w = (a - 1 - xn)/2.
    if (std::fabs(t) <= 0.1e0 && std::fabs(w * t) <= 0.1e0) {
      const double h = t * (1.0e0 + w * t);
      x = xn * (1.0e0 - h);
      if (!(x > 0.0e0)) {
        ierr = -7;
        return;
      }
      if (std::fabs(w) >= 1.0e0 && std::fabs(w) * t * t <= eps) return;
      d = std::fabs(h);
    } else {
      x = xn * (1.0e0 - t);
      if (!(x > 0.0e0)) {
        ierr = -7;
        return;
      }
      d = std::fabs(t);
    }
    xn = x;
    // Steps above tol (1e-5) continue and steps at or below eps return. In between, the residual
    // must also be within tol relative to the target.
    if (d > tol) continue;
    if (d <= eps) return;
    if (useP ? std::fabs(p - pn) <= tol * p : std::fabs(q - qn) <= tol * q) return;
  }
}

// Gamma distribution front end: which = 1 computes p and q, 2 computes x, 3 shape, 4 scale. The
// CDF is evaluated at x * scale. Failures leave status nonzero with bound set.
void cdfgam(int which, double& p, double& q, double& x, double& shape, double& scale, int& status,
            double& bound) {
  using namespace cdfdetail;
  status = 0;
  if (whichOff(which, 4, status, bound)) return;
  if (which != 1) {
    if (outside(2, p, 0.0, false, 1.0, false, status, bound)) return;
    if (outside(3, q, 0.0, true, 1.0, false, status, bound)) return;
  }
  if (which != 2 && outside(4, x, 0.0, false, HUGE_VAL, false, status, bound)) return;
  if (which == 4 && x == 0.0) {  // every scale gives p = 0 at x = 0: no scale to solve for
    status = -4;
    bound = 0.0;
    return;
  }
  if (which != 3 && outside(5, shape, 0.0, true, DBL_MAX, false, status, bound)) return;
  if (which != 4 && outside(6, scale, 0.0, true, DBL_MAX, false, status, bound)) return;
  if (which != 1 && sumOff(p, q, 3, status, bound)) return;

  if (which == 1) {
    double cum, ccum;
    cumgam(x * scale, shape, cum, ccum);
    p = cum;
    if (cum > 1.5e0) {  // the error value of the incomplete gamma ratio; q stays as it was
      status = 10;
      return;
    }
    q = ccum;
    return;
  }
  if (which == 2 || which == 4) {
    double xx;
    int ierr;
    // x0 = -1 lets gaminv choose its start. xx solves for x * scale, so x = xx/scale and scale =
    // xx/x.
    gaminv(shape, xx, -1.0e0, p, q, ierr);
    if (ierr < 0) {
      status = 10;
      return;
    }
    if (which == 2) {
      x = xx / scale;
    } else {
      const double s = xx / x;
      // A zero or underflowed quotient gives status 1 with bound 0, and an overflowing one status
      // 2 with bound DBL_MAX. The negated tests send NaN to status 1.
      if (!(s > 0.0e0)) {
        status = 1;
        bound = 0.0e0;
      } else if (!(s <= DBL_MAX)) {
        status = 2;
        bound = DBL_MAX;
      } else {
        scale = s;
      }
    }
    return;
  }
  // which 3: search for the shape.
  const bool qporq = p <= q;
  const double xscale = x * scale;
  const SearchSettings range{kZero, kInf, 0.5e0, 0.5e0, 5.0e0, kAtol, kTol};
  // Solves for the shape starting at 5. The callback fails on gratio's error value and otherwise
  // returns the residual on the smaller of p and q, which stays meaningful deep in a tail.
  searchReport(range, 5.0e0, shape,
               [&](double sh, double& fx) {
                 double cum, ccum;
                 cumgam(xscale, sh, cum, ccum);
                 if (cum > 1.5e0) return false;
                 fx = qporq ? cum - p : ccum - q;
                 return true;
               },
               status, bound);
}

}  // namespace pyxtar
