#pragma once
// Test models with analytic Sobol' indices, and small helpers that turn model values into the
// output matrix the results read.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "prep/sample_values.h"

namespace pyxtar::testing {

// y = sin x1 + 7 sin^2 x2 + 0.1 x3^4 sin x1 on U(-pi, pi)^3; u in [0, 1)^3.
inline double threeFactorModel(const double* u) {
  const double pi = std::numbers::pi;
  const double x1 = -pi + 2.0 * pi * u[0];
  const double x2 = -pi + 2.0 * pi * u[1];
  const double x3 = -pi + 2.0 * pi * u[2];
  const double s2 = std::sin(x2);
  return std::sin(x1) + 7.0 * s2 * s2 + 0.1 * std::pow(x3, 4) * std::sin(x1);
}
inline const double kThreeFactorFirst[3] = {0.3139, 0.4424, 0.0};
inline const double kThreeFactorTotal[3] = {0.5576, 0.4424, 0.2437};

// g-function prod (|4 u_i - 2| + a_i) / (1 + a_i) on U(0, 1)^k.
struct GFunction {
  std::vector<double> a;

  double operator()(const double* u) const {
    double y = 1.0;
    for (std::size_t i = 0; i < a.size(); ++i) y *= (std::fabs(4.0 * u[i] - 2.0) + a[i]) / (1.0 + a[i]);
    return y;
  }
  double partial(std::size_t i) const { return 1.0 / (3.0 * (1.0 + a[i]) * (1.0 + a[i])); }
  double variance() const {
    double p = 1.0;
    for (std::size_t i = 0; i < a.size(); ++i) p *= 1.0 + partial(i);
    return p - 1.0;
  }
  double first(std::size_t i) const { return partial(i) / variance(); }
  double total(std::size_t i) const {
    double p = partial(i);
    for (std::size_t j = 0; j < a.size(); ++j)
      if (j != i) p *= 1.0 + partial(j);
    return p / variance();
  }
  // Pure second-order index V_i V_j / V.
  double pair(std::size_t i, std::size_t j) const { return partial(i) * partial(j) / variance(); }
};

// One output column per vector, all of the same length.
inline SampleValues outputMatrix(const std::vector<std::vector<double>>& columns) {
  SampleValues values(static_cast<int>(columns.size()));
  const std::size_t lines = columns.empty() ? 0 : columns[0].size();
  std::vector<double> line(columns.size());
  for (std::size_t i = 0; i < lines; ++i) {
    for (std::size_t c = 0; c < columns.size(); ++c) line[c] = columns[c][i];
    values.appendLine(line);
  }
  return values;
}

inline SampleValues outputColumn(const std::vector<double>& y) { return outputMatrix({y}); }

// The outputs times `factor`, each product rounded once.
inline std::vector<double> scaledOutputs(const std::vector<double>& y, double factor) {
  std::vector<double> scaled(y);
  for (double& v : scaled) v *= factor;
  return scaled;
}

// Output scales at the ends of the double range: the products of the outputs with each factor are
// normal doubles (for outputs of magnitude 1e-2 .. 1e2), the last factor takes the largest
// magnitude to the largest finite double.
struct OutputScale {
  std::string name;
  double factor;
};
inline std::vector<OutputScale> extremeScales(const std::vector<double>& y) {
  double largest = 0.0;
  for (double v : y) largest = std::max(largest, std::fabs(v));
  double toLargest = std::numeric_limits<double>::max() / largest;
  while (!std::isfinite(largest * toLargest)) toLargest = std::nextafter(toLargest, 0.0);
  return {{"1e-305", 1e-305}, {"1e-300", 1e-300}, {"1e-170", 1e-170}, {"1e153", 1e153},
          {"5e153", 5e153},   {"1e200", 1e200},   {"largest doubles", toLargest}};
}

}  // namespace pyxtar::testing
