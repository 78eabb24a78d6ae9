/*
 * Checks the LP-tau quasi-random point generator and the sampling design built on it. lpTauPoint
 * fills a vector with point n in d dimensions from a cache of direction numbers, each coordinate
 * being an integer built from those numbers times kLpTauScale. The tests compare the first points
 * with known values and check the accepted ranges of n and d. They also check that cached and
 * freshly computed points agree whatever the order of calls, that the compiled table follows its
 * recurrence and its data file, and that every coordinate stratifies dyadic intervals.
 * LpTauSampling fills run i with point i + 1 in the stochastic columns and keeps each Constant's
 * value; its record is written and read back.
 */
#include "prep/lptau.h"
#include "prep/lptau_sampling.h"
#include "tests/prep/design_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace pyxtar {
namespace {

// The expected points are listed as plain dyadic fractions and multiplied by kUnit, because a
// coordinate is its integer times kLpTauScale: for example 0.5 becomes 2^30 * kLpTauScale.
constexpr double kUnit = 2147483648.0 * kLpTauScale;  // 2^31 * scale, a hair below 1

// Records a test failure rather than stopping when lpTauPoint does not return 1, and hands back
// whatever the vector then holds.
std::vector<double> point(int n, int d) {
  std::vector<double> out;
  EXPECT_EQ(lpTauPoint(n, d, out), 1);
  return out;
}

TEST(LpTauPoint, FirstPointsInFourDimensions) {
  // The cache is reset so that these points come from a fresh start, not from state left by
  // earlier tests.
  resetLpTauCacheForTesting();
  const std::vector<std::vector<double>> expected = {
      {0.5, 0.5, 0.5, 0.5},           {0.25, 0.75, 0.25, 0.75},     {0.75, 0.25, 0.75, 0.25},
      {0.125, 0.625, 0.875, 0.875},   {0.625, 0.125, 0.375, 0.375}, {0.375, 0.375, 0.625, 0.125},
      {0.875, 0.875, 0.125, 0.625},   {0.0625, 0.9375, 0.6875, 0.3125}};
  // Point 1 puts every dimension at the middle, and later points refine each dimension by halves;
  // point 8 is the first to reach sixteenths.
  for (int n = 1; n <= 8; ++n) {
    const std::vector<double> p = point(n, 4);
    ASSERT_EQ(p.size(), 4u);
    for (int j = 0; j < 4; ++j) EXPECT_DOUBLE_EQ(p[j], expected[n - 1][j] * kUnit) << n << " " << j;
  }
  // The first coordinate sits just below one half.
  EXPECT_EQ(point(1, 1)[0], 0.49999999999995787);
  // Point 0 is the origin in every dimension.
  const std::vector<double> origin = point(0, 3);
  for (double x : origin) EXPECT_EQ(x, 0.0);
}

TEST(LpTauPoint, DimensionAndIndexLimits) {
  std::vector<double> out{1.0};
  // 370 is the largest dimension accepted. The call resizes out to 370 coordinates and replaces
  // the single value it held.
  EXPECT_EQ(lpTauPoint(1, 370, out), 1);
  EXPECT_EQ(out.size(), 370u);
  // One dimension more fails and leaves the vector empty; dimension 0 and a negative index fail as
  // well.
  EXPECT_EQ(lpTauPoint(1, 371, out), 0);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(lpTauPoint(1, 0, out), 0);
  EXPECT_EQ(lpTauPoint(-1, 3, out), 0);
  // The largest int index still succeeds, and its coordinates stay in [0, 1).
  EXPECT_EQ(lpTauPoint(2147483647, 370, out), 1);
  for (double x : out) {
    EXPECT_GE(x, 0.0);
    EXPECT_LT(x, 1.0);
  }
}

TEST(LpTauPoint, JumpsAndInterleavingGiveTheSamePoints) {
  resetLpTauCacheForTesting();
  const std::vector<double> p3 = point(3, 6);
  const std::vector<double> p5Jump = point(5, 6);
  point(4, 6);
  // Point 5 asked for straight after point 3, and again after point 4, is the same point, so a
  // jump ahead and a step by one agree.
  EXPECT_EQ(point(5, 6), p5Jump);
  // A larger dimension after a smaller one recomputes; a smaller one continues.
  point(9, 2);
  const std::vector<double> wide = point(10, 20);
  const std::vector<double> narrow = point(11, 5);
  resetLpTauCacheForTesting();
  const std::vector<double> fresh10 = point(10, 20);
  resetLpTauCacheForTesting();
  const std::vector<double> fresh11 = point(11, 20);
  // Points taken after calls of mixed dimension equal those from a reset cache.
  EXPECT_EQ(wide, fresh10);
  // The narrow point matches the first five coordinates of the 20-dimensional one, so coordinate j
  // does not depend on the dimension requested.
  EXPECT_EQ(narrow, std::vector<double>(fresh11.begin(), fresh11.begin() + 5));
  // Running sequentially over many points agrees with full recomputation.
  resetLpTauCacheForTesting();
  std::vector<std::vector<double>> sequential;
  // 300 consecutive points in all 370 dimensions. The checked indices include 127/128 and 255,
  // where a new highest bit appears in n.
  for (int n = 0; n < 300; ++n) sequential.push_back(point(n, 370));
  for (int n : {1, 2, 127, 128, 255, 299}) {
    resetLpTauCacheForTesting();
    EXPECT_EQ(point(n, 370), sequential[n]) << n;
  }
  // The point taken before all the resets still comes out the same.
  EXPECT_EQ(p3, point(3, 6));
}

// Dimensions 0..12 with the polynomial and initial numbers of the table of the design.
TEST(LpTauPoint, TableFollowsTheListedDirectionNumbers) {
  const std::vector<std::vector<unsigned>> initial = {
      {1}, {1}, {1, 1}, {1, 3, 7}, {1, 1, 5}, {1, 3, 1, 1}, {1, 1, 3, 7}, {1, 3, 3, 9, 9},
      {1, 3, 7, 13, 3}, {1, 1, 5, 11, 27}, {1, 3, 5, 1, 15}, {1, 1, 7, 3, 29}, {1, 3, 7, 7, 21}};
  for (int j = 1; j <= 12; ++j) {
    for (size_t i = 0; i < initial[j].size(); ++i)
      EXPECT_EQ(lpTauInitialNumber(static_cast<int>(i) + 1, j), initial[j][i]) << j;
  }
  // Dimension 0 has every initial number equal to 1.
  for (int i = 1; i <= kLpTauBits; ++i) EXPECT_EQ(lpTauInitialNumber(i, 0), 1u);
  // Dimension 3, x^3 + x + 1: m_4 = 4 m_2 ^ 8 m_1 ^ m_1 = 5, m_5 = 4 m_3 ^ 8 m_2 ^ m_2 = 7.
  EXPECT_EQ(lpTauInitialNumber(4, 3), 5u);
  EXPECT_EQ(lpTauInitialNumber(5, 3), 7u);
  // Dimension 1, x + 1: m_i = 2 m_(i-1) ^ m_(i-1): 1, 3, 5, 15, 17, 51.
  EXPECT_EQ(lpTauInitialNumber(6, 1), 51u);
  for (int j = 0; j < kLpTauDimensions; ++j) {
    // Direction 0 is m_1 << 30, and m_1 is 1 in every dimension.
    EXPECT_EQ(lpTauDirection(0, j), 1u << 30);
    std::uint32_t running = 0;
    for (int k = 0; k < kLpTauBits; ++k) {
      const std::uint32_t m = lpTauInitialNumber(k + 1, j);
      // Each m_(k+1) must be odd and below 2^(k+1). Direction k is the running XOR of
      // m_1..m_(k+1), each shifted to end at bit 30 - k.
      ASSERT_EQ(m & 1u, 1u);
      ASSERT_LT(m, 2u << k);
      running ^= m << (30 - k);
      ASSERT_EQ(lpTauDirection(k, j), running);
    }
  }
  // Directions outside the table (bit 31, dimension 370) read as 0.
  EXPECT_EQ(lpTauDirection(31, 0), 0u);
  EXPECT_EQ(lpTauDirection(0, 370), 0u);
}

// The compiled-in numbers are those of the data file kept with the generator.
TEST(LpTauPoint, CompiledTableMatchesTheDataFile) {
  // Each line that is not a comment holds the dimension, the degree, the polynomial bits and
  // degree initial numbers. Dimensions must run from 1 without a gap.
  std::ifstream in(std::string(PYXTAR_SOURCE_DIR) + "/prep/tools/lptau-directions.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  int dimensions = 0;
  std::map<int, int> perDegree;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int dimension = 0, degree = 0;
    unsigned polynomial = 0;
    fields >> dimension >> degree >> polynomial;
    ASSERT_EQ(dimension, dimensions + 1);
    ++perDegree[degree];
    for (int i = 1; i <= degree; ++i) {
      unsigned m = 0;
      fields >> m;
      EXPECT_EQ(lpTauInitialNumber(i, dimension), m) << dimension << " m_" << i;
    }
    // The first number past the initial ones follows this dimension's own polynomial.
    std::uint32_t next = (lpTauInitialNumber(1, dimension) << degree) ^ lpTauInitialNumber(1, dimension);
    for (int l = 1; l < degree; ++l)
      if ((polynomial >> (degree - l)) & 1u) next ^= lpTauInitialNumber(degree + 1 - l, dimension) << l;
    EXPECT_EQ(lpTauInitialNumber(degree + 1, dimension), next) << dimension;
    ++dimensions;
  }
  // The file lists dimensions 1 to 369; dimension 0 is not in it.
  EXPECT_EQ(dimensions, 369);
  const std::map<int, int> expected = {{1, 1},  {2, 1},  {3, 2},  {4, 2},   {5, 6},   {6, 6},
                                       {7, 18}, {8, 16}, {9, 48}, {10, 60}, {11, 176}, {12, 33}};
  EXPECT_EQ(perDegree, expected);
}

// Every one-dimensional projection is a (0, 1)-sequence: the first 2^k points (point 0 included)
// put exactly one point into each dyadic interval of length 2^-k.
TEST(LpTauPoint, EveryDimensionStratifiesDyadicIntervals) {
  resetLpTauCacheForTesting();
  std::vector<std::vector<double>> points;
  // 1024 points cover every k up to 10, each test using the first 2^k of them.
  for (int n = 0; n < 1024; ++n) points.push_back(point(n, kLpTauDimensions));
  for (int k = 0; k <= 10; ++k) {
    const int count = 1 << k;
    for (int j = 0; j < kLpTauDimensions; ++j) {
      std::vector<int> hits(count, 0);
      for (int n = 0; n < count; ++n) {
        // Undo the scale so that the cell is exact.
        const long long bits = std::llround(points[n][j] / kLpTauScale);
        // The top k of the 31 bits name the cell. For k = 2, 0.625 * 2^31 shifted right by 29
        // gives cell 2.
        const int cell = static_cast<int>(bits >> (31 - k));
        ASSERT_LT(cell, count);
        ++hits[cell];
      }
      for (int c = 0; c < count; ++c) ASSERT_EQ(hits[c], 1) << "k " << k << " dimension " << j;
    }
  }
}

using design_test::addFactor;
using design_test::addUniforms;
using design_test::drive;
using design_test::line;

TEST(LpTauSampling, ConstructionAndCopies) {
  LpTauSampling design;
  // The method code and name are the first two lines that write emits, as the record test below
  // shows.
  EXPECT_EQ(design.getMethodCode(), 3);
  EXPECT_EQ(design.getName(), "QuasiRandom LpTau");
  EXPECT_EQ(design.getExecutions(), 0);
  EXPECT_EQ(design.getSeed(), 5648423);
  EXPECT_EQ(design.getErrorText(), "No errors");
  design.setExecutions(12);
  design.setSeed(77);
  LpTauSampling copy(design);
  EXPECT_EQ(copy.getExecutions(), 12);
  EXPECT_EQ(copy.getSeed(), 5648423);  // the seed plays no part and is not copied
  // A clone keeps the execution count as the copy does.
  auto clone = design.clone();
  EXPECT_EQ(clone->getMethodCode(), 3);
  EXPECT_EQ(clone->getExecutions(), 12);
}

// Stochastic factors take the coordinates in generation order; the Constant keeps its value.
TEST(LpTauSampling, RowsArePointsFromOne) {
  FactorList list;
  addFactor(list, "Uniform", "a");
  addFactor(list, "Constant", "c", 7.5);
  addFactor(list, "Normal", "b");
  addFactor(list, "Uniform", "d");
  LpTauSampling design;
  design.setExecutions(8);
  SampleValues samples;
  // drive runs the design to progress 50. getFactorCount counts only the three stochastic factors,
  // not the Constant.
  ASSERT_EQ(drive(design, list, samples), 50.0f);
  EXPECT_EQ(design.getFactorCount(), 3);
  ASSERT_EQ(samples.getLineCount(), 8);
  // Run i holds point i + 1 (point 0 is skipped), so the expected points are recomputed from a
  // reset cache.
  resetLpTauCacheForTesting();
  for (int i = 0; i < 8; ++i) {
    const std::vector<double> p = point(i + 1, 3);
    EXPECT_EQ(line(samples, i), (std::vector<double>{p[0], 7.5, p[1], p[2]})) << i;
  }
}

TEST(LpTauSampling, TooManyOrNoStochasticFactorsFail) {
  // No stochastic factor, or 371 of them (one past the largest dimension), both fail on the first
  // sample with no line stored; 370 below succeeds.
  for (int m : {0, 371}) {
    FactorList list;
    addUniforms(list, m);
    addFactor(list, "Constant", "c", 1.0);
    LpTauSampling design;
    design.setExecutions(5);
    SampleValues samples;
    EXPECT_EQ(drive(design, list, samples), -1.0f) << m;
    EXPECT_EQ(design.getErrorText(), "Sample number 1: generation failed");
    EXPECT_EQ(samples.getLineCount(), 0);
  }
  FactorList list;
  addUniforms(list, 370);
  LpTauSampling design;
  design.setExecutions(3);
  SampleValues samples;
  EXPECT_EQ(drive(design, list, samples), 50.0f);
  EXPECT_EQ(samples.getLineCount(), 3);
}

TEST(LpTauSampling, RecordRoundTripAndDamage) {
  LpTauSampling design;
  design.setExecutions(40);
  design.setFactorCount(6);
  std::stringstream text;
  design.write(text);
  // The record is the code, the name, the execution count and the factor count, one per line.
  EXPECT_EQ(text.str(), "3\nQuasiRandom LpTau\n40\n6\n");
  text << "next line\n";
  std::string code;
  // readRecord expects the stream to be past the code line, so that line is read off first. It
  // must stop after its own fields and leave the following line unread.
  std::getline(text, code);
  LpTauSampling read;
  EXPECT_EQ(read.readRecord(text), 1);
  EXPECT_EQ(read.getExecutions(), 40);
  EXPECT_EQ(read.getFactorCount(), 6);
  std::string rest;
  std::getline(text, rest);
  EXPECT_EQ(rest, "next line");
  std::stringstream damaged("QuasiRandom LpTau\n4x\n");
  LpTauSampling bad;
  bad.setExecutions(9);
  // An unreadable execution count fails the read, sets the stream's fail state and resets
  // executions to 0; the name is kept.
  EXPECT_EQ(bad.readRecord(damaged), 0);
  EXPECT_TRUE(damaged.fail());
  EXPECT_EQ(bad.getExecutions(), 0);
  EXPECT_EQ(bad.getName(), "QuasiRandom LpTau");
}

}  // namespace
}  // namespace pyxtar
