/*
 * Checks the Morris elementary-effects design: the trajectory builder alone, then the design's
 * settings, refusals and record, and the copies it reports. A trajectory for k stochastic factors
 * has k + 1 rows on a grid of p levels, each row after the first moving one factor by
 * floor(p/2)/p, and the design keeps which factor moved in each run. Since runs repeat levels,
 * copiedFrom(column, row) names an earlier row whose mapped value a row reuses. The tests check
 * those answers against the sample, compare the result bit for bit with a generation that maps
 * every value, and check that the answers vanish once their generation is replaced.
 */
#include "prep/morris_sampling.h"

#include "tests/prep/design_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/random.h"
#include "prep/factor_normal.h"
#include "prep/prep_configuration.h"
#include "prep/relation_factor.h"

namespace pyxtar {
namespace {

TEST(MorrisTrajectory, Levels) {
  const std::vector<double> four = {0.125, 0.375, 0.625, 0.875};
  // Level g of p is the midpoint (2g + 1) / (2p): for p = 4, g = 1 gives 3/8 = 0.375.
  for (int g = 0; g < 4; ++g) EXPECT_NEAR(morris::level(g, 4), four[g], 1e-15);
  const std::vector<double> five = {0.1, 0.3, 0.5, 0.7, 0.9};
  for (int g = 0; g < 5; ++g) EXPECT_NEAR(morris::level(g, 5), five[g], 1e-15);
}

// Every trajectory moves each factor exactly once by floor(p/2)/p, up or down, starting from a
// base point in the lower levels.
TEST(MorrisTrajectory, OneMovePerFactorOfHalfTheGrid) {
  int state = -12345;
  // The lambda keeps advancing one shared state, so each repeat builds a different trajectory.
  auto uniform = [&state] { return uniformRandom(state); };
  for (int p : {2, 3, 4, 5, 6, 9}) {
    for (int k : {1, 2, 3, 7}) {
      for (int repeat = 0; repeat < 20; ++repeat) {
        std::vector<double> values;
        std::vector<int> moved;
        // values holds k + 1 rows of k columns row by row; moved names the column changed in each
        // row, with -1 for the starting row.
        ASSERT_EQ(morris::buildTrajectory(p, k, uniform, values, moved), 1);
        ASSERT_EQ(values.size(), static_cast<size_t>((k + 1) * k));
        ASSERT_EQ(moved.size(), static_cast<size_t>(k + 1));
        EXPECT_EQ(moved[0], -1);
        // Step size: p = 4 gives 2/4 = 0.5, p = 5 gives 2/5 = 0.4, p = 9 gives 4/9.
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
        // The k moves name k distinct factors, so every factor moves exactly once.
        EXPECT_EQ(static_cast<int>(seen.size()), k);
        for (int c = 0; c < k; ++c) {
          // The base point uses the levels below the step.
          const double base = std::min(values[c], values[k * k + c]);
          // For p = 4 the bound is 0.5: base levels 0.125 and 0.375 pass, and 0.625 would not.
          EXPECT_LT(base, static_cast<double>(p / 2) / p + 1e-12);
        }
      }
    }
  }
  std::vector<double> values;
  std::vector<int> moved;
  // A single level allows no step, so building fails.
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
    // Rounded to three decimals so that levels reached through different arithmetic fall on the
    // same set entry.
    for (int c = 0; c < 2; ++c) bases.insert(std::round(values[c] * 1000) / 1000);
  }
  // Row 0 is the base point moved or not: levels 0, 1, 2, 3 all appear, and nothing else.
  EXPECT_EQ(bases, (std::set<double>{0.125, 0.375, 0.625, 0.875}));
}

using design_test::addFactor;
using design_test::addUniforms;
using design_test::drive;
using design_test::column;
using design_test::line;

TEST(MorrisSampling, SettersAndConstruction) {
  MorrisSampling design;
  EXPECT_EQ(design.getMethodCode(), 4);
  EXPECT_EQ(design.getName(), "Morris");
  EXPECT_EQ(design.getSeed(), 1);
  EXPECT_EQ(design.getExecutions(), 0);
  // There is no moved-factor list before a generation.
  EXPECT_EQ(design.getElementaryEffects(), nullptr);
  // Both setters refuse zero and negative values, each with its own message.
  for (int bad : {0, -3}) {
    EXPECT_EQ(design.setLevels(bad), 0);
    EXPECT_EQ(design.getErrorText(), "Num level must be a positive value");
    EXPECT_EQ(design.setTrajectories(bad), 0);
    EXPECT_EQ(design.getErrorText(), "Num trajectories must be a positive value");
  }
  // Levels are still 0 after the refused calls.
  EXPECT_EQ(design.getLevels(), 0);
  EXPECT_EQ(design.setLevels(4), 1);
  EXPECT_EQ(design.setTrajectories(2), 1);
}

// Three stochastic factors around a Constant, two trajectories: 8 runs.
TEST(MorrisSampling, TrajectoriesAndMovedFactors) {
  FactorList list;
  addFactor(list, "Uniform", "a");
  addFactor(list, "Constant", "c", 3.0);
  addFactor(list, "Normal", "b");
  addFactor(list, "Uniform", "d");
  // Both level counts run, each checked against its own step: 2/4 and 2/5.
  for (int p : {4, 5}) {
    MorrisSampling design;
    design.setLevels(p);
    design.setTrajectories(2);
    design.setExecutions(8);
    SampleValues samples;
    ASSERT_EQ(drive(design, list, samples), 50.0f);
    ASSERT_EQ(samples.getLineCount(), 8);
    // Trajectories cover the three stochastic factors, so each has 4 rows and 2 trajectories fill
    // the 8 runs.
    EXPECT_EQ(design.getTrajectoryFactors(), 3);
    const std::vector<int>* moved = design.getElementaryEffects();
    ASSERT_NE(moved, nullptr);
    ASSERT_EQ(moved->size(), 8u);
    // The first row of each trajectory, runs 0 and 4, moves nothing.
    EXPECT_EQ((*moved)[0], -1);
    EXPECT_EQ((*moved)[4], -1);
    // Entries in the moved list index stochastic factors 0..2, which sit in sample columns 0, 2
    // and 3 around the Constant in column 1.
    const int columns[3] = {0, 2, 3};
    for (int t = 0; t < 2; ++t) {
      std::set<int> named;
      for (int r = 1; r <= 3; ++r) {
        const int entry = (*moved)[4 * t + r];
        named.insert(entry);
        const std::vector<double> before = line(samples, 4 * t + r - 1);
        const std::vector<double> after = line(samples, 4 * t + r);
        EXPECT_EQ(after[1], 3.0);
        for (int s = 0; s < 3; ++s) {
          const double diff = std::fabs(after[columns[s]] - before[columns[s]]);
          if (s == entry)
            EXPECT_NEAR(diff, static_cast<double>(p / 2) / p, 1e-12);
          else
            EXPECT_EQ(diff, 0.0);
        }
      }
      EXPECT_EQ(named, (std::set<int>{0, 1, 2}));
    }
  }
}

TEST(MorrisSampling, GenerationRefusals) {
  FactorList list;
  addUniforms(list, 3);
  MorrisSampling design;
  design.setLevels(1);
  design.setTrajectories(2);
  design.setExecutions(8);
  SampleValues samples;
  // The setter accepts 1 as positive, but generation refuses it.
  EXPECT_EQ(drive(design, list, samples), -1.0f);
  EXPECT_EQ(design.getErrorText(), "Num level must be at least 2");
  design.setLevels(4);
  design.setExecutions(9);
  // 9 executions do not match 2 trajectories of 3 + 1 rows; the refusal stores no line.
  EXPECT_EQ(drive(design, list, samples), -1.0f);
  EXPECT_EQ(design.getErrorText(),
            "The number of executions (9) does not match the Morris design: 2 trajectories of 4 "
            "runs need 8");
  EXPECT_EQ(samples.getLineCount(), 0);
  MorrisSampling fresh;
  fresh.setLevels(4);
  fresh.setExecutions(0);
  // Trajectories were never set, so the generation reports the setter's message.
  EXPECT_EQ(drive(fresh, list, samples), -1.0f);
  EXPECT_EQ(fresh.getErrorText(), "Num trajectories must be a positive value");
}

TEST(MorrisSampling, RecordRoundTrip) {
  FactorList list;
  addUniforms(list, 2);
  MorrisSampling design;
  design.setLevels(6);
  design.setTrajectories(3);
  design.setExecutions(9);
  design.setSeed(321);
  SampleValues samples;
  ASSERT_EQ(drive(design, list, samples), 50.0f);
  std::stringstream text;
  design.write(text);
  text << "after\n";
  std::string code;
  std::getline(text, code);
  // write starts with method code 4, which readRecord expects to have been read already.
  EXPECT_EQ(code, "4");
  MorrisSampling read;
  ASSERT_EQ(read.readRecord(text), 1);
  EXPECT_EQ(read.getLevels(), 6);
  EXPECT_EQ(read.getTrajectories(), 3);
  EXPECT_EQ(read.getExecutions(), 9);
  EXPECT_EQ(read.getFactorCount(), 2);
  EXPECT_EQ(read.getSeed(), 321);
  ASSERT_NE(read.getElementaryEffects(), nullptr);
  // The moved-factor list goes into the record and reads back equal to the generated one; a copy
  // of the object keeps it too.
  EXPECT_EQ(*read.getElementaryEffects(), *design.getElementaryEffects());
  std::string rest;
  std::getline(text, rest);
  EXPECT_EQ(rest, "after");
  MorrisSampling copy(design);
  EXPECT_EQ(*copy.getElementaryEffects(), *design.getElementaryEffects());

  design.resetGeneration();
  // resetGeneration drops the list, and write then records its absence instead.
  EXPECT_EQ(design.getElementaryEffects(), nullptr);
  std::stringstream none;
  design.write(none);
  EXPECT_NE(none.str().find("No elementary effects\n"), std::string::npos);
  std::getline(none, code);
  ASSERT_EQ(read.readRecord(none), 1);
  EXPECT_EQ(read.getElementaryEffects(), nullptr);

  // A negative execution count fails the read and leaves seed 5648423 and levels 0 behind.
  std::stringstream damaged("Morris\n4\n2\n-8\n3\n1\nNo elementary effects\n");
  EXPECT_EQ(read.readRecord(damaged), 0);
  EXPECT_EQ(read.getSeed(), 5648423);
  EXPECT_EQ(read.getLevels(), 0);
  // A list shorter than the executions fails the read and leaves no list.
  std::stringstream shortList("Morris\n4\n2\n8\n3\n1\nElementary effects\n-1\n0\n");
  EXPECT_EQ(read.readRecord(shortList), 0);
  EXPECT_EQ(read.getElementaryEffects(), nullptr);
}

// The same design that never reports a copy: a generation with it maps every value.
class UncopiedMorris : public MorrisSampling {
 public:
  // Answering -1 for every row makes the generation map each value itself. clone is overridden so
  // that clones keep this behaviour.
  int copiedFrom(int, int) override { return -1; }
  std::unique_ptr<SamplingMethod> clone() const override {
    return std::make_unique<UncopiedMorris>(*this);
  }
};

// Doubles are keyed by their bit pattern, so "same value" means identical bits.
std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// Every continuous family, truncated ones, a Constant, a Discrete and a Relation on the mapped
// columns; the stochastic columns are 0, 1, 2, 3, 4, 5, 6, 7 and 9.
void buildMixedStudy(FactorList& list) {
  // Every factor is given 2.5, which the Constant keeps as its value.
  const char* types[] = {"Normal", "LogNormal", "Beta",        "Triangular", "Normal",
                         "Weibull", "Uniform",  "Exponential", "Constant",   "Discrete",
                         "Relation"};
  for (int i = 0; i < 11; ++i) addFactor(list, types[i], "x" + std::to_string(i), 2.5);
  // Factor 4, a Normal, is truncated at 0.05 and 0.8 so that the copies are also exercised on a
  // truncated mapping.
  auto* truncated = static_cast<NormalFactor*>(list.getFactor(4));
  ASSERT_EQ(truncated->setLeftTruncation(0.05), 1);
  ASSERT_EQ(truncated->setRightTruncation(0.8), 1);
  // The Relation reads columns 0, 2 and 8, so it depends on mapped values and on the Constant.
  ASSERT_EQ(static_cast<RelationFactor*>(list.getFactor(10))->setExpression("x0 + x8 * x2"), 1);
}

// copiedFrom, asked in row order for every column of a complete design, names exactly the first
// earlier row holding the same double, and only in stochastic columns. Returns the rows per
// column that are left to map.
std::vector<int> checkSources(SamplingMethod& design, const std::vector<std::vector<double>>& values,
                              const std::set<int>& stochastic) {
  std::vector<int> mapped;
  for (int c = 0; c < static_cast<int>(values.size()); ++c) {
    const std::vector<double>& v = values[static_cast<std::size_t>(c)];
    std::map<std::uint64_t, int> first;
    int own = 0;
    for (int r = 0; r < static_cast<int>(v.size()); ++r) {
      // try_emplace keeps the first row seen for each bit pattern, so found is either that earlier
      // row or r itself.
      const auto found = first.try_emplace(bits(v[static_cast<std::size_t>(r)]), r).first->second;
      const int source = design.copiedFrom(c, r);
      // Constant, Discrete and Relation columns must never report a copy.
      const int expected = stochastic.count(c) && found < r ? found : -1;
      if (source != expected) {
        ADD_FAILURE() << "column " << c << " row " << r << ": " << source << " instead of " << expected;
        // Stops at the first mismatch, so the returned vector is shorter than the column count and
        // the callers' size checks fail.
        return mapped;
      }
      // Rows without a source are the ones the generation maps itself.
      if (source < 0) ++own;
    }
    mapped.push_back(own);
  }
  return mapped;
}

// A Morris generation maps only the first row of each level of a column and copies the rest; the
// sample equals bit for bit the one of a generation that maps every value, and the inverse
// cumulatives of the design values.
TEST(MorrisSampling, CopiedLevelsTakeTheMappedValuesOfTheirSources) {
  const std::set<int> stochastic = {0, 1, 2, 3, 4, 5, 6, 7, 9};
  struct Case {
    int levels;
    int seed;
    bool smallSteps;  // map with targets 51, 52, ... so that copies and sources fall in other steps
  };
  for (const Case& test : {Case{2, 1, false}, Case{4, 1, true}, Case{4, 98765, false},
                           Case{5, 4242, true}, Case{10, 7, false}, Case{60, 31, true}}) {
    SCOPED_TRACE("p " + std::to_string(test.levels) + " seed " + std::to_string(test.seed));
    // Filled by the uncopied pass, which runs first, and compared against in the second pass.
    std::vector<double> uncopied[11];
    for (const bool copies : {false, true}) {
      PrepConfiguration prep;
      buildMixedStudy(prep.getFactors());
      UncopiedMorris plain;
      MorrisSampling morris;
      // One reference drives both passes, so the only difference between them is copiedFrom.
      MorrisSampling& design = copies ? morris : plain;
      design.setLevels(test.levels);
      design.setTrajectories(40);
      // Ten rows per trajectory: nine stochastic factors plus the starting row.
      design.setExecutions(40 * 10);
      design.setSeed(test.seed);
      prep.setSamplingMethod(&design);
      ASSERT_EQ(prep.prepareGeneration(), 1) << prep.getErrorText();
      // At progress 50 the samples hold the design values, before the mapping stage turns them
      // into factor values.
      ASSERT_EQ(prep.generateStep(50), 50) << prep.getErrorText();
      std::vector<std::vector<double>> values;
      for (int c = 0; c < 11; ++c) values.push_back(column(prep.getSamples(), c));
      if (copies) {
        const std::vector<int> mapped = checkSources(*prep.getMethod(), values, stochastic);
        ASSERT_EQ(mapped.size(), 11u);
        // Each stochastic column holds at most p levels (p = 60: at most 2 per trajectory).
        for (int c : stochastic) EXPECT_LE(mapped[static_cast<std::size_t>(c)], std::min(test.levels, 80)) << c;
      }
      if (test.smallSteps) {
        for (int target = 51; target <= 100; ++target) ASSERT_GE(prep.generateStep(target), target) << prep.getErrorText();
      } else {
        ASSERT_EQ(prep.generateStep(100), 100) << prep.getErrorText();
      }
      for (int c = 0; c < 11; ++c) {
        const std::vector<double> mapped = column(prep.getSamples(), c);
        if (!copies) {
          uncopied[c] = mapped;
          continue;
        }
        // Reusing copies must give the same column, bit for bit, as mapping every row.
        EXPECT_TRUE(mapped == uncopied[c]) << "column " << c;
        if (c >= 8) continue;  // Constant, Discrete, Relation
        auto* factor = dynamic_cast<ContinuousFactor*>(prep.getFactors().getFactor(c));
        ASSERT_NE(factor, nullptr);
        ASSERT_EQ(factor->buildCumulativeTable(), 1);
        std::vector<double> expected = values[static_cast<std::size_t>(c)];
        // The design values are mapped in one call with a fresh table, which is cleared
        // afterwards.
        factor->inverseCumulatives(expected.data(), static_cast<int>(expected.size()));
        factor->clearCumulativeTable();
        for (std::size_t r = 0; r < expected.size(); ++r)
          ASSERT_EQ(bits(mapped[r]), bits(expected[r])) << "column " << c << " row " << r;
      }
    }
  }
}

// The copies describe the generation that recorded them: a reset, an assignment, a record read
// and a copy answer -1 everywhere, and a new generation on the same object answers for its own
// values.
TEST(MorrisSampling, CopiesBelongToTheirGeneration) {
  FactorList list;
  addFactor(list, "Normal", "a");
  addFactor(list, "Constant", "c", 3.0);
  addFactor(list, "Beta", "b");
  addFactor(list, "Uniform", "d");
  const std::set<int> stochastic = {0, 2, 3};
  // Covers all 4 columns and all 60 rows, the whole design.
  auto allUncopied = [](SamplingMethod& design) {
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 60; ++r)
        if (design.copiedFrom(c, r) != -1) return false;
    return true;
  };
  MorrisSampling design;
  design.setLevels(4);
  design.setTrajectories(15);
  design.setExecutions(60);
  SampleValues samples;
  EXPECT_TRUE(allUncopied(design));  // nothing generated yet
  ASSERT_EQ(drive(design, list, samples), 50.0f);
  std::vector<std::vector<double>> values;
  for (int c = 0; c < 4; ++c) values.push_back(column(samples, c));
  EXPECT_EQ(checkSources(design, values, stochastic).size(), 4u);
  EXPECT_FALSE(allUncopied(design));
  // A clone does not carry the copies.
  EXPECT_TRUE(allUncopied(*design.clone()));

