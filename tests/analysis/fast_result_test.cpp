#include "analysis/fast_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <sstream>

#include "analysis/output_columns.h"
#include "prep/fast_sampling.h"
#include "tests/analysis/design_models.h"

namespace pyxtar {
namespace {

using testing::GFunction;
using testing::outputColumn;
using Model = std::function<double(const double*)>;

struct FastRun {
  std::vector<double> y;
  FastDesign design;
};

// The classic design for m factors and N points: one curve, the classic frequencies, one random
// phase per factor.
FastRun runClassic(int m, int n, const Model& model, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const std::vector<int> w = fast::classicFrequencies(m);
  std::vector<double> phase(static_cast<std::size_t>(m));
  FastRun run;
  run.design.mode = 0;
  for (int f = 0; f < m; ++f) {
    phase[f] = 2.0 * std::numbers::pi * uniform(random);
    run.design.groupInformation.push_back({w[f], 1, n, n});
  }
  std::vector<double> u(static_cast<std::size_t>(m));
  for (int k = 0; k < n; ++k) {
    for (int f = 0; f < m; ++f) u[f] = fast::curveValue(w[f], phase[f], k, n);
    run.y.push_back(model(u.data()));
  }
  return run;
}

// The extended design: one unit per entry of `units` (the stochastic indices of its members), Ns
// nominal rows per unit, new phases for every curve.
FastRun runExtended(int m, const std::vector<std::vector<int>>& units, int unitSize, const Model& model,
                    unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  FastRun run;
  std::vector<double> u(static_cast<std::size_t>(m)), phase(static_cast<std::size_t>(m));
  for (const std::vector<int>& members : units) {
    FastGroupInformation info;
    EXPECT_EQ(fast::planUnit(static_cast<int>(members.size()), unitSize, info), 1);
    std::vector<int> role(static_cast<std::size_t>(m), 0);
    for (int f : members) role[f] = 1;
    const std::vector<int> w = fast::extendedFrequencies(role, info.frequency);
    run.design.groupInformation.push_back(info);
    for (int c = 0; c < info.curveCount; ++c) {
      for (int f = 0; f < m; ++f) phase[f] = 2.0 * std::numbers::pi * uniform(random);
      for (int k = 0; k < info.curveLength; ++k) {
        for (int f = 0; f < m; ++f) u[f] = fast::curveValue(w[f], phase[f], c * info.curveLength + k, info.curveLength);
        run.y.push_back(model(u.data()));
      }
    }
  }
  return run;
}

std::vector<std::vector<int>> singleUnits(int m) {
  std::vector<std::vector<int>> units;
  for (int f = 0; f < m; ++f) units.push_back({f});
  return units;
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

// A unit's indices from its own curves alone, by the odd-length formulas in long double (every
// value, squares and sums of values up to the largest double fit): each curve centred on its own
// mean, A(v) and B(v) at the angles 2 pi (v k mod L) / L, S_i = sum of the four harmonics of w over
// the variance, S_Ti = 1 - sum of the harmonics 1 .. w/2 over the variance (classic: S_Ti 0).
struct UnitIndices {
  long double first = 0, total = 0;
};
UnitIndices ownCurveIndices(const std::vector<double>& y, std::size_t start, const FastGroupInformation& info,
                            bool classic) {
  const long double pi = 3.141592653589793238462643383279502884L;
  const int length = info.curveLength;
  const int q = (length - 1) / 2;
  long double first = 0, complementary = 0, variance = 0;
  const int curves = classic ? 1 : info.curveCount;
  std::vector<long double> d(static_cast<std::size_t>(length));
  auto share = [&](long long v) {
    long double a = d[static_cast<std::size_t>(q)], b = 0;
    for (int k = 1; k <= q; ++k) {
      const long double angle = 2 * pi * static_cast<long double>((v * k) % length) / length;
      a += (d[static_cast<std::size_t>(q + k)] + d[static_cast<std::size_t>(q - k)]) * std::cos(angle);
      b += (d[static_cast<std::size_t>(q + k)] - d[static_cast<std::size_t>(q - k)]) * std::sin(angle);
    }
    a /= length;
    b /= length;
    return 2 * (a * a + b * b);
  };
  for (int c = 0; c < curves; ++c) {
    const std::size_t at = start + static_cast<std::size_t>(c) * static_cast<std::size_t>(length);
    long double mean = 0;
    for (int k = 0; k < length; ++k) mean += y[at + static_cast<std::size_t>(k)];
    mean /= length;
    long double squares = 0;
    for (int k = 0; k < length; ++k) {
      d[static_cast<std::size_t>(k)] = y[at + static_cast<std::size_t>(k)] - mean;
      squares += d[static_cast<std::size_t>(k)] * d[static_cast<std::size_t>(k)];
    }
    variance += squares / (length - 1);
    for (int p = 1; p <= 4; ++p) first += share(static_cast<long long>(p) * info.frequency);
    if (!classic) {
      for (int v = 1; v <= info.frequency / 2; ++v) complementary += share(v);
    }
  }
  return {first / variance, classic ? 0.0L : 1 - complementary / variance};
}

// x1 + 2 x2^2 + x1 x3 on U(-1, 1)^4 (x4 has no effect).
double groupedModel(const double* u) {
  const double x1 = 2.0 * u[0] - 1.0, x2 = 2.0 * u[1] - 1.0, x3 = 2.0 * u[2] - 1.0;
  return x1 + 2.0 * x2 * x2 + x1 * x3;
}

// One output far from the others: in the first run (the first curve of the first unit), in a curve
// that shares a transform with another unit's curve, in a group's curve. Every unit's indices are
// those of its own curves alone: the units whose curves do not hold the value keep the indices the
// design has without it (to the rounding of their own size), and every unit, the one holding the
// value too, has the indices of a long double computation on its own curves. Classic, extended and
// grouped designs.
TEST(FastResultOutliers, EachUnitsIndicesComeFromItsOwnCurves) {
  struct Design {
    const char* name;
    int mode;
    int factors;
    std::vector<std::vector<int>> units;  // extended: the members of each unit
    Model model;
    std::vector<int> runs;                // where the far-off value goes
  };
  // Extended: three units of one curve of 8 * 74 + 1 = 593 lines, x1 and x2 sharing a transform;
  // grouped: {x3, x4} of 6 curves of 65 lines, then x1 and x2 of 393 lines each.
  const std::vector<Design> designs = {
      {"classic", 0, 3, {}, testing::threeFactorModel, {0, 500}},
      {"extended", 1, 3, singleUnits(3), testing::threeFactorModel, {0, 7, 593 + 11, 2 * 593 + 3}},
      {"grouped", 2, 4, {{2, 3}, {0}, {1}}, groupedModel, {0, 2 * 65 + 4, 6 * 65 + 7, 6 * 65 + 393 + 1}},
  };
  for (const Design& d : designs) {
    FastRun run = d.mode == 0 ? runClassic(d.factors, 1001, d.model, 21) : runExtended(d.factors, d.units, d.mode == 1 ? 600 : 400, d.model, 22);
    run.design.mode = d.mode;
    std::vector<std::string> unitNames = names(d.factors);
    if (d.mode == 2) {
      run.design.groupNames = {"g"};
      run.design.groupMembers = {"x3", "x4"};
    }
    const int units = static_cast<int>(run.design.groupInformation.size());
    // Where each unit's curves start.
    std::vector<std::size_t> starts;
    std::size_t line = 0;
    for (const FastGroupInformation& info : run.design.groupInformation) {
      starts.push_back(d.mode == 0 ? 0 : line);
      line += d.mode == 0 ? 0 : static_cast<std::size_t>(info.curveCount) * info.curveLength;
    }
    SampleValues plainOutputs = outputColumn(run.y);
    FastResult plain;
    ASSERT_EQ(plain.computeFromDesign(unitNames, stochasticTypes(d.factors), run.design, plainOutputs), 1);
    std::vector<double> plainFirst(static_cast<std::size_t>(units)), plainTotal(static_cast<std::size_t>(units));
    ASSERT_EQ(plain.getFirstOrder(0, plainFirst.data()), 1);
    ASSERT_EQ(plain.getTotalOrder(0, plainTotal.data()), 1);
    for (int at : d.runs) {
      for (double value : {1e12, 1e17, 1e20, 1e300, -1.7e308}) {
        std::ostringstream trace;
        trace << d.name << " design, " << value << " in run " << at;
        SCOPED_TRACE(trace.str());
        std::vector<double> y = run.y;
        y[static_cast<std::size_t>(at)] = value;
        SampleValues outputs = outputColumn(y);
        FastResult result;
        ASSERT_EQ(result.computeFromDesign(unitNames, stochasticTypes(d.factors), run.design, outputs), 1);
        EXPECT_EQ(result.getMissingReason(0), "");
        std::vector<double> first(static_cast<std::size_t>(units)), total(static_cast<std::size_t>(units));
        ASSERT_EQ(result.getFirstOrder(0, first.data()), 1);
        ASSERT_EQ(result.getTotalOrder(0, total.data()), 1);
        for (int u = 0; u < units; ++u) {
          const FastGroupInformation& info = run.design.groupInformation[static_cast<std::size_t>(u)];
          const std::size_t start = starts[static_cast<std::size_t>(u)];
          const std::size_t end = start + static_cast<std::size_t>(d.mode == 0 ? 1 : info.curveCount) * info.curveLength;
          const bool holds = static_cast<std::size_t>(at) >= start && static_cast<std::size_t>(at) < end;
          if (!holds) {
            EXPECT_NEAR(first[u], plainFirst[u], 1e-15) << "unit " << u;
            EXPECT_NEAR(total[u], plainTotal[u], 1e-15) << "unit " << u;
          }
          const UnitIndices own = ownCurveIndices(y, start, info, d.mode == 0);
          EXPECT_NEAR(first[u], static_cast<double>(own.first), 1e-14) << "unit " << u;
          EXPECT_NEAR(total[u], static_cast<double>(own.total), 1e-14) << "unit " << u;
        }
      }
    }
  }
}

TEST(FastResultAccuracy, ExtendedModeOnTheThreeFactorFunction) {
  FastRun run = runExtended(3, singleUnits(3), 4000, testing::threeFactorModel, 11);
  run.design.mode = 1;
  SampleValues outputs = outputColumn(run.y);
  FastResult result;
  ASSERT_EQ(result.computeFromDesign(names(3), stochasticTypes(3), run.design, outputs), 1);
  ASSERT_EQ(result.getUnitCount(), 3);
  double first[3], total[3];
  ASSERT_EQ(result.getFirstOrder(0, first), 1);
  ASSERT_EQ(result.getTotalOrder(0, total), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(first[i], testing::kThreeFactorFirst[i], 0.03) << i;
    EXPECT_NEAR(total[i], testing::kThreeFactorTotal[i], 0.03) << i;
  }
}

TEST(FastResultAccuracy, ExtendedModeOnTheGFunction) {
  const GFunction g{{0.0, 1.0, 4.5, 9.0}};
  FastRun run = runExtended(4, singleUnits(4), 4000, std::cref(g), 12);
  run.design.mode = 1;
  SampleValues outputs = outputColumn(run.y);
  FastResult result;
  ASSERT_EQ(result.computeFromDesign(names(4), stochasticTypes(4), run.design, outputs), 1);
  double first[4], total[4];
  ASSERT_EQ(result.getFirstOrder(0, first), 1);
  ASSERT_EQ(result.getTotalOrder(0, total), 1);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(first[i], g.first(i), 0.03) << i;
    EXPECT_NEAR(total[i], g.total(i), 0.03) << i;
  }
}

TEST(FastResultAccuracy, ClassicModeOnTheThreeFactorFunction) {
  // Odd and even curve lengths: the even one is analysed at the design's own angles.
  for (int n : {1001, 1000}) {
    FastRun run = runClassic(3, n, testing::threeFactorModel, 13);
    SampleValues outputs = outputColumn(run.y);
    FastResult result;
    ASSERT_EQ(result.computeFromDesign(names(3), stochasticTypes(3), run.design, outputs), 1);
    double first[3], total[3];
    ASSERT_EQ(result.getFirstOrder(0, first), 1);
    ASSERT_EQ(result.getTotalOrder(0, total), 1);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(first[i], testing::kThreeFactorFirst[i], 0.03) << n << " " << i;
      EXPECT_EQ(total[i], 0.0);
    }
  }
}

TEST(FastResultAccuracy, ClassicModeOnTheGFunction) {
  const GFunction g{{0.0, 1.0, 4.5, 9.0}};
  for (int n : {2001, 2000}) {
    FastRun run = runClassic(4, n, std::cref(g), 14);
    SampleValues outputs = outputColumn(run.y);
    FastResult result;
    ASSERT_EQ(result.computeFromDesign(names(4), stochasticTypes(4), run.design, outputs), 1);
    double first[4];
    ASSERT_EQ(result.getFirstOrder(0, first), 1);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(first[i], g.first(i), 0.03) << n << " " << i;
  }
}

// A group of two members runs at frequency 8 on curves of 65 points: its first-order index is
// the closed index of its members, its total index that of the pair. (The factors outside a
// group unit all run at frequency 1, so with more than one of them their oscillations interfere
// from curve to curve; one factor outside keeps the test free of that noise.)
TEST(FastResultAccuracy, GroupsOnAnAdditiveModel) {
  const double c[3] = {1.0, 2.0, 3.0};
  const Model model = [&](const double* u) { return c[0] * u[0] + c[1] * u[1] + c[2] * u[2]; };
  // Group {x2, x3} first, then x1 on its own.
  FastRun run = runExtended(3, {{1, 2}, {0}}, 1300, model, 15);
  run.design.mode = 2;
  run.design.groupNames = {"pair"};
  run.design.groupMembers = {"x2", "x3"};
  SampleValues outputs = outputColumn(run.y);
  FastResult result;
  ASSERT_EQ(result.computeFromDesign(names(3), stochasticTypes(3), run.design, outputs), 1);
  ASSERT_EQ(result.getUnitCount(), 2);
  EXPECT_EQ(result.getEntry(0)->name, "pair");
  EXPECT_EQ(result.getEntry(0)->factorType, kStochasticEntry);
  EXPECT_EQ(result.getEntry(1)->name, "x1");
  const double v = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
  const double expected[2] = {(c[1] * c[1] + c[2] * c[2]) / v, c[0] * c[0] / v};
  double first[2], total[2];
  ASSERT_EQ(result.getFirstOrder(0, first), 1);
  ASSERT_EQ(result.getTotalOrder(0, total), 1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(first[i], expected[i], 0.03) << i;
    EXPECT_NEAR(total[i], expected[i], 0.03) << i;
  }
}

// The transform at the curve's own angles is exact for odd and even lengths.
TEST(FastResult, SpectralShareOfAPureOscillation) {
  for (int length : {65, 64, 1000}) {
    std::vector<double> y;
    for (int k = 0; k < length; ++k) {
      const double s = (2.0 * k - length + 1.0) * std::numbers::pi / length;
      y.push_back(3.0 * std::cos(5 * s) + 2.0 * std::sin(9 * s + 0.3));
    }
    EXPECT_NEAR(FastResult::spectralShare(y, 5), 4.5, 1e-12) << length;
    EXPECT_NEAR(FastResult::spectralShare(y, 9), 2.0, 1e-12) << length;
    EXPECT_NEAR(FastResult::spectralShare(y, 7), 0.0, 1e-12) << length;
  }
}

// The spectral analysis as the direct Fourier sums over the paired points of the curve: the
// reference of the transform-based analysis.
class DirectSpectrum {
 public:
  DirectSpectrum(const double* y, int length) : length_(length) {
    double mean = 0.0;
    for (int k = 0; k < length; ++k) mean += y[k];
    mean /= length;
    for (int k = 0; k < length; ++k) variance_ += (y[k] - mean) * (y[k] - mean);
    variance_ = length > 1 ? variance_ / (length - 1) : 0.0;
    odd_ = length % 2 == 1;
    const int q = odd_ ? (length - 1) / 2 : length / 2;
    centre_ = odd_ ? y[q] - mean : 0.0;
    for (int k = 1; k <= q; ++k) {
      const double upper = (odd_ ? y[q + k] : y[q + k - 1]) - mean;
      const double lower = y[q - k] - mean;
      sums_.push_back(upper + lower);
      differences_.push_back(upper - lower);
    }
    period_ = odd_ ? length : 2 * length;
  }
  double variance() const { return variance_; }
  double share(int harmonic) const {
    const long long v = ((static_cast<long long>(harmonic) % period_) + period_) % period_;
    const long long step = odd_ ? v : (2 * v) % period_;
    long long index = v;
    double a = centre_, b = 0.0;
    for (std::size_t k = 0; k < sums_.size(); ++k) {
      const double angle = 2.0 * std::numbers::pi * static_cast<double>(index) / period_;
      a += sums_[k] * std::cos(angle);
      b += differences_[k] * std::sin(angle);
      index = (index + step) % period_;
    }
    a /= length_;
    b /= length_;
    return 2.0 * (a * a + b * b);
  }

