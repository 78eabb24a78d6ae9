// The structured designs through the pre-processor section: made by their method codes,
// generated to 100 %, written into a sample file and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "numerics/random.h"
#include "platform/number_format.h"
#include "prep/factor_beta.h"
#include "prep/fast_sampling.h"
#include "prep/morris_sampling.h"
#include "prep/prep_configuration.h"
#include "prep/relation_factor.h"
#include "prep/rep_latin_sampling.h"
#include "prep/sobol_sampling.h"
#include "tests/prep/design_test_support.h"

namespace pyxtar {
namespace {

using design_test::addFactor;
using design_test::line;

// Calls prepareGeneration first, then asks for targets 1, 2, ... 100 in turn and stops once a step
// reports 100. It returns the last progress, or -1 when preparation fails or a step reports a
// negative value; in that case cancelGeneration is called before returning.
int driveConfiguration(PrepConfiguration& prep) {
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

// Writes the configuration through a stream set up with useClassicLocale, the same call made on
// the reading stream. The resulting text is the reference that a read-back and a copy must
// reproduce character for character.
std::string text(const PrepConfiguration& prep) {
  std::ostringstream out;
  useClassicLocale(out);
  prep.write(out);
  return out.str();
}

// Each structured design gets the same five factors: a Normal a and a Uniform b correlated at 0.5,
// a Constant k of 2.5, a Triangular t, and a Relation r. The design is sized, generated to 100,
// spot-checked line by line, then written, read back and copied.
TEST(DesignSampleFiles, EveryDesignGeneratesAndReadsBack) {
  for (int code : {kFastSampling, kLpTauSampling, kMorrisSampling, kRepLatinSampling,
                   kSobolSampling}) {
    SCOPED_TRACE("design " + std::to_string(code));
    // Resets the shared uniform generator, so each design starts from the same random state
    // whatever designs ran before it in the loop.
    resetUniformRandomForTesting();
    PrepConfiguration prep;
    FactorList& list = prep.getFactors();
    addFactor(list, "Normal", "a");
    addFactor(list, "Uniform", "b");
    addFactor(list, "Constant", "k", 2.5);
    addFactor(list, "Triangular", "t");
    addFactor(list, "Relation", "r");
    // The relation is the fifth factor (index 4) and names a, k and b, so column 4 must equal
    // column 0 plus 2.5 times column 1.
    ASSERT_EQ(static_cast<RelationFactor*>(list.getFactor(4))->setExpression("a + k * b"), 1);
    list.setCorrelation(0, 1, 0.5);
    list.setCorrelationMethod(1);

    std::string error;
    std::unique_ptr<SamplingMethod> design = createSamplingMethod(code, error);
    ASSERT_NE(design, nullptr) << error;
    EXPECT_EQ(design->getMethodCode(), code);
    int rows = 0;
    // Each branch sets the design's own parameters and the row count it is expected to produce;
    // the Fast design asks for 300 executions but is expected to end with 275.
    if (auto* fast = dynamic_cast<FastSampling*>(design.get())) {
      fast->setMode(2);
      fast->addGroup("at");
      fast->addGroupMember("at", "a");
      fast->addGroupMember("at", "t");
      fast->setExecutions(300);
      rows = 130 + 145;  // a group of 2 curves of 65, then b with w = 18
    } else if (auto* morris = dynamic_cast<MorrisSampling*>(design.get())) {
      morris->setLevels(4);
      morris->setTrajectories(5);
      rows = 20;
    } else if (auto* rep = dynamic_cast<RepLatinSampling*>(design.get())) {
      // 30 rows: a base design of 10 repeated in 3 replications.
      rep->setBaseDesignSize(10);
      rep->setReplications(3);
      for (const char* name : {"a", "b", "k", "t", "r"}) rep->insertEntry({name, 1}, 99);
      rows = 30;
    } else if (auto* sobol = dynamic_cast<SobolSampling*>(design.get())) {
      sobol->setDesignKind(1);
      sobol->setBaseSize(8);
      rows = 64;
    } else {
      // The remaining design, LpTau, simply produces the 50 rows it is given.
      rows = 50;
    }
    // The Fast design keeps its requested 300, and the check below expects getExecutions to read
    // 275 after generation; every other design is given exactly its expected row count.
    if (code != kFastSampling) design->setExecutions(rows);
    prep.setSamplingMethod(design.get());
    ASSERT_EQ(driveConfiguration(prep), 100) << prep.getErrorText();
    EXPECT_EQ(prep.getMethod()->getExecutions(), rows);
    ASSERT_EQ(prep.getSamples().getLineCount(), rows);
    EXPECT_EQ(prep.hasStatistics(), 1);
    // Every seventh line is checked: column 2 holds the constant, column 4 the relation to 1e-9,
    // and the Uniform b stays within [0, 1].
    for (int i = 0; i < rows; i += 7) {
      const std::vector<double> values = line(prep.getSamples(), i);
      EXPECT_EQ(values[2], 2.5);
      EXPECT_NEAR(values[4], values[0] + 2.5 * values[1], 1e-9);
      EXPECT_GE(values[1], 0.0);
      EXPECT_LE(values[1], 1.0);
    }

    // Reading the written text must restore the method code and executions, and writing the read
    // configuration must reproduce the same text.
    const std::string written = text(prep);
    std::istringstream in(written);
    useClassicLocale(in);
    PrepConfiguration read;
    read.read(in);
    ASSERT_FALSE(in.fail());
    ASSERT_NE(read.getMethod(), nullptr);
    EXPECT_EQ(read.getMethod()->getMethodCode(), code);
    EXPECT_EQ(read.getMethod()->getExecutions(), rows);
    EXPECT_EQ(text(read), written);
    // A copy of the configuration clones the design by its class.
    PrepConfiguration copy(read);
    EXPECT_EQ(text(copy), written);
  }
}

}  // namespace
}  // namespace pyxtar
