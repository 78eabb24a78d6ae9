// Argument checks, the bracketing search and the zero finder of the distribution routines.
#include "numerics/cdflib_search.h"

#include <cmath>
#include <cstdio>

#include "numerics/cdflib.h"

namespace pyxtar::cdfdetail {

namespace {
// Generous caps; the bracketing needs at most a few hundred steps over [1e-100, 1e100] and the zero
// finder converges within a few hundred evaluations even where it bisects.
constexpr int kMaxBracketSteps = 5000;
constexpr int kMaxZeroSteps = 5000;
}  // namespace

// NaN is tested first because every comparison with it is false, so it would pass both range
// tests. An open end also rejects v equal to that end.
bool outside(int k, double v, double lo, bool loOpen, double hi, bool hiOpen, int& status,
             double& bound) {
  if (std::isnan(v)) {
    status = -k;
    bound = 0.0;
    return true;
  }
  if (v < lo || (loOpen && v == lo)) {
    status = -k;
    bound = lo;
    return true;
  }
  if (v > hi || (hiOpen && v == hi)) {
    status = -k;
    bound = hi;
    return true;
  }
  return false;
}

// The sum passes when it lies within three times spmpar(1) of one. For example, p = 0.3 and q =
// 0.6 fail with bound 1; bound is 0 only for a negative sum.
bool sumOff(double p, double q, int code, int& status, double& bound) {
  const double pq = p + q;
  if (std::fabs(pq - 0.5e0 - 0.5e0) > 3.0e0 * spmpar(1)) {
    bound = pq < 0.0e0 ? 0.0e0 : 1.0e0;
    status = code;
    return true;
  }
  return false;
}

// bound is the nearer allowed value: which = 0 gives 1, and which = 5 with largest 4 gives 4.
bool whichOff(int which, int largest, int& status, double& bound) {
  if (which < 1 || which > largest) {
    bound = which < 1 ? 1.0e0 : static_cast<double>(largest);
    status = -1;
    return true;
  }
  return false;
}

// Equal strict signs at both ends mean no bracket: qhi says both values are above zero, and qleft
// says |f| is larger at xhi. Otherwise b and c keep the sign change between them, and a and d are
// the two previous iterates.
int dzror(double xxlo, double xxhi, double abstol, double reltol, const SearchFunction& f,
          double& xout, bool& qleft, bool& qhi) {
  auto ftol = [&](double zx) { return 0.5e0 * fifdmax1(abstol, reltol * std::fabs(zx)); };
  double xlo = xxlo;
  double b = xlo;
  double fb, fx;
  if (!f(b, fb)) return kSearchAbandoned;
  xlo = xxhi;
  double a = xlo;
  if (!f(a, fx)) return kSearchAbandoned;
  if (fb < 0.0e0 && fx < 0.0e0) {
    qleft = fx < fb;
    qhi = false;
    xout = xlo;
    return kSearchNoBracket;
  }
  if (fb > 0.0e0 && fx > 0.0e0) {
    qleft = fx > fb;
    qhi = true;
    xout = xlo;
    return kSearchNoBracket;
  }
  double fa = fx;
  bool first = true;
  double c = a, fc = fa, d = 0.0, fd = 0.0;
  int ext = 0;
  for (int step = 0;; step++) {
    if (step > kMaxZeroSteps) return kSearchNoConvergence;
    // Keeps |f(b)| no larger than |f(c)| by exchanging b and c; a takes the old b.
    if (std::fabs(fc) < std::fabs(fb)) {
      if (c != a) {
        d = a;
        fd = fa;
      }
      a = b;
      fa = fb;
      xlo = c;
      b = xlo;
      fb = fc;
      c = a;
      fc = fa;
    }
    double tol = ftol(xlo);
    const double m = (c + b) * .5e0;
    const double mb = m - b;
    // Stops once the midpoint is within tol of b; the negated test also stops on NaN.
    if (!(std::fabs(mb) > tol)) break;
    double w;
    // ext counts steps in which c stayed put and no bisection was taken. Past three it forces a
    // bisection, and at exactly three it doubles p.
    if (ext > 3) {
      w = mb;
    } else {
      tol = fifdsign(tol, mb);
      double p = (b - a) * fb;
      double q;
      if (first) {
        q = fa - fb;
        first = false;
      } else {
        const double fdb = (fd - fb) / (d - b);
        const double fda = (fd - fa) / (d - a);
        p = fda * p;
        q = fdb * fa - fda * fb;
      }
      if (p < 0.0e0) {
        p = -p;
        q = -q;
      }
      if (ext == 3) p *= 2.0e0;
      // Steps by at least tol toward the midpoint when the interpolated step is zero or shorter
      // than tol. It uses p/q when that falls short of the midpoint, and bisection otherwise.
      if (p * 1.0e0 == 0.0e0 || p <= q * tol) {
        w = tol;
      } else if (p < mb * q) {
        w = p / q;
      } else {
        w = mb;
      }
    }
    d = a;
    fd = fa;
    a = b;
    fa = fb;
    b += w;
    xlo = b;
    if (!f(b, fb)) return kSearchAbandoned;
    if (std::isnan(fb)) return kSearchNoConvergence;
    // A new value with the sign of fc, or zero, puts the sign change between a and b, so c moves
    // to a and ext restarts.
    if (fc * fb >= 0.0e0) {
      c = a;
      fc = fa;
      ext = 0;
      continue;
    }
    if (w == mb) {
      ext = 0;
    } else {
      ext += 1;
    }
  }
  xout = xlo;
  // If the final b and c no longer straddle zero, the result is reported as no bracket with both
  // flags false.
  const bool qrzero = (fc >= 0.0e0 && fb <= 0.0e0) || (fc < 0.0e0 && fb >= 0.0e0);
  if (!qrzero) {
    qleft = false;
    qhi = false;
    return kSearchNoBracket;
  }
  return kSearchDone;
}

// Evaluates f at small and big to learn whether f rises, and fails early when the whole range has
// no sign change. It then steps from x toward the zero, starting with max(absstp, relstp |x|) and
// multiplying by stpmul, clamped to [small, big], and hands the bracket to dzror.
int dinvr(const SearchSettings& s, double& x, const SearchFunction& f, bool& qleft, bool& qhi) {
  if (!(s.small <= x && x <= s.big)) {
    // The classic stop message, on the error stream; the caller gets an error status instead of
    // the process ending.
    std::fprintf(stderr, "%s\n", " SMALL, X, BIG not monotone in INVR");
    return kSearchBadStart;
  }
  const double xsave = x;
  double fsmall, fbig, yy;
  x = s.small;
  if (!f(x, fsmall)) return kSearchAbandoned;
  x = s.big;
  if (!f(x, fbig)) return kSearchAbandoned;
  if (std::isnan(fsmall) || std::isnan(fbig)) return kSearchNoConvergence;
  const bool qincr = fbig > fsmall;
  if (qincr) {
    if (fsmall > 0.0e0) {
      qleft = qhi = true;
      return kSearchNoBracket;
    }
    if (fbig < 0.0e0) {
      qleft = qhi = false;
      return kSearchNoBracket;
    }
  } else {
    if (fsmall < 0.0e0) {
      qleft = true;
      qhi = false;
      return kSearchNoBracket;
    }
    if (fbig > 0.0e0) {
      qleft = false;
      qhi = true;
      return kSearchNoBracket;
    }
  }
  x = xsave;
  double step = fifdmax1(s.absstp, s.relstp * std::fabs(x));
  if (!f(x, yy)) return kSearchAbandoned;
  if (yy == 0.0e0) return kSearchDone;
  double xlb, xub;
  // The zero lies above x when f is below zero and rising, or above zero and falling.
  const bool qup = (qincr && yy < 0.0e0) || (!qincr && yy > 0.0e0);
  if (qup) {
    xlb = xsave;
    xub = fifdmin1(xlb + step, s.big);
    for (int i = 0;; i++) {
      if (i > kMaxBracketSteps) return kSearchNoConvergence;
      x = xub;
      if (!f(x, yy)) return kSearchAbandoned;
      const bool qbdd = (qincr && yy >= 0.0e0) || (!qincr && yy <= 0.0e0);
      const bool qlim = xub >= s.big;
      // The sign test comes before the end test, so a sign change found at big itself still
      // counts.
      if (qbdd) break;
      if (qlim) {
        qleft = false;
        qhi = !qincr;
        x = s.big;
        return kSearchNoBracket;
      }
      step = s.stpmul * step;
      xlb = xub;
      xub = fifdmin1(xlb + step, s.big);
    }
  } else {
    xub = xsave;
    xlb = fifdmax1(xub - step, s.small);
    for (int i = 0;; i++) {
      if (i > kMaxBracketSteps) return kSearchNoConvergence;
      x = xlb;
      if (!f(x, yy)) return kSearchAbandoned;
      const bool qbdd = (qincr && yy <= 0.0e0) || (!qincr && yy >= 0.0e0);
      const bool qlim = xlb <= s.small;
      if (qbdd) break;
      if (qlim) {
        qleft = true;
        qhi = qincr;
        x = s.small;
        return kSearchNoBracket;
      }
      step = s.stpmul * step;
      xub = xlb;
      xlb = fifdmax1(xub - step, s.small);
    }
  }
  bool qdum1 = false, qdum2 = false;
  double xlo = x;
  const int zs = dzror(xlb, xub, s.abstol, s.reltol, f, xlo, qdum1, qdum2);
  if (zs == kSearchAbandoned || zs == kSearchNoConvergence) return zs;
  x = xlo;
  return kSearchDone;
}

// Works on a copy of start, so x is written only on success. bound is set only for status 1 or 2,
// and status 10 covers a bad start, an abandoned search and non-convergence.
void searchReport(const SearchSettings& s, double start, double& x, const SearchFunction& f,
                  int& status, double& bound) {
  double xx = start;
  bool qleft = false, qhi = false;
  const int r = dinvr(s, xx, f, qleft, qhi);
  if (r == kSearchDone) {
    x = xx;
    status = 0;
  } else if (r == kSearchNoBracket) {
    status = qleft ? 1 : 2;
    bound = qleft ? s.small : s.big;
  } else {
    status = 10;
  }
}

// When the final bracket fails its check, both flags are false, which gives status 2 with bound
// hi.
void zeroReport(double lo, double hi, double abstol, double reltol, double& x,
                const SearchFunction& f, int& status, double& bound) {
  bool qleft = false, qhi = false;
  double xx = lo;
  const int r = dzror(lo, hi, abstol, reltol, f, xx, qleft, qhi);
  if (r == kSearchDone) {
    x = xx;
    status = 0;
  } else if (r == kSearchNoBracket) {
    status = qleft ? 1 : 2;
    bound = qleft ? lo : hi;
  } else {
    status = 10;
  }
}

}  // namespace pyxtar::cdfdetail