 private:
  int length_;
  bool odd_ = true;
  long long period_ = 1;
  double variance_ = 0.0, centre_ = 0.0;
  std::vector<double> sums_, differences_;
};

TEST(FastResult, SpectralShareMatchesTheDirectSumsOnRandomCurves) {
  std::mt19937_64 random(21);
  std::uniform_real_distribution<double> uniform(-2.0, 5.0);
  for (int length : {3, 9, 33, 65, 127, 401, 1001, 4097, 8001}) {
    std::vector<double> y(static_cast<std::size_t>(length));
    for (double& v : y) v = uniform(random);
    const DirectSpectrum direct(y.data(), length);
    for (int harmonic : {1, 2, 3, length / 8, length / 4, length / 2, length - 1, length, length + 3, 4 * length / 3}) {
      const double expected = direct.share(harmonic);
      EXPECT_NEAR(FastResult::spectralShare(y, harmonic), expected, 1e-12 * direct.variance())
          << length << ' ' << harmonic;
    }
  }
}

// First and total order of the extended and classic designs against the direct sums: the same
// within 1e-12 relative on every index that carries weight, 1e-13 absolute on the others.
TEST(FastResult, IndicesMatchTheDirectSums) {
  const GFunction g{{0.0, 1.0, 4.5, 9.0, 99.0}};
  for (int unitSize : {333, 1000, 4000, 20001}) {
    for (int mode : {0, 1}) {
      const int m = 5;
      FastRun run = mode == 1 ? runExtended(m, singleUnits(m), unitSize, std::cref(g), 31)
                              : runClassic(m, unitSize | 1, std::cref(g), 31);
      run.design.mode = mode;
      SampleValues outputs = outputColumn(run.y);
      FastResult result;
      ASSERT_EQ(result.computeFromDesign(names(m), stochasticTypes(m), run.design, outputs), 1);
      double first[m], total[m];
      ASSERT_EQ(result.getFirstOrder(0, first), 1);
      ASSERT_EQ(result.getTotalOrder(0, total), 1);
      std::size_t line = 0;
      for (int f = 0; f < m; ++f) {
        const FastGroupInformation& info = run.design.groupInformation[static_cast<std::size_t>(f)];
        const int w = info.frequency, length = info.curveLength;
        double firstSum = 0.0, complementary = 0.0, variance = 0.0;
        const int curves = mode == 0 ? 1 : info.curveCount;
        for (int c = 0; c < curves; ++c) {
          const DirectSpectrum spectrum(run.y.data() + (mode == 0 ? 0 : line), length);
          if (mode != 0) line += static_cast<std::size_t>(length);
          for (int p = 1; p <= 4; ++p) firstSum += spectrum.share(p * w);
          if (mode != 0) {
            for (int v = 1; v <= w / 2; ++v) complementary += spectrum.share(v);
          }
          variance += spectrum.variance();
        }
        const double si = firstSum / variance;
        EXPECT_NEAR(first[f], si, std::max(1e-12 * std::fabs(si), 1e-13)) << unitSize << ' ' << mode << ' ' << f;
        if (mode == 1) {
          const double sti = 1.0 - complementary / variance;
          EXPECT_NEAR(total[f], sti, std::max(1e-12 * std::fabs(sti), 1e-13)) << unitSize << ' ' << f;
        }
      }
    }
  }
}

// Groups of several curves each, a factor on its own and a constant, two outputs: curves of the
// same length are analysed two at a time (across the border of two units too, and an odd one
// alone), and every index still equals the direct sums over its own curves.
TEST(FastResult, GroupedIndicesOfSeveralOutputsMatchTheDirectSums) {
  const GFunction g{{0.0, 1.0, 4.5, 9.0, 99.0, 0.5}};
  const GFunction h{{2.0, 0.0, 0.3, 1.0, 7.0, 0.0}};
  const int m = 6;
  // Groups {x1, x2} and {x4, x5, x6}, then x3 alone; x7 is a constant.
  const std::vector<std::vector<int>> units = {{0, 1}, {3, 4, 5}, {2}};
  for (int unitSize : {700, 1990}) {
    FastRun run = runExtended(m, units, unitSize, std::cref(g), 17);
    const FastRun second = runExtended(m, units, unitSize, std::cref(h), 17);
    run.design.mode = 2;
    run.design.groupNames = {"low", "high"};
    run.design.groupMembers = {"x1", "x2", "x4", "x5", "x6"};
    std::vector<int> types = stochasticTypes(m + 1);
    types[static_cast<std::size_t>(m)] = kConstantEntry;
    SampleValues outputs = testing::outputMatrix({run.y, second.y});
    FastResult result;
    ASSERT_EQ(result.computeFromDesign(names(m + 1), types, run.design, outputs), 1);
    ASSERT_EQ(result.getUnitCount(), 4);
    const std::vector<double>* columns[2] = {&run.y, &second.y};
    for (int output = 0; output < 2; ++output) {
      double first[4], total[4];
      ASSERT_EQ(result.getFirstOrder(output, first), 1);
      ASSERT_EQ(result.getTotalOrder(output, total), 1);
      std::size_t line = 0;
      for (std::size_t u = 0; u < units.size(); ++u) {
        const FastGroupInformation& info = run.design.groupInformation[u];
        double firstSum = 0.0, complementary = 0.0, variance = 0.0;
        for (int c = 0; c < info.curveCount; ++c) {
          const DirectSpectrum spectrum(columns[output]->data() + line, info.curveLength);
          line += static_cast<std::size_t>(info.curveLength);
          for (int p = 1; p <= 4; ++p) firstSum += spectrum.share(p * info.frequency);
          for (int v = 1; v <= info.frequency / 2; ++v) complementary += spectrum.share(v);
          variance += spectrum.variance();
        }
        const double si = firstSum / variance, sti = 1.0 - complementary / variance;
        EXPECT_NEAR(first[u], si, std::max(1e-12 * std::fabs(si), 1e-13)) << unitSize << ' ' << output << ' ' << u;
        EXPECT_NEAR(total[u], sti, std::max(1e-12 * std::fabs(sti), 1e-13)) << unitSize << ' ' << output << ' ' << u;
      }
      EXPECT_EQ(first[3], 0.0);
      EXPECT_EQ(total[3], 0.0);
    }
  }
}

// The indices are ratios of variances: the three-factor function times a factor at either end of
// the double range (spectral powers that vanish below the smallest double or pass the largest)
// has every index of the unscaled function, in the extended and the classic design.
TEST(FastResultAccuracy, OutputsAtTheEndsOfTheDoubleRangeKeepTheIndicesOfTheUnscaledOutput) {
  const int m = 3;
  for (int mode : {1, 0}) {
    FastRun run = mode == 1 ? runExtended(m, singleUnits(m), 1000, testing::threeFactorModel, 23)
                            : runClassic(m, 1001, testing::threeFactorModel, 23);
    run.design.mode = mode;
    FastResult unscaled;
    SampleValues plain = outputColumn(run.y);
    ASSERT_EQ(unscaled.computeFromDesign(names(m), stochasticTypes(m), run.design, plain), 1);
    double reference[2][m];
    ASSERT_EQ(unscaled.getFirstOrder(0, reference[0]), 1);
    ASSERT_EQ(unscaled.getTotalOrder(0, reference[1]), 1);
    for (const testing::OutputScale& scale : testing::extremeScales(run.y)) {
      SCOPED_TRACE((mode == 1 ? std::string("extended") : std::string("classic")) + " design, outputs times " +
                   scale.name);
      SampleValues outputs = outputColumn(testing::scaledOutputs(run.y, scale.factor));
      FastResult result;
      ASSERT_EQ(result.computeFromDesign(names(m), stochasticTypes(m), run.design, outputs), 1)
          << result.getErrorText();
      double values[2][m];
      ASSERT_EQ(result.getFirstOrder(0, values[0]), 1);
      ASSERT_EQ(result.getTotalOrder(0, values[1]), 1);
      for (int k = 0; k < 2; ++k) {
        for (int u = 0; u < m; ++u) {
          ASSERT_TRUE(std::isfinite(reference[k][u]));
          EXPECT_NEAR(values[k][u], reference[k][u], 1e-12) << (k == 0 ? "first" : "total") << " order of " << u;
        }
      }
    }
  }
}

TEST(FastResult, NonStochasticUnitsTakeNoCurve) {
  // x1, a constant, x2: the constant gets 0 and 0, x2 still takes the second curve's lines.
  const Model model = [](const double* u) { return u[0] + 3.0 * u[1]; };
  FastRun run = runExtended(2, singleUnits(2), 500, model, 16);
  run.design.mode = 1;
  SampleValues outputs = outputColumn(run.y);
  FastResult result;
  ASSERT_EQ(result.computeFromDesign({"x1", "c", "x2"}, {kStochasticEntry, kConstantEntry, kStochasticEntry},
                                     run.design, outputs),
            1);
  double first[3], total[3];
  ASSERT_EQ(result.getFirstOrder(0, first), 1);
  ASSERT_EQ(result.getTotalOrder(0, total), 1);
  EXPECT_EQ(first[1], 0.0);
  EXPECT_EQ(total[1], 0.0);
  EXPECT_NEAR(first[0], 0.1, 0.02);
  EXPECT_NEAR(first[2], 0.9, 0.02);
  EXPECT_EQ(result.getEntry(1)->factorType, kConstantEntry);
}

// An output that takes the same value in every run has no variance to share: no index of it is a
// number (never 0 for every unit), also when the sum of its values rounds or its values lie near
// the largest double, and the result says why; the output beside it keeps its indices. Both
// survive the result block. The classic design keeps the total-order 0 it never computes.
TEST(FastResult, ConstantOutputsHaveNoIndicesAndSayWhy) {
  for (int mode : {1, 0}) {
    for (const double constant : {4.0, 0.1, 1e9 + 0.1, -1.7e308}) {
      SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(constant));
      const Model flat = [constant](const double*) { return constant; };
      FastRun run = mode == 1 ? runExtended(2, singleUnits(2), 200, flat, 17) : runClassic(2, 201, flat, 17);
      const Model varying = [](const double* u) { return u[0] + u[0] * u[1]; };
      const FastRun second = mode == 1 ? runExtended(2, singleUnits(2), 200, varying, 17) : runClassic(2, 201, varying, 17);
      run.design.mode = mode;
      SampleValues outputs = testing::outputMatrix({run.y, second.y});
      FastResult result;
      ASSERT_EQ(result.computeFromDesign(names(2), stochasticTypes(2), run.design, outputs), 1);
      std::stringstream text;
      result.write(text);
      std::string kind;
      std::getline(text, kind);
      FastResult back;
      back.read(text);
      ASSERT_TRUE(text);
      for (const FastResult* r : {&result, &back}) {
        double first[2], total[2];
        ASSERT_EQ(r->getFirstOrder(0, first), 1);
        ASSERT_EQ(r->getTotalOrder(0, total), 1);
        for (int u = 0; u < 2; ++u) {
          EXPECT_TRUE(std::isnan(first[u])) << u;
          if (mode == 1) {
            EXPECT_TRUE(std::isnan(total[u])) << u;
          } else {
            EXPECT_EQ(total[u], 0.0) << u;
          }
        }
        ASSERT_EQ(r->getFirstOrder(1, first), 1);
        for (int u = 0; u < 2; ++u) EXPECT_TRUE(std::isfinite(first[u])) << u;
        EXPECT_EQ(r->getMissingReason(0), kConstantOutputReason);
        EXPECT_EQ(r->getMissingReason(1), "");
        EXPECT_EQ(r->getMissingReason(2), "");
      }
      double first[2];
      EXPECT_EQ(result.getFirstOrder(2, first), 0);
      EXPECT_EQ(result.getFirstOrder(-1, first), 0);
    }
  }
}

