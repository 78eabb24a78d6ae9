// libs: pyxtar_numerics
// Throughput of the expression language on the shape of one internal-model row: ten input values
// handed over as assignments, then ten output assignments over those inputs. One iteration is one
// row; items/s is rows per second.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "numerics/expression.h"

namespace {

const char* const kOutputs =
    "y0 = x0 + x1 * x2;\n"
    "y1 = x3 ** 2 - x4 / (x5 + 2);\n"
    "y2 = sqrt(fabs(x6)) + exp(-x7);\n"
    "y3 = x8 > x9 ? x8 : x9;\n"
    "y4 = sin(x0) * cos(x1) + atan2(x2, x3 + 5);\n"
    "y5 = log(1 + fabs(x4)) + log10(2 + x5 * x5);\n"
    "y6 = (x6 + x7 + x8 + x9) / 4;\n"
    "y7 = fmod(x0 * 100, 7) + tanh(x1);\n"
    "y8 = x2 >= 0 && x3 >= 0 || x4 < 0;\n"
    "y9 = y0 + y1 + y2 + y3 + y4 + y5 + y6 + y7 + y8";

double input(std::int64_t row, int i) { return 0.5 + 0.001 * static_cast<double>((row * 31 + i * 17) % 997); }

std::string rowProgram(std::int64_t row) {
  std::string program;
  program.reserve(512);
  std::string name = "x0";
  for (int i = 0; i < 10; ++i) {
    name[1] = static_cast<char>('0' + i);
    pyxtar::appendProgramAssignment(program, name, input(row, i));
  }
  program += kOutputs;
  return program;
}

// Formatting the row's values and running its program, as the internal model does per row.
void BM_FormatAndRunRow(benchmark::State& state) {
  pyxtar::resetExpressionLanguage();
  std::int64_t row = 0;
  for (auto _ : state) {
    const std::string program = rowProgram(row++);
    if (pyxtar::parseExpression(program) != 0) {
      state.SkipWithError(pyxtar::expressionErrorText().c_str());
      break;
    }
    benchmark::DoNotOptimize(*pyxtar::symbolTable().find("y9"));
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["rows"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["statements/row"] = 20;
}
BENCHMARK(BM_FormatAndRunRow);

// Running an already formatted row program: parsing and evaluation alone.
void BM_RunRow(benchmark::State& state) {
  pyxtar::resetExpressionLanguage();
  const std::string program = rowProgram(1);
  for (auto _ : state) {
    if (pyxtar::parseExpression(program) != 0) {
      state.SkipWithError(pyxtar::expressionErrorText().c_str());
      break;
    }
    benchmark::DoNotOptimize(*pyxtar::symbolTable().find("y9"));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(program.size()));
  state.counters["rows"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunRow);

}  // namespace
