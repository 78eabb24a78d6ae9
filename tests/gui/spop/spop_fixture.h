#pragma once
// Studies built in memory for the post-processor windows' tests: a generated sample, model results
// installed in the model link and a post-processor section over the model's outputs, as the study
// holds them after a Monte Carlo run.
//
//   scalarStudy():       Latin design; factors x1 (Uniform), k (Constant 2), x2 (Uniform),
//                        r (Relation x1 + x2); outputs Y1 = x1 + 2 x2 and Y2 = x1 x2 + k.
//   timeSeriesStudy():   the same factors; output Y(t) = x1 t + x2 at the times 0, 0.5, .. 3 of
//                        every run (time mode 3, shared times), or with `varying` at times that
//                        differ between runs (time mode 2: run i ends at 3 + 0.5 (i mod 2)).
//   morrisStudy():       Morris design over x1, x2, x3 (Uniform); output Y = x1 + 2 x2 + x1 x3.
//   sobolStudy(cheap):   Sobol' design (base size 64) over x1, x2 (Uniform), k (Constant 2), x3
//                        (Uniform); outputs Y1 = x1 + 2 x2 + x1 x3 and Y2 = x2 + k x3; the cheap
//                        design, or the full design of order 2 (single factors and the pairs).
//                        `order` 3 adds the entry of all three factors; `y2` replaces Y2's
//                        function of (x1, x2, k, x3).
// Each post-processor section has one record per output (value 1) and the empty result of the
// study's method. uaResults() computes the statistics of a study's selection as "ua" does.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/spop_configuration.h"
#include "analysis/ua_results.h"
#include "numerics/random.h"
#include "prep/factor.h"
#include "prep/factor_beta.h"
#include "prep/factor_list.h"
#include "prep/latin_sampling.h"
#include "prep/morris_sampling.h"
#include "prep/sobol_sampling.h"
#include "prep/prep_configuration.h"
#include "prep/relation_factor.h"
#include "prep/sample_values.h"
#include "study/configuration.h"
#include "study/model_link.h"
#include "study/run_results.h"
#include "analysis/sa_result.h"
#include "analysis/standard_result.h"
#include "prep/factor_uniform.h"
#include "prep/fast_sampling.h"
#include "prep/random_sampling.h"
#include "prep/rep_latin_sampling.h"

