// Special functions and machine constants of the cumulative distribution library.
#include "numerics/cdflib.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace pyxtar {

// ---------------------------------------------------------------- machine constants and helpers

int ipmpar(int i) {
  // spmpar and exparg read entry 4 as the base, entry 8 as the digit count, and entries 9 and 10
  // as the lower and upper exponent limits. psi reads entry 3 directly as an integer bound.
  static const int imach[10] = {2, 31, 2147483647, 2, 24, -125, 128, 53, -1021, 1024};
  // An out-of-range index returns 0 instead of reading past the table.
  if (i < 1 || i > 10) return 0;
  return imach[i - 1];
}

// i <= 1 gives base^(1 - m), i == 2 gives the smallest normal value, and any i >= 3 gives the
// largest finite value. All three are built from ipmpar's table, not from <cfloat>.
double spmpar(int i) {
  const double b = ipmpar(4);
  const int m = ipmpar(8);
  if (i <= 1) return std::pow(b, 1 - m);  // 2^-52
  if (i == 2) {
    const int emin = ipmpar(9);
    const double binv = 1.0 / b;
    // With b = 2 and emin = -1021 this is 2^-1019 / 2^3 = 2^-1022.
    return std::pow(b, emin + 2) * binv * binv * binv;  // 2^-1022
  }
  const int emax = ipmpar(10);
  const double bm1 = std::pow(b, m - 1);
  // z = (b^m - 1) / b^m = 1 - b^-m. Multiplying by b^(emax-2) * b * b gives (1 - 2^-53) * 2^1024
  // without ever forming 2^1024, which would overflow to infinity.
  const double z = ((bm1 - 1.0) * b + (b - 1.0)) / (b * bm1);
  return z * std::pow(b, emax - 2) * b * b;  // largest double
}

double exparg(int l) {
  double lnb;
  switch (ipmpar(4)) {
    case 2: lnb = .69314718055995e0; break;
    case 8: lnb = 2.0794415416798e0; break;
    case 16: lnb = 2.7725887222398e0; break;
    default: lnb = std::log(static_cast<double>(ipmpar(4)));
  }
  if (l == 0) return 0.99999e0 * (ipmpar(10) * lnb);
  return 0.99999e0 * ((ipmpar(9) - 1) * lnb);
}

// Truncates toward zero. NaN maps to 0.0 instead of propagating.
double fifdint(double a) {
  if (std::isnan(a)) return 0.0;
  return std::trunc(a);
}

// Truncates toward zero and saturates at INT_MAX or INT_MIN, so the cast never receives an
// out-of-range value, which would be undefined behavior. NaN gives 0.
int fifidint(double a) {
  if (std::isnan(a)) return 0;
  if (a >= 2147483647.0) return INT_MAX;
  if (a <= -2147483648.0) return INT_MIN;
  return static_cast<int>(a);
}

// A NaN makes the comparison false, so fifdmax1 returns a and fifdmin1 returns b.
double fifdmax1(double a, double b) { return a < b ? b : a; }
double fifdmin1(double a, double b) { return a < b ? a : b; }
// The result has |mag| and the sign of sign. -0.0 counts as non-negative here, unlike
// std::copysign.
double fifdsign(double mag, double sign) {
  const double m = std::fabs(mag);
  return sign < 0.0 ? -m : m;
}
// A zero divisor yields 0. Otherwise % truncates, so the result takes the sign of a: fifmod(-3, 2)
// == -1.
long fifmod(long a, long b) { return b == 0 ? 0 : a % b; }

// ---------------------------------------------------------------- elementary accurate forms

double alnrel(double a) {
  // Computes ln(1 + a). For |a| <= 0.375 it uses ln(1 + a) = 2 atanh(t) with t = a / (a + 2),
  // written as 2 t times a rational function of t^2. This keeps full relative accuracy for tiny a,
  // where forming 1 + a would drop digits.
  const double p1 = -.129418923021993e+01, p2 = .405303492862024e+00, p3 = -.178874546012214e-01;
  const double q1 = -.162752256355323e+01, q2 = .747811014037616e+00, q3 = -.845104217945565e-01;
  if (std::fabs(a) <= 0.375e0) {
    const double t = a / (a + 2.0e0);
    const double t2 = t * t;
    const double w = (((p3 * t2 + p2) * t2 + p1) * t2 + 1.0e0) / (((q3 * t2 + q2) * t2 + q1) * t2 + 1.0e0);
    return 2.0e0 * t * w;
  }
  // Outside that range forming 1 + a costs little, so the plain logarithm is used. For a <= -1,
  // std::log gives -inf or NaN.
  const double x = 1.0e0 + a;
  return std::log(x);
}

