// Normal integral, normal quantile and the normal distribution routine.
#include <cfloat>
#include <cmath>

#include "numerics/cdflib.h"
#include "numerics/cdflib_search.h"

namespace pyxtar {

// Writes the lower tail of the standard normal at arg to result and the upper tail to ccum. It
// picks one of three rational approximations by |arg|: up to thrsh, up to root32, or beyond. Both
// outputs are always written, and either one below dmin becomes 0.
void cumnor(double arg, double& result, double& ccum) {
  static const double a[5] = {2.2352520354606839287e00, 1.6102823106855587881e02,
                              1.0676894854603709582e03, 1.8154981253343561249e04,
                              6.5682337918207449113e-2};
  static const double b[4] = {4.7202581904688241870e01, 9.7609855173777669322e02,
                              1.0260932208618978205e04, 4.5507789335026729956e04};
  static const double c[9] = {3.9894151208813466764e-1, 8.8831497943883759412e00,
                              9.3506656132177855979e01, 5.9727027639480026226e02,
                              2.4945375852903726711e03, 6.8481904505362823326e03,
                              1.1602651437647350124e04, 9.8427148383839780218e03,
                              1.0765576773720192317e-8};
  static const double d[8] = {2.2266688044328115691e01, 2.3538790178262499861e02,
                              1.5193775994075548050e03, 6.4855582982667607550e03,
                              1.8615571640885098091e04, 3.4900952721145977266e04,
                              3.8912003286093271411e04, 1.9685429676859990727e04};
  static const double p[6] = {2.1589853405795699e-1, 1.274011611602473639e-1, 2.2235277870649807e-2,
                              1.421619193227893466e-3, 2.9112874951168792e-5,
                              2.307344176494017303e-2};
  static const double q[5] = {1.28426009614491121e00, 4.68238212480865118e-1, 6.59881378689285515e-2,
                              3.78239633202758244e-3, 7.29751555083966205e-5};
  const double half = 0.5e0, one = 1.0e0, sixten = 1.60e0;
  const double sqrpi = 3.9894228040143267794e-1;
  const double thrsh = 0.66291e0, root32 = 5.656854248e0;
  const double eps = spmpar(1) * 0.5e0;
  const double dmin = spmpar(2);

  const double x = arg;
  const double y = std::fabs(x);
  if (y <= thrsh) {
    // Central range.
    double xsq = 0.0e0;
    // At or below eps, xsq stays 0, so every Horner step gives 0 and temp reduces to x * a[3] /
    // b[3].
    if (y > eps) xsq = x * x;
    double xnum = a[4] * xsq;
    double xden = xsq;
    for (int i = 0; i < 3; i++) {
      xnum = (xnum + a[i]) * xsq;
      xden = (xden + b[i]) * xsq;
    }
    const double temp = x * (xnum + a[3]) / (xden + b[3]);
    result = half + temp;
    ccum = half - temp;
  } else if (y <= root32) {
    // Middle range.
    double xnum = c[8] * y;
    double xden = y;
    // The ratio depends on y alone, so it is the same for x and -x; the swap below applies the
    // sign.
    for (int i = 0; i < 7; i++) {
      xnum = (xnum + c[i]) * y;
      xden = (xden + d[i]) * y;
    }
    result = (xnum + c[7]) / (xden + d[7]);
    // Since del = y*y - xsq*xsq, the two exponentials multiply to exp(-y*y/2) whatever fifdint
    // returns; the split only changes how the exponent is divided.
    const double xsq = fifdint(y * sixten) / sixten;
    const double del = (y - xsq) * (y + xsq);
    result = std::exp(-(xsq * xsq * half)) * std::exp(-(del * half)) * result;
    ccum = one - result;
    // The value so far is the tail beyond |x|. For positive x that is the upper tail, so it moves
    // to ccum and its complement goes to result.
    if (x > 0.0e0) {
      const double temp = result;
      result = ccum;
      ccum = temp;
    }
  } else {
    // Tails. Beyond the range of the split (|1.6 x| >= 2^31, infinities included) the exponentials
    // underflow anyway: the tail is 0.
    if (y * sixten >= 2147483648.0) {
      result = 0.0e0;
    } else {
      // The tail approximation runs in powers of 1/x², and (sqrpi - result) / y then scales it.
      const double xsq0 = one / (x * x);
      double xnum = p[5] * xsq0;
      double xden = xsq0;
      for (int i = 0; i < 4; i++) {
        xnum = (xnum + p[i]) * xsq0;
        xden = (xden + q[i]) * xsq0;
      }
      result = xsq0 * (xnum + p[4]) / (xden + q[4]);
      result = (sqrpi - result) / y;
      // Built from x rather than y. Only xsq*xsq and the difference of squares enter, so the sign
      // of x leaves the exponent unchanged.
      const double xsq = fifdint(x * sixten) / sixten;
      const double del = (x - xsq) * (x + xsq);
      result = std::exp(-(xsq * xsq * half)) * std::exp(-(del * half)) * result;
    }
    ccum = one - result;
    if (x > 0.0e0) {
      const double temp = result;
      result = ccum;
      ccum = temp;
    }
  }
  if (result < dmin) result = 0.0e0;
  if (ccum < dmin) ccum = 0.0e0;
}

// Horner evaluation of a[0] + a[1] x + ... + a[n-1] x^(n-1); n must be at least 1. For a = {1, 2,
// 3} and x = 2 the steps give 3, then 2 + 3*2 = 8, then 1 + 8*2 = 17.
double devlpl(const double a[], int n, double x) {
  double term = a[n - 1];
  for (int i = n - 2; i >= 0; i--) term = a[i] + term * x;
  return term;
}

// Works on the smaller tail z, takes y = sqrt(-2 ln z), adds a ratio of two quartics in y, and
// negates the result for p at or below one half. p must lie strictly inside (0, 1), since z = 0
// makes the logarithm infinite.
double stvaln(double p) {
  static const double xden[5] = {0.993484626060e-1, 0.588581570495e0, 0.531103462366e0,
                                 0.103537752850e0, 0.38560700634e-2};
  static const double xnum[5] = {-0.322232431088e0, -1.000000000000e0, -0.342242088547e0,
                                 -0.204231210245e-1, -0.453642210148e-4};
  double sign, z;
  if (p <= 0.5e0) {
    sign = -1.0e0;
    z = p;
  } else {
    sign = 1.0e0;
    z = 1.0e0 - p;
  }
  const double y = std::sqrt(-(2.0e0 * std::log(z)));
  const double value = y + devlpl(xnum, 5, y) / devlpl(xden, 5, y);
  return sign * value;
}

// Runs Newton steps on cumnor for the smaller of p and q, starting from stvaln; when q is the
// smaller, its quantile is negated. A non-finite xcur, or 100 steps without convergence, returns
// the starting value instead.
double dinvnr(double p, double q) {
  const int maxit = 100;
  const double eps = 1.0e-13;
  const double r2pi = 0.3989422804014326e0;
  const double nhalf = -0.5e0;
  const bool qporq = p <= q;
  const double pp = qporq ? p : q;
  // The quantile of a zero tail is infinite; of an even split, 0.
  if (pp <= 0.0e0) return qporq ? -HUGE_VAL : HUGE_VAL;
  const double strtx = stvaln(pp);
  double xcur = strtx;
  for (int i = 1; i <= maxit; i++) {
    double cum, ccum;
    cumnor(xcur, cum, ccum);
    // The denominator is the normal density at xcur, which is the slope of cum.
    const double dx = (cum - pp) / (r2pi * std::exp(nhalf * xcur * xcur));
    xcur -= dx;
    if (!std::isfinite(xcur)) break;
    // dx == 0 also ends the loop when xcur is 0, where the ratio is NaN.
    if (std::fabs(dx / xcur) < eps || dx == 0.0e0) return qporq ? xcur : -xcur;
  }
  return qporq ? strtx : -strtx;
}

// which picks the unknown: 1 gives p and q, 2 gives x, 3 gives mean and 4 gives sd. Only inputs in
// use are checked, as arguments 2 (p) to 6 (sd): p and q in (0, 1], x anything but NaN, mean
// finite, sd in (0, DBL_MAX], and p + q equal to one.
void cdfnor(int which, double& p, double& q, double& x, double& mean, double& sd, int& status,
            double& bound) {
  using namespace cdfdetail;
  status = 0;
  if (whichOff(which, 4, status, bound)) return;
  if (which != 1) {
    if (outside(2, p, 0.0, true, 1.0, false, status, bound)) return;
    if (outside(3, q, 0.0, true, 1.0, false, status, bound)) return;
  }
  if (which != 2 && outside(4, x, -HUGE_VAL, false, HUGE_VAL, false, status, bound)) return;
  if (which != 3 && outside(5, mean, -DBL_MAX, false, DBL_MAX, false, status, bound)) return;
  if (which != 4 && outside(6, sd, 0.0, true, DBL_MAX, false, status, bound)) return;
  if (which != 1 && sumOff(p, q, 3, status, bound)) return;

  if (which == 1) {
    const double z = (x - mean) / sd;
    cumnor(z, p, q);
    return;
  }
  // Every other case turns p and q into the standard quantile z once, then solves x = mean + sd z
  // for the unknown.
  const double z = dinvnr(p, q);
  if (which == 2) {
    x = sd * z + mean;
  } else if (which == 3) {
    mean = x - sd * z;
  } else {
    // sd must come out positive and finite; otherwise no sd reaches p.
    const double s = (x - mean) / z;
    // The negated test also rejects NaN, which arises when x equals mean and z is 0.
    if (!(s > 0.0e0)) {
      status = 1;
      bound = 0.0e0;
    } else if (!(s <= DBL_MAX)) {
      status = 2;
      bound = DBL_MAX;
    } else {
      sd = s;
    }
  }
}

}  // namespace pyxtar
