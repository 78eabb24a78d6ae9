#include "analysis/sobol_result.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <cmath>
#include <istream>
#include <limits>
#include <map>
#include <ostream>

#include "analysis/analysis_math.h"
#include "analysis/output_columns.h"
#include "numerics/sorting.h"
#include "platform/number_format.h"
#include "platform/text_lines.h"
#include "prep/prep_configuration.h"
#include "prep/sample_values.h"
#include "prep/sobol_sampling.h"

namespace pyxtar {

namespace {

constexpr int kMaxInteractionSize = 30;
std::string joinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) joined += ',';
    joined += names[i];
  }
  return joined;
}

// One output column of the design, block by block (block k is lines k N .. k N + N - 1), in the
// forms the estimators take: every block's deviations from its own mean at a scale of its own,
// and the offsets of the block means from the mean of all lines. The estimators are written over
// these, and over differences of two blocks line by line, so that no sum mixes values of one size
// with the rounding of another: a far-off value in one block leaves the deviations, variances and
// products of the others at their own scale, and outputs far from 0 with a narrow spread keep
// their digits. The sums and quotients are kept as mantissa and exponent: an index that passes the
// largest double is known to do so.
class BlockColumn {
 public:
  BlockColumn(const std::vector<double>& y, int n, long long blocks)
      : y_(y.data()), n_(n), deviations_(y.size()), exponents_(static_cast<std::size_t>(blocks)),
        offsets_(static_cast<std::size_t>(blocks)), difference_(static_cast<std::size_t>(n)),
        low_(static_cast<std::size_t>(n)) {
    const std::size_t size = static_cast<std::size_t>(n);
    for (long long k = 0; k < blocks; ++k) {
      const std::size_t at = static_cast<std::size_t>(k) * size;
      deviationsFromMean(y_ + at, size, deviations_.data() + at, exponents_[static_cast<std::size_t>(k)]);
    }
    // m_k - f0 = mean over the blocks j of (m_k - m_j), from mu_k = m_k - m_A, each the mean of
    // differences taken line by line.
    std::vector<ScaledValue> mu(static_cast<std::size_t>(blocks));
    ScaledValue sum;
    for (long long k = 1; k < blocks; ++k) {
      const Difference d = difference(k, 0);
      mu[static_cast<std::size_t>(k)] = d.sum / ScaledValue::of(n);
      sum = sum + mu[static_cast<std::size_t>(k)];
    }
    const ScaledValue mean = sum / ScaledValue::of(static_cast<double>(blocks));
    for (long long k = 0; k < blocks; ++k) offsets_[static_cast<std::size_t>(k)] = mu[static_cast<std::size_t>(k)] - mean;
  }

  // sum over the lines of (y_k - m_k)^2.
  ScaledValue squares(long long k) const { return products(k, k); }

  // sum over the lines r of (y_k,r - m_k)(y_l,r - m_l).
  ScaledValue products(long long k, long long l) const {
    const double sum = dotProduct(deviation(k), deviation(l), static_cast<std::size_t>(n_));
    return ScaledValue(sum, static_cast<long long>(exponents_[static_cast<std::size_t>(k)]) +
                                exponents_[static_cast<std::size_t>(l)]);
  }

  // m_k - f0.
  const ScaledValue& offset(long long k) const { return offsets_[static_cast<std::size_t>(k)]; }

  // A combination sum_t coefficient_t y_(block_t) of blocks, line by line, whose coefficients add
  // up to 0 (so it holds no block mean's offset from f0): y_c - y_b, or the inclusion-exclusion
  // of a subset's blocks.
  using Combination = std::vector<std::pair<long long, int>>;

