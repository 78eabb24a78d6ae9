// Ranks of the Iman-Conover scores: distinct values take any sort, equal values keep the order of
// the partition-exchange sort.
#include <algorithm>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "numerics/random.h"
#include "numerics/sorting.h"
#include "prep/correlation.h"

namespace pyxtar {
namespace {

TEST(RankCorrelationRanks, EqualScoresKeepThePartitionExchangeOrder) {
  // The second factor has no variance of its own: every mixed score of its column is 0.
  const int rows = 777;
  const std::vector<double> target = {1, 0, 0, 0};
  resetUniformRandomForTesting();
  RankCorrelation ranks(target, 2, rows, 99, 0.001, 0.999);
  resetUniformRandomForTesting();
  ASSERT_EQ(ranks.isValid(), 1);

  std::vector<double> zeros(rows, 0.0);
  std::vector<int> index(rows);
  std::iota(index.begin(), index.end(), 0);
  quickSortIndexed(zeros.data(), 0, rows - 1, index.data());
  std::vector<int> expected(rows);
  for (int p = 0; p < rows; ++p) expected[index[p]] = p;
  std::vector<int> got(rows), first(rows);
  for (int i = 0; i < rows; ++i) {
    got[i] = ranks.getRank(1, i);
    first[i] = ranks.getRank(0, i);
  }
  EXPECT_EQ(got, expected);
  // The first column is a permutation of the ranks.
  std::sort(first.begin(), first.end());
  for (int i = 0; i < rows; ++i) ASSERT_EQ(first[i], i);
}

}  // namespace
}  // namespace pyxtar
