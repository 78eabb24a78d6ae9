#include "prep/fast_sampling.h"

#include "numerics/random.h"
#include "tests/prep/design_test_support.h"
#include "tests/support/memory_budget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

#include "prep/prep_configuration.h"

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

using design_test::addFactor;
using design_test::addUniforms;
using design_test::column;
using design_test::drive;
using design_test::line;

// Amplitude of frequency w in the curve of L points starting at row `first`.
double amplitude(const std::vector<double>& x, int first, int L, int w) {
  const double pi = 3.14159265358979323846;
  double a = 0, b = 0;
  for (int k = 0; k < L; ++k) {
    const double sk = (2.0 * k - L + 1) * pi / L;
    a += (x[first + k] - 0.5) * std::cos(w * sk);
    b += (x[first + k] - 0.5) * std::sin(w * sk);
  }
  return std::hypot(a, b) * 2 / L;
}

TEST(FastSampling, ClassicCurve) {
  FactorList list;
  addUniforms(list, 2);
  addFactor(list, "Constant", "c", 4.0);
  addUniforms(list, 0);
  addFactor(list, "Normal", "x");
  addFactor(list, "Normal", "y");
  FastSampling design;
  EXPECT_EQ(design.getName(), "Fast");
  EXPECT_EQ(design.getExecutions(), 1);
  EXPECT_EQ(design.getSeed(), 1);
  design.setExecutions(185);
  ASSERT_EQ(design.checkSampleSize(4), 1);
  SampleValues samples;
  ASSERT_EQ(drive(design, list, samples), 50.0f);
  ASSERT_EQ(samples.getLineCount(), 185);
  EXPECT_EQ(design.getFrequencies(), std::vector<int>({5, 11, 0, 19, 23}));
  const std::vector<FastGroupInformation> expected = {
      {5, 1, 185, 185}, {11, 1, 185, 185}, {19, 1, 185, 185}, {23, 1, 185, 185}};
  EXPECT_EQ(design.getGroupInformation(), expected);
  // Each stochastic column is a triangle wave of its frequency: its Fourier amplitude at w_f
  // is large, at the other factors' frequencies small.
  const double pi = 3.14159265358979323846;
  const int freq[5] = {5, 11, 0, 19, 23};
  for (int f : {0, 1, 3, 4}) {
    const std::vector<double> x = column(samples, f);
    for (int g : {0, 1, 3, 4}) {
      if (f == g)  // the first harmonic of a triangle wave of amplitude 1/2
        EXPECT_NEAR(amplitude(x, 0, 185, freq[g]), 4 / (pi * pi), 0.01);
      else
        EXPECT_LT(amplitude(x, 0, 185, freq[g]), 2e-3) << f << " at " << freq[g];
    }
  }
  for (int i = 0; i < 185; ++i) EXPECT_EQ(line(samples, i)[2], 4.0);
}

TEST(FastSampling, SizeChecks) {
  FastSampling design;
  design.setExecutions(184);
  EXPECT_EQ(design.checkSampleSize(4), 0);
  EXPECT_EQ(design.getErrorText(),
            "Sample size too small\nChoose sample size greater than or equal to 185");
  design.setExecutions(73);
  EXPECT_EQ(design.checkSampleSize(2), 1);
  design.setExecutions(72);
  EXPECT_EQ(design.checkSampleSize(2), 0);
  EXPECT_EQ(design.getErrorText(),
            "Sample size too small\nChoose sample size greater than or equal to 73");
  // Three factors: generation runs at 1, 9, 15, so 121 points are needed.
  design.setExecutions(120);
  EXPECT_EQ(design.checkSampleSize(3), 0);
  design.setExecutions(121);
  EXPECT_EQ(design.checkSampleSize(3), 1);
  EXPECT_EQ(design.checkSampleSize(51), 0);
  ASSERT_EQ(design.setMode(1), 1);
  design.setExecutions(194);
  EXPECT_EQ(design.checkSampleSize(3), 0);
  EXPECT_EQ(design.getErrorText(),
            "Sample size too small\nThe sample size must be >= 65 per factor/group");
  design.setExecutions(195);
  EXPECT_EQ(design.checkSampleSize(3), 1);
  ASSERT_EQ(design.setMode(2), 1);
  design.addGroup("g");
  design.addGroupMember("g", "u0");
  design.addGroupMember("g", "u1");
  design.setExecutions(130);  // 2 units
  EXPECT_EQ(design.checkSampleSize(3), 1);
  EXPECT_EQ(design.setMode(3), 0);
  EXPECT_EQ(design.getMode(), 2);
}