  // sum over the lines r of (y_k,r - f0) g_r, and sum over r of g_r, for g the combination.
  struct Crossed {
    ScaledValue products;
    ScaledValue sum;
  };
  Crossed crossed(long long k, const Combination& g) {
    const Difference d = combine(g);
    const double* a = deviation(k);
    const std::size_t size = static_cast<std::size_t>(n_);
    const double sum = dotProduct(a, difference_.data(), size) + dotProduct(a, low_.data(), size);
    const ScaledValue products(sum, static_cast<long long>(exponents_[static_cast<std::size_t>(k)]) + d.exponent);
    return {products + offset(k) * d.sum, d.sum};
  }

 private:
  const double* deviation(long long k) const {
    return deviations_.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(n_);
  }

  struct Difference {
    int exponent = 0;  // difference_ holds the combination times 2^-exponent
    ScaledValue sum;   // its sum over the lines
  };
  Difference difference(long long c, long long b) { return combine({{c, 1}, {b, -1}}); }
  // The combination into difference_ (and the round-off of each line's sum into low_, so that
  // combinations of values that nearly cancel keep their exact value to twice the precision),
  // its terms first multiplied by the power of two 2^-h that keeps their sum finite (2^h at least
  // the number of terms), then scaled so that its largest value lies in [0.5, 1).
  Difference combine(const Combination& g) {
    int h = 0;
    while ((std::size_t{1} << h) < g.size()) ++h;
    const double down = std::ldexp(1.0, -h);
    double* d = difference_.data();
    double* low = low_.data();
    const std::size_t size = static_cast<std::size_t>(n_);
    bool first = true;
    for (const auto& [block, coefficient] : g) {
      const double* yb = y_ + static_cast<std::size_t>(block) * size;
      const double factor = coefficient * down;
      if (first) {
        for (std::size_t r = 0; r < size; ++r) d[r] = factor * yb[r];
        std::fill(low, low + size, 0.0);
        first = false;
        continue;
      }
      for (std::size_t r = 0; r < size; ++r) {
        const double x = factor * yb[r];
        const double sum = d[r] + x;
        const double z = sum - d[r];
        low[r] += (d[r] - (sum - z)) + (x - z);
        d[r] = sum;
      }
    }
    double largest = 0.0;
    for (std::size_t r = 0; r < size; ++r) {
      const double hi = d[r] + low[r];
      low[r] -= hi - d[r];
      d[r] = hi;
      largest = std::max(largest, std::fabs(hi));
    }
    Difference out;
    if (largest == 0.0) return out;
    int high = 0;
    std::frexp(largest, &high);
    scaleByPowerOfTwo(d, size, -high);
    scaleByPowerOfTwo(low, size, -high);
    const double sum = sumOf(d, size) + sumOf(low, size);
    out.exponent = high + h;
    out.sum = ScaledValue(sum, out.exponent);
    return out;
  }

  const double* y_;
  int n_;
  std::vector<double> deviations_;
  std::vector<int> exponents_;
  std::vector<ScaledValue> offsets_;
  std::vector<double> difference_, low_;
};

// a / b as a double (0 when b is 0): infinite when it passes the largest double.
double ratio(const ScaledValue& a, const ScaledValue& b) { return b.isZero() ? 0.0 : (a / b).value(); }

}  // namespace

SobolResult::SobolResult() { kind_ = kSobolResultKind; }

SobolResult::~SobolResult() = default;

void SobolResult::clear() {
  clearEntries();
  factorCount_ = 0;
  subsetFactorCount_ = 0;
  errorText_ = "No errors";
  reasons_.clear();
}

std::unique_ptr<SaResult> SobolResult::clone() const { return std::make_unique<SobolResult>(*this); }

int SobolResult::valuesPerOutput(const SaFactorEntry& entry) const {
  return (designKind_ != kCheapDesign && entry.memberCount() == 1) ? 3 : 2;
}

int SobolResult::compute(PrepConfiguration* prep, SampleValues* outputs) {
  clear();
  if (prep == nullptr || outputs == nullptr) return fail("There is no sample or no output to analyse.");
  const auto* method = dynamic_cast<const SobolSampling*>(prep->getMethod());
  if (method == nullptr) return fail("The sample was not made by the Sobol' design");
  const SobolDesign design{method->getBaseSize(), method->getDesignKind(), method->getOrder()};
  std::vector<std::string> names;
  std::vector<int> types;
  describeFactors(prep->getFactors(), names, types);
  return computeFromDesign(names, types, design, *outputs);
}

