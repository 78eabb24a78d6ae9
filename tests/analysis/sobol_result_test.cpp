#include "analysis/sobol_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <utility>

#include "analysis/sa_result.h"
#include "prep/lptau.h"
#include "prep/sobol_sampling.h"
#include "tests/analysis/design_models.h"

namespace pyxtar {
namespace {

using testing::GFunction;
using testing::outputColumn;
using Model = std::function<double(const double*)>;

// Runs a model over the Sobol' design of m stochastic factors (points of the 2m-dimensional LP-tau
// sequence, blocks mixed as the layout says) and returns its outputs in sample order.
std::vector<double> runDesign(int designKind, int m, int order, int n, const Model& model) {
  SobolLayout layout(designKind, m, order);
  std::vector<std::vector<double>> a(static_cast<std::size_t>(n)), b(static_cast<std::size_t>(n));
  std::vector<double> point;
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(lpTauPoint(i + 1, 2 * m, point), 1);
    a[i].assign(point.begin(), point.begin() + m);
    b[i].assign(point.begin() + m, point.end());
  }
  std::vector<double> y;
  std::vector<char> fromA;
  std::vector<double> u(static_cast<std::size_t>(m));
  for (long long block = 0; block < layout.getBlockCount(); ++block) {
    layout.blockSources(block, fromA);
    for (int r = 0; r < n; ++r) {
      for (int s = 0; s < m; ++s) u[s] = fromA[s] ? a[r][s] : b[r][s];
      y.push_back(model(u.data()));
    }
  }
  return y;
}

std::vector<std::string> names(int count) {
  std::vector<std::string> list;
  for (int i = 1; i <= count; ++i) {
    std::string name = "x";
    name += std::to_string(i);
    list.push_back(name);
  }
  return list;
}

std::vector<int> stochasticTypes(int count) { return std::vector<int>(static_cast<std::size_t>(count), kStochasticEntry); }

// The result as a project file gives it back: written as its block and read again (`ok` false
// when the block did not read).
SobolResult throughItsBlock(const SobolResult& result, bool& ok) {
  std::stringstream text;
  result.write(text);
  std::string kind;
  std::getline(text, kind);
  SobolResult back;
  back.read(text);
  ok = static_cast<bool>(text);
  return back;
}

TEST(SobolResultAccuracy, CheapDesignOnTheThreeFactorFunction) {
  const int n = 1 << 13;
  SampleValues outputs = outputColumn(runDesign(1, 3, 0, n, testing::threeFactorModel));
  SobolResult result;
  ASSERT_EQ(result.computeFromDesign(names(3), stochasticTypes(3), {n, 1, 0}, outputs), 1);
  double first[3], total[3];
  ASSERT_EQ(result.getFirstOrderAll(0, first), 1);
  ASSERT_EQ(result.getTotalOrderNormal(0, total), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(first[i], testing::kThreeFactorFirst[i], 0.02) << i;
    EXPECT_NEAR(total[i], testing::kThreeFactorTotal[i], 0.02) << i;
  }
  EXPECT_EQ(result.countEntries(1), 3);
  EXPECT_EQ(result.countEntries(2), -1);
  EXPECT_EQ(result.getDesignKind(), SobolResult::kCheapDesign);
  EXPECT_EQ(result.getOrder(), 0);
}

TEST(SobolResultAccuracy, CheapDesignOnTheGFunction) {
  const GFunction g{{0.0, 1.0, 4.5, 9.0}};
  const int n = 1 << 13;
  SampleValues outputs = outputColumn(runDesign(1, 4, 0, n, std::cref(g)));
  SobolResult result;
  ASSERT_EQ(result.computeFromDesign(names(4), stochasticTypes(4), {n, 1, 0}, outputs), 1);
  double first[4], total[4];
  ASSERT_EQ(result.getFirstOrderAll(0, first), 1);
  ASSERT_EQ(result.getTotalOrderNormal(0, total), 1);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(first[i], g.first(i), 0.02) << i;
    EXPECT_NEAR(total[i], g.total(i), 0.02) << i;
  }
}

