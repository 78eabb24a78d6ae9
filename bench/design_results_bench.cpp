// libs: pyxtar_analysis
// The design results on model outputs of realistic size (one output, the g-function of the
// factors): Sobol' first and total order from a cheap design with n = 2^15 and m = 8, the full
// design of order 2 for the same n and m, extended FAST with 1e4 and 1e5 runs per factor and m = 8, and
// Morris with r = 1000 trajectories of k = 20 factors. The outputs live in the output matrix as
// the post-processor hands them over; the time is the computation alone (the FAST result's
// transform plans come from the process-wide cache after the first iteration).
// bench/tools/fast_peer_analysis.py sets BM_FastExtended/100000 against the Python peer's analysis
// of the same design size.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "analysis/fast_result.h"
#include "analysis/morris_result.h"
#include "analysis/sa_result.h"
#include "analysis/sobol_result.h"
#include "numerics/random.h"
#include "prep/fast_sampling.h"
#include "prep/lptau.h"
#include "prep/morris_sampling.h"
#include "prep/sample_values.h"
#include "prep/sobol_sampling.h"

namespace {

using namespace pyxtar;

double gFunction(const double* u, int k) {
  double y = 1.0;
  for (int i = 0; i < k; ++i) {
    const double a = 0.5 * i * i;
    y *= (std::fabs(4.0 * u[i] - 2.0) + a) / (1.0 + a);
  }
  return y;
}

std::vector<std::string> factorNames(int k) {
  std::vector<std::string> names;
  for (int i = 0; i < k; ++i) names.push_back(std::string("x").append(std::to_string(i)));
  return names;
}

SampleValues column(const std::vector<double>& y) {
  SampleValues values(1);
  for (double v : y) values.appendLine(&v);
  return values;
}

// Outputs of the Sobol' design of m factors, base size n.
SampleValues sobolOutputs(int designKind, int m, int order, int n) {
  SobolLayout layout(designKind, m, order);
  std::vector<double> a(static_cast<std::size_t>(n) * m), b(static_cast<std::size_t>(n) * m), point;
  for (int i = 0; i < n; ++i) {
    lpTauPoint(i + 1, 2 * m, point);
    for (int s = 0; s < m; ++s) {
      a[static_cast<std::size_t>(i) * m + s] = point[s];
      b[static_cast<std::size_t>(i) * m + s] = point[m + s];
    }
  }
  std::vector<double> y, u(static_cast<std::size_t>(m));
  std::vector<char> fromA;
  for (long long block = 0; block < layout.getBlockCount(); ++block) {
    layout.blockSources(block, fromA);
    for (int r = 0; r < n; ++r) {
      for (int s = 0; s < m; ++s) u[s] = (fromA[s] ? a : b)[static_cast<std::size_t>(r) * m + s];
      y.push_back(gFunction(u.data(), m));
    }
  }
  return column(y);
}

void sobol(benchmark::State& state, int designKind, int order) {
  const int m = 8, n = 1 << 15;
  SampleValues outputs = sobolOutputs(designKind, m, order, n);
  const std::vector<std::string> names = factorNames(m);
  const std::vector<int> types(m, kStochasticEntry);
  for (auto _ : state) {
    SobolResult result;
    if (!result.computeFromDesign(names, types, {n, designKind, order}, outputs)) state.SkipWithError("failed");
    benchmark::DoNotOptimize(result.getEntryCount());
  }
  state.counters["runs"] = outputs.getLineCount();
}

void BM_SobolCheapFirstAndTotal(benchmark::State& state) { sobol(state, 1, 0); }
BENCHMARK(BM_SobolCheapFirstAndTotal)->Unit(benchmark::kMillisecond);

void BM_SobolFullOrderTwo(benchmark::State& state) { sobol(state, 3, 2); }
BENCHMARK(BM_SobolFullOrderTwo)->Unit(benchmark::kMillisecond);

void BM_FastExtended(benchmark::State& state) {
  const int m = 8, unitSize = static_cast<int>(state.range(0));
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  FastDesign design;
  design.mode = 1;
  std::vector<double> y, u(m), phase(m);
  for (int unit = 0; unit < m; ++unit) {
    FastGroupInformation info;
    fast::planUnit(1, unitSize, info);
    std::vector<int> role(m, 0);
    role[unit] = 1;
    const std::vector<int> w = fast::extendedFrequencies(role, info.frequency);
    design.groupInformation.push_back(info);
    for (int f = 0; f < m; ++f) phase[f] = 2.0 * std::numbers::pi * uniform(random);
    for (int k = 0; k < info.curveLength; ++k) {
      for (int f = 0; f < m; ++f) u[f] = fast::curveValue(w[f], phase[f], k, info.curveLength);
      y.push_back(gFunction(u.data(), m));
    }
  }
  SampleValues outputs = column(y);
  const std::vector<std::string> names = factorNames(m);
  const std::vector<int> types(m, kStochasticEntry);
  for (auto _ : state) {
    FastResult result;
    if (!result.computeFromDesign(names, types, design, outputs)) state.SkipWithError("failed");
    benchmark::DoNotOptimize(result.getEntryCount());
  }
  state.counters["runs"] = outputs.getLineCount();
}
BENCHMARK(BM_FastExtended)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Morris(benchmark::State& state) {
  const int k = 20, r = 1000, p = 4;
  int seed = -17;
  auto draw = [&seed] { return uniformRandom(seed); };
  MorrisDesign design{p, r, r * (k + 1), {}};
  std::vector<double> y, values;
  std::vector<int> moved;
  for (int t = 0; t < r; ++t) {
    morris::buildTrajectory(p, k, draw, values, moved);
    for (int row = 0; row <= k; ++row) {
      y.push_back(gFunction(values.data() + static_cast<std::size_t>(row) * k, k));
      design.movedFactors.push_back(moved[row]);
    }
  }
  SampleValues outputs = column(y);
  const std::vector<std::string> names = factorNames(k);
  const std::vector<int> types(k, kStochasticEntry);
  for (auto _ : state) {
    MorrisResult result;
    if (!result.computeFromDesign(names, types, design, outputs)) state.SkipWithError("failed");
    benchmark::DoNotOptimize(result.getEntryCount());
  }
  state.counters["runs"] = outputs.getLineCount();
}
BENCHMARK(BM_Morris)->Unit(benchmark::kMillisecond);

}  // namespace