int SobolResult::computeFromDesign(const std::vector<std::string>& factorNames,
                                   const std::vector<int>& factorTypes, const SobolDesign& design,
                                   const SampleValues& outputs) {
  clear();
  if (factorNames.size() != factorTypes.size()) return fail("Factor names and types do not match");
  if (outputs.getLineCount() < 1) return fail("There are no model outputs to analyse");
  const int n = design.baseSize;
  if (n < 1) return fail("Invalid Sobol' base size " + std::to_string(n));
  std::vector<int> stochastic;  // list positions of the stochastic factors
  for (std::size_t f = 0; f < factorTypes.size(); ++f) {
    if (factorTypes[f] == kStochasticEntry) stochastic.push_back(static_cast<int>(f));
  }
  const int m = static_cast<int>(stochastic.size());
  if (m < 1) return fail("The Sobol' analysis needs at least one stochastic factor");
  const bool cheap = design.designKind == kCheapDesign;
  SobolLayout layout(design.designKind, m, design.order);
  const long long rows = layout.rowCount(n);
  if (rows < 0) return fail("The Sobol' design is too large");
  if (outputs.getLineCount() < rows) {
    return fail(shortOutputsText(outputs.getLineCount(), static_cast<int>(rows)));
  }

  const int outputsCount = outputs.getColumnCount();
  setFactorCount(static_cast<int>(factorNames.size()));
  setOutputCount(outputsCount);
  subsetFactorCount_ = m;
  designKind_ = cheap ? kCheapDesign : kFullDesign;
  order_ = cheap ? 0 : design.order;

  // The entries, and for the full design the position sets of the subsets.
  std::vector<std::vector<int>> subsets;
  bool allEntry = false;
  if (cheap) {
    for (std::size_t f = 0; f < factorNames.size(); ++f) {
      SaFactorEntry entry;
      entry.name = factorNames[f];
      entry.memberNames = {factorNames[f]};
      entry.factorType = factorTypes[f];
      entry.values.assign(static_cast<std::size_t>(outputsCount) * 2, 0.0);
      entries_.push_back(std::move(entry));
    }
  } else {
    const int largest = std::min(design.order == m ? design.order - 1 : design.order, m);
    std::vector<int> positions(static_cast<std::size_t>(m));
    for (int s = 0; s < m; ++s) positions[static_cast<std::size_t>(s)] = s;
    for (int z = 1; z <= largest; ++z) {
      int count = 0;
      std::vector<std::vector<int>> ofSize = enumerateCombinations(m, z, positions.data(), count);
      for (std::vector<int>& subset : ofSize) subsets.push_back(std::move(subset));
    }
    allEntry = design.order == m;
    const std::size_t total = subsets.size() + (allEntry ? 1 : 0);
    entries_.reserve(total);
    auto addEntry = [&](const std::vector<int>& subset) {
      SaFactorEntry entry;
      for (int s : subset) {
        entry.memberNames.push_back(factorNames[static_cast<std::size_t>(stochastic[static_cast<std::size_t>(s)])]);
      }
      entry.name = joinNames(entry.memberNames);
      entry.factorType = kStochasticEntry;
      entry.values.assign(static_cast<std::size_t>(outputsCount) * (subset.size() == 1 ? 3 : 2), 0.0);
      entries_.push_back(std::move(entry));
    };
    for (const std::vector<int>& subset : subsets) addEntry(subset);
    if (allEntry) addEntry(positions);
  }

  // Inclusion-exclusion terms of every subset of two or more members: its proper subsets, all of
  // which come earlier in the list, with the sign (-1)^(|e| - |f|).
  std::vector<std::vector<std::pair<int, int>>> terms(subsets.size());
  if (!cheap) {
    std::map<std::vector<int>, int> indexOf;
    for (std::size_t e = 0; e < subsets.size(); ++e) indexOf.emplace(subsets[e], static_cast<int>(e));
    for (std::size_t e = 0; e < subsets.size(); ++e) {
      const std::vector<int>& subset = subsets[e];
      const int size = static_cast<int>(subset.size());
      if (size < 2) continue;
      // 2^size - 2 proper subsets; a layout with such subsets could never have been run.
      if (size > kMaxInteractionSize) return fail("The Sobol' design is too large");
      const unsigned long long full = (1ULL << size) - 1;
      for (unsigned long long mask = 1; mask < full; ++mask) {
        std::vector<int> part;
        for (int b = 0; b < size; ++b)
          if (mask & (1ULL << b)) part.push_back(subset[static_cast<std::size_t>(b)]);
        auto found = indexOf.find(part);
        if (found == indexOf.end()) continue;
        const int sign = ((size - static_cast<int>(part.size())) % 2 == 0) ? 1 : -1;
        terms[e].push_back({found->second, sign});
      }
    }
  }

  std::vector<double> y;
  std::string error;
  reasons_.assign(static_cast<std::size_t>(outputsCount), std::string());
  for (int j = 0; j < outputsCount; ++j) {
    if (!readOutputColumn(outputs, j, static_cast<int>(rows), y, error)) return fail(error);
    if (std::adjacent_find(y.begin(), y.end(), std::not_equal_to<double>()) == y.end()) {
      // The same value in every run: no variance to share, no index is a number.
      for (SaFactorEntry& entry : entries_) {
        if (entry.factorType != kStochasticEntry) continue;
        const int per = valuesPerOutput(entry);
        for (int k = 0; k < per; ++k) entry.values[static_cast<std::size_t>(per * j + k)] = kIndexNotAvailable;
      }
      continue;
    }
    BlockColumn column(y, n, rows / n);
    const ScaledValue squaresA = column.squares(0), squaresB = column.squares(1);  // N D_A, N D_B
    const bool spreadA = !squaresA.isZero(), spreadB = !squaresB.isZero();
    bool beyond = false;
    // An index that passes the largest double is not a number.
    auto index = [&beyond](double v) {
      if (std::isfinite(v)) return v;
      beyond = true;
      return kIndexNotAvailable;
    };
    if (cheap) {
      int s = 0;
      for (SaFactorEntry& entry : entries_) {
        if (entry.factorType != kStochasticEntry) continue;
        // First pass: block C = 2 + s is B with the factor's column from A.
        // P - U0 = sum (yA - f0)(yC - yB); Q / N - (mB - f0)^2 = (sum b c + (mB - f0) sum (yC - yB)) / N.
        const long long c = 2 + s;
        const BlockColumn::Crossed p = column.crossed(0, {{c, 1}, {1, -1}});
        const ScaledValue q = column.products(1, c) + column.offset(1) * p.sum;
        double first = spreadA ? ratio(p.products, squaresA) : 0.0;
        double total = spreadB ? 1.0 - ratio(q, squaresB) : 0.0;
        // Second pass: block D = 2 + m + s is A with the factor's column from B.
        const long long d = 2 + m + s;
        const BlockColumn::Crossed p2 = column.crossed(1, {{d, 1}, {0, -1}});
        const ScaledValue q2 = column.products(0, d) + column.offset(0) * p2.sum;
        if (spreadB) first = first * 0.5 + ratio(p2.products, squaresB) * 0.5;
        if (spreadA) total = total * 0.5 + (1.0 - ratio(q2, squaresA)) * 0.5;
        entry.values[static_cast<std::size_t>(2 * j)] = index(first);
        entry.values[static_cast<std::size_t>(2 * j + 1)] = index(total);
        ++s;
      }
    } else {
      // raw[e] = P_e - U0 = N (R_e - W) = sum (yA - f0)(yC - yB).
      std::vector<BlockColumn::Crossed> raw;
      BlockColumn::Combination combination;
      raw.reserve(subsets.size());
      for (std::size_t e = 0; e < subsets.size(); ++e) raw.push_back(column.crossed(0, {{2 + static_cast<long long>(e), 1}, {1, -1}}));
      double firstSum = 0.0;
      for (std::size_t e = 0; e < subsets.size(); ++e) {
        SaFactorEntry& entry = entries_[e];
        const double closed = index(spreadA ? ratio(raw[e].products, squaresA) : 0.0);
        if (subsets[e].size() == 1) {
          const long long c = 2 + static_cast<long long>(e);
          const ScaledValue q = column.products(1, c) + column.offset(1) * raw[e].sum;
          const double total = index(spreadB ? 1.0 - ratio(q, squaresB) : 0.0);
          entry.values[static_cast<std::size_t>(3 * j)] = closed;
          entry.values[static_cast<std::size_t>(3 * j + 1)] = total;
          entry.values[static_cast<std::size_t>(3 * j + 2)] = closed;
          firstSum += closed;
        } else {
          // Inclusion-exclusion over the subsets of e (W, the empty subset's term, cancels: the
          // signs of all subsets of a non-empty set add up to 0).
          // The combination is taken line by line (blocks of one magnitude subtract exactly), not
          // from the subsets' sums, whose differences would keep only the rounding of f0.
          double pure = 0.0;
          if (spreadA) {
            combination.assign(1, {2 + static_cast<long long>(e), 1});
            int sign = 1;
            for (const auto& [f, termSign] : terms[e]) {
              combination.push_back({2 + static_cast<long long>(f), termSign});
              sign += termSign;
            }
            combination.push_back({1, -sign});
            pure = ratio(column.crossed(0, combination).products, squaresA);
          }
          pure = index(pure);
          entry.values[static_cast<std::size_t>(2 * j)] = pure;
          entry.values[static_cast<std::size_t>(2 * j + 1)] = closed;
          firstSum += pure;
        }
      }
      if (allEntry) {
        SaFactorEntry& entry = entries_.back();
        const int per = valuesPerOutput(entry);
        entry.values[static_cast<std::size_t>(per * j)] = index(1.0 - firstSum);
        for (int k = 1; k < per; ++k) entry.values[static_cast<std::size_t>(per * j + k)] = 1.0;
      }
    }
    if (beyond) reasons_[static_cast<std::size_t>(j)] = indexBeyondRangeText(farthestFromMean(y.data(), y.size()));
  }
  entryCount_ = static_cast<int>(entries_.size());
  computed_ = 1;
  return 1;
}

