#include "prep/sobol_sampling.h"

#include <algorithm>

namespace pyxtar {
namespace {

constexpr long long kBlockCap = 1LL << 40;

// Advances the positions to the next k-subset of 0..n-1 in lexicographic order; false after the
// last one.
bool nextCombination(std::vector<int>& c, int n) {
  const int k = static_cast<int>(c.size());
  for (int i = k - 1; i >= 0; --i) {
    if (c[i] < n - k + i) {
      ++c[i];
      for (int j = i + 1; j < k; ++j) c[j] = c[j - 1] + 1;
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::vector<int>> enumerateCombinations(int n, int k, const int* items, int& count) {
  std::vector<std::vector<int>> result;
  count = 0;
  if (k < 1 || n < k || items == nullptr) return result;
  // Positions c = (0, 1, ..., k-1); the last position runs up to n - 1, then the largest i with
  // room after it moves on and the positions after it follow it.
  const long long total = binomialCapped(n, k, 1LL << 31);
  if (total >= (1LL << 31)) return result;  // more subsets than a count can hold
  result.reserve(static_cast<size_t>(total));
  std::vector<int> c(static_cast<size_t>(k));
  for (int i = 0; i < k; ++i) c[i] = i;
  do {
    std::vector<int> subset(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i) subset[i] = items[c[i]];
    result.push_back(std::move(subset));
  } while (nextCombination(c, n));
  count = static_cast<int>(result.size());
  return result;
}

long long binomialCapped(int n, int k, long long cap) {
  if (k < 0 || n < k) return 0;
  k = std::min(k, n - k);
  // C(n, i) = C(n, i - 1) * (n - i + 1) / i is exact at every step; __int128 keeps the product.
  __int128 value = 1;
  for (int i = 1; i <= k; ++i) {
    value = value * (n - i + 1) / i;
    if (value >= cap) return cap;
  }
  return static_cast<long long>(value);
}

SobolLayout::SobolLayout(int designKind, int stochasticCount, int order)
    : cheap_(designKind == kCheapDesign), m_(std::max(stochasticCount, 0)) {
  if (cheap_) {
    blockCount_ = 2 + 2LL * m_;
    return;
  }
  sizeCount_ = (order == m_) ? order - 1 : order;
  if (sizeCount_ < 0) sizeCount_ = 0;
  // Sizes above m add no blocks; the tables stop at m.
  const int usefulSizes = std::min(sizeCount_, m_);
  blockStart_.assign(static_cast<size_t>(usefulSizes) + 1, 2);
  subsetCount_.assign(static_cast<size_t>(usefulSizes), 0);
  for (int z = 1; z <= usefulSizes; ++z) {
    subsetCount_[z - 1] = binomialCapped(m_, z, kBlockCap);
    blockStart_[z] = std::min(blockStart_[z - 1] + subsetCount_[z - 1], kBlockCap);
  }
  blockCount_ = blockStart_.back();
}

long long SobolLayout::getBlockStart(int z) const {
  if (z < 0 || z >= static_cast<int>(blockStart_.size())) return blockCount_;
  return blockStart_[z];
}

long long SobolLayout::getSubsetCount(int z) const {
  if (z < 0 || z >= static_cast<int>(subsetCount_.size())) return 0;
  return subsetCount_[z];
}

long long SobolLayout::rowCount(int n) const {
  if (n < 0) return -1;
  const __int128 rows = static_cast<__int128>(blockCount_) * n;
  return rows > 2147483647 ? -1 : static_cast<long long>(rows);
}

int SobolLayout::blockSources(long long block, std::vector<char>& fromA) {
  fromA.assign(static_cast<size_t>(m_), 0);
  if (block < 0 || block >= blockCount_) return 0;
  if (block == 0) {
    std::fill(fromA.begin(), fromA.end(), 1);
    return 1;
  }
  if (block == 1) return 1;
  if (cheap_) {
    const long long s = block - 2;
    if (s < m_) {
      fromA[s] = 1;
    } else {
      std::fill(fromA.begin(), fromA.end(), 1);
      fromA[s - m_] = 0;
    }
    return 1;
  }
  int z = 0;
  while (block >= blockStart_[z + 1]) ++z;
  if (z != lastSize_ || block != lastBlock_ + 1) {
    // Restart the enumeration of this size and walk to the block.
    positions_.resize(static_cast<size_t>(z) + 1);
    for (int i = 0; i <= z; ++i) positions_[i] = i;
    for (long long b = blockStart_[z]; b < block; ++b) nextCombination(positions_, m_);
  } else {
    nextCombination(positions_, m_);
  }
  lastSize_ = z;
  lastBlock_ = block;
  for (int p : positions_) fromA[p] = 1;
  return 1;
}

}  // namespace pyxtar
