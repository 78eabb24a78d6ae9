#include "prep/rep_latin_sampling.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <utility>

#include "platform/text_lines.h"
#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/sample_values.h"

namespace pyxtar {

namespace {

// The rank correlation a dependence forest asks between the stochastic factors (row order, by
// stochastic index): a child with its parent at the node's value, factors further apart in one
// tree at the product of the values along the path between them, factors of different trees 0.
// This is the correlation of a chain of normal scores each drawn from its parent's, so the matrix
// is always a valid target. A value outside [-1, 1] makes the child independent, as in the Latin
// and Random designs.
std::vector<double> treeTarget(const FactorList& factors) {
  const int m = factors.getFactorCount();
  const int n = factors.size();
  std::vector<double> target(static_cast<size_t>(m) * m, 0.0);
  // For every stochastic factor: its stochastic ancestors, with the product of the values on the
  // way up to each (itself first, at 1).
  std::vector<std::vector<std::pair<int, double>>> ancestors(static_cast<size_t>(m));
  for (int f = 0; f < n; ++f) {
    const int i = factors.getStochasticIndex(f);
    if (i < 0) continue;
    auto& path = ancestors[static_cast<size_t>(i)];
    path.emplace_back(i, 1.0);
    double product = 1.0;
    int child = f;
    for (int depth = 0; depth < n; ++depth) {
      const int parent = factors.getParentIndex(child);
      const int p = factors.getStochasticIndex(parent);
      if (parent < 0 || p < 0) break;
      const double value = factors.getNode(child)->value;
      product *= (value >= -1.0 && value <= 1.0) ? value : 0.0;
      path.emplace_back(p, product);
      child = parent;
    }
  }
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < m; ++j) {
      double value = 0.0;
      // The nearest common ancestor joins the two paths.
      for (const std::pair<int, double>& up : ancestors[static_cast<size_t>(i)]) {
        const int a = up.first;
        const auto& other = ancestors[static_cast<size_t>(j)];
        const auto common = std::find_if(other.begin(), other.end(),
                                         [a](const std::pair<int, double>& e) { return e.first == a; });
        if (common != other.end()) {
          value = up.second * common->second;
          break;
        }
      }
      target[static_cast<size_t>(i) * m + j] = i == j ? 1.0 : value;
    }
  }
  return target;
}

}  // namespace

ReplicateIndex::ReplicateIndex(int factors, int values, int replicates)
    : factors_(std::max(factors, 0)), values_(std::max(values, 0)), replicates_(std::max(replicates, 0)) {
  rows_.assign(static_cast<size_t>(factors_) * values_ * replicates_, 0);
}

const int* ReplicateIndex::get(int f, int q) const {
  if (rows_.empty() || f < 0 || f >= factors_ || q < 0 || q >= values_) return nullptr;
  return rows_.data() + (static_cast<size_t>(f) * values_ + q) * replicates_;
}

int* ReplicateIndex::get(int f, int q) {
  return const_cast<int*>(static_cast<const ReplicateIndex&>(*this).get(f, q));
}

RepLatinSampling::RepLatinSampling() : SamplingMethod(kRepLatinSampling, kName) {
  setSeed(1);
  executions_ = 1;
}

RepLatinSampling::RepLatinSampling(const RepLatinSampling& other)
    : SamplingMethod(other),
      replicateIndex_(other.replicateIndex_),
      baseDesignSize_(other.baseDesignSize_),
      replications_(other.replications_),
      choice_(other.choice_),
      entries_(other.entries_) {
  name_ = kName;
  progress_ = 0.0f;
  setSeed(other.seed_);
}

RepLatinSampling& RepLatinSampling::operator=(const RepLatinSampling& other) {
  if (this == &other) return *this;
  name_ = kName;
  executions_ = other.executions_;
  factorCount_ = other.factorCount_;
  baseDesignSize_ = other.baseDesignSize_;
  replications_ = other.replications_;
  choice_ = other.choice_;
  setSeed(other.seed_);
  entries_ = other.entries_;
  replicateIndex_ = other.replicateIndex_;
  progress_ = 0.0f;
  rowCounter_ = factorCounter_ = currentReplicate_ = phase_ = 0;
  rankCorrelation_.reset();
  steinReorder_.reset();
  columnBuffer_.clear();
  replicate_.clear();
  return *this;
}

std::unique_ptr<SamplingMethod> RepLatinSampling::clone() const {
  return std::make_unique<RepLatinSampling>(*this);
}

int RepLatinSampling::setFactorCount(int n) {
  if (n > 0) factorCount_ = n;
  return n;
}

