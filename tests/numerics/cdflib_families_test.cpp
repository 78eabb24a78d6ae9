// The further distribution families, their searches and the search machinery, against Boost.Math.
#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/negative_binomial.hpp>
#include <boost/math/distributions/non_central_chi_squared.hpp>
#include <boost/math/distributions/non_central_f.hpp>
#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include <cfloat>
#include <cmath>
#include <iostream>

#include "numerics/cdflib.h"
#include "numerics/cdflib_search.h"
#include "tests/numerics/cdflib_oracle.h"

namespace pyxtar {
namespace {

using cdftest::Worst;
namespace bm = boost::math;

// 10 df × 10 |t| × 2 signs = 200 points. Each sign is scored for both tails, with a distribution
// built once per (df, |t|).
TEST(CdflibT, CumtAgainstBoostOnBothTails) {
  Worst wp, wq;
  wp.tail = wq.tail = true;
  for (double df : {0.1, 0.5, 1.0, 2.0, 3.5, 10.0, 30.0, 200.0, 1e5, 1e9})
    for (double t : {0.0, 1e-8, 0.1, 0.7, 1.0, 2.0, 5.0, 30.0, 1e3, 1e10}) {
      const bm::students_t_distribution<long double> dist(df);
      for (double tt : {t, -t}) {
        double cum = -1, ccum = -1;
        cumt(tt, df, cum, ccum);
        const std::string at = "df=" + std::to_string(df) + " t=" + std::to_string(tt);
        const long double lt = tt;
        long double ep = bm::cdf(dist, lt), eq = bm::cdf(bm::complement(dist, lt));
        if (df == 1.0) {
          // Cauchy: the oracle's general path loses digits near t = 0; the closed form does not.
          const long double pi = 3.14159265358979323846264338327950288L;
          // The Cauchy tail is arctan(1/|t|)/π, which atan2 computes without forming 1/|t|. At t =
          // 1 this gives 0.25, so cum = 0.75, and at t = 0 it gives exactly 0.5.
          const long double tail = std::atan2(1.0L, std::fabs(lt)) / pi;
          ep = lt <= 0 ? tail : 1 - tail;
          eq = lt <= 0 ? 1 - tail : tail;
        }
        wp.add(cum, static_cast<double>(ep), "cum " + at, 1e-290);
        wq.add(ccum, static_cast<double>(eq), "ccum " + at, 1e-290);
      }
    }
  std::cout << "cumt worst relative error (tail-scaled): cum " << wp.err << ", ccum " << wq.err << "\n";
  EXPECT_LT(wp.err, 1e-13) << wp.where;
  EXPECT_LT(wq.err, 1e-13) << wq.where;
  // Spot checks: t = 0 must be exactly 0.5, t = -∞ and t = 1e200 must saturate exactly, and
  // infinite df must give the normal Φ(1.5) ≈ 0.9331927987311419.
  double cum, ccum;
  cumt(0.0, 7.0, cum, ccum);
  EXPECT_EQ(cum, 0.5);
  EXPECT_EQ(ccum, 0.5);
  cumt(-HUGE_VAL, 3.0, cum, ccum);
  EXPECT_EQ(cum, 0.0);
  EXPECT_EQ(ccum, 1.0);
  cumt(1e200, 3.0, cum, ccum);
  EXPECT_EQ(cum, 1.0);
  cumt(1.5, HUGE_VAL, cum, ccum);  // the normal limit
  EXPECT_NEAR(cum, 0.9331927987311419, 1e-15);
}

TEST(CdflibT, TwoSidedQuantilesAgainstBoost) {
  // The two-sided quantile t_(1 - alpha/2, df) as the uncertainty statistics ask for it.
  Worst w;
  for (double df : {1.0, 2.0, 4.0, 9.0, 29.0, 99.0, 1000.0, 0.3})
    for (double alpha : {0.5, 0.1, 0.05, 0.01, 0.001, 1e-8}) {
      // 8 df × 6 alpha = 48 quantiles; df = 0.3 checks a fractional df below 1.
      double p = 1 - alpha / 2, q = alpha / 2, t = 0, dfv = df, bound = -7;
      int status = -9;
      cdft(2, p, q, t, dfv, status, bound);
      ASSERT_EQ(status, 0) << df << " " << alpha;
      const bm::students_t_distribution<long double> dist(df);
      // The reference is taken as the complement quantile at q, so q = alpha/2 (down to 5e-9) is
      // used as is and is not recovered from 1 - q.
      const double ref = static_cast<double>(bm::quantile(bm::complement(dist, static_cast<long double>(q))));
      w.add(t, ref, "df=" + std::to_string(df) + " alpha=" + std::to_string(alpha));
      // The lower quantile is its negative.
      double p2 = alpha / 2, q2 = 1 - alpha / 2, t2 = 0;
      cdft(2, p2, q2, t2, dfv, status, bound);
      EXPECT_NEAR(t2, -t, 1e-8 * t);
    }
  std::cout << "cdft which 2 worst relative error " << w.err << "\n";
  EXPECT_LT(w.err, 1e-8) << w.where;  // the search stops at a relative tolerance of 1e-8
  double p = 0.975, q = 0.025, t = 0, df = 10, bound;
  int status;
  cdft(2, p, q, t, df, status, bound);
  EXPECT_NEAR(t, 2.228138851986274, 1e-8);
  // Degrees of freedom from p and t.
  p = 0.975, q = 0.025, t = 2.228138851986274, df = -1;
  cdft(3, p, q, t, df, status, bound);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(df, 10.0, 1e-6);
}

TEST(CdflibT, StatusCodes) {
  struct Case {
    int which;
    double p, q, t, df;
    int status;
    double bound;
  };
  // which outside 1..3 gives -1 with bound 1 or 3. p = 0 gives -2 with bound 0, q = 1.5 gives -3
  // with bound 1, a NaN t gives -4, df of 0 or NaN gives -5 with bound 0, and p + q = 0.9 gives 3
  // with bound 1.
  const Case cases[] = {
      {0, 0.5, 0.5, 1, 1, -1, 1},    {4, 0.5, 0.5, 1, 1, -1, 3},   {2, 0.0, 1.0, 1, 1, -2, 0},
      {2, 0.5, 1.5, 1, 1, -3, 1},    {1, 0.5, 0.5, NAN, 1, -4, 0}, {1, 0.5, 0.5, 1, 0, -5, 0},
      {1, 0.5, 0.5, 1, NAN, -5, 0},  {2, 0.5, 0.4, 1, 1, 3, 1},
      // No df up to 1e10 gives an upper tail this far below the normal one: df would lie above.
      {3, 1 - 1e-12, 1e-12, 2.0, 1, 2, 1e10},
  };
  for (const Case& c : cases) {
    double p = c.p, q = c.q, t = c.t, df = c.df, bound = -7;
    int status = -99;
    cdft(c.which, p, q, t, df, status, bound);
    EXPECT_EQ(status, c.status) << c.which << " " << c.p << " " << c.t << " " << c.df;
    EXPECT_EQ(bound, c.bound) << c.which << " " << c.p << " " << c.t << " " << c.df;
  }
}

TEST(CdflibFamilies, CumulativesAgainstBoost) {
  Worst wchi, wpoi, wbin, wnbn, wf;
  // Points: chi-square 5 × 6 = 30, Poisson 4 × 5 = 20, F 3 × 3 × 5 = 45, and binomial and negative
  // binomial share the grid kept by the s < n filter.
  wchi.tail = wpoi.tail = wbin.tail = wnbn.tail = wf.tail = true;
  for (double df : {0.5, 1.0, 3.0, 40.0, 500.0})
    for (double x : {0.01, 0.5, 2.0, 10.0, 100.0, 900.0}) {
      double cum, ccum;
      cumchi(x, df, cum, ccum);
      const bm::chi_squared_distribution<long double> d(df);
      wchi.add(cum, static_cast<double>(bm::cdf(d, static_cast<long double>(x))), "chi cum", 1e-290);
      wchi.add(ccum, static_cast<double>(bm::cdf(bm::complement(d, static_cast<long double>(x)))), "chi ccum", 1e-290);
    }
  for (double lam : {0.1, 1.0, 7.5, 100.0})
    for (double s : {0.0, 1.0, 5.0, 20.0, 150.0}) {
      double cum, ccum;
      cumpoi(s, lam, cum, ccum);
      const bm::poisson_distribution<long double> d(lam);
      wpoi.add(cum, static_cast<double>(bm::cdf(d, static_cast<long double>(s))), "poi cum", 1e-290);
      wpoi.add(ccum, static_cast<double>(bm::cdf(bm::complement(d, static_cast<long double>(s)))), "poi ccum", 1e-290);
    }
  for (double n : {1.0, 10.0, 75.0})
    for (double pr : {0.01, 0.3, 0.5, 0.9})
      for (double s : {0.0, 1.0, 5.0, 9.0, 40.0}) {
        // Binomial P(X > s) is exactly 0 for s ≥ n, so those points are left out.
        if (s >= n) continue;
        double cum, ccum;
        cumbin(s, n, pr, 1 - pr, cum, ccum);
        const bm::binomial_distribution<long double> d(n, pr);
        wbin.add(cum, static_cast<double>(bm::cdf(d, static_cast<long double>(s))), "bin cum", 1e-290);
        wbin.add(ccum, static_cast<double>(bm::cdf(bm::complement(d, static_cast<long double>(s)))), "bin ccum", 1e-290);
        // The same (s, n, pr) goes to cumnbn and to Boost's negative_binomial_distribution with r
        // = n and success probability pr.
        cumnbn(s, n, pr, 1 - pr, cum, ccum);
        const bm::negative_binomial_distribution<long double> nb(n, pr);
        wnbn.add(cum, static_cast<double>(bm::cdf(nb, static_cast<long double>(s))), "nbn cum", 1e-290);
        wnbn.add(ccum, static_cast<double>(bm::cdf(bm::complement(nb, static_cast<long double>(s)))), "nbn ccum", 1e-290);
      }
  for (double dfn : {1.0, 4.0, 60.0})
    for (double dfd : {2.0, 12.0, 300.0})
      for (double f : {0.01, 0.5, 1.0, 3.0, 50.0}) {
        double cum, ccum;
        cumf(f, dfn, dfd, cum, ccum);
        const bm::fisher_f_distribution<long double> d(dfn, dfd);
        wf.add(cum, static_cast<double>(bm::cdf(d, static_cast<long double>(f))), "f cum", 1e-290);
        wf.add(ccum, static_cast<double>(bm::cdf(bm::complement(d, static_cast<long double>(f)))), "f ccum", 1e-290);
      }
  std::cout << "worst relative error (tail-scaled): chi " << wchi.err << ", poisson " << wpoi.err << ", binomial "
            << wbin.err << ", negative binomial " << wnbn.err << ", F " << wf.err << "\n";
  for (const Worst* w : {&wchi, &wpoi, &wbin, &wnbn, &wf}) EXPECT_LT(w->err, 1e-13) << w->where;
}

TEST(CdflibFamilies, NonCentralCumulativesAgainstBoost) {
  // The mixtures stop at relative tolerances of 1e-5 (chi-square) and 1e-4 (F) per term; the
  // non-central t sums the upper tail to 1e-7 and forms the lower one as its complement, so its
  // accuracy is absolute.
  Worst wchn, wfnc, wtnc;
  // 36 points. The F case fixes dfd at 12 and uses f = x / 10, so f runs from 0.05 to 12.
  for (double df : {1.0, 4.0, 30.0})
    for (double nc : {0.5, 5.0, 60.0})
      for (double x : {0.5, 5.0, 30.0, 120.0}) {
        double cum, ccum;
        cumchn(x, df, nc, cum, ccum);
        const bm::non_central_chi_squared_distribution<long double> d(df, nc);
        wchn.add(cum, static_cast<double>(bm::cdf(d, static_cast<long double>(x))), "chn", 1e-3);
        double fc, fcc;
        // Only the lower F tail fc is scored; fcc is not checked.
        cumfnc(x / 10, df, 12.0, nc, fc, fcc);
        const bm::non_central_f_distribution<long double> fd(df, 12.0, nc);
        wfnc.add(fc, static_cast<double>(bm::cdf(fd, static_cast<long double>(x / 10))), "fnc", 1e-3);
      }
  for (double df : {1.0, 5.0, 40.0})
    for (double delta : {-3.0, -0.5, 0.5, 2.0, 8.0})
      for (double t : {-6.0, -1.0, 0.3, 2.0, 7.0, 20.0}) {
        double cum, ccum;
        cumtnc(t, df, delta, cum, ccum);
        const bm::non_central_t_distribution<long double> d(df, delta);
        // 90 points, with delta of both signs and t from -6 to 20. The printed label calls this
        // tracker's score absolute, which is the 1.0 passed here.
        wtnc.add(cum, static_cast<double>(bm::cdf(d, static_cast<long double>(t))),
                 "tnc df=" + std::to_string(df) + " d=" + std::to_string(delta) + " t=" + std::to_string(t), 1.0);
      }
  std::cout << "non-central worst error (relative, absolute below 1e-3): chi " << wchn.err << ", F " << wfnc.err
            << ", t (absolute) " << wtnc.err << "\n";
  // These bounds are looser than the central ones in line with the per-term stop tolerances given
  // above: 1e-4, 5e-4 and an absolute 1e-6.
  EXPECT_LT(wchn.err, 1e-4) << wchn.where;
  EXPECT_LT(wfnc.err, 5e-4) << wfnc.where;
  EXPECT_LT(wtnc.err, 1e-6) << wtnc.where;
}

TEST(CdflibFamilies, SearchesRecoverTheirArgument) {
  int status;
  double bound;
  // Chi-square quantile and degrees of freedom.
  {
    // Chi-square at p = 0.95, df = 7. which 2 must match Boost's quantile to 1e-7 relative, and
    // which 3 must bring df back to 7.
    double p = 0.95, q = 0.05, x = 0, df = 7;
    cdfchi(2, p, q, x, df, status, bound);
    EXPECT_EQ(status, 0);
    const bm::chi_squared_distribution<double> d(7);
    EXPECT_NEAR(x, bm::quantile(d, 0.95), 1e-7 * x);
    double dfs = -1;
    cdfchi(3, p, q, x, dfs, status, bound);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(dfs, 7.0, 1e-6);
  }
  // Poisson: s and lambda.
  {
    double s = 4, lam = 3.2, p, q;
    // which 1 yields p and q for s = 4 and lambda = 3.2. Then which 2 and 3 must return s and
    // lambda from them, each starting from -1.
    cdfpoi(1, p, q, s, lam, status, bound);
    double ss = -1;
    cdfpoi(2, p, q, ss, lam, status, bound);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(ss, 4.0, 1e-6);
    double ls = -1;
    cdfpoi(3, p, q, s, ls, status, bound);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(ls, 3.2, 1e-6);
  }
  // Binomial: s, xn, pr; negative binomial likewise.
  for (bool binomial : {true, false}) {
    // cdfbin and cdfnbn have one function-pointer type, so the same body runs both through which 1
    // to 4.
    auto routine = binomial ? cdfbin : cdfnbn;
    double s = 6, xn = 20, pr = 0.35, ompr = 0.65, p, q;
    routine(1, p, q, s, xn, pr, ompr, status, bound);
    ASSERT_EQ(status, 0);
    double ss = -1;
    routine(2, p, q, ss, xn, pr, ompr, status, bound);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(ss, 6.0, 1e-6);
    double xs = -1;
    routine(3, p, q, s, xs, pr, ompr, status, bound);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(xs, 20.0, 1e-6);
    double ps = -1, os = -1;
    // which = 4 solves pr and ompr together, both starting at -1, and they must sum to 1 within
    // 1e-15.
    routine(4, p, q, s, xn, ps, os, status, bound);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(ps, 0.35, 1e-8);
    EXPECT_NEAR(ps + os, 1.0, 1e-15);
  }
  // F: f, dfn, dfd (at f < 1, where the cumulative is monotone in both degrees of freedom).
  {
    double f = 0.6, dfn = 5, dfd = 14, p, q;
    cdff(1, p, q, f, dfn, dfd, status, bound);
    double fs = -1, ns = -1, ds = -1;
    // f = 0.6 sits below 1, and each unknown starts at -1 before its search.
    cdff(2, p, q, fs, dfn, dfd, status, bound);
    EXPECT_NEAR(fs, 0.6, 1e-7);
    cdff(3, p, q, f, ns, dfd, status, bound);
    EXPECT_NEAR(ns, 5.0, 1e-5);
    cdff(4, p, q, f, dfn, ds, status, bound);
    EXPECT_NEAR(ds, 14.0, 1e-5);
  }
  // Non-central: every selector including cdffnc's fifth.
  {
    double x = 9, df = 3, nc = 2.5, p, q;
    // Tolerances widen from 1e-4 for x to 1e-3 for df and nc, consistent with the 1e-5 per-term
    // stop of the chi-square mixture.
    cdfchn(1, p, q, x, df, nc, status, bound);
    ASSERT_EQ(status, 0);
    double xs = -1, ds = -1, ns = -1;
    cdfchn(2, p, q, xs, df, nc, status, bound);
    EXPECT_NEAR(xs, 9.0, 1e-4);
    cdfchn(3, p, q, x, ds, nc, status, bound);
    EXPECT_NEAR(ds, 3.0, 1e-3);
    cdfchn(4, p, q, x, df, ns, status, bound);
    EXPECT_NEAR(ns, 2.5, 1e-3);
  }
  {
    double f = 2, dfn = 4, dfd = 16, nc = 3, p, q;
    cdffnc(1, p, q, f, dfn, dfd, nc, status, bound);
    ASSERT_EQ(status, 0);
    double fs = -1, ns = -1;
    cdffnc(2, p, q, fs, dfn, dfd, nc, status, bound);
    EXPECT_NEAR(fs, 2.0, 1e-3);
    // which = 5 solves for nc. which = 6 is rejected with status -1 and bound 5, the highest valid
    // selector.
    cdffnc(5, p, q, f, dfn, dfd, ns, status, bound);
    EXPECT_NEAR(ns, 3.0, 1e-2);
    cdffnc(6, p, q, f, dfn, dfd, nc, status, bound);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(bound, 5.0);
  }
  {
    double t = 2.2, df = 9, nc = 1.3, p, q;
    // The non-central t is inverted for t (which 2) and for the non-centrality (which 4), each to
    // 1e-5.
    cdftnc(1, p, q, t, df, nc, status, bound);
    ASSERT_EQ(status, 0);
    double ts = -1, ns = -1;
    cdftnc(2, p, q, ts, df, nc, status, bound);
    EXPECT_NEAR(ts, 2.2, 1e-5);
    cdftnc(4, p, q, t, df, ns, status, bound);
    EXPECT_NEAR(ns, 1.3, 1e-5);
  }
}

TEST(CdflibFamilies, StartOutsideTheRangeIsAnErrorStatus) {
  // cdfbin solving for s starts at 5: with fewer than 5 trials the start lies outside [0, xn]. The
  // routine writes the classic stop line and reports status 10 instead of ending the process.
  double p = 0.5, q = 0.5, s = -1, xn = 3, pr = 0.5, ompr = 0.5, bound = -7;
  int status = -9;
  // CaptureStderr redirects standard error until GetCapturedStderr returns what was written, which
  // must be exactly the stop line.
  testing::internal::CaptureStderr();
  cdfbin(2, p, q, s, xn, pr, ompr, status, bound);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), " SMALL, X, BIG not monotone in INVR\n");
  EXPECT_EQ(status, 10);
  // On this error s keeps its input -1.
  EXPECT_EQ(s, -1.0);
}

