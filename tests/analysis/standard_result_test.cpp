#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <boost/math/distributions/students_t.hpp>
#include <gtest/gtest.h>

#include "analysis/sa_result.h"
#include "analysis/standard_result.h"
#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/prep_configuration.h"
#include "prep/sample_values.h"

namespace pyxtar {
namespace {

#include "standard_fixture.inc"

using Values = std::vector<double>;

struct Problem {
  std::vector<std::string> names;
  std::vector<int> types;
  Values inputs;   // line by line
  Values outputs;  // line by line
  int runs = 0;
  int outputCount = 0;
  ValueTable in() const { return ValueTable{inputs.data(), runs, static_cast<int>(names.size())}; }
  ValueTable out() const { return ValueTable{outputs.data(), runs, outputCount}; }
  int compute(StandardResult& r) const { return r.computeFromData(names, types, in(), out()); }
};

Problem fixtureProblem() {
  Problem p;
  for (int i = 0; i < kFixtureFactors; ++i) {
    p.names.push_back(kFixtureNames[i]);
    p.types.push_back(kFixtureTypes[i]);
  }
  p.inputs.assign(kFixtureInputs, kFixtureInputs + kFixtureRuns * kFixtureFactors);
  p.outputs.assign(kFixtureOutputValues, kFixtureOutputValues + kFixtureRuns * kFixtureOutputs);
  p.runs = kFixtureRuns;
  p.outputCount = kFixtureOutputs;
  return p;
}

Values measure(const StandardResult& r, int output, int index) {
  Values v(static_cast<std::size_t>(r.getFactorCount()), -99.0);
  EXPECT_EQ(r.getValues(output, index, v.data()), 1);
  return v;
}

// A small deterministic generator for test data.
struct Lcg {
  unsigned long long state;
  double next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  }
};

const int kStochasticColumns[] = {0, 1, 4};  // a, b, d of the fixture

TEST(StandardResult, MeasuresMatchTheTextbookDefinitions) {
  const Problem p = fixtureProblem();
  StandardResult r;
  r.setOutputCount(kFixtureOutputs);
  ASSERT_EQ(p.compute(r), 1) << r.getErrorText();
  EXPECT_EQ(r.getStochasticCount(), 3);
  EXPECT_EQ(r.getEntry(2)->factorType, 0);
  EXPECT_EQ(r.getEntry(3)->factorType, 1);  // the relation a + b stays a relation
  for (int j = 0; j < kFixtureOutputs; ++j) {
    const FixtureReference& ref = kFixtureReference[j];
    const Values pear = measure(r, j, 0), spea = measure(r, j, 1), pcc = measure(r, j, 2), prcc = measure(r, j, 3),
                 src = measure(r, j, 4), srrc = measure(r, j, 5), smirnov = measure(r, j, 6);
    for (int s = 0; s < 3; ++s) {
      const int i = kStochasticColumns[s];
      EXPECT_NEAR(pear[i], ref.pear[s], 1e-12) << j << " " << i;
      EXPECT_NEAR(spea[i], ref.spea[s], 1e-12) << j << " " << i;
      EXPECT_NEAR(pcc[i], ref.pcc[s], 1e-10) << j << " " << i;
      EXPECT_NEAR(prcc[i], ref.prcc[s], 1e-10) << j << " " << i;
      EXPECT_NEAR(src[i], ref.src[s], 1e-10) << j << " " << i;
      EXPECT_NEAR(srrc[i], ref.srrc[s], 1e-10) << j << " " << i;
      EXPECT_NEAR(smirnov[i], ref.smirnov[s], 1e-15) << j << " " << i;
    }
    for (int i : {2, 3})
      for (int m = 0; m < 7; ++m) EXPECT_EQ(measure(r, j, m)[i], 0.0) << "measure " << m;
    double raw = 0, ranks = 0;
    ASSERT_EQ(r.getDetermination(j, &raw, &ranks), 1);
    EXPECT_NEAR(raw, ref.r2, 1e-10);
    EXPECT_NEAR(ranks, ref.r2Rank, 1e-10);
    ASSERT_EQ(r.getAdjustedDetermination(j, &raw, &ranks), 1);
    EXPECT_NEAR(raw, ref.adjusted, 1e-10);
    EXPECT_NEAR(ranks, ref.adjustedRank, 1e-10);
    EXPECT_EQ(r.isRegressionAvailable(j, 0), 1);
  }
}

TEST(StandardResult, RanksOrderTheAbsoluteValuesOfEveryMeasure) {
  const Problem p = fixtureProblem();
  StandardResult r;
  ASSERT_EQ(p.compute(r), 1);
  for (int j = 0; j < kFixtureOutputs; ++j)
    for (int m = 0; m < 7; ++m) {
      const Values v = measure(r, j, m), rank = measure(r, j, 7 + m);
      std::vector<int> seen(kFixtureFactors + 1, 0);
      for (int a = 0; a < kFixtureFactors; ++a) {
        ASSERT_GE(rank[a], 1.0);
        ASSERT_LE(rank[a], kFixtureFactors);
        ++seen[static_cast<int>(rank[a])];
        for (int b = 0; b < kFixtureFactors; ++b) {
          if (std::fabs(v[a]) > std::fabs(v[b])) {
            EXPECT_LT(rank[a], rank[b]) << "measure " << m;
          }
        }
      }
      for (int q = 1; q <= kFixtureFactors; ++q) EXPECT_EQ(seen[q], 1);
    }
  // The constant k and the relation r tie at 0 and keep the factor order: k before r.
  EXPECT_EQ(measure(r, 0, 7)[2], 4.0);
  EXPECT_EQ(measure(r, 0, 7)[3], 5.0);
}

TEST(StandardResult, SignificanceFollowsTheTwoSidedTests) {
  const Problem p = fixtureProblem();
  StandardResult r;
  ASSERT_EQ(p.compute(r), 1);
  const int N = kFixtureRuns, k = 3;
  for (double alpha : {0.95, 0.9995, 0.5}) {
    ASSERT_EQ(r.setAlpha(alpha), 1);
    ASSERT_EQ(r.computeSignificance(p.in(), p.out()), 1);
    const double qReg = boost::math::quantile(boost::math::students_t(N - k - 1), 0.5 * (1 + alpha));
    const double qCorr = boost::math::quantile(boost::math::students_t(N - 2), 0.5 * (1 + alpha));
    for (int j = 0; j < kFixtureOutputs; ++j) {
      const FixtureReference& ref = kFixtureReference[j];
      const Values pearFlag = measure(r, j, 14), speaFlag = measure(r, j, 15), pccFlag = measure(r, j, 16),
                   prccFlag = measure(r, j, 17), srcFlag = measure(r, j, 18), srrcFlag = measure(r, j, 19),
                   smirnovFlag = measure(r, j, 20);
      for (int s = 0; s < 3; ++s) {
        const int i = kStochasticColumns[s];
        // SRC: the OLS t statistic of the coefficient (model with intercept); PCC gives the same t.
        EXPECT_EQ(srcFlag[i], std::fabs(ref.t[s]) > qReg ? 1.0 : 0.0) << alpha << " " << j << " " << i;
        EXPECT_EQ(srrcFlag[i], std::fabs(ref.tRank[s]) > qReg ? 1.0 : 0.0);
        EXPECT_EQ(pccFlag[i], srcFlag[i]);
        EXPECT_EQ(prccFlag[i], srrcFlag[i]);
        const double tp = std::fabs(ref.pear[s]) * std::sqrt((N - 2) / (1 - ref.pear[s] * ref.pear[s]));
        const double ts = std::fabs(ref.spea[s]) * std::sqrt((N - 2) / (1 - ref.spea[s] * ref.spea[s]));
        EXPECT_EQ(pearFlag[i], tp > qCorr ? 1.0 : 0.0);
        EXPECT_EQ(speaFlag[i], ts > qCorr ? 1.0 : 0.0);
        const double nH = ref.highCount, nL = N - nH;
        const double c = alpha == 0.95 ? 1.36 : std::sqrt(-0.5 * std::log((1 - alpha) / 2));
        EXPECT_EQ(smirnovFlag[i], ref.smirnov[s] > c * std::sqrt((nH + nL) / (nH * nL)) ? 1.0 : 0.0);
      }
      for (int i : {2, 3})
        for (int m = 14; m < 21; ++m) EXPECT_EQ(measure(r, j, m)[i], 0.0);
    }
  }
  // The fixture has both kinds of flags at 95 %.
  r.setAlpha(0.95);
  r.computeSignificance(p.in(), p.out());
  EXPECT_EQ(measure(r, 1, 18)[1], 0.0);  // b hardly matters for the second output
  EXPECT_EQ(measure(r, 1, 18)[4], 1.0);
}

TEST(StandardResult, ChangingAlphaChangesOnlyTheFlags) {
  const Problem p = fixtureProblem();
  StandardResult r;
  ASSERT_EQ(p.compute(r), 1);
  StandardResult before(r);
  ASSERT_EQ(r.setAlpha(0.5), 1);
  ASSERT_EQ(r.computeSignificance(p.in(), p.out()), 1);
  bool someFlagChanged = false;
  for (int i = 0; i < kFixtureFactors; ++i)
    for (std::size_t v = 0; v < r.getEntry(i)->values.size(); ++v) {
      if (v % 21 < 14)
        EXPECT_EQ(r.getEntry(i)->values[v], before.getEntry(i)->values[v]);
      else if (r.getEntry(i)->values[v] != before.getEntry(i)->values[v])
        someFlagChanged = true;
    }
  EXPECT_TRUE(someFlagChanged);
  EXPECT_EQ(r.setAlpha(1.0), 0);
  EXPECT_EQ(r.getAlpha(), 0.5);
}

TEST(StandardResult, LinearModelGivesExactRegressionCoefficients) {
  const int N = 50;
  const double c[3] = {2.0, -0.5, 7.0};
  Problem p;
  p.names = {"x1", "x2", "x3"};
  p.types = {3, 3, 3};
  p.runs = N;
  p.outputCount = 1;
  Lcg g{7};
  for (int r = 0; r < N; ++r) {
    double y = 0;
    for (int i = 0; i < 3; ++i) {
      const double x = (i + 1) * g.next() + i;
      p.inputs.push_back(x);
      y += c[i] * x;
    }
    p.outputs.push_back(y);
  }
  StandardResult r;
  ASSERT_EQ(p.compute(r), 1) << r.getErrorText();
  double sx[3], sy, mean;
  for (int i = 0; i < 3; ++i) r.getMoments(i, 0, &mean, &sx[i]);
  r.getMoments(3, 0, &mean, &sy);
  const Values src = measure(r, 0, 4), pcc = measure(r, 0, 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(src[i], c[i] * sx[i] / sy, 1e-9) << i;
    EXPECT_NEAR(pcc[i], c[i] > 0 ? 1.0 : -1.0, 1e-6) << i;
    EXPECT_EQ(measure(r, 0, 18)[i], 1.0);
  }
  double raw = 0, ranks = 0;
  r.getDetermination(0, &raw, &ranks);
  EXPECT_NEAR(raw, 1.0, 1e-12);
  EXPECT_LT(ranks, 1.0);
}

// Every output of the exact-arithmetic cases: the measures on values and on ranks against the
// rational references, within a few units of round-off of the measures (not of the data). Where
// the other factors explain an output exactly and a factor adds nothing beyond the rounding the
// output values carry, its partial correlation is 0/0: not available, with its reason, no rank and
// no flag, while a factor with an effect keeps +-1. Factors far from 0 whose differences are exact
// (x = 1e12 + u) carry no rounding at the size of 1e12: y = (x - 1e12) + 1e-4 z keeps the partial
// correlation 1 of z. Outputs far from 0 with a spread of one to a few dozen units in their last
// place (1e12 + 2e-3 (c + d), 1 + 4e-15 c, 1e12 + 2^-13 [a > 0.5]) have R^2 visibly below 1: no fit
// of them is exact, and every factor keeps its partial correlation on those doubles. Pearson's r,
// the regression coefficients and R^2 of such outputs are those of the exact arithmetic to a few
// units of round-off too (1e12 + 2^-13 [a > 0.5] has the measures of the indicator [a > 0.5]).
// A regression coefficient is flagged by its own t test, t = r sqrt(df / (1 - r^2)) of the exact
// partial correlation r, and is not significant where it lies within round-off.
TEST(StandardResult, FitsMatchExactArithmeticAndExactFitsLeavePartialCorrelationsOfNoEffectOut) {
  const std::vector<int> types = {3, 3, 3, 3};
  constexpr double kTolerance = 1e-15;  // a few units in the last place of a measure
  for (const ExactCase& c : kExactCases) {
    const std::vector<std::string> names(c.names, c.names + 4);
    const double df = c.runs - 4 - 1;
    const double q = boost::math::quantile(boost::math::students_t(df), 0.5 * (1 + 0.95));
    Values inputs(c.inputs, c.inputs + 4 * c.runs), outputs;
    for (int r = 0; r < c.runs; ++r)
      for (int j = 0; j < c.outputCount; ++j) outputs.push_back(c.outputs[j].values[r]);
    StandardResult result;
    ASSERT_EQ(result.computeFromData(names, types, ValueTable{inputs.data(), c.runs, 4},
                                     ValueTable{outputs.data(), c.runs, c.outputCount}),
              1)
        << c.title << ": " << result.getErrorText();
    // The block keeps what is missing, and the reason follows.
    std::ostringstream block;
    result.write(block);
    std::istringstream in(block.str());
    int kind = -1;
    in >> kind;
    StandardResult back;
    back.read(in);
    ASSERT_FALSE(in.fail()) << c.title;
    for (int j = 0; j < c.outputCount; ++j) {
      const ExactOutput& ref = c.outputs[j];
      SCOPED_TRACE(std::string(c.title) + ", y = " + ref.title);
      for (int onRanks : {0, 1}) {
        SCOPED_TRACE(onRanks ? "ranks" : "values");
        const int correlation = onRanks ? 1 : 0, partial = onRanks ? 3 : 2, regression = onRanks ? 5 : 4;
        const double* refCorrelation = onRanks ? ref.spea : ref.pear;
        const double* refPartial = onRanks ? ref.prcc : ref.pcc;
        const double* refRegression = onRanks ? ref.srrc : ref.src;
        const bool* missing = onRanks ? ref.prccMissing : ref.pccMissing;
        const Values r = measure(result, j, correlation), pc = measure(result, j, partial),
                     pcRank = measure(result, j, 7 + partial), pcFlag = measure(result, j, 14 + partial),
                     beta = measure(result, j, regression), betaFlag = measure(result, j, 14 + regression);
        int ranked = 0;
        for (int i = 0; i < 4; ++i) {
          SCOPED_TRACE(names[i]);
          EXPECT_NEAR(r[i], refCorrelation[i], kTolerance);
          EXPECT_NEAR(beta[i], refRegression[i], kTolerance);
          if (missing[i]) {
            EXPECT_TRUE(std::isnan(pc[i])) << pc[i] << " where the exact value on the rounded data is "
                                           << refPartial[i];
            EXPECT_EQ(pcRank[i], 0.0);
            EXPECT_EQ(pcFlag[i], 0.0);
            EXPECT_EQ(betaFlag[i], 0.0);
            const std::string reason = result.getMissingReason(j, partial, i);
            EXPECT_NE(reason.find(onRanks ? "explain the ranks of the output exactly" : "explain the output exactly"),
                      std::string::npos)
                << reason;
            EXPECT_EQ(result.getMissingReason(j, 7 + partial, i), reason);
            EXPECT_EQ(back.getMissingReason(j, partial, i), reason);
            EXPECT_TRUE(std::isnan(measure(back, j, partial)[i]));
          } else {
            // Centring holds each factor value to half a unit in its last place, which moves the
            // residual sum of squares by about 2u sqrt(SST / SSE) of itself, and the partial
            // correlation r by (1 - r^2) / (2 |r|) of that: digits that outputs with a tiny
            // unexplained part (1e12 + a + b + 1e-3 c) do not have.
            const double r2 = refPartial[i] * refPartial[i];
            const double unexplained = 1.0 - (onRanks ? ref.r2Rank : ref.r2);
            const double centring = r2 < 1.0 && unexplained > 0.0
                                        ? (1.0 - r2) / (2.0 * std::fabs(refPartial[i])) * 2.0 * 0x1p-53 / std::sqrt(unexplained)
                                        : 0.0;
            EXPECT_NEAR(pc[i], refPartial[i], kTolerance + centring);
            EXPECT_EQ(result.getMissingReason(j, partial, i), "");
            ++ranked;
            const double exact = refPartial[i];
            const double t = std::fabs(exact) == 1.0 ? INFINITY : std::fabs(exact) * std::sqrt(df / (1 - exact * exact));
            if (std::fabs(t / q - 1.0) > 1e-9) {  // not on the edge of the test
              EXPECT_EQ(pcFlag[i], t > q ? 1.0 : 0.0) << "t = " << t;
              EXPECT_EQ(betaFlag[i], t > q ? 1.0 : 0.0) << "t = " << t;
            }
          }
        }
        // The values that are there take the ranks 1 .. count, by magnitude.
        for (int i = 0; i < 4; ++i) {
          if (missing[i]) continue;
          int above = 0;
          for (int q = 0; q < 4; ++q)
            if (!missing[q] && (std::fabs(pc[q]) > std::fabs(pc[i]) || (std::fabs(pc[q]) == std::fabs(pc[i]) && q < i)))
              ++above;
          EXPECT_EQ(pcRank[i], above + 1.0) << names[i];
          EXPECT_LE(pcRank[i], ranked);
        }
        double raw = 0, ranks = 0;
        ASSERT_EQ(result.getDetermination(j, &raw, &ranks), 1);
        EXPECT_NEAR(onRanks ? ranks : raw, onRanks ? ref.r2Rank : ref.r2, kTolerance);
        // An exact fit is never claimed beside an R^2 that reads below 1 where it is shown (six
        // digits), nor beside such an adjusted R^2.
        if (std::count(missing, missing + 4, true) > 0) {
          double adjustedRaw = 0, adjustedRanks = 0;
          ASSERT_EQ(result.getAdjustedDetermination(j, &adjustedRaw, &adjustedRanks), 1);
          for (double shown : {onRanks ? ranks : raw, onRanks ? adjustedRanks : adjustedRaw}) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", shown);
            EXPECT_STREQ(text, "1");
          }
        }
      }
    }
  }
}