double SobolResult::valueOf(const SaFactorEntry& entry, int j, int index) const {
  const std::size_t at = static_cast<std::size_t>(valuesPerOutput(entry)) * static_cast<std::size_t>(j) +
                         static_cast<std::size_t>(index);
  return at < entry.values.size() ? entry.values[at] : 0.0;
}

std::string SobolResult::getMissingReason(int j) const {
  if (usable(j) && static_cast<std::size_t>(j) < reasons_.size() && !reasons_[static_cast<std::size_t>(j)].empty()) {
    return reasons_[static_cast<std::size_t>(j)];
  }
  // A result read from its block: an output whose every index is not a number has no spread;
  // one with some indices that are numbers had indices beyond the largest double.
  if (!usable(j)) return {};
  std::size_t missing = 0, count = 0;
  for (const SaFactorEntry& entry : entries_) {
    if (entry.factorType != kStochasticEntry) continue;
    const int per = valuesPerOutput(entry);
    for (int k = 0; k < per; ++k) {
      ++count;
      if (std::isnan(valueOf(entry, j, k))) ++missing;
    }
  }
  if (missing == 0) return {};
  return missing == count ? kNoVarianceReason : kIndexBeyondRangeReason;
}

int SobolResult::getMemberCount(int e) const {
  if (!computed_ || e < 0 || e >= getEntryCount()) return -1;
  return entries_[static_cast<std::size_t>(e)].memberCount();
}