namespace {
// The series shared by rlog and rlog1.
double rlogSeries(double u, double w1) {
  const double p0 = .333333333333333e+00, p1 = -.224696413112536e+00, p2 = .620886815375787e-02;
  const double q1 = -.127408923933623e+01, q2 = .354508718369557e+00;
  // r = u / (u + 2) maps the re-centred argument to a small value. The result is 2 r^2 (1/(1 - r)
  // - r w), with w a rational function of r^2, plus the offset w1 supplied by the caller's branch.
  const double r = u / (u + 2.0e0);
  const double t = r * r;
  const double w = ((p2 * t + p1) * t + p0) / ((q2 * t + q1) * t + 1.0e0);
  return 2.0e0 * t * (1.0e0 / (1.0e0 - r) - r * w) + w1;
}
constexpr double kRlogA = .566749439387324e-01;
constexpr double kRlogB = .456512608815524e-01;
}  // namespace

// Computes x - 1 - ln(x). Near x = 1 the two parts cancel, so that region goes through the series.
double rlog(double x) {
  if (x < 0.61e0 || x > 1.57e0) {
    const double r = x - 0.5e0 - 0.5e0;
    return r - std::log(x);
  }
  double u, w1;
  // The interval [0.61, 1.57] is split in three. [0.61, 0.82) is centred on 0.7, where u = (x -
  // 0.7)/0.7 is zero. (1.18, 1.57] is centred on 4/3, where u = 0.75 x - 1 is zero. The middle
  // part is centred on 1 and has no offset.
  if (x < 0.82e0) {
    u = (x - 0.7e0) / 0.7e0;
    w1 = kRlogA - u * 0.3e0;
  } else if (x > 1.18e0) {
    u = 0.75e0 * x - 1.e0;
    w1 = kRlogB + u / 3.0e0;
  } else {
    u = x - 0.5e0 - 0.5e0;
    w1 = 0.0e0;
  }
  return rlogSeries(u, w1);
}

// Computes x - ln(1 + x), i.e. rlog evaluated at 1 + x, with the same branches shifted by one. (x
// + 0.3)/0.7 equals ((1 + x) - 0.7)/0.7, and 0.75 x - 0.25 equals 0.75 (1 + x) - 1.
double rlog1(double x) {
  if (x < -0.39e0 || x > 0.57e0) {
    const double w = x + 0.5e0 + 0.5e0;
    return x - std::log(w);
  }
  double h, w1;
  if (x < -0.18e0) {
    h = (x + 0.3e0) / 0.7e0;
    w1 = kRlogA - h * 0.3e0;
  } else if (x > 0.18e0) {
    h = 0.75e0 * x - 0.25e0;
    w1 = kRlogB + h / 3.0e0;
  } else {
    h = x;
    w1 = 0.0e0;
  }
  return rlogSeries(h, w1);
}

// Computes e^x - 1. For |x| <= 0.15 a rational form avoids the cancellation in exp(x) - 1; beyond
// that e^x is formed and 1 is subtracted.
double rexp(double x) {
  const double p1 = .914041914819518e-09, p2 = .238082361044469e-01;
  const double q1 = -.499999999085958e+00, q2 = .107141568980644e+00, q3 = -.119041179760821e-01,
               q4 = .595130811860248e-03;
  if (std::fabs(x) <= 0.15e0) {
    return x * (((p2 * x + p1) * x + 1.0e0) / ((((q4 * x + q3) * x + q2) * x + q1) * x + 1.0e0));
  }
  const double w = std::exp(x);
  if (x > 0.0e0) return w * (0.5e0 + (0.5e0 - 1.0e0 / w));
  return w - 0.5e0 - 0.5e0;
}

// Computes exp(mu + x). A single exp of the sum is used only when mu is zero or opposite in sign
// to x and the sum keeps x's side of zero; every other case multiplies exp(mu) by exp(x). Example:
// mu = -2, x = 2.5 gives exp(0.5), while mu = -3, x = 2.5 gives exp(-3) * exp(2.5).
double esum(int mu, double x) {
  if (x > 0.0e0) {
    if (mu <= 0) {
      const double w = mu + x;
      if (w >= 0.0e0) return std::exp(w);
    }
  } else {
    if (mu >= 0) {
      const double w = mu + x;
      if (w <= 0.0e0) return std::exp(w);
    }
  }
  const double w = mu;
  return std::exp(w) * std::exp(x);
}

