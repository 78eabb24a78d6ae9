#include "prep/fast_sampling.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pyxtar {
namespace fast {
namespace {

constexpr int kOmega[51] = {0,   0,   0,   1,   5,   11,  1,   17,  23,   19,   25,   41,   31,
                            23,  87,  67,  73,  85,  143, 149, 99,  119,  237,  267,  283,  151,
                            385, 157, 215, 449, 163, 337, 253, 375, 441,  673,  773,  875,  873,
                            587, 849, 623, 637, 891, 943, 1171, 1225, 1335, 1725, 1663, 2019};
constexpr int kIncrement[49] = {4,   8,   6,   10,  20,  22,  32,  40,  38,  26,  56,  62,  46,
                                76,  96,  60,  86,  126, 134, 112, 92,  128, 154, 196, 34,  416,
                                106, 208, 328, 198, 382, 88,  348, 186, 140, 170, 284, 568, 302,
                                438, 410, 248, 448, 388, 596, 216, 100, 488, 166};

}  // namespace

int omega(int m) { return (m >= 0 && m <= kMaxClassicFactors) ? kOmega[m] : 0; }

int increment(int t) { return (t >= 0 && t < 49) ? kIncrement[t] : 0; }

std::vector<int> classicFrequencies(int m) {
  if (m < 2 || m > kMaxClassicFactors) return {};
  if (m == 2) return {5, 9};
  if (m == 3) return {1, 9, 15};
  std::vector<int> w(static_cast<size_t>(m));
  w[0] = kOmega[m];
  for (int t = 2; t <= m; ++t) w[t - 1] = w[t - 2] + kIncrement[m - t];
  return w;
}

int classicLargestFrequency(int n) {
  if (n < 2) return omega(n);
  const std::vector<int> w = classicFrequencies(n);
  return w.empty() ? 0 : w.back();
}

std::vector<int> complementaryFrequencies(int w, int others) {
  const int M = w / 8;
  const int K = std::max(0, std::min(M, others));
  const int step = (M > 1 && K > 1) ? (M - 1) / (K - 1) : 0;
  std::vector<int> q(static_cast<size_t>(K));
  for (int t = 0; t < K; ++t) q[t] = 1 + t * step;
  return q;
}

std::vector<int> extendedFrequencies(const std::vector<int>& role, int w) {
  const int others = static_cast<int>(std::count(role.begin(), role.end(), 0));
  const std::vector<int> q = complementaryFrequencies(w, others);
  std::vector<int> result(role.size(), 0);
  int t = 0;
  for (size_t f = 0; f < role.size(); ++f) {
    if (role[f] == 1) {
      result[f] = w;
    } else if (role[f] == 0) {
      result[f] = q.empty() ? 0 : q[static_cast<size_t>(t) % q.size()];
      ++t;
    }
  }
  return result;
}

int planUnit(int members, int unitSize, FastGroupInformation& info) {
  int curves = 1;
  int w = 0;
  if (members >= 2) {
    w = 8;
    curves = unitSize / kRowsPerUnit;
  } else {
    w = (unitSize - 1) / 8;
  }
  if (curves < 1 || w < 1) return 0;
  const long long length = 8LL * w + 1;
  const long long rows = length * curves;
  if (rows > 2147483647LL) return 0;
  info = {w, curves, static_cast<int>(length), static_cast<int>(rows)};
  return 1;
}

double curveValue(int w, double phi, int k, int L) {
  const double s = (2.0 * k - L + 1.0) * std::numbers::pi / L;
  return 0.5 + std::asin(std::sin(w * s + phi)) / std::numbers::pi;
}

}  // namespace fast
}  // namespace pyxtar
