#include "analysis/morris_result.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

#include "numerics/random.h"
#include "prep/morris_sampling.h"
#include "tests/analysis/design_models.h"

namespace pyxtar {
namespace {

using testing::outputColumn;

// r trajectories of the design for k factors and p levels; the model sees the level values.
struct MorrisRun {
  MorrisDesign design;
  std::vector<std::vector<double>> points;  // one per run, k values
};

MorrisRun runTrajectories(int p, int k, int r) {
  int state = -4711;
  auto uniform = [&state] { return uniformRandom(state); };
  MorrisRun run;
  run.design.levels = p;
  run.design.trajectories = r;
  run.design.runCount = r * (k + 1);
  for (int t = 0; t < r; ++t) {
    std::vector<double> values;
    std::vector<int> moved;
    EXPECT_EQ(morris::buildTrajectory(p, k, uniform, values, moved), 1);
    for (int row = 0; row <= k; ++row) {
      run.points.emplace_back(values.begin() + row * k, values.begin() + (row + 1) * k);
      run.design.movedFactors.push_back(moved[row]);
    }
  }
  return run;
}

TEST(MorrisResult, LinearModelGivesTheCoefficientsForEveryGrid) {
  const std::vector<double> c = {2.0, -3.0, 0.5, 0.0};
  for (int p : {4, 5, 3, 8}) {
    MorrisRun run = runTrajectories(p, 4, 12);
    std::vector<double> y;
    for (const std::vector<double>& x : run.points) y.push_back(1.0 + c[0] * x[0] + c[1] * x[1] + c[2] * x[2] + c[3] * x[3]);
    SampleValues outputs = outputColumn(y);
    MorrisResult result;
    ASSERT_EQ(result.computeFromDesign({"a", "b", "c", "d"}, std::vector<int>(4, kStochasticEntry), run.design,
                                       outputs),
              1)
        << result.getErrorText();
    double mu[4], sigma[4];
    ASSERT_EQ(result.getMu(0, mu), 1);
    ASSERT_EQ(result.getSigma(0, sigma), 1);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(mu[i], std::fabs(c[i]), 1e-12) << "p " << p << " factor " << i;
      EXPECT_NEAR(sigma[i], 0.0, 1e-6) << "p " << p << " factor " << i;
    }
  }
}

TEST(MorrisResult, AbsoluteEffectsOfANonLinearModel) {
  // y = x1^2 with p = 4: moves between 0.125 and 0.625 or 0.375 and 0.875 give |EE| 0.75 or
  // 1.25; mu and sigma are the mean and spread of those absolute effects.
  MorrisRun run = runTrajectories(4, 2, 40);
  std::vector<double> y;
  for (const std::vector<double>& x : run.points) y.push_back(x[0] * x[0]);
  SampleValues outputs = outputColumn(y);
  MorrisResult result;
  ASSERT_EQ(result.computeFromDesign({"a", "b"}, {kStochasticEntry, kStochasticEntry}, run.design, outputs), 1);
  // The expected values from the effects themselves.
  std::vector<double> effects;
  for (std::size_t t = 1; t < y.size(); ++t) {
    if (run.design.movedFactors[t] == 0) effects.push_back(std::fabs((y[t] - y[t - 1]) / 0.5));
  }
  ASSERT_EQ(effects.size(), 40u);
  double mean = 0.0, square = 0.0;
  for (double e : effects) {
    EXPECT_TRUE(std::fabs(e - 0.75) < 1e-12 || std::fabs(e - 1.25) < 1e-12) << e;
    mean += e;
  }
  mean /= 40.0;
  for (double e : effects) square += (e - mean) * (e - mean);
  double mu[2], sigma[2];
  result.getMu(0, mu);
  result.getSigma(0, sigma);
  EXPECT_NEAR(mu[0], mean, 1e-12);
  EXPECT_NEAR(sigma[0], std::sqrt(square / 39.0), 1e-12);
  EXPECT_EQ(mu[1], 0.0);
}

// Effects far larger than their spread: outputs near 1e12 whose steps give effects of about 1e11
// (1e10 for factor b) spread by about 1e3, so mu / sigma passes 1e7. With p = 4 the step is 0.5
// and the effects 2 |dy| are integers: mu and sigma against exact integer arithmetic
// (r (r - 1) sigma^2 = r Q - S^2 = the sum over the pairs i < j of (e_i - e_j)^2, S and Q the sums
// of the effects and of their squares).
TEST(MorrisResult, EffectsFarLargerThanTheirSpreadKeepIt) {
  const int r = 25;
  const long long base[3] = {50000000000LL, 5000000000LL, 49999999000LL};  // half the effects
  MorrisDesign design{4, r, 4 * r, {}};
  std::vector<double> y;
  std::vector<std::vector<long long>> effects(3);
  int state = -2024;
  for (int t = 0; t < r; ++t) {
    long long value = 1000000000000LL + static_cast<long long>(1e6 * uniformRandom(state));
    design.movedFactors.push_back(-1);
    y.push_back(static_cast<double>(value));
    for (int f = 0; f < 3; ++f) {
      const long long step = base[f] + static_cast<long long>(1000 * uniformRandom(state)) - 500;
      value += (t + f) % 2 ? step : -step;
      design.movedFactors.push_back(f);
      y.push_back(static_cast<double>(value));
      effects[static_cast<std::size_t>(f)].push_back(2 * step);
    }
  }
  SampleValues outputs = outputColumn(y);
  MorrisResult result;
  ASSERT_EQ(result.computeFromDesign({"a", "b", "c"}, std::vector<int>(3, kStochasticEntry), design, outputs), 1)
      << result.getErrorText();
  double mu[3], sigma[3];
  ASSERT_EQ(result.getMu(0, mu), 1);
  ASSERT_EQ(result.getSigma(0, sigma), 1);
  for (int f = 0; f < 3; ++f) {
    const std::vector<long long>& e = effects[static_cast<std::size_t>(f)];
    long long sum = 0, pairs = 0;
    for (std::size_t i = 0; i < e.size(); ++i) {
      sum += e[i];
      for (std::size_t j = 0; j < i; ++j) pairs += (e[i] - e[j]) * (e[i] - e[j]);
    }
    const long double exactSigma = std::sqrt(static_cast<long double>(pairs) / (r * (r - 1.0L)));
    const long double exactMu = static_cast<long double>(sum) / r;
    ASSERT_GT(exactMu / exactSigma, 1e7L) << f;
    EXPECT_NEAR(mu[f], static_cast<double>(exactMu), 1e-15 * static_cast<double>(exactMu)) << f;
    EXPECT_NEAR(sigma[f], static_cast<double>(exactSigma), 1e-9 * static_cast<double>(exactSigma)) << f;
  }
}

#include "largest_double_fixture.inc"

// An output of -1.7e308 beside outputs of order 1, at the start of a trajectory or inside one, and
// outputs alternating between the largest double and its negative: the effects pass the largest
// double (3.4e308 with a step of 0.5, 5.1e308 with 1/3), their mean and spread need not. mu and
// sigma against exact rational arithmetic on the same doubles (see largest_double_fixture.py):
// each value that fits in a double is that number, the others infinite; the other factor of the
// same output keeps the values of its own effects.
TEST(MorrisResult, EffectsPastTheLargestDoubleGiveTheMeasuresOfExactArithmetic) {
  for (const ExactMorrisSet& set : kExactMorrisSets) {
    SCOPED_TRACE(set.name);
    int trajectories = 0;
    for (int moved : set.moved) trajectories += moved < 0 ? 1 : 0;
    const MorrisDesign design{set.levels, trajectories, static_cast<int>(set.moved.size()), set.moved};
    const int factors = static_cast<int>(set.mu.size());
    std::vector<std::string> names;
    for (int f = 0; f < factors; ++f) names.push_back("x" + std::to_string(f + 1));
    SampleValues outputs = outputColumn(set.outputs);
    MorrisResult result;
    ASSERT_EQ(result.computeFromDesign(names, std::vector<int>(static_cast<std::size_t>(factors), kStochasticEntry),
                                       design, outputs),
              1)
        << result.getErrorText();
    std::vector<double> mu(static_cast<std::size_t>(factors)), sigma(static_cast<std::size_t>(factors));
    ASSERT_EQ(result.getMu(0, mu.data()), 1);
    ASSERT_EQ(result.getSigma(0, sigma.data()), 1);
    for (std::size_t f = 0; f < mu.size(); ++f) {
      SCOPED_TRACE(names[f]);
      const std::pair<double, double> measures[] = {{mu[f], set.mu[f]}, {sigma[f], set.sigma[f]}};
      for (const auto& [actual, expected] : measures) {
        if (std::isinf(expected)) {
          EXPECT_EQ(actual, expected);
        } else {
          EXPECT_NEAR(actual, expected, 1e-14 * std::fabs(expected));
        }
      }
    }
  }
}

TEST(MorrisResult, FactorsOtherThanStochasticGetZero) {
  // a, a constant, b: the design's factor numbers count a and b only.
  MorrisRun run = runTrajectories(4, 2, 3);
  std::vector<double> y;
  for (const std::vector<double>& x : run.points) y.push_back(x[0] + 4.0 * x[1]);
  SampleValues outputs = outputColumn(y);
  MorrisResult result;
  ASSERT_EQ(result.computeFromDesign({"a", "k", "b"}, {kStochasticEntry, kConstantEntry, kStochasticEntry},
                                     run.design, outputs),
            1);
  double mu[3], sigma[3];
  ASSERT_EQ(result.getMu(0, mu), 1);
  ASSERT_EQ(result.getSigma(0, sigma), 1);
  EXPECT_NEAR(mu[0], 1.0, 1e-12);
  EXPECT_EQ(mu[1], 0.0);
  EXPECT_EQ(sigma[1], 0.0);
  EXPECT_NEAR(mu[2], 4.0, 1e-12);
}

TEST(MorrisResult, OneTrajectoryHasNoSpread) {
  // Outputs 1.0 then 1.5 with p = 4: the effect is |0.5 / 0.5| = 1.
  MorrisDesign design{4, 1, 2, {-1, 0}};
  SampleValues outputs = outputColumn({1.0, 1.5});
  MorrisResult result;
  ASSERT_EQ(result.computeFromDesign({"a"}, {kStochasticEntry}, design, outputs), 1);
  double mu = 0, sigma = -1;
  result.getMu(0, &mu);
  result.getSigma(0, &sigma);
  EXPECT_DOUBLE_EQ(mu, 1.0);
  EXPECT_EQ(sigma, 0.0);
}

TEST(MorrisResult, BadListsAndShortOutputsFail) {
  struct Case {
    const char* what;
    MorrisDesign design;
    int lines;
  };
  const std::vector<Case> cases = {
      {"no list", {4, 2, 6, {}}, 6},
      {"first run moves a factor", {4, 2, 6, {0, 1, -1, 0, 1, -1}}, 6},
      {"more trajectories than the design's", {4, 1, 6, {-1, 0, 1, -1, 0, 1}}, 6},
      {"factor beyond the stochastic ones", {4, 2, 6, {-1, 0, 2, -1, 0, 1}}, 6},
      {"list shorter than the runs", {4, 2, 6, {-1, 0, 1, -1, 0}}, 6},
      {"outputs shorter than the runs", {4, 2, 6, {-1, 0, 1, -1, 0, 1}}, 5},
      {"one level", {1, 2, 6, {-1, 0, 1, -1, 0, 1}}, 6},
      {"no trajectory", {4, 0, 6, {-1, 0, 1, -1, 0, 1}}, 6},
  };
  for (const Case& c : cases) {
    std::vector<double> y;
    for (int i = 0; i < c.lines; ++i) y.push_back(i * 0.5);
    SampleValues outputs = outputColumn(y);
    MorrisResult result;
    EXPECT_EQ(result.computeFromDesign({"a", "b"}, {kStochasticEntry, kStochasticEntry}, c.design, outputs), 0)
        << c.what;
    EXPECT_NE(result.getErrorText(), "No errors") << c.what;
    double out[2];
    EXPECT_EQ(result.getMu(0, out), 0) << c.what;
    EXPECT_EQ(result.getEntryCount(), 0) << c.what;
  }
}

TEST(MorrisResultBlock, RoundTripAndMalformedBlocks) {
  MorrisRun run = runTrajectories(6, 3, 5);
  std::vector<double> y1, y2;
  for (const std::vector<double>& x : run.points) {
    y1.push_back(x[0] * x[1] + x[2]);
    y2.push_back(std::exp(x[0]) / 3.0);
  }
  SampleValues outputs = testing::outputMatrix({y1, y2});
  MorrisResult result;
  ASSERT_EQ(result.computeFromDesign({"a", "b", "c"}, std::vector<int>(3, kStochasticEntry), run.design, outputs), 1);
  std::stringstream text;
  result.write(text);
  text << "next\n";
  std::string kind;
  std::getline(text, kind);
  EXPECT_EQ(kind, "1");
  MorrisResult back;
  back.read(text);
  ASSERT_TRUE(text);
  EXPECT_EQ(back.isComputed(), 1);
  ASSERT_EQ(back.getEntryCount(), 3);
  for (int e = 0; e < 3; ++e) EXPECT_EQ(back.getEntry(e)->values, result.getEntry(e)->values);
  std::string rest;
  std::getline(text, rest);
  EXPECT_EQ(rest, "next");

  for (const char* block : {"2\n1\nindexes = yes\n\n3\t \t1\t \t2\t \t\n", "1\n1\nindexes = yes\na\n3\t \t1\t \t",
                            "1\n0\nindexes = yes\na\n3\t \t\n", "x"}) {
    std::istringstream in(block);
    MorrisResult broken;
    broken.read(in);
    EXPECT_TRUE(in.fail()) << block;
    EXPECT_EQ(broken.getEntryCount(), 0) << block;
    EXPECT_EQ(broken.isComputed(), 0) << block;
  }
}

}  // namespace
}  // namespace pyxtar
