#include "analysis/sobol_result.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <istream>
#include <limits>
#include <map>
#include <ostream>

#include "analysis/analysis_math.h"
#include "analysis/output_columns.h"
#include "numerics/moments.h"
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

// The statistics of one output that every index uses, taken over its centred values.
struct OutputStatistics {
  double f0 = 0.0;   // mean over every line of the layout
  double dA = 0.0;   // variance over A (divisor N)
  double dB = 0.0;   // variance over B
  double cA = 0.0;   // mA - f0
  double cB = 0.0;   // mB - f0
  double u0 = 0.0;   // sum (yA - f0)(yB - f0)
};

OutputStatistics statisticsOf(const std::vector<double>& y, int n, long long rows) {
  OutputStatistics s;
  const CentralMoments all = momentsOf(y.data(), static_cast<std::size_t>(rows));
  s.f0 = all.mean();
  const double* a = y.data();
  const double* b = y.data() + n;
  const CentralMoments onA = momentsOf(a, static_cast<std::size_t>(n));
  const CentralMoments onB = momentsOf(b, static_cast<std::size_t>(n));
  // A block without spread has the variance 0 exactly (the indices divided by it are 0).
  s.dA = onA.variance(n);
  s.dB = onB.variance(n);
  for (int r = 0; r < n; ++r) s.u0 += (a[r] - s.f0) * (b[r] - s.f0);
  s.cA = onA.mean() - s.f0;
  s.cB = onB.mean() - s.f0;
  return s;
}

// sum_r (x_r - f0)(z_r - f0) over the N lines of two blocks.
double blockProduct(const double* x, const double* z, int n, double f0) {
  double sum = 0.0;
  for (int r = 0; r < n; ++r) sum += (x[r] - f0) * (z[r] - f0);
  return sum;
}

}  // namespace

SobolResult::SobolResult() { kind_ = kSobolResultKind; }

SobolResult::~SobolResult() = default;

void SobolResult::clear() {
  clearEntries();
  factorCount_ = 0;
  subsetFactorCount_ = 0;
  errorText_ = "No errors";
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
  std::vector<double> raw(subsets.size());
  std::string error;
  for (int j = 0; j < outputsCount; ++j) {
    if (!readOutputColumn(outputs, j, static_cast<int>(rows), y, error)) return fail(error);
    // Centred once and scaled: the means and products below are those of numbers near 1 at most,
    // and mA - f0, mB - f0 keep the digits of outputs far from 0 with a narrow spread.
    if (!centreOnFirstValue(y)) {
      // The same value in every run: no variance to share, no index is a number.
      for (SaFactorEntry& entry : entries_) {
        if (entry.factorType != kStochasticEntry) continue;
        const int per = valuesPerOutput(entry);
        for (int k = 0; k < per; ++k) entry.values[static_cast<std::size_t>(per * j + k)] = kIndexNotAvailable;
      }
      continue;
    }
    const OutputStatistics st = statisticsOf(y, n, rows);
    const double* a = y.data();
    const double* b = y.data() + n;
    auto block = [&](long long index) { return y.data() + static_cast<std::size_t>(index) * static_cast<std::size_t>(n); };
    if (cheap) {
      int s = 0;
      for (SaFactorEntry& entry : entries_) {
        if (entry.factorType != kStochasticEntry) continue;
        // First pass: block 2 + s is B with the factor's column from A.
        const double* c = block(2 + s);
        const double p = blockProduct(a, c, n, st.f0);
        const double q = blockProduct(b, c, n, st.f0);
        double first = st.dA != 0.0 ? (p - st.u0) / (n * st.dA) : 0.0;
        double total = st.dB != 0.0 ? 1.0 - (q / n - st.cB * st.cB) / st.dB : 0.0;
        // Second pass: block 2 + m + s is A with the factor's column from B.
        const double* d = block(2 + m + s);
        const double p2 = blockProduct(b, d, n, st.f0);
        const double q2 = blockProduct(a, d, n, st.f0);
        if (st.dB != 0.0) first = (first + (p2 - st.u0) / (n * st.dB)) * 0.5;
        if (st.dA != 0.0) total = (total + 1.0 - (q2 / n - st.cA * st.cA) / st.dA) * 0.5;
        entry.values[static_cast<std::size_t>(2 * j)] = first;
        entry.values[static_cast<std::size_t>(2 * j + 1)] = total;
        ++s;
      }
    } else {
      const double w = st.u0 / n;
      for (std::size_t e = 0; e < subsets.size(); ++e) {
        const double* c = block(2 + static_cast<long long>(e));
        raw[e] = blockProduct(a, c, n, st.f0) / n;
      }
      double firstSum = 0.0;
      for (std::size_t e = 0; e < subsets.size(); ++e) {
        SaFactorEntry& entry = entries_[e];
        const double closed = st.dA != 0.0 ? (raw[e] - w) / st.dA : 0.0;
        if (subsets[e].size() == 1) {
          const double q = blockProduct(b, block(2 + static_cast<long long>(e)), n, st.f0);
          const double total = st.dB != 0.0 ? 1.0 - (q / n - st.cB * st.cB) / st.dB : 0.0;
          entry.values[static_cast<std::size_t>(3 * j)] = closed;
          entry.values[static_cast<std::size_t>(3 * j + 1)] = total;
          entry.values[static_cast<std::size_t>(3 * j + 2)] = closed;
          firstSum += closed;
        } else {
          double pure = 0.0;
          if (st.dA != 0.0) {
            double sum = raw[e] + ((subsets[e].size() % 2 == 0) ? w : -w);
            for (const auto& [f, sign] : terms[e]) sum += sign * raw[static_cast<std::size_t>(f)];
            pure = sum / st.dA;
          }
          entry.values[static_cast<std::size_t>(2 * j)] = pure;
          entry.values[static_cast<std::size_t>(2 * j + 1)] = closed;
          firstSum += pure;
        }
      }
      if (allEntry) {
        SaFactorEntry& entry = entries_.back();
        const int per = valuesPerOutput(entry);
        entry.values[static_cast<std::size_t>(per * j)] = 1.0 - firstSum;
        for (int k = 1; k < per; ++k) entry.values[static_cast<std::size_t>(per * j + k)] = 1.0;
      }
    }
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
  return constantOutputReason(*this, j, [this](const SaFactorEntry& entry) { return valuesPerOutput(entry); });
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