TEST(StandardResult, NearDuplicatesBetweenStochasticFactorsAreExcluded) {
  // x2 = +-(x1 + small noise) with |corr| about 0.995; the relation copy of x1 does not count.
  for (double sign : {1.0, -1.0}) {
    Problem p;
    p.names = {"x1", "rel", "x2", "x3"};
    p.types = {3, 1, 3, 3};
    p.runs = 200;
    p.outputCount = 1;
    Lcg g{11};
    for (int r = 0; r < p.runs; ++r) {
      const double x1 = g.next(), noise = g.next() - 0.5, x3 = g.next();
      const double x2 = sign * (x1 + 0.1 * noise);
      p.inputs.insert(p.inputs.end(), {x1, x1, x2, x3});
      p.outputs.push_back(x1 + x3);
    }
    StandardResult r;
    ASSERT_EQ(p.compute(r), 1) << r.getErrorText();
    EXPECT_EQ(r.getEntry(0)->factorType, 3);
    EXPECT_EQ(r.getEntry(1)->factorType, 1);
    EXPECT_EQ(r.getEntry(2)->factorType, 2) << sign;
    EXPECT_EQ(r.getEntry(3)->factorType, 3);
    EXPECT_EQ(r.getStochasticCount(), 2);
    for (int m = 0; m < 7; ++m) EXPECT_EQ(measure(r, 0, m)[2], 0.0);
    for (int m = 14; m < 21; ++m) EXPECT_EQ(measure(r, 0, m)[2], 0.0);
  }
}