// ---------------------------------------------------------------- error function

namespace {
// Coefficient tables for erf1 and erfc1. A/B serve |x| <= 0.5, P/Q serve 0.5 < |x| <= 4, and R/S
// serve the tail in t = 1/x^2.
const double kErfA[5] = {.771058495001320e-04, -.133733772997339e-02, .323076579225834e-01,
                         .479137145607681e-01, .128379167095513e+00};
const double kErfB[3] = {.301048631703895e-02, .538971687740286e-01, .375795757275549e+00};
const double kErfP[8] = {-1.36864857382717e-07, 5.64195517478974e-01, 7.21175825088309e+00,
                         4.31622272220567e+01,  1.52989285046940e+02, 3.39320816734344e+02,
                         4.51918953711873e+02,  3.00459261020162e+02};
const double kErfQ[8] = {1.00000000000000e+00, 1.27827273196294e+01, 7.70001529352295e+01,
                         2.77585444743988e+02, 6.38980264465631e+02, 9.31354094850610e+02,
                         7.90950925327898e+02, 3.00459260956983e+02};
const double kErfR[5] = {2.10144126479064e+00, 2.62370141675169e+01, 2.13688200555087e+01,
                         4.65807828718470e+00, 2.82094791773523e-01};
const double kErfS[4] = {9.41537750555460e+01, 1.87114811799590e+02, 9.90191814623914e+01,
                         1.80124575948747e+01};
constexpr double kErfC = .564189583547756e0;

double erfSmallRatio(double t) {
  const double* a = kErfA;
  const double* b = kErfB;
  const double top = (((a[0] * t + a[1]) * t + a[2]) * t + a[3]) * t + a[4] + 1.0e0;
  const double bot = ((b[0] * t + b[1]) * t + b[2]) * t + 1.0e0;
  return top / bot;
}
// erfc(|x|) = exp(-x^2) times this ratio for 0.5 < |x| <= 4. Both erf1 and erfc1 rely on that
// product.
double erfMidRatio(double ax) {
  const double* p = kErfP;
  const double* q = kErfQ;
  const double top =
      ((((((p[0] * ax + p[1]) * ax + p[2]) * ax + p[3]) * ax + p[4]) * ax + p[5]) * ax + p[6]) * ax + p[7];
  const double bot =
      ((((((q[0] * ax + q[1]) * ax + q[2]) * ax + q[3]) * ax + q[4]) * ax + q[5]) * ax + q[6]) * ax + q[7];
  return top / bot;
}
// R(t) / S(t) with t = 1/x^2.
double erfTailRatio(double t) {
  const double* r = kErfR;
  const double* s = kErfS;
  const double top = (((r[0] * t + r[1]) * t + r[2]) * t + r[3]) * t + r[4];
  const double bot = (((s[0] * t + s[1]) * t + s[2]) * t + s[3]) * t + 1.0e0;
  return top / bot;
}
}  // namespace

double erf1(double x) {
  const double ax = std::fabs(x);
  // x times a function of x^2 is already odd, so the sign needs no separate handling.
  if (ax <= 0.5e0) return x * erfSmallRatio(x * x);
  double value;
  if (ax <= 4.0e0) {
    // 0.5 + (0.5 - v) is this library's spelling of 1 - v. Here it gives erf(|x|), and the sign is
    // restored on return.
    value = 0.5e0 + (0.5e0 - std::exp(-(x * x)) * erfMidRatio(ax));
  } else if (ax < 5.8e0) {
    const double x2 = x * x;
    const double t = 1.0e0 / x2;
    // Tail form: erfc(|x|) = exp(-x^2) (kErfC - R(t)/(S(t) x^2)) / |x|.
    value = (kErfC - erfTailRatio(t) / x2) / ax;
    value = 0.5e0 + (0.5e0 - std::exp(-x2) * value);
  } else {
    // From |x| = 5.8 on the result is exactly ±1.
    value = 1.0e0;
  }
  return x < 0.0e0 ? -value : value;
}