TEST(FastSampling, ExtendedOneUnitPerFactor) {
  FactorList list;
  addUniforms(list, 3);
  FastSampling design;
  design.setMode(1);
  design.setExecutions(300);
  SampleValues samples;
  ASSERT_EQ(drive(design, list, samples), 50.0f);
  EXPECT_EQ(design.getExecutions(), 291);
  EXPECT_EQ(samples.getLineCount(), 291);
  EXPECT_EQ(design.getUnitSize(), 100);
  const std::vector<FastGroupInformation> expected(3, {12, 1, 97, 97});
  EXPECT_EQ(design.getGroupInformation(), expected);
  EXPECT_EQ(design.getFrequencies(), std::vector<int>({1, 1, 12}));

  FactorList four;
  addUniforms(four, 4);
  FastSampling wide;
  wide.setMode(1);
  wide.setExecutions(2000);
  ASSERT_EQ(drive(wide, four, samples), 50.0f);
  EXPECT_EQ(wide.getGroupInformation()[0], (FastGroupInformation{62, 1, 497, 497}));
  EXPECT_EQ(wide.getFrequencies(), std::vector<int>({1, 4, 7, 62}));
  EXPECT_EQ(wide.getExecutions(), 4 * 497);
}

TEST(FastSampling, ExtendedWithGroups) {
  FactorList list;
  addUniforms(list, 4);
  FastSampling design;
  design.setMode(2);
  design.addGroup("pair");
  ASSERT_EQ(design.addGroupMember("pair", "u1"), 1);
  ASSERT_EQ(design.addGroupMember("pair", "u3"), 1);
  EXPECT_EQ(design.addGroupMember("none", "u0"), 0);
  EXPECT_EQ(design.isGroupMember("u3"), 1);
  EXPECT_EQ(design.isGroupMember("u0"), 0);
  EXPECT_EQ(design.getGroupSize("pair"), 2);
  EXPECT_EQ(design.getGroupSize("none"), -1);
  EXPECT_EQ(*design.getGroupMember("pair", 1), "u3");
  EXPECT_EQ(design.getGroupMember("pair", 2), nullptr);
  design.setExecutions(390);
  SampleValues samples;
  ASSERT_EQ(drive(design, list, samples), 50.0f);
  const std::vector<FastGroupInformation> expected = {
      {8, 2, 65, 130}, {16, 1, 129, 129}, {16, 1, 129, 129}};
  EXPECT_EQ(design.getGroupInformation(), expected);
  EXPECT_EQ(design.getExecutions(), 388);
  EXPECT_EQ(samples.getLineCount(), 388);
  // The last unit is u2; the group members run at the complementary frequency 1 (M = 2, K = 2:
  // 1 and 2 cycling over u0, u1, u3).
  EXPECT_EQ(design.getFrequencies(), std::vector<int>({1, 2, 16, 1}));
  // Within the group's first curve both members run at 8, the others at 1.
  for (int f = 0; f < 4; ++f) {
    const std::vector<double> x = column(samples, f);
    const bool member = f == 1 || f == 3;
    EXPECT_GT(amplitude(x, 0, 65, member ? 8 : 1), 0.3) << f;
    EXPECT_LT(amplitude(x, 0, 65, member ? 1 : 8), 2e-3) << f;
  }
}

