#include "prep/sobol_sampling.h"

#include <gtest/gtest.h>

#include <vector>

namespace pyxtar {
namespace {

TEST(EnumerateCombinations, LexicographicSubsetsOfTheItems) {
  const int items[] = {10, 11, 12, 13};
  int count = -1;
  const auto pairs = enumerateCombinations(4, 2, items, count);
  const std::vector<std::vector<int>> expected = {{10, 11}, {10, 12}, {10, 13},
                                                  {11, 12}, {11, 13}, {12, 13}};
  EXPECT_EQ(count, 6);
  EXPECT_EQ(pairs, expected);
  EXPECT_TRUE(enumerateCombinations(2, 3, items, count).empty());
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(enumerateCombinations(4, 0, items, count).empty());
  EXPECT_EQ(count, 0);
  const auto all = enumerateCombinations(4, 4, items, count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(all[0], std::vector<int>({10, 11, 12, 13}));
}

TEST(EnumerateCombinations, CountsAreBinomialAndOrderIsStrict) {
  std::vector<int> items(12);
  for (int i = 0; i < 12; ++i) items[i] = i;
  for (int k = 1; k <= 12; ++k) {
    int count = 0;
    const auto subsets = enumerateCombinations(12, k, items.data(), count);
    ASSERT_EQ(count, binomialCapped(12, k, 1LL << 40));
    ASSERT_EQ(static_cast<int>(subsets.size()), count);
    for (size_t i = 1; i < subsets.size(); ++i) ASSERT_LT(subsets[i - 1], subsets[i]);
  }
  EXPECT_EQ(binomialCapped(185, 3, 1LL << 40), 1038220);
  EXPECT_EQ(binomialCapped(300, 150, 1000), 1000);
}

// Rows of the layout as letters: for every block the source of each stochastic column.
std::vector<std::vector<char>> sources(SobolLayout layout) {
  std::vector<std::vector<char>> result;
  std::vector<char> fromA;
  for (long long b = 0; b < layout.getBlockCount(); ++b) {
    EXPECT_EQ(layout.blockSources(b, fromA), 1);
    result.push_back(fromA);
  }
  EXPECT_EQ(layout.blockSources(layout.getBlockCount(), fromA), 0);
  return result;
}

TEST(SobolLayout, CheapDesignForThreeFactors) {
  SobolLayout layout(1, 3, 0);
  EXPECT_EQ(layout.rowCount(4), 32);
  const std::vector<std::vector<char>> expected = {
      {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
  EXPECT_EQ(sources(layout), expected);
}

TEST(SobolLayout, FullDesignSizesAndOrder) {
  const std::vector<std::vector<char>> upToPairs = {{1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                                   {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
  for (int order : {2, 3}) {
    SobolLayout layout(3, 3, order);
    EXPECT_EQ(layout.getSizeCount(), 2) << order;
    EXPECT_EQ(layout.rowCount(4), 32);
    EXPECT_EQ(layout.getBlockStart(1), 5);
    EXPECT_EQ(sources(layout), upToPairs);
  }
  SobolLayout firstOrder(3, 3, 1);
  EXPECT_EQ(firstOrder.rowCount(4), 20);
  // An order above m keeps the block of all factors and adds nothing more.
  SobolLayout beyond(3, 3, 5);
  EXPECT_EQ(beyond.getBlockCount(), 9);
  EXPECT_EQ(sources(beyond).back(), std::vector<char>({1, 1, 1}));
  SobolLayout none(3, 3, 0);
  EXPECT_EQ(none.getBlockCount(), 2);
  // A huge layout is recognised as not fitting the row count.
  SobolLayout huge(3, 60, 30);
  EXPECT_EQ(huge.rowCount(1), -1);
}

TEST(SobolLayout, JumpsAgreeWithSequentialEnumeration) {
  SobolLayout sequential(3, 7, 4);
  const auto all = sources(sequential);
  SobolLayout jumping(3, 7, 4);
  std::vector<char> fromA;
  for (long long b : {40LL, 3LL, 90LL, 91LL, 12LL, 2LL, 98LL}) {
    ASSERT_LT(b, jumping.getBlockCount());
    jumping.blockSources(b, fromA);
    EXPECT_EQ(fromA, all[b]) << b;
  }
  // Subsets of one size follow enumerateCombinations.
  const int items[] = {0, 1, 2, 3, 4, 5, 6};
  int count = 0;
  const auto triples = enumerateCombinations(7, 3, items, count);
  const long long start = sequential.getBlockStart(2);
  for (int e = 0; e < count; ++e) {
    std::vector<char> expected(7, 0);
    for (int f : triples[e]) expected[f] = 1;
    EXPECT_EQ(all[start + e], expected);
  }
}

}  // namespace
}  // namespace pyxtar
