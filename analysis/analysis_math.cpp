#include "analysis/analysis_math.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <string>
#include <utility>

#include "numerics/tables.h"
#include "prep/sample_values.h"
#include "platform/number_format.h"

namespace pyxtar {

ValueTable loadTable(const SampleValues& values, std::vector<double>& storage) {
  const int rows = values.getLineCount();
  const int columns = values.getColumnCount();
  storage.clear();
  if (rows <= 0 || columns <= 0) return ValueTable{nullptr, rows > 0 ? rows : 0, columns > 0 ? columns : 0};
  storage.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
  for (int r = 0; r < rows; ++r)
    if (!values.getLine(r, storage.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(columns))) {
      storage.clear();
      return ValueTable{};
    }
  return ValueTable{storage.data(), rows, columns};
}

double ksCoefficient(double level) {
  if (!(level > 0.0 && level < 1.0)) return -1.0;
  // The tabulated constants c of the critical value c / sqrt(n); between them the asymptotic
  // Kolmogorov value, of which the table holds the rounded figures.
  const double tabulated = ksCriticalValue(1, level);
  if (tabulated > 0.0) return tabulated;
  return std::sqrt(-0.5 * std::log((1.0 - level) / 2.0));
}

void sortOrder(const double* values, int n, std::vector<int>& order) {
  order.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  if (n <= 0) return;
  // Sort (value, index) pairs: ties fall back on the index, so the order is deterministic.
  // Not-a-number values (callers screen them out) sort last instead of breaking the sort.
  std::vector<std::pair<double, int>> keyed(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) keyed[static_cast<std::size_t>(i)] = {values[i], i};
  std::sort(keyed.begin(), keyed.end(), [](const std::pair<double, int>& a, const std::pair<double, int>& b) {
    const bool aNan = std::isnan(a.first), bNan = std::isnan(b.first);
    if (aNan != bNan) return bNan;
    if (!aNan && a.first != b.first) return a.first < b.first;
    return a.second < b.second;
  });
  for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = keyed[static_cast<std::size_t>(i)].second;
}

void midRanks(const double* values, int n, const std::vector<int>& order, double* ranks) {
  int start = 0;
  while (start < n) {
    const double v = values[order[static_cast<std::size_t>(start)]];
    int end = start;
    while (end + 1 < n && values[order[static_cast<std::size_t>(end + 1)]] == v) ++end;
    // Positions start .. end (0-based) share the mean of the ranks start + 1 .. end + 1.
    const double rank = 0.5 * (static_cast<double>(start) + static_cast<double>(end)) + 1.0;
    for (int q = start; q <= end; ++q) ranks[order[static_cast<std::size_t>(q)]] = rank;
    start = end + 1;
  }
}

void midRanks(const double* values, int n, double* ranks) {
  std::vector<int> order;
  sortOrder(values, n, order);
  midRanks(values, n, order, ranks);
}

bool readNumber(std::istream& in, double& value) {
  std::string word;
  if (!(in >> word)) return false;
  auto parsed = parseNumber(word);
  if (!parsed) {
    in.setstate(std::ios::failbit);
    return false;
  }
  value = *parsed;
  return true;
}

bool readCount(std::istream& in, int& value) {
  std::string word;
  if (!(in >> word)) return false;
  auto parsed = parseInteger(word);
  if (!parsed || *parsed < std::numeric_limits<int>::min() || *parsed > std::numeric_limits<int>::max()) {
    in.setstate(std::ios::failbit);
    return false;
  }
  value = static_cast<int>(*parsed);
  return true;
}

}  // namespace pyxtar