int SobolResult::countEntries(int k) const {
  if (!computed_) return -1;
  if (designKind_ == kCheapDesign) return k == 1 ? factorCount_ : -1;
  if (k < 1 || k > factorCount_) return -1;
  return static_cast<int>(binomialCapped(subsetFactorCount_, k, INT_MAX));
}

int SobolResult::getFirstOrderAll(int j, double* out) const {
  if (!usable(j)) return 0;
  for (int e = 0; e < getEntryCount(); ++e) {
    const SaFactorEntry& entry = entries_[static_cast<std::size_t>(e)];
    if (designKind_ == kCheapDesign) {
      if (e < factorCount_) out[e] = valueOf(entry, j, 0);
    } else if (entry.memberCount() == 1) {
      out[e] = valueOf(entry, j, 0);
    }
  }
  return 1;
}

int SobolResult::getTotalOrderNormal(int j, double* out) const {
  if (!usable(j)) return 0;
  for (int e = 0; e < getEntryCount(); ++e) {
    const SaFactorEntry& entry = entries_[static_cast<std::size_t>(e)];
    if (designKind_ == kCheapDesign) {
      if (e < factorCount_) out[e] = valueOf(entry, j, 1);
    } else if (entry.memberCount() == 1) {
      out[e] = valueOf(entry, j, 1);
    }
  }
  return 1;
}