TEST(SobolResultAccuracy, FullDesignOrderTwoOnTheGFunction) {
  const GFunction g{{0.0, 1.0, 4.5, 9.0}};
  const int n = 1 << 13;
  SampleValues outputs = outputColumn(runDesign(3, 4, 2, n, std::cref(g)));
  SobolResult result;
  ASSERT_EQ(result.computeFromDesign(names(4), stochasticTypes(4), {n, 3, 2}, outputs), 1);
  ASSERT_EQ(result.getEntryCount(), 4 + 6);
  EXPECT_EQ(result.getEntry(4)->name, "x1,x2");
  EXPECT_EQ(result.getEntry(9)->name, "x3,x4");
  double first[10], closed[10], total[10];
  ASSERT_EQ(result.getFirstOrder(0, first), 1);
  ASSERT_EQ(result.getTotalOrder(0, closed), 1);
  ASSERT_EQ(result.getTotalOrderNormal(0, total), 1);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(first[i], g.first(i), 0.02) << i;
    EXPECT_NEAR(closed[i], first[i], 1e-15) << i;
    EXPECT_NEAR(total[i], g.total(i), 0.02) << i;
  }
  // Pairs in lexicographic order: pure index V_i V_j / V, closed index S_i + S_j + S_ij.
  int e = 4;
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = i + 1; j < 4; ++j, ++e) {
      EXPECT_NEAR(first[e], g.pair(i, j), 0.02) << i << j;
      EXPECT_NEAR(closed[e], g.first(i) + g.first(j) + g.pair(i, j), 0.02) << i << j;
    }
  }
}

TEST(SobolResultAccuracy, FullDesignOfEveryFactorClosesWithTheRemainder) {
  const int n = 1 << 12;
  SampleValues outputs = outputColumn(runDesign(3, 3, 3, n, testing::threeFactorModel));
  SobolResult result;
  ASSERT_EQ(result.computeFromDesign(names(3), stochasticTypes(3), {n, 3, 3}, outputs), 1);
  ASSERT_EQ(result.getEntryCount(), 7);
  const SaFactorEntry* all = result.getEntry(6);
  EXPECT_EQ(all->name, "x1,x2,x3");
  EXPECT_EQ(result.getMemberCount(6), 3);
  double first[7], closed[7];
  ASSERT_EQ(result.getFirstOrder(0, first), 1);
  ASSERT_EQ(result.getTotalOrder(0, closed), 1);
  double sum = 0.0;
  for (int e = 0; e < 6; ++e) sum += first[e];
  EXPECT_DOUBLE_EQ(first[6], 1.0 - sum);
  EXPECT_EQ(closed[6], 1.0);
  // Only x1 and x3 interact: S_13 = ST_3 = 0.2437, the other pairs have none.
  EXPECT_NEAR(first[4], 0.2437, 0.03);
  EXPECT_NEAR(first[3], 0.0, 0.03);
  EXPECT_NEAR(first[5], 0.0, 0.03);
  EXPECT_NEAR(first[6], 0.0, 0.03);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(first[i], testing::kThreeFactorFirst[i], 0.03) << i;
}

// Exact references on the doubles a design gave: outputs base + u with base = 1e15 are multiples of
// 1/8 (the spacing of the doubles there), so z = 8 (y - base) are integers and every index is a
// ratio of integer sums (the indices do not change when the outputs are shifted or scaled). With
// R lines in the layout, S = sum z over all of them and T_X = sum z over block X:
//   f0 = S / R, mX - f0 = (R T_X - N S) / (N R), N^2 D_X = N sum_X z^2 - T_X^2 =: V_X,
//   a first-order form sum_r (zX_r - f0) * sum_k c_k zK_r (sum c_k = 0) over N D_X
//     = N sum_r (R zX_r - S) sum_k c_k zK_r / (R V_X),
//   a total-order form 1 - (sum_r (zX_r - f0)(zC_r - f0) / N - (mX - f0)^2) / D_X
//     = 1 - (N sum_r (R zX_r - S)(R zC_r - S) - (R T_X - N S)^2) / (R^2 V_X).
class ExactSobol {
 public:
  __extension__ typedef __int128 Wide;
  ExactSobol(const std::vector<double>& y, int n, double base) : n_(n) {
    for (double v : y) {
      const double scaled = (v - base) * 8.0;
      EXPECT_EQ(scaled, std::nearbyint(scaled)) << "not on the grid of 1/8";
      z_.push_back(static_cast<std::int64_t>(scaled));
      sum_ += z_.back();
    }
  }
  // Block x against the combination sum_k c_k (block k).
  long double first(int x, const std::vector<std::pair<int, int>>& combination) const {
    Wide sum = 0;
    for (int r = 0; r < n_; ++r) {
      Wide mixed = 0;
      for (const auto& [block, c] : combination) mixed += static_cast<Wide>(c) * at(block, r);
      sum += (rows() * at(x, r) - sum_) * mixed;
    }
    return ratio(n_ * sum, rows() * spread(x));
  }
  long double total(int x, int c) const {
    Wide sum = 0;
    for (int r = 0; r < n_; ++r) sum += (rows() * at(x, r) - sum_) * (rows() * at(c, r) - sum_);
    const Wide shift = rows() * blockSum(x) - n_ * sum_;
    return 1.0L - ratio(n_ * sum - shift * shift, rows() * rows() * spread(x));
  }