// Computes erfc(x) when ind == 0, and exp(x^2) erfc(x) for any other ind. The scaled form stays
// representable where erfc itself underflows.
double erfc1(int ind, double x) {
  const double ax = std::fabs(x);
  if (ax <= 0.5e0) {
    const double t = x * x;
    double value = 0.5e0 + (0.5e0 - x * erfSmallRatio(t));
    if (ind != 0) value *= std::exp(t);
    return value;
  }
  double value;
  if (ax <= 4.0e0) {
    value = erfMidRatio(ax);
  } else {
    // For x <= -5.6, erfc is taken as 2. The scaled value 2 exp(x^2) can overflow to infinity for
    // large |x|.
    if (x <= -5.6e0) {
      if (ind != 0) return 2.0e0 * std::exp(x * x);
      return 2.0e0;
    }
    // Unscaled results become 0 once x^2 exceeds -exparg(1) ≈ 708.39, i.e. x > about 26.6. The x >
    // 100 test short-circuits the squaring.
    if (ind == 0 && (x > 100.0e0 || x * x > -exparg(1))) return 0.0e0;
    const double t = (1.0e0 / x) * (1.0e0 / x);
    value = (kErfC - t * erfTailRatio(t)) / ax;
  }
  if (ind != 0) {
    // Scaled reflection for negative x: exp(x^2) erfc(x) = 2 exp(x^2) - exp(x^2) erfc(|x|).
    if (x < 0.0e0) value = 2.0e0 * std::exp(x * x) - value;
    return value;
  }
  const double w = x * x;
  const double t = w;
  const double e = w - t;
  value = (0.5e0 + (0.5e0 - e)) * std::exp(-t) * value;
  // Reflection erfc(x) = 2 - erfc(|x|) for x < 0.
  if (x < 0.0e0) value = 2.0e0 - value;
  return value;
}

// ---------------------------------------------------------------- gamma function family

double gamln1(double a) {
  // Computes ln Gamma(1 + a) as a times a rational function. Below 0.6 the function is in a; above
  // it is in x = a - 1. The factor makes the result exactly 0 at a = 0 and a = 1, where Gamma(1 +
  // a) = 1.
  const double p0 = .577215664901533e+00, p1 = .844203922187225e+00, p2 = -.168860593646662e+00,
               p3 = -.780427615533591e+00, p4 = -.402055799310489e+00, p5 = -.673562214325671e-01,
               p6 = -.271935708322958e-02;
  const double q1 = .288743195473681e+01, q2 = .312755088914843e+01, q3 = .156875193295039e+01,
               q4 = .361951990101499e+00, q5 = .325038868253937e-01, q6 = .667465618796164e-03;
  const double r0 = .422784335098467e+00, r1 = .848044614534529e+00, r2 = .565221050691933e+00,
               r3 = .156513060486551e+00, r4 = .170502484022650e-01, r5 = .497958207639485e-03;
  const double s1 = .124313399877507e+01, s2 = .548042109832463e+00, s3 = .101552187439830e+00,
               s4 = .713309612391000e-02, s5 = .116165475989616e-03;
  if (a < 0.6e0) {
    const double w = ((((((p6 * a + p5) * a + p4) * a + p3) * a + p2) * a + p1) * a + p0) /
                     ((((((q6 * a + q5) * a + q4) * a + q3) * a + q2) * a + q1) * a + 1.0e0);
    return -(a * w);
  }
  const double x = a - 0.5e0 - 0.5e0;
  const double w = (((((r5 * x + r4) * x + r3) * x + r2) * x + r1) * x + r0) /
                   (((((s5 * x + s4) * x + s3) * x + s2) * x + s1) * x + 1.0e0);
  return x * w;
}

