#include "analysis/importance_result.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>

#include "analysis/output_columns.h"
#include "tests/analysis/design_models.h"

namespace pyxtar {
namespace {

using testing::outputColumn;

// Two replicates of a two-point design (runs 0-1 and 2-3) with two stochastic factors and a
// constant between them.
ReplicatedLatinDesign smallDesign() {
  ReplicatedLatinDesign design;
  design.runCount = 4;
  design.baseSize = 2;
  design.replications = 2;
  // a: value 0 in runs 0 and 3, value 1 in runs 1 and 2; b: value 0 in runs 0 and 2.
  design.replicateIndex = {{0, 3, 1, 2}, {}, {0, 2, 1, 3}};
  return design;
}

const std::vector<std::string> kNames = {"a", "k", "b"};
const std::vector<int> kTypes = {kStochasticEntry, kConstantEntry, kStochasticEntry};

TEST(ImportanceResult, MeasureOfTheLevelGroups) {
  // y = 1, 3, 5, 7: mean 4, V_y = 5. Factor a: groups {1, 7} and {3, 5}, means 4 and 4, V = 0,
  // W = 9 + 9 + 1 + 1 = 20, measure (0 - 20 / 8) / 5 = -0.5. Factor b: groups {1, 5}, {3, 7},
  // means 3 and 5, V = 1, W = 4 + 4 + 4 + 4 = 16, measure (1 - 2) / 5 = -0.2.
  SampleValues outputs = outputColumn({1, 3, 5, 7});
  ImportanceResult result;
  ASSERT_EQ(result.computeFromDesign(kNames, kTypes, smallDesign(), outputs), 1) << result.getErrorText();
  double values[3];
  ASSERT_EQ(result.getValues(0, values), 1);
  EXPECT_DOUBLE_EQ(values[0], -0.5);
  EXPECT_EQ(values[1], 0.0);
  EXPECT_DOUBLE_EQ(values[2], -0.2);
  EXPECT_EQ(result.getValues(1, values), 0);
  EXPECT_EQ(result.getValues(-1, values), 0);
}

// Outputs far from 0 with a narrow spread: 1e15 + the three-factor function on a replicated Latin
// hypercube of m levels and r replicates. The doubles there are multiples of 1/8, so z = 8 (y - 1e15)
// are integers and the measure is a ratio of integer sums: with n = m r runs, S = sum z,
// S_l = sum of level l's z, Q_l = sum of their squares,
//   (V - W / (r^2 m)) / V_y = (r sum_l (n S_l - r S)^2 - n^2 sum_l (r Q_l - S_l^2)) / (r^3 m (n sum z^2 - S^2)).
// The differences of the rounded means (levelMean - mean, steps of 1/8) moved it by some 1e-3 here.
// A replicated Latin hypercube of `factors` factors, m levels and r replicates, and its points
// (level centres in [0, 1)): replicate q runs q m .. q m + m - 1, in each of which factor f takes
// every level once, in the order of a permutation drawn for it.
ReplicatedLatinDesign replicatedDesign(int factors, int m, int r, std::vector<std::vector<double>>& u) {
  const int n = m * r;
  ReplicatedLatinDesign design;
  design.runCount = n;
  design.baseSize = m;
  design.replications = r;
  design.replicateIndex.assign(factors, std::vector<int>(static_cast<std::size_t>(n)));
  std::mt19937 draw(20240611);
  u.assign(static_cast<std::size_t>(n), std::vector<double>(factors));
  for (int f = 0; f < factors; ++f) {
    for (int q = 0; q < r; ++q) {
      std::vector<int> level(static_cast<std::size_t>(m));
      for (int i = 0; i < m; ++i) level[i] = i;
      for (int i = m - 1; i > 0; --i) std::swap(level[i], level[draw() % static_cast<unsigned>(i + 1)]);
      for (int i = 0; i < m; ++i) {
        u[q * m + i][f] = (level[i] + 0.5) / m;
        design.replicateIndex[f][level[i] * r + q] = q * m + i;
      }
    }
  }
  return design;
}

TEST(ImportanceResultAccuracy, OutputsFarFromZeroMatchExactArithmeticOnTheSameDoubles) {
  __extension__ typedef __int128 Wide;
  const int m = 64, r = 4, n = m * r, factors = 3;
  const double base = 1e15;
  std::vector<std::vector<double>> u;
  const ReplicatedLatinDesign design = replicatedDesign(factors, m, r, u);
  std::vector<double> y;
  std::vector<std::int64_t> z;
  for (const std::vector<double>& point : u) {
    y.push_back(base + testing::threeFactorModel(point.data()));
    const double scaled = (y.back() - base) * 8.0;
    ASSERT_EQ(scaled, std::nearbyint(scaled));
    z.push_back(static_cast<std::int64_t>(scaled));
  }
  SampleValues outputs = outputColumn(y);
  ImportanceResult result;
  ASSERT_EQ(result.computeFromDesign({"x1", "x2", "x3"}, std::vector<int>(factors, kStochasticEntry), design, outputs),
            1)
      << result.getErrorText();
  double values[factors];
  ASSERT_EQ(result.getValues(0, values), 1);
  Wide sum = 0, squares = 0;
  for (std::int64_t v : z) {
    sum += v;
    squares += static_cast<Wide>(v) * v;
  }
  for (int f = 0; f < factors; ++f) {
    Wide between = 0, within = 0;
    for (int l = 0; l < m; ++l) {
      Wide levelSum = 0, levelSquares = 0;
      for (int q = 0; q < r; ++q) {
        const Wide v = z[static_cast<std::size_t>(design.replicateIndex[f][l * r + q])];
        levelSum += v;
        levelSquares += v * v;
      }
      between += (n * levelSum - r * sum) * (n * levelSum - r * sum);
      within += r * levelSquares - levelSum * levelSum;
    }
    const Wide num = r * between - static_cast<Wide>(n) * n * within;
    const Wide den = static_cast<Wide>(r) * r * r * m * (n * squares - sum * sum);
    const Wide limit = static_cast<Wide>(1) << 63;
    ASSERT_TRUE(num < limit && -num < limit && den < limit);
    const long double exact = static_cast<long double>(num) / static_cast<long double>(den);
    EXPECT_NEAR(values[f], static_cast<double>(exact), 1e-15) << f;  // a few units of round-off
  }
}

// The measures are ratios of variances: the three-factor function times a factor at either end of
// the double range (squares that vanish below the smallest double or pass the largest, centring on
// the first value that overflows for values of both signs near the largest) has every measure of
// the unscaled function.
TEST(ImportanceResultAccuracy, OutputsAtTheEndsOfTheDoubleRangeKeepTheMeasuresOfTheUnscaledOutput) {
  const int factors = 3;
  std::vector<std::vector<double>> u;
  const ReplicatedLatinDesign design = replicatedDesign(factors, 64, 4, u);
  std::vector<double> y;
  for (const std::vector<double>& point : u) y.push_back(testing::threeFactorModel(point.data()));
  const std::vector<std::string> names = {"x1", "x2", "x3"};
  const std::vector<int> types(factors, kStochasticEntry);
  ImportanceResult unscaled;
  SampleValues plain = outputColumn(y);
  ASSERT_EQ(unscaled.computeFromDesign(names, types, design, plain), 1);
  double reference[factors];
  ASSERT_EQ(unscaled.getValues(0, reference), 1);
  for (const testing::OutputScale& scale : testing::extremeScales(y)) {
    SCOPED_TRACE("outputs times " + scale.name);
    SampleValues outputs = outputColumn(testing::scaledOutputs(y, scale.factor));
    ImportanceResult result;
    ASSERT_EQ(result.computeFromDesign(names, types, design, outputs), 1) << result.getErrorText();
    EXPECT_EQ(result.getErrorText(), "No errors");
    EXPECT_EQ(result.getMissingReason(0), "");
    double values[factors];
    ASSERT_EQ(result.getValues(0, values), 1);
    for (int f = 0; f < factors; ++f) {
      ASSERT_TRUE(std::isfinite(reference[f]));
      EXPECT_NEAR(values[f], reference[f], 1e-12) << f;
    }
  }
}

// An output that takes the same value in every run has no variance to explain: its measures are
// not numbers and the result says why, also when the sum of its values rounds or they lie near the
// largest double, while the other outputs keep their measures (no output refuses the analysis of
// the others). Both survive the result block.
TEST(ImportanceResult, ConstantOutputsHaveNoMeasuresAndSayWhy) {
  struct Case {
    const char* what;
    std::vector<double> constant;
    std::function<void(ReplicatedLatinDesign&)> change;
  };
  const std::vector<Case> cases = {
      {"constant output", {2, 2, 2, 2}, [](ReplicatedLatinDesign&) {}},
      {"constant output near the largest double", {-1.7e308, -1.7e308, -1.7e308, -1.7e308},
       [](ReplicatedLatinDesign&) {}},
      // Three levels, two replicates: six equal outputs whose sum rounds.
      {"constant output of 0.1", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1},
       [](ReplicatedLatinDesign& d) {
         d.runCount = 6;
         d.baseSize = 3;
         d.replicateIndex = {{0, 3, 1, 4, 2, 5}, {}, {0, 4, 1, 5, 2, 3}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplicatedLatinDesign design = smallDesign();
    c.change(design);
    std::vector<double> varying;
    for (std::size_t i = 0; i < c.constant.size(); ++i) varying.push_back(1.0 + 2.0 * static_cast<double>(i));
    SampleValues outputs = testing::outputMatrix({varying, c.constant});
    ImportanceResult result;
    ASSERT_EQ(result.computeFromDesign(kNames, kTypes, design, outputs), 1) << result.getErrorText();
    EXPECT_EQ(result.getErrorText(), "No errors");
    std::stringstream text;
    result.write(text);
    std::string kind;
    std::getline(text, kind);
    ImportanceResult back;
    back.read(text);
    ASSERT_TRUE(text);
    for (const ImportanceResult* r : {&result, &back}) {
      double values[3];
      ASSERT_EQ(r->getValues(0, values), 1);
      EXPECT_TRUE(std::isfinite(values[0]));
      EXPECT_TRUE(std::isfinite(values[2]));
      ASSERT_EQ(r->getValues(1, values), 1);
      EXPECT_TRUE(std::isnan(values[0]));
      EXPECT_EQ(values[1], 0.0);  // the constant factor has no measure to lose
      EXPECT_TRUE(std::isnan(values[2]));
      EXPECT_EQ(r->getMissingReason(0), "");
      EXPECT_EQ(r->getMissingReason(1), kConstantOutputReason);
      EXPECT_EQ(r->getMissingReason(2), "");
    }
  }
}

TEST(ImportanceResult, UngeneratedDesignGivesNoValues) {
  ReplicatedLatinDesign design = smallDesign();
  design.choice = 1;
  SampleValues outputs = outputColumn({1, 3, 5, 7});
  ImportanceResult result;
  EXPECT_EQ(result.computeFromDesign(kNames, kTypes, design, outputs), 1);
  EXPECT_EQ(result.getEntryCount(), 3);
  EXPECT_EQ(result.isComputed(), 0);
  double values[3];
  EXPECT_EQ(result.getValues(0, values), 0);
}

TEST(ImportanceResult, UndefinedMeasuresFail) {
  struct Case {
    const char* what;
    std::vector<double> y;
    std::function<void(ReplicatedLatinDesign&)> change;
  };
  const std::vector<Case> cases = {
      {"no lists", {1, 3, 5, 7}, [](ReplicatedLatinDesign& d) { d.replicateIndex.clear(); }},
      {"list of b missing", {1, 3, 5, 7}, [](ReplicatedLatinDesign& d) { d.replicateIndex.pop_back(); }},
      {"short list", {1, 3, 5, 7}, [](ReplicatedLatinDesign& d) { d.replicateIndex[0].pop_back(); }},
      {"run outside", {1, 3, 5, 7}, [](ReplicatedLatinDesign& d) { d.replicateIndex[2][3] = 4; }},
      {"negative run", {1, 3, 5, 7}, [](ReplicatedLatinDesign& d) { d.replicateIndex[0][0] = -1; }},
      {"outputs shorter than the runs", {1, 3, 5}, [](ReplicatedLatinDesign&) {}},
      {"no runs", {1, 3, 5, 7}, [](ReplicatedLatinDesign& d) { d.runCount = 0; }},
  };
  for (const Case& c : cases) {
    ReplicatedLatinDesign design = smallDesign();
    c.change(design);
    SampleValues outputs = outputColumn(c.y);
    ImportanceResult result;
    EXPECT_EQ(result.computeFromDesign(kNames, kTypes, design, outputs), 0) << c.what;
    EXPECT_NE(result.getErrorText(), "No errors") << c.what;
    double values[3];
    EXPECT_EQ(result.getValues(0, values), 0) << c.what;
  }
}

TEST(ImportanceResultBlock, RoundTripAndMalformedBlocks) {
  SampleValues outputs = testing::outputMatrix({{1, 3, 5, 7}, {0.1, -2.5, 1e-30, 4}});
  ImportanceResult result;
  ASSERT_EQ(result.computeFromDesign(kNames, kTypes, smallDesign(), outputs), 1);
  std::stringstream text;
  result.write(text);
  text << "next\n";
  std::string kind;
  std::getline(text, kind);
  EXPECT_EQ(kind, "3");
  ImportanceResult back;
  back.read(text);
  ASSERT_TRUE(text);
  ASSERT_EQ(back.getEntryCount(), 3);
  for (int e = 0; e < 3; ++e) {
    EXPECT_EQ(back.getEntry(e)->name, kNames[e]);
    EXPECT_EQ(back.getEntry(e)->factorType, kTypes[e]);
    EXPECT_EQ(back.getEntry(e)->values, result.getEntry(e)->values);
  }
  std::string rest;
  std::getline(text, rest);
  EXPECT_EQ(rest, "next");
  ImportanceResult copy(back);
  EXPECT_EQ(copy.isComputed(), 1);

  for (const char* block : {"1\n1\nindexes = yes\n\n3\t \t1\t \t\n", "1\n1\nindexes = yes\na\n3\t \tnan?\n",
                            "1\n0\nindexes = yes\na\n3\t \t\n", "1"}) {
    std::istringstream in(block);
    ImportanceResult broken;
    broken.read(in);
    EXPECT_TRUE(in.fail()) << block;
    EXPECT_EQ(broken.getEntryCount(), 0) << block;
  }
  std::istringstream none("0\n2\nindexes = yes\n");
  ImportanceResult empty;
  empty.read(none);
  EXPECT_FALSE(none.fail());
  EXPECT_EQ(empty.isComputed(), 1);
}

}  // namespace
}  // namespace pyxtar