 private:
  Wide rows() const { return static_cast<Wide>(z_.size()); }
  Wide at(int block, int r) const { return z_[static_cast<std::size_t>(block) * n_ + r]; }
  Wide blockSum(int block) const {
    Wide sum = 0;
    for (int r = 0; r < n_; ++r) sum += at(block, r);
    return sum;
  }
  Wide spread(int block) const {
    Wide squares = 0;
    for (int r = 0; r < n_; ++r) squares += at(block, r) * at(block, r);
    return n_ * squares - blockSum(block) * blockSum(block);
  }
  // Numerator and denominator below 2^64 are exact in long double: the ratio is rounded once.
  static long double ratio(Wide num, Wide den) {
    const Wide limit = static_cast<Wide>(1) << 63;
    EXPECT_TRUE(num < limit && -num < limit && den < limit && den > 0);
    return static_cast<long double>(num) / static_cast<long double>(den);
  }
  int n_;
  std::vector<std::int64_t> z_;
  Wide sum_ = 0;
};

// Outputs far from 0 with a narrow spread: 1e15 + the three-factor function, whose doubles are
// multiples of 1/8. Every index against exact arithmetic on those same doubles, in both designs;
// the differences of the rounded means mA - f0, mB - f0 (steps of 1/8 against a spread of some 4)
// moved the indices by some 1e-5 to 1e-4 here.
TEST(SobolResultAccuracy, OutputsFarFromZeroMatchExactArithmeticOnTheSameDoubles) {
  const int n = 256, m = 3;
  const double base = 1e15;
  const Model model = [base](const double* u) { return base + testing::threeFactorModel(u); };
  constexpr double kTolerance = 1e-15;  // a few units of the indices' own round-off
  {
    SCOPED_TRACE("cheap design");
    const std::vector<double> y = runDesign(1, m, 0, n, model);
    SampleValues outputs = outputColumn(y);
    SobolResult result;
    ASSERT_EQ(result.computeFromDesign(names(m), stochasticTypes(m), {n, 1, 0}, outputs), 1);
    double first[m], total[m];
    ASSERT_EQ(result.getFirstOrderAll(0, first), 1);
    ASSERT_EQ(result.getTotalOrderNormal(0, total), 1);
    const ExactSobol exact(y, n, base);
    for (int s = 0; s < m; ++s) {
      // First pass on block 2 + s (B with the factor from A), second on 2 + m + s, averaged.
      const int c = 2 + s, d = 2 + m + s;
      const long double s1 = (exact.first(0, {{c, 1}, {1, -1}}) + exact.first(1, {{d, 1}, {0, -1}})) / 2;
      const long double t1 = (exact.total(1, c) + exact.total(0, d)) / 2;
      EXPECT_NEAR(first[s], static_cast<double>(s1), kTolerance) << s;
      EXPECT_NEAR(total[s], static_cast<double>(t1), kTolerance) << s;
    }
  }
  {
    SCOPED_TRACE("full design of every factor");
    const std::vector<double> y = runDesign(3, m, m, n, model);
    SampleValues outputs = outputColumn(y);
    SobolResult result;
    ASSERT_EQ(result.computeFromDesign(names(m), stochasticTypes(m), {n, 3, m}, outputs), 1);
    ASSERT_EQ(result.getEntryCount(), 7);
    double first[7], closed[7], total[m];
    ASSERT_EQ(result.getFirstOrder(0, first), 1);
    ASSERT_EQ(result.getTotalOrder(0, closed), 1);
    ASSERT_EQ(result.getTotalOrderNormal(0, total), 1);
    const ExactSobol exact(y, n, base);
    // Entries {x1}, {x2}, {x3} on blocks 2 to 4, {x1,x2}, {x1,x3}, {x2,x3} on blocks 5 to 7.
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    long double sum = 0;
    for (int e = 0; e < 6; ++e) {
      const int c = 2 + e;
      const long double closedIndex = exact.first(0, {{c, 1}, {1, -1}});
      const long double firstIndex =
          e < 3 ? closedIndex
                : exact.first(0, {{c, 1}, {2 + pairs[e - 3][0], -1}, {2 + pairs[e - 3][1], -1}, {1, 1}});
      EXPECT_NEAR(first[e], static_cast<double>(firstIndex), kTolerance) << e;
      EXPECT_NEAR(closed[e], static_cast<double>(closedIndex), kTolerance) << e;
      if (e < 3) {
        EXPECT_NEAR(total[e], static_cast<double>(exact.total(1, c)), kTolerance) << e;
      }
      sum += firstIndex;
    }
    EXPECT_NEAR(first[6], static_cast<double>(1.0L - sum), kTolerance);
  }
}

