#pragma once
// The FAST design: every stochastic factor f oscillates along a search curve with an integer
// frequency w_f, x_f(s) = 0.5 + asin(sin(w_f s + phi_f)) / pi, so that a Fourier analysis of the
// model output can attribute variance to each factor's frequency.
//   mode 0, classic FAST: one curve of N points, the incommensurate frequency set of Cukier,
//     Levine and Shuler (free of interferences up to the fourth order);
//   mode 1, extended FAST: one unit per stochastic factor; in its unit a factor runs at the
//     largest frequency, all others at small complementary frequencies;
//   mode 2, extended FAST on groups: the user's groups form units of their own, every member
//     running at the group's frequency.
#include <string>
#include <vector>

namespace pyxtar {

struct FastGroupInformation {
  int frequency = 0;
  int curveCount = 0;
  int curveLength = 0;
  int rowCount = 0;  // curveCount * curveLength
  bool operator==(const FastGroupInformation&) const = default;
};

namespace fast {

inline constexpr int kMaxClassicFactors = 50;
inline constexpr int kRowsPerUnit = 65;  // smallest unit of the extended modes

// Omega[m], m = 0..50 (0 outside), and the increments d[t], t = 0..48 (0 outside).
int omega(int m);
int increment(int t);

// Frequencies of the m stochastic factors (list order) in the classic mode; empty when m < 2 or
// m > 50.
std::vector<int> classicFrequencies(int m);

// The largest classic frequency for n stochastic factors, the one the sample size must resolve
// (8 w + 1 points); Omega[n] for n < 2, 0 above 50.
int classicLargestFrequency(int n);

// The complementary frequencies q_t = 1 + t step (t = 0..K-1) of an extended unit with largest
// frequency w and `others` factors outside the unit: M = w / 8, K = min(M, others),
// step = (M - 1) / (K - 1) when M > 1 and K > 1, else 0.
std::vector<int> complementaryFrequencies(int w, int others);

// Frequencies of every factor for one extended unit. role[f]: 1 for a factor of the unit, 0 for
// another stochastic factor, -1 for a non-stochastic factor. Factors of the unit get w, other
// stochastic factors q_(t mod K) counting them in list order, non-stochastic factors 0. With no
// complementary frequency (K = 0) the other stochastic factors get 0.
std::vector<int> extendedFrequencies(const std::vector<int>& role, int w);

// Layout of one extended unit of Ns nominal rows: a group of two or more members runs at 8 on
// Ns / 65 curves, a single factor at (Ns - 1) / 8 on one curve; L = 8 w + 1. 0 when the unit
// would have no curve or no frequency (Ns too small).
int planUnit(int members, int unitSize, FastGroupInformation& info);

// Value of a factor with frequency w and phase phi at point k of a curve of L points:
// s_k = (2k - L + 1) pi / L, x = 0.5 + asin(sin(w s_k + phi)) / pi.
double curveValue(int w, double phi, int k, int L);

}  // namespace fast
}  // namespace pyxtar
