// libs: pyxtar_prep
// The text of a sample matrix: 1e6 lines of 10 values written to a file and formatted only (values of
// [0, 1), which take 16 or 17 digits each, and values of a narrow range far from zero), on one
// thread and on the default threads; read back; and the reading of a short text that declares
// far more columns than it holds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/number_format.h"
#include "prep/prep_configuration.h"
#include "prep/sample_values.h"

namespace {

using namespace pyxtar;

constexpr int kColumns = 10;

// `lines` lines of uniform values of [offset, offset + width).
SampleValues& matrix(int lines, double offset, double width) {
  static SampleValues values;
  static double madeOffset = -1;
  if (values.getLineCount() == lines && madeOffset == offset) return values;
  values.clear();
  values.allocate(kColumns);
  values.reserveLines(lines);
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<double> line(kColumns);
  for (int i = 0; i < lines; ++i) {
    for (double& v : line) v = offset + width * uniform(random);
    values.appendLine(line.data());
  }
  madeOffset = offset;
  return values;
}

// A stream buffer that counts what it is given and keeps none of it: the text alone, without
// the file system.
struct Discard : std::streambuf {
  std::int64_t bytes = 0;
  std::streamsize xsputn(const char*, std::streamsize count) override {
    bytes += count;
    return count;
  }
  int_type overflow(int_type c) override {
    ++bytes;
    return traits_type::not_eof(c);
  }
};

// Arguments: lines, threads (0: the default), 1 for the narrow range far from zero.
void writeText(benchmark::State& state, bool toFile) {
  const int lines = static_cast<int>(state.range(0));
  const bool narrow = state.range(2) != 0;
  const SampleValues& values = narrow ? matrix(lines, 1e9, 1.0) : matrix(lines, 0.0, 1.0);
  SampleValues::setWorkerThreads(static_cast<int>(state.range(1)));
  const std::string path = (std::filesystem::temp_directory_path() / "pyxtar_bench_sample_text.txt").string();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    if (toFile) {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      if (values.write(out) != 1) state.SkipWithError("write failed");
      out.close();
      bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    } else {
      Discard sink;
      std::ostream out(&sink);
      values.write(out);
      bytes = sink.bytes;
    }
  }
  SampleValues::setWorkerThreads(0);
  std::filesystem::remove(path);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines) * kColumns);
}

void BM_SampleTextToFile(benchmark::State& state) { writeText(state, true); }
BENCHMARK(BM_SampleTextToFile)
    ->ArgsProduct({{1000000}, {0, 1}, {0, 1}})
    ->ArgNames({"N", "threads", "narrow"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_SampleTextFormatted(benchmark::State& state) { writeText(state, false); }
BENCHMARK(BM_SampleTextFormatted)
    ->ArgsProduct({{1000000}, {0, 1}, {0, 1}})
    ->ArgNames({"N", "threads", "narrow"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The text of 1e6 x 10 values of [0, 1) read back.
void BM_SampleTextRead(benchmark::State& state) {
  std::ostringstream out;
  matrix(static_cast<int>(state.range(0)), 0.0, 1.0).write(out);
  const std::string text = out.str();
  for (auto _ : state) {
    std::istringstream in(text);
    SampleValues back;
    if (back.read(in) != 1) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(back.getLineCount());
  }
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_SampleTextRead)->Arg(1000000)->ArgName("N")->Unit(benchmark::kMillisecond)->Iterations(2);

// A sample file of 15 bytes that declares 5 lines of 1,000,000 values and holds none.
void BM_SampleFileDeclaringManyColumns(benchmark::State& state) {
  const std::string text = "0\n5 1000000 0\n";
  for (auto _ : state) {
    std::istringstream in(text);
    PrepConfiguration prep;
    benchmark::DoNotOptimize(prep.read(in));
  }
}
BENCHMARK(BM_SampleFileDeclaringManyColumns)->Unit(benchmark::kMillisecond);

}  // namespace