// Computes 1/Gamma(a + 1) - 1. gratio builds r = a x^a e^-x (1 + gam1(a)) and documents r as
// exp(-x) x^a / Gamma(a), which requires exactly this.
double gam1(double a) {
  const double s1 = .273076135303957e+00, s2 = .559398236957378e-01;
  const double p[7] = {.577215664901533e+00, -.409078193005776e+00, -.230975380857675e+00,
                       .597275330452234e-01, .766968181649490e-02,  -.514889771323592e-02,
                       .589597428611429e-03};
  const double q[5] = {.100000000000000e+01, .427569613095214e+00, .158451672430138e+00,
                       .261132021441447e-01, .423244297896961e-02};
  const double r[9] = {-.422784335098468e+00, -.771330383816272e+00, -.244757765222226e+00,
                       .118378989872749e+00,  .930357293360349e-03,  -.118290993445146e-01,
                       .223047661158249e-02,  .266505979058923e-03,  -.132674909766242e-03};
  double t = a;
  const double d = a - 0.5e0;
  // t is a for a <= 0.5 and a - 1 otherwise, so both rational forms are evaluated near 0. a = 0
  // and a = 1 both give t = 0 and the exact result 0.
  if (d > 0.0e0) t = d - 0.5e0;
  if (t == 0.0e0) return 0.0e0;
  // Positive t uses the P/Q form and negative t the R/S form. Each is then rescaled by a or by t /
  // a, depending on which side of 0.5 the argument a lies.
  if (t > 0.0e0) {
    const double top = (((((p[6] * t + p[5]) * t + p[4]) * t + p[3]) * t + p[2]) * t + p[1]) * t + p[0];
    const double bot = (((q[4] * t + q[3]) * t + q[2]) * t + q[1]) * t + 1.0e0;
    const double w = top / bot;
    if (d <= 0.0e0) return a * w;
    return t / a * (w - 0.5e0 - 0.5e0);
  }
  const double top =
      (((((((r[8] * t + r[7]) * t + r[6]) * t + r[5]) * t + r[4]) * t + r[3]) * t + r[2]) * t + r[1]) * t +
      r[0];
  const double bot = (s2 * t + s1) * t + 1.0e0;
  const double w = top / bot;
  if (d <= 0.0e0) return a * (w + 0.5e0 + 0.5e0);
  return t * w / a;
}

// Computes ln Gamma(a) for positive a. gamln1 covers small a, factors are peeled off down to
// gamln1's range below 10, and a Stirling-type series covers 10 and up.
double gamln(double a) {
  const double c0 = .833333333333333e-01, c1 = -.277777777760991e-02, c2 = .793650666825390e-03,
               c3 = -.595202931351870e-03, c4 = .837308034031215e-03, c5 = -.165322962780713e-02;
  const double d = .418938533204673e0;
  // Uses Gamma(a) = Gamma(1 + a) / a.
  if (a <= 0.8e0) return gamln1(a) - std::log(a);
  if (a <= 2.25e0) {
    const double t = a - 0.5e0 - 0.5e0;
    return gamln1(t);
  }
  if (a < 10.0e0) {
    // Example a = 5.5: n = 4, so t steps through 4.5, 3.5, 2.5, 1.5 and w = 4.5·3.5·2.5·1.5 ≈
    // 59.06. gamln1(0.5) supplies ln Gamma(1.5).
    const int n = static_cast<int>(a - 1.25e0);
    double t = a;
    double w = 1.0e0;
    for (int i = 1; i <= n; i++) {
      t -= 1.0e0;
      w = t * w;
    }
    return gamln1(t - 1.0e0) + std::log(w);
  }
  // Taking the product of reciprocals keeps a*a from overflowing for huge a.
  const double t = (1.0e0 / a) * (1.0e0 / a);
  const double w = (((((c5 * t + c4) * t + c3) * t + c2) * t + c1) * t + c0) / a;
  return d + w + (a - 0.5e0) * (std::log(a) - 1.0e0);
}

