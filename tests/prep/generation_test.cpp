// Correlation induction, the Random / Latin / Fixed designs, generation through the pre-processor
// section, the sample file and external samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/distributions/normal.hpp>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <sstream>

#include "numerics/random.h"
#include "platform/number_format.h"
#include "platform/remembered_dirs.h"
#include "prep/correlation.h"
#include "prep/factor.h"
#include "prep/factor_beta.h"
#include "prep/factor_list.h"
#include "prep/factor_normal.h"
#include "prep/factor_uniform.h"
#include "prep/fixed_sampling.h"
#include "prep/latin_sampling.h"
#include "prep/prep_configuration.h"
#include "prep/random_sampling.h"
#include "prep/relation_factor.h"
#include "prep/sobol_sampling.h"

namespace pyxtar {
namespace {

// Builds a path in the system temporary directory whose name carries the process id, so test runs
// in separate processes do not write over each other's files.
std::string tempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("pyxtar_gen_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

// The stream is a temporary, so it is flushed and closed at the end of the statement, before the
// path is returned. Binary mode keeps the text byte for byte, including the "\r\n" line ends of
// one external-sample case.
std::string writeTemp(const std::string& name, const std::string& text) {
  const std::string path = tempPath(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The ASSERT only leaves this helper when addFactor does not return 1. The calling test then goes
// on with a list that lacks the factor.
void add(FactorList& list, const std::string& type, const std::string& name) {
  auto factor = createFactor(type);
  factor->setName(name);
  ASSERT_EQ(list.addFactor(std::move(factor)), 1);
}

// Wires a dependence-tree edge by hand on both sides: the child's parent pointer and value, and
// the parent's list of children. Neither node is checked for null, so both indices must name
// existing factors.
void link(FactorList& list, int parent, int child, double value) {
  CorrelationNode* p = list.getNode(parent);
  CorrelationNode* c = list.getNode(child);
  c->parent = p;
  c->value = value;
  p->children.push_back(c);
}

// Copies column c of every line into a vector of doubles. getElement writes the value through its
// third argument.
std::vector<double> column(const SampleValues& samples, int c) {
  std::vector<double> values(static_cast<size_t>(samples.getLineCount()));
  for (int i = 0; i < samples.getLineCount(); ++i) samples.getElement(i, c, values[i]);
  return values;
}

// Sample Pearson correlation. The 1/n factors cancel, so only the centred sums matter. A constant
// column makes sxx or syy zero, and the result is then NaN or infinite.
double pearson(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = static_cast<double>(x.size());
  const double mx = std::accumulate(x.begin(), x.end(), 0.0) / n;
  const double my = std::accumulate(y.begin(), y.end(), 0.0) / n;
  double sxy = 0, sxx = 0, syy = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
  }
  return sxy / std::sqrt(sxx * syy);
}

// Ranks 0..n-1 in ascending order, with no averaging of ties: std::sort is not stable, so equal
// values get distinct ranks in an unspecified order. For example, x = {3, 1, 2} sorts the indices
// to {1, 2, 0}, which gives r = {2, 0, 1}.
std::vector<double> ranks(const std::vector<double>& x) {
  std::vector<int> index(x.size());
  std::iota(index.begin(), index.end(), 0);
  std::sort(index.begin(), index.end(), [&](int a, int b) { return x[a] < x[b]; });
  std::vector<double> r(x.size());
  for (size_t p = 0; p < index.size(); ++p) r[index[p]] = static_cast<double>(p);
  return r;
}

// Spearman correlation as the Pearson correlation of the ranks. The ties of a two-valued column
// therefore keep it well below 1 in magnitude.
double spearman(const std::vector<double>& x, const std::vector<double>& y) {
  return pearson(ranks(x), ranks(y));
}

// Drives a generation exactly as the main controller does: prepare, then targets 1, 2, ... 100.
int drive(PrepConfiguration& prep) {
  // A refused preparation returns -1 at once, and generateStep is never called.
  if (!prep.prepareGeneration()) return -1;
  int reached = 0;
  // Targets go 1, 2, ... 100, but the loop stops as soon as a step reports 100. A design that
  // finishes early, such as fixed or external samples, therefore ends the drive after one call.
  for (int target = 1; target <= 100 && reached < 100; ++target) {
    const int step = prep.generateStep(target);
    // A negative step means failure. cancelGeneration runs before returning -1, so the later
    // checks on an empty sample see the state after cancellation.
    if (step < 0) {
      prep.cancelGeneration();
      return -1;
    }
    // Progress may jump ahead of the target but must never go back.
    EXPECT_GE(step, reached);
    EXPECT_GE(step, target);
    reached = step;
  }
  return reached;
}

class GenerationTest : public ::testing::Test {
 protected:
  // Both resets touch process-wide state. Each test therefore starts from the same random stream
  // and default truncations, whatever ran before it.
  void SetUp() override {
    resetUniformRandomForTesting();
    TruncatedFactor::resetDefaultTruncations();
  }
};

// The mixing m solves m + m^2 - m^3 = |r|. For r = 0.625, m = 0.5 gives 0.5 + 0.25 - 0.125 =
// 0.625, and -0.625 gives the same mixing. A correlation outside [-1, 1] resets both the
// correlation and the mixing to 0.
TEST_F(GenerationTest, DependenceGeneratorSettings) {
  DependenceGenerator g;
  EXPECT_EQ(g.getState(), -5648423);
  g.setCorrelation(0.625);
  EXPECT_EQ(g.getMixing(), 0.5);
  g.setCorrelation(-0.625);
  EXPECT_EQ(g.getCorrelation(), -0.625);
  EXPECT_EQ(g.getMixing(), 0.5);
  g.setCorrelation(1.5);
  EXPECT_EQ(g.getCorrelation(), 0.0);
  EXPECT_EQ(g.getMixing(), 0.0);
  for (double r : {0.1, 0.3, 0.8, 0.99}) {
    g.setCorrelation(r);
    const double m = g.getMixing();
    EXPECT_NEAR(m + m * m - m * m * m, r, 1e-5);
  }
  // At correlation 1, draw returns its input exactly, yet it still advances the generator state.
  // At -1 it returns 1 - x.
  g.setCorrelation(1.0);
  const int before = g.getState();
  EXPECT_EQ(g.draw(0.3), 0.3);
  EXPECT_NE(g.getState(), before);
  g.setCorrelation(-1.0);
  EXPECT_EQ(g.draw(0.3), 1.0 - 0.3);
}

// The same state variable runs through every correlation, so each generator gets a continuation of
// one stream. With 20000 pairs, a tolerance of 0.03 on Pearson is several standard errors wide.
TEST_F(GenerationTest, DependenceGeneratorReachesItsCorrelation) {
  int state = -17;
  for (double r : {0.625, -0.625, 0.3, 0.9, -0.95}) {
    DependenceGenerator g;
    g.setCorrelation(r);
    std::vector<double> x(20000), y(20000);
    for (size_t i = 0; i < x.size(); ++i) {
      x[i] = uniformRandom(state);
      y[i] = g.draw(x[i]);
      ASSERT_GE(y[i], 0.0);
      ASSERT_LE(y[i], 1.0);
    }
    EXPECT_NEAR(pearson(x, y), r, 0.03) << r;
  }
  DependenceGenerator edge;
  edge.setCorrelation(0.5);
  // Inputs on and next to the ends of [0, 1] must still give results inside [0, 1].
  for (double x : {0.0, 1.0, 1e-12, 1 - 1e-12}) {
    const double y = edge.draw(x);
    EXPECT_GE(y, 0.0);
    EXPECT_LE(y, 1.0);
  }
}

// The tolerance is relative, about 1e-14 of the magnitude, once the quantile exceeds 1 in size.
// Probabilities from 1e-300 up to 1 - 1e-12 cover both tails and the centre.
TEST_F(GenerationTest, NormalQuantileMatchesBoost) {
  boost::math::normal normal;
  for (double p : {1e-300, 1e-20, 1e-6, 0.001, 0.02425, 0.1, 0.3, 0.5, 0.7, 0.9, 0.999, 1 - 1e-12}) {
    const double expected = boost::math::quantile(normal, p);
    EXPECT_NEAR(normalQuantile(p), expected, 1e-14 * std::max(1.0, std::fabs(expected))) << p;
  }
}

// The two-argument constructor takes a float matrix of n by n values. An off-diagonal 2 is
// refused, and an invalid object answers 0 to getRank and getValue. The call to compute on it must
// simply return.
TEST_F(GenerationTest, RankCorrelationValidity) {
  const float good[] = {1, 0.99f, 0.99f, 1};
  const float bad[] = {1, 2, 2, 1};
  EXPECT_EQ(RankCorrelation(good, 2).isValid(), 1);
  RankCorrelation invalid(bad, 2);
  EXPECT_EQ(invalid.isValid(), 0);
  EXPECT_EQ(invalid.getRank(0, 0), 0);
  EXPECT_EQ(invalid.getValue(0, 0), 0.0);
  invalid.compute();

  // Identity, N = 5: every column a permutation of 0..4; bounds checked with >=.
  std::vector<double> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The arguments are the matrix, the factor count, the row count and the seed, followed by the
  // two bounds used in every call in this file. Each column must be a permutation of 0..N-1.
  RankCorrelation ranks(identity, 3, 5, 5648423, 0.001, 0.999);
  ASSERT_EQ(ranks.isValid(), 1);
  for (int s = 0; s < 3; ++s) {
    std::vector<int> r;
    for (int i = 0; i < 5; ++i) r.push_back(ranks.getRank(s, i));
    std::sort(r.begin(), r.end());
    EXPECT_EQ(r, (std::vector<int>{0, 1, 2, 3, 4}));
  }
  // Indices past either end, or negative, return 0 rather than failing.
  EXPECT_EQ(ranks.getRank(3, 0), 0);
  EXPECT_EQ(ranks.getRank(0, 5), 0);
  EXPECT_EQ(ranks.getRank(-1, 0), 0);

  // Perfectly dependent factors: semidefinite, valid, identical (or reversed) ranks, no NaN.
  std::vector<double> same = {1, 1, -1, 1, 1, -1, -1, -1, 1};
  // The ±1 entries make factor 1 equal to factor 0 and factor 2 its opposite. The matrix is only
  // semidefinite, yet it is accepted. Ranks then match exactly, or mirror as 49 - rank for 50
  // rows.
  RankCorrelation singular(same, 3, 50, 3, 0.001, 0.999);
  ASSERT_EQ(singular.isValid(), 1);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(singular.getRank(1, i), singular.getRank(0, i));
    EXPECT_EQ(singular.getRank(2, i), 49 - singular.getRank(0, i));
  }
  // Not semidefinite although every pair is allowed.
  std::vector<double> impossible = {1, 0.9, -0.9, 0.9, 1, 0.9, -0.9, 0.9, 1};
  RankCorrelation no(impossible, 3, 10, 3, 0.001, 0.999);
  EXPECT_EQ(no.isValid(), 0);
  EXPECT_FALSE(no.getErrorText().empty());

  // After compute, the float preview holds 250 values per factor. Index 250 is past the end and
  // returns 0.
  RankCorrelation preview(good, 2);
  preview.compute();
  std::vector<double> a, b;
  for (int j = 0; j < 250; ++j) {
    a.push_back(preview.getValue(0, j));
    b.push_back(preview.getValue(1, j));
  }
  EXPECT_GT(spearman(a, b), 0.95);
  EXPECT_EQ(preview.getValue(0, 250), 0.0);
}

// With 2000 rows, Iman-Conover must bring the rank correlation to within 0.03 of the 0.7 target.
TEST_F(GenerationTest, ImanConoverReachesTargetAndIdentityIsIndependent) {
  const int n = 2000;
  std::vector<double> target = {1, 0.7, 0.7, 1};
  RankCorrelation correlated(target, 2, n, 5648423, 0.001, 0.999);
  std::vector<double> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    x[i] = correlated.getRank(0, i);
    y[i] = correlated.getRank(1, i);
  }
  EXPECT_NEAR(pearson(x, y), 0.7, 0.03);  // ranks: Pearson of ranks is Spearman

  // With the identity target, pairs of columns are independent permutations.
  std::vector<double> identity(16, 0.0);
  for (int i = 0; i < 4; ++i) identity[i * 4 + i] = 1;
  RankCorrelation free(identity, 4, n, 99, 0.001, 0.999);
  double worst = 0;
  for (int s = 0; s < 4; ++s)
    for (int t = s + 1; t < 4; ++t) {
      std::vector<double> a(n), b(n);
      for (int i = 0; i < n; ++i) {
        a[i] = free.getRank(s, i);
        b[i] = free.getRank(t, i);
      }
      worst = std::max(worst, std::fabs(pearson(a, b)));
    }
  // One standard error of a correlation near 0 is 1/sqrt(2000) ≈ 0.0224, so three of them come to
  // ≈ 0.067, under the 0.07 bound.
  EXPECT_LT(worst, 0.07);  // 3 standard errors at N = 2000
}

// The exact streams: Iman-Conover scores shuffled by a full Fisher-Yates permutation per column,
// and the Latin strata (i + U) / N paired by 2N transpositions, all from one seeded stream.
TEST_F(GenerationTest, StreamsFollowTheDesignsExactly) {
  // The stream is reset before construction and again before the replay. The replay's state is the
  // negative of the seed (4242 → -4242), which is the convention this exact match relies on.
  const int rows = 1000;
  std::vector<double> identity = {1, 0, 0, 1};
  resetUniformRandomForTesting();
  RankCorrelation ranks(identity, 2, rows, 4242, 0.001, 0.999);
  resetUniformRandomForTesting();
  int state = -4242;
  for (int c = 0; c < 2; ++c) {
    std::vector<int> order(rows);
    std::iota(order.begin(), order.end(), 0);
    // Fisher-Yates from the top: j = floor(U * (i + 1)). The clamp keeps j at i if U * (i + 1)
    // rounds up to i + 1. The columns are shuffled in order, 0 then 1, from one continuing stream.
    for (int i = rows - 1; i >= 1; --i) {
      int j = static_cast<int>(uniformRandom(state) * (i + 1));
      if (j > i) j = i;
      std::swap(order[i], order[j]);
    }
    for (int i = 0; i < rows; ++i) ASSERT_EQ(ranks.getRank(c, i), order[i]) << c << " " << i;
  }

  // Resetting here makes the Latin design start from the same stream as the replay below, which is
  // seeded with -31 for seed 31.
  resetUniformRandomForTesting();
  FactorList list;
  add(list, "Uniform", "u");
  list.buildGenerationOrder();
  SampleValues samples;
  samples.allocate(1);
  LatinSampling latin;
  latin.setExecutions(rows);
  latin.setSeed(31);
  latin.resetGeneration();
  // Targets 1 to 50 are passed one at a time, so the design may spread its work over several
  // calls.
  for (int t = 1; t <= 50; ++t) latin.generate(static_cast<float>(t), samples, list);
  resetUniformRandomForTesting();
  state = -31;
  std::vector<double> expected(rows);
  // The row count goes through float before the division. For 1000 that conversion is exact.
  const double count = static_cast<float>(rows);
  // Stratum i gets U/N + i/N in that order of operations. The comparison below is exact, so (i +
  // U)/N could differ in the last bit.
  for (int i = 0; i < rows; ++i) expected[i] = uniformRandom(state) / count + i / count;
  // The pairing makes 2N transpositions. Each draws a then b, scaled by N and clamped to N - 1 in
  // case the product reaches N.
  for (int k = 0; k < 2 * rows; ++k) {
    int a = static_cast<int>(uniformRandom(state) * rows);
    int b = static_cast<int>(uniformRandom(state) * rows);
    std::swap(expected[std::min(a, rows - 1)], expected[std::min(b, rows - 1)]);
  }
  EXPECT_EQ(column(samples, 0), expected);
}

// Defaults are seed 1 and one execution. A refused seed leaves the old one in place, and 0
// executions are accepted while -1 is refused, each with its text. The fixed design starts with
// the seed 5648423 and 0 executions.
TEST_F(GenerationTest, MethodBasics) {
  LatinSampling latin;
  EXPECT_EQ(latin.getSeed(), 1);
  EXPECT_EQ(latin.getExecutions(), 1);
  EXPECT_EQ(latin.getName(), "Latin Hypercube");
  EXPECT_EQ(latin.setSeed(0), 0);
  EXPECT_EQ(latin.getErrorText(), "Seed must be a value greater than 0 and less than 2,147,483,647");
  EXPECT_EQ(latin.getSeed(), 1);
  EXPECT_EQ(latin.setExecutions(0), 1);
  EXPECT_EQ(latin.setExecutions(-1), 0);
  EXPECT_EQ(latin.getErrorText(), "Number of execution must be a positive value");
  FixedSampling fixed;
  EXPECT_EQ(fixed.getSeed(), 5648423);
  EXPECT_EQ(fixed.getExecutions(), 0);
  EXPECT_EQ(RandomSampling().getName(), "Random");

  std::string error;
  // Codes 0 to 7 each build a method. 8 and -1 return null and fill the error text.
  for (int code = 0; code <= 7; ++code) EXPECT_NE(createSamplingMethod(code, error), nullptr);
  for (int code : {8, -1}) {
    error.clear();
    EXPECT_EQ(createSamplingMethod(code, error), nullptr);
    EXPECT_FALSE(error.empty());
  }

  // Latin record round trip.
  latin.setExecutions(77);
  latin.setSeed(12345);
  latin.setFactorCount(4);
  std::ostringstream out;
  latin.write(out);
  EXPECT_EQ(out.str(), "2\nLatin Hypercube\n77\n4\n12345\n");
  std::istringstream in(out.str());
  int code = 0;
  in >> code;
  LatinSampling back;
  ASSERT_EQ(back.read(in), 1);
  EXPECT_EQ(back.getExecutions(), 77);
  EXPECT_EQ(back.getFactorCount(), 4);
  EXPECT_EQ(back.getSeed(), 12345);
  // The factor count "x" cannot be parsed. read returns 0, leaves the stream failed, and resets
  // executions and seed to 0 and 1 rather than keeping 77 and 12345.
  std::istringstream bad("2\nLatin Hypercube\n77\nx\n");
  bad >> code;
  EXPECT_EQ(back.read(bad), 0);
  EXPECT_TRUE(bad.fail());
  EXPECT_EQ(back.getExecutions(), 0);
  EXPECT_EQ(back.getSeed(), 1);
}

// With 4 rows, target 25 leaves value i of the column in stratum [i/4, (i+1)/4). Target 50 only
// reorders those values, so the sorted result equals the strata exactly.
TEST_F(GenerationTest, LatinStratificationAndPairing) {
  FactorList list;
  add(list, "Uniform", "u");
  SampleValues samples;
  samples.allocate(1);
  list.buildGenerationOrder();
  LatinSampling latin;
  latin.setExecutions(4);
  latin.resetGeneration();
  ASSERT_EQ(latin.generate(25, samples, list), 25.0f);
  std::vector<double> strata = column(samples, 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_GE(strata[i], i / 4.0);
    EXPECT_LT(strata[i], (i + 1) / 4.0);
  }
  ASSERT_EQ(latin.generate(50, samples, list), 50.0f);
  std::vector<double> paired = column(samples, 0);
  std::sort(paired.begin(), paired.end());
  EXPECT_EQ(paired, strata);

  // Method 1: every column holds exactly its stratified values, reordered.
  FactorList three;
  for (const char* name : {"a", "b", "c"}) add(three, "Normal", name);
  three.setCorrelation(0, 1, 0.5);
  three.setCorrelationMethod(kImanConover);
  three.buildGenerationOrder();
  SampleValues s3;
  s3.allocate(3);
  LatinSampling l3;
  l3.setExecutions(200);
  l3.resetGeneration();
  for (int t = 1; t <= 25; ++t) l3.generate(static_cast<float>(t), s3, three);
  std::vector<std::vector<double>> before;
  for (int c = 0; c < 3; ++c) before.push_back(column(s3, c));
  for (int t = 26; t <= 50; ++t) l3.generate(static_cast<float>(t), s3, three);
  for (int c = 0; c < 3; ++c) {
    std::vector<double> a = before[c], b = column(s3, c);
    std::vector<double> strata(200);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
    for (int i = 0; i < 200; ++i) {
      EXPECT_GE(b[i], i / 200.0);
      EXPECT_LT(b[i], (i + 1) / 200.0);
    }
  }
  // The 0.5 target between a and b must show in the reordered ranks; 0.35 leaves room for sampling
  // error at 200 rows.
  EXPECT_GT(spearman(column(s3, 0), column(s3, 1)), 0.35);
}

// At r = ±1 the tree child is an exact copy of the parent, or its mirror 1 - parent, row by row.
// The comparison can be exact because no mapping is involved for Uniform factors at this stage.
TEST_F(GenerationTest, LatinDependenceTreeCopiesOrMirrorsParent) {
  for (double r : {1.0, -1.0}) {
    FactorList list;
    add(list, "Uniform", "p");
    add(list, "Uniform", "c");
    link(list, 0, 1, r);
    list.setCorrelationMethod(kDependenceTree);
    list.buildGenerationOrder();
    SampleValues samples;
    samples.allocate(2);
    LatinSampling latin;
    latin.setExecutions(50);
    latin.resetGeneration();
    float p = 0;
    for (int t = 1; t <= 50 && p < 50; ++t) p = latin.generate(static_cast<float>(t), samples, list);
    ASSERT_EQ(p, 50.0f);
    const auto parent = column(samples, 0), child = column(samples, 1);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(child[i], r > 0 ? parent[i] : 1.0 - parent[i]);
  }
}

// With no reference sample loaded, the Stein method has no effect on Random. 3000 rows give a
// standard error near 0.018, so 0.06 is just over three of them.
TEST_F(GenerationTest, RandomUnderSteinMethodIsIndependent) {
  FactorList list;
  add(list, "Uniform", "a");
  add(list, "Uniform", "b");
  list.setCorrelationMethod(kSteinSample);  // without a reference sample: not used by Random
  list.buildGenerationOrder();
  SampleValues samples;
  samples.allocate(2);
  RandomSampling random;
  random.setExecutions(3000);
  random.resetGeneration();
  EXPECT_EQ(random.generate(50, samples, list), 50.0f);
  EXPECT_LT(std::fabs(pearson(column(samples, 0), column(samples, 1))), 0.06);
}

// getRow past the last row gives null. The fixed design fills its sample in one call and reports
// 50 whatever the target, here 10. A list with more factors than the rows have columns makes
// generate return -1, with a text naming the count.
TEST_F(GenerationTest, FixedRows) {
  FixedSampling fixed;
  fixed.setFactorCount(2);
  const double r0[] = {1, 2}, r1[] = {3, 4};
  fixed.addRow(r0);
  fixed.addRow(r1);
  fixed.setExecutions(2);
  EXPECT_EQ(fixed.getRow(2), nullptr);
  auto row = fixed.getRow(1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row[1], 4);
  FactorList list;
  add(list, "Normal", "a");
  add(list, "Normal", "b");
  SampleValues samples;
  EXPECT_EQ(fixed.generate(10, samples, list), 50.0f);
  EXPECT_EQ(column(samples, 1), (std::vector<double>{2, 4}));
  add(list, "Normal", "c");
  EXPECT_EQ(fixed.generate(10, samples, list), -1.0f);
  EXPECT_NE(fixed.getErrorText().find("3 factors"), std::string::npos);

  // read must consume exactly its own record, including the final newline. The next getline then
  // yields the following line intact.
  std::ostringstream out;
  fixed.write(out);
  std::istringstream in(out.str() + "next line\n");
  int code = 0;
  in >> code;
  FixedSampling back;
  ASSERT_EQ(back.read(in), 1);
  EXPECT_EQ(back.getRowCount(), 2);
  std::string next;
  std::getline(in, next);
  EXPECT_EQ(next, "next line");
}

// Typed rows follow a change of the factor list by name: stochastic values stay with their factor,
// Constant columns take the constant, Relation columns are computed from the row; a stochastic
// factor without typed values drops every row with the reason.
TEST_F(GenerationTest, FixedRowsFollowTheFactorsByName) {
  FactorList before;
  add(before, "Uniform", "a");
  add(before, "Uniform", "b");
  add(before, "Constant", "k");
  static_cast<ConstantFactor*>(before.getFactor(2))->setValue(5);
  struct Case {
    const char* name;
    std::function<void(FactorList&)> change;
    std::vector<std::vector<double>> rows;  // empty: dropped
    const char* message;
  };
  const std::vector<Case> cases = {
      {"unchanged", [](FactorList&) {}, {{0.1, 0.2, 5}, {0.3, 0.4, 5}}, ""},
      {"reordered", [](FactorList& l) { l.moveFactor(1, 0); }, {{0.2, 0.1, 5}, {0.4, 0.3, 5}}, ""},
      {"deleted", [](FactorList& l) { l.removeFactor(0, 1); }, {{0.2, 5}, {0.4, 5}}, ""},
      {"new constant and relation",
       [](FactorList& l) {
         add(l, "Constant", "c");
         static_cast<ConstantFactor*>(l.getFactor(3))->setValue(2);
         add(l, "Relation", "r");
         static_cast<RelationFactor*>(l.getFactor(4))->setExpression("a + c * b");
         static_cast<ConstantFactor*>(l.getFactor(2))->setValue(9);
       },
       {{0.1, 0.2, 9, 2, 0.5}, {0.3, 0.4, 9, 2, 1.1}},
       ""},
      {"new stochastic factor", [](FactorList& l) { add(l, "Normal", "d"); }, {},
       "The fixed samples hold no values for factor d: they are dropped, enter them again"},
      {"stochastic only now",
       [](FactorList& l) {
         auto uniform = createFactor("Uniform");
         uniform->setName("k");
         l.removeFactor(2, 1);
         l.addFactor(std::move(uniform));
       },
       {},
       "The fixed samples hold no values for factor k: they are dropped, enter them again"},
      {"renamed", [](FactorList& l) { l.getFactor(0)->setName("z"); }, {},
       "The fixed samples hold no values for factor z: they are dropped, enter them again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedSampling fixed;
    fixed.setFactorCount(3);
    const double r0[] = {0.1, 0.2, 5}, r1[] = {0.3, 0.4, 5};
    fixed.addRow(r0);
    fixed.addRow(r1);
    fixed.setExecutions(2);
    FactorList after = before;
    c.change(after);
    std::string message;
    EXPECT_EQ(fixed.followFactors(before, after, message), c.rows.empty() ? 0 : 1);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(fixed.getFixedSamples().getColumnCount(), after.size());
    std::vector<std::vector<double>> rows;
    for (int r = 0; r < fixed.getRowCount(); ++r) {
      auto row = fixed.getRow(r);
      ASSERT_NE(row, nullptr);
      rows.emplace_back(row.get(), row.get() + after.size());
    }
    ASSERT_EQ(rows.size(), c.rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t j = 0; j < rows[r].size(); ++j) EXPECT_NEAR(rows[r][j], c.rows[r][j], 1e-12);
    EXPECT_EQ(fixed.getExecutions(), c.rows.empty() ? 0 : 2);
  }
  // Rows that do not fit the list they came from are dropped too.
  FixedSampling fixed;
  fixed.setFactorCount(2);
  const double r0[] = {1, 2};
  fixed.addRow(r0);
  std::string message;
  EXPECT_EQ(fixed.followFactors(before, before, message), 0);
  EXPECT_EQ(message, "The fixed samples were typed for another list of factors: they are dropped, "
                     "enter them again");
}

// A Relation that reads another Relation would read a value not yet computed: refused.
TEST_F(GenerationTest, RelationOfARelationIsRefused) {
  PrepConfiguration prep;
  add(prep.getFactors(), "Uniform", "a");
  add(prep.getFactors(), "Relation", "r");
  add(prep.getFactors(), "Relation", "x");
  ASSERT_EQ(static_cast<RelationFactor*>(prep.getFactors().getFactor(1))->setExpression("x + 1"), 1);
  ASSERT_EQ(static_cast<RelationFactor*>(prep.getFactors().getFactor(2))->setExpression("a * 3"), 1);
  LatinSampling latin;
  latin.setExecutions(4);
  prep.setSamplingMethod(&latin);
  EXPECT_EQ(prep.prepareGeneration(), 0);
  EXPECT_EQ(prep.getErrorText(), "The relation of factor r uses x, which is a Relation: generation aborted");
}

// A study with a dependence tree, correlations, a constant and a relation.
void buildStudy(FactorList& list, int method) {
  add(list, "Normal", "a");
  add(list, "Uniform", "b");
  add(list, "Constant", "k");
  add(list, "Triangular", "t");
  add(list, "Discrete", "d");
  add(list, "Relation", "r");
  static_cast<ConstantFactor*>(list.getFactor(2))->setValue(2.5);
  ASSERT_EQ(static_cast<RelationFactor*>(list.getFactor(5))->setExpression("a + k * b"), 1);
  link(list, 1, 3, 0.6);
  list.setCorrelation(0, 1, 0.6);
  list.setCorrelation(2, 3, -0.4);
  list.setCorrelationMethod(method);
}

TEST_F(GenerationTest, EveryDesignWithEveryCorrelationMethod) {
  // The reference sample has 300 rows of four columns: u, u + 0.3v, v and 1 - u. Columns 1 and 4
  // are exact opposites in rank. formatRoundTrip writes each value as text in the file.
  const std::string steinPath = writeTemp("ref.txt", [] {
    std::string text = "300 4\nx1\nx2\nx3\nx4\n";
    int state = -3;
    for (int i = 0; i < 300; ++i) {
      const double u = uniformRandom(state), v = uniformRandom(state);
      text += formatRoundTrip(u) + " " + formatRoundTrip(u + 0.3 * v) + " " +
              formatRoundTrip(v) + " " + formatRoundTrip(1 - u) + "\n";
    }
    return text;
  }());
  // In the loop's checks, method 0 is compared against the tree edge, 1 against the matrix, and 3
  // with the reference sample loaded. Method 2 is expected to leave a and b near independent.
  for (int code : {kRandomSampling, kLatinSampling, kFixedSampling}) {
    for (int method : {0, 1, 2, 3}) {
      SCOPED_TRACE("design " + std::to_string(code) + " correlation " + std::to_string(method));
      PrepConfiguration prep;
      buildStudy(prep.getFactors(), method);
      if (method == 3) {
        std::string error;
        ASSERT_EQ(prep.getFactors().loadStein(steinPath, 0, error), 1) << error;
      }
      std::unique_ptr<SamplingMethod> design = createSamplingMethod(code);
      // The fixed design gets 3 typed rows of six columns. Column 0 holds i + 0.5, so row 2 reads
      // 2.5.
      const int rows = code == kFixedSampling ? 3 : 300;
      design->setExecutions(rows);
      if (auto* fixed = dynamic_cast<FixedSampling*>(design.get())) {
        fixed->setFactorCount(6);
        for (int i = 0; i < rows; ++i) {
          const double row[] = {i + 0.5, 1, 2.5, 1, 0, 7};
          fixed->addRow(row);
        }
      }
      prep.setSamplingMethod(design.get());
      ASSERT_EQ(drive(prep), 100) << prep.getErrorText();
      const SampleValues& samples = prep.getSamples();
      ASSERT_EQ(samples.getLineCount(), rows);
      ASSERT_EQ(samples.getColumnCount(), 6);
      // Fixed samples produce no statistics, and their values pass through unmapped.
      if (code == kFixedSampling) {
        EXPECT_EQ(prep.hasStatistics(), 0);
        EXPECT_EQ(column(samples, 0)[2], 2.5);
        continue;
      }
      ASSERT_EQ(prep.hasStatistics(), 1);
      const auto a = column(samples, 0), b = column(samples, 1), k = column(samples, 2),
                 t = column(samples, 3), d = column(samples, 4), r = column(samples, 5);
      for (int i = 0; i < rows; ++i) {
        ASSERT_TRUE(std::isfinite(a[i]));
        ASSERT_GE(b[i], 0.0);
        ASSERT_LE(b[i], 1.0);
        ASSERT_EQ(k[i], 2.5);
        ASSERT_GE(t[i], 0.0);
        ASSERT_LE(t[i], 2.0);
        ASSERT_TRUE(d[i] == 0.0 || d[i] == 1.0);
        // The Relation tolerance scales with the size of r, since a is Normal and unbounded.
        ASSERT_NEAR(r[i], a[i] + 2.5 * b[i], 1e-9 * (1 + std::fabs(r[i])));
      }
      EXPECT_NEAR(prep.getStatistics()->getMean(2), 2.5, 1e-12);
      if (method == 1) {
        EXPECT_NEAR(spearman(a, b), 0.6, 0.1);
        EXPECT_LT(spearman(t, d), -0.15);  // d takes two values: ties weaken the ranks
      } else if (method == 0) {
        EXPECT_GT(spearman(b, t), 0.4);
      } else if (method == 3 && code == kLatinSampling) {
        EXPECT_LT(spearman(a, d), -0.7);  // columns 1 and 4 of the reference: u and 1 - u
      } else {
        EXPECT_LT(std::fabs(spearman(a, b)), 0.2);
      }
      // Same seed, same calls: same sample.
      PrepConfiguration again(prep);
      resetUniformRandomForTesting();
      ASSERT_EQ(drive(again), 100);
      if (!(method == 0 && code == kLatinSampling)) {
        resetUniformRandomForTesting();
        ASSERT_EQ(drive(prep), 100);
        EXPECT_EQ(column(again.getSamples(), 0), column(prep.getSamples(), 0));
      }
    }
  }
  std::filesystem::remove(steinPath);
}

// The refusals come in this order: no method, then no factors, then zero executions, each with its
// own text. generateStep after a refused preparation returns -1.
TEST_F(GenerationTest, RefusalsAndFailuresComeWithMessages) {
  PrepConfiguration prep;
  EXPECT_EQ(prep.prepareGeneration(), 0);
  EXPECT_EQ(prep.getErrorText(), "No sampling method has been chosen: generation aborted");
  LatinSampling latin;
  latin.setExecutions(10);
  prep.setSamplingMethod(&latin);
  EXPECT_EQ(prep.prepareGeneration(), 0);
  EXPECT_EQ(prep.getErrorText(), "There are no factors to sample: generation aborted");
  add(prep.getFactors(), "Normal", "a");
  add(prep.getFactors(), "Normal", "b");
  latin.setExecutions(0);
  prep.setSamplingMethod(&latin);
  EXPECT_EQ(prep.prepareGeneration(), 0);
  EXPECT_EQ(prep.getErrorText(), "The number of executions is 0: generation aborted");
  EXPECT_EQ(prep.generateStep(1), -1);

  // A correlation matrix that is not positive semidefinite fails the generation.
  add(prep.getFactors(), "Normal", "c");
  prep.getFactors().setCorrelation(0, 1, 0.9);
  prep.getFactors().setCorrelation(1, 2, 0.9);
  prep.getFactors().setCorrelation(0, 2, -0.9);
  prep.getFactors().setCorrelationMethod(kImanConover);
  latin.setExecutions(10);
  prep.setSamplingMethod(&latin);
  EXPECT_EQ(drive(prep), -1);
  EXPECT_EQ(prep.getErrorText(), "The correlation matrix is not positive definite: generation aborted");
  EXPECT_EQ(prep.getSamples().getLineCount(), 0);

  // A Stein reference sample smaller than the sample.
  const std::string path = writeTemp("small.txt", "3 3\na\nb\nc\n1 2 3\n4 5 6\n7 8 9\n");
  std::string error;
  ASSERT_EQ(prep.getFactors().loadStein(path, 2, error), 1) << error;
  EXPECT_EQ(prep.prepareGeneration(), 0);
  EXPECT_EQ(prep.getErrorText(),
            "The Stein reference sample holds 3 samples: a Latin Hypercube of 10 samples cannot be "
            "reordered by it");
  latin.setExecutions(3);
  prep.setSamplingMethod(&latin);
  EXPECT_EQ(drive(prep), 100);
  std::filesystem::remove(path);
}

// Targets may be skipped. Each step reports exactly the target it was given here: 50, 63, then
// 100.
TEST_F(GenerationTest, ProgressOfTheSecondHalfAndFailedTable) {
  PrepConfiguration prep;
  for (const char* name : {"a", "b", "c", "d"}) add(prep.getFactors(), "Uniform", name);
  RandomSampling random;
  random.setExecutions(10);
  prep.setSamplingMethod(&random);
  ASSERT_EQ(prep.prepareGeneration(), 1);
  EXPECT_EQ(prep.generateStep(50), 50);
  EXPECT_EQ(prep.generateStep(63), 63);
  EXPECT_EQ(prep.generateStep(100), 100);

  // A factor whose table cannot be built, fourth in the generation order.
  PrepConfiguration broken;
  for (const char* name : {"a", "b", "c"}) add(broken.getFactors(), "Uniform", name);
  add(broken.getFactors(), "Normal", "n");
  ASSERT_EQ(static_cast<NormalFactor*>(broken.getFactors().getFactor(3))->setStandardDeviation(0), 1);
  broken.setSamplingMethod(&random);
  EXPECT_EQ(drive(broken), -1);
  EXPECT_EQ(broken.getErrorText(),
            "I cannot calculate the inverse cumulative of factor 4 : generation aborted");
  EXPECT_EQ(broken.getSamples().getLineCount(), 0);
  EXPECT_EQ(broken.getFactors().size(), 4);
}

// The sample file must restore the factors, the correlation matrix and method, the tree edge from
// t (3) to b (1), the design with its seed and executions, and every value and statistic, bit for
// bit.
TEST_F(GenerationTest, SampleFileRoundTrip) {
  const std::string dir = std::filesystem::temp_directory_path().string();
  const std::string cwd = std::filesystem::current_path().string();
  resetRememberedDirectories();
  PrepConfiguration prep;
  buildStudy(prep.getFactors(), kImanConover);
  LatinSampling latin;
  latin.setExecutions(40);
  latin.setSeed(77);
  prep.setSamplingMethod(&latin);
  prep.setSampleFileName("study.sam");
  ASSERT_EQ(drive(prep), 100);
  const std::string path = tempPath("study.sam");
  ASSERT_EQ(prep.saveSampleFile(path), 1);

  PrepConfiguration back;
  ASSERT_EQ(back.loadSampleFile(path), 1) << back.getErrorText();
  EXPECT_EQ(std::filesystem::current_path().string(), cwd);  // empty directory line
  EXPECT_EQ(back.getSampleFileName(), "study.sam");
  EXPECT_EQ(back.getFactors().getSourceLabel(), "Using factors from panel");
  ASSERT_EQ(back.getFactors().size(), 6);
  EXPECT_EQ(back.getFactors().getCorrelationMethod(), kImanConover);
  EXPECT_FLOAT_EQ(back.getFactors().getCorrelation(0, 1), 0.6);
  EXPECT_EQ(back.getFactors().getParentIndex(3), 1);
  ASSERT_NE(back.getMethod(), nullptr);
  EXPECT_EQ(back.getMethod()->getMethodCode(), kLatinSampling);
  EXPECT_EQ(back.getMethod()->getSeed(), 77);
  EXPECT_EQ(back.getMethod()->getExecutions(), 40);
  ASSERT_EQ(back.hasStatistics(), 1);
  ASSERT_EQ(back.getSamples().getLineCount(), 40);
  for (int c = 0; c < 6; ++c) {
    const auto x = column(prep.getSamples(), c), y = column(back.getSamples(), c);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(y[i], x[i]);
    EXPECT_EQ(back.getStatistics()->getMean(c), prep.getStatistics()->getMean(c));
    EXPECT_EQ(back.getStatistics()->getCorrelation(c, 0), prep.getStatistics()->getCorrelation(c, 0));
  }

  // A remembered directory is written and restored.
  ASSERT_TRUE(setPrepDirectory(dir));
  std::ostringstream out;
  useClassicLocale(out);
  prep.write(out);
  std::filesystem::current_path(cwd);
  resetRememberedDirectories();
  PrepConfiguration withDir;
  std::istringstream in(out.str());
  withDir.read(in);
  EXPECT_FALSE(in.fail());
  EXPECT_EQ(prepDirectory(), dir);
  std::filesystem::current_path(cwd);
  resetRememberedDirectories();

  // Damaged and truncated files fail cleanly.
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // About 97 prefixes of the file are tried. A prefix may load only if the cut falls after the
  // method name; any earlier cut must fail.
  for (size_t cut = 0; cut < text.size(); cut += std::max<size_t>(1, text.size() / 97)) {
    const std::string broken = writeTemp("cut.sam", text.substr(0, cut));
    PrepConfiguration damaged;
    const int ok = damaged.loadSampleFile(broken);
    if (ok) {
      EXPECT_GT(cut, text.find("Latin Hypercube")) << cut;  // only the tail may be missing
    }
    std::filesystem::remove(broken);
  }
  std::string garbage = text;
  // The record reads "2\nLatin Hypercube", so two characters before the name is the method code.
  // Replacing it by 9 gives an unknown code, and loading fails with the generic text.
  garbage.replace(garbage.find("Latin Hypercube") - 2, 1, "9");
  const std::string bad = writeTemp("bad.sam", garbage);
  PrepConfiguration damaged;
  EXPECT_EQ(damaged.loadSampleFile(bad), 0);
  EXPECT_EQ(damaged.getErrorText(), "Error reading sample file");
  std::filesystem::remove(bad);
  std::filesystem::remove(path);
  std::filesystem::current_path(cwd);
}

// A study with no method must still write a section that reads back. The reader stops where its
// section ends: the next getline yields an empty line, then the following text.
TEST_F(GenerationTest, StudyWithoutMethodLoadsBack) {
  PrepConfiguration prep;
  add(prep.getFactors(), "Normal", "a");
  prep.setSampleFileName("x.sam");
  std::ostringstream out;
  useClassicLocale(out);
  prep.write(out);
  PrepConfiguration back;
  std::istringstream in(out.str() + "following section\n");
  back.read(in);
  EXPECT_FALSE(in.fail());
  EXPECT_EQ(back.getMethod(), nullptr);
  EXPECT_EQ(back.getFactors().size(), 1);
  EXPECT_EQ(back.getSampleFileName(), "x.sam");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "");
  std::getline(in, line);
  EXPECT_EQ(line, "following section");
}

// The layout is the row count, the column count, one name per line, then the values row by row, so
// column 0 of "1 2 3 4 5 6" with two columns is {1, 3, 5}. Imported factors are Dummy. The method
// is Random with the row count as executions, and the samples are marked fixed.
TEST_F(GenerationTest, ExternalSamples) {
  const std::string path = writeTemp("ext.txt", "3\n2\nx\ny\n1 2 3\n4 5 6\n");
  PrepConfiguration prep;
  ASSERT_EQ(prep.readExternalSamples(path), 1);
  ASSERT_EQ(prep.getFactors().size(), 2);
  EXPECT_EQ(prep.getFactors().getFactor(0)->getTypeName(), "Dummy");
  EXPECT_EQ(prep.getFactors().getFactor(1)->getName(), "y");
  EXPECT_EQ(column(prep.getSamples(), 0), (std::vector<double>{1, 3, 5}));
  ASSERT_NE(prep.getMethod(), nullptr);
  EXPECT_EQ(prep.getMethod()->getMethodCode(), kRandomSampling);
  EXPECT_EQ(prep.getMethod()->getExecutions(), 3);
  EXPECT_EQ(prep.getSamplesFixed(), 1);
  EXPECT_EQ(prep.hasStatistics(), 1);
  EXPECT_EQ(prep.getSampleFileName(), path);
  // On fixed samples, one step reaches 100 and leaves the imported values as they were.
  EXPECT_EQ(prep.prepareGeneration(), 1);
  EXPECT_EQ(prep.generateStep(1), 100);
  EXPECT_EQ(column(prep.getSamples(), 1), (std::vector<double>{2, 4, 6}));

  std::ostringstream out;
  useClassicLocale(out);
  prep.write(out);
  PrepConfiguration back;
  std::istringstream in(out.str());
  back.read(in);
  EXPECT_FALSE(in.fail());
  EXPECT_EQ(back.getFactors().getFactor(0)->getTypeName(), "Dummy");
  EXPECT_EQ(back.getSamplesFixed(), 1);
  EXPECT_EQ(column(back.getSamples(), 1), (std::vector<double>{2, 4, 6}));

  const struct {
    const char* text;
    int ok;
  } cases[] = {
      {"3 \n2\nx\ny\n1 2 3 4 5 6\n", 0},
      {"3.0\n2\nx\ny\n1 2 3 4 5 6\n", 0},
      {"0\n2\nx\ny\n", 0},
      {"3\n2\n2x\ny\n1 2 3 4 5 6\n", 0},
      {"1\n1\nx2 more text\n7\n", 1},
      {"1\n1\nx.y\n7\n", 0},  // a name the factor file could not read back
      {"3\n2\nx\ny\n1 2 3 4 5\n", 0},
      {"3\n2\nx\n", 0},
      {"1\n1\nabcdefghijklmnopqrst\n7\n", 0},
      {"3\r\n2\r\nx\r\ny\r\n1 2\r\n3 4\r\n5 6\r\n", 1},
      {"", 0},
  };
  int k = 0;
  for (const auto& c : cases) {
    const std::string file = writeTemp("ext" + std::to_string(k++), c.text);
    PrepConfiguration imported;
    EXPECT_EQ(imported.readExternalSamples(file), c.ok) << c.text;
    std::filesystem::remove(file);
  }
  // Only the first word of a name line becomes the factor name: "x2 more text" gives x2.
  PrepConfiguration named;
  const std::string file = writeTemp("named", "1\n1\nx2 more text\n7\n");
  ASSERT_EQ(named.readExternalSamples(file), 1);
  EXPECT_EQ(named.getFactors().getFactor(0)->getName(), "x2");
  EXPECT_EQ(PrepConfiguration().readExternalSamples(tempPath("missing")), 0);
  std::filesystem::remove(file);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// The values of every column, mapped on one thread and on several, are the same to the bit.
TEST_F(GenerationTest, MappingThreadsNeverChangeTheSample) {
  std::vector<std::vector<double>> first;
  for (int threads : {1, 3, 8}) {
    resetUniformRandomForTesting();
    setMappingThreads(threads);
    PrepConfiguration prep;
    for (const char* type : {"Normal", "LogNormal", "Uniform", "Gamma", "Beta", "Weibull", "Triangular"}) {
      add(prep.getFactors(), type, std::string("x") + type);
    }
    LatinSampling latin;
    latin.setExecutions(50000);
    latin.setSeed(-5);
    prep.setSamplingMethod(&latin);
    // The design in one step, the mapping of each factor's whole column in the next.
    ASSERT_EQ(prep.prepareGeneration(), 1) << prep.getErrorText();
    ASSERT_EQ(prep.generateStep(50), 50) << prep.getErrorText();
    ASSERT_EQ(prep.generateStep(100), 100) << prep.getErrorText();
    std::vector<std::vector<double>> columns;
    for (int c = 0; c < prep.getFactors().size(); ++c) columns.push_back(column(prep.getSamples(), c));
    if (first.empty()) {
      first = columns;
      continue;
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
      EXPECT_TRUE(columns[c] == first[c]) << threads << " threads, column " << c;
    }
  }
  setMappingThreads(0);
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// Sobol' rows copied from A and B take the mapped values of their sources: every value equals the
// inverse cumulative of its design value, for the cheap and the full design.
TEST_F(GenerationTest, SobolCopiesTakeTheMappedValuesOfTheirSources) {
  // Design kinds 1 and 3 with order 2 and base size 300. The executions come from layoutRows, so
  // the design fills the sample exactly.
  for (int kind : {1, 3}) {
    PrepConfiguration prep;
    for (const char* type : {"Normal", "Uniform", "Constant", "Beta", "LogUniform"}) add(prep.getFactors(), type, std::string("x") + type);
    SobolSampling sobol;
    sobol.setDesignKind(kind);
    sobol.setOrder(2);
    sobol.setBaseSize(300);
    sobol.setExecutions(static_cast<int>(sobol.layoutRows(4)));
    prep.setSamplingMethod(&sobol);
    ASSERT_EQ(prep.prepareGeneration(), 1) << prep.getErrorText();
    // After target 50 the sample holds the raw design values, which are saved as the reference.
    ASSERT_EQ(prep.generateStep(50), 50) << prep.getErrorText();
    std::vector<std::vector<double>> design;
    for (int c = 0; c < 5; ++c) design.push_back(column(prep.getSamples(), c));
    // Mapped in many small steps, so that copies and their sources fall in different steps.
    for (int target = 51; target <= 100; ++target) ASSERT_GE(prep.generateStep(target), target) << prep.getErrorText();
    for (int c = 0; c < 5; ++c) {
      const std::vector<double> mapped = column(prep.getSamples(), c);
      ASSERT_EQ(mapped.size(), design[static_cast<std::size_t>(c)].size());
      auto* factor = dynamic_cast<ContinuousFactor*>(prep.getFactors().getFactor(c));
      // The Constant column, and any factor that is not continuous, must come out equal to its
      // design column.
      if (c == 2 || factor == nullptr) {
        EXPECT_TRUE(mapped == design[static_cast<std::size_t>(c)]) << c;
        continue;
      }
      // The expected values come from mapping the saved design through the factor's own table. The
      // table must be built first and cleared after, leaving the factor as generation left it.
      ASSERT_EQ(factor->buildCumulativeTable(), 1);
      std::vector<double> expected = design[static_cast<std::size_t>(c)];
      factor->inverseCumulatives(expected.data(), static_cast<int>(expected.size()));
      factor->clearCumulativeTable();
      EXPECT_TRUE(mapped == expected) << kind << " column " << c;
    }
  }
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// A section handed over keeps its matrix (the same storage, in memory or in temporary files) and
// the rest of the section as a copy; the section left behind has an empty matrix stored in the
// same order.
TEST_F(GenerationTest, AHandedOverSampleMovesItsMatrixAndCopiesTheRest) {
  // A budget of -1 keeps the matrix in memory; 100 forces it into temporary files. Both must
  // behave the same when handed over.
  for (std::int64_t budget : {std::int64_t{-1}, std::int64_t{100}}) {
    SCOPED_TRACE(budget < 0 ? "in memory" : "in temporary files");
    SampleValues::setMemoryBudget(budget);
    PrepConfiguration prep;
    add(prep.getFactors(), "Normal", "a");
    add(prep.getFactors(), "Uniform", "b");
    LatinSampling latin;
    latin.setExecutions(300);
    prep.setSamplingMethod(&latin);
    ASSERT_EQ(prep.setSampleFileName("/data/study.sam"), 1);
    ASSERT_EQ(prep.getSamples().setOrdering(kOrderingByFactor), 1);
    ASSERT_EQ(drive(prep), 100) << prep.getErrorText();
    const SampleValues* matrix = &prep.getSamples();
    const std::vector<double> a = column(prep.getSamples(), 0);

    PrepConfiguration kept;
    // The receiver gets the very same matrix object, at the same address. The factors, the method,
    // the file name and the ordering are copied.
    prep.handOverTo(kept);
    EXPECT_EQ(&kept.getSamples(), matrix);
    EXPECT_EQ(column(kept.getSamples(), 0), a);
    EXPECT_EQ(kept.getFactors().size(), 2);
    ASSERT_NE(kept.getMethod(), nullptr);
    EXPECT_EQ(kept.getMethod()->getExecutions(), 300);
    EXPECT_EQ(kept.getSampleFileName(), "/data/study.sam");
    EXPECT_EQ(kept.getSamples().getOrdering(), kOrderingByFactor);

    // The section left behind keeps its factors and ordering with an empty matrix, and it can
    // generate a new sample of its own.
    EXPECT_EQ(prep.getSamples().getLineCount(), 0);
    EXPECT_EQ(prep.getSamples().getOrdering(), kOrderingByFactor);
    EXPECT_EQ(prep.getFactors().size(), 2);
    ASSERT_EQ(drive(prep), 100) << prep.getErrorText();  // a new sample in the section left behind

    kept.handOverTo(prep);  // and back
    EXPECT_EQ(&prep.getSamples(), matrix);
    EXPECT_EQ(column(prep.getSamples(), 0), a);
  }
  // The budget is set back to in-memory so later tests are not written to temporary files.
  SampleValues::setMemoryBudget(-1);
}

}  // namespace
}  // namespace pyxtar
