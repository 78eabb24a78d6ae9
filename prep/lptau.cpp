/*
 * Builds the LP-tau direction numbers and the table of their running exclusive-ors at compile
 * time, then produces sequence points from that table. buildNumbers expands each dimension's
 * initial numbers by its polynomial recurrence, and buildDirections shifts them into place and
 * accumulates them. lpTauPoint combines the table rows selected by the Gray code of the index. A
 * single cached point, shared by every call, lets consecutive indices cost one row each.
 */
#include "prep/lptau.h"

#include <array>
#include <bit>
#include <cstddef>

#include "prep/lptau_directions.h"

namespace pyxtar {
namespace {

using NumberTable = std::array<std::array<std::uint32_t, kLpTauDimensions>, kLpTauBits>;

// m_1..m_31 of every dimension: the initial numbers, then the recurrence of the dimension's
// primitive polynomial x^s + a_1 x^(s-1) + ... + a_(s-1) x + 1:
//   m_i = 2 a_1 m_(i-1) ^ 4 a_2 m_(i-2) ^ ... ^ 2^(s-1) a_(s-1) m_(i-s+1) ^ 2^s m_(i-s) ^ m_(i-s).
constexpr NumberTable buildNumbers() {
  NumberTable m{};  // m[i - 1][j] = m_i of dimension j
  // Dimension 0 has m_i = 1 for every i, so its table row k is 2^30 + 2^29 + ... + 2^(30-k). Data
  // row j - 1 serves dimension j.
  for (int i = 0; i < kLpTauBits; ++i) m[i][0] = 1;
  for (int j = 1; j < kLpTauDimensions; ++j) {
    const lptau_data::DirectionRow& row = lptau_data::kDirectionRows[j - 1];
    const int s = row.degree;
    for (int i = 1; i <= kLpTauBits; ++i) {
      if (i <= s) {
        m[i - 1][j] = row.initial[i - 1];
        continue;
      }
      // m[i - s - 1] holds m_(i-s), and bit s - l of the polynomial gives a_l.
      std::uint32_t value = (m[i - s - 1][j] << s) ^ m[i - s - 1][j];
      for (int l = 1; l < s; ++l) {
        if ((row.polynomial >> (s - l)) & 1u) value ^= m[i - l - 1][j] << l;
      }
      m[i - 1][j] = value;
    }
  }
  return m;
}

constexpr NumberTable kNumbers = buildNumbers();

constexpr NumberTable buildDirections() {
  NumberTable w{};
  for (int j = 0; j < kLpTauDimensions; ++j) {
    std::uint32_t running = 0;
    for (int k = 0; k < kLpTauBits; ++k) {
      running ^= kNumbers[k][j] << (30 - k);
      w[k][j] = running;
    }
  }
  return w;
}

constexpr NumberTable kDirections = buildDirections();

static_assert(kDirections[0][0] == (1u << 30), "row 0 is 2^30");
static_assert(kNumbers[30][369] < (1u << 31), "m_i < 2^i");

struct PointCache {
  // With -2, lastIndex + 1 is -1, which no valid n matches, so the first call computes its point
  // in full.
  long long lastIndex = -2;
  int lastDimension = 0;
  std::array<std::uint32_t, kLpTauDimensions> point{};
};

PointCache& cache() {
  static PointCache instance;
  return instance;
}

}  // namespace

int lpTauPoint(int n, int d, std::vector<double>& out) {
  if (n < 0 || d < 1 || d > kLpTauDimensions) {
    out.clear();
    return 0;
  }
  out.resize(static_cast<std::size_t>(d));
  PointCache& c = cache();
  // Outside a successor call, the point is the XOR of the rows for the bits set in the Gray code n
  // ^ (n >> 1). Bit i of n equals the parity of the Gray bits at i and above, which is why the
  // running-XOR rows give natural order.
  if (static_cast<long long>(n) != c.lastIndex + 1 || d > c.lastDimension) {
    for (int j = 0; j < d; ++j) c.point[j] = 0;
    const auto gray = static_cast<std::uint32_t>(n) ^ (static_cast<std::uint32_t>(n) >> 1);
    for (int k = 0; k < kLpTauBits; ++k) {
      if (((gray >> k) & 1u) == 0u) continue;
      for (int j = 0; j < d; ++j) c.point[j] ^= kDirections[k][j];
    }
  } else {
    // The Gray codes of n - 1 and n differ only in bit countr_zero(n); for n = 4, Gray 2 (10)
    // becomes 6 (110), differing in bit 2.
    const int bit = std::countr_zero(static_cast<std::uint32_t>(n));
    for (int j = 0; j < d; ++j) c.point[j] ^= kDirections[bit][j];
  }
  for (int j = 0; j < d; ++j) out[j] = c.point[j] * kLpTauScale;
  // Recording d as the width leaves coordinates past d stale; a later call in more dimensions
  // fails the d check and recomputes in full.
  c.lastDimension = d;
  c.lastIndex = n;
  return 1;
}

std::uint32_t lpTauDirection(int bit, int dimension) {
  if (bit < 0 || bit >= kLpTauBits || dimension < 0 || dimension >= kLpTauDimensions) return 0;
  return kDirections[bit][dimension];
}

std::uint32_t lpTauInitialNumber(int i, int dimension) {
  if (i < 1 || i > kLpTauBits || dimension < 0 || dimension >= kLpTauDimensions) return 0;
  return kNumbers[i - 1][dimension];
}

void resetLpTauCacheForTesting() { cache() = PointCache{}; }

}  // namespace pyxtar