TEST(StandardResult, SingularRegressionKeepsTheCorrelationsAndMarksTheRest) {
  // x3 = x1 + x2 exactly: the raw regression is singular, the rank regression is not.
  Problem p;
  p.names = {"x1", "x2", "x3"};
  p.types = {3, 3, 3};
  p.runs = 30;
  p.outputCount = 2;
  Lcg g{3};
  for (int r = 0; r < p.runs; ++r) {
    const double x1 = std::floor(100 * g.next()), x2 = std::floor(100 * g.next());
    p.inputs.insert(p.inputs.end(), {x1, x2, x1 + x2});
    p.outputs.insert(p.outputs.end(), {x1 * x1 + x2, g.next()});
  }
  StandardResult r;
  ASSERT_EQ(p.compute(r), 1) << r.getErrorText();
  for (int j = 0; j < 2; ++j) {
    EXPECT_EQ(r.isRegressionAvailable(j, 0), 0);
    EXPECT_EQ(r.isRegressionAvailable(j, 1), 1);
    const Values pear = measure(r, j, 0), pcc = measure(r, j, 2), src = measure(r, j, 4), prcc = measure(r, j, 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(std::isfinite(pear[i]));
      EXPECT_NE(pear[i], 0.0);
      EXPECT_TRUE(std::isnan(pcc[i]));
      EXPECT_TRUE(std::isnan(src[i]));
      EXPECT_TRUE(std::isfinite(prcc[i]));
      EXPECT_EQ(measure(r, j, 7 + 2)[i], 0.0);   // no rank
      EXPECT_EQ(measure(r, j, 14 + 4)[i], 0.0);  // no flag
      EXPECT_GE(measure(r, j, 7 + 0)[i], 1.0);
    }
    double raw = 0, ranks = 0;
    r.getDetermination(j, &raw, &ranks);
    EXPECT_TRUE(std::isnan(raw));
    EXPECT_TRUE(std::isfinite(ranks));
  }
  // The block keeps the marks.
  std::ostringstream out;
  r.write(out);
  std::istringstream in(out.str());
  int kind = -1;
  in >> kind;
  StandardResult back;
  back.read(in);
  ASSERT_FALSE(in.fail());
  EXPECT_EQ(back.isRegressionAvailable(1, 0), 0);
  EXPECT_TRUE(std::isnan(measure(back, 1, 4)[0]));
}

