#include <cmath>

#include "analysis/analysis_math.h"
#include "numerics/cdflib.h"

namespace pyxtar {

double studentTwoSidedQuantile(double level, double degreesOfFreedom) {
  if (!(level > 0.0 && level < 1.0) || !(degreesOfFreedom >= 1.0) || !std::isfinite(degreesOfFreedom)) return -1.0;
  // Upper quantile at (1 + level) / 2; the upper tail (1 - level) / 2 is passed exactly.
  double q = 0.5 * (1.0 - level);
  double p = 1.0 - q;
  double t = 0.0;
  double df = degreesOfFreedom;
  int status = 0;
  double bound = 0.0;
  cdft(2, p, q, t, df, status, bound);
  if (status != 0 || !std::isfinite(t) || t < 0.0) return -1.0;
  return t;
}

}  // namespace pyxtar
