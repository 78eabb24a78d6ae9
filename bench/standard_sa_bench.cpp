// libs: pyxtar_analysis
// All seven standard sensitivity measures with their ranks and flags for 1e5 runs of 20 factors.
#include <cmath>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "analysis/standard_result.h"

namespace {

// Inputs are stored row by row, runs × factors, and outputs runs × outputCount.
struct Data {
  std::vector<std::string> names;
  std::vector<int> types;
  std::vector<double> inputs, outputs;
  int runs = 0, factors = 0, outputCount = 0;
};

Data makeData(int runs, int factors, int outputs) {
  Data d;
  d.runs = runs;
  d.factors = factors;
  d.outputCount = outputs;
  // The fixed seed gives the same data in every benchmark run.
  unsigned long long state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift keeps the top 53 bits of the state, and the division maps them into [0, 1).
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  for (int i = 0; i < factors; ++i) {
    std::string name = "x";
    name += std::to_string(i);
    d.names.push_back(name);
    // Every factor gets the same type, 3.
    d.types.push_back(3);
  }
  d.inputs.resize(static_cast<std::size_t>(runs) * factors);
  d.outputs.resize(static_cast<std::size_t>(runs) * outputs);
  for (int r = 0; r < runs; ++r) {
    double* x = &d.inputs[static_cast<std::size_t>(r) * factors];
    for (int i = 0; i < factors; ++i) x[i] = next();
    for (int j = 0; j < outputs; ++j) {
      double y = 0.0;
      // Term i is (i + j + 1) times x[i], squared when i is a multiple of 3; for output 0, term 0
      // is x0² and term 1 is 2·x1.
      for (int i = 0; i < factors; ++i) y += (i + j + 1) * x[i] * (i % 3 == 0 ? x[i] : 1.0);
      // A sine of one input is added, sin(7·x[0]) for output 0, so the outputs are not purely
      // polynomial.
      d.outputs[static_cast<std::size_t>(r) * outputs + j] = y + std::sin(7.0 * x[j % factors]);
    }
  }
  return d;
}

void BM_StandardResult(benchmark::State& state) {
  // The data is built once, outside the timing; the argument is the output count, 1 or 10.
  const Data d = makeData(100000, 20, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A new result each iteration keeps earlier computations from carrying over.
    pyxtar::StandardResult result;
    result.setOutputCount(d.outputCount);
    const int ok = result.computeFromData(d.names, d.types, pyxtar::ValueTable{d.inputs.data(), d.runs, d.factors},
                                          pyxtar::ValueTable{d.outputs.data(), d.runs, d.outputCount});
    if (!ok) state.SkipWithError(result.getErrorText().c_str());
    benchmark::DoNotOptimize(result);
  }
  // The output count is reported beside the time so the two registered runs can be told apart.
  state.counters["outputs"] = static_cast<double>(d.outputCount);
}
BENCHMARK(BM_StandardResult)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