// Computes Gamma(a). It returns 0 for NaN, for non-positive integers, for |a| >= 1000 and whenever
// the result would overflow; 0 is never a true Gamma value.
double Xgamm(double a) {
  const double d = .41893853320467274178e0;
  const double pi = 3.1415926535898e0;
  const double r1 = .820756370353826e-03, r2 = -.595156336428591e-03, r3 = .793650663183693e-03,
               r4 = -.277777777770481e-02, r5 = .833333333333333e-01;
  const double p[7] = {.539637273585445e-03, .261939260042690e-02, .204493667594920e-01,
                       .730981088720487e-01, .279648642639792e+00, .553413866010467e+00, 1.0e0};
  const double q[7] = {-.832979206704073e-03, .470059485860584e-02, .225211131035340e-01,
                       -.170458969313360e+00, -.567902761974940e-01, .113062953091122e+01, 1.0e0};
  if (std::isnan(a)) return 0.0e0;
  double x = a;
  if (std::fabs(a) < 15.0e0) {
    // Reduce to Gamma(1 + x), 0 <= x < 1, with the product t of the steps.
    double t = 1.0e0;
    // Example a = 3.7: m = 2, so t = 2.7·1.7 and x ends at 0.7. The result is Gamma(1.7)·2.7·1.7 =
    // Gamma(3.7).
    int m = fifidint(a) - 1;
    if (m >= 0) {
      for (int j = 1; j <= m; j++) {
        x -= 1.0e0;
        t = x * t;
      }
      x -= 1.0e0;
    } else {
      // Example a = -1.5: m becomes 1, and t = (-1.5)(-0.5)(0.5) = 0.375 with x = 0.5. The result
      // is Gamma(1.5)/0.375 ≈ 2.363.
      t = a;
      if (a <= 0.0e0) {
        m = -m - 1;
        for (int j = 1; j <= m; j++) {
          x += 1.0e0;
          t = x * t;
        }
        x += (0.5e0 + 0.5e0);
        t = x * t;
        // A non-positive integer drives a factor to zero (a = -2 gives -2, -1, 0), which is a
        // pole.
        if (t == 0.0e0) return 0.0e0;
      }
      // When |t| times the largest double is about 1 or less, 1/t would not be finite, so 0 is
      // returned instead.
      if (std::fabs(t) < 1.e-30) {
        if (std::fabs(t) * spmpar(3) <= 1.0001e0) return 0.0e0;
        return 1.0e0 / t;
      }
    }
    double top = p[0];
    double bot = q[0];
    // Horner evaluation of the reduced ratio. p[6] and q[6] are 1, so at x = 0 it equals Gamma(1)
    // = 1.
    for (int i = 1; i < 7; i++) {
      top = p[i] + x * top;
      bot = q[i] + x * bot;
    }
    const double g = top / bot;
    // For a < 1 the product t was built upward from a, so dividing by it recovers Gamma(a).
    if (a < 1.0e0) return g / t;
    return g * t;
  }
  if (std::fabs(a) >= 1.e3) return 0.0e0;
  double s = 0.0e0;
  if (a <= 0.0e0) {
    x = -a;
    const double n = std::trunc(x);
    double t = x - n;
    // sin(pi t) equals sin(pi (1 - t)), so folding t above 0.9 leaves s unchanged.
    if (t > 0.9e0) t = 1.0e0 - t;
    s = std::sin(pi * t) / pi;
    // Gamma's sign alternates between negative integers. For a = -15.5, n = 15 is odd and s stays
    // positive, matching Gamma's sign on (-16, -15).
    if (fifmod(static_cast<long>(n), 2) == 0) s = -s;
    if (s == 0.0e0) return 0.0e0;
  }
  const double t = (1.0e0 / x) * (1.0e0 / x);
  double g = ((((r1 * t + r2) * t + r3) * t + r4) * t + r5) / x;
  const double lnx = std::log(x);
  g = d + g + (x - 0.5e0) * (lnx - 1.e0);
  // exp(g) is formed only when g is under 0.99999 * exparg(0), so it cannot overflow.
  if (g > 0.99999e0 * exparg(0)) return 0.0e0;
  double result = std::exp(g);
  // Here result is Gamma(x) with x = -a, and Gamma(a) = 1 / (x Gamma(x) s) by reflection, with s
  // already signed.
  if (a < 0.0e0) result = 1.0e0 / (result * s) / x;
  return result;
}

// Computes ln Gamma(a + b) with x = a + b - 2. The three forms are ln Gamma(2 + x), then ln
// Gamma(1 + x) + ln(1 + x), then ln Gamma(x) + ln(x (1 + x)); all are the same value.
double gsumln(double a, double b) {
  const double x = a + b - 2.e0;
  if (x <= 0.25e0) return gamln1(1.0e0 + x);
  if (x <= 1.25e0) return gamln1(x) + alnrel(x);
  return gamln1(x - 1.0e0) + std::log(x * (1.0e0 + x));
}

namespace {
constexpr double kC0 = .833333333333333e-01, kC1 = -.277777777760991e-02, kC2 = .793650666825390e-03,
                 kC3 = -.595202931351870e-03, kC4 = .837308034031215e-03, kC5 = -.165322962780713e-02;

// (c/b) * the series of algdiv and bcorr in t = 1/b^2 with s_n built from x.
double stirlingDiffSeries(double x, double c, double b) {
  // The nested recurrence builds s_n = 1 + x + ... + x^(n-1). For example s3 = 1 + x + x^2 and s5
  // = 1 + x + x^2 + x^3 + x^4.
  const double x2 = x * x;
  const double s3 = 1.0e0 + (x + x2);
  const double s5 = 1.0e0 + (x + x2 * s3);
  const double s7 = 1.0e0 + (x + x2 * s5);
  const double s9 = 1.0e0 + (x + x2 * s7);
  const double s11 = 1.0e0 + (x + x2 * s9);
  const double t = (1.0e0 / b) * (1.0e0 / b);
  double w = ((((kC5 * s11 * t + kC4 * s9) * t + kC3 * s7) * t + kC2 * s5) * t + kC1 * s3) * t + kC0;
  w *= (c / b);
  return w;
}
}  // namespace

