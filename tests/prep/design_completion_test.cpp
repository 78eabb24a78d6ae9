// Large designs end complete. A design reports 50 only once its last value is in place; single
// precision holds every progress within 2^-19 of 50 as 50, so the sizes below are the smallest at
// which a design's last unit falls there: 50 * 2^19 units for a design whose progress runs from 0
// to 50, 25 * 2^19 or 40 * 2^19 for a closing phase of 25 or 40 points, 5 * 2^19 for the Latin
// design's closing phase of 5 points (constants and dependent factors, 45 to 50).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "prep/factor.h"
#include "prep/factor_beta.h"
#include "prep/factor_list.h"
#include "prep/fast_sampling.h"
#include "prep/latin_sampling.h"
#include "prep/lptau_sampling.h"
#include "prep/morris_sampling.h"
#include "prep/prep_configuration.h"
#include "prep/random_sampling.h"
#include "prep/rep_latin_sampling.h"
#include "prep/sample_values.h"
#include "prep/sobol_sampling.h"

namespace pyxtar {
namespace {

constexpr int kUnits = 50 << 19;  // 26214400
constexpr double kConstant = 7.0;

void addUniform(FactorList& list, const std::string& name) {
  std::unique_ptr<Factor> factor = createFactor("Uniform");
  factor->setName(name);
  ASSERT_EQ(list.addFactor(std::move(factor)), 1);
}

void addConstant(FactorList& list, const std::string& name) {
  std::unique_ptr<Factor> factor = createFactor("Constant");
  factor->setName(name);
  static_cast<ConstantFactor*>(factor.get())->setValue(kConstant);
  ASSERT_EQ(list.addFactor(std::move(factor)), 1);
}

struct Case {
  const char* name;
  int uniforms;       // Uniform factors u0, u1, ...
  bool constant;      // and a Constant factor c last
  int correlation;    // correlation method of the list
  std::function<std::unique_ptr<SamplingMethod>()> design;
  int rows;           // the rows the design makes
  int replicate = 0;  // runs of a replicate of the base design; 0 for other designs
};

void PrintTo(const Case& test, std::ostream* out) { *out << test.name; }

std::unique_ptr<SamplingMethod> withExecutions(std::unique_ptr<SamplingMethod> design, int rows) {
  design->setExecutions(rows);
  return design;
}

std::unique_ptr<SamplingMethod> sobol(int base, int rows) {
  auto design = std::make_unique<SobolSampling>();
  design->setDesignKind(1);
  design->setBaseSize(base);
  design->setExecutions(rows);
  return design;
}

std::unique_ptr<SamplingMethod> morris(int trajectories, int rows) {
  auto design = std::make_unique<MorrisSampling>();
  design->setLevels(4);
  design->setTrajectories(trajectories);
  design->setExecutions(rows);
  return design;
}

std::unique_ptr<SamplingMethod> replicatedLatin(int base, int replications) {
  auto design = std::make_unique<RepLatinSampling>();
  design->setBaseDesignSize(base);
  design->setReplications(replications);
  design->setExecutions(base * replications);
  return design;
}

const Case kCases[] = {
    {"LatinWithAConstantClosing", 1, true, kNoCorrelation,
     [] { return withExecutions(std::make_unique<LatinSampling>(), (5 << 19) / 2); }, (5 << 19) / 2},
    {"RandomWithAConstantLast", 1, true, kNoCorrelation,
     [] { return withExecutions(std::make_unique<RandomSampling>(), kUnits / 2); }, kUnits / 2},
    {"RandomRanked", 8, false, kImanConover,
     [] { return withExecutions(std::make_unique<RandomSampling>(), (25 << 19) / 8); }, (25 << 19) / 8},
    {"ReplicatedLatin", 8, false, kNoCorrelation, [] { return replicatedLatin(5 << 10, 1 << 9); },
     (40 << 19) / 8, 5 << 10},
    {"LpTau", 1, false, kNoCorrelation,
     [] { return withExecutions(std::make_unique<LpTauSampling>(), kUnits); }, kUnits},
    {"SobolCheapDesign", 1, false, kNoCorrelation, [] { return sobol(kUnits / 4, kUnits); }, kUnits},
    {"Morris", 1, false, kNoCorrelation, [] { return morris(kUnits / 2, kUnits); }, kUnits},
    {"FastClassic", 2, false, kNoCorrelation,
     [] { return withExecutions(std::make_unique<FastSampling>(), kUnits); }, kUnits},
};

class DesignCompletion : public ::testing::TestWithParam<Case> {};

// Generated as the main window generates (targets 1, 2, ... 100, each asked once): the first half
// ends with the whole design at 50, and the sample holds every run, each Constant with its value.
TEST_P(DesignCompletion, TheFirstHalfEndsWithTheWholeDesign) {
  const Case& test = GetParam();
  PrepConfiguration prep;
  FactorList& list = prep.getFactors();
  for (int i = 0; i < test.uniforms; ++i) addUniform(list, "u" + std::to_string(i));
  if (test.constant) addConstant(list, "c");
  if (test.correlation == kImanConover) list.setCorrelation(0, 1, 0.5);
  list.setCorrelationMethod(test.correlation);
  const std::unique_ptr<SamplingMethod> design = test.design();
  prep.setSamplingMethod(design.get());
  ASSERT_EQ(prep.prepareGeneration(), 1) << prep.getErrorText();
  int percent = prep.generateStep(1);
  for (int step = 1; percent >= 0 && percent < 100;) {
    ++step;
    percent = prep.generateStep(step);
    if (step == 50) {
      EXPECT_EQ(percent, 50);
      EXPECT_EQ(prep.getSamples().getLineCount(), test.rows);
    }
  }
  ASSERT_EQ(percent, 100) << prep.getErrorText();
  const SampleValues& samples = prep.getSamples();
  ASSERT_EQ(samples.getLineCount(), test.rows);
  if (test.constant) {
    const double* values = samples.getColumnValues(test.uniforms);
    ASSERT_NE(values, nullptr);
    int others = 0;
    for (int i = 0; i < test.rows; ++i) others += values[i] != kConstant;
    EXPECT_EQ(others, 0);
  }
  // Every replicate pairs the values of the base design anew: in each column, the same values.
  for (int c = 0; test.replicate > 0 && c < samples.getColumnCount(); ++c) {
    const double* values = samples.getColumnValues(c);
    ASSERT_NE(values, nullptr);
    std::vector<double> base(values, values + test.replicate);
    std::sort(base.begin(), base.end());
    int differing = 0;
    for (int first = test.replicate; first < test.rows; first += test.replicate) {
      std::vector<double> replicate(values + first, values + first + test.replicate);
      std::sort(replicate.begin(), replicate.end());
      differing += replicate != base;
    }
    EXPECT_EQ(differing, 0) << "column " << c;
  }
}

INSTANTIATE_TEST_SUITE_P(Designs, DesignCompletion, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pyxtar