TEST(StandardResult, SmirnovSplitsAtNinetyPercentOfTheRuns) {
  // N = 10, output ranks 1..10: only the run with rank 10 is in the high set.
  Problem p;
  p.names = {"x", "z"};
  p.types = {3, 3};
  p.runs = 10;
  p.outputCount = 2;
  const double x[10] = {5, 3, 9, 1, 7, 2, 8, 4, 6, 10};
  const double z[10] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
  for (int r = 0; r < 10; ++r) {
    p.inputs.insert(p.inputs.end(), {x[r], z[r]});
    p.outputs.insert(p.outputs.end(), {x[r], 4.0});  // second output constant
  }
  StandardResult r;
  ASSERT_EQ(p.compute(r), 1) << r.getErrorText();
  // High set {10}, low set {1..9}: D = 1. The binary z splits 0 (high) against 4 zeros and
  // 5 ones: D = |1 - 4/9| once the tied zeros of both sets are counted.
  EXPECT_DOUBLE_EQ(measure(r, 0, 6)[0], 1.0);
  EXPECT_DOUBLE_EQ(measure(r, 0, 6)[1], 5.0 / 9.0);
  EXPECT_EQ(r.getMissingReason(0, 6, 0), "");
  // A constant output has no high set: Smirnov not available, with its reason, no rank, no flag;
  // no correlation.
  for (int f = 0; f < 2; ++f) {
    EXPECT_TRUE(std::isnan(measure(r, 1, 6)[f])) << measure(r, 1, 6)[f];
    EXPECT_EQ(measure(r, 1, 13)[f], 0.0);
    EXPECT_EQ(measure(r, 1, 20)[f], 0.0);
    EXPECT_EQ(r.getMissingReason(1, 6, f),
              "The output takes the same value in every run: no run stands out among the highest outputs, and the "
              "Smirnov distance has no high set to compare with the others.");
    EXPECT_EQ(r.getMissingReason(1, 13, f), r.getMissingReason(1, 6, f));
  }
  EXPECT_EQ(measure(r, 1, 0)[0], 0.0);
  double raw = 0, ranks = 0;
  r.getDetermination(1, &raw, &ranks);
  EXPECT_EQ(raw, 0.0);
}

