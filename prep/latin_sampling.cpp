/*
 * Builds a Latin hypercube design in stages, driven by a caller who raises a progress target from
 * 0 to 50 over repeated calls to generate; -1 reports an error with errorText_ set. The phase,
 * factor and row counters kept in the object let a call stop in the middle of a column, and the
 * next call resumes there. The ranked path first fills every column with stratified values (0 to
 * 25). It then rewrites each stochastic column in place from its sorted copy, using ranks from a
 * RankCorrelation or a SteinReorder (25 to 50). The paired path stratifies, shuffles each
 * parentless column by random transpositions, then draws children from their parents and stores
 * constants. The first factor processed appends the sample lines, and every later one writes into
 * them.
 */
#include "prep/latin_sampling.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "numerics/sorting.h"
#include "platform/text_lines.h"
#include "prep/factor_list.h"
#include "prep/sample_values.h"

namespace pyxtar {

namespace {

// The cached column of the design (at least `rows` values, writable in place), or null with the
// error text set.
double* designColumn(SampleValues& samples, int column, int rows, std::string& errorText) {
  // The line count is checked first, so a column is only requested from a sample already holding
  // at least `rows` lines. Callers can then write indices 0 to rows - 1 through the pointer.
  double* values = samples.getLineCount() >= rows ? samples.getColumnPointer(column) : nullptr;
  // The column is reported 1-based, so column 0 appears as column 1.
  if (!values) errorText = "The design's column " + std::to_string(column + 1) + " cannot be read: generation aborted";
  return values;
}

}  // namespace

// By default there is one execution with seed 1. readRecord's failure path instead leaves zero
// executions.
LatinSampling::LatinSampling() : SamplingMethod(kLatinSampling, kName) {
  setSeed(1);
  executions_ = 1;
}

LatinSampling::LatinSampling(const LatinSampling& other) : SamplingMethod(other) {
  name_ = kName;
  // The seed goes through setSeed, as in the default constructor and in assignment.
  setSeed(other.seed_);
}

LatinSampling& LatinSampling::operator=(const LatinSampling& other) {
  if (this == &other) return *this;
  assignCommonFields(other, kName);
  setSeed(other.seed_);
  // Any generation in progress is discarded (phase 0, no helpers, empty buffers), so the assigned
  // object generates from the beginning. progress_ is assigned after the reset, so the reset
  // cannot overwrite it.
  resetGeneration();
  progress_ = other.progress_;
  return *this;
}

std::unique_ptr<SamplingMethod> LatinSampling::clone() const {
  return std::make_unique<LatinSampling>(*this);
}

void LatinSampling::resetGeneration() {
  // The base state is reset first, then this class's phase, helpers and buffers. A later generate
  // therefore starts again at phase 0 with no ranked or paired state left from an earlier run.
  SamplingMethod::resetGeneration();
  phase_ = 0;
  rankCorrelation_.reset();
  steinReorder_.reset();
  dependenceGenerator_.reset();
  columnBuffer_.clear();
  parentBuffer_.clear();
}

// The true flag is the same one readRecord passes, so a record written here reads back with the
// same fields.
void LatinSampling::write(std::ostream& out) const { writeCommonFields(out, true); }

int LatinSampling::readRecord(std::istream& in) {
  methodCode_ = kLatinSampling;
  readCommonFields(in, true);
  // On a failed read, every field falls back to an empty method with seed 1 and 0 is returned.
  if (in.fail()) {
    name_ = kName;
    executions_ = 0;
    factorCount_ = 0;
    progress_ = 0.0f;
    setSeed(1);
    return 0;
  }
  // The rest of the last field's line is skipped only while the stream is still good, so the next
  // record starts on a fresh line.
  if (in.good()) skipLine(in);
  return 1;
}

int LatinSampling::checkFactors(const FactorList& factors) {
  // Only the Stein method needs a reference sample; every other correlation method passes.
  if (factors.getCorrelationMethod() != kSteinSample) return 1;
  const SampleValues& stein = factors.getSteinSample();
  // For example, with 100 executions a reference sample of 80 lines fails here.
  if (stein.getLineCount() < executions_) {
    errorText_ = "The Stein reference sample holds " + std::to_string(stein.getLineCount()) +
                 " samples: a Latin Hypercube of " + std::to_string(executions_) +
                 " samples cannot be reordered by it";
    return 0;
  }
  // Columns are compared with getFactorCount, the stochastic factors, not with factors.size().
  if (stein.getColumnCount() < factors.getFactorCount()) {
    errorText_ = "The Stein reference sample holds " + std::to_string(stein.getColumnCount()) +
                 " factors, fewer than the " + std::to_string(factors.getFactorCount()) +
                 " stochastic factors of the study";
    return 0;
  }
  return 1;
}

int LatinSampling::storeStratified(SampleValues& samples, int columns, int factor, int first, int stop,
                                   bool createRows) {
  // An empty range stores nothing and succeeds, before any column is looked up or any uniform is
  // drawn.
  if (first >= stop) return 1;
  // New lines are appended; otherwise the values go into the cached column. The draws come a
  // batch at a time, in row order.
  double* column = nullptr;
  // Writing into existing lines needs the cached column to hold all executions_ rows. With
  // createRows set, the lines are instead appended one by one through storeValue.
  if (!createRows && !(column = designColumn(samples, factor, executions_, errorText_))) return 0;
  constexpr int kBatch = 1024;
  double draws[kBatch];
  // N as it is. Where single precision holds N (every N up to 2^24) this is N in single precision,
  // the stratum width the design always had; past that, single precision rounds N and the values
  // leave their strata, the last ones reaching 1 and beyond.
  const double count = executions_;
  for (int i = first; i < stop;) {
    const int batch = std::min(kBatch, stop - i);
    // The draws of a batch are consumed one per row, in increasing row order.
    nextUniforms(draws, batch);
    for (int k = 0; k < batch; ++k, ++i) {
      // With N = 4, row 2 and a draw of 0.5, the value is 0.125 + 0.5 = 0.625, inside [0.5, 0.75).
      const double value = draws[k] / count + i / count;  // a uniform point of stratum i
      if (column) {
        column[i] = value;
      } else if (!storeValue(samples, columns, i, factor, value, true)) {
        errorText_ = samples.getErrorText() + ": generation aborted";
        return 0;
      }
    }
  }
  return 1;
}

float LatinSampling::generate(float target, SampleValues& samples, FactorList& factors) {
  // factorCount_ counts every factor, stochastic or not.
  factorCount_ = factors.size();
  // A fresh dependence generator for every call.
  dependenceGenerator_ = std::make_unique<DependenceGenerator>();
  const int method = factors.getCorrelationMethod();
  float result;
  // Iman-Conover and Stein reorder by ranks; every other method, dependence tree or none, pairs by
  // transpositions.
  if (method == kImanConover || method == kSteinSample)
    result = generateRanked(target, samples, factors);
  else
    result = generatePaired(target, samples, factors);
  // The generator is released before returning, so none outlives the call.
  dependenceGenerator_.reset();
  return result;
}

float LatinSampling::generateRanked(float target, SampleValues& samples, FactorList& factors) {
  const int n = factorCount_;
  const int rows = executions_;
  // With no factors or no executions there is nothing to do, and the design reports complete at
  // 50.
  if (n <= 0 || rows <= 0) return progress_ = 50.0f;
  // Phase 0 maps the rows × n cells filled so far onto 0 to 25.
  const double total = static_cast<double>(rows) * n;
  while (phase_ == 0 && progress_ < target) {
    const int j = factorCounter_;
    const int f = factors.getOrderedFactor(j);
    // The first factor in generation order appends the sample lines; every later factor writes
    // into them.
    const bool create = j == 0;
    const bool stochastic = factors.isStochastic(f) == 1;
    const bool constant = factors.isConstant(f) == 1;
    const double constantEntry = constant ? constantValue(factors, f) : 0.0;
    const double done = static_cast<double>(rows) * j;
    // How far this call goes: the rows until the progress reaches the target.
    float reached = progress_;
    const int stop = advanceTo(rowCounter_, rows, progress_, target,
                               [&](int count) { return unfinishedProgress((done + count) / total * 25.0); }, reached);
    if (stochastic) {
      if (!storeStratified(samples, n, f, rowCounter_, stop, create)) return -1.0f;
    } else if (constant || create) {
      for (int i = rowCounter_; i < stop; ++i) storeValue(samples, n, i, f, constantEntry, create);
    }
    rowCounter_ = stop;
    progress_ = reached;
    if (rowCounter_ >= rows) {
      rowCounter_ = 0;
      ++factorCounter_;
    }
    // This path has no phase 1: once all columns are filled it goes straight to phase 2 at 25.
    if (factorCounter_ >= n) {
      progress_ = 25.0f;
      phase_ = 2;
      factorCounter_ = rowCounter_ = 0;
    }
  }
  while (phase_ == 2 && progress_ < target) {
    const int j = factorCounter_;
    const int i = rowCounter_;
    // The rank helper is built once, at the start of phase 2, and a call resumed later in the
    // phase finds it already in place.
    if (j == 0 && i == 0 && !rankCorrelation_ && !steinReorder_) {
      if (factors.getCorrelationMethod() == kImanConover) {
        rankCorrelation_ = std::make_unique<RankCorrelation>(factors, rows);
        if (!rankCorrelation_->isValid()) {
          errorText_ = rankCorrelation_->getErrorText() + ": generation aborted";
          rankCorrelation_.reset();
          return -1.0f;
        }
      } else {
        // The Stein sample is checked before SteinReorder is built from it.
        if (!checkFactors(factors)) return -1.0f;
        steinReorder_ = std::make_unique<SteinReorder>(factors, rows, rows, 1);
        if (!steinReorder_->isValid()) {
          errorText_ = steinReorder_->getErrorText();
          steinReorder_.reset();
          return -1.0f;
        }
      }
    }
    // Phase 2 walks the factors by index, not in generation order, and skips a non-stochastic
    // column whole.
    if (factors.isStochastic(j) == 1) {
      if (i == 0) {
        const double* values = designColumn(samples, j, rows, errorText_);
        if (!values) return -1.0f;
        // The sorted copy is taken once per column, at row 0, and kept in columnBuffer_ across
        // calls. A column interrupted midway therefore resumes against the same sorted values,
        // even though the rows already rewritten have changed the column itself.
        columnBuffer_.assign(values, values + rows);
        // Values only: any correct sort gives the same column.
        std::sort(columnBuffer_.begin(), columnBuffer_.end());
        stochasticIndex_ = factors.getStochasticIndex(j);
      }
      const double done = static_cast<double>(rows) * j;
      double* column = designColumn(samples, j, rows, errorText_);
      if (!column) return -1.0f;
      int r = i;
      for (; r < rows && progress_ < target; ++r) {
        const int rank = rankCorrelation_ ? rankCorrelation_->getRank(stochasticIndex_, r)
                                          : steinReorder_->getRank(stochasticIndex_, r);
        // Row r receives the value of the given rank in the sorted column. For example, with
        // sorted values 0.1, 0.4, 0.7 and rank 2, row r gets 0.7. The rank must lie in 0 to rows -
        // 1.
        column[r] = columnBuffer_[rank];
        // The same cell count is mapped onto 25 to 50 by adding 1 before scaling.
        progress_ = unfinishedProgress(((done + r + 1) / total + 1.0) * 25.0);
      }
      rowCounter_ = r;
    } else {
      rowCounter_ = rows;
    }
    if (rowCounter_ >= rows) {
      rowCounter_ = 0;
      ++factorCounter_;
    }
    progress_ = unfinishedProgress(
        ((static_cast<double>(rows) * factorCounter_ + rowCounter_) / total + 1.0) * 25.0);
    if (factorCounter_ >= n) {
      progress_ = 50.0f;
      phase_ = 3;
    }
  }
  // Once finished, the rank helpers and the sorted copy are released, and later calls return 50 at
  // once.
  if (phase_ == 3) {
    rankCorrelation_.reset();
    steinReorder_.reset();
    columnBuffer_.clear();
    columnBuffer_.shrink_to_fit();
  }
  return progress_;
}

float LatinSampling::generatePaired(float target, SampleValues& samples, FactorList& factors) {
  const int n = factorCount_;
  const int rows = executions_;
  // n counts all factors and m the stochastic ones; only the first m factors in generation order
  // are stratified and shuffled.
  const int m = factors.getFactorCount();
  if (n <= 0 || rows <= 0) return progress_ = 50.0f;
  const bool tree = factors.getCorrelationMethod() == kDependenceTree;
  // Parents matter only under the dependence tree; without correlation, every factor counts as
  // parentless.
  auto hasParent = [&](int f) { return tree && factors.getParentIndex(f) >= 0; };
  // With no stochastic factors the design starts in phase 2, where the first factor appends the
  // lines.
  if (phase_ == 0 && m == 0) {
    // Nothing to stratify or pair: only constants and relations.
    phase_ = 2;
    progress_ = 45.0f;
    factorCounter_ = rowCounter_ = 0;
  }
  // Phase 0: the stratified values of the factors without a parent, 0 to 25.
  const double stochasticTotal = static_cast<double>(rows) * m;
  while (phase_ == 0 && progress_ < target) {
    const int j = factorCounter_;
    const int f = factors.getOrderedFactor(j);
    // A child is skipped here because phase 2 draws its values from its parent. The first factor
    // is stratified even when it has a parent, because its pass must append the sample lines.
    if (hasParent(f) && j != 0) {
      rowCounter_ = rows;
    } else {
      const double done = static_cast<double>(rows) * j;
      // How far this call goes: the rows until the progress reaches the target.
      float reached = progress_;
      const int stop = advanceTo(
          rowCounter_, rows, progress_, target,
          [&](int count) { return unfinishedProgress((done + count) / stochasticTotal * 25.0); }, reached);
      if (!storeStratified(samples, n, f, rowCounter_, stop, j == 0)) return -1.0f;
      rowCounter_ = stop;
      progress_ = reached;
    }
    if (rowCounter_ >= rows) {
      rowCounter_ = 0;
      ++factorCounter_;
    }
    // Progress is recomputed from the counters after each pass, so a skipped child still moves it
    // forward.
    progress_ = unfinishedProgress(
        (static_cast<double>(rows) * factorCounter_ + rowCounter_) / stochasticTotal * 25.0);
    if (factorCounter_ >= m) {
      progress_ = 25.0f;
      phase_ = 1;
      factorCounter_ = rowCounter_ = 0;
    }
  }
  // Phase 1: random pairing by 2N transpositions per column, 25 to 45.
  const int swaps = 2 * rows;
  while (phase_ == 1 && progress_ < target) {
    const int j = factorCounter_;
    const int f = factors.getOrderedFactor(j);
    if (hasParent(f)) {
      // A child is not shuffled, since its pairing comes from its parent in phase 2.
      rowCounter_ = swaps;
    } else {
      // The transpositions act on the matrix's cached column itself.
      double* column = designColumn(samples, f, rows, errorText_);
      if (!column) return -1.0f;
      const double done = static_cast<double>(swaps) * j;
      // Each of the m columns gets 2N transpositions, so 2mN steps are spread over 25 to 45.
      const double scale = 2.0 * m * rows;
      // How far this call goes: the transpositions until the progress reaches the target.
      float reached = progress_;
      const int stop = advanceTo(
          rowCounter_, swaps, progress_, target,
          [&](int count) { return unfinishedProgress((count + done) / scale * 20.0 + 25.0); }, reached);
      // The transpositions in their order. The pairs are drawn a batch ahead: while a batch is
      // swapped, the memory of the next one's entries is being fetched.
      constexpr int kBatch = 64;
      int pairs[2][2 * kBatch];
      double draws[2 * kBatch];
      const auto drawBatch = [&](int* batch, int count) {
        nextUniforms(draws, 2 * count);
        for (int k = 0; k < count; ++k) {
          // A draw times N is clamped to N - 1 in case the product reaches N; with N = 10, any
          // product of 10 or more names row 9.
          int a = static_cast<int>(draws[2 * k] * rows);
          int b = static_cast<int>(draws[2 * k + 1] * rows);
          if (a >= rows) a = rows - 1;
          if (b >= rows) b = rows - 1;
          batch[2 * k] = a;
          batch[2 * k + 1] = b;
          // The entries are prefetched for writing, since both are about to be swapped.
          __builtin_prefetch(column + a, 1);
          __builtin_prefetch(column + b, 1);
        }
      };
      int current = 0;
      // The next batch is drawn before the current one is swapped, so the draws come in the same
      // order as the swaps.
      int count = std::min(kBatch, stop - rowCounter_);
      if (count > 0) drawBatch(pairs[current], count);
      // For example, 150 transpositions go in batches of 64, 64 and 22, and the loop ends when i
      // reaches stop.
      for (int i = rowCounter_; i < stop;) {
        const int next = std::min(kBatch, stop - i - count);
        if (next > 0) drawBatch(pairs[current ^ 1], next);
        const int* batch = pairs[current];
        for (int k = 0; k < count; ++k) std::swap(column[batch[2 * k]], column[batch[2 * k + 1]]);
        i += count;
        count = next;
        current ^= 1;
      }
      rowCounter_ = stop;
      progress_ = reached;
    }
    // After all 2N transpositions of a column, the counters move to the next factor.
    if (rowCounter_ >= swaps) {
      rowCounter_ = 0;
      ++factorCounter_;
    }
    progress_ = unfinishedProgress(
        (rowCounter_ + static_cast<double>(swaps) * factorCounter_) / (2.0 * m * rows) * 20.0 + 25.0);
    if (factorCounter_ >= m) {
      progress_ = 45.0f;
      phase_ = 2;
      factorCounter_ = rowCounter_ = 0;
    }
  }
  // Phase 2: children drawn from their parents, constants, 45 to 50.
  const double total = static_cast<double>(rows) * n;
  while (phase_ == 2 && progress_ < target) {
    const int j = factorCounter_;
    const int f = factors.getOrderedFactor(j);
    // Lines are appended here only when phase 0 appended none, that is, when there is no
    // stochastic factor.
    const bool create = m == 0 && j == 0;
    const bool child = factors.isStochastic(f) == 1 && hasParent(f);
    const bool constant = factors.isConstant(f) == 1;
    if (child || constant || create) {
      // The parent column is copied once per child, at row 0, and kept across calls, so an
      // interrupted child resumes with the same parent values.
      if (child && rowCounter_ == 0) {
        const int parent = factors.getParentIndex(f);
        parentBuffer_.resize(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) samples.getColumnElement(r, parent, parentBuffer_[r]);
      }
      const double constantEntry = constant ? constantValue(factors, f) : 0.0;
      const double value = child ? factors.getNode(f)->value : 0.0;
      const double done = static_cast<double>(rows) * j;
      int i = rowCounter_;
      for (; i < rows && progress_ < target; ++i) {
        if (child) {
          dependenceGenerator_->setCorrelation(value);
          // Each child value is drawn from the parent's value in the same row, with the node's
          // value as the correlation. It is written with create false into lines that already
          // exist.
          storeValue(samples, n, i, f, dependenceGenerator_->draw(parentBuffer_[i]), false);
        } else {
          storeValue(samples, n, i, f, constantEntry, create);
        }
        progress_ = unfinishedProgress((done + i + 1) / total * 5.0 + 45.0);
      }
      rowCounter_ = i;
    } else {
      // Parentless stochastic factors were finished in phases 0 and 1, and factors of any other
      // kind are left as they are.
      rowCounter_ = rows;
    }
    if (rowCounter_ >= rows) {
      rowCounter_ = 0;
      ++factorCounter_;
    }
    progress_ = unfinishedProgress(
        (static_cast<double>(rows) * factorCounter_ + rowCounter_) / total * 5.0 + 45.0);
    // At the end, the parent buffer's memory is released along with its elements.
    if (factorCounter_ >= n) {
      progress_ = 50.0f;
      phase_ = 3;
      parentBuffer_.clear();
      parentBuffer_.shrink_to_fit();
    }
  }
  return progress_;
}

}  // namespace pyxtar
