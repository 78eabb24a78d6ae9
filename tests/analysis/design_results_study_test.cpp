// The design results computed from a whole study: the pre-processor configuration generates the
// sample with its design, the model runs over the factor values, and each result reads the
// design's data through the configuration.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>

#include "analysis/fast_result.h"
#include "analysis/importance_result.h"
#include "analysis/morris_result.h"
#include "analysis/sobol_result.h"
#include "analysis/standard_result.h"
#include "numerics/random.h"
#include "prep/factor.h"
#include "prep/factor_beta.h"
#include "prep/factor_list.h"
#include "prep/factor_uniform.h"
#include "prep/fast_sampling.h"
#include "prep/morris_sampling.h"
#include "prep/prep_configuration.h"
#include "prep/rep_latin_sampling.h"
#include "prep/sobol_sampling.h"
#include "tests/analysis/design_models.h"

namespace pyxtar {
namespace {

// x1, a constant k = 2, x2, x3: Uniform factors on (-pi, pi).
void addStudyFactors(FactorList& list) {
  const double pi = std::numbers::pi;
  for (const char* name : {"x1", "k", "x2", "x3"}) {
    // Only "k" becomes a Constant factor, so the list is x1, k, x2, x3 and every result below must
    // leave position 1 to the constant.
    std::unique_ptr<Factor> factor = createFactor(std::string(name) == "k" ? "Constant" : "Uniform");
    ASSERT_TRUE(factor);
    factor->setName(name);
    if (auto* uniform = dynamic_cast<UniformFactor*>(factor.get())) {
      // Each Uniform factor gets the interval (-pi, pi), the domain of the Ishigami function;
      // setBounds answers 1 when it takes the bounds.
      ASSERT_EQ(uniform->getInterval(0)->setBounds(-pi, pi), 1);
    }
    // The value 2 is what runModel checks in column 1 of every run.
    if (auto* constant = dynamic_cast<ConstantFactor*>(factor.get())) constant->setValue(2.0);
    ASSERT_EQ(list.addFactor(std::move(factor)), 1);
  }
  // The factors stay independent, as the analytic indices in design_models.h assume.
  list.setCorrelationMethod(kNoCorrelation);
}

int generate(PrepConfiguration& prep) {
  if (!prep.prepareGeneration()) return -1;
  int reached = 0;
  // generateStep is asked for the targets 1, 2, ... 100 in turn and answers the one it reached.
  // The loop ends once 100 is reached, so this function answers 100 only for a complete
  // generation.
  for (int target = 1; target <= 100 && reached < 100; ++target) {
    reached = prep.generateStep(target);
    // A negative answer is a failure: the generation is cancelled before -1 is returned, and
    // install then shows prep's error text.
    if (reached < 0) {
      prep.cancelGeneration();
      return -1;
    }
  }
  return reached;
}

// The model over every run of the study: y(x1, x2, x3) of the factor values (column 1 is k).
SampleValues runModel(PrepConfiguration& prep, const std::function<double(double, double, double)>& model) {
  const SampleValues& samples = prep.getSamples();
  std::vector<double> y;
  // The buffer holds one value per sample column, the constant's included, so getLine can fill a
  // whole run.
  std::vector<double> line(static_cast<std::size_t>(samples.getColumnCount()));
  for (int i = 0; i < samples.getLineCount(); ++i) {
    samples.getLine(i, line.data());
    // Every run must carry the constant unchanged; a design that varied it would fail here.
    EXPECT_EQ(line[1], 2.0);
    y.push_back(model(line[0], line[2], line[3]));
  }
  return testing::outputColumn(y);
}

// The three-factor function of design_models.h taken on x directly, with a = 7 and b = 0.1. Its
// indices are kThreeFactorFirst and kThreeFactorTotal.
double ishigami(double x1, double x2, double x3) {
  return std::sin(x1) + 7.0 * std::sin(x2) * std::sin(x2) + 0.1 * std::pow(x3, 4) * std::sin(x1);
}

class DesignStudy : public ::testing::Test {
 protected:
  void SetUp() override {
    resetUniformRandomForTesting();
    addStudyFactors(prep.getFactors());
  }
  // prep gets a pointer to a design that the test keeps, and must then generate that design
  // completely.
  void install(SamplingMethod& method) {
    prep.setSamplingMethod(&method);
    ASSERT_EQ(generate(prep), 100) << prep.getErrorText();
  }