// Outputs whose runs do not split into a high and a low set have no Smirnov distance, whatever the
// level: a constant output, and one whose three largest values tie (mid-rank 9 of 10 is not above
// trunc(0.9 N) = 9). The block keeps that, and a block of an earlier version, which held -1 ranked
// first for such a distance, reads as not available.
TEST(StandardResult, SmirnovWithoutAHighSetIsNotAvailableWithoutRankOrFlag) {
  struct Editable : StandardResult {
    void set(int f, int o, int index, double v) {
      entries_[static_cast<std::size_t>(f)].values[static_cast<std::size_t>(o * kValuesPerOutput + index)] = v;
    }
  };
  Problem p;
  p.names = {"x", "z"};
  p.types = {3, 3};
  p.runs = 10;
  p.outputCount = 3;
  const double x[10] = {5, 3, 9, 1, 7, 2, 8, 4, 6, 10};
  const double z[10] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
  const double tied[10] = {1, 2, 3, 4, 5, 6, 7, 9, 9, 9};
  for (int r = 0; r < 10; ++r) {
    p.inputs.insert(p.inputs.end(), {x[r], z[r]});
    p.outputs.insert(p.outputs.end(), {x[r], -1e300, tied[r]});
  }
  const std::string constant =
      "The output takes the same value in every run: no run stands out among the highest outputs, and the Smirnov "
      "distance has no high set to compare with the others.";
  const std::string ties =
      "The largest values of the output are tied across the top tenth of the runs: no run stands out among the "
      "highest outputs, and the Smirnov distance has no high set to compare with the others.";
  Editable r;
  ASSERT_EQ(p.compute(r), 1) << r.getErrorText();
  for (double alpha : {0.95, 0.5}) {
    ASSERT_EQ(r.setAlpha(alpha), 1);
    ASSERT_EQ(r.computeSignificance(p.in(), p.out()), 1);
    for (int o : {1, 2})
      for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE(std::to_string(o) + " " + std::to_string(f));
        EXPECT_TRUE(std::isnan(measure(r, o, 6)[f]));
        EXPECT_EQ(measure(r, o, 13)[f], 0.0);
        EXPECT_EQ(measure(r, o, 20)[f], 0.0);
        EXPECT_EQ(r.getMissingReason(o, 20, f), o == 1 ? constant : ties);
      }
  }
  // Both factors of the first output keep their distances and ranks.
  EXPECT_EQ(measure(r, 0, 13), (Values{1.0, 2.0}));

  // Through a block, and from a block that held -1 for the distances of the tied output.
  std::ostringstream block;
  r.write(block);
  r.set(0, 2, 6, -1.0);
  r.set(1, 2, 6, -1.0);
  r.set(0, 2, 13, 1.0);
  r.set(1, 2, 13, 2.0);
  r.set(0, 2, 20, 0.0);
  std::ostringstream earlier;
  r.write(earlier);
  for (const std::string& text : {block.str(), earlier.str()}) {
    std::istringstream in(text);
    int kind = -1;
    in >> kind;
    StandardResult back;
    back.read(in);
    ASSERT_FALSE(in.fail());
    for (int o : {1, 2})
      for (int f = 0; f < 2; ++f) {
        EXPECT_TRUE(std::isnan(measure(back, o, 6)[f])) << o << " " << f;
        EXPECT_EQ(measure(back, o, 13)[f], 0.0);
        EXPECT_EQ(back.getMissingReason(o, 6, f), o == 1 ? constant : ties);
      }
    EXPECT_EQ(measure(back, 0, 6), measure(r, 0, 6));
    EXPECT_EQ(measure(back, 0, 13), (Values{1.0, 2.0}));
  }
}