namespace pyxtar::testing {

inline constexpr int kFixtureRuns = 50;

inline void addFixtureFactor(FactorList& list, const char* type, const char* name,
                             const std::function<void(Factor&)>& setUp = {}) {
  std::unique_ptr<Factor> factor = createFactor(type);
  ASSERT_TRUE(factor) << type;
  factor->setName(name);
  if (setUp) setUp(*factor);
  ASSERT_EQ(list.addFactor(std::move(factor)), 1) << name;
}

// x1, k = 2, x2, r = x1 + x2.
inline void addScalarStudyFactors(FactorList& list) {
  addFixtureFactor(list, "Uniform", "x1");
  addFixtureFactor(list, "Constant", "k",
                   [](Factor& f) { dynamic_cast<ConstantFactor&>(f).setValue(2.0); });
  addFixtureFactor(list, "Uniform", "x2");
  addFixtureFactor(list, "Relation", "r", [](Factor& f) {
    ASSERT_EQ(dynamic_cast<RelationFactor&>(f).setExpression("x1 + x2"), 1);
  });
  list.setCorrelationMethod(kNoCorrelation);
}

inline void generateFixtureSample(PrepConfiguration& prep) {
  resetUniformRandomForTesting();
  ASSERT_EQ(prep.prepareGeneration(), 1) << prep.getErrorText();
  int reached = 0;
  for (int target = 1; target <= 100 && reached < 100; ++target) {
    reached = prep.generateStep(target);
    ASSERT_GE(reached, 0) << prep.getErrorText();
  }
  ASSERT_EQ(reached, 100);
}

// The value of factor `name` in sample row `row`.
inline double factorValue(const Configuration& study, int row, const std::string& name) {
  const FactorList& list = study.getPrep().getFactors();
  for (int i = 0; i < list.size(); ++i) {
    if (list.getFactor(i)->getName() == name) {
      double v = 0.0;
      study.getPrep().getSamples().getElement(row, i, v);
      return v;
    }
  }
  ADD_FAILURE() << "no factor " << name;
  return 0.0;
}

// One point per time of `times(run)`; `values(run, t)` gives the outputs at time t.
inline void installFixtureResults(
    Configuration& study, const std::vector<std::string>& names, TimeMode mode,
    const std::function<std::vector<double>(int)>& times,
    const std::function<std::vector<double>(int, double)>& values) {
  RunResults results;
  ASSERT_TRUE(results.isUsable()) << results.errorText();
  results.setVariableNames(names);
  results.setTimeMode(mode);
  const int runs = study.getPrep().getSamples().getLineCount();
  for (int run = 0; run < runs; ++run) {
    results.beginRun();
    for (double t : times(run)) ASSERT_EQ(results.addTimePoint(t, values(run, t)), 1);
  }
  ASSERT_EQ(results.finish(), 1) << results.errorText();
  ModelLink model;
  model.installResults(std::move(results));
  ASSERT_EQ(study.setModel(model), 1);
  SpopConfiguration spop;
  spop.setVariables(names);
  spop.createResult(study.getPrep().getMethod()->getMethodCode());
  if (SaResult* result = spop.getResult()) {
    result->setFactorCount(study.getPrep().getFactors().size());
    result->setOutputCount(static_cast<int>(names.size()));
  }
  study.setSpop(spop);
}

inline void makeLatinSample(Configuration& study) {
  PrepConfiguration prep;
  addScalarStudyFactors(prep.getFactors());
  LatinSampling latin;
  ASSERT_EQ(latin.setExecutions(kFixtureRuns), 1);
  prep.setSamplingMethod(&latin);
  generateFixtureSample(prep);
  study.setPrep(prep);
}

inline std::unique_ptr<Configuration> scalarStudy() {
  auto study = std::make_unique<Configuration>();
  makeLatinSample(*study);
  Configuration& s = *study;
  installFixtureResults(
      s, {"Y1", "Y2"}, TimeMode::None, [](int) { return std::vector<double>{0.0}; },
      [&s](int run, double) {
        const double x1 = factorValue(s, run, "x1"), x2 = factorValue(s, run, "x2");
        return std::vector<double>{x1 + 2.0 * x2, x1 * x2 + factorValue(s, run, "k")};
      });
  return study;
}

inline std::vector<double> fixtureTimes(int run, bool varying) {
  std::vector<double> times;
  const int last = varying && run % 2 == 1 ? 7 : 6;
  for (int i = 0; i <= last; ++i) times.push_back(0.5 * i);
  return times;
}

inline std::unique_ptr<Configuration> timeSeriesStudy(bool varying = false) {
  auto study = std::make_unique<Configuration>();
  makeLatinSample(*study);
  Configuration& s = *study;
  installFixtureResults(
      s, {"Y"}, varying ? TimeMode::Varying : TimeMode::Shared,
      [varying](int run) { return fixtureTimes(run, varying); },
      [&s](int run, double t) {
        return std::vector<double>{factorValue(s, run, "x1") * t + factorValue(s, run, "x2")};
      });
  return study;
}

// A study of `factors` uniform factors x1, x2, ... with a generated Morris sample of 4 levels and
// `trajectories` trajectories, and no results yet.
inline std::unique_ptr<Configuration> morrisSampleStudy(int factors, int trajectories) {
  auto study = std::make_unique<Configuration>();
  PrepConfiguration prep;
  for (int k = 1; k <= factors; ++k)
    addFixtureFactor(prep.getFactors(), "Uniform", ("x" + std::to_string(k)).c_str());
  prep.getFactors().setCorrelationMethod(kNoCorrelation);
  MorrisSampling morris;
  EXPECT_EQ(morris.setLevels(4), 1);
  EXPECT_EQ(morris.setTrajectories(trajectories), 1);
  EXPECT_EQ(morris.setExecutions(trajectories * (factors + 1)), 1);
  prep.setSamplingMethod(&morris);
  generateFixtureSample(prep);
  study->setPrep(prep);
  return study;
}

inline std::unique_ptr<Configuration> morrisStudy() {
  auto study = morrisSampleStudy(3, 5);
  Configuration& s = *study;
  installFixtureResults(
      s, {"Y"}, TimeMode::None, [](int) { return std::vector<double>{0.0}; },
      [&s](int run, double) {
        const double x1 = factorValue(s, run, "x1");
        return std::vector<double>{x1 + 2.0 * factorValue(s, run, "x2") +
                                   x1 * factorValue(s, run, "x3")};
      });
  return study;
}

inline std::unique_ptr<Configuration> sobolStudy(
    bool cheap, int order = 2, std::function<double(double, double, double, double)> y2 = {}) {
  auto study = std::make_unique<Configuration>();
  PrepConfiguration prep;
  addFixtureFactor(prep.getFactors(), "Uniform", "x1");
  addFixtureFactor(prep.getFactors(), "Uniform", "x2");
  addFixtureFactor(prep.getFactors(), "Constant", "k",
                   [](Factor& f) { dynamic_cast<ConstantFactor&>(f).setValue(2.0); });
  addFixtureFactor(prep.getFactors(), "Uniform", "x3");
  prep.getFactors().setCorrelationMethod(kNoCorrelation);
  SobolSampling sobol;
  sobol.setDesignKind(cheap ? 1 : 0);
  sobol.setBaseSize(64);
  sobol.setOrder(order);
  EXPECT_EQ(sobol.setExecutions(static_cast<int>(sobol.layoutRows(3))), 1);
  prep.setSamplingMethod(&sobol);
  generateFixtureSample(prep);
  study->setPrep(prep);
  Configuration& s = *study;
  installFixtureResults(
      s, {"Y1", "Y2"}, TimeMode::None, [](int) { return std::vector<double>{0.0}; },
      [&s, y2](int run, double) {
        const double x1 = factorValue(s, run, "x1"), x2 = factorValue(s, run, "x2"), x3 = factorValue(s, run, "x3");
        const double k = factorValue(s, run, "k");
        return std::vector<double>{x1 + 2.0 * x2 + x1 * x3, y2 ? y2(x1, x2, k, x3) : x2 + k * x3};
      });
  return study;
}

// The output matrix of the study's selection: one row per run, one column per selected name.
inline SampleValues outputsOf(Configuration& study) {
  const std::vector<std::string>& names = study.getSpop().getSelection();
  SampleValues outputs;
  EXPECT_EQ(study.getModel().computeSelectedOutputs(static_cast<int>(names.size()), names, outputs), 1)
      << study.getModel().getErrorText();
  return outputs;
}

// Computes the study's sensitivity result over its selection, lets `choose` change a copy of it
// (a class derived from the result's, made from the computed one) and installs the copy as the
// up-to-date result, so that the windows show values a test chooses.
template <class Chosen, class Result>
inline void installChosenResult(Configuration& study, const std::function<void(Chosen&)>& choose) {
  SampleValues outputs = outputsOf(study);
  auto* computed = dynamic_cast<Result*>(study.getSpop().getResult());
  ASSERT_NE(computed, nullptr);
  computed->setOutputCount(study.getSpop().getSelectionCount());
  ASSERT_EQ(computed->compute(&study.getPrep(), &outputs), 1) << computed->getErrorText();
  Chosen chosen(*computed);
  choose(chosen);
  study.getSpop().setResult(&chosen);
  study.getSpop().setModified(0);
}

// The statistics of the study's selection, computed as the post-processor's "ua" computes them.
inline UaResults uaResults(Configuration& study) {
  SampleValues outputs = outputsOf(study);
  UaResults results;
  results.compute(study.getSpop().getSelection(), outputs);
  return results;
}

// ---- studies of the sensitivity designs ------------------------------------------------------
// makeSaStudy(): factors x1, k (Constant 2), x2, x3 (Uniform on 0..1) and, for the standard
// design, a Relation r = x1 + x2; the sample of the design (Random, FAST classic, extended or on
// the group G12 = {x1, x2}, replicated Latin hypercube), outputs y1, y2, y3 of the model installed
// as run results, and the names `selected` selected. ChosenResult lets a test set result values.
enum class SaDesign { Standard, FastClassic, FastExtended, FastGroups, RepLatin };

inline void addSaFactors(FactorList& list, bool withRelation) {
  for (const char* name : {"x1", "k", "x2", "x3"}) {
    std::unique_ptr<Factor> factor = createFactor(std::string(name) == "k" ? "Constant" : "Uniform");
    factor->setName(name);
    if (auto* uniform = dynamic_cast<UniformFactor*>(factor.get())) uniform->getInterval(0)->setBounds(0.0, 1.0);
    if (auto* constant = dynamic_cast<ConstantFactor*>(factor.get())) constant->setValue(2.0);
    list.addFactor(std::move(factor));
  }
  if (withRelation) {
    std::unique_ptr<Factor> relation = createFactor("Relation");
    relation->setName("r");
    dynamic_cast<RelationFactor*>(relation.get())->setExpression("x1 + x2");
    list.addFactor(std::move(relation));
  }
  list.setCorrelationMethod(kNoCorrelation);
}

inline int generateSample(PrepConfiguration& prep) {
  if (!prep.prepareGeneration()) return -1;
  int reached = 0;
  for (int target = 1; target <= 100 && reached < 100; ++target) {
    reached = prep.generateStep(target);
    if (reached < 0) {
      prep.cancelGeneration();
      return -1;
    }
  }
  return reached;
}

using SaModel = std::function<std::vector<double>(double x1, double x2, double x3)>;

inline std::vector<double> defaultSaModel(double x1, double x2, double x3) {
  return {x1 + 2.0 * x2 + 0.1 * x3, 3.0 * x2 - x3 + 0.5 * x1, x1 * x3 + 0.2 * x2};
}

// A study of the design with outputs y1, y2, y3 of the model and `selected` names selected.
inline std::unique_ptr<Configuration> makeSaStudy(SaDesign design,
                                                  std::vector<std::string> selected = {"y1", "y2"},
                                                  const SaModel& model = defaultSaModel,
                                                  int standardRuns = 60) {
  resetUniformRandomForTesting();
  auto study = std::make_unique<Configuration>();
  PrepConfiguration& prep = study->getPrep();
  addSaFactors(prep.getFactors(), design == SaDesign::Standard);
  std::unique_ptr<SamplingMethod> method;
  switch (design) {
    case SaDesign::Standard: {
      auto random = std::make_unique<RandomSampling>();
      random->setExecutions(standardRuns);
      random->setSeed(7);
      method = std::move(random);
      break;
    }
    case SaDesign::FastClassic:
    case SaDesign::FastExtended:
    case SaDesign::FastGroups: {
      auto fast = std::make_unique<FastSampling>();
      if (design == SaDesign::FastClassic) {
        fast->setMode(0);
        fast->setExecutions(1000);
      } else if (design == SaDesign::FastExtended) {
        fast->setMode(1);
        fast->setExecutions(3 * 600);
      } else {
        fast->setMode(2);
        fast->addGroup("G12");
        fast->addGroupMember("G12", "x1");
        fast->addGroupMember("G12", "x2");
        fast->setExecutions(2 * 600);
      }
      method = std::move(fast);
      break;
    }
    case SaDesign::RepLatin: {
      auto latin = std::make_unique<RepLatinSampling>();
      latin->setBaseDesignSize(200);
      latin->setReplications(4);
      latin->setExecutions(800);
      method = std::move(latin);
      break;
    }
  }
  prep.setSamplingMethod(method.get());
  EXPECT_EQ(generateSample(prep), 100) << prep.getErrorText();

  // Model values: column 1 is k, columns 0, 2, 3 are x1, x2, x3.
  RunResults runs;
  runs.setVariableNames({"y1", "y2", "y3"});
  runs.setTimeMode(TimeMode::None);
  const SampleValues& samples = prep.getSamples();
  std::vector<double> line(static_cast<std::size_t>(samples.getColumnCount()));
  for (int i = 0; i < samples.getLineCount(); ++i) {
    samples.getLine(i, line.data());
    const std::vector<double> y = model(line[0], line[2], line[3]);
    runs.beginRun();
    runs.addTimePoint(0.0, y);
  }
  EXPECT_EQ(runs.finish(), 1);
  // The three sections installed as a Monte Carlo run leaves them (present in the project file).
  const PrepConfiguration prepSection(prep);
  study->setPrep(prepSection);
  ModelLink model;
  model.installResults(std::move(runs));
  EXPECT_EQ(study->setModel(model), 1);
  SpopConfiguration spop;
  spop.setVariables({"y1", "y2", "y3"});
  for (const std::string& name : selected) spop.addSelected(name);
  study->setSpop(spop);
  return study;
}

// A result whose values a test chooses: value `at` of entry `e` (the block of output o starts at
// o times the values per output of the class).
template <class Result>
class ChosenResult : public Result {
 public:
  explicit ChosenResult(const Result& computed) : Result(computed) {}
  void setValue(int e, std::size_t at, double v) { this->entries_[static_cast<std::size_t>(e)].values.at(at) = v; }
  void setType(int e, int type) { this->entries_[static_cast<std::size_t>(e)].factorType = type; }
};

// A standard result whose values a test chooses.
class ChosenStandardResult : public StandardResult {
 public:
  explicit ChosenStandardResult(const StandardResult& computed) : StandardResult(computed) {}
  // Value `part` (0 measure, 1 rank, 2 flag) of measure `kind` of factor `f` for output `o`.
  void set(int f, int o, int kind, int part, double v) {
    entries_[static_cast<std::size_t>(f)].values[static_cast<std::size_t>(o * kValuesPerOutput + part * kMeasures + kind)] = v;
  }
  void setType(int f, int type) { entries_[static_cast<std::size_t>(f)].factorType = type; }
};

}  // namespace pyxtar::testing
