#pragma once
// A small study on disk for the program's tests: the factors x1, x2, ... U(0, 1), a Random design
// and its sample (also in <name>.sam), the Linear demo program as its model (y = the sum of the
// x, written to Demo/Linear.dat) and, with `results`, the model results of every run; saved as
// the project <name>.psc and as the post-processor file <name>.spc in `directory`.

#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/prep_configuration.h"
#include "prep/sampling_method.h"
#include "study/configuration.h"
#include "study/run_results.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace pyxtar::program_testing {

inline void writeLinearStudy(const std::string& directory, const std::string& name, int factors,
                             int runs, int seed, bool results) {
  const std::string base = directory + "/" + name;
  PrepConfiguration prep;
  for (int i = 1; i <= factors; ++i) {
    auto factor = createFactor("Uniform");
    factor->setName("x" + std::to_string(i));
    ASSERT_EQ(prep.getFactors().addFactor(std::move(factor)), 1);
  }
  auto method = createSamplingMethod(kRandomSampling);
  method->setExecutions(runs);
  method->setSeed(seed);
  prep.setSamplingMethod(method.get());
  ASSERT_EQ(prep.prepareGeneration(), 1) << prep.getErrorText();
  for (int step = 1, percent = 0; percent < 100; ++step) {
    percent = prep.generateStep(step);
    ASSERT_GE(percent, 0) << prep.getErrorText();
  }
  prep.setSampleFileName(base + ".sam");
  ASSERT_EQ(prep.saveSampleFile(base + ".sam"), 1) << prep.getErrorText();
  ModelLink model;
  model.setKind(ModelKind::External);
  model.setExecutable(directory + "/bin/Linear");
  model.setOutputFile("Demo/Linear.dat");
  if (results) {
    RunResults computed;
    computed.setVariableNames({"Sum"});
    computed.setTimeMode(TimeMode::None);
    std::vector<double> x(static_cast<std::size_t>(factors));
    for (int run = 0; run < runs; ++run) {
      ASSERT_EQ(prep.getSamples().getLine(run, x.data()), 1);
      double y = 0;
      for (double v : x) y += v;
      computed.beginRun();
      computed.addTimePoint(0.0, std::span<const double>(&y, 1));
    }
    ASSERT_EQ(computed.finish(), 1);
    model.installResults(std::move(computed));
  }
  Configuration study;
  ASSERT_EQ(study.setModel(model), 1);
  study.setPrep(prep);
  ASSERT_EQ(study.save(base + ".psc"), 1) << study.getErrorText();
  std::string error, warning;
  ASSERT_EQ(saveAnalysisFile(base + ".spc", prep, model, SpopConfiguration(), error, warning), 1)
      << error;
}

}  // namespace pyxtar::program_testing