TEST(CdflibFamilies, StatusCodesOfTheFamilies) {
  int status;
  double bound;
  {
    double p = 0.5, q = 0.5, s = 7, xn = 5, pr = 0.3, ompr = 0.7;
    // s = 7 above xn = 5 gives -4 with bound 5. pr + ompr = 1.1 gives 4 with bound 1, and xn = 0
    // gives -5.
    cdfbin(1, p, q, s, xn, pr, ompr, status, bound);
    EXPECT_EQ(status, -4);
    EXPECT_EQ(bound, 5.0);
    s = 2, pr = 0.3, ompr = 0.8;
    cdfbin(1, p, q, s, xn, pr, ompr, status, bound);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(bound, 1.0);
    ompr = 0.7, xn = 0, s = 0;
    cdfbin(1, p, q, s, xn, pr, ompr, status, bound);
    EXPECT_EQ(status, -5);
  }
  {
    double p = 1.0, q = 0.0, x = 1, df = 1, nc = 1;
    cdfchn(2, p, q, x, df, nc, status, bound);  // p must stay below 1 - 1e-16
    EXPECT_EQ(status, -2);
    EXPECT_EQ(bound, 1.0 - 1e-16);
    p = 0.5, nc = -1;
    cdfchn(1, p, q, x, df, nc, status, bound);
    EXPECT_EQ(status, -6);
  }
  {
    // A non-centrality of 2e4 exceeds the accepted maximum: status -6 with bound 1e4.
    double p = 0.5, q = 0.5, t = 1, df = 3, nc = 2e4;
    cdftnc(1, p, q, t, df, nc, status, bound);
    EXPECT_EQ(status, -6);
    EXPECT_EQ(bound, 1e4);
  }
  {
    double p = 0.5, q = 0.5, x = -1, df = 2;
    cdfchi(1, p, q, x, df, status, bound);
    EXPECT_EQ(status, -4);
    x = 1, df = NAN;
    cdfchi(1, p, q, x, df, status, bound);
    EXPECT_EQ(status, -5);
    // df is still NaN from the previous case, yet the result is -1 with bound 3. So which is
    // checked before df, and the valid selectors for cdfchi end at 3.
    cdfchi(4, p, q, x, df, status, bound);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(bound, 3.0);
  }
  {
    // A negative lambda gives -5, and for cdff a zero dfn gives -5.
    double p = 0.5, q = 0.5, s = 2, lam = -1;
    cdfpoi(1, p, q, s, lam, status, bound);
    EXPECT_EQ(status, -5);
  }
  {
    double p = 0.5, q = 0.5, f = 1, dfn = 0, dfd = 1;
    cdff(1, p, q, f, dfn, dfd, status, bound);
    EXPECT_EQ(status, -5);
  }
}