// The indices are ratios of variances: the three-factor function times a factor at either end of
// the double range (products that vanish below the smallest double, sums of squares beyond the
// largest, centring on the first value that overflows for values of both signs near the largest)
// has every index of the unscaled function, in the cheap design and the full designs, and no
// reason to say none is there.
TEST(SobolResultAccuracy, OutputsAtTheEndsOfTheDoubleRangeKeepTheIndicesOfTheUnscaledOutput) {
  struct Design {
    const char* name;
    int kind, order;
  };
  const int n = 256, m = 3;
  for (const Design d : {Design{"cheap", 1, 0}, Design{"full of order 2", 3, 2}, Design{"full of every factor", 3, 3}}) {
    const std::vector<double> y = runDesign(d.kind, m, d.order, n, testing::threeFactorModel);
    SobolResult unscaled;
    SampleValues plain = outputColumn(y);
    ASSERT_EQ(unscaled.computeFromDesign(names(m), stochasticTypes(m), {n, d.kind, d.order}, plain), 1);
    for (const testing::OutputScale& scale : testing::extremeScales(y)) {
      SCOPED_TRACE(std::string(d.name) + " design, outputs times " + scale.name);
      SampleValues outputs = outputColumn(testing::scaledOutputs(y, scale.factor));
      SobolResult result;
      ASSERT_EQ(result.computeFromDesign(names(m), stochasticTypes(m), {n, d.kind, d.order}, outputs), 1)
          << result.getErrorText();
      EXPECT_EQ(result.getMissingReason(0), "");
      ASSERT_EQ(result.getEntryCount(), unscaled.getEntryCount());
      for (int e = 0; e < result.getEntryCount(); ++e) {
        const std::vector<double>& values = result.getEntry(e)->values;
        const std::vector<double>& reference = unscaled.getEntry(e)->values;
        ASSERT_EQ(values.size(), reference.size());
        for (std::size_t k = 0; k < values.size(); ++k) {
          ASSERT_TRUE(std::isfinite(reference[k]));
          EXPECT_NEAR(values[k], reference[k], 1e-12) << "entry " << e << " value " << k;
        }
      }
    }
  }
}

// One far-off output: a value put into one run, the other outputs multiplied by a factor.
struct OutlierCase {
  double value;
  int run;
  double factor;
};
// An exact index beyond the largest double.
constexpr double kBeyond = std::numeric_limits<double>::infinity();
#include "tests/analysis/sobol_outliers.inc"

