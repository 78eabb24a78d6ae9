#pragma once
// Helpers of the design tests: factor lists built by type names, a generation driven as the
// pre-processor section drives it (reset, then targets 1, 2, ... up to 50), column reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "prep/factor.h"
#include "prep/factor_beta.h"
#include "prep/factor_list.h"
#include "prep/sample_values.h"
#include "prep/sampling_method.h"

namespace pyxtar::design_test {

inline void addFactor(FactorList& list, const std::string& type, const std::string& name,
                      double constant = 0.0) {
  std::unique_ptr<Factor> factor = createFactor(type);
  ASSERT_TRUE(factor);
  factor->setName(name);
  if (auto* c = dynamic_cast<ConstantFactor*>(factor.get())) c->setValue(constant);
  ASSERT_EQ(list.addFactor(std::move(factor)), 1);
}

// Uniform factors named u0, u1, ...
inline void addUniforms(FactorList& list, int count) {
  for (int i = 0; i < count; ++i) addFactor(list, "Uniform", "u" + std::to_string(i));
}

// Runs the design to completion; returns the last progress (50, or -1 on failure).
inline float drive(SamplingMethod& method, FactorList& list, SampleValues& samples) {
  list.buildGenerationOrder();
  method.resetGeneration();
  samples.clear();
  samples.allocate(list.size() > 0 ? list.size() : 1);
  float reached = 0.0f;
  for (int target = 1; target <= 50 && reached < 50.0f; ++target) {
    const float step = method.generate(static_cast<float>(target), samples, list);
    if (step < 0.0f) return step;
    EXPECT_GE(step, reached);
    reached = step;
  }
  return reached;
}

inline std::vector<double> line(const SampleValues& samples, int i) {
  std::vector<double> values(static_cast<size_t>(samples.getColumnCount()));
  samples.getLine(i, values.data());
  return values;
}

inline std::vector<double> column(const SampleValues& samples, int c) {
  std::vector<double> values(static_cast<size_t>(samples.getLineCount()));
  for (int i = 0; i < samples.getLineCount(); ++i) samples.getElement(i, c, values[i]);
  return values;
}

}  // namespace pyxtar::design_test
