#pragma once
// Cumulative distribution functions, their inverses and the special functions beneath them.
//
// Distribution routines take `which` first and `status`, `bound` last; every other argument is read
// or written through its reference according to `which` (1: p and q from the rest; 2..4 (5 for
// cdffnc): one other argument from p, q and the rest).
//   status 0   computed (bound not written)
//   status -1  which out of range (bound 1 below, the largest selector above)
//   status -k  the k-th argument (counting which as the first) is out of range or NaN; bound is the
//              violated limit (0 for NaN arguments); the outputs are left untouched
//   status 1/2 the searched answer lies below / above the search range; bound is that end
//   status 3   p + q differs from 1 by more than 3 eps;  status 4: x + y (or pr + ompr) likewise
//   status 10  the computation failed: the incomplete gamma ratio or its inverse reported an error,
//              a series or search did not converge within its cap, or a search could not start
//              from its start value
// Nothing is thrown and the process never ends here; the only output is the line
// " SMALL, X, BIG not monotone in INVR" on the error stream when a search is given a start value
// outside its range (status 10).

namespace pyxtar {

// ---------------------------------------------------------------- distribution routines
void cdfnor(int which, double& p, double& q, double& x, double& mean, double& sd, int& status,
            double& bound);
void cdfgam(int which, double& p, double& q, double& x, double& shape, double& scale, int& status,
            double& bound);
void cdfbet(int which, double& p, double& q, double& x, double& y, double& a, double& b, int& status,
            double& bound);
void cdft(int which, double& p, double& q, double& t, double& df, int& status, double& bound);
void cdfbin(int which, double& p, double& q, double& s, double& xn, double& pr, double& ompr,
            int& status, double& bound);
void cdfnbn(int which, double& p, double& q, double& s, double& xn, double& pr, double& ompr,
            int& status, double& bound);
void cdfchi(int which, double& p, double& q, double& x, double& df, int& status, double& bound);
void cdfchn(int which, double& p, double& q, double& x, double& df, double& pnonc, int& status,
            double& bound);
void cdff(int which, double& p, double& q, double& f, double& dfn, double& dfd, int& status,
          double& bound);
void cdffnc(int which, double& p, double& q, double& f, double& dfn, double& dfd, double& phonc,
            int& status, double& bound);
void cdfpoi(int which, double& p, double& q, double& s, double& xlam, int& status, double& bound);
void cdftnc(int which, double& p, double& q, double& t, double& df, double& pnonc, int& status,
            double& bound);

// ---------------------------------------------------------------- cumulative routines
// Every cumulative returns cum = P(X <= x) and ccum = 1 - cum, the smaller computed directly.
// Where a series or continued fraction can fail to converge, an optional ierr receives 0 or a
// nonzero failure code (cum and ccum are then not meaningful).
void cumnor(double arg, double& result, double& ccum);
void cumgam(double x, double a, double& cum, double& ccum);
void cumbet(double x, double y, double a, double b, double& cum, double& ccum, int* ierr = nullptr);
void cumt(double t, double df, double& cum, double& ccum, int* ierr = nullptr);
void cumbin(double s, double xn, double pr, double ompr, double& cum, double& ccum,
            int* ierr = nullptr);
void cumnbn(double s, double xn, double pr, double ompr, double& cum, double& ccum,
            int* ierr = nullptr);
void cumchi(double x, double df, double& cum, double& ccum);
void cumchn(double x, double df, double pnonc, double& cum, double& ccum, int* ierr = nullptr);
void cumf(double f, double dfn, double dfd, double& cum, double& ccum, int* ierr = nullptr);
void cumfnc(double f, double dfn, double dfd, double pnonc, double& cum, double& ccum,
            int* ierr = nullptr);
void cumpoi(double s, double xlam, double& cum, double& ccum);
void cumtnc(double t, double df, double pnonc, double& cum, double& ccum, int* ierr = nullptr);

// ---------------------------------------------------------------- incomplete gamma ratio
// ans = P(a, x), qans = Q(a, x). ind 0: full accuracy, 1: about 6 digits, other: about 3 digits.
// Error (negative argument, a = x = 0, indeterminate result, no convergence): ans = 2, qans untouched.
void gratio(double a, double x, double& ans, double& qans, int ind);
// For a <= 1 with r = exp(-x) x^a / Gamma(a) supplied by the caller.
void grat1(double a, double x, double r, double& p, double& q, double eps);
// Gamma quantile: x with P(a, x) = p, Q(a, x) = q; x0 > 0 is a start value (else chosen here).
// ierr >= 0: iterations used; -2 a <= 0; -3 no solution; -4 p + q != 1; -6 20 iterations done;
// -7 iteration failed; -8 value uncertain.
void gaminv(double a, double& x, double x0, double p, double q, int& ierr);
double rcomp(double a, double x);  // exp(-x) x^a / Gamma(a)

// ---------------------------------------------------------------- incomplete beta ratio
// w = I_x(a, b), w1 = 1 - w. ierr 0 or 1..7 (argument errors), 8 (a series or continued fraction
// did not converge).
void bratio(double a, double b, double x, double y, double& w, double& w1, int& ierr);
double bpser(double a, double b, double x, double eps);
double bup(double a, double b, double x, double y, int n, double eps);
double bfrac(double a, double b, double x, double y, double lambda, double eps);
void bgrat(double a, double b, double x, double y, double& w, double eps, int& ierr);
double basym(double a, double b, double lambda, double eps);
double apser(double a, double b, double x, double eps);
double fpser(double a, double b, double x, double eps);
double brcomp(double a, double b, double x, double y);
double brcmp1(int mu, double a, double b, double x, double y);

// ---------------------------------------------------------------- inversion helpers
double dinvnr(double p, double q);  // normal quantile from the smaller of p and q
double stvaln(double p);            // its starting approximation
double devlpl(const double a[], int n, double x);
double dt1(double p, double q, double df);  // starting value of the t quantile
double alngam(double x);                     // ln |Gamma(x)|

// ---------------------------------------------------------------- special functions
double gamln(double a);    // ln Gamma(a), a > 0
double gamln1(double a);   // ln Gamma(1 + a), -0.2 <= a <= 1.25
double gam1(double a);     // 1/Gamma(a + 1) - 1, -0.5 <= a <= 1.5
double Xgamm(double a);    // Gamma(a); 0 where it cannot be computed
double betaln(double a0, double b0);  // ln B(a0, b0)
double algdiv(double a, double b);    // ln(Gamma(b) / Gamma(a + b)), b >= 8
double bcorr(double a0, double b0);   // Stirling remainder del(a0) + del(b0) - del(a0 + b0)
double gsumln(double a, double b);    // ln Gamma(a + b), 1 <= a, b <= 2
double psi(double x);                 // digamma; 0 at a pole or beyond the range
double alnrel(double a);              // ln(1 + a)
double rlog(double x);                // x - 1 - ln x
double rlog1(double x);               // x - ln(1 + x)
double rexp(double x);                // exp(x) - 1
double esum(int mu, double x);        // exp(mu + x)
double erf1(double x);
double erfc1(int ind, double x);      // erfc(x); exp(x*x) erfc(x) when ind != 0
double exparg(int l);                 // largest |w| with exp(w) representable (l = 0: positive)
double spmpar(int i);                 // 1: epsilon 2^-52, 2: smallest normal, 3: largest double
int ipmpar(int i);
double fifdint(double a);             // truncation toward zero
int fifidint(double a);
double fifdmax1(double a, double b);
double fifdmin1(double a, double b);
double fifdsign(double mag, double sign);
long fifmod(long a, long b);

}  // namespace pyxtar
