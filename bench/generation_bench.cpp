// libs: pyxtar_prep
// A whole generation through the pre-processor section (design, correlation, inverse-cumulative
// mapping, statistics), driven with targets 1, 2, ... 100 as the main controller drives it, and
// the sample file written and read back.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "platform/number_format.h"
#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/latin_sampling.h"
#include "prep/prep_configuration.h"
#include "prep/sample_values.h"
#include "prep/sobol_sampling.h"

namespace {

using namespace pyxtar;

// k factors of the given type; with `correlated`, Iman-Conover with 0.3 between neighbours.
void buildStudy(PrepConfiguration& prep, int rows, int k, const char* type, bool correlated) {
  for (int i = 0; i < k; ++i) {
    auto factor = createFactor(type);
    factor->setName("x" + std::to_string(i));
    prep.getFactors().addFactor(std::move(factor));
  }
  if (correlated) {
    prep.getFactors().setCorrelationMethod(kImanConover);
    for (int i = 0; i + 1 < k; ++i) prep.getFactors().setCorrelation(i, i + 1, 0.3);
  }
  LatinSampling latin;
  latin.setExecutions(rows);
  prep.setSamplingMethod(&latin);
}

bool drive(PrepConfiguration& prep, int last = 100) {
  if (!prep.prepareGeneration()) return false;
  int reached = 0;
  for (int target = 1; target <= last && reached < last; ++target) {
    reached = prep.generateStep(target);
    if (reached < 0) return false;
  }
  return reached == last;
}

void runGeneration(benchmark::State& state, const char* type, int last = 100) {
  const int rows = static_cast<int>(state.range(0));
  const int k = static_cast<int>(state.range(1));
  const bool correlated = state.range(2) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    PrepConfiguration prep;
    buildStudy(prep, rows, k, type, correlated);
    state.ResumeTiming();
    if (!drive(prep, last)) state.SkipWithError(prep.getErrorText().c_str());
    benchmark::DoNotOptimize(prep.getSamples().getLineCount());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows) * k);
}

void BM_LatinUniform(benchmark::State& state) { runGeneration(state, "Uniform"); }
void BM_LatinNormal(benchmark::State& state) { runGeneration(state, "Normal"); }
// The design alone (0 to 50 %), without the mapping through the factors.
void BM_LatinDesignOnly(benchmark::State& state) { runGeneration(state, "Uniform", 50); }

BENCHMARK(BM_LatinDesignOnly)
    ->ArgsProduct({{1000000}, {10}, {0, 1}})
    ->ArgNames({"N", "k", "correlated"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_LatinUniform)
    ->ArgsProduct({{100000, 1000000}, {10, 50}, {0, 1}})
    ->ArgNames({"N", "k", "correlated"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_LatinNormal)
    ->ArgsProduct({{100000, 1000000}, {10}, {0, 1}})
    ->ArgNames({"N", "k", "correlated"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A Latin hypercube of uniform factors generated and saved as a sample file, as one run.
void BM_LatinUniformWithFile(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string path = (std::filesystem::temp_directory_path() / "pyxtar_bench_latin.sam").string();
  for (auto _ : state) {
    state.PauseTiming();
    PrepConfiguration prep;
    buildStudy(prep, rows, 10, "Uniform", false);
    state.ResumeTiming();
    if (!drive(prep) || !prep.saveSampleFile(path)) state.SkipWithError(prep.getErrorText().c_str());
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows) * 10);
}
BENCHMARK(BM_LatinUniformWithFile)->Arg(1000000)->ArgName("N")->Unit(benchmark::kMillisecond)->Iterations(1);

// The normal mapping on 1, 3 and 8 threads (thread scaling; same values on each).
void BM_LatinNormalThreads(benchmark::State& state) {
  setMappingThreads(static_cast<int>(state.range(3)));
  runGeneration(state, "Normal");
  setMappingThreads(0);
}
BENCHMARK(BM_LatinNormalThreads)
    ->ArgsProduct({{1000000}, {10}, {0}, {1, 3, 8}})
    ->ArgNames({"N", "k", "correlated", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A whole Sobol' generation (cheap design, base size 2^15, 8 uniform factors: 589,824 rows),
// design and mapping, no file.
void BM_SobolUniform(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    PrepConfiguration prep;
    for (int i = 0; i < 8; ++i) {
      auto factor = createFactor("Uniform");
      factor->setName("x" + std::to_string(i));
      prep.getFactors().addFactor(std::move(factor));
    }
    SobolSampling sobol;
    sobol.setDesignKind(1);
    sobol.setBaseSize(1 << 15);
    sobol.setExecutions(static_cast<int>(sobol.layoutRows(8)));
    prep.setSamplingMethod(&sobol);
    state.ResumeTiming();
    if (!drive(prep)) state.SkipWithError(prep.getErrorText().c_str());
    benchmark::DoNotOptimize(prep.getSamples().getLineCount());
  }
}
BENCHMARK(BM_SobolUniform)->Unit(benchmark::kMillisecond);

// The sample file of rows x 10 uniform values, saved (and read back when `readBack`) per iteration.
void sampleFile(benchmark::State& state, const char* fileName, bool readBack) {
  const int rows = static_cast<int>(state.range(0));
  PrepConfiguration prep;
  buildStudy(prep, rows, 10, "Uniform", false);
  if (!drive(prep)) {
    state.SkipWithError("generation failed");
    return;
  }
  const std::string path = (std::filesystem::temp_directory_path() / fileName).string();
  for (auto _ : state) {
    if (!prep.saveSampleFile(path)) state.SkipWithError("save failed");
    if (!readBack) continue;
    PrepConfiguration back;
    if (!back.loadSampleFile(path)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(back.getSamples().getLineCount());
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows) * 10);
}

void BM_SampleFileWriteRead(benchmark::State& state) { sampleFile(state, "pyxtar_bench_generation.sam", true); }
BENCHMARK(BM_SampleFileWriteRead)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Writing the sample file alone: 1e6 x 10 uniform values.
void BM_SampleFileWrite(benchmark::State& state) { sampleFile(state, "pyxtar_bench_write.sam", false); }
BENCHMARK(BM_SampleFileWrite)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same on 1 and 8 formatting threads (the same bytes on each), and into a string stream (no
// file system).
void BM_SampleFileWriteThreads(benchmark::State& state) {
  SampleValues::setWorkerThreads(static_cast<int>(state.range(1)));
  sampleFile(state, "pyxtar_bench_write.sam", false);
  SampleValues::setWorkerThreads(0);
}
BENCHMARK(BM_SampleFileWriteThreads)
    ->ArgsProduct({{1000000}, {1, 8}})
    ->ArgNames({"N", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_SampleTextThreads(benchmark::State& state) {
  PrepConfiguration prep;
  buildStudy(prep, 1000000, 10, "Uniform", false);
  if (!drive(prep)) {
    state.SkipWithError("generation failed");
    return;
  }
  SampleValues::setWorkerThreads(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::ostringstream out;
    prep.getSamples().write(out);
    benchmark::DoNotOptimize(out.str().size());
  }
  SampleValues::setWorkerThreads(0);
}
BENCHMARK(BM_SampleTextThreads)->Arg(1)->Arg(8)->ArgName("threads")->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
