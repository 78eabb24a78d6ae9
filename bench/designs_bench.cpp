// libs: pyxtar_prep
// The structured designs: LP-tau points, and whole generations of the Sobol', FAST and Morris
// designs into a sample matrix; Morris and extended FAST also through the pre-processor section
// with the mapping.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/fast_sampling.h"
#include "prep/lptau.h"
#include "prep/morris_sampling.h"
#include "prep/prep_configuration.h"
#include "prep/sample_values.h"
#include "prep/sobol_sampling.h"

namespace pyxtar {
namespace {

void makeUniforms(FactorList& list, int count) {
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<Factor> factor = createFactor("Uniform");
    std::string name = "u";
    name += std::to_string(i);
    factor->setName(name);
    list.addFactor(std::move(factor));
  }
}

void generateAll(SamplingMethod& method, FactorList& list, benchmark::State& state) {
  SampleValues samples;
  list.buildGenerationOrder();
  method.resetGeneration();
  samples.allocate(list.size());
  if (method.generate(50.0f, samples, list) != 50.0f) state.SkipWithError(method.getErrorText().c_str());
  benchmark::DoNotOptimize(samples.getLineCount());
}

// Consecutive points: one row XOR of d integers each.
void BM_LpTauPoints(benchmark::State& state) {
  const int d = static_cast<int>(state.range(0));
  std::vector<double> point;
  int n = 1;
  for (auto _ : state) {
    lpTauPoint(n++, d, point);
    benchmark::DoNotOptimize(point.data());
    if (n == 1 << 30) n = 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LpTauPoints)->Arg(10)->Arg(370);

// Points out of order: the full Gray-code walk.
void BM_LpTauJumps(benchmark::State& state) {
  const int d = static_cast<int>(state.range(0));
  std::vector<double> point;
  unsigned n = 12345;
  for (auto _ : state) {
    n = n * 1103515245u + 12345u;
    lpTauPoint(static_cast<int>(n & 0x3fffffff), d, point);
    benchmark::DoNotOptimize(point.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LpTauJumps)->Arg(10)->Arg(370);

// Sobol' sample of base size 2^15 for 8 factors, cheap design (2 + 16 blocks) and full design
// up to pairs (2 + 8 + 28 blocks).
void BM_SobolGeneration(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const int n = 1 << 15;
  FactorList list;
  makeUniforms(list, 8);
  SobolSampling design;
  design.setDesignKind(kind);
  design.setOrder(2);
  design.setBaseSize(n);
  design.setExecutions(static_cast<int>(design.layoutRows(8)));
  for (auto _ : state) generateAll(design, list, state);
  state.SetItemsProcessed(state.iterations() * design.getExecutions());
}
BENCHMARK(BM_SobolGeneration)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// Extended FAST, 10^4 rows per factor, 8 factors.
void BM_FastExtended(benchmark::State& state) {
  FactorList list;
  makeUniforms(list, 8);
  FastSampling design;
  design.setMode(1);
  int rows = 0;
  for (auto _ : state) {
    design.setExecutions(80000);
    generateAll(design, list, state);
    rows = design.getExecutions();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_FastExtended)->Unit(benchmark::kMillisecond);

// A whole extended FAST generation as a user runs it: 8 uniform factors, rows per factor as the
// argument, driven through the pre-processor section with targets 1, 2, ... 100 (the design, the
// mapping through the factors, the statistics).
void BM_FastExtendedGeneration(benchmark::State& state) {
  const int perFactor = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    PrepConfiguration prep;
    makeUniforms(prep.getFactors(), 8);
    FastSampling design;
    design.setMode(1);
    design.setExecutions(8 * perFactor);
    prep.setSamplingMethod(&design);
    state.ResumeTiming();
    int reached = prep.prepareGeneration() ? 0 : -1;
    for (int target = 1; target <= 100 && reached >= 0 && reached < 100; ++target)
      reached = prep.generateStep(target);
    if (reached != 100) state.SkipWithError(prep.getErrorText().c_str());
    benchmark::DoNotOptimize(prep.getSamples().getLineCount());
  }
  state.SetItemsProcessed(state.iterations() * 8LL * perFactor);
}
BENCHMARK(BM_FastExtendedGeneration)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The Sobol' design of BM_SobolGeneration (cheap design, 2^15 x 8) as a fresh process meets it:
// every iteration runs one generation in a new child process, so the first touch of the matrix's
// memory counts. The child's own clock is reported.
void BM_SobolGenerationFreshProcess(benchmark::State& state) {
  FactorList list;
  makeUniforms(list, 8);
  SobolSampling design;
  design.setDesignKind(1);
  design.setBaseSize(1 << 15);
  design.setExecutions(static_cast<int>(design.layoutRows(8)));
  for (auto _ : state) {
    int channel[2];
    if (pipe(channel) != 0) {
      state.SkipWithError("no pipe");
      break;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      const auto start = std::chrono::steady_clock::now();
      SampleValues samples;
      list.buildGenerationOrder();
      design.resetGeneration();
      samples.allocate(list.size());
      double seconds = -1.0;
      if (design.generate(50.0f, samples, list) == 50.0f)
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const ssize_t written = write(channel[1], &seconds, sizeof seconds);
      _exit(written == sizeof seconds ? 0 : 1);
    }
    close(channel[1]);
    double seconds = -1.0;
    const ssize_t got = child > 0 ? read(channel[0], &seconds, sizeof seconds) : 0;
    close(channel[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    if (got != sizeof seconds || seconds < 0.0) {
      state.SkipWithError("the child's generation failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations() * design.getExecutions());
}
BENCHMARK(BM_SobolGenerationFreshProcess)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// Morris, 1000 trajectories of 20 factors.
void BM_Morris(benchmark::State& state) {
  FactorList list;
  makeUniforms(list, 20);
  MorrisSampling design;
  design.setLevels(4);
  design.setTrajectories(1000);
  design.setExecutions(1000 * 21);
  for (auto _ : state) generateAll(design, list, state);
  state.SetItemsProcessed(state.iterations() * design.getExecutions());
}
BENCHMARK(BM_Morris)->Unit(benchmark::kMillisecond);

// A whole Morris generation through the pre-processor section (design, then the mapping of every
// column through its inverse cumulative, statistics), 1000 trajectories of 20 Normal factors,
// p levels; driven with targets 1, 2, ... 100 as the main controller drives it.
void BM_MorrisNormal(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    PrepConfiguration prep;
    for (int i = 0; i < 20; ++i) {
      std::unique_ptr<Factor> factor = createFactor("Normal");
      factor->setName("x" + std::to_string(i));
      prep.getFactors().addFactor(std::move(factor));
    }
    MorrisSampling design;
    design.setLevels(p);
    design.setTrajectories(1000);
    design.setExecutions(1000 * 21);
    prep.setSamplingMethod(&design);
    state.ResumeTiming();
    int reached = prep.prepareGeneration() ? 0 : -1;
    for (int target = 1; target <= 100 && reached >= 0 && reached < 100; ++target)
      reached = prep.generateStep(target);
    if (reached != 100) state.SkipWithError(prep.getErrorText().c_str());
    benchmark::DoNotOptimize(prep.getSamples().getLineCount());
  }
  state.SetItemsProcessed(state.iterations() * 1000 * 21 * 20);
}
BENCHMARK(BM_MorrisNormal)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pyxtar
