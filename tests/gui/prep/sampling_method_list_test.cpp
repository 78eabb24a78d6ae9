// The list of the eight sampling designs of the pre-processor.

#include "gui/prep/sampling/sampling_method_list.h"
#include "prep/prep_configuration.h"
#include "prep/sobol_sampling.h"
#include "tests/gui/framework/gui_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pyxtar {
namespace {

// With a configuration that has no design set, the list still holds one default method per design,
// and its current index stays -1.
TEST(SamplingMethodList, WithoutDesignHoldsEightDefaultsAndNoCurrent) {
  testing::testApplication();
  PrepConfiguration working;
  SamplingMethodList list(working, nullptr);
  EXPECT_EQ(list.getFactors(), &working.getFactors());
  ASSERT_EQ(list.size(), 8);
  EXPECT_EQ(list.getCurrentIndex(), -1);
  EXPECT_EQ(list.getMethodName(-1), nullptr);
  EXPECT_EQ(list.getMethodName(8), nullptr);
  EXPECT_EQ(list.getMethod(8), nullptr);
  // These are the names in list order. Each index also equals that method's code, and indexOf
  // matches only a whole name, so "Latin" gives -1.
  const char* names[] = {"Fast", "Fixed samples", "Latin Hypercube", "QuasiRandom LpTau",
                         "Morris", "Random", "Replicated Latin Hypercube", "Sobol"};
  for (int i = 0; i < 8; ++i) {
    ASSERT_NE(list.getMethodName(i), nullptr);
    EXPECT_STREQ(list.getMethodName(i), names[i]);
    EXPECT_EQ(list.getMethod(i)->getMethodCode(), i);
    EXPECT_EQ(list.indexOf(names[i]), i);
  }
  EXPECT_EQ(list.indexOf("Latin"), -1);
  // Indexes outside 0..7 are refused: edit returns 0 for them.
  EXPECT_EQ(list.edit(8), 0);
  EXPECT_EQ(list.edit(-1), 0);
  EXPECT_EQ(list.edit(1000), 0);
}

TEST(SamplingMethodList, CopiesOnlyTheSectionsDesign) {
  testing::testApplication();
  PrepConfiguration working;
  SobolSampling sobol;
  sobol.setExecutions(640);
  working.setSamplingMethod(&sobol);
  SamplingMethodList list(working, nullptr);
  // Sobol is at index 7, so setting it makes 7 current. The list holds its own method, at another
  // address, that keeps the 640 executions.
  EXPECT_EQ(list.getCurrentIndex(), 7);
  EXPECT_EQ(list.getMethod(7)->getExecutions(), 640);
  EXPECT_NE(list.getMethod(7), working.getMethod());
  // Every other design keeps the executions and seed that a fresh createSamplingMethod of its code
  // gives.
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(list.getMethod(i)->getExecutions(), createSamplingMethod(i)->getExecutions()) << i;
    EXPECT_EQ(list.getMethod(i)->getSeed(), createSamplingMethod(i)->getSeed()) << i;
  }
}

}  // namespace
}  // namespace pyxtar
