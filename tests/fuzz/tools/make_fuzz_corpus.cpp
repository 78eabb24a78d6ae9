// Writes the seed corpora of the fuzz targets with the program's own writers:
//   make_fuzz_corpus <tests/fuzz/corpus>
// Each target's folder gets small valid files of the kinds a user has (and the reproducers of
// faults found by fuzzing are kept beside them by hand). Run again after a file layout changes.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "analysis/spop_configuration.h"
#include "prep/factor.h"
#include "prep/factor_beta.h"
#include "prep/factor_gamma.h"
#include "prep/factor_list.h"
#include "prep/factor_normal.h"
#include "prep/factor_uniform.h"
#include "prep/prep_configuration.h"
#include "prep/relation_factor.h"
#include "prep/sampling_method.h"
#include "study/configuration.h"
#include "study/internal_model.h"
#include "study/model_link.h"

namespace fs = std::filesystem;
using namespace pyxtar;

namespace {

// main sets this from the command line before any call to seed, and every seed is written below
// it.
fs::path root;

// Creates the target's folder when it is missing and writes the content byte for byte, replacing
// an older seed of the same name. The "seed-" prefix keeps generated files apart from reproducers
// that are kept by hand.
void seed(const std::string& target, const std::string& name, const std::string& content) {
  fs::create_directories(root / target);
  std::ofstream(root / target / ("seed-" + name), std::ios::binary) << content;
}

std::unique_ptr<Factor> named(const char* type, const char* name) {
  auto factor = createFactor(type);
  factor->setName(name);
  return factor;
}

// One factor of every kind, Iman-Conover correlations between the first two.
FactorList everyKind() {
  // Every factor is added under a short name. The relation "r" refers to "n" and "u" by name. The
  // correlation is set at both (0, 1) and (1, 0), so the pair "n" and "ln" is symmetric.
  FactorList list;
  for (auto [type, name] : {std::pair{"Normal", "n"}, {"LogNormal", "ln"}, {"Uniform", "u"},
                            {"LogUniform", "lu"}, {"Weibull", "w"}, {"Constant", "c"},
                            {"Exponential", "e"}, {"Gamma", "g"}, {"Beta", "b"},
                            {"Triangular", "t"}, {"Discrete", "d"}}) {
    list.addFactor(named(type, name));
  }
  auto relation = std::make_unique<RelationFactor>();
  relation->setName("r");
  relation->setExpression("n + 2 * u");
  list.addFactor(std::move(relation));
  list.setCorrelationMethod(kImanConover);
  list.setCorrelation(0, 1, 0.5);
  list.setCorrelation(1, 0, 0.5);
  return list;
}

// Three uniform factors under the design of `code`, generated.
PrepConfiguration generated(int code, int executions) {
  // The method's factor count of 3 matches the three uniform factors x1, x2 and x3. If
  // prepareGeneration fails, the configuration is returned without samples.
  PrepConfiguration prep;
  for (const char* name : {"x1", "x2", "x3"}) prep.getFactors().addFactor(named("Uniform", name));
  auto method = createSamplingMethod(code);
  method->setFactorCount(3);
  method->setExecutions(executions);
  prep.setSamplingMethod(method.get());
  prep.setSampleFileName("study.sam");
  if (prep.prepareGeneration()) {
    // generateStep is called with k = 1, 2, … until it reports 100 percent or more, or a negative
    // value, or until 100 steps have run. For example, if it returns 40, 80 and then 100, only k =
    // 1 to 3 run.
    for (int k = 1, percent = 0; k <= 100 && percent >= 0 && percent < 100; ++k) {
      percent = prep.generateStep(k);
    }
  }
  return prep;
}

std::string written(PrepConfiguration& prep) {
  std::ostringstream out;
  prep.write(out);
  return out.str();
}

// z is defined from y, so the seed also covers an expression that uses another model output.
InternalModel tremont() {
  InternalModel model;
  model.setName("Tremont");
  for (const char* f : {"x1", "x2", "x3"}) model.addFactor(f);
  model.addExpression(0, "y", "sin(x1) + 7 * sin(x2) ^ 2 + 0.1 * x3 ^ 4 * sin(x1)", 1);
  model.addExpression(1, "z", "y * 2", 1);
  return model;
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument, the corpus folder, is accepted; anything else prints the usage and exits
  // with 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_corpus <corpus folder>\n");
    return 2;
  }
  root = argv[1];

  seed("expression", "arithmetic", "a = 1.5; b = a * 2 + sin(a) ^ 2; rEsUlTtOtAl = b / (a - 1)");
  seed("expression", "functions", "x = atan2(1, 2) + log(3) + exp(-1) + sqrt(4) + abs(-2) + max(1, 2)");
  seed("expression", "conditional", "y = 3 > 2 ? 1e-3 : -4.5e+10;\nz = y");

  {
    FactorList list = everyKind();
    std::ostringstream out;
    list.write(out);
    seed("factor_file", "every_kind", out.str());
  }
  // Each design gets one sample_file seed, named after the design, with its own number of
  // executions.
  for (auto [code, executions, name] : {std::tuple{kLatinSampling, 20, "latin"},
                                        {kRandomSampling, 10, "random"},
                                        {kSobolSampling, 16, "sobol"},
                                        {kMorrisSampling, 8, "morris"}}) {
    PrepConfiguration prep = generated(code, executions);
    seed("sample_file", name, written(prep));
  }
  {
    // A single study (Latin design, 10 executions, the internal model, post-processing of y and z)
    // is written whole as the project seed. Its three sections, written one after another, form
    // the analysis seed in the order analysisFile reads them.
    Configuration study;
    PrepConfiguration prep = generated(kLatinSampling, 10);
    study.setPrep(prep);
    ModelLink link;
    link.setInternalModel(std::make_unique<InternalModel>(tremont()));
    study.setModel(link);
    SpopConfiguration spop;
    spop.setVariables({"y", "z"});
    spop.createResult(kLatinSampling);
    study.setSpop(spop);
    std::ostringstream out;
    study.write(out);
    seed("project_file", "internal_model", out.str());

    std::ostringstream analysis;
    study.getPrep().write(analysis);
    study.getModel().write(analysis);
    SpopConfiguration::write(analysis, study.getSpop());
    seed("analysis_file", "latin", analysis.str());
  }
  {
    InternalModel model = tremont();
    std::ostringstream out;
    InternalModel::write(out, model);
    seed("internal_model", "tremont", out.str());
  }
  // In the scalar seed, the header gives 2 variables, no time data and 3 runs, followed by one
  // line of y and z per run. The time-series seed instead gives, for each run, a RUN line, a row
  // count and rows of time, y and z.
  seed("model_output", "scalar", "2\ny\nz\ntime = no\n3\n1.5 2\n-2e-3 4\n3 4\n");
  seed("model_output", "time_series",
       "2\ny\nz\ntime = yes\n2\nRUN 0\n2\n0 1 10\n1 2 20\nRUN 1\n2\n0 4 40\n1 5 50\n");
  seed("external_samples", "two_columns", "3\n2\nx\ny\n1 2\n3 4\n5 6\n");
  // The leading byte 1 selects the mode "new factors" in steinSample; the rest is the file.
  seed("stein_sample", "new_factors", std::string(1, '\1') + "4 2\nx\ny\n1 10\n2 30\n2 20\n3 30\n");
  seed("startup_file", "main_directory", "/home/user/Pyxtar\n1\n");
  return 0;
}