int SobolResult::getTotalOrderAll(int j, double* out) const {
  if (!usable(j) || designKind_ == kCheapDesign) return 0;
  for (int e = 0; e < getEntryCount(); ++e) {
    const SaFactorEntry& entry = entries_[static_cast<std::size_t>(e)];
    if (entry.memberCount() == 1) out[e] = valueOf(entry, j, 2);
  }
  return 1;
}

int SobolResult::getFirstOrder(int j, double* out) const {
  if (!usable(j) || designKind_ == kCheapDesign) return 0;
  for (int e = 0; e < getEntryCount(); ++e) out[e] = valueOf(entries_[static_cast<std::size_t>(e)], j, 0);
  return 1;
}

int SobolResult::getTotalOrder(int j, double* out) const {
  if (!usable(j) || designKind_ == kCheapDesign) return 0;
  for (int e = 0; e < getEntryCount(); ++e) {
    const SaFactorEntry& entry = entries_[static_cast<std::size_t>(e)];
    out[e] = valueOf(entry, j, entry.memberCount() == 1 ? 2 : 1);
  }
  return 1;
}

int SobolResult::getFirstOrderOfGroupSize(int j, int k, double* out) const {
  if (!usable(j) || designKind_ == kCheapDesign || k > order_) return 0;
  for (int e = 0; e < getEntryCount(); ++e) {
    const SaFactorEntry& entry = entries_[static_cast<std::size_t>(e)];
    if (entry.memberCount() == k) out[e] = valueOf(entry, j, 0);
  }
  return 1;
}

int SobolResult::getValuesOfGroupSize(int j, int k, double* out) const {
  if (!usable(j) || designKind_ == kCheapDesign || k > order_) return 0;
  for (int e = 0; e < getEntryCount(); ++e) {
    const SaFactorEntry& entry = entries_[static_cast<std::size_t>(e)];
    if (entry.memberCount() == k) out[e] = valueOf(entry, j, k == 1 ? 2 : 1);
  }
  return 1;
}

