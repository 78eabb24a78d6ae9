// libs: pyxtar_numerics
// The power spectrum of one real curve of FAST length 8w + 1 (a large prime factor: chirp
// convolution on a length with small factors), of a power-of-two length (directly), of two curves
// at once, and of the band 0 .. w/2 that the extended FAST analysis takes; the plan comes from the
// process-wide cache. Making a plan is measured apart: cold (the cache emptied every time, as the
// first compute of a length in a process pays it) and from the cache (what every later compute
// pays).

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "numerics/fft.h"

namespace {

using namespace pyxtar;

std::vector<double> randomCurve(int n, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> x(static_cast<std::size_t>(n));
  for (double& v : x) v = uniform(random);
  return x;
}

void BM_PowerSpectrum(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> x = randomCurve(n, 5);
  std::vector<double> powers;
  PowerSpectrum plan(n);
  for (auto _ : state) {
    plan.compute(x.data(), powers);
    benchmark::DoNotOptimize(powers.data());
  }
  state.counters["transform"] = plan.transformLength();
}
BENCHMARK(BM_PowerSpectrum)->Arg(9993)->Arg(99993)->Arg(131072)->Unit(benchmark::kMillisecond);

// Two curves through one transform.
void BM_PowerSpectrumPair(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> x = randomCurve(n, 5), y = randomCurve(n, 6);
  std::vector<double> xPowers, yPowers;
  PowerSpectrum plan(n);
  for (auto _ : state) {
    plan.computePair(x.data(), y.data(), xPowers, yPowers);
    benchmark::DoNotOptimize(xPowers.data());
  }
}
BENCHMARK(BM_PowerSpectrumPair)->Arg(9993)->Arg(99993)->Unit(benchmark::kMillisecond);

// The extended FAST analysis of a curve of 8w + 1 points: the band 0 .. w/2 of two curves at once
// and the four harmonics of w of each by direct sums.
void BM_PowerSpectrumFastCurves(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int w = (n - 1) / 8;
  const std::vector<double> x = randomCurve(n, 5), y = randomCurve(n, 6);
  std::vector<double> xPowers, yPowers;
  const int harmonics[4] = {w, 2 * w, 3 * w, 4 * w};
  double direct[8];
  PowerSpectrum plan(n, w / 2 + 1);
  for (auto _ : state) {
    plan.computePair(x.data(), y.data(), xPowers, yPowers);
    plan.powersAt(x.data(), harmonics, 4, direct);
    plan.powersAt(y.data(), harmonics, 4, direct + 4);
    benchmark::DoNotOptimize(xPowers.data());
    benchmark::DoNotOptimize(direct);
  }
  state.counters["transform"] = plan.transformLength();
}
BENCHMARK(BM_PowerSpectrumFastCurves)->Arg(9993)->Arg(99993)->Unit(benchmark::kMillisecond);

void BM_PowerSpectrumPlan(benchmark::State& state) {
  for (auto _ : state) {
    PowerSpectrum::resetPlanCache();
    PowerSpectrum plan(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(&plan);
  }
}
BENCHMARK(BM_PowerSpectrumPlan)->Arg(99993)->Unit(benchmark::kMillisecond);

void BM_PowerSpectrumCachedPlan(benchmark::State& state) {
  { PowerSpectrum first(static_cast<int>(state.range(0))); }
  for (auto _ : state) {
    PowerSpectrum plan(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(&plan);
  }
}
BENCHMARK(BM_PowerSpectrumCachedPlan)->Arg(99993)->Unit(benchmark::kMillisecond);

}  // namespace
