// The whole chain on the demo configurations, headless: the installation rewrites the demos, the
// controller loads each one as the main window's demo entry does, generates the sample, runs the
// demo program as a real child process (LevelE: reads its stored results), and the post-processor
// computes the demo's sensitivity result and the uncertainty statistics, which are compared with
// the analytic values of the test functions.
//
// Tolerances are a few standard errors of the estimators at the demos' sample sizes (Tremont:
// Sobol' base 1024; g-function: Sobol' base 512 or extended FAST with 520 rows per factor).
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/fast_result.h"
#include "analysis/sobol_result.h"
#include "analysis/standard_result.h"
#include "analysis/ua_results.h"
#include "prep/sobol_sampling.h"
#include "resources/tools/level_e_model.h"
#include "study/demo_install.h"
#include "study/main_controller.h"
#include "tests/analysis/design_models.h"
#include "demo_copy.h"
#include "scripted_study_ui.h"
#include "study_fixture.h"

namespace pyxtar {
namespace {

using testing::GFunction;
using testing::ScriptedStudyUi;
using testing::StudyTest;

const GFunction kQuillon[4] = {
    {{0, 0, 0, 0, 0, 0, 0, 0}},
    {{99, 99, 99, 99, 99, 99, 99, 99}},
    {{0, 1, 4.5, 9, 99, 99, 99, 99}},
    {{99, 0, 9, 0, 99, 4.5, 1, 99}},
};

constexpr int kQuillon0BaseSize = 8192;

class DemoChainTest : public StudyTest {
 protected:
  void SetUp() override {
    StudyTest::SetUp();
    main_ = file("installation");
    ASSERT_NO_FATAL_FAILURE(testing::installDemoCopy(main_, {}, true));
    controller_ = std::make_unique<MainController>(ui_, main_);
  }

  Configuration& study() { return controller_->getConfiguration(); }

  // The demo entry of the main window: load, demo mode, Monte Carlo layout.
  void enterDemo(const std::string& name) {
    ASSERT_EQ(controller_->loadAnalysisFile(demoFilePath(main_, name)), 1) << name;
    controller_->setDemoMode(1);
    controller_->setMonteCarloMode(1);
    ASSERT_EQ(controller_->isReadyToRun(), 1);
    ASSERT_EQ(study().getPrep().getSamples().getLineCount(), study().getModel().getRunCount());
  }

  // The demo's stored results are those of its program over its stored sample: run it again
  // without generating and compare.
  void expectStoredResultsReproduced() {
    const std::vector<double> stored = testing::modelValues(study().getModel());
    ASSERT_EQ(controller_->runMonteCarlo(1), 1) << ::testing::PrintToString(ui_.messages());
    EXPECT_EQ(testing::modelValues(study().getModel()), stored);
  }

  // A new sample, the program over it; the post-processor section is fresh.
  void runWithNewSample() {
    ASSERT_EQ(controller_->runMonteCarlo(0), 1) << ::testing::PrintToString(ui_.messages());
    EXPECT_TRUE(ui_.messages().empty()) << ::testing::PrintToString(ui_.messages());
    ASSERT_EQ(study().hasSpop(), 1);
    ASSERT_EQ(study().getPrep().getSamples().getLineCount(), study().getModel().getRunCount());
  }

  // What the post-processor windows do: the output matrix of the selected names, then the
  // sensitivity result and the uncertainty statistics.
  SaResult& analyse(const std::vector<std::string>& names) {
    ui_.postProcessorAction = [&](Configuration& opened) {
      SpopConfiguration& spop = opened.getSpop();
      for (const auto& n : names) spop.addSelected(n);
      ASSERT_EQ(opened.getModel().computeSelectedOutputs(static_cast<int>(names.size()), names,
                                                         outputs_),
                1)
          << opened.getModel().getErrorText();
      SaResult* result = spop.getResult();
      ASSERT_NE(result, nullptr);
      result->setOutputCount(static_cast<int>(names.size()));
      ASSERT_EQ(result->compute(&opened.getPrep(), &outputs_), 1) << result->getErrorText();
      spop.setModified(0);
      spop.getUaResults().compute(names, outputs_);
    };
    EXPECT_EQ(controller_->analyse(), 1);
    EXPECT_TRUE(ui_.logged("post-processor demo=1"));
    SaResult* result = study().getSpop().getResult();
    if (result == nullptr) {
      ADD_FAILURE() << "no sensitivity result";
      static StandardResult none;
      return none;
    }
    EXPECT_EQ(result->isComputed(), 1);
    return *result;
  }

  const UaResults& ua() { return study().getSpop().getUaResults(); }