int SobolResult::getNormalised(int j, int index, double* values, int* indexes, int* count) const {
  if (count != nullptr) *count = 0;
  if (!usable(j)) return 0;
  std::vector<double> candidates;
  std::vector<int> positions;
  for (int e = 0; e < getEntryCount(); ++e) {
    const SaFactorEntry& entry = entries_[static_cast<std::size_t>(e)];
    const bool take = designKind_ == kCheapDesign ? e < factorCount_ : entry.memberCount() == 1;
    if (!take) continue;
    candidates.push_back(valueOf(entry, j, index));
    positions.push_back(e);
  }
  const int n = static_cast<int>(candidates.size());
  if (n > 0) quickSortIndexed(candidates.data(), 0, n - 1, positions.data());
  const int written = std::min(n, kNormalisedCount);
  for (int i = 0; i < written; ++i) {
    values[i] = candidates[static_cast<std::size_t>(i)];
    indexes[i] = positions[static_cast<std::size_t>(i)];
  }
  if (count != nullptr) *count = written;
  return 1;
}

int SobolResult::getNormalisedA(int j, double* values, int* indexes, int* count) const {
  return getNormalised(j, 0, values, indexes, count);
}

int SobolResult::getNormalisedB(int j, double* values, int* indexes, int* count) const {
  return getNormalised(j, 1, values, indexes, count);
}

void SobolResult::write(std::ostream& out) const {
  out << std::to_string(kind_) << '\n'
      << std::to_string(factorCount_) << '\n'
      << std::to_string(subsetFactorCount_) << '\n'
      << std::to_string(outputCount_) << '\n'
      << std::to_string(order_) << '\n'
      << std::to_string(entryCount_) << '\n'
      << std::to_string(designKind_) << '\n';
  if (entries_.empty()) {
    out << "indexes = no\n";
    return;
  }
  out << "indexes = yes";
  for (const SaFactorEntry& entry : entries_) {
    out << '\n' << entry.name << '\n' << std::to_string(entry.memberCount()) << '\n';
    for (const std::string& member : entry.memberNames) out << member << '\n';
    out << std::to_string(entry.factorType) << "\t \t";
    for (double v : entry.values) out << formatRoundTrip(v) << "\t \t";
  }
  out << '\n';
}

void SobolResult::read(std::istream& in) {
  clear();
  kind_ = kSobolResultKind;
  int factors = 0, subsetFactors = 0, outputsCount = 0, order = 0, entries = 0, designKind = 0;
  if (!readCount(in, factors) || !readCount(in, subsetFactors) || !readCount(in, outputsCount) ||
      !readCount(in, order) || !readCount(in, entries) || !readCount(in, designKind)) {
    return;
  }
  if (factors < 0 || subsetFactors < 0 || outputsCount < 0) {
    in.setstate(std::ios::failbit);
    return;
  }
  factorCount_ = factors;
  subsetFactorCount_ = subsetFactors;
  outputCount_ = outputsCount;
  order_ = order;
  entryCount_ = entries;
  designKind_ = designKind;
  if (readMarker(in) != 1) return;
  if (entries < 1) {
    computed_ = 1;
    return;
  }
  auto broken = [&]() {
    in.setstate(std::ios::failbit);
    clear();
  };
  for (int e = 0; e < entries; ++e) {
    SaFactorEntry entry;
    int members = 0;
    if (!readLine(in, entry.name) || entry.name.empty()) return broken();
    if (!readCount(in, members) || members < 0) return broken();
    skipLine(in);
    for (int k = 0; k < members; ++k) {
      std::string member;
      if (!readLine(in, member) || member.empty()) return broken();
      entry.memberNames.push_back(std::move(member));
    }
    if (!readCount(in, entry.factorType) || entry.factorType < kConstantEntry ||
        entry.factorType > kStochasticEntry || outputCount_ < 1) {
      return broken();
    }
    const std::size_t count = static_cast<std::size_t>(outputCount_) * static_cast<std::size_t>(valuesPerOutput(entry));
    for (std::size_t k = 0; k < count; ++k) {
      double v = 0.0;
      if (!readNumber(in, v)) return broken();
      entry.values.push_back(v);
    }
    skipLine(in);
    entries_.push_back(std::move(entry));
  }
  computed_ = 1;
}

}  // namespace pyxtar
