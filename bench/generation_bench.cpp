// libs: pyxtar_prep
// A whole generation through the pre-processor section (design, correlation, inverse-cumulative
// mapping, statistics), driven with targets 1, 2, ... 100 as the main controller drives it, and
// the sample file written and read back.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "platform/number_format.h"
#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/fast_sampling.h"
#include "prep/latin_sampling.h"
#include "prep/prep_configuration.h"
#include "prep/rep_latin_sampling.h"
#include "prep/sample_statistics.h"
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

// Eight uniform factors x0 .. x7.
void addUniforms(PrepConfiguration& prep) {
  for (int i = 0; i < 8; ++i) {
    auto factor = createFactor("Uniform");
    factor->setName("x" + std::to_string(i));
    prep.getFactors().addFactor(std::move(factor));
  }
}

// Whole generations of eight uniform factors with a copy of `method`, design and mapping, no file,
// one after the other in this process (warm); the counter design_ms is the design's share
// (targets 1 to 50).
void runUniformGeneration(benchmark::State& state, const SamplingMethod& method) {
  double design = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PrepConfiguration prep;
    addUniforms(prep);
    prep.setSamplingMethod(&method);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (!drive(prep, 50)) state.SkipWithError(prep.getErrorText().c_str());
    design += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    int reached = 50;
    for (int target = 51; target <= 100 && reached >= 0 && reached < 100; ++target) reached = prep.generateStep(target);
    if (reached != 100) state.SkipWithError(prep.getErrorText().c_str());
    benchmark::DoNotOptimize(prep.getSamples().getLineCount());
  }
  state.counters["design_ms"] = benchmark::Counter(design / std::max<double>(1.0, static_cast<double>(state.iterations())));
}