// The estimators on a column holding one value far from the others (1e12, 1e17, 1e300 or
// -1.7e308 in A's first run, in B, in a mixed block; the others of order 1, or of order 1e-3 and
// 1e-200) give what exact arithmetic gives on the same doubles, however far outside [0, 1]; an
// index beyond the largest double is not a number, and the reason names the far-off run. Never 0
// or 0.501 for every factor without a word.
TEST(SobolResultOutliers, IndicesAreTheEstimatorsOnTheSameDoublesOrNotAvailableWithTheRun) {
  struct Design {
    const char* name;
    int kind, order;
    const double* outputs;
    std::size_t rows;
  };
  const int n = kOutlierBase, m = 3;
  const Design designs[] = {
      {"cheap", 1, 0, kCheapOutputs, std::size(kCheapOutputs)},
      {"full of order 2", 3, 2, kFullOutputs, std::size(kFullOutputs)},
  };
  for (const Design& d : designs) {
    for (std::size_t c = 0; c < std::size(kOutlierCases); ++c) {
      const OutlierCase& outlier = kOutlierCases[c];
      std::ostringstream trace;
      trace << d.name << " design, " << outlier.value << " in run " << outlier.run << ", others times "
            << outlier.factor;
      SCOPED_TRACE(trace.str());
      std::vector<double> y(d.outputs, d.outputs + d.rows);
      for (double& v : y) v *= outlier.factor;
      y[static_cast<std::size_t>(outlier.run)] = outlier.value;
      SampleValues outputs = outputColumn(y);
      SobolResult result;
      ASSERT_EQ(result.computeFromDesign(names(m), stochasticTypes(m), {n, d.kind, d.order}, outputs), 1);
      // The values in the order the generator lists them: per factor S_i, S_Ti (cheap); per
      // entry S_i, S_Ti, S^c_i or S_e, S^c_e (full).
      std::vector<double> got;
      const double* exact = d.kind == 1 ? kCheapExact[c] : kFullExact[c];
      for (int e = 0; e < result.getEntryCount(); ++e) {
        for (double v : result.getEntry(e)->values) got.push_back(v);
      }
      ASSERT_EQ(got.size(), d.kind == 1 ? std::size(kCheapExact[c]) : std::size(kFullExact[c]));
      bool beyond = false;
      for (std::size_t k = 0; k < got.size(); ++k) {
        if (std::isinf(exact[k])) {
          beyond = true;
          EXPECT_TRUE(std::isnan(got[k])) << "value " << k << ": " << got[k];
          continue;
        }
        EXPECT_NEAR(got[k], exact[k], 1e-12 * std::max(1.0, std::fabs(exact[k]))) << "value " << k;
      }
      const std::string reason = result.getMissingReason(0);
      bool ok = false;
      const SobolResult back = throughItsBlock(result, ok);
      ASSERT_TRUE(ok);
      const bool some = std::any_of(got.begin(), got.end(), [](double v) { return !std::isnan(v); });
      if (beyond) {
        EXPECT_NE(reason.find("run " + std::to_string(outlier.run) + " "), std::string::npos) << reason;
        // Read from a project file the run is no longer known; the reason still tells what happened
        // while some index is a number.
        if (some) {
          EXPECT_EQ(back.getMissingReason(0), kIndexBeyondRangeReason);
        }
      } else {
        EXPECT_EQ(reason, "");
        EXPECT_EQ(back.getMissingReason(0), "");
      }
    }
  }
}

// Pure and closed indices are exact functions of the block products: outputs chosen so that every
// product is known.
TEST(SobolResult, InclusionExclusionOfAPair) {
  const int n = 2;
  // Blocks A, B, {x1}, {x2}, {x3}, {x1,x2}, {x1,x3}, {x2,x3}.
  const std::vector<double> y = {1, -1, 0, 0, 0.5, -0.5, 0.25, -0.25, 0.75, -0.75, 0.8, -0.8, 0.1, -0.1, 0.2, -0.2};
  SampleValues outputs = outputColumn(y);
  SobolResult result;
  ASSERT_EQ(result.computeFromDesign(names(3), stochasticTypes(3), {n, 3, 2}, outputs), 1);
  // f0 = 0, D_A = 1, W = 0, R_e = sum yA yC / N = the block's first value.
  double first[6], closed[6];
  ASSERT_EQ(result.getFirstOrder(0, first), 1);
  ASSERT_EQ(result.getTotalOrder(0, closed), 1);
  EXPECT_DOUBLE_EQ(first[0], 0.5);
  EXPECT_DOUBLE_EQ(first[3], 0.8 - 0.5 - 0.25);
  EXPECT_DOUBLE_EQ(first[4], 0.1 - 0.5 - 0.75);
  EXPECT_DOUBLE_EQ(first[5], 0.2 - 0.25 - 0.75);
  EXPECT_DOUBLE_EQ(closed[3], 0.8);
  EXPECT_EQ(result.getEntry(3)->memberNames, (std::vector<std::string>{"x1", "x2"}));
  double sizeTwo[6] = {9, 9, 9, 9, 9, 9};
  ASSERT_EQ(result.getFirstOrderOfGroupSize(0, 2, sizeTwo), 1);
  EXPECT_EQ(sizeTwo[0], 9);
  EXPECT_DOUBLE_EQ(sizeTwo[3], first[3]);
  EXPECT_EQ(result.getFirstOrderOfGroupSize(0, 3, sizeTwo), 0);  // above the order
  EXPECT_EQ(result.countEntries(2), 3);
  EXPECT_EQ(result.countEntries(4), -1);
}

