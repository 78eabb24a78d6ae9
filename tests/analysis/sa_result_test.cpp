#include <gtest/gtest.h>

#include "analysis/sa_result.h"
#include "analysis/standard_result.h"

namespace pyxtar {
namespace {

TEST(SaResultFactory, SamplingMethodCodesChooseTheResultClass) {
  // Plain Monte Carlo samples (fixed 1, Latin hypercube 2, LP-tau 3, random 5) and unknown codes
  // get the standard result.
  for (int code : {1, 2, 3, 5, 8, 9, -1, 100}) {
    auto r = createResultForSamplingMethod(code);
    ASSERT_NE(r, nullptr) << code;
    EXPECT_EQ(r->getKind(), kStandardResultKind);
    EXPECT_EQ(r->isComputed(), 0);
    EXPECT_EQ(r->getErrorText(), "No errors");
  }
  // FAST, Morris, replicated Latin hypercube and Sobol have their own classes.
  const int codes[4][2] = {{0, kFastResultKind}, {4, kMorrisResultKind}, {6, kImportanceResultKind}, {7, kSobolResultKind}};
  for (const auto& [code, kind] : codes) {
    auto r = createResultForSamplingMethod(code);
    ASSERT_NE(r, nullptr) << code;
    EXPECT_EQ(r->getKind(), kind) << code;
    EXPECT_EQ(createResultOfKind(kind)->getKind(), kind);
  }
  ASSERT_NE(createResultOfKind(0), nullptr);
  for (int kind : {-1, 5}) EXPECT_EQ(createResultOfKind(kind), nullptr);
}

TEST(SaResult, CountsAreNeverNegative) {
  StandardResult r;
  r.setFactorCount(-3);
  r.setOutputCount(-1);
  EXPECT_EQ(r.getFactorCount(), 0);
  EXPECT_EQ(r.getOutputCount(), 0);
  r.setFactorCount(4);
  EXPECT_EQ(r.getFactorCount(), 4);
  r.setErrorText("broken");
  EXPECT_EQ(r.getErrorText(), "broken");
  r.clear();
  EXPECT_EQ(r.getErrorText(), "No errors");
  EXPECT_EQ(r.getEntry(0), nullptr);
  // Entry types outside the entries (the types of real entries: the sensitivity window tests).
  EXPECT_EQ(r.getEntryType(0), -1000);
  EXPECT_EQ(r.getEntryType(-1), -1000);
}

}  // namespace
}  // namespace pyxtar
