#include "analysis/analysis_math.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <istream>
#include <limits>
#include <string>
#include <utility>

#include "numerics/tables.h"
#include "prep/sample_values.h"
#include "platform/number_format.h"
#include "platform/worker_pool.h"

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
  const std::size_t count = static_cast<std::size_t>(n);
  // Least-significant-digit radix sort of order-preserving integer keys: stable, so equal
  // values keep their index order, and linear in n (columns of 1e5 values are common).
  // Not-a-number values (callers screen them out) end up at one end instead of breaking the sort.
  std::vector<std::uint64_t> keys(count), keysTmp(count);
  std::vector<int> orderTmp(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t bits;
    std::memcpy(&bits, &values[i], sizeof bits);
    keys[i] = (bits & 0x8000000000000000ULL) ? ~bits : (bits | 0x8000000000000000ULL);
    order[i] = static_cast<int>(i);
  }
  constexpr int kDigitBits = 11;
  constexpr int kPasses = 6;  // 6 x 11 bits cover the 64-bit keys
  constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
  std::vector<std::size_t> histogram(kPasses * kBuckets, 0);
  for (std::size_t i = 0; i < count; ++i)
    for (int p = 0; p < kPasses; ++p) ++histogram[p * kBuckets + ((keys[i] >> (p * kDigitBits)) & (kBuckets - 1))];
  for (int p = 0; p < kPasses; ++p) {
    const int shift = p * kDigitBits;
    std::size_t* offsets = &histogram[p * kBuckets];
    // A digit shared by every key leaves the order as it is.
    if (offsets[(keys[0] >> shift) & (kBuckets - 1)] == count) continue;
    std::size_t sum = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
      const std::size_t c = offsets[b];
      offsets[b] = sum;
      sum += c;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = offsets[(keys[i] >> shift) & (kBuckets - 1)]++;
      keysTmp[at] = keys[i];
      orderTmp[at] = order[i];
    }
    keys.swap(keysTmp);
    order.swap(orderTmp);
  }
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

SumNormalised normalisedBySum(std::vector<double> values, int count) {
  SumNormalised out;
  double sum = 0.0;
  for (int e = 0; e < count && e < static_cast<int>(values.size()); ++e) {
    const double v = values[static_cast<std::size_t>(e)];
    if (std::isfinite(v))
      sum += v;
    else
      out.leftOut.push_back(e);
  }
  if (sum != 0.0 && std::isfinite(sum))
    for (double& v : values)
      if (std::isfinite(v)) v /= sum;
  out.values = std::move(values);
  return out;
}

void parallelFor(int count, const std::function<void(int)>& task) {
  runOnWorkers(count, defaultWorkerCount(), task);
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
