#include "gui/prep/common/factor_values.h"

#include "prep/factor.h"
#include "prep/factor_uniform.h"

namespace pyxtar {

int factorValuesAt(Factor& factor, double* values, int count) {
  auto* continuous = dynamic_cast<ContinuousFactor*>(&factor);
  if (continuous == nullptr || !continuous->buildCumulativeTable()) return 0;
  if (auto* discrete = dynamic_cast<DiscreteFactor*>(continuous)) {
    for (int i = 0; i < count; ++i) values[i] = discrete->discreteInverseCumulative(values[i]);
  } else {
    continuous->inverseCumulatives(values, count);
  }
  continuous->clearCumulativeTable();
  return 1;
}

}  // namespace pyxtar