TEST(StandardResult, RefusesWhatItCannotCompute) {
  const Problem good = fixtureProblem();
  struct Case {
    const char* what;
    Problem p;
    const char* text;
  };
  std::vector<Case> cases;
  {
    Problem p = good;
    p.types = {0, 0, 0, 1, 0};
    cases.push_back({"only constants", p, "All input factors are constant"});
  }
  {
    Problem p = good;
    p.runs = 4;  // k = 3 needs at least 5 runs
    cases.push_back({"too few runs", p, "Too few runs: 4 runs for 3 stochastic factors; at least 5 are needed."});
  }
  {
    Problem p = good;
    p.names.clear();
    p.types.clear();
    p.inputs.clear();
    cases.push_back({"no factor", p, "All input factors are constant"});
  }
  {
    Problem p = good;
    p.outputs[7] = NAN;
    cases.push_back({"nan output", p, "Run 4 holds a value of output 2 that is not a finite number."});
  }
  for (Case& c : cases) {
    StandardResult r;
    r.setOutputCount(2);
    EXPECT_EQ(c.p.compute(r), 0) << c.what;
    EXPECT_EQ(r.getErrorText(), c.text) << c.what;
    EXPECT_EQ(r.isComputed(), 0);
    EXPECT_EQ(r.getEntryCount(), 0);
    double v[5];
    EXPECT_EQ(r.getPear(0, v), 0);
  }
  // Different line counts.
  StandardResult r;
  const Problem p = good;
  EXPECT_EQ(r.computeFromData(p.names, p.types, p.in(), ValueTable{p.outputs.data(), 39, 2}), 0);
  EXPECT_EQ(r.getErrorText(), "The input sample has 40 runs but the outputs have 39.");
  // Without outputs nothing is refused, even without stochastic factors.
  Problem none = good;
  none.types = {0, 0, 0, 0, 0};
  none.outputCount = 0;
  EXPECT_EQ(none.compute(r), 1);
  EXPECT_EQ(r.getEntryCount(), 5);
  double v[5];
  EXPECT_EQ(r.getPear(0, v), 0);  // no output 0
}