// Unlike the other designs this leaves the stream alone: a new generation continues the design's
// stream (and so gives another sample) unless the seed is set again. Stored studies rely on it.
void RepLatinSampling::resetGeneration() {
  replicateIndex_ = ReplicateIndex();
  progress_ = 0.0f;
  rowCounter_ = factorCounter_ = currentReplicate_ = phase_ = 0;
  rankCorrelation_.reset();
  steinReorder_.reset();
  columnBuffer_.clear();
  replicate_.clear();
}

void RepLatinSampling::setBaseDesignSize(int m) {
  if (m <= 0) return;
  resetGeneration();
  baseDesignSize_ = m;
}

void RepLatinSampling::setReplications(int r) {
  if (r <= 0) return;
  resetGeneration();
  replications_ = r;
}

const int* RepLatinSampling::getReplicateIndex(int f, int q) const {
  if (f >= factorCount_) return nullptr;
  return replicateIndex_.get(f, q);
}

int RepLatinSampling::getEntryValue(int i) const {
  return (i >= 0 && i < getEntryCount()) ? entries_[i].value : -2;
}

const std::string* RepLatinSampling::getEntryName(int i) const {
  return (i >= 0 && i < getEntryCount()) ? &entries_[i].name : nullptr;
}

void RepLatinSampling::insertEntry(RepLatinEntry entry, int position) {
  if (position >= getEntryCount()) {
    entries_.push_back(std::move(entry));
  } else {
    entries_.insert(entries_.begin() + std::max(position, 0), std::move(entry));
  }
}

int RepLatinSampling::checkEntryIndex(int i) {
  if (i >= 0 && i < getEntryCount()) return 1;
  errorText_ = "index out of range";
  return 0;
}

int RepLatinSampling::removeEntry(int i) {
  if (!checkEntryIndex(i)) return 0;
  entries_.erase(entries_.begin() + i);
  return 1;
}

int RepLatinSampling::setEntryValue(int i, int value) {
  if (!checkEntryIndex(i)) return 0;
  entries_[i].value = value;
  return 1;
}

int RepLatinSampling::setEntryName(int i, const std::string& name) {
  if (!checkEntryIndex(i)) return 0;
  entries_[i].name = name;
  return 1;
}

// The pairing works on a copy of the current replicate, column by column, and the replicate's
// rows take it line by line once it is paired: a matrix in the temporary files is then read and
// written in line order only, in proportion to its size. (Working on the matrix's own columns
// would load and store whole columns, of every replicate so far, for each replicate.)
int RepLatinSampling::loadReplicate(const SampleValues& samples, int n, int m) {
  replicate_.resize(static_cast<size_t>(n) * m);
  row_.resize(static_cast<size_t>(n));
  for (int k = 0; k < m; ++k) {
    if (!samples.getLine(k, row_.data())) {
      errorText_ = samples.getErrorText() + ": generation aborted";
      return 0;
    }
    for (int c = 0; c < n; ++c) replicate_[static_cast<size_t>(c) * m + k] = row_[static_cast<size_t>(c)];
  }
  return 1;
}

int RepLatinSampling::storeReplicate(SampleValues& samples, int n, int m, int t, bool copy) {
  row_.resize(static_cast<size_t>(n));
  const int first = t * m;
  for (int k = 0; k < m; ++k) {
    for (int c = 0; c < n; ++c) row_[static_cast<size_t>(c)] = replicate_[static_cast<size_t>(c) * m + k];
    if (!samples.setLine(first + k, row_.data())) {
      errorText_ = samples.getErrorText() + ": generation aborted";
      return 0;
    }
  }
  for (int k = 0; copy && k < m; ++k) {
    for (int c = 0; c < n; ++c) row_[static_cast<size_t>(c)] = replicate_[static_cast<size_t>(c) * m + k];
    if (!samples.appendLine(row_.data())) {
      errorText_ = samples.getErrorText();
      return 0;
    }
  }
  return 1;
}

