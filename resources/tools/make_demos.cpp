// Writes the demo configurations (Demo/<name>.dem) with the program's own writers: each demo's
// pre-processor section is set up and generated as the pre-processor would do it, the demo model
// program runs over the sample exactly as a Monte Carlo run starts it (its model output file is
// read back into the model section), and a fresh post-processor section for the design follows.
// "LevelE" has no program: its results come from the model of level_e_model.h, and its model
// output file Demo/LevelE.dat is written too.
//
// Every path the demos hold starts with "[MAINDIR]", which the first start of an installation
// replaces by the main directory. Usage (the demo programs are built into <build>/bin):
//   make_demos <directory of the demo programs> <output directory, e.g. resources/Demo>
// The result is committed; run it again (cmake --build build --target make_demos) whenever a
// writer's format changes.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/sa_result.h"
#include "analysis/spop_configuration.h"
#include "platform/number_format.h"
#include "platform/process.h"
#include "platform/remembered_dirs.h"
#include "platform/safe_save.h"
#include "prep/factor.h"
#include "prep/factor_beta.h"
#include "prep/factor_list.h"
#include "prep/factor_uniform.h"
#include "prep/fast_sampling.h"
#include "prep/latin_sampling.h"
#include "prep/prep_configuration.h"
#include "prep/sobol_sampling.h"
#include "resources/tools/level_e_model.h"
#include "study/configuration.h"
#include "study/model_link.h"
#include "study/run_results.h"