// A zero variance of B leaves the first-pass (A-based) first-order value unhalved.
TEST(SobolResult, CheapDesignWithConstantBKeepsTheFirstPass) {
  // One factor, N = 2: blocks A, B, C (B with A's column), D (A with B's column).
  const std::vector<double> y = {1, -1, 0, 0, 1, -1, 0, 0};
  SobolResult result;
  SampleValues outputs = outputColumn(y);
  ASSERT_EQ(result.computeFromDesign({"x"}, {kStochasticEntry}, {2, 1, 0}, outputs), 1);
  double first = 0, total = 0;
  result.getFirstOrderAll(0, &first);
  result.getTotalOrderNormal(0, &total);
  // f0 = 0, D_A = 1, U0 = 0, P = 2: S = P / (N D_A) = 1; D_B = 0 adds nothing to S, and gives
  // S_T only its A-based second pass, halved: (0 + 1 - (0 - 0) / 1) / 2.
  EXPECT_DOUBLE_EQ(first, 1.0);
  EXPECT_DOUBLE_EQ(total, 0.5);
}

// An output that takes the same value in every run has no variance to share: no index of it is a
// number (neither 0 nor, for the entry of every factor, 1 - a sum of zeros), also when the sums of
// the blocks round, and the result says why; the output beside it keeps its indices. Both survive
// the result block.
TEST(SobolResult, ConstantOutputsHaveNoIndicesAndSayWhy) {
  struct Design {
    int kind, m, order;
  };
  for (const Design d : {Design{1, 3, 0}, Design{3, 3, 2}, Design{3, 3, 3}, Design{3, 1, 1}}) {
    for (const double constant : {2.0, 0.1, 1e9 + 0.1, 1e15 + 0.125}) {
      SCOPED_TRACE(std::to_string(d.kind) + " " + std::to_string(d.m) + " " + std::to_string(d.order) + " " +
                   std::to_string(constant));
      const std::vector<double> flat = runDesign(d.kind, d.m, d.order, 6, [constant](const double*) { return constant; });
      const std::vector<double> varying = runDesign(d.kind, d.m, d.order, 6, [](const double* u) { return u[0] + u[0] * u[0]; });
      SampleValues outputs = testing::outputMatrix({flat, varying});
      SobolResult result;
      ASSERT_EQ(result.computeFromDesign(names(d.m), stochasticTypes(d.m), {6, d.kind, d.order}, outputs), 1)
          << result.getErrorText();
      bool read = false;
      const SobolResult back = throughItsBlock(result, read);
      ASSERT_TRUE(read);
      for (const SobolResult* r : {static_cast<const SobolResult*>(&result), &back}) {
        ASSERT_GT(r->getEntryCount(), 0);
        for (int e = 0; e < r->getEntryCount(); ++e) {
          const SaFactorEntry& entry = *r->getEntry(e);
          const int per = r->valuesPerOutput(entry);
          for (int k = 0; k < per; ++k) {
            EXPECT_TRUE(std::isnan(entry.values[static_cast<std::size_t>(k)])) << e << " " << k;
            EXPECT_TRUE(std::isfinite(entry.values[static_cast<std::size_t>(per + k)])) << e << " " << k;
          }
        }
        EXPECT_EQ(r->getMissingReason(0), SobolResult::kNoVarianceReason);
        EXPECT_EQ(r->getMissingReason(1), "");
        EXPECT_EQ(r->getMissingReason(2), "");
      }
      double first[3] = {-1, -1, -1};
      ASSERT_EQ(result.getFirstOrderAll(0, first), 1);
      EXPECT_TRUE(std::isnan(first[0]));
    }
  }
  EXPECT_EQ(std::string(SobolResult::kNoVarianceReason),
            "The output takes the same value in every run: it has no variance to share between the factors.");
}

TEST(SobolResult, NonStochasticFactorsDoNotCountInTheBlocks) {
  const int n = 1 << 11;
  // The model sees the three stochastic factors; a constant sits between the first two.
  std::vector<double> y = runDesign(1, 3, 0, n, testing::threeFactorModel);
  SampleValues outputs = outputColumn(y);
  SobolResult cheap;
  const std::vector<std::string> list = {"x1", "c", "x2", "x3"};
  const std::vector<int> types = {kStochasticEntry, kConstantEntry, kStochasticEntry, kStochasticEntry};
  ASSERT_EQ(cheap.computeFromDesign(list, types, {n, 1, 0}, outputs), 1);
  double first[4];
  ASSERT_EQ(cheap.getFirstOrderAll(0, first), 1);
  EXPECT_EQ(first[1], 0.0);
  EXPECT_NEAR(first[0], 0.3139, 0.03);
  EXPECT_NEAR(first[2], 0.4424, 0.03);
  EXPECT_EQ(cheap.getEntry(1)->factorType, kConstantEntry);
  EXPECT_EQ(cheap.getSubsetFactorCount(), 3);
  EXPECT_EQ(cheap.getFactorCount(), 4);

  SampleValues fullOutputs = outputColumn(runDesign(3, 3, 1, n, testing::threeFactorModel));
  SobolResult full;
  ASSERT_EQ(full.computeFromDesign(list, types, {n, 3, 1}, fullOutputs), 1);
  ASSERT_EQ(full.getEntryCount(), 3);
  EXPECT_EQ(full.getEntry(1)->name, "x2");
}

