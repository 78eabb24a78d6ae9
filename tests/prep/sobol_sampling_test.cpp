/*
 * Tests the subset enumeration and the capped binomial that size Sobol designs, and the
 * SobolLayout that says, for each block, which stochastic columns come from matrix A and which
 * from B. The layout is read both block by block and by jumping to arbitrary indices, and both
 * readings must agree. Generation tests rebuild rows A and B from lpTauPoint and check every later
 * block against them. The last tests cover execution counts that do not match, failed generation
 * and the written record.
 */
#include "prep/sobol_sampling.h"

#include "prep/lptau.h"
#include "tests/prep/design_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace pyxtar {
namespace {

// Pairs of four items come out in lexicographic order, six of them. A size above the item count,
// or a size of zero, gives nothing and a count of 0; the full size gives one subset.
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
    // For twelve items, every size's count must equal binomialCapped with a cap of 2^40. Each
    // subset must also be strictly greater than the one before, so the order is lexicographic with
    // no repeats.
    ASSERT_EQ(count, binomialCapped(12, k, 1LL << 40));
    ASSERT_EQ(static_cast<int>(subsets.size()), count);
    for (size_t i = 1; i < subsets.size(); ++i) ASSERT_LT(subsets[i - 1], subsets[i]);
  }
  // 185·184·183 / 6 = 1,038,220. C(300, 150) is far above 1000, so the cap itself is returned.
  EXPECT_EQ(binomialCapped(185, 3, 1LL << 40), 1038220);
  EXPECT_EQ(binomialCapped(300, 150, 1000), 1000);
}

// Rows of the layout as letters: for every block the source of each stochastic column.
std::vector<std::vector<char>> sources(SobolLayout layout) {
  std::vector<std::vector<char>> result;
  std::vector<char> fromA;
  // One entry per block: blockSources fills fromA with 1 where a column comes from A and returns
  // 1. The index one past the last block returns 0.
  for (long long b = 0; b < layout.getBlockCount(); ++b) {
    EXPECT_EQ(layout.blockSources(b, fromA), 1);
    result.push_back(fromA);
  }
  EXPECT_EQ(layout.blockSources(layout.getBlockCount(), fromA), 0);
  return result;
}