float RepLatinSampling::generate(float target, SampleValues& samples, FactorList& factors) {
  const int n = factors.size();
  factorCount_ = n;
  if (choice_ != 0) return progress_;
  const int m = baseDesignSize_;
  const int r = replications_;
  const int method = factors.getCorrelationMethod();
  if (phase_ == 0 && factorCounter_ == 0 && rowCounter_ == 0) {
    const long long rows = static_cast<long long>(m) * r;
    if (m < 1 || r < 1 || rows != executions_) {
      errorText_ = "The number of executions (" + std::to_string(executions_) +
                   ") does not match the replicated Latin hypercube: " + std::to_string(r) +
                   " replicates of " + std::to_string(m) + " runs need " + std::to_string(rows);
      return -1.0f;
    }
    if (n == 0) return progress_ = 50.0f;
    if (!factors.hasGenerationOrder()) factors.buildGenerationOrder();
    if (method == kSteinSample) {
      steinReorder_ = std::make_unique<SteinReorder>(factors, executions_, m, r);
      if (!steinReorder_->isValid()) {
        errorText_ = steinReorder_->getErrorText();
        steinReorder_.reset();
        return -1.0f;
      }
    }
  }
  const double total = static_cast<double>(executions_) * n;
  // The stratum width comes from m as it is, as in the Latin design: the same as m in single
  // precision wherever single precision holds m (every m up to 2^24).
  const double mf = m;
  // Phase 0, progress 0 to 10: the base design, stratified values (i + U) / m.
  while (phase_ == 0 && progress_ < target) {
    const int j = factorCounter_;
    const int i = rowCounter_;
    const int f = factors.getOrderedFactor(j);
    double value = 0.0;
    bool store = true;
    if (factors.isStochastic(f) == 1)
      value = nextUniform() / mf + i / mf;
    else if (factors.isConstant(f) == 1)
      value = constantValue(factors, f);
    else
      store = false;
    if (j == 0) {
      row_.assign(static_cast<size_t>(n), 0.0);
      row_[f] = value;
      if (!samples.appendLine(row_.data())) {
        errorText_ = samples.getErrorText();
        return -1.0f;
      }
    } else if (store) {
      samples.setColumnElement(i, f, value);
    }
    if (++rowCounter_ >= m) {
      rowCounter_ = 0;
      ++factorCounter_;
    }
    progress_ = unfinishedProgress((static_cast<double>(m) * factorCounter_ + rowCounter_) /
                                   (static_cast<double>(m) * n) * 10.0);
    if (factorCounter_ >= n) {
      progress_ = 10.0f;
      phase_ = 1;
      factorCounter_ = rowCounter_ = currentReplicate_ = 0;
    }
  }
  // Phase 1, progress 10 to 50: pair each replicate by ranks, factors in list order.
  while (phase_ == 1 && progress_ < target) {
    const int t = currentReplicate_;
    const int j = factorCounter_;
    const int i = rowCounter_;
    if (i == 0 && j == 0) {
      if (method != kSteinSample) {
        const int seed = static_cast<int>(nextUniform() * 30000.0);
        if (method == kImanConover) {
          rankCorrelation_ = std::make_unique<RankCorrelation>(factors, m, seed);
        } else {
          // A dependence tree pairs each replicate by the correlations the tree asks; without
          // correlation the target is the identity and only the random pairing remains. The
          // matrix is the Iman-Conover method's own: under another method it is not induced.
          std::vector<double> target;
          const int size = factors.getFactorCount();
          if (method == kDependenceTree) {
            target = treeTarget(factors);
          } else {
            target.assign(static_cast<size_t>(size) * size, 0.0);
            for (int s = 0; s < size; ++s) target[static_cast<size_t>(s) * size + s] = 1.0;
          }
          rankCorrelation_ = std::make_unique<RankCorrelation>(
              target, size, m, seed, TruncatedFactor::getDefaultLeftTruncation(),
              TruncatedFactor::getDefaultRightTruncation());
        }
        if (!rankCorrelation_->isValid()) {
          errorText_ = rankCorrelation_->getErrorText() + ": generation aborted";
          rankCorrelation_.reset();
          return -1.0f;
        }
      }
      if (t == 0) {
        replicateIndex_ = ReplicateIndex(n, m, r);
        if (!loadReplicate(samples, n, m)) return -1.0f;
      }
    }
    if (factors.isStochastic(j) == 1) {
      const int first = t * m;
      double* values = replicate_.data() + static_cast<size_t>(j) * m;
      if (i == 0) {
        columnBuffer_.assign(values, values + m);
        // Values only: any correct sort gives the same column. (The first replicate's column comes
        // in ascending order, which a quicksort around the first value would take in time growing
        // with the square of m.)
        std::sort(columnBuffer_.begin(), columnBuffer_.end());
        stochasticIndex_ = factors.getStochasticIndex(j);
      }
      int q = rankCorrelation_ ? rankCorrelation_->getRank(stochasticIndex_, i)
                               : steinReorder_->getRank(stochasticIndex_, first + i);
      if (q < 0 || q >= m) q = 0;
      values[i] = columnBuffer_[q];
      replicateIndex_.get(j, q)[t] = first + i;
      ++rowCounter_;
    } else {
      rowCounter_ = m;  // nothing to pair in this column
    }
    if (rowCounter_ >= m) {
      rowCounter_ = 0;
      ++factorCounter_;
    }
    if (factorCounter_ >= n) {
      // The replicate is paired: its rows take their values, and the next replicate starts as a
      // copy of this one.
      if (!storeReplicate(samples, n, m, t, t < r - 1)) return -1.0f;
    }
    if (factorCounter_ >= n && t < r - 1) {
      factorCounter_ = rowCounter_ = 0;
      rankCorrelation_.reset();
      ++currentReplicate_;
    }
    progress_ = unfinishedProgress(
        ((static_cast<double>(n) * currentReplicate_ + factorCounter_) * m + rowCounter_) / total *
            40.0 +
        10.0);
    if (factorCounter_ >= n) {
      progress_ = 50.0f;
      phase_ = 2;
    }
  }
  if (progress_ >= 50.0f) {
    rankCorrelation_.reset();
    steinReorder_.reset();
    columnBuffer_.clear();
    columnBuffer_.shrink_to_fit();
    replicate_.clear();
    replicate_.shrink_to_fit();
  }
  return progress_;
}