TEST(SobolResult, SingleFactorOfOrderOneHoldsTheWholeVariance) {
  // The layout has A and B only.
  const std::vector<double> y = {0.1, 0.4, 0.9, 0.3};
  SampleValues outputs = outputColumn(y);
  SobolResult result;
  ASSERT_EQ(result.computeFromDesign({"c", "x"}, {kConstantEntry, kStochasticEntry}, {2, 3, 1}, outputs), 1);
  ASSERT_EQ(result.getEntryCount(), 1);
  EXPECT_EQ(result.getEntry(0)->name, "x");
  EXPECT_EQ(result.getMemberCount(0), 1);
  double first = 0, total = 0, closed = 0;
  ASSERT_EQ(result.getFirstOrderAll(0, &first), 1);
  ASSERT_EQ(result.getTotalOrderNormal(0, &total), 1);
  ASSERT_EQ(result.getTotalOrderAll(0, &closed), 1);
  EXPECT_EQ(first, 1.0);
  EXPECT_EQ(total, 1.0);
  EXPECT_EQ(closed, 1.0);
  // It survives the block.
  bool read = false;
  const SobolResult back = throughItsBlock(result, read);
  ASSERT_TRUE(read);
  ASSERT_EQ(back.getEntryCount(), 1);
  EXPECT_EQ(back.getEntry(0)->values, result.getEntry(0)->values);
}

TEST(SobolResult, FailuresCarryTheirReason) {
  struct Case {
    const char* what;
    SobolDesign design;
    int lines;
    std::vector<int> types;
  };
  const std::vector<Case> cases = {
      {"no outputs", {2, 1, 0}, 0, {3, 3}},
      {"outputs shorter than the cheap layout", {2, 1, 0}, 11, {3, 3}},
      {"outputs shorter than the full layout", {2, 3, 2}, 7, {3, 3}},
      {"bad base size", {0, 1, 0}, 12, {3, 3}},
      {"no stochastic factor", {2, 1, 0}, 12, {0, 1}},
  };
  for (const Case& c : cases) {
    SampleValues outputs(1);
    for (int i = 0; i < c.lines; ++i) outputs.appendLine(std::vector<double>{static_cast<double>(i)});
    SobolResult result;
    EXPECT_EQ(result.computeFromDesign({"a", "b"}, c.types, c.design, outputs), 0) << c.what;
    EXPECT_NE(result.getErrorText(), "No errors") << c.what;
    EXPECT_FALSE(result.getErrorText().empty()) << c.what;
    double out[2];
    EXPECT_EQ(result.getFirstOrderAll(0, out), 0) << c.what;
    EXPECT_EQ(result.countEntries(1), -1) << c.what;
  }
}

TEST(SobolResult, GettersOfTheCheapDesign) {
  const int n = 4;
  std::vector<double> y;
  for (int i = 0; i < n * 6; ++i) y.push_back(std::sin(1.0 + i * i));
  SampleValues outputs = outputColumn(y);
  SobolResult result;
  ASSERT_EQ(result.computeFromDesign(names(2), stochasticTypes(2), {n, 1, 0}, outputs), 1);
  double out[2];
  EXPECT_EQ(result.getFirstOrder(0, out), 0);
  EXPECT_EQ(result.getTotalOrder(0, out), 0);
  EXPECT_EQ(result.getTotalOrderAll(0, out), 0);
  EXPECT_EQ(result.getFirstOrderOfGroupSize(0, 1, out), 0);
  EXPECT_EQ(result.getValuesOfGroupSize(0, 1, out), 0);
  EXPECT_EQ(result.getFirstOrderAll(1, out), 0);
  EXPECT_EQ(result.getFirstOrderAll(-1, out), 0);
  EXPECT_EQ(result.getFirstOrderAll(0, out), 1);
}