TEST(FastSampling, FailuresWithMessages) {
  struct Case {
    int mode;
    int factors;
    int executions;
    std::vector<std::pair<std::string, std::string>> members;  // group, member
    std::vector<std::string> groups;
    const char* message;
  };
  const std::vector<Case> cases = {
      {0, 1, 100, {}, {}, "Classic FAST needs at least 2 stochastic factors"},
      {0, 51, 100000, {}, {}, "Classic FAST handles at most 50 stochastic factors: choose an extended mode"},
      {0, 3, 0, {}, {}, "Number of execution must be a positive value"},
      {1, 3, 194, {}, {}, "Sample set to generate too small"},
      {1, 1, 1000, {}, {}, "Extended FAST needs at least 2 factors or groups"},
      {2, 3, 1000, {{"g", "u0"}, {"g", "u1"}, {"g", "u2"}}, {"g"}, "Extended FAST needs at least 2 factors or groups"},
      {2, 3, 1000, {{"g", "u0"}}, {"g", "h"}, "Group's cardinality equal to 0"},
      {2, 3, 1000, {{"g", "nobody"}}, {"g"}, "Group member nobody is not a stochastic factor of the list"},
      {2, 3, 1000, {{"g", "u0"}, {"h", "u0"}}, {"g", "h"}, "Factor u0 is a member of more than one group"},
      {2, 4, 194, {{"g", "u0"}, {"g", "u1"}}, {"g"}, "Sample set to generate too small"},
  };
  for (const Case& c : cases) {
    FactorList list;
    addUniforms(list, c.factors);
    FastSampling design;
    design.setMode(c.mode);
    for (const std::string& g : c.groups) design.addGroup(g);
    for (const auto& [g, member] : c.members) design.addGroupMember(g, member);
    design.setExecutions(c.executions);
    SampleValues samples;
    EXPECT_EQ(drive(design, list, samples), -1.0f) << c.message;
    EXPECT_EQ(design.getErrorText(), c.message);
  }
}

TEST(FastSampling, GroupEditing) {
  FastSampling design;
  design.addGroup("g");
  design.addGroup("h");
  design.addGroupMember("g", "a");
  design.addGroupMember("h", "b");
  design.addGroupMember("h", "c");
  design.addGroupMember("g", "d");
  EXPECT_EQ(design.removeGroup("x"), 0);
  ASSERT_EQ(design.removeGroup("g"), 1);
  EXPECT_EQ(design.getGroupCount(), 1);
  ASSERT_EQ(design.getMemberCount(), 2);
  EXPECT_EQ(design.getMemberGroup(0), 0);
  EXPECT_EQ(design.getMemberGroup(1), 0);
  EXPECT_EQ(design.removeGroupMember("a"), 0);
  EXPECT_EQ(design.removeGroupMember("b"), 1);
  EXPECT_EQ(design.getGroupSize("h"), 1);
  design.clearGroups();
  EXPECT_EQ(design.getGroupCount(), 0);
  EXPECT_EQ(design.getMemberCount(), 0);
}

TEST(FastSampling, RecordRoundTrip) {
  FactorList list;
  addUniforms(list, 4);
  addFactor(list, "Constant", "c", 1.0);
  FastSampling design;
  design.setMode(2);
  design.setSeed(99);
  design.addGroup("pair");
  design.addGroup("second group");
  design.addGroupMember("pair", "u1");
  design.addGroupMember("pair", "u3");
  design.addGroupMember("second group", "u2");
  design.setExecutions(400);
  SampleValues samples;
  ASSERT_EQ(drive(design, list, samples), 50.0f);
  std::stringstream text;
  design.write(text);
  text << "after\n";
  std::string code;
  std::getline(text, code);
  EXPECT_EQ(code, "0");
  FastSampling read;
  ASSERT_EQ(read.readRecord(text), 1);
  std::string rest;
  std::getline(text, rest);
  EXPECT_EQ(rest, "after");
  EXPECT_EQ(read.getSeed(), 99);
  EXPECT_EQ(read.getExecutions(), design.getExecutions());
  EXPECT_EQ(read.getFactorCount(), 5);
  EXPECT_EQ(read.getStochasticCount(), 4);
  EXPECT_EQ(read.getMode(), 2);
  ASSERT_EQ(read.getGroupCount(), 2);
  EXPECT_EQ(*read.getGroupName(1), "second group");
  ASSERT_EQ(read.getMemberCount(), 3);
  EXPECT_EQ(*read.getMemberName(2), "u2");
  EXPECT_EQ(read.getMemberGroup(2), 1);
  EXPECT_TRUE(read.hasGroupInformation());
  EXPECT_EQ(read.getGroupInformation(), design.getGroupInformation());
  EXPECT_EQ(read.getGroupInformation().size(), 3u);

  // Without group information, and a damaged record.
  FastSampling plain;
  std::stringstream plainText;
  plain.write(plainText);
  EXPECT_NE(plainText.str().find("0 groups:\n0 elements in groups\nno group information\n"),
            std::string::npos);
  std::getline(plainText, code);
  FastSampling back;
  EXPECT_EQ(back.readRecord(plainText), 1);
  EXPECT_FALSE(back.hasGroupInformation());
  std::stringstream damaged("Fast\n1\n100\n2\n2\n2\n1 groups:\n\n");
  EXPECT_EQ(back.readRecord(damaged), 0);
  EXPECT_TRUE(damaged.fail());
  std::stringstream noUnits("Fast\n1\n100\n2\n2\n2\n1 groups:\ng\n3 elements in groups\n0\ta\n0\tb\n0\tc\ngroup information\n");
  EXPECT_EQ(back.readRecord(noUnits), 0);

  FastSampling copy(design);
  EXPECT_EQ(copy.getSeed(), 99);
  EXPECT_EQ(copy.getGroupInformation(), design.getGroupInformation());
  EXPECT_EQ(copy.getMemberCount(), 3);
}