// Computes ln(Gamma(b) / Gamma(a + b)); betaln's use of gamln(a) + algdiv(a, b) as ln B(a, b)
// requires this. Both branches keep h <= 1. d equals a + b - 0.5 either way, grouped so that the
// larger argument is added first.
double algdiv(double a, double b) {
  double h, c, x, d;
  if (a > b) {
    h = b / a;
    c = 1.0e0 / (1.0e0 + h);
    x = h / (1.0e0 + h);
    d = a + (b - 0.5e0);
  } else {
    h = a / b;
    c = h / (1.0e0 + h);
    x = 1.0e0 / (1.0e0 + h);
    d = b + (a - 0.5e0);
  }
  const double w = stirlingDiffSeries(x, c, b);
  const double u = d * alnrel(a / b);
  const double v = a * (std::log(b) - 1.0e0);
  // Both u and v are subtracted; the smaller one goes first.
  if (u > v) return w - v - u;
  return w - u - v;
}

// Orders the pair into a <= b. It adds the c_n series at 1/a to stirlingDiffSeries at b, so
// swapping a0 and b0 gives the same result.
double bcorr(double a0, double b0) {
  const double a = fifdmin1(a0, b0);
  const double b = fifdmax1(a0, b0);
  const double h = a / b;
  const double c = h / (1.0e0 + h);
  const double x = 1.0e0 / (1.0e0 + h);
  const double w = stirlingDiffSeries(x, c, b);
  const double t = (1.0e0 / a) * (1.0e0 / a);
  return (((((kC5 * t + kC4) * t + kC3) * t + kC2) * t + kC1) * t + kC0) / a + w;
}

// Computes ln B(a0, b0) with a = min and b = max. Both >= 8 uses the bcorr expansion, and a < 1
// uses gamln and algdiv. Moderate values use B(a, b) = (a - 1)/(a + b - 1) B(a - 1, b), or the
// same in b, collecting the factors in w and z before the log.
double betaln(double a0, double b0) {
  const double e = .918938533204673e0;
  double a = fifdmin1(a0, b0);
  double b = fifdmax1(a0, b0);
  if (a >= 8.0e0) {
    const double w = bcorr(a, b);
    const double h = a / b;
    const double c = h / (1.0e0 + h);
    const double u = -((a - 0.5e0) * std::log(c));
    const double v = b * alnrel(h);
    // u and v are again subtracted smaller-first.
    if (u > v) return -(0.5e0 * std::log(b)) + e + w - v - u;
    return -(0.5e0 * std::log(b)) + e + w - u - v;
  }
  if (a < 1.0e0) {
    if (b < 8.0e0) return gamln(a) + (gamln(b) - gamln(a + b));
    return gamln(a) + algdiv(a, b);
  }
  double w = 0.0e0;
  if (a <= 2.0e0) {
    if (b <= 2.0e0) return gamln(a) + gamln(b) - gsumln(a, b);
    if (b >= 8.0e0) return gamln(a) + algdiv(a, b);
  } else {
    // 2 < a < 8
    if (b > 1000.0e0) {
      const int n = static_cast<int>(a - 1.0e0);
      w = 1.0e0;
      for (int i = 1; i <= n; i++) {
        a -= 1.0e0;
        // a/(1 + a/b) equals b · a/(a + b). The n extra factors of b are removed by the - n ln b
        // term.
        w *= (a / (1.0e0 + a / b));
      }
      return std::log(w) - n * std::log(b) + (gamln(a) + algdiv(a, b));
    }
    const int n = static_cast<int>(a - 1.0e0);
    w = 1.0e0;
    for (int i = 1; i <= n; i++) {
      a -= 1.0e0;
      const double h = a / b;
      w *= (h / (1.0e0 + h));
    }
    w = std::log(w);
    if (b >= 8.0e0) return w + gamln(a) + algdiv(a, b);
  }
  // Reduction of b, 2 < b < 8.
  const int n = static_cast<int>(b - 1.0e0);
  // Example a = 1.5, b = 4.5: n = 3 and z = (3.5/5)(2.5/4)(1.5/3), which leaves B(1.5, 1.5) for
  // the gamln terms.
  double z = 1.0e0;
  for (int i = 1; i <= n; i++) {
    b -= 1.0e0;
    z *= (b / (a + b));
  }
  return w + std::log(z) + (gamln(a) + (gamln(b) - gsumln(a, b)));
}