TEST(FastResult, DesignsThatDoNotFitTheOutputsFail) {
  FastRun run = runExtended(2, singleUnits(2), 200, [](const double* u) { return u[0]; }, 18);
  run.design.mode = 1;
  struct Case {
    const char* what;
    std::function<void(FastDesign&, std::vector<double>&)> change;
  };
  const std::vector<Case> cases = {
      {"no records", [](FastDesign& d, std::vector<double>&) { d.groupInformation.clear(); }},
      {"too few records", [](FastDesign& d, std::vector<double>&) { d.groupInformation.pop_back(); }},
      {"too many records", [](FastDesign& d, std::vector<double>&) { d.groupInformation.push_back(d.groupInformation[0]); }},
      {"bad curve length", [](FastDesign& d, std::vector<double>&) { d.groupInformation[1].curveLength = 1; }},
      {"bad frequency", [](FastDesign& d, std::vector<double>&) { d.groupInformation[0].frequency = 0; }},
      {"outputs too short", [](FastDesign&, std::vector<double>& y) { y.pop_back(); }},
      {"bad mode", [](FastDesign& d, std::vector<double>&) { d.mode = 3; }},
  };
  for (const Case& c : cases) {
    FastDesign design = run.design;
    std::vector<double> y = run.y;
    c.change(design, y);
    SampleValues outputs = outputColumn(y);
    FastResult result;
    EXPECT_EQ(result.computeFromDesign(names(2), stochasticTypes(2), design, outputs), 0) << c.what;
    EXPECT_NE(result.getErrorText(), "No errors") << c.what;
    double out[2];
    EXPECT_EQ(result.getFirstOrder(0, out), 0) << c.what;
    EXPECT_EQ(result.getUnitCount(), 0) << c.what;
  }
}