TEST(StandardResult, BlockRoundTripAndCopies) {
  const Problem p = fixtureProblem();
  StandardResult r;
  r.setAlpha(0.9);
  ASSERT_EQ(p.compute(r), 1);
  std::ostringstream out;
  r.write(out);
  out << "7\n";  // the next number of the section follows on the last line
  const std::string text = out.str();
  EXPECT_EQ(text.substr(0, 23), "0\n5\n2\n0.9\nindexes = yes");
  std::istringstream in(text);
  int kind = -1;
  in >> kind;
  EXPECT_EQ(kind, 0);
  auto back = createResultOfKind(kind);
  ASSERT_NE(back, nullptr);
  back->read(in);
  ASSERT_FALSE(in.fail());
  int next = 0;
  in >> next;
  EXPECT_EQ(next, 7);
  auto& b = static_cast<StandardResult&>(*back);
  EXPECT_EQ(b.isComputed(), 1);
  EXPECT_EQ(b.getAlpha(), 0.9);
  EXPECT_EQ(b.getStochasticCount(), 3);
  ASSERT_EQ(b.getEntryCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(b.getEntry(i)->name, r.getEntry(i)->name);
    EXPECT_EQ(b.getEntry(i)->factorType, r.getEntry(i)->factorType);
    EXPECT_EQ(b.getEntry(i)->values, r.getEntry(i)->values);
  }
  for (int c = 0; c < 7; ++c)
    for (int ranks : {0, 1}) {
      double m1, s1, m2, s2;
      ASSERT_EQ(r.getMoments(c, ranks, &m1, &s1), 1);
      ASSERT_EQ(b.getMoments(c, ranks, &m2, &s2), 1);
      EXPECT_EQ(m1, m2);
      EXPECT_EQ(s1, s2);
    }
  for (int j = 0; j < 2; ++j) {
    double a1, a2, b1, b2;
    r.getAdjustedDetermination(j, &a1, &a2);
    b.getAdjustedDetermination(j, &b1, &b2);
    EXPECT_EQ(a1, b1);
    EXPECT_EQ(a2, b2);
  }
  // A result read from a file recomputes its flags from the data alone.
  b.setAlpha(0.5);
  r.setAlpha(0.5);
  ASSERT_EQ(b.computeSignificance(p.in(), p.out()), 1);
  ASSERT_EQ(r.computeSignificance(p.in(), p.out()), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b.getEntry(i)->values, r.getEntry(i)->values);
  // Copies.
  auto clone = r.clone();
  StandardResult assigned;
  assigned = r;
  for (const SaResult* c : {static_cast<const SaResult*>(clone.get()), static_cast<const SaResult*>(&assigned)}) {
    EXPECT_EQ(c->isComputed(), 1);
    EXPECT_EQ(c->getEntry(4)->values, r.getEntry(4)->values);
  }
}

