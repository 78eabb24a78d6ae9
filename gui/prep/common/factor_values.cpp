#include "gui/prep/common/factor_values.h"

#include "prep/factor.h"
#include "prep/factor_uniform.h"

namespace pyxtar {

int factorValuesAt(Factor& factor, double* values, int count) {
  // A step function needs no table: its points are read in increasing order.
  if (factor.getTypeId() == kDiscreteFactor) {
    auto& discrete = static_cast<DiscreteFactor&>(factor);
    discrete.inverseCumulatives(values, count);
    return 1;
  }
  auto* continuous = dynamic_cast<ContinuousFactor*>(&factor);
  if (continuous == nullptr || !continuous->buildCumulativeTable()) return 0;
  continuous->inverseCumulatives(values, count);
  continuous->clearCumulativeTable();
  return 1;
}

}  // namespace pyxtar
