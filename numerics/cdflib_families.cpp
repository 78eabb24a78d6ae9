// The further distribution families (t, binomial, negative binomial, chi-square, F, Poisson and
// the non-central chi-square, F and t) with their cumulatives and searches.
#include <cfloat>
#include <cmath>

#include "numerics/cdflib.h"
#include "numerics/cdflib_search.h"

namespace pyxtar {

using namespace cdfdetail;

namespace {
// Cap of the Poisson-weighted sums of the non-central routines (per direction).
constexpr int kMaxMixtureTerms = 1000000;
// Upper end of the non-centrality searches.
constexpr double kTent4 = 1.0e4;
// The non-central routines work from p alone, which must stay below 1 - 1e-16.
constexpr double kOneNonCentral = 1.0e0 - 1.0e-16;

// Writes the code only when a status pointer was given, so every cumulative below accepts a null
// ierr for callers that ignore failures.
void setFailure(int* ierr, int code) {
  if (ierr) *ierr = code;
}
}  // namespace

// ---------------------------------------------------------------- special functions for the families

double alngam(double x) {
  static const double scoefn[9] = {0.62003838007127258804e2, 0.36036772530024836321e2,
                                   0.20782472531792126786e2, 0.6338067999387272343e1,
                                   0.215994312846059073e1,   0.3980671310203570498e0,
                                   0.1093115956710439502e0,  0.92381945590275995e-2,
                                   0.29737866448101651e-2};
  static const double scoefd[4] = {0.62003838007126989331e2, 0.9822521104713994894e1,
                                   -0.8906016659497461257e1, 0.1000000000000000000e1};
  static const double coef[5] = {0.83333333333333023564e-1, -0.27777777768818808e-2,
                                 0.79365006754279e-3, -0.594997310889e-3, 0.8065880899e-3};
  const double hln2pi = 0.91893853320467274178e0;
  // For x up to 6 the recurrence Gamma(y + 1) = y Gamma(y) moves the argument into [2, 3]. For
  // example, x = 5.5 steps down through 4.5, 3.5 and 2.5 with prod = 4.5 * 3.5 * 2.5 = 39.375,
  // while x = 0.5 steps up to 2.5 with prod = 1 / (0.5 * 1.5).
  if (x <= 6.0e0) {
    double prod = 1.0e0;
    double xx = x;
    // The downward loop multiplies by each reduced argument and the upward loop divides by each
    // one, so prod times Gamma(xx) equals Gamma(x) in both directions.
    if (x > 3.0e0) {
      while (xx > 3.0e0) {
        xx -= 1.0e0;
        prod *= xx;
      }
    }
    if (x < 2.0e0) {
      while (xx < 2.0e0) {
        prod /= xx;
        xx += 1.0e0;
      }
    }
    // The ratio of the two devlpl evaluations is taken at xx - 2, which lies in [0, 1] after the
    // reduction.
    double value = devlpl(scoefn, 9, xx - 2.0e0) / devlpl(scoefd, 4, xx - 2.0e0);
    // Gamma(xx) for 2 <= xx <= 3, times the reduction product.
    value *= prod;
    // The logarithm is taken only at the end, so on this branch the result's accuracy rests on the
    // product and the ratio staying in floating-point range.
    return std::log(value);
  }
  // Above 6 the series in 1 / xx^2 is used. It is accurate only for large arguments, so x is first
  // raised to at least 12. The log of the raising product is taken out of the offset, which gives
  // log Gamma(x) = log Gamma(x + n) - log(x (x + 1) ... (x + n - 1)).
  double offset = hln2pi;
  // For example, x = 8.3 gives n = 3, prod = 8.3 * 9.3 * 10.3 and xx = 11.3. For x of 12 or more,
  // n is not positive and no shift is made.
  const int n = fifidint(12.0e0 - x);
  double xx = x;
  if (n > 0) {
    double prod = 1.0e0;
    for (int i = 1; i <= n; i++) prod *= (x + static_cast<double>(i - 1));
    offset -= std::log(prod);
    xx = x + static_cast<double>(n);
  }
  // The polynomial in 1 / xx^2 divided by xx is the correction term. The following line adds the
  // leading (xx - 0.5) log xx - xx part together with the offset.
  double value = devlpl(coef, 5, 1.0e0 / (xx * xx)) / xx;
  value += (offset + (xx - 0.5e0) * std::log(xx) - xx);
  return value;
}

// Gives a starting value for the t search from the normal deviate of p and q, plus four correction
// terms in increasing powers of 1 / df.
double dt1(double p, double q, double df) {
  static const double coef[4][5] = {{1.0e0, 1.0e0, 0.0e0, 0.0e0, 0.0e0},
                                    {3.0e0, 16.0e0, 5.0e0, 0.0e0, 0.0e0},
                                    {-15.0e0, 17.0e0, 19.0e0, 3.0e0, 0.0e0},
                                    {-945.0e0, -1920.0e0, 1482.0e0, 776.0e0, 79.0e0}};
  static const double denom[4] = {4.0e0, 96.0e0, 384.0e0, 92160.0e0};
  static const int ideg[4] = {2, 3, 4, 5};
  // The expansion is built for the magnitude of the deviate, and the sign is restored at the end
  // from which side of 0.5 p lies on.
  const double x = std::fabs(dinvnr(p, q));
  const double xx = x * x;
  double sum = x;
  double denpow = 1.0e0;
  for (int i = 0; i < 4; i++) {
    // Term i is x times a polynomial of degree ideg[i] - 1 in x^2, divided by df^(i + 1) *
    // denom[i]. The first term is x (1 + x^2) / (4 df), so for x = 1.96 and df = 10 it adds about
    // 0.237.
    const double term = devlpl(coef[i], ideg[i], xx) * x;
    denpow *= df;
    sum += (term / (denpow * denom[i]));
  }
  return p >= 0.5e0 ? sum : -sum;
}

// ---------------------------------------------------------------- cumulatives

void cumt(double t, double df, double& cum, double& ccum, int* ierr) {
  setFailure(ierr, 0);
  if (std::isinf(df)) {  // the limit of an infinite number of degrees of freedom
    cumnor(t, cum, ccum);
    return;
  }
  // The t tail comes from the incomplete beta ratio at df / (df + t^2) with parameters df / 2 and
  // 1 / 2. That ratio, a, is the probability that |T| exceeds |t|.
  const double tt = t * t;
  const double dfptt = df + tt;
  double xx = df / dfptt;
  double yy = tt / dfptt;
  if (!std::isfinite(tt) || !std::isfinite(dfptt)) {
    // |t| beyond 1e154 (infinity included): the same fractions without forming t^2.
    const double r = df / std::fabs(t) / std::fabs(t);
    xx = r / (1.0e0 + r);
    yy = 1.0e0 / (1.0e0 + r);
  }
  double a, oma;
  int e = 0;
  // A failing beta ratio leaves cum and ccum unwritten, and only the status reports it.
  cumbet(xx, yy, 0.5e0 * df, 0.5e0, a, oma, &e);
  if (e != 0) {
    setFailure(ierr, e);
    return;
  }
  // Half of the two-sided tail lies on each side. For t <= 0 the lower tail is a / 2, and the
  // upper tail is the complement oma plus that half. At t = 0, xx = 1 gives a = 1, so cum = ccum =
  // 0.5.
  if (t <= 0.0e0) {
    cum = 0.5e0 * a;
    ccum = oma + cum;
  } else {
    ccum = 0.5e0 * a;
    cum = oma + ccum;
  }
}

// Binomial cumulative P(X <= s) for xn trials with success probability pr, written through the
// incomplete beta ratio with parameters s + 1 and xn - s.
void cumbin(double s, double xn, double pr, double ompr, double& cum, double& ccum, int* ierr) {
  setFailure(ierr, 0);
  if (s < xn) {
    // The beta ratio at pr gives the upper tail of the binomial, so its two outputs are passed as
    // ccum, cum, in that order.
    cumbet(pr, ompr, s + 1.0e0, xn - s, ccum, cum, ierr);
  } else {
    cum = 1.0e0;
    ccum = 0.0e0;
  }
}

// Negative binomial cumulative: the beta ratio at pr with parameters xn and s + 1 is the lower
// tail itself, so the outputs are not swapped here.
void cumnbn(double s, double xn, double pr, double ompr, double& cum, double& ccum, int* ierr) {
  cumbet(pr, ompr, xn, s + 1.0e0, cum, ccum, ierr);
}

// Chi-square with df degrees of freedom is the gamma distribution of shape df / 2 evaluated at x /
// 2.
void cumchi(double x, double df, double& cum, double& ccum) {
  cumgam(0.5e0 * x, 0.5e0 * df, cum, ccum);
}

// The Poisson lower tail at s equals the upper tail of a chi-square with 2 (s + 1) degrees of
// freedom at 2 xlam, hence the swapped outputs. For s = 0 and xlam = 1 this is the chi-square
// upper tail exp(-1), which is P(X = 0).
void cumpoi(double s, double xlam, double& cum, double& ccum) {
  const double df = 2.0e0 * (s + 1.0e0);
  const double chi = 2.0e0 * xlam;
  cumchi(chi, df, ccum, cum);
}

void cumf(double f, double dfn, double dfd, double& cum, double& ccum, int* ierr) {
  setFailure(ierr, 0);
  // Non-positive f has no probability below it. Returning early also keeps the beta ratio below
  // from being called with a zero argument.
  if (f <= 0.0e0) {
    cum = 0.0e0;
    ccum = 1.0e0;
    return;
  }
  const double prod = dfn * f;
  const double dsum = dfd + prod;
  double xx = dfd / dsum;
  double yy;
  // Of the two complementary fractions, the smaller is formed by division and the larger as one
  // minus it. This keeps the small one's relative accuracy and makes the pair sum to one.
  if (xx > 0.5e0) {
    yy = prod / dsum;
    xx = 1.0e0 - yy;
  } else {
    yy = 1.0e0 - xx;
  }
  int e = 0;
  // The beta ratio is taken with dfd / 2 first at dfd / (dfd + dfn f), which gives the upper F
  // tail. Its outputs therefore land in ccum, then cum.
  bratio(dfd * 0.5e0, dfn * 0.5e0, xx, yy, ccum, cum, e);
  setFailure(ierr, e);
}

// Non-central chi-square as a Poisson mixture: central chi-square cumulatives with df + 2i degrees
// of freedom, weighted by the Poisson(pnonc / 2) probability of i. Summation starts at the largest
// weight and runs in both directions until the terms become small.
void cumchn(double x, double df, double pnonc, double& cum, double& ccum, int* ierr) {
  const double eps = 1.0e-5;
  setFailure(ierr, 0);
  if (x <= 0.0e0) {
    cum = 0.0e0;
    ccum = 1.0e0;
    return;
  }
  // A non-centrality this small is treated as zero and passed to the central routine.
  if (pnonc <= 1.0e-10) {
    cumchi(x, df, cum, ccum);
    return;
  }
  auto dg = [&](int i) { return df + 2.0e0 * static_cast<double>(i); };
  const double xnonc = pnonc / 2.0e0;
  // The largest Poisson weight and the central chi-square value there.
  int icent = fifidint(xnonc);
  // The backward loop below stops only when i reaches 0 after a decrement, so the centre must
  // start at 1 or more. A centre of 0 would never meet that test.
  if (icent == 0) icent = 1;
  const double chid2 = x / 2.0e0;
  // Poisson weight at icent, exp(-xnonc) xnonc^icent / icent!, formed in logs so that large icent
  // does not overflow the power or the factorial.
  double lfact = alngam(static_cast<double>(icent + 1));
  const double lcntwt = -xnonc + icent * std::log(xnonc) - lfact;
  const double centwt = std::exp(lcntwt);
  double pcent, dummy;
  cumchi(x, dg(icent), pcent, dummy);
  // The cumulative reports failure by a value above 1.5, which is turned into error 10 here.
  if (pcent > 1.5e0) {
    setFailure(ierr, 10);
    return;
  }
  double dfd2 = dg(icent) / 2.0e0;
  lfact = alngam(1.0e0 + dfd2);
  const double lcntaj = dfd2 * std::log(chid2) - chid2 - lfact;
  // centaj is (x/2)^(k/2) exp(-x/2) / Gamma(k/2 + 1) for k = df + 2 icent. That is the drop of the
  // central chi-square cumulative from k to k + 2 degrees of freedom, which lets the loops step
  // between neighbours without new calls.
  const double centaj = std::exp(lcntaj);
  double sum = centwt * pcent;
  // A term counts as small once it is below eps times the running sum, or once the sum itself is
  // negligible, which also covers x far below the mixture's mass.
  auto small = [&](double term) { return sum < 1.0e-20 || term < eps * sum; };
  // Backward from the centre: chi-square values grow by the adjustment term.
  double sumadj = 0.0e0, adj = centaj, wt = centwt, term = 0.0e0;
  int i = icent;
  int n = 0;
  do {
    if (++n > kMaxMixtureTerms) {
      setFailure(ierr, 10);
      return;
    }
    dfd2 = dg(i) / 2.0e0;
    // Multiplying by dfd2 / chid2 turns the drop at k into the drop at k - 2. Adding it to pcent
    // gives the cumulative for the next lower index, since fewer degrees of freedom give a larger
    // cumulative.
    adj = adj * dfd2 / chid2;
    sumadj += adj;
    const double pterm = pcent + sumadj;
    // Poisson weights step down as w(i - 1) = w(i) * i / xnonc.
    wt *= (i / xnonc);
    term = wt * pterm;
    sum += term;
    i -= 1;
  } while (!small(term) && i != 0);
  // Forward from the centre.
  sumadj = adj = centaj;
  // The forward pass starts over from the centre and reuses centaj as the first drop, so pterm is
  // the cumulative at df + 2 (icent + 1).
  wt = centwt;
  i = icent;
  n = 0;
  do {
    if (++n > kMaxMixtureTerms) {
      setFailure(ierr, 10);
      return;
    }
    // Weights step up as w(i + 1) = w(i) * xnonc / (i + 1). The drop is updated after the term is
    // added, which is the reverse order of the backward pass.
    wt *= (xnonc / (i + 1));
    const double pterm = pcent - sumadj;
    term = wt * pterm;
    sum += term;
    i += 1;
    dfd2 = dg(i) / 2.0e0;
    adj = adj * chid2 / dfd2;
    sumadj += adj;
  } while (!small(term));
  cum = sum;
  // The complement is taken from the summed lower tail, so a truncated sum shifts ccum by the same
  // amount.
  ccum = 0.5e0 + (0.5e0 - cum);
}

// Non-central F as a Poisson mixture of beta ratios I_x(dfn / 2 + i, dfd / 2) with x = dfn f /
// (dfd + dfn f), summed outward from the largest weight as in cumchn but with eps 1e-4.
void cumfnc(double f, double dfn, double dfd, double pnonc, double& cum, double& ccum, int* ierr) {
  const double eps = 1.0e-4;
  setFailure(ierr, 0);
  if (f <= 0.0e0) {
    cum = 0.0e0;
    ccum = 1.0e0;
    return;
  }
  if (pnonc < 1.0e-10) {
    cumf(f, dfn, dfd, cum, ccum, ierr);
    return;
  }
  const double xnonc = pnonc / 2.0e0;
  // As in cumchn, the centre index is clamped to at least 1.
  int icent = fifidint(xnonc);
  if (icent == 0) icent = 1;
  // Poisson weight of the central term.
  const double centwt = std::exp(-xnonc + icent * std::log(xnonc) - alngam(icent + 1.0e0));
  // Incomplete beta ratio of the central term.
  const double prod = dfn * f;
  const double dsum = dfd + prod;
  double yy = dfd / dsum;
  double xx;
  // Here xx is the fraction dfn f / (dfd + dfn f), the reverse of cumf. The smaller fraction is
  // again the one formed by division.
  if (yy > 0.5e0) {
    xx = prod / dsum;
    yy = 1.0e0 - xx;
  } else {
    xx = 1.0e0 - yy;
  }
  double betdn, dummy;
  int e = 0;
  // Only the beta ratio at the centre is computed directly. All other indices follow from it by
  // adding or subtracting differences of neighbouring ratios.
  bratio(dfn * 0.5e0 + icent, dfd * 0.5e0, xx, yy, betdn, dummy, e);
  if (e != 0) {
    setFailure(ierr, e);
    return;
  }
  double adn = dfn / 2.0e0 + icent;
  double aup = adn;
  const double b = dfd / 2.0e0;
  double betup = betdn;
  double sum = centwt * betdn;
  auto small = [&](double v) { return sum < 1.0e-20 || v < eps * sum; };
  // Backward.
  double xmult = centwt;
  int i = icent;
  // dnterm is x^a y^b Gamma(a + b) / (Gamma(a + 1) Gamma(b)), which is I_x(a, b) - I_x(a + 1, b)
  // for a = adn.
  double dnterm = std::exp(alngam(adn + b) - alngam(adn + 1.0e0) - alngam(b) + adn * std::log(xx) +
                           b * std::log(yy));
  int n = 0;
  // Unlike cumchn, the test is made before the first step, so the backward pass can add no terms
  // at all.
  while (!small(xmult * betdn) && i > 0) {
    if (++n > kMaxMixtureTerms) {
      setFailure(ierr, 10);
      return;
    }
    xmult *= (i / xnonc);
    i -= 1;
    adn -= 1.0e0;
    // After adn drops by one, this ratio turns the difference at the old a into the difference at
    // the new a. Adding it raises betdn to I_x(a - 1, b).
    dnterm = (adn + 1.0e0) / ((adn + b) * xx) * dnterm;
    betdn += dnterm;
    sum += (xmult * betdn);
  }
  // Forward.
  i = icent + 1;
  // The forward pass starts at weight icent + 1 and subtracts differences from the centre's beta
  // ratio, since I_x(a, b) falls as a grows.
  xmult = centwt;
  double upterm;
  if (aup - 1.0e0 + b == 0.0e0) {
    upterm = std::exp(-alngam(aup) - alngam(b) + (aup - 1.0e0) * std::log(xx) + b * std::log(yy));
  } else {
    upterm = std::exp(alngam(aup - 1.0e0 + b) - alngam(aup) - alngam(b) + (aup - 1.0e0) * std::log(xx) +
                      b * std::log(yy));
  }
  n = 0;
  do {
    if (++n > kMaxMixtureTerms) {
      setFailure(ierr, 10);
      return;
    }
    xmult *= (xnonc / i);
    i += 1;
    aup += 1.0e0;
    // The ratio (a + b - 1) x / a, written with the already raised aup, advances the difference
    // one step. Subtracting it turns betup into the ratio for the next index.
    upterm = (aup + b - 2.0e0) * xx / (aup - 1.0e0) * upterm;
    betup -= upterm;
    sum += (xmult * betup);
  } while (!small(xmult * betup));
  cum = sum;
  ccum = 0.5e0 + (0.5e0 - cum);
}

// Non-central t through sums of beta ratios weighted by Poisson-type terms in lambda = pnonc^2 /
// 2, worked for the non-negative side and mirrored for t < 0.
void cumtnc(double t, double df, double pnonc, double& cum, double& ccum, int* ierr) {
  const double conv = 1.0e-7, tiny = 1.0e-10;
  setFailure(ierr, 0);
  // A non-centrality this close to zero goes to the central t routine.
  if (std::fabs(pnonc) <= tiny) {
    cumt(t, df, cum, ccum, ierr);
    return;
  }
  const bool qrevs = t < 0.0e0;
  if (std::isinf(t)) {
    cum = qrevs ? 0.0e0 : 1.0e0;
    ccum = 1.0e0 - cum;
    return;
  }
  // A negative t is handled through the reflection P(T <= t; delta) = 1 - P(T <= -t; -delta). The
  // sum is built for |t| with the sign of the non-centrality flipped.
  const double tt = qrevs ? -t : t;
  const double dpnonc = qrevs ? -pnonc : pnonc;
  const double pnonc2 = dpnonc * dpnonc;
  const double t2 = tt * tt;
  // At t = 0 the cumulative is exactly the normal probability below -pnonc.
  if (std::fabs(tt) <= tiny) {
    cumnor(-pnonc, cum, ccum);
    return;
  }
  const double lambda = 0.5e0 * pnonc2;
  // x = df / (df + t^2) is the argument of every beta ratio below. Its logs are taken once for the
  // power terms in scent and sscent.
  const double x = df / (df + t2);
  const double omx = 1.0e0 - x;
  const double lnx = std::log(x);
  const double lnomx = std::log(omx);
  const double halfdf = 0.5e0 * df;
  const double alghdf = gamln(halfdf);
  // The term i = lambda: d = T(2i), e = T(2i + 1), both offset by exp(-lambda).
  double cent = fifdint(lambda);
  // The index nearest lambda carries the largest weight. It is clamped to 1 so that the backward
  // pass has at least one step.
  if (cent < 1.0e0) cent = 1.0e0;
  const double xlnd = cent * std::log(lambda) - gamln(cent + 1.0e0) - lambda;
  const double dcent = std::exp(xlnd);
  const double xlne = (cent + 0.5e0) * std::log(lambda) - gamln(cent + 1.5e0) - lambda;
  double ecent = std::exp(xlne);
  // The half-integer weights carry the sign of the non-centrality, so a negative dpnonc makes
  // those terms subtract.
  if (dpnonc < 0.0e0) ecent = -ecent;
  double bcent, dum1, bbcent, dum2;
  int e1 = 0, e2 = 0;
  // The two beta ratios at the centre, with parameters df / 2 and cent + 0.5 or cent + 1. Their
  // complements are used below to spot t near zero.
  bratio(halfdf, cent + 0.5e0, x, omx, bcent, dum1, e1);
  bratio(halfdf, cent + 1.0e0, x, omx, bbcent, dum2, e2);
  if (e1 != 0 || e2 != 0) {
    setFailure(ierr, e1 != 0 ? e1 : e2);
    return;
  }
  if (bcent + bbcent < tiny) {  // t effectively infinite
    cum = qrevs ? 0.0e0 : 1.0e0;
    ccum = qrevs ? 1.0e0 : 0.0e0;
    return;
  }
  if (dum1 + dum2 < tiny) {  // t effectively zero
    cumnor(-pnonc, cum, ccum);
    return;
  }
  // sum is twice the upper tail of the reflected problem. It is halved when cum and ccum are
  // assigned at the end.
  double sum = dcent * bcent + ecent * bbcent;
  // s(cent) = B(2(cent + 1)) - B(2 cent) and ss(cent) = B(2 cent + 3) - B(2 cent + 1).
  const double scent = std::exp(gamln(halfdf + cent + 0.5e0) - gamln(cent + 1.5e0) - alghdf +
                                halfdf * lnx + (cent + 0.5e0) * lnomx);
  const double sscent = std::exp(gamln(halfdf + cent + 1.0e0) - gamln(cent + 2.0e0) - alghdf +
                                 halfdf * lnx + (cent + 1.0e0) * lnomx);
  // Forward.
  double xi = cent + 1.0e0;
  double twoi = 2.0e0 * xi;
  double d = dcent, ee = ecent, b = bcent, bb = bbcent, s = scent, ss = sscent, term;
  int n = 0;
  do {
    if (++n > kMaxMixtureTerms) {
      setFailure(ierr, 10);
      return;
    }
    b += s;
    bb += ss;
    // The integer and half-integer weights step forward as d * lambda / i and ee * lambda / (i +
    // 0.5).
    d = (lambda / xi) * d;
    ee = (lambda / (xi + 0.5e0)) * ee;
    term = d * b + ee * bb;
    sum += term;
    // The difference for the next beta ratio is derived from the current one by the factor omx (df
    // + 2i - 1) / (2i + 1), and likewise with shifted indices for ss.
    s = s * omx * (df + twoi - 1.0e0) / (twoi + 1.0e0);
    ss = ss * omx * (df + twoi) / (twoi + 2.0e0);
    xi += 1.0e0;
    twoi = 2.0e0 * xi;
  } while (std::fabs(term) > conv * sum);
  // Backward.
  xi = cent;
  twoi = 2.0e0 * xi;
  d = dcent;
  ee = ecent;
  b = bcent;
  bb = bbcent;
  // These divisions invert the forward update at the centre, which gives the differences one index
  // below cent before the backward loop subtracts them.
  s = scent * (1.0e0 + twoi) / ((df + twoi - 1.0e0) * omx);
  ss = sscent * (2.0e0 + twoi) / ((df + twoi) * omx);
  n = 0;
  for (;;) {
    if (++n > kMaxMixtureTerms) {
      setFailure(ierr, 10);
      return;
    }
    b -= s;
    bb -= ss;
    d *= (xi / lambda);
    ee *= ((xi + 0.5e0) / lambda);
    term = d * b + ee * bb;
    sum += term;
    xi -= 1.0e0;
    // The loop ends either after the term for index 0 or once a term falls below conv times the
    // sum.
    if (xi < 0.5e0) break;
    twoi = 2.0e0 * xi;
    s = s * (1.0e0 + twoi) / ((df + twoi - 1.0e0) * omx);
    ss = ss * (2.0e0 + twoi) / ((df + twoi) * omx);
    if (!(std::fabs(term) > conv * sum)) break;
  }
  // Half the sum is the upper tail of the reflected problem, which is the lower tail of the
  // original when t was negative.
  if (qrevs) {
    cum = 0.5e0 * sum;
    ccum = 1.0e0 - cum;
  } else {
    ccum = 0.5e0 * sum;
    cum = 1.0e0 - ccum;
  }
  // Rounding may leave the sum just outside [0, 1].
  cum = fifdmax1(fifdmin1(cum, 1.0e0), 0.0e0);
  ccum = fifdmax1(fifdmin1(ccum, 1.0e0), 0.0e0);
}

// ---------------------------------------------------------------- distribution routines

namespace {
// A search step's function value matching the smaller of p and q; false on a failed cumulative.
bool matchTail(bool qporq, double p, double q, double cum, double ccum, int ierr, double& fx) {
  // The failure forms the cumulatives signal are mapped to false here. When p + q = 1 and cum +
  // ccum = 1, the two forms of fx have opposite signs at the same point.
  if (ierr != 0 || cum > 1.5e0) return false;
  fx = qporq ? cum - p : ccum - q;
  return true;
}
// Builds the search settings from the given lower and upper ends. All other fields are the same
// for every search in this file.
SearchSettings settings(double small, double big) {
  return SearchSettings{small, big, 0.5e0, 0.5e0, 5.0e0, kAtol, kTol};
}
}  // namespace

// which selects the unknown: 1 computes p and q from t and df, 2 solves for t, and 3 solves for
// df. Only the arguments that are inputs for that choice are checked.
void cdft(int which, double& p, double& q, double& t, double& df, int& status, double& bound) {
  const double maxdf = 1.0e10;
  status = 0;
  if (whichOff(which, 3, status, bound)) return;
  if (which != 1) {
    if (outside(2, p, 0.0, true, 1.0, false, status, bound)) return;
    if (outside(3, q, 0.0, true, 1.0, false, status, bound)) return;
  }
  if (which != 2 && outside(4, t, -HUGE_VAL, false, HUGE_VAL, false, status, bound)) return;
  if (which != 3 && outside(5, df, 0.0, true, HUGE_VAL, false, status, bound)) return;
  if (which != 1 && sumOff(p, q, 3, status, bound)) return;
  if (which == 1) {
    double cum, ccum;
    int ierr = 0;
    cumt(t, df, cum, ccum, &ierr);
    if (ierr != 0) {
      status = 10;
      return;
    }
    p = cum;
    q = ccum;
    return;
  }
  // The search matches whichever of p and q is smaller, so a tail near zero is matched directly
  // rather than as the difference of one from a number near one.
  const bool qporq = p <= q;
  if (which == 2) {
    // t is searched over the whole real line, starting from the dt1 approximation rather than a
    // fixed guess.
    searchReport(settings(-kInf, kInf), dt1(p, q, df), t,
                 [&](double v, double& fx) {
                   double cum = 0, ccum = 0;
                   int ierr = 0;
                   cumt(v, df, cum, ccum, &ierr);
                   return matchTail(qporq, p, q, cum, ccum, ierr, fx);
                 },
                 status, bound);
    return;
  }
  // df is searched from kZero up to 1e10, starting at 5.
  searchReport(settings(kZero, maxdf), 5.0e0, df,
               [&](double v, double& fx) {
                 double cum = 0, ccum = 0;
                 int ierr = 0;
                 cumt(t, v, cum, ccum, &ierr);
                 return matchTail(qporq, p, q, cum, ccum, ierr, fx);
               },
               status, bound);
}

void cdfchi(int which, double& p, double& q, double& x, double& df, int& status, double& bound) {
  status = 0;
  if (whichOff(which, 3, status, bound)) return;
  if (which != 1) {
    if (outside(2, p, 0.0, false, 1.0, false, status, bound)) return;
    if (outside(3, q, 0.0, true, 1.0, false, status, bound)) return;
  }
  if (which != 2 && outside(4, x, 0.0, false, HUGE_VAL, false, status, bound)) return;
  if (which != 3 && outside(5, df, 0.0, true, DBL_MAX, false, status, bound)) return;
  if (which != 1 && sumOff(p, q, 3, status, bound)) return;
  if (which == 1) {
    double cum, ccum;
    cumchi(x, df, cum, ccum);
    // A cumulative above 1.5 is the failure signal of the chi-square cumulative.
    if (cum > 1.5e0) {
      status = 10;
      return;
    }
    p = cum;
    q = ccum;
    return;
  }
  const bool qporq = p <= q;
  auto eval = [&](double xv, double dfv, double& fx) {
    double cum = 0, ccum = 0;
    cumchi(xv, dfv, cum, ccum);
    return matchTail(qporq, p, q, cum, ccum, 0, fx);
  };
  if (which == 2) {
    // x may be zero, while df must stay above zero, hence the different lower ends of the two
    // searches.
    searchReport(settings(0.0e0, kInf), 5.0e0, x,
                 [&](double v, double& fx) { return eval(v, df, fx); }, status, bound);
  } else {
    searchReport(settings(kZero, kInf), 5.0e0, df,
                 [&](double v, double& fx) { return eval(x, v, fx); }, status, bound);
  }
}

// The non-central routines take only p: q is neither checked nor used in the searches, and fx is
// always cum - p.
void cdfchn(int which, double& p, double& q, double& x, double& df, double& pnonc, int& status,
            double& bound) {
  status = 0;
  if (whichOff(which, 4, status, bound)) return;
  // p is capped just below one, so a target for which only q would carry precision is refused.
  if (which != 1 && outside(2, p, 0.0, false, kOneNonCentral, false, status, bound)) return;
  if (which != 2 && outside(4, x, 0.0, false, HUGE_VAL, false, status, bound)) return;
  if (which != 3 && outside(5, df, 0.0, true, DBL_MAX, false, status, bound)) return;
  if (which != 4 && outside(6, pnonc, 0.0, false, DBL_MAX, false, status, bound)) return;
  auto eval = [&](double xv, double dfv, double pn, double& fx) {
    double cum = 0, ccum = 0;
    int ierr = 0;
    cumchn(xv, dfv, pn, cum, ccum, &ierr);
    if (ierr != 0 || cum > 1.5e0) return false;
    fx = cum - p;
    return true;
  };
  if (which == 1) {
    double cum, ccum;
    int ierr = 0;
    cumchn(x, df, pnonc, cum, ccum, &ierr);
    if (ierr != 0) {
      status = 10;
      return;
    }
    p = cum;
    q = ccum;
  } else if (which == 2) {
    searchReport(settings(0.0e0, kInf), 5.0e0, x,
                 [&](double v, double& fx) { return eval(v, df, pnonc, fx); }, status, bound);
  } else if (which == 3) {
    searchReport(settings(kZero, kInf), 5.0e0, df,
                 [&](double v, double& fx) { return eval(x, v, pnonc, fx); }, status, bound);
  } else {
    // The non-centrality is searched only up to 1e4.
    searchReport(settings(0.0e0, kTent4), 5.0e0, pnonc,
                 [&](double v, double& fx) { return eval(x, df, v, fx); }, status, bound);
  }
}

void cdff(int which, double& p, double& q, double& f, double& dfn, double& dfd, int& status,
          double& bound) {
  status = 0;
  if (whichOff(which, 4, status, bound)) return;
  if (which != 1) {
    if (outside(2, p, 0.0, false, 1.0, false, status, bound)) return;
    if (outside(3, q, 0.0, true, 1.0, false, status, bound)) return;
  }
  if (which != 2 && outside(4, f, 0.0, false, HUGE_VAL, false, status, bound)) return;
  if (which != 3 && outside(5, dfn, 0.0, true, DBL_MAX, false, status, bound)) return;
  if (which != 4 && outside(6, dfd, 0.0, true, DBL_MAX, false, status, bound)) return;
  if (which != 1 && sumOff(p, q, 3, status, bound)) return;
  const bool qporq = p <= q;
  auto eval = [&](double fv, double n, double d, double& fx) {
    double cum = 0, ccum = 0;
    int ierr = 0;
    cumf(fv, n, d, cum, ccum, &ierr);
    return matchTail(qporq, p, q, cum, ccum, ierr, fx);
  };
  if (which == 1) {
    double cum, ccum;
    int ierr = 0;
    // An infinite f is given the full lower tail directly, without calling cumf.
    if (std::isinf(f)) {
      cum = 1.0e0;
      ccum = 0.0e0;
    } else {
      cumf(f, dfn, dfd, cum, ccum, &ierr);
    }
    if (ierr != 0) {
      status = 10;
      return;
    }
    p = cum;
    q = ccum;
  } else if (which == 2) {
    // f, dfn and dfd are each found by a search starting at 5. f may be zero, while both degrees
    // of freedom start from kZero.
    searchReport(settings(0.0e0, kInf), 5.0e0, f,
                 [&](double v, double& fx) { return eval(v, dfn, dfd, fx); }, status, bound);
  } else if (which == 3) {
    searchReport(settings(kZero, kInf), 5.0e0, dfn,
                 [&](double v, double& fx) { return eval(f, v, dfd, fx); }, status, bound);
  } else {
    searchReport(settings(kZero, kInf), 5.0e0, dfd,
                 [&](double v, double& fx) { return eval(f, dfn, v, fx); }, status, bound);
  }
}

// Same layout as cdfchn: five choices of unknown, matched against p alone.
void cdffnc(int which, double& p, double& q, double& f, double& dfn, double& dfd, double& phonc,
            int& status, double& bound) {
  status = 0;
  if (whichOff(which, 5, status, bound)) return;
  if (which != 1 && outside(2, p, 0.0, false, kOneNonCentral, false, status, bound)) return;
  if (which != 2 && outside(4, f, 0.0, false, DBL_MAX, false, status, bound)) return;
  if (which != 3 && outside(5, dfn, 0.0, true, DBL_MAX, false, status, bound)) return;
  if (which != 4 && outside(6, dfd, 0.0, true, DBL_MAX, false, status, bound)) return;
  if (which != 5 && outside(7, phonc, 0.0, false, DBL_MAX, false, status, bound)) return;
  auto eval = [&](double fv, double n, double d, double pn, double& fx) {
    double cum = 0, ccum = 0;
    int ierr = 0;
    cumfnc(fv, n, d, pn, cum, ccum, &ierr);
    if (ierr != 0) return false;
    fx = cum - p;
    return true;
  };
  if (which == 1) {
    double cum, ccum;
    int ierr = 0;
    cumfnc(f, dfn, dfd, phonc, cum, ccum, &ierr);
    if (ierr != 0) {
      status = 10;
      return;
    }
    p = cum;
    q = ccum;
  } else if (which == 2) {
    searchReport(settings(0.0e0, kInf), 5.0e0, f,
                 [&](double v, double& fx) { return eval(v, dfn, dfd, phonc, fx); }, status, bound);
  } else if (which == 3) {
    searchReport(settings(kZero, kInf), 5.0e0, dfn,
                 [&](double v, double& fx) { return eval(f, v, dfd, phonc, fx); }, status, bound);
  } else if (which == 4) {
    searchReport(settings(kZero, kInf), 5.0e0, dfd,
                 [&](double v, double& fx) { return eval(f, dfn, v, phonc, fx); }, status, bound);
  } else {
    searchReport(settings(0.0e0, kTent4), 5.0e0, phonc,
                 [&](double v, double& fx) { return eval(f, dfn, dfd, v, fx); }, status, bound);
  }
}

// The Poisson routine solves for p and q, for s or for xlam. The Poisson cumulative reports no
// status of its own, so its failure is read from ccum.
void cdfpoi(int which, double& p, double& q, double& s, double& xlam, int& status, double& bound) {
  status = 0;
  if (whichOff(which, 3, status, bound)) return;
  if (which != 1) {
    if (outside(2, p, 0.0, false, 1.0, false, status, bound)) return;
    if (outside(3, q, 0.0, true, 1.0, false, status, bound)) return;
  }
  if (which != 2 && outside(4, s, 0.0, false, DBL_MAX, false, status, bound)) return;
  if (which != 3 && outside(5, xlam, 0.0, false, DBL_MAX, false, status, bound)) return;
  if (which != 1 && sumOff(p, q, 3, status, bound)) return;
  const bool qporq = p <= q;
  auto eval = [&](double sv, double lam, double& fx) {
    double cum = 0, ccum = 0;
    cumpoi(sv, lam, cum, ccum);
    // An error of the incomplete gamma ratio arrives here as ccum = 2.
    return matchTail(qporq, p, q, cum, ccum, ccum > 1.5e0 ? 10 : 0, fx);
  };
  if (which == 1) {
    double cum, ccum;
    cumpoi(s, xlam, cum, ccum);
    if (ccum > 1.5e0) {
      status = 10;
      return;
    }
    p = cum;
    q = ccum;
  } else if (which == 2) {
    // s is searched as a continuous value over [0, infinity). No rounding to an integer is made
    // here.
    searchReport(settings(0.0e0, kInf), 5.0e0, s,
                 [&](double v, double& fx) { return eval(v, xlam, fx); }, status, bound);
  } else {
    searchReport(settings(0.0e0, kInf), 5.0e0, xlam,
                 [&](double v, double& fx) { return eval(s, v, fx); }, status, bound);
  }
}

namespace {
// Shared body of cdfbin and cdfnbn: they differ in the cumulative and the range of xn.
using TrialCumulative = void (*)(double s, double xn, double pr, double ompr, double& cum, double& ccum,
                                 int* ierr);
// which selects the unknown among p and q, s, xn, or pr with ompr. Validation and searches are
// shared, and the binomial flag switches the limits that depend on the family.
void trialRoutine(TrialCumulative cumulative, bool binomial, int which, double& p, double& q, double& s,
                  double& xn, double& pr, double& ompr, int& status, double& bound) {
  status = 0;
  if (whichOff(which, 4, status, bound)) return;
  if (which != 1) {
    if (outside(2, p, 0.0, false, 1.0, false, status, bound)) return;
    if (outside(3, q, 0.0, false, 1.0, false, status, bound)) return;
  }
  if (which != 2) {
    // For the binomial, s may not exceed the given number of trials. When xn is the unknown, s is
    // only bounded above by DBL_MAX.
    const double top = binomial && which != 3 ? xn : DBL_MAX;
    if (outside(4, s, 0.0, false, top, false, status, bound)) return;
  }
  // The binomial flag is passed where the other routines state whether zero itself is refused, so
  // the two families may differ in whether xn = 0 is accepted.
  if (which != 3 && outside(5, xn, 0.0, binomial, DBL_MAX, false, status, bound)) return;
  if (which != 4) {
    if (outside(6, pr, 0.0, false, 1.0, false, status, bound)) return;
    if (outside(7, ompr, 0.0, false, 1.0, false, status, bound)) return;
  }
  if (which != 1 && sumOff(p, q, 3, status, bound)) return;
  // pr and ompr are checked as a pair, like p and q, whenever they are inputs.
  if (which != 4 && sumOff(pr, ompr, 4, status, bound)) return;
  const bool qporq = p <= q;
  auto eval = [&](double sv, double xnv, double prv, double omprv, double& fx) {
    double cum = 0, ccum = 0;
    int ierr = 0;
    cumulative(sv, xnv, prv, omprv, cum, ccum, &ierr);
    return matchTail(qporq, p, q, cum, ccum, ierr, fx);
  };
  if (which == 1) {
    double cum, ccum;
    int ierr = 0;
    cumulative(s, xn, pr, ompr, cum, ccum, &ierr);
    if (ierr != 0) {
      status = 10;
      return;
    }
    p = cum;
    q = ccum;
  } else if (which == 2) {
    // For the binomial, the search for s stays within [0, xn].
    searchReport(settings(0.0e0, binomial ? xn : kInf), 5.0e0, s,
                 [&](double v, double& fx) { return eval(v, xn, pr, ompr, fx); }, status, bound);
  } else if (which == 3) {
    searchReport(settings(binomial ? kZero : 0.0e0, kInf), 5.0e0, xn,
                 [&](double v, double& fx) { return eval(s, v, pr, ompr, fx); }, status, bound);
  } else {
    double prs = 0.0, omprs = 1.0;
    // pr is solved on [0, 1] through a zero finder. Whichever of pr and ompr matches the smaller
    // tail is searched directly, and the other is taken as one minus it, so the pair always sums
    // to one.
    if (qporq) {
      zeroReport(0.0e0, 1.0e0, kAtol, kTol, prs,
                 [&](double v, double& fx) { return eval(s, xn, v, 1.0e0 - v, fx); }, status, bound);
      omprs = 1.0e0 - prs;
    } else {
      zeroReport(0.0e0, 1.0e0, kAtol, kTol, omprs,
                 [&](double v, double& fx) { return eval(s, xn, 1.0e0 - v, v, fx); }, status, bound);
      prs = 1.0e0 - omprs;
    }
    // pr and ompr are written back only after a successful solve.
    if (status == 0) {
      pr = prs;
      ompr = omprs;
    }
  }
}
}  // namespace

// Binomial case of the shared routine.
void cdfbin(int which, double& p, double& q, double& s, double& xn, double& pr, double& ompr,
            int& status, double& bound) {
  trialRoutine(cumbin, true, which, p, q, s, xn, pr, ompr, status, bound);
}

// Negative binomial case of the shared routine, with no upper limit on s.
void cdfnbn(int which, double& p, double& q, double& s, double& xn, double& pr, double& ompr,
            int& status, double& bound) {
  trialRoutine(cumnbn, false, which, p, q, s, xn, pr, ompr, status, bound);
}

// Non-central t routine: five inputs, four choices of unknown, matched against p alone as in the
// other non-central routines.
void cdftnc(int which, double& p, double& q, double& t, double& df, double& pnonc, int& status,
            double& bound) {
  status = 0;
  if (whichOff(which, 4, status, bound)) return;
  if (which != 1 && outside(2, p, 0.0, false, kOneNonCentral, false, status, bound)) return;
  if (which != 2 && outside(4, t, -HUGE_VAL, false, HUGE_VAL, false, status, bound)) return;
  if (which != 3 && outside(5, df, 0.0, true, DBL_MAX, false, status, bound)) return;
  // The non-centrality is accepted only within plus or minus 1e4, the same interval its search
  // uses.
  if (which != 4 && outside(6, pnonc, -kTent4, false, kTent4, false, status, bound)) return;
  auto eval = [&](double tv, double dfv, double pn, double& fx) {
    double cum = 0, ccum = 0;
    int ierr = 0;
    cumtnc(tv, dfv, pn, cum, ccum, &ierr);
    if (ierr != 0) return false;
    fx = cum - p;
    return true;
  };
  if (which == 1) {
    double cum, ccum;
    int ierr = 0;
    cumtnc(t, df, pnonc, cum, ccum, &ierr);
    if (ierr != 0) {
      status = 10;
      return;
    }
    p = cum;
    q = ccum;
  } else if (which == 2) {
    searchReport(settings(-kInf, kInf), 5.0e0, t,
                 [&](double v, double& fx) { return eval(v, df, pnonc, fx); }, status, bound);
  } else if (which == 3) {
    // The df search is bounded above at 1e4, unlike the central t search, which goes up to 1e10.
    searchReport(settings(kZero, kTent4), 5.0e0, df,
                 [&](double v, double& fx) { return eval(t, v, pnonc, fx); }, status, bound);
  } else {
    // The non-centrality may be negative, so its search spans -1e4 to 1e4.
    searchReport(settings(-kTent4, kTent4), 5.0e0, pnonc,
                 [&](double v, double& fx) { return eval(t, df, v, fx); }, status, bound);
  }
}

}  // namespace pyxtar
