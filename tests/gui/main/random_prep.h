#pragma once
// A small pre-processor section the main-window tests share: uniform factors and a Random design.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prep/factor.h"
#include "prep/prep_configuration.h"
#include "prep/sampling_method.h"

namespace pyxtar::testing {

// Factors ~ U(0, 1) (x1, x2, x3 unless given), a Random design of 20 runs with `seed`, writing
// `sampleFile`.
inline PrepConfiguration randomPrep(const std::string& sampleFile, int seed,
                                    const std::vector<std::string>& names = {"x1", "x2", "x3"}) {
  PrepConfiguration prep;
  for (const std::string& name : names) {
    auto factor = createFactor("Uniform");
    factor->setName(name);
    EXPECT_EQ(prep.getFactors().addFactor(std::move(factor)), 1);
  }
  auto method = createSamplingMethod(kRandomSampling);
  method->setExecutions(20);
  method->setSeed(seed);
  prep.setSamplingMethod(method.get());
  prep.setSampleFileName(sampleFile);
  return prep;
}

}  // namespace pyxtar::testing