// A whole replicated Latin hypercube generation as a user runs it (the base design's runs and the
// replicates as arguments, eight uniform factors with a rank correlation of 0.5 between x0 and x1,
// design and mapping), with the sample in memory (files 0) or in the temporary files (files 1: a
// memory budget of 0 values). The counter design_ms is the design's share (targets 1 to 50).
void BM_ReplicatedLatin(benchmark::State& state) {
  const int base = static_cast<int>(state.range(0));
  const int replicates = static_cast<int>(state.range(1));
  const bool files = state.range(2) != 0;
  SampleValues::setMemoryBudget(files ? 0 : -1);
  RepLatinSampling design;
  design.setBaseDesignSize(base);
  design.setReplications(replicates);
  design.setExecutions(base * replicates);
  double designTime = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PrepConfiguration prep;
    addUniforms(prep);
    prep.getFactors().setCorrelationMethod(kImanConover);
    prep.getFactors().setCorrelation(0, 1, 0.5);
    prep.setSamplingMethod(&design);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (!drive(prep, 50)) state.SkipWithError(prep.getErrorText().c_str());
    designTime += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    int reached = 50;
    for (int target = 51; target <= 100 && reached >= 0 && reached < 100; ++target) reached = prep.generateStep(target);
    if (reached != 100) state.SkipWithError(prep.getErrorText().c_str());
    if (prep.getSamples().isInMemory() == files) state.SkipWithError("the sample is not where it was asked");
    benchmark::DoNotOptimize(prep.getSamples().getLineCount());
  }
  SampleValues::setMemoryBudget(-1);
  state.counters["design_ms"] =
      benchmark::Counter(designTime / std::max<double>(1.0, static_cast<double>(state.iterations())));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(base) * replicates * 8);
}
// Replicates of a small base design, in memory and in the files; two replicates of a large base
// design.
BENCHMARK(BM_ReplicatedLatin)
    ->Args({1024, 128, 0})
    ->Args({1024, 128, 1})
    ->Args({1024, 512, 0})
    ->Args({1024, 512, 1})
    ->Args({1 << 18, 2, 0})
    ->Args({1 << 18, 2, 1})
    ->ArgNames({"base", "replicates", "files"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A whole Sobol' generation (cheap design, base size 2^15, 8 uniform factors: 589,824 rows).
void BM_SobolUniform(benchmark::State& state) {
  SobolSampling sobol;
  sobol.setDesignKind(1);
  sobol.setBaseSize(1 << 15);
  sobol.setExecutions(static_cast<int>(sobol.layoutRows(8)));
  runUniformGeneration(state, sobol);
}
BENCHMARK(BM_SobolUniform)->Unit(benchmark::kMillisecond);

// One generation of `design` ("sobol" or "fast") in a fresh process per iteration, as a user's
// first generation after the program's start meets it: bench/tools/fresh_generation, started with
// fork and exec, reports its clock of the whole generation; the counters give its parts (design,
// mapping, last step with the statistics) and the whole process from its start to its end.
// Argument 1: the workers started at the start, as the program starts them; 0: by the first work.
void runFreshProcess(benchmark::State& state, const char* design) {
  const bool started = state.range(0) != 0;
  double design_ms = 0, mapping = 0, last = 0, process = 0;
  for (auto _ : state) {
    int channel[2];
    if (pipe(channel) != 0) {
      state.SkipWithError("no pipe");
      break;
    }
    const auto begin = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      dup2(channel[1], 1);
      close(channel[0]);
      close(channel[1]);
      execl(PYXTAR_FRESH_GENERATION, PYXTAR_FRESH_GENERATION, design, started ? "--started" : "--lazy",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(channel[1]);
    char text[256] = {};
    std::size_t got = 0;
    for (ssize_t n; child > 0 && got + 1 < sizeof text && (n = read(channel[0], text + got, sizeof text - 1 - got)) > 0;)
      got += static_cast<std::size_t>(n);
    close(channel[0]);
    int status = 1;
    if (child > 0) waitpid(child, &status, 0);
    const double whole = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    double parts[4] = {-1, -1, -1, -1};
    if (status != 0 || std::sscanf(text, "%lf %lf %lf %lf", &parts[0], &parts[1], &parts[2], &parts[3]) != 4) {
      state.SkipWithError("the fresh process's generation failed");
      break;
    }
    design_ms += parts[0];
    mapping += parts[1];
    last += parts[2];
    process += whole;
    state.SetIterationTime(parts[3] / 1000.0);
  }
  const auto average = [&state](double total) {
    return benchmark::Counter(total / std::max<double>(1.0, static_cast<double>(state.iterations())));
  };
  state.counters["design_ms"] = average(design_ms);
  state.counters["mapping_ms"] = average(mapping);
  state.counters["last_step_ms"] = average(last);
  state.counters["process_ms"] = average(process);
}

// BM_SobolUniform in a fresh process.
void BM_SobolUniformFreshProcess(benchmark::State& state) { runFreshProcess(state, "sobol"); }
BENCHMARK(BM_SobolUniformFreshProcess)->Arg(1)->Arg(0)->ArgName("started")->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);

// A whole extended FAST generation of 10^4 rows per factor for 8 uniform factors (79,944 rows):
// warm, and in a fresh process.
void BM_FastExtendedUniform(benchmark::State& state) {
  FastSampling fast;
  fast.setMode(1);
  fast.setExecutions(8 * 10000);
  runUniformGeneration(state, fast);
}
BENCHMARK(BM_FastExtendedUniform)->Unit(benchmark::kMillisecond);

void BM_FastExtendedUniformFreshProcess(benchmark::State& state) { runFreshProcess(state, "fast"); }
BENCHMARK(BM_FastExtendedUniformFreshProcess)->Arg(1)->Arg(0)->ArgName("started")->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);

// The statistics of the generated Sobol' sample of BM_SobolUniform (589,824 rows of 8 columns),
// alone: the moments and the 28 correlations.
void BM_SobolSampleStatistics(benchmark::State& state) {
  PrepConfiguration prep;
  addUniforms(prep);
  SobolSampling sobol;
  sobol.setDesignKind(1);
  sobol.setBaseSize(1 << 15);
  sobol.setExecutions(static_cast<int>(sobol.layoutRows(8)));
  prep.setSamplingMethod(&sobol);
  if (!drive(prep)) state.SkipWithError(prep.getErrorText().c_str());
  for (auto _ : state) {
    SampleStatistics statistics(prep.getSamples());
    benchmark::DoNotOptimize(statistics.getCorrelation(0, 1));
  }
}
BENCHMARK(BM_SobolSampleStatistics)->Unit(benchmark::kMillisecond);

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
