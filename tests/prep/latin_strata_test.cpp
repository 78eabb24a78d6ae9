// The strata of the Latin hypercube and of the replicated Latin hypercube's base design: value i of
// a column is (i + U) / N, one value in each stratum [k / N, (k + 1) / N) of [0, 1). Up to 2^24 runs
// the designs take N in single precision, which holds it: their values stay those of that formula,
// bit for bit. Past 2^24 runs single precision no longer holds every N, and the strata must come
// from N itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "numerics/random.h"
#include "prep/latin_sampling.h"
#include "prep/rep_latin_sampling.h"
#include "tests/prep/design_test_support.h"

namespace pyxtar {
namespace {

using design_test::addUniforms;

constexpr int kSinglePrecisionRuns = 1 << 24;  // the last count single precision holds one by one

// The stratum k of v among `count` strata (k / count <= v < (k + 1) / count, exactly), or -1 when v
// is outside [0, 1). The sign of v * count - k is exact: a fused multiply-add rounds the exact
// difference once.
long long stratumOf(double v, long long count) {
  if (!(v >= 0.0 && v < 1.0)) return -1;
  long long k = std::min<long long>(count - 1, static_cast<long long>(v * static_cast<double>(count)));
  while (k > 0 && std::fma(v, static_cast<double>(count), -static_cast<double>(k)) < 0.0) --k;
  while (k + 1 < count && std::fma(v, static_cast<double>(count), -static_cast<double>(k + 1)) >= 0.0) ++k;
  return k;
}

std::unique_ptr<SamplingMethod> latin(int runs) {
  auto design = std::make_unique<LatinSampling>();
  design->setExecutions(runs);
  return design;
}

std::unique_ptr<SamplingMethod> replicatedLatin(int base, int replicates) {
  auto design = std::make_unique<RepLatinSampling>();
  design->setBaseDesignSize(base);
  design->setReplications(replicates);
  design->setExecutions(base * replicates);
  return design;
}

struct Case {
  const char* name;
  bool replicated;  // the replicated design (one replicate), else the Latin hypercube
  int runs;         // N, or the base design's m
};

void PrintTo(const Case& test, std::ostream* out) { *out << test.name; }

class LatinStrataBase : public ::testing::TestWithParam<Case> {
 protected:
  // One Uniform factor and the case's design, ready to generate into `samples`.
  void SetUp() override {
    resetUniformRandomForTesting();
    addUniforms(list, 1);
    list.buildGenerationOrder();
    method = design();
    method->resetGeneration();
  }
  std::unique_ptr<SamplingMethod> design() const {
    const Case& test = GetParam();
    return test.replicated ? replicatedLatin(test.runs, 1) : latin(test.runs);
  }
  // Where the stratification ends: progress 25 for the Latin hypercube, 10 for the replicated one
  // (its base design; the replicates then pair these values).
  float stratified() const { return GetParam().replicated ? 10.0f : 25.0f; }

  FactorList list;
  std::unique_ptr<SamplingMethod> method;
  SampleValues samples{1};
};

class LatinStrata : public LatinStrataBase {};

// One Uniform factor without correlation, generated as the pre-processor section generates (targets
// 1, 2, ...): the whole Latin hypercube, the replicated design's base design. Every value is in
// [0, 1), exactly one in each of the N strata.
TEST_P(LatinStrata, OneValueInEachStratum) {
  const long long runs = GetParam().runs;
  const float end = GetParam().replicated ? stratified() : 50.0f;
  float reached = 0.0f;
  for (int target = 1; target <= end && reached < end; ++target) {
    reached = method->generate(static_cast<float>(target), samples, list);
    ASSERT_GE(reached, 0.0f) << method->getErrorText();
  }
  ASSERT_EQ(reached, end);
  ASSERT_EQ(samples.getLineCount(), runs);
  const double* values = samples.getColumnValues(0);
  ASSERT_NE(values, nullptr);
  std::vector<char> taken(static_cast<size_t>(runs), 0);
  long long outside = 0, shared = 0, firstOutside = -1;
  for (long long i = 0; i < runs; ++i) {
    const long long k = stratumOf(values[i], runs);
    if (k < 0) {
      if (firstOutside < 0) firstOutside = i;
      ++outside;
    } else {
      shared += taken[static_cast<size_t>(k)]++ != 0;
    }
  }
  EXPECT_EQ(outside, 0) << "first in run " << firstOutside + 1 << ": "
                        << (firstOutside >= 0 ? values[firstOutside] : 0.0);
  EXPECT_EQ(shared, 0);
  EXPECT_EQ(std::count(taken.begin(), taken.end(), 1), runs);
}

const Case kStrataCases[] = {
    {"Latin1000", false, 1000},
    {"LatinPastTwoTo24", false, kSinglePrecisionRuns + 1},
    {"ReplicatedLatin1000", true, 1000},
    {"ReplicatedLatinPastTwoTo24", true, kSinglePrecisionRuns + 1},
};

INSTANTIATE_TEST_SUITE_P(Designs, LatinStrata, ::testing::ValuesIn(kStrataCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

class SinglePrecisionStrata : public LatinStrataBase {};

// Counts that single precision holds: the stratified values, in the order the design draws them,
// are U_i / N + i / N with N in single precision and U_i the i-th draw of the design's stream
// (seed 1), bit for bit.
TEST_P(SinglePrecisionStrata, KeepTheirValues) {
  const Case& test = GetParam();
  ASSERT_EQ(static_cast<double>(static_cast<float>(test.runs)), test.runs);
  ASSERT_EQ(method->generate(stratified(), samples, list), stratified()) << method->getErrorText();
  ASSERT_EQ(samples.getLineCount(), test.runs);
  const double* values = samples.getColumnValues(0);
  ASSERT_NE(values, nullptr);
  const double count = static_cast<float>(test.runs);
  int stream = -1;
  long long differing = 0, first = -1;
  for (int i = 0; i < test.runs; ++i) {
    const double expected = uniformRandom(stream) / count + i / count;
    if (std::memcmp(&expected, &values[i], sizeof(double)) != 0) {
      if (first < 0) first = i;
      ++differing;
    }
  }
  EXPECT_EQ(differing, 0) << "first in run " << first + 1;
}

const Case kSinglePrecisionCases[] = {
    {"Latin1000", false, 1000},
    {"LatinAtTwoTo24", false, kSinglePrecisionRuns},
    {"ReplicatedLatin1000", true, 1000},
    {"ReplicatedLatinAtTwoTo24", true, kSinglePrecisionRuns},
};

INSTANTIATE_TEST_SUITE_P(Designs, SinglePrecisionStrata, ::testing::ValuesIn(kSinglePrecisionCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pyxtar
