// libs: pyxtar_study
// The check behind the Analyse button, the save and the runs (do the model results belong to the
// study's sample, factors and model?), made after every command: its cost must not grow with the
// sample. A study of 8 factors U(0, 1) with a sample of N rows and N model results of one output,
// N = 1e3, 1e6 and 1e7 (1e7 rows hold about 640 MB of sample values and 700 MB of results).
// Expected: the same time per check at every N (microseconds: the factor list and the model are
// printed, the sample is named by its revision).

#include <benchmark/benchmark.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "prep/factor.h"
#include "prep/latin_sampling.h"
#include "study/configuration.h"

namespace {

using namespace pyxtar;

constexpr int kFactors = 8;

// The study with its sample and results in place (a copy of 1e7 rows would cost seconds).
void fillStudy(Configuration& study, int rows) {
  PrepConfiguration& prep = study.getPrep();
  for (int f = 0; f < kFactors; ++f) {
    auto factor = createFactor("Uniform");
    factor->setName("x" + std::to_string(f + 1));
    prep.getFactors().addFactor(std::move(factor));
  }
  LatinSampling latin;
  latin.setExecutions(rows);
  latin.setFactorCount(kFactors);
  prep.setSamplingMethod(&latin);
  SampleValues& samples = prep.getSamples();
  samples.allocate(kFactors);
  samples.appendColumns(
      rows,
      [](int column, int first, int length, double* values) {
        for (int i = 0; i < length; ++i) values[i] = (first + i + column) * 1e-7;
      },
      8);
  study.setPrep(prep);  // the section itself: only marked present
  study.recordSampleOrigin();

  ModelLink& model = study.getModel();
  model.setKind(ModelKind::External);
  model.setExecutable("/opt/models/sum");
  model.setOutputFile("/opt/models/sum.out");
  RunResults results;
  results.setVariableNames({"y"});
  for (int r = 0; r < rows; ++r) {
    results.beginRun();
    const double value = r * 1e-3;
    results.addTimePoint(0.0, std::span<const double>(&value, 1));
  }
  results.finish();
  model.installResults(std::move(results));
  study.setModel(model);
  study.recordResultsOrigin();
}

void BM_ResultsCheck(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Configuration study;
  fillStudy(study, rows);
  if (!study.resultsProblem().empty()) {
    state.SkipWithError(study.resultsProblem().c_str());
    return;
  }
  for (auto _ : state) {
    std::string problem = study.resultsProblem();
    benchmark::DoNotOptimize(problem);
    benchmark::DoNotOptimize(study.leftOutOnSave());
  }
}
BENCHMARK(BM_ResultsCheck)->Arg(1000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

}  // namespace