  // The study under test, given its four factors again in each test's SetUp.
  PrepConfiguration prep;
};

TEST_F(DesignStudy, SobolCheapDesign) {
  SobolSampling design;
  design.setDesignKind(1);
  design.setBaseSize(4096);
  design.setExecutions(4096 * 8);
  install(design);
  SampleValues outputs = runModel(prep, ishigami);
  SobolResult result;
  result.setOutputCount(1);
  // compute reads the design's data through prep and the outputs from the single model column.
  ASSERT_EQ(result.compute(&prep, &outputs), 1) << result.getErrorText();
  double first[4], total[4];
  // Both arrays take one value per factor, the constant included, so four values each.
  ASSERT_EQ(result.getFirstOrderAll(0, first), 1);
  ASSERT_EQ(result.getTotalOrderNormal(0, total), 1);
  // Maps the analytic indices of x1, x2 and x3 to factor positions 0, 2 and 3, skipping k at 1.
  const int stochastic[3] = {0, 2, 3};
  for (int s = 0; s < 3; ++s) {
    EXPECT_NEAR(first[stochastic[s]], testing::kThreeFactorFirst[s], 0.03) << s;
    EXPECT_NEAR(total[stochastic[s]], testing::kThreeFactorTotal[s], 0.03) << s;
  }
  // The constant gets an index of exactly 0 and an entry marked as constant.
  EXPECT_EQ(first[1], 0.0);
  EXPECT_EQ(result.getEntry(1)->factorType, kConstantEntry);
}

TEST_F(DesignStudy, SobolFullDesign) {
  SobolSampling design;
  design.setDesignKind(3);
  design.setBaseSize(2048);
  design.setOrder(2);
  design.setExecutions(2048 * 8);
  install(design);
  SampleValues outputs = runModel(prep, ishigami);
  SobolResult result;
  ASSERT_EQ(result.compute(&prep, &outputs), 1) << result.getErrorText();
  // With order 2 there are six entries: the three stochastic factors (k has none) and their three
  // pairs.
  ASSERT_EQ(result.getEntryCount(), 6);
  EXPECT_EQ(result.getEntry(4)->name, "x1,x3");
  double first[6];
  ASSERT_EQ(result.getFirstOrder(0, first), 1);
  EXPECT_NEAR(first[0], 0.3139, 0.03);
  EXPECT_NEAR(first[1], 0.4424, 0.03);
  // first[1] is x2 here because k has no entry. The pair x1,x3 at entry 4 carries 0.2437, the
  // whole total index of x3, since x3 acts only through its product with sin x1.
  EXPECT_NEAR(first[4], 0.2437, 0.03);
}

TEST_F(DesignStudy, FastExtendedDesign) {
  FastSampling design;
  design.setMode(1);
  // 3 * 3000 gives each of the three stochastic factors a unit of 3000 rows. getUnitCount still
  // counts four units, the constant's included.
  design.setExecutions(3 * 3000);
  install(design);
  SampleValues outputs = runModel(prep, ishigami);
  FastResult result;
  ASSERT_EQ(result.compute(&prep, &outputs), 1) << result.getErrorText();
  ASSERT_EQ(result.getUnitCount(), 4);
  double first[4], total[4];
  ASSERT_EQ(result.getFirstOrder(0, first), 1);
  ASSERT_EQ(result.getTotalOrder(0, total), 1);
  const int stochastic[3] = {0, 2, 3};
  for (int s = 0; s < 3; ++s) {
    EXPECT_NEAR(first[stochastic[s]], testing::kThreeFactorFirst[s], 0.03) << s;
    EXPECT_NEAR(total[stochastic[s]], testing::kThreeFactorTotal[s], 0.03) << s;
  }
  EXPECT_EQ(first[1], 0.0);
}

TEST_F(DesignStudy, FastClassicDesign) {
  FastSampling design;
  design.setMode(0);
  // The classic design is one curve of 1000 runs shared by all factors; only first order is
  // checked, since that design leaves total order at 0.
  design.setExecutions(1000);
  install(design);
  SampleValues outputs = runModel(prep, ishigami);
  FastResult result;
  ASSERT_EQ(result.compute(&prep, &outputs), 1) << result.getErrorText();
  double first[4];
  ASSERT_EQ(result.getFirstOrder(0, first), 1);
  const int stochastic[3] = {0, 2, 3};
  for (int s = 0; s < 3; ++s) EXPECT_NEAR(first[stochastic[s]], testing::kThreeFactorFirst[s], 0.03) << s;
}

TEST_F(DesignStudy, MorrisDesignOnALinearModel) {
  MorrisSampling design;
  design.setLevels(5);
  design.setTrajectories(10);
  // Each of the 10 trajectories has 4 points, one more than the 3 stochastic factors.
  design.setExecutions(10 * 4);
  install(design);
  SampleValues outputs = runModel(prep, [](double x1, double x2, double x3) { return 3.0 * x1 - 0.5 * x2 + 0.0 * x3; });
  MorrisResult result;
  ASSERT_EQ(result.compute(&prep, &outputs), 1) << result.getErrorText();
  double mu[4], sigma[4];
  ASSERT_EQ(result.getMu(0, mu), 1);
  ASSERT_EQ(result.getSigma(0, sigma), 1);
  // The factors span 2 pi: the effect per unit of the design's probability scale is 2 pi |c|.
  const double span = 2.0 * std::numbers::pi;
  EXPECT_NEAR(mu[0], 3.0 * span, 1e-3);
  // x2's coefficient is -0.5, yet mu[2] is expected at +0.5 * span, so mu is taken over the
  // magnitudes of the effects.
  EXPECT_NEAR(mu[2], 0.5 * span, 1e-3);
  EXPECT_NEAR(mu[3], 0.0, 1e-9);
  // The constant gets exactly 0.
  EXPECT_EQ(mu[1], 0.0);
  // A linear model has the same effect at every step of a factor, so the spread sigma is near 0.
  for (int i : {0, 2, 3}) EXPECT_NEAR(sigma[i], 0.0, 1e-3) << i;
}

TEST_F(DesignStudy, ReplicatedLatinImportanceMeasures) {
  RepLatinSampling design;
  design.setBaseDesignSize(2000);
  design.setReplications(8);
  // Eight replications of a 2000-point Latin hypercube, 16000 runs in all; the importance values
  // are compared with the first-order indices.
  design.setExecutions(2000 * 8);
  install(design);
  SampleValues outputs = runModel(prep, ishigami);
  ImportanceResult result;
  ASSERT_EQ(result.compute(&prep, &outputs), 1) << result.getErrorText();
  double values[4];
  ASSERT_EQ(result.getValues(0, values), 1);
  const int stochastic[3] = {0, 2, 3};
  for (int s = 0; s < 3; ++s) EXPECT_NEAR(values[stochastic[s]], testing::kThreeFactorFirst[s], 0.03) << s;
  EXPECT_EQ(values[1], 0.0);
}

TEST_F(DesignStudy, ReplicatedLatinImportanceOfTheGFunction) {
  const testing::GFunction g{{0.0, 1.0, 9.0}};
  RepLatinSampling design;
  design.setBaseDesignSize(2000);
  design.setReplications(8);
  design.setExecutions(2000 * 8);
  install(design);
  // The factors run over (-pi, pi); the g-function wants U(0, 1).
  const double pi = std::numbers::pi;
  SampleValues outputs = runModel(prep, [&](double x1, double x2, double x3) {
    // Maps each factor from (-pi, pi) to (0, 1): -pi goes to 0, 0 to 0.5 and pi to 1.
    const double u[3] = {(x1 + pi) / (2 * pi), (x2 + pi) / (2 * pi), (x3 + pi) / (2 * pi)};
    return g(u);
  });
  ImportanceResult result;
  ASSERT_EQ(result.compute(&prep, &outputs), 1) << result.getErrorText();
  double values[4];
  ASSERT_EQ(result.getValues(0, values), 1);
  const int stochastic[3] = {0, 2, 3};
  // With a = 0, 1, 9 the partial variances are 1/3, 1/12 and 1/300, and V is about 0.449. The
  // expected indices are therefore about 0.742, 0.185 and 0.0074.
  for (std::size_t s = 0; s < 3; ++s) EXPECT_NEAR(values[stochastic[s]], g.first(s), 0.03) << s;
}

TEST_F(DesignStudy, ResultsRefuseAnotherDesign) {
  SobolSampling design;
  design.setDesignKind(1);
  design.setBaseSize(8);
  design.setExecutions(64);
  install(design);
  SampleValues outputs = runModel(prep, ishigami);
  MorrisResult morris;
  FastResult fast;
  ImportanceResult importance;
  // On a Sobol' sample each result of another design answers 0, keeps an error text other than "No
  // errors" and is not computed.
  EXPECT_EQ(morris.compute(&prep, &outputs), 0);
  EXPECT_EQ(fast.compute(&prep, &outputs), 0);
  EXPECT_EQ(importance.compute(&prep, &outputs), 0);
  for (const SaResult* r : std::initializer_list<const SaResult*>{&morris, &fast, &importance}) {
    EXPECT_NE(r->getErrorText(), "No errors");
    EXPECT_EQ(r->isComputed(), 0);
  }
  SobolResult sobol;
  // Without outputs even the matching result fails; with them it succeeds on the same prep.
  EXPECT_EQ(sobol.compute(&prep, nullptr), 0);
  EXPECT_EQ(sobol.compute(&prep, &outputs), 1);
}

// An output value that is not a finite number (a derived output such as log or sqrt outside its
// domain) makes every index of its output meaningless: each design result refuses it and names
// the run and the output, as the standard result does.
TEST_F(DesignStudy, AnOutputThatIsNotAFiniteNumberStopsEveryDesignResult) {
  struct Design {
    const char* name;
    std::function<std::unique_ptr<SamplingMethod>()> method;
    std::function<std::unique_ptr<SaResult>()> result;
  };
  // One small design per result type, since only the refusal is checked here.
  const Design designs[] = {
      {"Sobol",
       [] {
         auto d = std::make_unique<SobolSampling>();
         d->setDesignKind(1);
         d->setBaseSize(8);
         d->setExecutions(64);
         return std::unique_ptr<SamplingMethod>(std::move(d));
       },
       [] { return std::unique_ptr<SaResult>(std::make_unique<SobolResult>()); }},
      {"FAST classic",
       [] {
         auto d = std::make_unique<FastSampling>();
         d->setMode(0);
         d->setExecutions(1000);
         return std::unique_ptr<SamplingMethod>(std::move(d));
       },
       [] { return std::unique_ptr<SaResult>(std::make_unique<FastResult>()); }},
      {"FAST extended",
       [] {
         auto d = std::make_unique<FastSampling>();
         d->setMode(1);
         d->setExecutions(3 * 600);
         return std::unique_ptr<SamplingMethod>(std::move(d));
       },
       [] { return std::unique_ptr<SaResult>(std::make_unique<FastResult>()); }},
      {"Morris",
       [] {
         auto d = std::make_unique<MorrisSampling>();
         d->setLevels(5);
         d->setTrajectories(10);
         d->setExecutions(10 * 4);
         return std::unique_ptr<SamplingMethod>(std::move(d));
       },
       [] { return std::unique_ptr<SaResult>(std::make_unique<MorrisResult>()); }},
      {"replicated Latin hypercube",
       [] {
         auto d = std::make_unique<RepLatinSampling>();
         d->setBaseDesignSize(200);
         d->setReplications(4);
         d->setExecutions(800);
         return std::unique_ptr<SamplingMethod>(std::move(d));
       },
       [] { return std::unique_ptr<SaResult>(std::make_unique<ImportanceResult>()); }},
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Design& design : designs) {
    // Each design gets its own method object, and install generates its sample anew.
    std::unique_ptr<SamplingMethod> method = design.method();
    install(*method);
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), inf, -inf}) {
      SCOPED_TRACE(std::string(design.name) + " " + std::to_string(bad));
      // run is declared inside the loop over the bad values, so each model pass counts from 0.
      // Index 6 is the seventh run, which the message calls run 7.
      int run = 0;
      SampleValues outputs = runModel(prep, [&](double x1, double x2, double x3) {
        return run++ == 6 ? bad : ishigami(x1, x2, x3);
      });
      std::unique_ptr<SaResult> result = design.result();
      result->setOutputCount(1);
      EXPECT_EQ(result->compute(&prep, &outputs), 0);
      // Runs and outputs are numbered from 1, and the text is the same for NaN, +inf and -inf.
      EXPECT_EQ(result->getErrorText(), "Run 7 holds a value of output 1 that is not a finite number.");
      EXPECT_EQ(result->isComputed(), 0);
    }
  }
}

}  // namespace
}  // namespace pyxtar