  MorrisSampling other;
  other.setLevels(6);
  other.setTrajectories(15);
  other.setExecutions(60);
  other.setSeed(99);
  MorrisSampling assigned = design;
  ASSERT_EQ(drive(assigned, list, samples), 50.0f);
  // assigned first records copies of its own; assignment from a design that never generated must
  // drop them.
  assigned = other;
  EXPECT_TRUE(allUncopied(assigned));

  std::stringstream record;
  design.write(record);
  std::string code;
  std::getline(record, code);
  MorrisSampling read = design;
  ASSERT_EQ(drive(read, list, samples), 50.0f);
  // read generates first; reading a record then replaces that generation and its copies.
  ASSERT_EQ(read.readRecord(record), 1);
  EXPECT_TRUE(allUncopied(read));

  // A second generation with other levels and seed on the first object.
  design.setLevels(6);
  design.setSeed(99);
  ASSERT_EQ(drive(design, list, samples), 50.0f);
  values.clear();
  for (int c = 0; c < 4; ++c) values.push_back(column(samples, c));
  // The second generation's answers match its own values, not the first generation's.
  EXPECT_EQ(checkSources(design, values, stochastic).size(), 4u);
  design.resetGeneration();
  // A reset leaves no copy to report.
  EXPECT_TRUE(allUncopied(design));
}

}  // namespace
}  // namespace pyxtar
