// libs: pyxtar_prep
// Inverse-cumulative draws per second for every distribution, and the throughput of the sample
// matrix on its temporary files at 1e6 lines x 20 columns, with the process's peak memory.
#include <sys/resource.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "prep/factor_beta.h"
#include "prep/factor_gamma.h"
#include "prep/factor_normal.h"
#include "prep/factor_uniform.h"
#include "prep/sample_values.h"

namespace pyxtar {
namespace {

// Maker pairs the label shown in the report with a factory that returns a fresh, already
// parameterised distribution, so each benchmark run gets its own object.
struct Maker {
  const char* label;
  std::function<std::unique_ptr<ContinuousFactor>()> make;
};

// The list is built once, on the first call, and holds nine makers at indexes 0 to 8; both
// registrations below use DenseRange(0, 8), so adding a maker means widening those ranges too.
const std::vector<Maker>& makers() {
  static const std::vector<Maker> all{
      {"Normal", [] { return std::make_unique<NormalFactor>(); }},
      {"LogNormal", [] { return std::make_unique<LogNormalFactor>(); }},
      {"Exponential", [] { return std::make_unique<ExponentialFactor>(); }},
      {"Gamma(2.5)",
       [] {
         auto f = std::make_unique<GammaFactor>();
         f->setR(2.5);
         return f;
       }},
      {"Weibull(1.5)",
       [] {
         auto f = std::make_unique<WeibullFactor>();
         f->setBeta(1.5);
         return f;
       }},
      {"Beta(2,3)",
       [] {
         auto f = std::make_unique<BetaFactor>();
         f->setParameters(2, 3, 0, 1);
         return f;
       }},
      {"Triangular", [] { return std::make_unique<TriangularFactor>(); }},
      {"Uniform", [] { return std::make_unique<UniformFactor>(); }},
      {"LogUniform", [] { return std::make_unique<LogUniformFactor>(); }},
  };
  return all;
}

void BM_InverseCumulative(benchmark::State& state) {
  // The benchmark argument is the maker's index and must stay below makers().size().
  const Maker& maker = makers()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(maker.label);
  auto f = maker.make();
  // inverseCumulative is only timed on a built table; if the build fails the run is skipped
  // instead.
  if (!f->buildCumulativeTable()) {
    state.SkipWithError("table could not be built");
    return;
  }
  // Starting at 0.5, the steps go 1.118 (wrapped to 0.118), then 0.736, then 1.354 (wrapped to
  // 0.354), so p stays in [0, 1).
  double p = 0.5;
  for (auto _ : state) {
    p += 0.6180339887498949;  // golden-ratio steps spread the probabilities over [0, 1)
    if (p >= 1) p -= 1;
    benchmark::DoNotOptimize(f->inverseCumulative(p));
  }
  // One draw per iteration, so the rate of iterations is the rate of draws.
  state.counters["draws/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InverseCumulative)->DenseRange(0, 8);

void BM_BuildCumulativeTable(benchmark::State& state) {
  const Maker& maker = makers()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(maker.label);
  auto f = maker.make();
  for (auto _ : state) {
    // Clearing first makes every iteration time a build from an empty table.
    f->clearCumulativeTable();
    benchmark::DoNotOptimize(f->buildCumulativeTable());
  }
}
BENCHMARK(BM_BuildCumulativeTable)->DenseRange(0, 8);

constexpr int kLines = 1000000;
constexpr int kColumns = 20;
// 8 bytes per double times 1,000,000 lines times 20 columns gives 160,000,000 bytes, reported as
// 160 MB.
constexpr double kBytes = 8.0 * kLines * kColumns;

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

// MB/s counts one pass over the whole 160 MB matrix per iteration; peakRSS_MB is the process's
// peak so far, so it includes what earlier benchmarks used.
void reportMatrix(benchmark::State& state) {
  state.counters["MB/s"] = benchmark::Counter(kBytes / 1e6 * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
  state.counters["peakRSS_MB"] = peakMegabytes();
  state.counters["matrix_MB"] = kBytes / 1e6;
}

// One matrix shared by the read benchmarks, written by the first benchmark.
SampleValues& matrix() {
  // The read and column-write benchmarks use whatever the line-write benchmark left here, so they
  // depend on running after it in registration order.
  static SampleValues m(kColumns);
  return m;
}

void BM_SampleValuesWriteByLine(benchmark::State& state) {
  std::vector<double> line(kColumns);
  for (auto _ : state) {
    SampleValues& m = matrix();
    // Clearing and reallocating lets each iteration start from an empty matrix of kColumns
    // columns.
    m.clear();
    m.allocate(kColumns);
    for (int i = 0; i < kLines; ++i) {
      for (int c = 0; c < kColumns; ++c) line[c] = i + 0.01 * c;
      if (!m.appendLine(line.data())) state.SkipWithError(m.getErrorText().c_str());
    }
    m.setRepresentation(1);  // flushes the last window into both files
  }
  reportMatrix(state);
}
// A single iteration suffices because one pass already writes 160 MB.
BENCHMARK(BM_SampleValuesWriteByLine)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SampleValuesReadByLine(benchmark::State& state) {
  std::vector<double> line(kColumns);
  double sum = 0;
  for (auto _ : state) {
    SampleValues& m = matrix();
    for (int i = 0; i < m.getLineCount(); ++i) {
      m.getLine(i, line.data());
      // Summing the last column of each line gives the reads a result that DoNotOptimize keeps
      // alive.
      sum += line[kColumns - 1];
    }
  }
  benchmark::DoNotOptimize(sum);
  reportMatrix(state);
}
BENCHMARK(BM_SampleValuesReadByLine)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SampleValuesReadByColumn(benchmark::State& state) {
  double sum = 0;
  for (auto _ : state) {
    SampleValues& m = matrix();
    for (int c = 0; c < m.getColumnCount(); ++c) {
      for (int i = 0; i < m.getLineCount(); ++i) {
        double v = 0;
        m.getColumnElement(i, c, v);
        sum += v;
      }
    }
  }
  benchmark::DoNotOptimize(sum);
  reportMatrix(state);
}
BENCHMARK(BM_SampleValuesReadByColumn)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SampleValuesWriteByColumn(benchmark::State& state) {
  for (auto _ : state) {
    SampleValues& m = matrix();
    for (int c = 0; c < m.getColumnCount(); ++c) {
      for (int i = 0; i < m.getLineCount(); ++i) m.setColumnElement(i, c, -i - 0.01 * c);
    }
    m.setRepresentation(0);  // the last column goes back into both files
  }
  reportMatrix(state);
}
// Registered last, this benchmark changes the shared matrix only after both read benchmarks have
// run.
BENCHMARK(BM_SampleValuesWriteByColumn)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pyxtar