// ---------------------------------------------------------------- digamma

double psi(double xx) {
  // Computes digamma psi(xx). NaN, zero and non-positive integers return 0, as do x < 0.5 with |x|
  // >= xmax1. Arguments below 0.5 are reflected, and aug carries the reflection term.
  const double piov4 = .785398163397448e0;
  const double dx0 = 1.461632144968362341262659542325721325e0;
  const double p1[7] = {.895385022981970e-02, .477762828042627e+01, .142441585084029e+03,
                        .118645200713425e+04, .363351846806499e+04, .413810161269013e+04,
                        .130560269827897e+04};
  const double q1[6] = {.448452573429826e+02, .520752771467162e+03, .221000799247830e+04,
                        .364127349079381e+04, .190831076596300e+04, .691091682714533e-05};
  const double p2[4] = {-.212940445131011e+01, -.701677227766759e+01, -.448616543918019e+01,
                        -.648157123766197e+00};
  const double q2[4] = {.322703493791143e+02, .892920700481861e+02, .546117738103215e+02,
                        .777788548522962e+01};
  if (std::isnan(xx)) return 0.0e0;
  // xmax1 = min(2147483647, 2^52) = 2147483647 with this table. It bounds the int conversions
  // below and the asymptotic branch.
  const double xmax1 = fifdmin1(static_cast<double>(ipmpar(3)), 1.0e0 / spmpar(1));
  const double xsmall = 1.e-9;
  double x = xx;
  double aug = 0.0e0;
  if (x < 0.5e0) {
    // Reflection: psi(1 - x) = psi(x) + pi cot(pi x).
    if (std::fabs(x) <= xsmall) {
      if (x == 0.0e0) return 0.0e0;
      // Near zero, -pi cot(pi x) ≈ -1/x.
      aug = -(1.0e0 / x);
    } else {
      double w = -x;
      double sgn = piov4;
      if (w <= 0.0e0) {
        w = -w;
        sgn = -sgn;
      }
      if (w >= xmax1) return 0.0e0;
      // sgn starts at pi/4, so sgn * 4 is ±pi. The fractional part is split into quarter periods
      // nq and a remainder reflected into z in [0, pi/4]. Example x = -0.3: nq = 1, w = 0.8, z =
      // 0.2 pi, and aug = pi tan(0.2 pi) ≈ 2.282 = -pi cot(-0.3 pi).
      int nq = static_cast<int>(w);
      w -= static_cast<double>(nq);
      nq = static_cast<int>(w * 4.0e0);
      w = 4.0e0 * (w - static_cast<double>(nq) * .25e0);
      int n = nq / 2;
      if (n + n != nq) w = 1.0e0 - w;
      const double z = piov4 * w;
      int m = n / 2;
      if (m + m != n) sgn = -sgn;
      n = (nq + 1) / 2;
      m = n / 2;
      m += m;
      if (m == n) {
        if (z == 0.0e0) return 0.0e0;
        aug = sgn * (std::cos(z) / std::sin(z) * 4.0e0);
      } else {
        aug = sgn * (std::sin(z) / std::cos(z) * 4.0e0);
      }
    }
    // After reflection x exceeds 0.5.
    x = 1.0e0 - x;
  }
  // The factor x - dx0 makes the result exactly zero at dx0.
  if (x <= 3.0e0) {
    double den = x;
    double upper = p1[0] * x;
    for (int i = 1; i <= 5; i++) {
      den = (den + q1[i - 1]) * x;
      upper = (upper + p1[i]) * x;
    }
    den = (upper + p1[6]) / (den + q1[5]);
    const double xmx0 = x - dx0;
    return den * xmx0 + aug;
  }
  // Below xmax1 the asymptotic series in 1/x^2 and -0.5/x are added to ln x. At or beyond xmax1
  // only ln x remains.
  if (x < xmax1) {
    const double w = 1.0e0 / (x * x);
    double den = w;
    double upper = p2[0] * w;
    for (int i = 1; i <= 3; i++) {
      den = (den + q2[i - 1]) * w;
      upper = (upper + p2[i]) * w;
    }
    aug = upper / (den + q2[3]) - 0.5e0 / x + aug;
  }
  return aug + std::log(x);
}

}  // namespace pyxtar
