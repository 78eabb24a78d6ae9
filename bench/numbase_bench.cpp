// libs: pyxtar_numerics
#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "numerics/matrix.h"
#include "numerics/random.h"
#include "numerics/sorting.h"

namespace {

void BM_UniformRandom(benchmark::State& state) {
  // The stream starts at this negative value and is handed to every call, so all iterations draw
  // from one sequence; each iteration counts as one item.
  int stream = -12345;
  for (auto _ : state) benchmark::DoNotOptimize(pyxtar::uniformRandom(stream));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UniformRandom);

void BM_QuickSortIndexedRandom(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> source(n);
  int stream = -1;
  for (double& v : source) v = pyxtar::uniformRandom(stream);
  std::vector<double> values(n);
  std::vector<int> indexes(n);
  // The copy and the index reset run with timing paused, so each iteration sorts the same unsorted
  // values with indexes 0 to n - 1, and only the sort is timed.
  for (auto _ : state) {
    state.PauseTiming();
    values = source;
    std::iota(indexes.begin(), indexes.end(), 0);
    state.ResumeTiming();
    // The range is given as first and last index, 0 and n - 1.
    pyxtar::quickSortIndexed(values.data(), 0, n - 1, indexes.data());
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_QuickSortIndexedRandom)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_MatInverse(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  pyxtar::Matrix a = pyxtar::matCreate(n, n, -1);
  int stream = -7;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[i][j] = pyxtar::uniformRandom(stream) + (i == j ? n : 0);
  for (auto _ : state) {
    pyxtar::Matrix inv = pyxtar::matInverse(a);
    benchmark::DoNotOptimize(inv);
    // Freeing each inverse inside the loop keeps memory flat across iterations.
    pyxtar::matFree(inv);
  }
  pyxtar::matFree(a);
}
BENCHMARK(BM_MatInverse)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
