// libs: pyxtar_study
// The whole Tremont chain at N = 1e5 runs (Sobol' design, base size 12500, three factors
// U(-pi, pi)), split into its stages: sample generation (with the sample file), the model run with
// the internal model and with the external Tremont program (started as a child process in a
// scratch main directory, its model output file read back), and the analysis (output matrix,
// Sobol' indices, uncertainty statistics). The Tremont program is looked up as ../bin/Tremont
// beside this benchmark's own directory (the build layout).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

#include "analysis/sobol_result.h"
#include "analysis/ua_results.h"
#include "platform/process.h"
#include "prep/factor.h"
#include "prep/factor_uniform.h"
#include "prep/prep_configuration.h"
#include "prep/sobol_sampling.h"
#include "study/internal_model.h"
#include "study/model_link.h"

namespace {

using namespace pyxtar;

constexpr int kBaseSize = 12500;  // 8 blocks of the cheap design: 1e5 runs

// One instance is shared by all four benchmarks through chain(). The samples held in prep, and the
// sample file written from them, are the state the later stages read.
struct Chain {
  std::string scratch;
  std::string program;
  PrepConfiguration prep;

  Chain() {
    namespace fs = std::filesystem;
    // mkdtemp rewrites the trailing XXXXXX in place through data(), so the name must end in those
    // six characters. On failure the program aborts, because nothing below can run without the
    // directory.
    scratch = (fs::temp_directory_path() / "chain-bench-XXXXXX").string();
    if (!::mkdtemp(scratch.data())) std::abort();
    // Demo receives the sample file Tremont.sam, and runExternal reads the model output
    // Tremont.dat from the same directory.
    fs::create_directory(scratch + "/Demo");
    // The two parent_path calls go from the running executable to the directory above its own
    // folder, then down into bin.
    program = (fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin" / "Tremont")
                  .string();
    for (const char* x : {"x1", "x2", "x3"}) {
      std::unique_ptr<Factor> factor = createFactor("Uniform");
      factor->setName(x);
      // A reference dynamic_cast throws std::bad_cast if the created factor is not a
      // UniformFactor.
      dynamic_cast<UniformFactor&>(*factor).getInterval(0)->setBounds(-std::numbers::pi,
                                                                       std::numbers::pi);
      prep.getFactors().addFactor(std::move(factor));
    }
    SobolSampling design;
    design.setDesignKind(SobolLayout::kCheapDesign);
    design.setBaseSize(kBaseSize);
    // The execution count is the layout's row count for three factors.
    design.setExecutions(static_cast<int>(design.layoutRows(3)));
    prep.setSamplingMethod(&design);
    prep.setSampleFileName(scratch + "/Demo/Tremont.sam");
  }
  ~Chain() {
    std::error_code e;
    std::filesystem::remove_all(scratch, e);
  }

  bool generate() {
    // Clearing the samples first lets BM_TremontGeneration call this repeatedly, each time
    // starting from an empty matrix.
    prep.getSamples().clear();
    if (!prep.prepareGeneration()) return false;
    int reached = 0;
    // generateStep is driven with rising targets until it reports 100, and a negative value means
    // failure. The cap of 1000 targets ends the loop even if 100 never comes. Success also needs
    // the sample file saved, since the external program reads it.
    for (int target = 1; target <= 1000 && reached < 100; ++target) {
      reached = prep.generateStep(target);
      if (reached < 0) return false;
    }
    return reached == 100 && prep.saveSampleFile(prep.getSampleFileName());
  }

  static std::unique_ptr<InternalModel> tremontModel() {
    auto model = std::make_unique<InternalModel>();
    for (const char* x : {"x1", "x2", "x3"}) model->addFactor(x);
    model->addExpression(0, "Tremont",
                         "sin(x1) + 7 * sin(x2) * sin(x2) + 0.1 * x3 * x3 * x3 * x3 * sin(x1)", 1);
    return model;
  }

  bool runInternal(ModelLink& model) {
    model.setInternalModel(tremontModel());
    // The run is prepared for one run per sample line. runInternalUntil must then report 100 for
    // every run to count as done.
    if (!model.prepareInternalRun(prep.getSamples().getLineCount())) return false;
    return model.runInternalUntil(prep.getSamples(), 100.0f) == 100;
  }

  bool runExternal(ModelLink& model) {
    ChildProcess child;
    // The child gets the program path and the sample file as arguments, with scratch as its
    // directory. It counts only when it exits normally with code 0.
    if (!child.start({program, prep.getSampleFileName()}, scratch)) return false;
    if (child.wait() != ChildProcess::State::Exited || child.exitCode() != 0) return false;
    model.setOutputFile(scratch + "/Demo/Tremont.dat");
    return model.readModelOutputFile() == 1;
  }

  bool analyse(ModelLink& model) {
    SampleValues outputs;
    if (!model.computeSelectedOutputs(1, {"Tremont"}, outputs)) return false;
    SobolResult result;
    result.setOutputCount(1);
    if (!result.compute(&prep, &outputs)) return false;
    UaResults ua;
    // The return value is ignored because compute always returns 1.
    ua.compute({"Tremont"}, outputs);
    return true;
  }
};

// The function-local statics build the Chain and run the first generation once, on the first call.
// A failed generation aborts, because every benchmark needs the samples.
Chain& chain() {
  static Chain instance;
  static const bool generated = instance.generate();
  if (!generated) std::abort();
  return instance;
}

void BM_TremontGeneration(benchmark::State& state) {
  Chain& c = chain();
  for (auto _ : state) {
    if (!c.generate()) state.SkipWithError("generation failed");
  }
  // Items are iterations times sample lines, so the rate is model runs per second.
  state.SetItemsProcessed(state.iterations() * c.prep.getSamples().getLineCount());
}
BENCHMARK(BM_TremontGeneration)->Unit(benchmark::kMillisecond);

void BM_TremontInternalModelRun(benchmark::State& state) {
  Chain& c = chain();
  for (auto _ : state) {
    // A fresh ModelLink each iteration puts its setup, including installing the model, inside the
    // timing.
    ModelLink model;
    if (!c.runInternal(model)) state.SkipWithError("internal run failed");
  }
  state.SetItemsProcessed(state.iterations() * c.prep.getSamples().getLineCount());
}
BENCHMARK(BM_TremontInternalModelRun)->Unit(benchmark::kMillisecond);

void BM_TremontExternalProgramRun(benchmark::State& state) {
  Chain& c = chain();
  for (auto _ : state) {
    ModelLink model;
    if (!c.runExternal(model)) state.SkipWithError("external run failed (is bin/Tremont built?)");
  }
  state.SetItemsProcessed(state.iterations() * c.prep.getSamples().getLineCount());
}
// Real time is used because the work happens in the child process, and its CPU time is not counted
// as this process's CPU time.
BENCHMARK(BM_TremontExternalProgramRun)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TremontAnalysis(benchmark::State& state) {
  Chain& c = chain();
  ModelLink model;
  // The external run happens once before the loop, so only the analysis is timed. If it fails, the
  // benchmark is skipped before any iteration.
  if (!c.runExternal(model)) {
    state.SkipWithError("external run failed");
    return;
  }
  for (auto _ : state) {
    if (!c.analyse(model)) state.SkipWithError("analysis failed");
  }
  state.SetItemsProcessed(state.iterations() * c.prep.getSamples().getLineCount());
}
BENCHMARK(BM_TremontAnalysis)->Unit(benchmark::kMillisecond);

}  // namespace
