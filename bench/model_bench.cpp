// libs: pyxtar_study
// Internal model evaluation rate (rows per second) for a 10-expression model over 1e5 sample rows,
// the Tremont function as an internal model over 1e5 rows, model output file reading for 1e5 runs of 10 variables,
// and derived outputs over 1e5 runs, with and without time data.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/temp_files.h"
#include "prep/sample_values.h"
#include "study/internal_model.h"
#include "study/model_link.h"
#include "study/model_output_file.h"
#include "study/run_results.h"

namespace {

// Each iteration evaluates kRows rows; kFactors is the number of inputs, x0 to x9.
constexpr int kRows = 100000;
constexpr int kFactors = 10;

// Each expression goes in at index getExpressionCount(), that is, appended, so y9 comes after the
// y0 to y8 it sums; any failed addition aborts the process rather than timing a partial model.
pyxtar::InternalModel tenExpressionModel() {
  pyxtar::InternalModel model;
  for (int i = 0; i < kFactors; ++i) model.addFactor(std::string("x").append(std::to_string(i)));
  const char* const expressions[][2] = {
      {"y0", "x0 + x1 * x2"},
      {"y1", "x3 ** 2 - x4 / (x5 + 2)"},
      {"y2", "sqrt(fabs(x6)) + exp(-x7)"},
      {"y3", "x8 > x9 ? x8 : x9"},
      {"y4", "sin(x0) * cos(x1) + atan2(x2, x3 + 5)"},
      {"y5", "log(1 + fabs(x4)) + log10(2 + x5 * x5)"},
      {"y6", "(x6 + x7 + x8 + x9) / 4"},
      {"y7", "fmod(x0 * 100, 7) + tanh(x1)"},
      {"y8", "x2 >= 0 && x3 >= 0 || x4 < 0"},
      {"y9", "y0 + y1 + y2 + y3 + y4 + y5 + y6 + y7 + y8"},
  };
  for (const auto& e : expressions) {
    if (!model.addExpression(model.getExpressionCount(), e[0], e[1], 1)) std::abort();
  }
  return model;
}

void BM_InternalModelEvaluation(benchmark::State& state) {
  pyxtar::InternalModel model = tenExpressionModel();
  std::vector<double> inputs(kFactors), outputs(10);
  for (auto _ : state) {
    for (int row = 0; row < kRows; ++row) {
      // The inputs are deterministic: 0.5 + 0.001 × ((31 row + 17 i) mod 997) lies in [0.5,
      // 1.496]; for example, row 1, i = 2 gives (31 + 34) mod 997 = 65, so 0.565.
      for (int i = 0; i < kFactors; ++i) inputs[i] = 0.5 + 0.001 * ((row * 31 + i * 17) % 997);
      if (!model.evaluate(inputs, outputs)) state.SkipWithError("evaluation failed");
    }
    benchmark::DoNotOptimize(outputs.data());
  }
  // One item is one row, so items per second is rows per second.
  state.SetItemsProcessed(state.iterations() * kRows);
  state.SetLabel("items/s = rows per second");
}
BENCHMARK(BM_InternalModelEvaluation)->Unit(benchmark::kMillisecond);

// The Tremont demo function as an internal model of three factors, 1e5 rows.
void BM_TremontInternalModel(benchmark::State& state) {
  pyxtar::InternalModel model;
  for (const char* x : {"x1", "x2", "x3"}) model.addFactor(x);
  if (!model.addExpression(0, "Tremont", "sin(x1) + 7 * sin(x2) * sin(x2) + 0.1 * x3 * x3 * x3 * x3 * sin(x1)", 1)) {
    std::abort();
  }
  std::vector<double> inputs(3), outputs(1);
  for (auto _ : state) {
    for (int row = 0; row < kRows; ++row) {
      // These inputs span [-3.0, 2.976]; for example, row 0, i = 1 gives -3 + 0.006 × 17 = -2.898.
      for (int i = 0; i < 3; ++i) inputs[i] = -3.0 + 0.006 * ((row * 31 + i * 17) % 997);
      if (!model.evaluate(inputs, outputs)) state.SkipWithError("evaluation failed");
    }
    benchmark::DoNotOptimize(outputs.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TremontInternalModel)->Unit(benchmark::kMillisecond);

// The file written here has the variable count, the names var0 to var9, a time line, the run
// count, and then one line per run; in the time-series form each run is also preceded by "RUN r"
// and "1", and its value line starts with 0.
std::string writeOutputFile(bool timeSeries) {
  std::string path = pyxtar::temporaryDirectory();
  path.append(timeSeries ? "/bench_ts.dat" : "/bench.dat");
  std::ofstream out(path, std::ios::binary);
  out << "10\n";
  for (int v = 0; v < 10; ++v) out << "var" << v << '\n';
  out << (timeSeries ? "time = yes\n" : "time = no\n") << kRows << '\n';
  char number[32];
  for (int r = 0; r < kRows; ++r) {
    if (timeSeries) out << "RUN " << r << "\n1\n0";
    for (int v = 0; v < 10; ++v) {
      // %.17g prints enough digits for a double to read back unchanged; for example, run 2,
      // variable 3 gives 0.002 + 3.3 = 3.302.
      std::snprintf(number, sizeof number, "%.17g", 0.001 * r + v * 1.1);
      // Scalar lines have no space before their first value; time-series lines follow the leading
      // 0, so every value there gets a space.
      out << (v == 0 && !timeSeries ? "" : " ") << number;
    }
    out << '\n';
  }
  return path;
}

void readOutputFile(benchmark::State& state, bool timeSeries) {
  // The file is written once, outside the timed loop, and each iteration reads the whole file into
  // a fresh RunResults.
  const std::string path = writeOutputFile(timeSeries);
  for (auto _ : state) {
    pyxtar::RunResults results;
    if (!pyxtar::readModelOutputFile(path, results, {})) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(results.runCount());
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * kRows);
  state.SetLabel("items/s = runs per second (10 variables)");
}

void BM_ModelOutputFileScalar(benchmark::State& state) { readOutputFile(state, false); }
void BM_ModelOutputFileTimeSeries(benchmark::State& state) { readOutputFile(state, true); }
BENCHMARK(BM_ModelOutputFileScalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelOutputFileTimeSeries)->Unit(benchmark::kMillisecond);

// A link holding 1e5 runs of the variables a .. e, each run with one time point or with the time
// points 0, 1, 2.
void fillRuns(pyxtar::ModelLink& link, bool timeData) {
  // Each run is opened with beginRun and gets time point 0, or points 0 to 2; the values add 7 t,
  // so the three points of a run differ, and finish must succeed before the results are moved into
  // the link.
  pyxtar::RunResults results;
  results.setVariableNames({"a", "b", "c", "d", "e"});
  results.setTimeMode(timeData ? pyxtar::TimeMode::Varying : pyxtar::TimeMode::None);
  std::vector<double> values(5);
  for (int r = 0; r < kRows; ++r) {
    results.beginRun();
    for (int t = 0; t < (timeData ? 3 : 1); ++t) {
      for (int v = 0; v < 5; ++v) values[v] = 0.5 + 0.001 * ((r * 31 + v * 17 + t * 7) % 997);
      if (!results.addTimePoint(t, values)) std::abort();
    }
  }
  if (!results.finish()) std::abort();
  link.installResults(std::move(results));
}

void derivedOutputs(benchmark::State& state, bool timeData,
                    const std::vector<std::string>& expressions) {
  pyxtar::ModelLink link;
  // The runs are installed once, before timing; each iteration recomputes the outputs of all 1e5
  // runs into the same matrix and stops at the first error, reporting the link's text.
  fillRuns(link, timeData);
  pyxtar::SampleValues matrix;
  for (auto _ : state) {
    if (!link.computeSelectedOutputs(static_cast<int>(expressions.size()), expressions, matrix)) {
      state.SkipWithError(link.getErrorText().c_str());
      break;
    }
    benchmark::DoNotOptimize(matrix.getLineCount());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  state.SetLabel("items/s = runs per second");
}

// Four outputs, one of them a bare variable name.
void BM_DerivedOutputs(benchmark::State& state) {
  derivedOutputs(state, false, {"a", "a + b*10", "sqrt(fabs(c)) + exp(-d)", "e > a ? e : a"});
}
BENCHMARK(BM_DerivedOutputs)->Unit(benchmark::kMillisecond);

// Only bare variable names.
void BM_DerivedOutputsBareNames(benchmark::State& state) {
  derivedOutputs(state, false, {"a", "b", "c", "d"});
}
BENCHMARK(BM_DerivedOutputsBareNames)->Unit(benchmark::kMillisecond);

// Three outputs with time references (time point, interpolation, maximum).
void BM_DerivedOutputsTimeData(benchmark::State& state) {
  derivedOutputs(state, true, {"a[max]", "b[1.5] - c[0]", "2*d[max] + e[2]"});
}
BENCHMARK(BM_DerivedOutputsTimeData)->Unit(benchmark::kMillisecond);

}  // namespace