TEST(StandardResult, EmptyAndMalformedBlocks) {
  StandardResult empty;
  empty.setFactorCount(3);
  std::ostringstream out;
  empty.write(out);
  EXPECT_EQ(out.str(), "0\n3\n0\n0.95\nindexes = no\n");
  std::istringstream in(out.str() + "-1\n");
  int kind;
  in >> kind;
  StandardResult back;
  back.read(in);
  EXPECT_FALSE(in.fail());
  EXPECT_EQ(back.isComputed(), 0);
  int next = 0;
  in >> next;
  EXPECT_EQ(next, -1);

  const char* bad[] = {
      "3\n1\n0.95\nindexes = yes\nx\n3\t\t1\t \t2\t \t",           // truncated values
      "1\n0\n0.95\nindexes = yes\nx\n3\t\t\n",                       // output count 0 with entries
      "1\n1\n0.95\nindexes = yes\n\n3\t\t",                          // empty name
      "1\n1\n0.95\nindexes = yes\nx\n9\t\t",                         // unknown type
      "1\n1\nabc\n",                                                 // garbage alpha
      "1\n1000000000\n0.95\nindexes = yes\nx\n3\t\t1\n",             // absurd count, short file
  };
  for (const char* text : bad) {
    std::istringstream bin(text);
    StandardResult r;
    r.read(bin);
    EXPECT_TRUE(bin.fail()) << text;
    EXPECT_EQ(r.isComputed(), 0);
    EXPECT_EQ(r.getEntryCount(), 0);
  }
}

TEST(StandardResult, ComputesAndTestsFromSampleMatrices) {
  const Problem p = fixtureProblem();
  StandardResult r;
  ASSERT_EQ(p.compute(r), 1);
  SampleValues inputs(kFixtureFactors), outputs(kFixtureOutputs);
  for (int l = 0; l < kFixtureRuns; ++l) {
    inputs.appendLine(&p.inputs[static_cast<std::size_t>(l) * kFixtureFactors]);
    outputs.appendLine(&p.outputs[static_cast<std::size_t>(l) * kFixtureOutputs]);
  }
  StandardResult fromSamples;
  ASSERT_EQ(fromSamples.computeFromSamples(p.names, p.types, inputs, outputs), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(fromSamples.getEntry(i)->values, r.getEntry(i)->values);
  StandardResult copy(r);
  r.setAlpha(0.75);
  copy.setAlpha(0.75);
  ASSERT_EQ(r.computeSignificance(inputs, outputs), 1);
  ASSERT_EQ(copy.computeSignificance(p.in(), p.out()), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.getEntry(i)->values, copy.getEntry(i)->values);
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

TEST(StandardResult, ComputesFromTheStudyConfiguration) {
  PrepConfiguration prep;
  const char* types[] = {"Uniform", "Constant", "Normal"};
  const char* names[] = {"a", "c", "b"};
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<Factor> f = createFactor(types[i]);
    ASSERT_NE(f, nullptr);
    f->setName(names[i]);
    ASSERT_EQ(prep.getFactors().addFactor(std::move(f)), 1);
  }
  SampleValues& samples = prep.getSamples();
  samples.clear();
  ASSERT_EQ(samples.allocate(3), 1);
  SampleValues outputs(1);
  Lcg g{5};
  Values lines, ys;
  for (int r = 0; r < 20; ++r) {
    const double line[3] = {g.next(), 2.0, g.next()};
    samples.appendLine(line);
    lines.insert(lines.end(), line, line + 3);
    const double y = line[0] + 3 * line[2] * line[2];
    outputs.appendLine(&y);
    ys.push_back(y);
  }
  StandardResult r;
  r.setFactorCount(3);
  r.setOutputCount(1);
  ASSERT_EQ(r.compute(&prep, &outputs), 1) << r.getErrorText();
  StandardResult direct;
  ASSERT_EQ(direct.computeFromData({"a", "c", "b"}, {3, 0, 3}, ValueTable{lines.data(), 20, 3}, ValueTable{ys.data(), 20, 1}), 1);
  ASSERT_EQ(r.getEntryCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.getEntry(i)->name, names[i]);
    EXPECT_EQ(r.getEntry(i)->factorType, i == 1 ? 0 : 3);
    EXPECT_EQ(r.getEntry(i)->values, direct.getEntry(i)->values);
  }
  EXPECT_EQ(r.compute(nullptr, &outputs), 0);
  EXPECT_EQ(r.isComputed(), 0);
}

}  // namespace
}  // namespace pyxtar