// The pre-processor sets the stochastic count when FAST is chosen, before any generation; the
// record carries it (after seed, executions and factor count) and a copy keeps it.
TEST(FastSampling, StochasticCountSetBeforeGeneration) {
  FastSampling design;
  design.setFactorCount(5);
  design.setStochasticCount(3);
  std::stringstream text;
  design.write(text);
  // code, name, seed, executions, factor count, stochastic count, mode
  std::istringstream lines(text.str());
  std::vector<std::string> head(7);
  for (std::string& line : head) std::getline(lines, line);
  EXPECT_EQ(head[4], "5");
  EXPECT_EQ(head[5], "3");
  std::string code;
  std::getline(text, code);
  FastSampling back;
  ASSERT_EQ(back.readRecord(text), 1);
  EXPECT_EQ(back.getStochasticCount(), 3);
  EXPECT_EQ(FastSampling(design).getStochasticCount(), 3);
  design.setStochasticCount(-4);
  EXPECT_EQ(design.getStochasticCount(), 0);
}

// Every value of the design is its curve point x = curveValue(w_f, phi_f, k, L): the phases of a
// curve are drawn from the design's stream when the curve starts, one per factor in list order;
// constants hold their value, the other columns 0. So it is whatever rows each call covers, on
// any number of threads and in the temporary files.
TEST(FastSampling, EveryValueIsItsCurvePointWithThePhasesOfItsCurve) {
  struct Case {
    const char* name;
    int mode;
    int executions;
    bool oneCall;
    std::int64_t budget;
  };
  const Case cases[] = {
      {"classic, step by step", 0, 1003, false, SampleValues::kDefaultMemoryBudget},
      {"extended, step by step", 2, 1600, false, SampleValues::kDefaultMemoryBudget},
      {"extended, one call on threads", 2, 40000, true, SampleValues::kDefaultMemoryBudget},
      {"extended, in the files", 2, 40000, true, 0},
      {"extended, into the files on the way", 2, 1600, false, 2000},
  };
  SampleValues::setWorkerThreads(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScopedMemoryBudget budget(c.budget);
    FactorList list;
    addFactor(list, "Uniform", "a");
    addFactor(list, "Normal", "b");
    addFactor(list, "Constant", "k", -2.5);
    addFactor(list, "Uniform", "c");
    addFactor(list, "Relation", "r");
    addFactor(list, "Uniform", "d");
    addFactor(list, "Uniform", "e");
    const int n = 7;
    const bool stochastic[n] = {true, true, false, true, false, true, true};
    FastSampling design;
    design.setMode(c.mode);
    design.setSeed(4321);
    design.addGroup("ce");
    design.addGroupMember("ce", "c");
    design.addGroupMember("ce", "e");
    design.setExecutions(c.executions);
    SampleValues samples;
    if (c.oneCall) {
      list.buildGenerationOrder();
      design.resetGeneration();
      samples.allocate(n);
      ASSERT_EQ(design.generate(50.0f, samples, list), 50.0f) << design.getErrorText();
    } else {
      ASSERT_EQ(drive(design, list, samples), 50.0f) << design.getErrorText();
    }
    ASSERT_EQ(samples.getLineCount(), design.getExecutions());
    EXPECT_EQ(samples.isInMemory(), c.budget != 0 && c.budget != 2000);

    // The units in order with their factors (the group first, then a, b, d in list order).
    std::vector<std::vector<int>> units = {{0, 1, 3, 5, 6}};
    if (c.mode == 2) units = {{3, 6}, {0}, {1}, {5}};
    const std::vector<FastGroupInformation>& plans = design.getGroupInformation();
    ASSERT_EQ(plans.size(), c.mode == 2 ? units.size() : 5u);
    int state = -4321;
    std::vector<double> phases(n);
    int row = 0, wrong = 0;
    for (std::size_t u = 0; u < units.size(); ++u) {
      std::vector<int> frequency(n, 0);
      const FastGroupInformation& plan = plans[u];
      if (c.mode == 0) {
        const std::vector<int> w = fast::classicFrequencies(5);
        for (int f = 0, t = 0; f < n; ++f) frequency[f] = stochastic[f] ? w[t++] : 0;
      } else {
        std::vector<int> role(n, -1);
        for (int f = 0; f < n; ++f) role[f] = stochastic[f] ? 0 : -1;
        for (int f : units[u]) role[f] = 1;
        frequency = fast::extendedFrequencies(role, plan.frequency);
      }
      const int L = plan.curveLength;
      const int curveRows = c.mode == 0 ? c.executions : plan.rowCount;
      for (int k = 0; k < curveRows; ++k, ++row) {
        if (k % L == 0)
          for (double& phi : phases) phi = 2.0 * M_PI * uniformRandom(state);
        const std::vector<double> values = line(samples, row);
        for (int f = 0; f < n; ++f) {
          const double expected = stochastic[f] ? fast::curveValue(frequency[f], phases[f], k, L) : (f == 2 ? -2.5 : 0.0);
          wrong += values[f] != expected;
        }
      }
    }
    EXPECT_EQ(row, samples.getLineCount());
    EXPECT_EQ(wrong, 0);
  }
  SampleValues::setWorkerThreads(0);
}

