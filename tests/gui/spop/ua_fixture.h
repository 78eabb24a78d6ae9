#pragma once
// Uncertainty results of small known samples for the uncertainty window tests.

#include "analysis/ua_results.h"

#include <cmath>
#include <string>
#include <vector>

namespace pyxtar::testing {

// The results of columns of equal length (one value per run), named in order.
inline UaResults uaResultsOf(const std::vector<std::string>& names, const std::vector<std::vector<double>>& columns) {
  const int runs = columns.empty() ? 0 : static_cast<int>(columns.front().size());
  std::vector<double> table;
  for (int r = 0; r < runs; ++r)
    for (const auto& column : columns) table.push_back(column[static_cast<std::size_t>(r)]);
  UaResults results;
  results.compute(names, ValueTable{table.data(), runs, static_cast<int>(columns.size())});
  return results;
}

// lower, lower + step, ..., `count` values.
inline std::vector<double> evenValues(double lower, double step, int count) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) values.push_back(lower + step * i);
  return values;
}

}  // namespace pyxtar::testing