  std::string main_;
  ScriptedStudyUi ui_;
  std::unique_ptr<MainController> controller_;
  SampleValues outputs_;
};

TEST_F(DemoChainTest, TremontIndicesAndMomentsMatchTheAnalyticValues) {
  enterDemo("Tremont");
  EXPECT_EQ(study().getPrep().getMethod()->getMethodCode(), kSobolSampling);
  EXPECT_EQ(study().getModel().getExecutable(), main_ + "/bin/Tremont");
  expectStoredResultsReproduced();
  runWithNewSample();
  auto& sobol = dynamic_cast<SobolResult&>(analyse({"Tremont"}));
  double first[3], total[3];
  ASSERT_EQ(sobol.getFirstOrderAll(0, first), 1);
  ASSERT_EQ(sobol.getTotalOrderNormal(0, total), 1);
  const double expectedFirst[3] = {0.3139, 0.4424, 0.0};
  const double expectedTotal[3] = {0.5576, 0.4424, 0.2437};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(first[i], expectedFirst[i], 0.06) << "S" << i + 1;
    EXPECT_NEAR(total[i], expectedTotal[i], 0.06) << "ST" << i + 1;
  }
  EXPECT_NEAR(ua().getMean(0), 3.5, 0.2);
  const double sd = ua().getStd(0);
  EXPECT_NEAR(sd * sd, 13.8446, 0.8);
}

TEST_F(DemoChainTest, InternalModelOfTheSameFunctionMatchesTheProgram) {
  enterDemo("Tremont");
  runWithNewSample();
  const std::vector<double> external = testing::modelValues(study().getModel());

  ModelLink model(study().getModel());
  auto internal = std::make_unique<InternalModel>();
  internal->setName("Tremont");
  for (const char* x : {"x1", "x2", "x3"}) ASSERT_EQ(internal->addFactor(x), 1);
  ASSERT_EQ(internal->addExpression(0, "Tremont",
                                    "sin(x1) + 7 * sin(x2) * sin(x2) + 0.1 * x3 * x3 * x3 * x3 * "
                                    "sin(x1)",
                                    1),
            1)
      << internal->getErrorText();
  model.setInternalModel(std::move(internal));
  study().setModel(model);
  ASSERT_EQ(controller_->runMonteCarlo(1), 1) << ::testing::PrintToString(ui_.messages());
  const std::vector<double> computed = testing::modelValues(study().getModel());
  ASSERT_EQ(computed.size(), external.size());
  // The program writes 6 significant digits.
  for (std::size_t r = 0; r < computed.size(); ++r)
    ASSERT_NEAR(computed[r], external[r], 5e-6 * std::max(1.0, std::abs(computed[r]))) << r;
  EXPECT_EQ(study().getSpop().getRecord(0)->name, "Tremont");
}

TEST_F(DemoChainTest, LinearRegressionExplainsEverything) {
  enterDemo("Linear");
  EXPECT_EQ(study().getPrep().getMethod()->getMethodCode(), kLatinSampling);
  expectStoredResultsReproduced();
  runWithNewSample();
  auto& standard = dynamic_cast<StandardResult&>(analyse({"Sum"}));
  double raw = 0.0, ranks = 0.0;
  ASSERT_EQ(standard.getDetermination(0, &raw, &ranks), 1);
  EXPECT_NEAR(raw, 1.0, 1e-9);
  // y = x1 + x2 + x3: every regression coefficient is 1, so SRC_i = s(x_i) / s(y) over the
  // sample, and with x_i ~ U(-w_i, w_i), w = 1, 2, 4, about w_i / sqrt(1 + 4 + 16).
  const SampleValues& samples = study().getPrep().getSamples();
  const int n = samples.getLineCount();
  double sum[4] = {}, square[4] = {};
  for (int r = 0; r < n; ++r) {
    double v[4];
    ASSERT_EQ(samples.getLine(r, v), 1);
    ASSERT_EQ(outputs_.getElement(r, 0, v[3]), 1);
    for (int c = 0; c < 4; ++c) {
      sum[c] += v[c];
      square[c] += v[c] * v[c];
    }
  }
  auto deviation = [&](int c) { return std::sqrt(square[c] / n - (sum[c] / n) * (sum[c] / n)); };
  double src[3];
  ASSERT_EQ(standard.getSrc(0, src), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(src[i], deviation(i) / deviation(3), 1e-4) << "SRC" << i + 1;
    EXPECT_NEAR(src[i], std::pow(2.0, i) / std::sqrt(21.0), 0.03) << "SRC" << i + 1;
  }
  EXPECT_NEAR(ua().getMean(0), 0.0, 0.05);
  EXPECT_NEAR(ua().getStd(0), std::sqrt(21.0 / 3.0), 0.05);
}

TEST_F(DemoChainTest, GFunctionIndicesFollowTheCoefficients) {
  for (int variant = 0; variant < 4; ++variant) {
    SCOPED_TRACE("Quillon" + std::to_string(variant));
    enterDemo("Quillon" + std::to_string(variant));
    expectStoredResultsReproduced();
    if (variant == 0) {
      // All coefficients 0: a product of eight equally strong factors with outputs up to 2^8,
      // whose estimators need many more runs than the demo's sample holds (what the demo shows).
      // The user raises the base size in the Sobol' window.
      PrepConfiguration prep(study().getPrep());
      auto* sobol = dynamic_cast<SobolSampling*>(prep.getMethod());
      ASSERT_NE(sobol, nullptr);
      sobol->setBaseSize(kQuillon0BaseSize);
      sobol->setExecutions(static_cast<int>(sobol->layoutRows(8)));
      study().setPrep(prep);
    }
    runWithNewSample();
    const GFunction& g = kQuillon[variant];
    double first[8] = {}, total[8] = {};
    SaResult& result = analyse({"SobolOut" + std::to_string(variant)});
    if (variant % 2 == 0) {
      auto& sobol = dynamic_cast<SobolResult&>(result);
      ASSERT_EQ(sobol.getFirstOrderAll(0, first), 1);
      ASSERT_EQ(sobol.getTotalOrderNormal(0, total), 1);
    } else {
      auto& fast = dynamic_cast<FastResult&>(result);
      ASSERT_EQ(fast.getFirstOrder(0, first), 1);
      ASSERT_EQ(fast.getTotalOrder(0, total), 1);
    }
    for (std::size_t i = 0; i < 8; ++i) {
      EXPECT_NEAR(first[i], g.first(i), 0.06) << "S" << i + 1;
      EXPECT_NEAR(total[i], g.total(i), 0.08) << "ST" << i + 1;
    }
    // E y = 1, Var y = prod(1 + V_i) - 1.
    EXPECT_NEAR(ua().getMean(0), 1.0, 0.05);
    const double sd = ua().getStd(0);
    EXPECT_NEAR(sd * sd / g.variance(), 1.0, 0.15);
    ui_.log.clear();
    outputs_ = SampleValues();
  }
}

TEST_F(DemoChainTest, LevelECarriesItsTimeSeriesResults) {
  enterDemo("LevelE");
  const ModelLink& model = study().getModel();
  EXPECT_EQ(model.getTimeMode(), TimeMode::Shared);
  EXPECT_EQ(model.getVariableNames(), demo::levelEOutputNames());
  EXPECT_EQ(model.getKind(), ModelKind::OutputFile);
  EXPECT_EQ(model.getOutputFile(), main_ + "/Demo/LevelE.dat");

  // The stored results are the documented model over the stored sample.
  const SampleValues& samples = study().getPrep().getSamples();
  std::vector<double> peak(static_cast<std::size_t>(samples.getLineCount()), 0.0);
  std::vector<double> line(6), values;
  for (int r = 0; r < samples.getLineCount(); ++r) {
    ASSERT_EQ(samples.getLine(r, line.data()), 1);
    const demo::LevelEFactors factors = demo::levelEFactorsFromLine(line.data());
    ASSERT_EQ(study().getModel().getResults().readRun(r, values), 1);
    ASSERT_EQ(values.size(), 3u * demo::kLevelETimeCount);
    for (int j = 0; j < demo::kLevelETimeCount; ++j) {
      const auto doses = demo::levelEDoses(factors, demo::levelETime(j));
      for (int v = 0; v < 3; ++v)
        ASSERT_NEAR(values[3 * j + v], doses[v], 1e-6 * std::abs(doses[v]) + 1e-300) << r;
      peak[r] = std::max(peak[r], doses[2]);
    }
  }

  // Analysed as stored: the peak of the total dose over time.
  auto& standard = dynamic_cast<StandardResult&>(analyse({"Total[max]"}));
  EXPECT_EQ(standard.isComputed(), 1);
  double mean = 0.0;
  for (double p : peak) mean += p / static_cast<double>(peak.size());
  EXPECT_NEAR(ua().getMean(0), mean, 1e-6 * mean);

  // Starting reads the model output file again (model kind 2): the same results.
  const std::vector<double> stored = testing::modelValues(study().getModel());
  ASSERT_EQ(controller_->runMonteCarlo(1), 1) << ::testing::PrintToString(ui_.messages());
  EXPECT_EQ(testing::modelValues(study().getModel()), stored);
}

}  // namespace
}  // namespace pyxtar