TEST(CdflibSearch, BracketingAndZeroFinder) {
  using namespace cdfdetail;
  // Increasing function with its zero at 7.3, start far below.
  const SearchSettings s{1e-100, 1e100, 0.5, 0.5, 5.0, 1e-50, 1e-8};
  double x = 5.0;
  bool qleft = false, qhi = false;
  int evaluations = 0;
  // tanh(v - 7.3) is increasing and bounded in (-1, 1), with its zero at 7.3. The counter shows
  // the bracketing plus the zero finding stay under 100 evaluations.
  auto f = [&](double v, double& fx) {
    evaluations++;
    fx = std::tanh(v - 7.3);
    return true;
  };
  EXPECT_EQ(dinvr(s, x, f, qleft, qhi), kSearchDone);
  EXPECT_NEAR(x, 7.3, 1e-7);
  EXPECT_LT(evaluations, 100);
  // No sign change: the search ends at the end where f is nearer the target.
  x = 5.0;
  // 1 + v exceeds 1 over the whole range and is smallest at the low end, so qleft is expected
  // true.
  auto positive = [](double v, double& fx) {
    fx = 1.0 + v;
    return true;
  };
  EXPECT_EQ(dinvr(s, x, positive, qleft, qhi), kSearchNoBracket);
  EXPECT_TRUE(qleft);
  // A start outside the range is reported with the classic stop line, not fatal.
  x = 1e101;
  testing::internal::CaptureStderr();
  EXPECT_EQ(dinvr(s, x, f, qleft, qhi), kSearchBadStart);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), " SMALL, X, BIG not monotone in INVR\n");
  // A failing evaluation abandons the search.
  x = 5.0;
  // Returning false on the very first call must end the search with kSearchAbandoned.
  auto failing = [](double, double&) { return false; };
  EXPECT_EQ(dinvr(s, x, failing, qleft, qhi), kSearchAbandoned);
  // A function that is NaN everywhere ends without a loop.
  x = 5.0;
  auto nan = [](double, double& fx) {
    fx = NAN;
    return true;
  };
  // The test only requires that a NaN function returns at all and does not report kSearchDone.
  EXPECT_NE(dinvr(s, x, nan, qleft, qhi), kSearchDone);
  double z = -1;
  // v² - 0.5 is -0.5 at 0 and +0.5 at 1, so [0, 1] brackets the root √0.5 ≈ 0.70711.
  EXPECT_EQ(dzror(0.0, 1.0, 1e-50, 1e-10, [](double v, double& fx) {
              fx = v * v - 0.5;
              return true;
            }, z, qleft, qhi),
            kSearchDone);
  EXPECT_NEAR(z, std::sqrt(0.5), 1e-9);
}

TEST(CdflibFamilies, AlngamAndDt1) {
  Worst w;
  for (double x : {0.1, 0.9, 1.5, 2.0, 2.5, 3.0, 4.5, 6.0, 6.1, 11.9, 12.0, 50.0, 1e5})
    w.add(alngam(x), static_cast<double>(bm::lgamma(static_cast<long double>(x))), "alngam", 1.0);
  std::cout << "alngam worst relative error (absolute below 1) " << w.err << "\n";
  EXPECT_LT(w.err, 1e-13) << w.where;
  // dt1 is a start value: within a few per cent for moderate df.
  const bm::students_t_distribution<double> d(10);
  // The df = 10 quantile is about 2.228, and dt1 must land within 0.01 of it.
  EXPECT_NEAR(dt1(0.975, 0.025, 10), bm::quantile(d, 0.975), 0.01);
}

}  // namespace
}  // namespace pyxtar