TEST(SobolResult, NormalisedValuesAreTheTenSmallest) {
  // Twelve factors; outputs built so that the first-order values differ.
  const int m = 12, n = 64;
  std::vector<double> coefficients;
  for (int i = 0; i < m; ++i) coefficients.push_back(1.0 + ((i * 7) % 12));
  std::vector<double> y = runDesign(1, m, 0, n, [&](const double* u) {
    double sum = 0.0;
    for (int i = 0; i < m; ++i) sum += coefficients[i] * u[i];
    return sum;
  });
  SampleValues outputs = outputColumn(y);
  SobolResult result;
  ASSERT_EQ(result.computeFromDesign(names(m), stochasticTypes(m), {n, 1, 0}, outputs), 1);
  double all[12], values[10];
  int indexes[10], count = 0;
  ASSERT_EQ(result.getFirstOrderAll(0, all), 1);
  ASSERT_EQ(result.getNormalisedA(0, values, indexes, &count), 1);
  ASSERT_EQ(count, 10);
  std::vector<double> sorted(all, all + m);
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(values[i], sorted[i]);
    EXPECT_EQ(all[indexes[i]], values[i]);
  }
  ASSERT_EQ(result.getNormalisedB(0, values, indexes, &count), 1);
  EXPECT_EQ(count, 10);
  EXPECT_TRUE(std::is_sorted(values, values + 10));
}

TEST(SobolResultBlock, RoundTripOfCheapAndFullResults) {
  for (int kind : {1, 3}) {
    const int n = 16;
    const int order = kind == 1 ? 0 : 3;
    SampleValues outputs = testing::outputMatrix(
        {runDesign(kind, 3, order, n, testing::threeFactorModel),
         runDesign(kind, 3, order, n, [](const double* u) { return u[0] * u[1] + u[2]; })});
    SobolResult result;
    ASSERT_EQ(result.computeFromDesign(names(3), stochasticTypes(3), {n, kind, order}, outputs), 1);
    std::stringstream text;
    result.write(text);
    text << "next\n";
    std::string kindLine;
    std::getline(text, kindLine);
    EXPECT_EQ(kindLine, "4");
    SobolResult back;
    back.read(text);
    ASSERT_TRUE(text) << kind;
    EXPECT_EQ(back.isComputed(), 1);
    ASSERT_EQ(back.getEntryCount(), result.getEntryCount());
    for (int e = 0; e < result.getEntryCount(); ++e) {
      EXPECT_EQ(back.getEntry(e)->name, result.getEntry(e)->name);
      EXPECT_EQ(back.getEntry(e)->memberNames, result.getEntry(e)->memberNames);
      EXPECT_EQ(back.getEntry(e)->values, result.getEntry(e)->values);
    }
    EXPECT_EQ(back.getOrder(), result.getOrder());
    EXPECT_EQ(back.getDesignKind(), result.getDesignKind());
    EXPECT_EQ(back.getSubsetFactorCount(), 3);
    std::string rest;
    std::getline(text, rest);
    EXPECT_EQ(rest, "next");
    SobolResult copy(result);
    EXPECT_EQ(copy.isComputed(), 1);
    EXPECT_EQ(copy.getEntry(copy.getEntryCount() - 1)->values, result.getEntry(result.getEntryCount() - 1)->values);
  }
}

TEST(SobolResultBlock, EmptyAndMalformedBlocks) {
  SobolResult empty;
  std::stringstream text;
  empty.write(text);
  text << "after\n";
  std::string line;
  std::getline(text, line);
  SobolResult back;
  back.read(text);
  EXPECT_TRUE(text);
  EXPECT_EQ(back.isComputed(), 0);
  std::getline(text, line);
  EXPECT_EQ(line, "after");

  const std::vector<std::string> broken = {
      "2\n1\n1\n0\n1\n1\nindexes = yes\n\n1\nx\n3\t \t1\t \t2\t \t",   // empty name
      "2\n1\n1\n0\n1\n1\nindexes = yes\nx\n1\n\n3\t \t1\t \t2\t \t",  // empty member
      "2\n1\n0\n0\n1\n1\nindexes = yes\nx\n1\nx\n3\t \t",             // no outputs
      "2\n1\n1\n0\n1\n1\nindexes = yes\nx\n1\nx\n3\t \t1\t \tzz",     // garbage value
      "2\n1\n1\n0\n2\n1\nindexes = yes\nx\n1\nx\n3\t \t1\t \t2\t \t",  // truncated
      "2\n1",
  };
  for (const std::string& block : broken) {
    std::istringstream in(block);
    SobolResult result;
    result.read(in);
    EXPECT_TRUE(in.fail()) << block;
    EXPECT_EQ(result.getEntryCount(), 0) << block;
    EXPECT_EQ(result.isComputed(), 0) << block;
  }
}

}  // namespace
}  // namespace pyxtar
