#include "prep/morris_sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "numerics/random.h"

namespace pyxtar {
namespace {

TEST(MorrisTrajectory, Levels) {
  const std::vector<double> four = {0.125, 0.375, 0.625, 0.875};
  for (int g = 0; g < 4; ++g) EXPECT_NEAR(morris::level(g, 4), four[g], 1e-15);
  const std::vector<double> five = {0.1, 0.3, 0.5, 0.7, 0.9};
  for (int g = 0; g < 5; ++g) EXPECT_NEAR(morris::level(g, 5), five[g], 1e-15);
}

// Every trajectory moves each factor exactly once by floor(p/2)/p, up or down, starting from a
// base point in the lower levels.
TEST(MorrisTrajectory, OneMovePerFactorOfHalfTheGrid) {
  int state = -12345;
  auto uniform = [&state] { return uniformRandom(state); };
  for (int p : {2, 3, 4, 5, 6, 9}) {
    for (int k : {1, 2, 3, 7}) {
      for (int repeat = 0; repeat < 20; ++repeat) {
        std::vector<double> values;
        std::vector<int> moved;
        ASSERT_EQ(morris::buildTrajectory(p, k, uniform, values, moved), 1);
        ASSERT_EQ(values.size(), static_cast<size_t>((k + 1) * k));
        ASSERT_EQ(moved.size(), static_cast<size_t>(k + 1));
        EXPECT_EQ(moved[0], -1);
        const double delta = static_cast<double>(p / 2) / p;
        std::set<int> seen;
        for (int r = 1; r <= k; ++r) {
          int changed = 0;
          for (int c = 0; c < k; ++c) {
            const double diff = values[r * k + c] - values[(r - 1) * k + c];
            if (diff == 0.0) continue;
            ++changed;
            EXPECT_NEAR(std::fabs(diff), delta, 1e-12);
            EXPECT_EQ(moved[r], c);
          }
          EXPECT_EQ(changed, 1);
          seen.insert(moved[r]);
        }
        EXPECT_EQ(static_cast<int>(seen.size()), k);
        for (int c = 0; c < k; ++c) {
          // The base point uses the levels below the step.
          const double base = std::min(values[c], values[k * k + c]);
          EXPECT_LT(base, static_cast<double>(p / 2) / p + 1e-12);
        }
      }
    }
  }
  std::vector<double> values;
  std::vector<int> moved;
  EXPECT_EQ(morris::buildTrajectory(1, 3, uniform, values, moved), 0);
}

TEST(MorrisTrajectory, BaseValuesForFourLevels) {
  int state = -7;
  auto uniform = [&state] { return uniformRandom(state); };
  std::set<double> bases;
  for (int repeat = 0; repeat < 50; ++repeat) {
    std::vector<double> values;
    std::vector<int> moved;
    morris::buildTrajectory(4, 2, uniform, values, moved);
    for (int c = 0; c < 2; ++c) bases.insert(std::round(values[c] * 1000) / 1000);
  }
  // Row 0 is the base point moved or not: levels 0, 1, 2, 3 all appear, and nothing else.
  EXPECT_EQ(bases, (std::set<double>{0.125, 0.375, 0.625, 0.875}));
}

}  // namespace
}  // namespace pyxtar
