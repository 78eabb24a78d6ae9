#include "prep/fast_sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace pyxtar {
namespace {

TEST(FastFrequencies, ClassicSets) {
  EXPECT_EQ(fast::classicFrequencies(2), std::vector<int>({5, 9}));
  EXPECT_EQ(fast::classicFrequencies(3), std::vector<int>({1, 9, 15}));
  EXPECT_EQ(fast::classicFrequencies(4), std::vector<int>({5, 11, 19, 23}));
  EXPECT_EQ(fast::classicFrequencies(5), std::vector<int>({11, 21, 27, 35, 39}));
  EXPECT_TRUE(fast::classicFrequencies(1).empty());
  EXPECT_TRUE(fast::classicFrequencies(51).empty());
  EXPECT_EQ(fast::classicFrequencies(50).front(), 2019);
  // The size check resolves the largest frequency: 8 w + 1 points.
  EXPECT_EQ(8 * fast::classicLargestFrequency(4) + 1, 185);
  EXPECT_EQ(8 * fast::classicLargestFrequency(2) + 1, 73);
  EXPECT_EQ(fast::classicLargestFrequency(3), 15);
}

// No combination sum a_i w_i with 0 < sum |a_i| <= 5 vanishes: the harmonics up to the fourth of
// one factor never meet those of the others. A vanishing combination splits into two multisets
// of frequencies with disjoint supports and equal sums, of sizes p + q <= 5, so one of them has at
// most two elements.
TEST(FastFrequencies, ClassicSetsFreeOfInterferenceUpToOrderFour) {
  for (int m = 2; m <= fast::kMaxClassicFactors; ++m) {
    const std::vector<int> w = fast::classicFrequencies(m);
    ASSERT_EQ(static_cast<int>(w.size()), m);
    struct Multiset {
      int size;
      std::uint64_t support;
    };
    const int maxSum = 4 * w.back();
    std::vector<std::vector<Multiset>> bySum(static_cast<size_t>(maxSum) + 1);
    // Multisets of 1 to 4 frequencies as non-decreasing index tuples.
    std::vector<int> idx;
    auto add = [&](auto&& self, int start, int sum, std::uint64_t support) -> void {
      if (!idx.empty()) bySum[sum].push_back({static_cast<int>(idx.size()), support});
      if (idx.size() == 4) return;
      for (int i = start; i < m; ++i) {
        idx.push_back(i);
        self(self, i, sum + w[i], support | (std::uint64_t{1} << i));
        idx.pop_back();
      }
    };
    add(add, 0, 0, 0);
    for (int sum = 0; sum <= maxSum; ++sum) {
      const auto& bucket = bySum[sum];
      for (const Multiset& a : bucket) {
        if (a.size > 2) continue;
        for (const Multiset& b : bucket) {
          if (a.size + b.size > 5 || (a.support & b.support) != 0) continue;
          ADD_FAILURE() << "m " << m << ": interference at sum " << sum;
        }
      }
    }
  }
}

TEST(FastFrequencies, ComplementaryFrequencies) {
  // N = 2000 over m = 4: Ns = 500, w = 62, M = 7, K = 3, step 3.
  EXPECT_EQ(fast::complementaryFrequencies(62, 3), std::vector<int>({1, 4, 7}));
  // N = 300 over m = 3: Ns = 100, w = 12, M = 1.
  EXPECT_EQ(fast::complementaryFrequencies(12, 2), std::vector<int>({1}));
  EXPECT_TRUE(fast::complementaryFrequencies(7, 3).empty());
  EXPECT_TRUE(fast::complementaryFrequencies(64, 0).empty());
  // Roles: factor 1 is the unit's, factor 2 a Constant; the others take 1, 4, 7.
  EXPECT_EQ(fast::extendedFrequencies({0, 1, -1, 0, 0}, 62), std::vector<int>({1, 62, 0, 4, 7}));
  // More other factors than complementary frequencies (M = 2): they cycle through 1, 2.
  EXPECT_EQ(fast::extendedFrequencies({0, 0, 1, 0, -1, 0}, 16),
            std::vector<int>({1, 2, 16, 1, 0, 2}));
  EXPECT_EQ(fast::extendedFrequencies({1, 1}, 8), std::vector<int>({8, 8}));
}

TEST(FastFrequencies, UnitPlans) {
  FastGroupInformation info;
  ASSERT_EQ(fast::planUnit(1, 100, info), 1);  // mode 1, m = 3, N = 300
  EXPECT_EQ(info, (FastGroupInformation{12, 1, 97, 97}));
  ASSERT_EQ(fast::planUnit(2, 130, info), 1);  // a group of two, Ns = 130
  EXPECT_EQ(info, (FastGroupInformation{8, 2, 65, 130}));
  ASSERT_EQ(fast::planUnit(1, 130, info), 1);
  EXPECT_EQ(info, (FastGroupInformation{16, 1, 129, 129}));
  ASSERT_EQ(fast::planUnit(1, 65, info), 1);
  EXPECT_EQ(info.frequency, 8);
  EXPECT_EQ(fast::planUnit(2, 64, info), 0);
  EXPECT_EQ(fast::planUnit(1, 8, info), 0);
}

TEST(FastFrequencies, CurvePoints) {
  // A curve covers [0, 1]; at w = 1 and phase 0 the first point is near 0 and the middle near
  // the centre; the values follow a triangle wave in s.
  const int L = 97;
  for (int k = 0; k < L; ++k) {
    const double x = fast::curveValue(12, 1.3, k, L);
    EXPECT_GE(x, 0.0);
    EXPECT_LE(x, 1.0);
  }
  EXPECT_NEAR(fast::curveValue(1, 0.0, 48, 97), 0.5, 1e-12);
  const double s0 = (0.0 - L + 1.0) * M_PI / L;
  EXPECT_NEAR(fast::curveValue(1, 0.0, 0, L), 0.5 + std::asin(std::sin(s0)) / M_PI, 1e-15);
  // A later curve of the same unit repeats the grid: point k + L equals point k.
  EXPECT_NEAR(fast::curveValue(8, 0.7, 3 + 65, 65), fast::curveValue(8, 0.7, 3, 65), 1e-9);
}

}  // namespace
}  // namespace pyxtar