TEST(SobolLayout, CheapDesignForThreeFactors) {
  SobolLayout layout(1, 3, 0);
  // Cheap design for three factors: 8 blocks of base size 4 give 32 rows. The order is A, B, then
  // B with one column from A, then A with one column from B.
  EXPECT_EQ(layout.rowCount(4), 32);
  const std::vector<std::vector<char>> expected = {
      {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
  EXPECT_EQ(sources(layout), expected);
}

TEST(SobolLayout, FullDesignSizesAndOrder) {
  const std::vector<std::vector<char>> upToPairs = {{1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                                   {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
  // Orders 2 and 3 give the same two subset sizes here: singles from block 2 and pairs from block
  // 5, eight blocks in all.
  for (int order : {2, 3}) {
    SobolLayout layout(3, 3, order);
    EXPECT_EQ(layout.getSizeCount(), 2) << order;
    EXPECT_EQ(layout.rowCount(4), 32);
    EXPECT_EQ(layout.getBlockStart(1), 5);
    EXPECT_EQ(sources(layout), upToPairs);
  }
  SobolLayout firstOrder(3, 3, 1);
  // First order keeps A, B and the three singles: 5 blocks of 4 rows, 20 in all.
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
  // Seven factors up to order 4 have 2 + 7 + 21 + 35 + 35 = 100 blocks, and the triples start at
  // block 2 + 7 + 21 = 30.
  SobolLayout sequential(3, 7, 4);
  const auto all = sources(sequential);
  SobolLayout jumping(3, 7, 4);
  std::vector<char> fromA;
  // The indices go forwards and backwards (40, then 3, then 90), so each block must be found from
  // its index alone, not from the previous call.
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

using design_test::addFactor;
using design_test::addUniforms;
using design_test::drive;
using design_test::line;

// Factors a, C (Constant 2.5), b, c: three stochastic factors, base size 4.
struct SobolFixture {
  // The Constant C stays out of the design, so three stochastic columns are laid out around it.
  SobolFixture(int kind, int order, int executions) {
    addFactor(list, "Uniform", "a");
    addFactor(list, "Constant", "C", 2.5);
    addFactor(list, "Uniform", "b");
    addFactor(list, "Normal", "c");
    design.setDesignKind(kind);
    design.setOrder(order);
    design.setBaseSize(4);
    design.setExecutions(executions);
  }
  FactorList list;
  SobolSampling design;
  SampleValues samples;
};

TEST(SobolSampling, CheapDesignBlocks) {
  SobolFixture s(1, 0, 32);
  // In these tests, drive returns 50.0f for a finished design and -1.0f for a refused one. Kind 1
  // with order 0 needs 8 blocks of 4, 32 rows.
  ASSERT_EQ(drive(s.design, s.list, s.samples), 50.0f);
  EXPECT_EQ(s.design.getFactorCount(), 3);
  ASSERT_EQ(s.samples.getLineCount(), 32);
  // A and B come from the 6-dimensional points 1..4.
  for (int r = 0; r < 4; ++r) {
    std::vector<double> p;
    // Point numbers start at 1. Dimensions 0–2 fill A's stochastic columns and 3–5 fill B's, while
    // column 1 holds the constant.
    ASSERT_EQ(lpTauPoint(r + 1, 6, p), 1);
    EXPECT_EQ(line(s.samples, r), (std::vector<double>{p[0], 2.5, p[1], p[2]}));
    EXPECT_EQ(line(s.samples, 4 + r), (std::vector<double>{p[3], 2.5, p[4], p[5]}));
  }
  // Maps stochastic column k to its sample column, skipping the constant in column 1.
  const int columns[3] = {0, 2, 3};
  for (int block = 2; block < 8; ++block) {
    for (int r = 0; r < 4; ++r) {
      const std::vector<double> a = line(s.samples, r), b = line(s.samples, 4 + r);
      const std::vector<double> row = line(s.samples, block * 4 + r);
      EXPECT_EQ(row[1], 2.5);
      for (int k = 0; k < 3; ++k) {
        // Blocks 2–4 take only column k = block − 2 from A; blocks 5–7 take all columns but k =
        // block − 5 from A. For block 6, that means sample columns 0 and 3 come from A and column
        // 2 comes from B.
        const bool fromA = block < 5 ? (block - 2 == k) : (block - 5 != k);
        EXPECT_EQ(row[columns[k]], fromA ? a[columns[k]] : b[columns[k]]) << block << " " << r;
      }
    }
  }
}

TEST(SobolSampling, FullDesignBlocks) {
  SobolFixture s(3, 3, 32);
  ASSERT_EQ(drive(s.design, s.list, s.samples), 50.0f);
  ASSERT_EQ(s.samples.getLineCount(), 32);
  // Blocks 5..7 are B with the pairs {0, 1}, {0, 2}, {1, 2} from A.
  const std::vector<std::vector<int>> pairs = {{0, 2}, {0, 3}, {2, 3}};
  for (int e = 0; e < 3; ++e) {
    for (int r = 0; r < 4; ++r) {
      const std::vector<double> a = line(s.samples, r), b = line(s.samples, 4 + r);
      std::vector<double> expected = b;
      for (int c : pairs[e]) expected[c] = a[c];
      EXPECT_EQ(line(s.samples, (5 + e) * 4 + r), expected);
    }
  }
  SobolFixture first(3, 1, 20);
  EXPECT_EQ(drive(first.design, first.list, first.samples), 50.0f);
  EXPECT_EQ(first.samples.getLineCount(), 20);
}

TEST(SobolSampling, LayoutAndDimensionChecks) {
  // 33 is one row off the 32 the design needs; the refusal names both counts and leaves no rows.
  SobolFixture wrong(1, 0, 33);
  EXPECT_EQ(drive(wrong.design, wrong.list, wrong.samples), -1.0f);
  EXPECT_EQ(wrong.design.getErrorText(),
            "The number of executions (33) does not match the Sobol design: base size 4 needs 32 "
            "rows");
  EXPECT_EQ(wrong.samples.getLineCount(), 0);
  // With base size 1 and 2 + 2m executions, the count check passes for both m = 0 and m = 186, so
  // the refusal comes from generating the first sample.
  for (int m : {0, 186}) {
    FactorList list;
    addUniforms(list, m);
    SobolSampling design;
    design.setDesignKind(1);
    design.setBaseSize(1);
    design.setExecutions(2 + 2 * m);
    SampleValues samples;
    EXPECT_EQ(drive(design, list, samples), -1.0f);
    EXPECT_EQ(design.getErrorText(), "Sample number 1: generation failed");
    EXPECT_EQ(samples.getLineCount(), 0);
  }
}

TEST(SobolSampling, RecordRoundTrip) {
  SobolSampling design;
  design.setBaseSize(64);
  design.setExecutions(64 * 8);
  design.setDesignKind(3);
  design.setOrder(2);
  design.setFactorCount(3);
  std::stringstream text;
  design.write(text);
  // The record starts with the method code 7 and the name, then the base size and the executions,
  // followed by the remaining settings.
  EXPECT_EQ(text.str(), "7\nSobol\n64\n512\n3\n2\n3\n");
  std::string code;
  // The code line is consumed first, because readRecord starts at the name.
  std::getline(text, code);
  SobolSampling read;
  EXPECT_EQ(read.readRecord(text), 1);
  EXPECT_EQ(read.getBaseSize(), 64);
  EXPECT_EQ(read.getExecutions(), 512);
  EXPECT_EQ(read.getDesignKind(), 3);
  EXPECT_EQ(read.getOrder(), 2);
  EXPECT_EQ(read.getFactorCount(), 3);
  std::stringstream damaged("Sobol\n64\n512\nx\n");
  // A damaged number makes readRecord return 0 and reset the base size and executions to 0, while
  // the name stays.
  EXPECT_EQ(read.readRecord(damaged), 0);
  EXPECT_EQ(read.getBaseSize(), 0);
  EXPECT_EQ(read.getExecutions(), 0);
  EXPECT_EQ(read.getName(), "Sobol");
  SobolSampling copy(design);
  EXPECT_EQ(copy.getOrder(), 2);
  EXPECT_EQ(copy.getBaseSize(), 64);
}

}  // namespace
}  // namespace pyxtar