TEST(FastResult, UnitCountIsTheEntriesBuilt) {
  // A member name that matches no factor: the group takes its one curve, every factor keeps its
  // entry, and the unit count is what was built.
  const Model model = [](const double* u) { return u[0] + u[1]; };
  FastRun run = runExtended(2, {{0}, {0}, {1}}, 200, model, 19);
  run.design.mode = 2;
  run.design.groupNames = {"g"};
  run.design.groupMembers = {"ghost"};
  SampleValues outputs = outputColumn(run.y);
  FastResult result;
  ASSERT_EQ(result.computeFromDesign(names(2), stochasticTypes(2), run.design, outputs), 1);
  EXPECT_EQ(result.getUnitCount(), 3);
  EXPECT_EQ(result.getEntryCount(), 3);
}

TEST(FastResultBlock, RoundTrip) {
  FastRun run = runExtended(3, singleUnits(3), 300, testing::threeFactorModel, 20);
  run.design.mode = 1;
  std::vector<double> second;
  for (double v : run.y) second.push_back(v * v);
  SampleValues outputs = testing::outputMatrix({run.y, second});
  FastResult result;
  ASSERT_EQ(result.computeFromDesign(names(3), stochasticTypes(3), run.design, outputs), 1);
  std::stringstream text;
  result.write(text);
  text << "next\n";
  std::string kind;
  std::getline(text, kind);
  EXPECT_EQ(kind, "2");
  FastResult back;
  back.read(text);
  ASSERT_TRUE(text);
  EXPECT_EQ(back.getUnitCount(), 3);
  EXPECT_EQ(back.getOutputCount(), 2);
  ASSERT_EQ(back.getEntryCount(), 3);
  for (int e = 0; e < 3; ++e) {
    EXPECT_EQ(back.getEntry(e)->name, result.getEntry(e)->name);
    EXPECT_EQ(back.getEntry(e)->values, result.getEntry(e)->values);
  }
  std::string rest;
  std::getline(text, rest);
  EXPECT_EQ(rest, "next");
  FastResult copy;
  copy = result;
  EXPECT_EQ(copy.isComputed(), 1);
  EXPECT_EQ(copy.getUnitCount(), 3);
}

TEST(FastResultBlock, EmptyUnitsAndMalformedBlocks) {
  {
    std::istringstream in("3\n1\n0\nindexes = yes\n");
    FastResult result;
    result.read(in);
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(result.isComputed(), 1);
    EXPECT_EQ(result.getEntryCount(), 0);
  }
  {
    std::istringstream in("3\n1\n2\nindexes = no\nrest");
    FastResult result;
    result.read(in);
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(result.isComputed(), 0);
  }
  const std::vector<std::string> broken = {
      "1\n1\n1\nindexes = yes\n\n3\t \t0.1\t \t0.2\t \t\n",
      "1\n0\n1\nindexes = yes\nx\n3\t \t\n",
      "1\n1\n1\nindexes = yes\nx\n3\t \t0.1\t \tnope\n",
      "1\n1\n2\nindexes = yes\nx\n3\t \t0.1\t \t0.2\t \t\n",
      "1\n1",
  };
  for (const std::string& block : broken) {
    std::istringstream in(block);
    FastResult result;
    result.read(in);
    EXPECT_TRUE(in.fail()) << block;
    EXPECT_EQ(result.getEntryCount(), 0) << block;
  }
}

}  // namespace
}  // namespace pyxtar