// The FNV-1a hash of the bits of every value, line after line.
std::uint64_t bitsHash(const SampleValues& samples) {
  std::uint64_t hash = 14695981039346656037ull;
  std::vector<double> values(static_cast<std::size_t>(samples.getColumnCount()));
  for (int i = 0; i < samples.getLineCount(); ++i) {
    samples.getLine(i, values.data());
    for (double v : values) {
      std::uint64_t bits = 0;
      std::memcpy(&bits, &v, sizeof bits);
      for (int b = 0; b < 8; ++b) hash = (hash ^ ((bits >> (8 * b)) & 0xff)) * 1099511628211ull;
    }
  }
  return hash;
}

// Designs of fixed seeds keep their values to the last bit, however they are computed: the hashes
// and values below were taken from the design as first written (a sine and an arcsine per value,
// one curve point after the other). Built one call or step by step, on one thread or several, in
// memory or in the temporary files, alone or through the pre-processor section with the mapping.
TEST(FastSampling, FixedSeedDesignsKeepTheirBits) {
  struct Case {
    const char* name;
    int mode;
    int executions;
    int seed;
    bool mixed;         // a Normal, a constant and a relation among the uniforms, a group of two
    bool oneCall;
    int threads;
    std::int64_t budget;
    bool throughPrep;   // the whole generation, the factors' mapping included
    int rows;
    std::uint64_t hash;
    double first, middle, last;  // column 0 of the first line, column 1 of the middle, last value
  };
  const Case cases[] = {
      {"extended, 1e4 x 8, one call", 1, 80000, 1, false, true, 0, SampleValues::kDefaultMemoryBudget, false,
       79944, 0x93347560d92f6d71ull, 0x1.90e500e2a5836p-3, 0x1.a171119d8543fp-1, 0x1.4f66b2fa4a68p-9},
      {"extended, 1e4 x 8, step by step, one thread", 1, 80000, 1, false, false, 1, SampleValues::kDefaultMemoryBudget, false,
       79944, 0x93347560d92f6d71ull, 0x1.90e500e2a5836p-3, 0x1.a171119d8543fp-1, 0x1.4f66b2fa4a68p-9},
      {"extended, 1e4 x 8, through the section", 1, 80000, 1, false, false, 0, SampleValues::kDefaultMemoryBudget, true,
       79944, 0xa234c36045ea7c25ull, 0x1.90e500e2a7aa6p-3, 0x1.a171119d8781ap-1, 0x1.4f66b2fa4a68p-9},
      {"extended on groups, step by step", 2, 40000, 4321, true, false, 0, SampleValues::kDefaultMemoryBudget, false,
       39924, 0x5b7bc4ae4760a91eull, 0x1.05333ef42933p-2, 0x1.67ce22bbf68f2p-3, 0x1.40dc78ff3c1fcp-1},
      {"extended on groups, in the files", 2, 40000, 4321, true, true, 3, 0, false,
       39924, 0x5b7bc4ae4760a91eull, 0x1.05333ef42933p-2, 0x1.67ce22bbf68f2p-3, 0x1.40dc78ff3c1fcp-1},
      {"extended, mixed, through the section", 1, 30000, 77, true, false, 0, SampleValues::kDefaultMemoryBudget, true,
       29965, 0xaa021c9e1bbd67cdull, 0x1.05c3dd8ad043ep-2, 0x1.f903d5411f576p+0, 0x1.07c3dc2a2ea1ap-2},
      {"extended on groups, long units, step by step", 2, 400000, 11, true, false, 0, SampleValues::kDefaultMemoryBudget, false,
       399949, 0x7304adc3ba7a1249ull, 0x1.a65eda45e5536p-3, 0x1.8c392b60840f5p-1, 0x1.5d59f70a8af38p-1},
      {"extended, 1e5 x 8, one call", 1, 800000, 2, false, true, 0, SampleValues::kDefaultMemoryBudget, false,
       799944, 0xc18d0ae0d56c6a8full, 0x1.d1a9558fe6842p-2, 0x1.8e77c9790dac2p-3, 0x1.80eff9e64c02cp-1},
      {"classic, step by step", 0, 1003, 9, true, false, 0, SampleValues::kDefaultMemoryBudget, false,
       1003, 0x5a9ec6ad65f122b6ull, 0x1.5303e9b6bb055p-2, 0x1.9efc3a4f937ecp-2, 0x1.31148c1c2963ep-1},
      {"classic, 8 uniforms, one call", 0, 50001, 3, false, true, 0, SampleValues::kDefaultMemoryBudget, false,
       50001, 0xc9a6bdbcde093f67ull, 0x1.e785ce5f03f14p-1, 0x1.83b282e9748b4p-3, 0x1.d1a869f2f3a5p-5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScopedMemoryBudget budget(c.budget);
    SampleValues::setWorkerThreads(c.threads);
    PrepConfiguration prep;
    FactorList& list = prep.getFactors();
    if (c.mixed) {
      addFactor(list, "Uniform", "a");
      addFactor(list, "Normal", "b");
      addFactor(list, "Constant", "k", -2.5);
      addFactor(list, "Uniform", "c");
      addFactor(list, "Uniform", "d");
      addFactor(list, "Uniform", "e");
    } else {
      addUniforms(list, 8);
    }
    FastSampling design;
    design.setMode(c.mode);
    design.setSeed(c.seed);
    if (c.mixed) {
      design.addGroup("ce");
      design.addGroupMember("ce", "c");
      design.addGroupMember("ce", "e");
    }
    design.setExecutions(c.executions);
    const SampleValues* made = nullptr;
    SampleValues samples;
    if (c.throughPrep) {
      prep.setSamplingMethod(&design);
      ASSERT_EQ(prep.prepareGeneration(), 1) << prep.getErrorText();
      int reached = 0;
      for (int target = 1; target <= 100 && reached >= 0 && reached < 100; ++target) reached = prep.generateStep(target);
      ASSERT_EQ(reached, 100) << prep.getErrorText();
      made = &prep.getSamples();
    } else if (c.oneCall) {
      list.buildGenerationOrder();
      design.resetGeneration();
      samples.allocate(list.size());
      ASSERT_EQ(design.generate(50.0f, samples, list), 50.0f) << design.getErrorText();
      made = &samples;
    } else {
      ASSERT_EQ(drive(design, list, samples), 50.0f) << design.getErrorText();
      made = &samples;
    }
    const int rows = made->getLineCount();
    const int columns = made->getColumnCount();
    double first = 0, middle = 0, last = 0;
    made->getElement(0, 0, first);
    made->getElement(rows / 2, 1, middle);
    made->getElement(rows - 1, columns - 1, last);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(bitsHash(*made), c.hash);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(middle, c.middle);
    EXPECT_EQ(last, c.last);
  }
  SampleValues::setWorkerThreads(0);
}

TEST(FastSampling, SameSeedSameSample) {
  FactorList list;
  addUniforms(list, 3);
  FastSampling design;
  design.setExecutions(121);
  SampleValues first, second;
  ASSERT_EQ(drive(design, list, first), 50.0f);
  ASSERT_EQ(drive(design, list, second), 50.0f);
  for (int i = 0; i < 121; i += 10) EXPECT_EQ(line(first, i), line(second, i));
}


// The size asked for stays apart from the rows an extended design makes: generating again, a copy,
// or the record read back make the same rows, and the planned size is the rows made.
TEST(FastSampling, EveryGenerationStartsFromTheSizeAskedFor) {
  const struct Case {
    const char* what;
    int mode;
    int asked;
    int rows;
  } cases[] = {
      // 3 units of Ns = 216: the group 3 curves of 65, each factor one curve of 8 x 26 + 1.
      {"groups", 2, 650, 3 * 65 + 2 * 209},
      // 4 units of Ns = 162: one curve of 8 x 20 + 1 each.
      {"one unit per factor", 1, 650, 4 * 161},
      {"classic", 0, 650, 650},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FactorList list;
    for (const char* name : {"a", "b", "c", "d"}) addFactor(list, "Normal", name);
    addFactor(list, "Constant", "k", 2.0);
    FastSampling design;
    design.setMode(c.mode);
    if (c.mode == 2) {
      design.addGroup("ac");
      design.addGroupMember("ac", "a");
      design.addGroupMember("ac", "c");
    }
    design.setSeed(5);
    design.setExecutions(c.asked);
    EXPECT_EQ(design.getPlannedExecutions(list), c.rows);
    SampleValues first;
    ASSERT_EQ(drive(design, list, first), 50.0f);
    ASSERT_EQ(first.getLineCount(), c.rows);
    EXPECT_EQ(design.getExecutions(), c.rows);
    EXPECT_EQ(design.getRequestedExecutions(), c.asked);
    EXPECT_EQ(design.getPlannedExecutions(list), c.rows);
    const std::vector<FastGroupInformation> layout = design.getGroupInformation();

    const auto expectSameSample = [&](FastSampling& again) {
      SampleValues second;
      ASSERT_EQ(drive(again, list, second), 50.0f);
      ASSERT_EQ(second.getLineCount(), c.rows);
      EXPECT_EQ(again.getGroupInformation(), layout);
      for (int i = 0; i < c.rows; ++i) ASSERT_EQ(line(second, i), line(first, i)) << i;
    };
    expectSameSample(design);
    FastSampling copy(design);
    expectSameSample(copy);

    // The record holds the rows made; read back it generates the same sample.
    std::stringstream text;
    design.write(text);
    std::string code;
    std::getline(text, code);
    FastSampling read;
    ASSERT_EQ(read.readRecord(text), 1);
    EXPECT_EQ(read.getExecutions(), c.rows);
    EXPECT_EQ(read.getPlannedExecutions(list), c.rows);
    EXPECT_LE(read.getRequestedExecutions(), c.asked);
    expectSameSample(read);
  }
}

}  // namespace
}  // namespace pyxtar
