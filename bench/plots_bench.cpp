// libs: pyxtar_gui_plots pyxtar_prep
// What the sample plots read of a large sample: the histogram curves of several columns (two
// passes over every run), the thinned runs of a cobweb plot, and the selected-samples file of half
// the runs (rows copied, statistics recomputed, written through a temporary file).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/plots/plot_rules.h"
#include "numerics/random.h"
#include "prep/factor.h"
#include "prep/prep_configuration.h"
#include "prep/selected_samples.h"

namespace {

using namespace pyxtar;

// Adds `columns` uniform factors named x0, x1, ..., then `rows` sample lines; column c is scaled
// by c + 1, so column 0 gets quickRandom() and column 9 gets ten times a draw.
void fill(PrepConfiguration& prep, int rows, int columns) {
  for (int c = 0; c < columns; ++c) {
    auto factor = createFactor("Uniform");
    factor->setName("x" + std::to_string(c));
    prep.getFactors().addFactor(std::move(factor));
  }
  // The sample needs its column count before any line is appended.
  prep.getSamples().allocate(columns);
  std::vector<double> line(static_cast<size_t>(columns));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) line[c] = quickRandom() * (c + 1);
    prep.getSamples().appendLine(line);
  }
}

void BM_HistogramCurves(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  PrepConfiguration prep;
  fill(prep, rows, 10);
  const SampleValues& samples = prep.getSamples();
  // The buffer holds a full line of all 10 columns and is reused by every callback call.
  std::vector<double> line(10);
  // Every other column is plotted: five of the ten.
  const std::vector<int> columns = {0, 2, 4, 6, 8};
  for (auto _ : state) {
    // The callback receives a run index and a buffer of 5 values; it reads that run's whole line
    // and copies the chosen columns into place, so values[1] is column 2.
    auto curves = histogramCurves(rows, 5, [&](int run, double* values) {
      samples.getLine(run, line.data());
      for (int k = 0; k < 5; ++k) values[k] = line[columns[k]];
    });
    benchmark::DoNotOptimize(curves);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_HistogramCurves)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ThinnedRuns(benchmark::State& state) {
  // Nothing is prepared outside the loop, so only the call with 1000000 runs and the limit 1000 is
  // timed.
  for (auto _ : state) benchmark::DoNotOptimize(thinnedRuns(static_cast<int>(state.range(0)), 1000));
}
BENCHMARK(BM_ThinnedRuns)->Arg(1000000);

void BM_SaveSelectedSamples(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  PrepConfiguration prep;
  fill(prep, rows, 10);
  std::vector<int> half;
  // Keeps the even row indexes 0, 2, 4, ..., so 10000 rows give 5000 selected rows.
  for (int r = 0; r < rows; r += 2) half.push_back(r);
  // The process id in the file name keeps benchmark processes running at once from writing the
  // same file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("pyxtar_bench_selected_" + std::to_string(::getpid()) + ".sam"))
                               .string();
  std::string error, warning;
  // Every iteration writes to the same path, reusing the error and warning strings.
  for (auto _ : state) benchmark::DoNotOptimize(saveSelectedSamples(prep, half, path, error, warning));
  std::filesystem::remove(path);
  // Items are the selected rows, half the sample.
  state.SetItemsProcessed(state.iterations() * static_cast<long>(half.size()));
}
BENCHMARK(BM_SaveSelectedSamples)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
