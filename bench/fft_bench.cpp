// libs: pyxtar_numerics
// The power spectrum of one real curve of FAST length 8w + 1 (Bluestein on a power of two) and of
// a power-of-two length (radix 2 directly), with the plan made once outside the loop.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "numerics/fft.h"

namespace {

using namespace pyxtar;

void BM_PowerSpectrum(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> x(static_cast<std::size_t>(n)), powers;
  for (double& v : x) v = uniform(random);
  PowerSpectrum plan(n);
  for (auto _ : state) {
    plan.compute(x.data(), powers);
    benchmark::DoNotOptimize(powers.data());
  }
}
BENCHMARK(BM_PowerSpectrum)->Arg(9993)->Arg(99993)->Arg(131072)->Unit(benchmark::kMillisecond);

void BM_PowerSpectrumPlan(benchmark::State& state) {
  for (auto _ : state) {
    PowerSpectrum plan(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(&plan);
  }
}
BENCHMARK(BM_PowerSpectrumPlan)->Arg(99993)->Unit(benchmark::kMillisecond);

}  // namespace