void RepLatinSampling::write(std::ostream& out) const {
  out << methodCode_ << '\n'
      << name_ << '\n'
      << seed_ << '\n'
      << executions_ << '\n'
      << factorCount_ << '\n'
      << choice_ << '\n'
      << baseDesignSize_ << '\n'
      << replications_ << '\n';
  for (int i = 0; i < factorCount_; ++i) {
    // A factor without an entry is written as one the dialog does not list.
    if (i < getEntryCount())
      out << entries_[i].value << '\t' << entries_[i].name << '\n';
    else
      out << -1 << '\t' << '\n';
  }
  for (int f = 0; f < factorCount_; ++f) {
    for (int q = 0; q < baseDesignSize_; ++q) {
      const int* rows = replicateIndex_.get(f, q);
      for (int t = 0; t < replications_; ++t) out << (rows ? rows[t] : 0) << '\t';
      out << '\n';
    }
  }
}

int RepLatinSampling::readRecord(std::istream& in) {
  resetGeneration();
  methodCode_ = kRepLatinSampling;
  std::string line;
  readLineBounded(in, line, 99);
  if (in.fail()) return 0;
  name_ = line;
  long long values[6] = {0, 0, 0, 0, 0, 0};  // seed, executions, factors, choice, m, r
  in >> values[0];
  if (in.fail()) return 0;
  setSeed(values[0] > 0 && values[0] <= 2147483647LL ? static_cast<int>(values[0]) : 0);
  for (int k = 1; k < 6; ++k) {
    in >> values[k];
    if (in.fail()) return 0;
    if (values[k] < -2147483647LL || values[k] > 2147483647LL) {
      in.setstate(std::ios::failbit);
      return 0;
    }
  }
  executions_ = static_cast<int>(std::max(values[1], 0LL));
  factorCount_ = static_cast<int>(values[2]);
  choice_ = static_cast<int>(values[3]);
  baseDesignSize_ = static_cast<int>(values[4]);
  replications_ = static_cast<int>(values[5]);
  entries_.clear();
  for (int i = 0; i < factorCount_; ++i) {
    RepLatinEntry entry;
    in >> entry.value;
    if (in.fail()) return 0;
    if (in.peek() == '\t') in.get();
    readLineBounded(in, entry.name, 99);
    entries_.push_back(std::move(entry));
  }
  if (factorCount_ <= 0 || baseDesignSize_ <= 0 || replications_ <= 0) {
    in.setstate(std::ios::failbit);
    return 0;
  }
  // Read into a growing list first, so that a damaged count cannot make a huge allocation.
  std::vector<int> read;
  const long long lines = static_cast<long long>(factorCount_) * baseDesignSize_;
  for (long long l = 0; l < lines; ++l) {
    for (int t = 0; t < replications_; ++t) {
      int row = 0;
      if (!(in >> row)) return 0;
      read.push_back(row);
    }
  }
  replicateIndex_ = ReplicateIndex(factorCount_, baseDesignSize_, replications_);
  for (int f = 0, k = 0; f < factorCount_; ++f)
    for (int q = 0; q < baseDesignSize_; ++q)
      for (int t = 0; t < replications_; ++t) replicateIndex_.get(f, q)[t] = read[k++];
  if (in.good()) skipLine(in);
  return 1;
}

}  // namespace pyxtar
