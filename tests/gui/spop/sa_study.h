#pragma once
// Small studies of the sensitivity designs made with the engine: factors x1, k (Constant 2), x2,
// x3 (Uniform on 0..1) and, for the standard design, a Relation r = x1 + x2; the sample generated
// by the design, model values installed as the run results of y1, y2, y3, and selected names.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/sa_result.h"
#include "analysis/spop_configuration.h"
#include "analysis/standard_result.h"
#include "numerics/random.h"
#include "prep/factor.h"
#include "prep/factor_beta.h"
#include "prep/factor_list.h"
#include "prep/factor_uniform.h"
#include "prep/fast_sampling.h"
#include "prep/prep_configuration.h"
#include "prep/random_sampling.h"
#include "prep/relation_factor.h"
#include "prep/rep_latin_sampling.h"
#include "study/configuration.h"
#include "study/model_link.h"
#include "study/run_results.h"

namespace pyxtar::testing {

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
  study->getModel().installResults(std::move(runs));
  study->getSpop().setVariables({"y1", "y2", "y3"});
  for (const std::string& name : selected) study->getSpop().addSelected(name);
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
