#pragma once
// Shared machinery of the distribution routines: argument checks and the bracketing search with
// its zero finder. Internal to the cumulative distribution library.
#include <functional>

namespace pyxtar::cdfdetail {

// Marks the k-th argument out of range (status -k) when v is NaN or outside [lo, hi] (an open end
// when loOpen / hiOpen); bound becomes the violated limit (0 for NaN). Returns true on failure.
bool outside(int k, double v, double lo, bool loOpen, double hi, bool hiOpen, int& status,
             double& bound);
// status 3 when |p + q - 1| > 3 eps (bound 0 if p + q < 0, else 1). Returns true on failure.
bool sumOff(double p, double q, int code, int& status, double& bound);
// status -1 when which is outside 1..largest.
bool whichOff(int which, int largest, int& status, double& bound);

// Evaluates f(x) - target at x into fx; returns false to abandon the search.
using SearchFunction = std::function<bool(double x, double& fx)>;

struct SearchSettings {
  double small, big, absstp, relstp, stpmul, abstol, reltol;
};

// Outcomes of the search and of the zero finder.
constexpr int kSearchDone = 0;
constexpr int kSearchNoBracket = -1;   // qleft / qhi say where the search ended
constexpr int kSearchAbandoned = -2;   // f returned false
constexpr int kSearchBadStart = -3;    // start value outside [small, big]
constexpr int kSearchNoConvergence = -4;

// Brackets a sign change of f starting from x and hands the bracket to the zero finder; on
// kSearchDone x is the zero. On kSearchNoBracket x is the range end reached.
int dinvr(const SearchSettings& s, double& x, const SearchFunction& f, bool& qleft, bool& qhi);
// Algorithm R of Bus and Dekker on [xlo, xhi]; xout is the end of the final bracket nearer the zero.
int dzror(double xlo, double xhi, double abstol, double reltol, const SearchFunction& f,
          double& xout, bool& qleft, bool& qhi);

// Runs dinvr from start and turns its outcome into the distribution routine's status / bound:
// 0 found (x written), 1 / 2 below / above the range (bound = that end), 10 failure.
void searchReport(const SearchSettings& s, double start, double& x, const SearchFunction& f,
                  int& status, double& bound);
// The same with the zero finder alone on [lo, hi] (probability-type unknowns).
void zeroReport(double lo, double hi, double abstol, double reltol, double& x,
                const SearchFunction& f, int& status, double& bound);

// Search constants of the library.
constexpr double kTol = 1.0e-8;
constexpr double kAtol = 1.0e-50;
constexpr double kZero = 1.0e-100;
constexpr double kInf = 1.0e100;

}  // namespace pyxtar::cdfdetail