namespace {

using namespace pyxtar;

const std::string kMain = "[MAINDIR]";

bool fail(const std::string& text) {
  std::cerr << "make_demos: " << text << "\n";
  return false;
}

bool addUniform(PrepConfiguration& prep, const std::string& name, const char* type, double low,
                double high) {
  std::unique_ptr<Factor> factor = createFactor(type);
  auto* uniform = dynamic_cast<UniformFactor*>(factor.get());
  if (!uniform) return fail(std::string("no factor type ") + type);
  factor->setName(name);
  if (uniform->getInterval(0)->setBounds(low, high) != 1) return fail("bad bounds for " + name);
  if (prep.getFactors().addFactor(std::move(factor)) != 1) return fail("cannot add " + name);
  return true;
}

bool generate(PrepConfiguration& prep) {
  if (!prep.prepareGeneration()) return fail(prep.getErrorText());
  int reached = 0;
  for (int target = 1; target <= 1000 && reached < 100; ++target) {
    reached = prep.generateStep(target);
    if (reached < 0) return fail(prep.getErrorText());
  }
  return reached == 100;
}

// The demo program over the sample, as a Monte Carlo run starts it: in a scratch main directory
// with its "Demo" folder, the sample file as the only argument; its output file is read back.
bool runProgram(const std::string& programDir, const std::string& name, PrepConfiguration& prep,
                ModelLink& model) {
  namespace fs = std::filesystem;
  std::string scratch = (fs::temp_directory_path() / "make-demos-XXXXXX").string();
  if (!::mkdtemp(scratch.data())) return fail("cannot make a scratch directory");
  struct Remove {
    std::string path;
    ~Remove() {
      std::error_code e;
      fs::remove_all(path, e);
    }
  } remove{scratch};
  fs::create_directory(scratch + "/Demo");
  const std::string sampleFile = scratch + "/Demo/" + name + ".sam";
  if (!prep.saveSampleFile(sampleFile)) return fail(prep.getErrorText());

  ChildProcess child;
  if (!child.start({programDir + "/" + name, sampleFile}, scratch))
    return fail("cannot start " + name + ": " + child.errorText());
  if (child.wait() != ChildProcess::State::Exited || child.exitCode() != 0)
    return fail(name + " failed: " + child.describeEnd());
  model.setOutputFile(scratch + "/Demo/" + name + ".dat");
  if (!model.readModelOutputFile()) return fail(model.getErrorText());
  return true;
}

// Writes the three sections as the post-processor file writer does.
bool writeDemo(const std::string& outputDir, const std::string& name, PrepConfiguration& prep,
               ModelLink& model) {
  SpopConfiguration spop;
  spop.setVariables(model.getVariableNames());
  spop.createResult(prep.getMethod()->getMethodCode());
  if (SaResult* result = spop.getResult()) {
    result->setFactorCount(static_cast<int>(prep.getFactors().size()));
    result->setOutputCount(model.getVariableCount());
  }
  std::string error, unflushed;  // a build tool: a file in place is done
  const bool saved =
      saveAnalysisFile(outputDir + "/" + name + ".dem", prep, model, spop, error, unflushed) == 1;
  if (!saved) return fail(error);
  std::cout << name << ": " << prep.getSamples().getLineCount() << " runs, "
            << model.getVariableCount() << " output(s)\n";
  return true;
}

bool externalDemo(const std::string& programDir, const std::string& outputDir,
                  const std::string& name, PrepConfiguration& prep) {
  prep.getFactors().setCorrelationMethod(kNoCorrelation);
  prep.setSampleFileName(kMain + "/Demo/" + name + ".sam");
  if (!generate(prep)) return fail("generation of " + name + " failed");
  ModelLink model;
  if (!runProgram(programDir, name, prep, model)) return false;
  model.setExecutable(kMain + "/bin/" + name);
  model.setOutputFile(kMain + "/Demo/" + name + ".dat");
  model.setKind(ModelKind::External);
  return writeDemo(outputDir, name, prep, model);
}

// Tremont: y = sin x1 + 7 sin^2 x2 + 0.1 x3^4 sin x1 on U(-pi, pi)^3 under the Sobol' design (first
// and total indices, to be compared with the analytic ones).
bool tremont(const std::string& programDir, const std::string& outputDir) {
  PrepConfiguration prep;
  for (const char* x : {"x1", "x2", "x3"})
    if (!addUniform(prep, x, "Uniform", -std::numbers::pi, std::numbers::pi)) return false;
  SobolSampling design;
  design.setDesignKind(SobolLayout::kCheapDesign);
  design.setBaseSize(1024);
  design.setExecutions(static_cast<int>(design.layoutRows(3)));
  prep.setSamplingMethod(&design);
  return externalDemo(programDir, outputDir, "Tremont", prep);
}

// Linear: y = x1 + x2 + x3 with three uniform factors of growing spread under a Latin hypercube:
// the regression explains everything (R^2 = 1) and the standardised coefficients follow the
// spreads (1 : 2 : 4).
bool linear(const std::string& programDir, const std::string& outputDir) {
  PrepConfiguration prep;
  if (!addUniform(prep, "x1", "Uniform", -1.0, 1.0) ||
      !addUniform(prep, "x2", "Uniform", -2.0, 2.0) ||
      !addUniform(prep, "x3", "Uniform", -4.0, 4.0))
    return false;
  LatinSampling design;
  design.setExecutions(500);
  prep.setSamplingMethod(&design);
  return externalDemo(programDir, outputDir, "Linear", prep);
}

// The g-function programs: 8 factors U(0, 1); Quillon0 and Quillon2 under the Sobol' design,
// Quillon1 and Quillon3 under the extended FAST design.
bool quillon(const std::string& programDir, const std::string& outputDir, int variant) {
  PrepConfiguration prep;
  for (const char* x : {"x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8"})
    if (!addUniform(prep, x, "Uniform", 0.0, 1.0)) return false;
  const std::string name = "Quillon" + std::to_string(variant);
  if (variant % 2 == 0) {
    SobolSampling design;
    design.setDesignKind(SobolLayout::kCheapDesign);
    design.setBaseSize(512);
    design.setExecutions(static_cast<int>(design.layoutRows(8)));
    prep.setSamplingMethod(&design);
  } else {
    FastSampling design;
    design.setMode(1);
    design.setExecutions(8 * 520);
    prep.setSamplingMethod(&design);
  }
  return externalDemo(programDir, outputDir, name, prep);
}

// LevelE: the time-series model of level_e_model.h over a Latin hypercube of its six factors.
bool levelE(const std::string& outputDir) {
  using namespace pyxtar::demo;
  PrepConfiguration prep;
  for (const auto& spec : kLevelEFactorSpecs)
    if (!addUniform(prep, spec.name, spec.distribution, spec.low, spec.high)) return false;
  prep.getFactors().setCorrelationMethod(kNoCorrelation);
  LatinSampling design;
  design.setExecutions(200);
  prep.setSamplingMethod(&design);
  prep.setSampleFileName(kMain + "/Demo/LevelE.sam");
  if (!generate(prep)) return fail("generation of LevelE failed");

  // The model output file first (time data: a run line, the time count, then time and values),
  // then the model section reads it, as a model of kind 2 does.
  const SampleValues& samples = prep.getSamples();
  const std::vector<std::string>& names = levelEOutputNames();
  std::string error, unflushed;
  const std::string dataFile = outputDir + "/LevelE.dat";
  const bool saved = saveFileSafely(
      dataFile,
      [&](std::ostream& out) {
        useRoundTripPrecision(out);
        out << names.size() << '\n';
        for (const auto& n : names) out << n << '\n';
        out << "time = yes\n" << samples.getLineCount() << '\n';
        std::vector<double> line(static_cast<std::size_t>(samples.getColumnCount()));
        for (int r = 0; r < samples.getLineCount(); ++r) {
          if (!samples.getLine(r, line.data())) return false;
          const LevelEFactors factors = levelEFactorsFromLine(line.data());
          out << "RUN " << r << '\n' << kLevelETimeCount << '\n';
          for (int j = 0; j < kLevelETimeCount; ++j) {
            const double t = levelETime(j);
            out << t;
            for (double dose : levelEDoses(factors, t)) out << ' ' << dose;
            out << '\n';
          }
        }
        return static_cast<bool>(out);
      },
      error, unflushed);
  if (!saved) return fail(error);
  ModelLink model;
  model.setOutputFile(dataFile);
  if (!model.readModelOutputFile()) return fail(model.getErrorText());
  model.setExecutable("");
  model.setOutputFile(kMain + "/Demo/LevelE.dat");
  model.setKind(ModelKind::OutputFile);
  return writeDemo(outputDir, "LevelE", prep, model);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_demos <directory of the demo programs> <output directory>\n";
    return 2;
  }
  const std::string programDir = std::filesystem::absolute(argv[1]).string();
  const std::string outputDir = argv[2];
  std::filesystem::create_directories(outputDir);
  // The demos carry no remembered directories.
  resetRememberedDirectories();
  bool ok = tremont(programDir, outputDir) && linear(programDir, outputDir) && levelE(outputDir);
  for (int variant = 0; ok && variant < 4; ++variant) ok = quillon(programDir, outputDir, variant);
  return ok ? 0 : 1;
}
