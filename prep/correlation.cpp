/*
 * Induces chosen dependence between sampled factors in three ways. DependenceGenerator turns a
 * parent value into a child value by inverting a density made of up to three flat pieces.
 * RankCorrelation builds equal normal scores for every column, shuffles them from its own stream,
 * mixes the columns with the Cholesky factor of the target, and replaces each column by its ranks.
 * decompose must run before buildRanks, which reads decomposition_ and failed_, and a later
 * compute draws its preview from the same stream after the constructor's draws. SteinReorder ranks
 * the columns of a reference sample block by block.
 */
#include "prep/correlation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "numerics/random.h"
#include "numerics/sorting.h"
#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/sample_values.h"

namespace pyxtar {

// ---------------------------------------------------------------------------------------------
// DependenceGenerator

void DependenceGenerator::setCorrelation(double r) {
  // Written as a negated range test so that NaN also lands here, not only values beyond ±1.
  if (!(r <= 1.0 && r >= -1.0)) {  // also NaN
    correlation_ = 0.0;
    mixing_ = 0.0;
    return;
  }
  const double t = std::fabs(r);
  double lo = 0.0, hi = 1.0, mid = 0.0, f = 0.0;
  // Bisection of f(m) = m + m² - m³, which rises from 0 at m = 0 to 1 at m = 1; it stops after 200
  // halvings or once f is within 1e-5 of |r|. For r = 0.5: f(0.403) ≈ 0.49996, so mixing ≈ 0.403.
  for (int iteration = 0; iteration < 200; ++iteration) {
    mid = (hi + lo) * 0.5;
    f = mid - mid * mid * mid + mid * mid;
    if (f <= t)
      lo = mid;
    else
      hi = mid;
    if (std::fabs(f - t) <= 1e-5) break;
  }
  correlation_ = r;
  mixing_ = mid;
}

namespace {

// Value of the piece [lo, hi] with density d whose mass below it is t.
double invertPiece(double lo, double hi, double d, double t) {
  // Bisects for the point whose mass from lo, at the flat density d, is t; it stops when that mass
  // is within 0.001 of t. On [0, 0.3] with d = 2 and t = 0.3, it approaches 0.15.
  double b1 = lo, b2 = hi, mid = lo;
  for (int iteration = 0; iteration < 200; ++iteration) {
    mid = (b2 + b1) * 0.5;
    const double g = d * (mid - lo);
    if (g <= t)
      b1 = mid;
    else
      b2 = mid;
    if (std::fabs(g - t) <= 0.001) break;
  }
  return mid;
}

}  // namespace

double DependenceGenerator::draw(double x) {
  // The uniform is drawn before the exact cases return, so the stream advances by one draw per
  // call whatever the correlation.
  const double u = uniformRandom(state_);
  if (correlation_ == 1.0) return x;
  if (correlation_ == -1.0) return 1.0 - x;
  if (correlation_ == 0.0) return u;
  const double m = mixing_;
  const double a = 1.0 - m;
  bool has1, has3;
  double lo1, hi1, lo2, hi2, lo3, hi3;
  // The child density has up to three flat pieces: the folded edge [lo1, hi1] at 1/a, the middle
  // [lo2, hi2] at 1/(2a), and the other folded edge [lo3, hi3] at 1/a. For r < 0 the pieces mirror
  // about m instead of a.
  if (correlation_ > 0.0) {
    has1 = x < a;
    lo1 = 0.0;
    hi1 = a - x;
    lo2 = std::fabs(x - a);
    hi2 = x <= m ? x + a : 1.0 + m - x;
    has3 = x > m;
    lo3 = 1.0 + m - x;
    hi3 = 1.0;
  } else {
    has1 = x > m;
    lo1 = 0.0;
    hi1 = x - m;
    lo2 = std::fabs(x - m);
    hi2 = x < a ? x + m : 1.0 + a - x;
    has3 = x < a;
    lo3 = x + m;
    hi3 = 1.0;
  }
  const double d1 = 1.0 / a, d2 = 1.0 / (2.0 * a);
  // p1 and p2 are the masses below the end of pieces 1 and 2. For m = 0.5, x = 0.2, r > 0: piece 1
  // is [0, 0.3] with p1 = 0.6, piece 2 is [0.3, 0.7] with p2 = 1.0, and there is no piece 3.
  const double p1 = has1 ? (hi1 - lo1) * d1 : 0.0;
  const double p2 = p1 + (hi2 - lo2) * d2;
  double result;
  if (u <= p1) {
    result = invertPiece(lo1, hi1, d1, u);
  } else if (x > 0.0 && x < 1.0) {
    if (u <= p2)
      result = invertPiece(lo2, hi2, d2, u - p1);
    else
      result = has3 ? invertPiece(lo3, hi3, d1, u - p2) : hi2;
  } else {
    result = has3 ? invertPiece(lo3, hi3, d1, u - p1) : (has1 ? hi1 : u);
  }
  return std::clamp(result, 0.0, 1.0);
}

// ---------------------------------------------------------------------------------------------
// Normal quantile (Wichura, AS 241, PPND16)

double normalQuantile(double p) {
  // Outside the open interval the ends map to ∓infinity and anything else, NaN included, gives
  // NaN.
  if (!(p > 0.0 && p < 1.0)) {
    if (p == 0.0) return -HUGE_VAL;
    if (p == 1.0) return HUGE_VAL;
    return std::nan("");
  }
  const double q = p - 0.5;
  // The central region uses one rational approximation in r = 0.180625 - q²; p = 0.5 gives q = 0
  // and returns 0.
  if (std::fabs(q) <= 0.425) {
    const double r = 0.180625 - q * q;
    const double num =
        (((((((2.5090809287301226727e+3 * r + 3.3430575583588128105e+4) * r +
              6.7265770927008700853e+4) * r + 4.5921953931549871457e+4) * r +
            1.3731693765509461125e+4) * r + 1.9715909503065514427e+3) * r +
          1.3314166789178437745e+2) * r + 3.3871328727963666080e+0);
    const double den =
        (((((((5.2264952788528545610e+3 * r + 2.8729085735721942674e+4) * r +
              3.9307895800092710610e+4) * r + 2.1213794301586595867e+4) * r +
            5.3941960214247511077e+3) * r + 6.8718700749205790830e+2) * r +
          4.2313330701600911252e+1) * r + 1.0);
    return q * num / den;
  }
  // The tails work on the smaller tail probability, r = sqrt(-log(min(p, 1 - p))), with two
  // approximations split at r = 5; the sign comes back from q. For p = 0.975, r ≈ 1.92 takes the
  // first.
  double r = q < 0.0 ? p : 1.0 - p;
  r = std::sqrt(-std::log(r));
  double value;
  if (r <= 5.0) {
    r -= 1.6;
    const double num =
        (((((((7.74545014278341407640e-4 * r + 2.27238449892691845833e-2) * r +
              2.41780725177450611770e-1) * r + 1.27045825245236838258e+0) * r +
            3.64784832476320460504e+0) * r + 5.76949722146069140550e+0) * r +
          4.63033784615654529590e+0) * r + 1.42343711074968357734e+0);
    const double den =
        (((((((1.05075007164441684324e-9 * r + 5.47593808499534494600e-4) * r +
              1.51986665636164571966e-2) * r + 1.48103976427480074590e-1) * r +
            6.89767334985100004550e-1) * r + 1.67638483018380384940e+0) * r +
          2.05319162663775882187e+0) * r + 1.0);
    value = num / den;
  } else {
    r -= 5.0;
    const double num =
        (((((((2.01033439929228813265e-7 * r + 2.71155556874348757815e-5) * r +
              1.24266094738807843860e-3) * r + 2.65321895265761230930e-2) * r +
            2.96560571828504891230e-1) * r + 1.78482653991729133580e+0) * r +
          5.46378491116411436990e+0) * r + 6.65790464350110377720e+0);
    const double den =
        (((((((2.04426310338993978564e-15 * r + 1.42151175831644588870e-7) * r +
              1.84631831751005468180e-5) * r + 7.86869131145613259100e-4) * r +
            1.48753612908506148525e-2) * r + 1.36929880922735805310e-1) * r +
          5.99832206555887937690e-1) * r + 1.0);
    value = num / den;
  }
  return q < 0.0 ? -value : value;
}

// ---------------------------------------------------------------------------------------------
// RankCorrelation

namespace {

std::vector<double> targetOf(const FactorList& list) {
  const int m = list.getFactorCount();
  // Row-major m x m, with entry (i, j) taken from list.getCorrelation(i, j).
  std::vector<double> target(static_cast<size_t>(m) * m);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) target[static_cast<size_t>(i) * m + j] = list.getCorrelation(i, j);
  return target;
}

}  // namespace

RankCorrelation::RankCorrelation(const FactorList& list, int rows)
    : RankCorrelation(targetOf(list), list.getFactorCount(), rows,
                      -DependenceGenerator::kDefaultState, TruncatedFactor::getDefaultLeftTruncation(),
                      TruncatedFactor::getDefaultRightTruncation()) {}

RankCorrelation::RankCorrelation(const FactorList& list, int rows, int seed)
    : RankCorrelation(targetOf(list), list.getFactorCount(), rows, seed, TruncatedFactor::getDefaultLeftTruncation(),
                      TruncatedFactor::getDefaultRightTruncation()) {}

RankCorrelation::RankCorrelation(const float* matrix, int size) {
  size_ = std::max(size, 0);
  target_.resize(static_cast<size_t>(size_) * size_);
  // A null matrix gives an all-zero target; no rank matrix is built, so rows_ stays 0 and getRank
  // answers 0.
  for (size_t k = 0; k < target_.size(); ++k) target_[k] = matrix ? matrix[k] : 0.0;
  leftTruncation_ = TruncatedFactor::getDefaultLeftTruncation();
  rightTruncation_ = TruncatedFactor::getDefaultRightTruncation();
  decompose();
}

RankCorrelation::RankCorrelation(const std::vector<double>& target, int size, int rows, int seed,
                                 double leftTruncation, double rightTruncation)
    : size_(std::max(size, 0)),
      rows_(std::max(rows, 0)),
      state_(-seed),
      leftTruncation_(leftTruncation),
      rightTruncation_(rightTruncation) {
  target_.assign(static_cast<size_t>(size_) * size_, 0.0);
  // Copies as many entries as both sizes allow; a shorter target leaves the rest zero.
  for (size_t k = 0; k < target_.size() && k < target.size(); ++k) target_[k] = target[k];
  ranks_.assign(static_cast<size_t>(size_) * rows_, 0.0);
  // ranks_ holds the scores first; buildRanks turns them into ranks in place after decompose has
  // set the factor.
  fillScores(ranks_, rows_);
  decompose();
  buildRanks(ranks_, rows_, rows_);
}

void RankCorrelation::fillScores(std::vector<double>& columns, int rows) const {
  if (rows <= 0 || size_ <= 0) return;
  std::vector<double> scores(static_cast<size_t>(rows));
  // Scores sit at p = i / (rows + 1) mapped into the truncation range. With truncations 0 and 1
  // and three rows, p = 0.25, 0.5, 0.75 gives about -0.674, 0, 0.674. The same ascending run is
  // copied into every column at offset c * rows.
  const double width = rightTruncation_ - leftTruncation_;
  for (int i = 1; i <= rows; ++i) {
    const double p = static_cast<double>(i) / (static_cast<double>(rows) + 1.0);
    scores[i - 1] = normalQuantile(leftTruncation_ + width * p);
  }
  for (int c = 0; c < size_; ++c)
    std::copy(scores.begin(), scores.end(), columns.begin() + static_cast<size_t>(c) * rows);
}

void RankCorrelation::decompose() {
  // Cholesky factor of the target. A remainder that is zero within rounding (perfectly
  // dependent factors) gives a zero column, as for a semidefinite matrix; the rest of such a
  // column must then vanish too, or the matrix is not positive semidefinite.
  const int m = size_;
  const double tolerance = 1e-9;
  failed_ = 0;
  std::vector<double> l(static_cast<size_t>(m) * m, 0.0);  // l[i * m + j] = L[i][j]
  auto at = [m](std::vector<double>& v, int i, int j) -> double& {
    return v[static_cast<size_t>(i) * m + j];
  };
  for (int i = 0; i < m && !failed_; ++i) {
    double d = at(target_, i, i);
    for (int k = 0; k < i; ++k) d -= at(l, i, k) * at(l, i, k);
    // A negative remainder beyond the tolerance, or NaN, fails. For [[1, 0.5], [0.5, 1]]: L00 = 1,
    // L10 = 0.5, and d = 0.75 gives L11 ≈ 0.866.
    if (!(d >= -tolerance)) {
      failed_ = 1;
      break;
    }
    // For [[1, 1], [1, 1]], d = 1 - 1 = 0, so column 1 is zero and nothing below it is checked.
    if (d <= tolerance) {
      at(l, i, i) = 0.0;
      for (int j = i + 1; j < m; ++j) {
        double s = at(target_, j, i);
        for (int k = 0; k < i; ++k) s -= at(l, j, k) * at(l, i, k);
        if (!(std::fabs(s) <= 1e-6)) {
          failed_ = 1;
          break;
        }
        at(l, j, i) = 0.0;
      }
      continue;
    }
    const double lii = std::sqrt(d);
    at(l, i, i) = lii;
    for (int j = i + 1; j < m; ++j) {
      double s = at(target_, j, i);
      for (int k = 0; k < i; ++k) s -= at(l, j, k) * at(l, i, k);
      at(l, j, i) = s / lii;
    }
  }
  // On failure decomposition_ stays all zeros and errorText_ explains it.
  decomposition_.assign(static_cast<size_t>(m) * m, 0.0);
  if (failed_) {
    errorText_ = "The correlation matrix is not positive definite";
    return;
  }
  // Stores the transpose, so row k of decomposition_ is column k of L. The example above is kept
  // as [1, 0.5, 0, 0.866].
  for (int c = 0; c < m; ++c)
    for (int k = 0; k < m; ++k) decomposition_[static_cast<size_t>(k) * m + c] = at(l, c, k);
}

namespace {

// A value as an unsigned key with the same order (equal values, 0 and -0 alike, equal keys).
struct RankEntry {
  std::uint64_t key;
  int row;
};

std::uint64_t orderedBits(double value) {
  // Positive values get the top bit set so they sort above all negatives. Negative values have
  // every bit flipped, so a larger magnitude gives a smaller key.
  if (value == 0) value = 0;  // -0 sorts as 0
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// Sorts by key, least significant 11 bits first: six stable counting passes (small enough
// tables of buckets for the scatter to stay in the caches).
void radixSort(std::vector<RankEntry>& entries, std::vector<RankEntry>& scratch) {
  constexpr int kBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kBits;
  // 64 bits in 11-bit digits take shifts 0, 11, ..., 55, which is six passes, the last covering
  // only 9 bits. scratch must be as long as entries.
  std::vector<std::size_t> start(kBuckets);
  RankEntry* from = entries.data();
  RankEntry* to = scratch.data();
  const std::size_t n = entries.size();
  for (int shift = 0; shift < 64; shift += kBits) {
    std::fill(start.begin(), start.end(), 0);
    for (std::size_t i = 0; i < n; ++i) ++start[(from[i].key >> shift) & (kBuckets - 1)];
    // Turns counts into start offsets: counts 2, 0, 3 become starts 0, 2, 2.
    std::size_t sum = 0;
    for (std::size_t& s : start) {
      const std::size_t count = s;
      s = sum;
      sum += count;
    }
    // Stable scatter, so equal keys keep the order of the previous pass and, finally, ascending
    // row order.
    for (std::size_t i = 0; i < n; ++i) to[start[(from[i].key >> shift) & (kBuckets - 1)]++] = from[i];
    std::swap(from, to);
  }
  static_assert((64 + kBits - 1) / kBits % 2 == 0, "an even number of passes ends in `entries`");
}

}  // namespace

void RankCorrelation::buildRanks(std::vector<double>& columns, int rows, int) {
  const int m = size_;
  if (rows <= 0 || m <= 0) return;
  // Each column is shuffled by a full random permutation (Fisher-Yates) from the object's stream.
  for (int c = 0; c < m; ++c) {
    double* column = columns.data() + static_cast<size_t>(c) * rows;
    // Draws a batch of partners ahead (same order of draws and swaps) so that their memory can
    // be fetched early.
    constexpr int kBatch = 32;
    int partner[kBatch];
    // Swaps position i with a uniform j in 0..i, from the end down to 1. With five rows the batch
    // holds partners for 4, 3, 2, 1. The draws do not depend on the column, so drawing them ahead
    // gives the same permutation.
    for (int i = rows - 1; i >= 1;) {
      const int count = std::min(kBatch, i);
      for (int k = 0; k < count; ++k) {
        int j = static_cast<int>(uniformRandom(state_) * (i - k + 1));
        // Keeps j within 0..i-k should the product round up to i-k+1.
        if (j > i - k) j = i - k;
        partner[k] = j;
        __builtin_prefetch(column + j, 1);
      }
      for (int k = 0; k < count; ++k) std::swap(column[i - k], column[partner[k]]);
      i -= count;
    }
  }
  // The shuffle runs before this test, so the stream advances by the same number of draws whether
  // or not the target failed.
  if (failed_) return;
  // w[c] = sum over l <= c of L[c][l] v[l]; computed from the last column to the first, each
  // column only needs the columns before it, which are still untouched.
  for (int c = m - 1; c >= 0; --c) {
    double* out = columns.data() + static_cast<size_t>(c) * rows;
    const double diagonal = decomposition_[static_cast<size_t>(c) * m + c];
    for (int i = 0; i < rows; ++i) out[i] *= diagonal;
    for (int l = 0; l < c; ++l) {
      // decomposition_[l * m + c] is L[c][l]. With the 2 x 2 example, column 1 becomes 0.866·v1 +
      // 0.5·v0, and column 0 becomes 1·v0.
      const double factor = decomposition_[static_cast<size_t>(l) * m + c];
      if (factor == 0.0) continue;
      const double* in = columns.data() + static_cast<size_t>(l) * rows;
      for (int i = 0; i < rows; ++i) out[i] += factor * in[i];
    }
  }
  // Ranks: the row at sorted position p receives p. Without equal values every sort gives the
  // same ranks, so a radix sort of (value, row) pairs serves; a column with equal values (or
  // not-a-number) takes the partition-exchange sort, whose order of equal values is the rule.
  std::vector<RankEntry> entries(static_cast<size_t>(rows)), scratch(static_cast<size_t>(rows));
  std::vector<double> sorted;
  std::vector<int> index;
  for (int c = 0; c < m; ++c) {
    double* column = columns.data() + static_cast<size_t>(c) * rows;
    // NaN has no place in the key order, so such a column goes straight to the indexed sort.
    bool distinct = std::none_of(column, column + rows, [](double v) { return std::isnan(v); });
    if (distinct) {
      for (int i = 0; i < rows; ++i) entries[static_cast<size_t>(i)] = {orderedBits(column[i]), i};
      radixSort(entries, scratch);
      // Equal neighbouring keys after the sort reveal ties; the column then takes the indexed sort
      // instead.
      distinct = std::adjacent_find(entries.begin(), entries.end(), [](const RankEntry& a, const RankEntry& b) {
                   return a.key == b.key;
                 }) == entries.end();
    }
    if (distinct) {
      // A row's rank is its sorted position, stored as an exact small integer in the double.
      for (int p = 0; p < rows; ++p) column[entries[static_cast<size_t>(p)].row] = p;
      continue;
    }
    sorted.assign(column, column + rows);
    index.resize(static_cast<size_t>(rows));
    std::iota(index.begin(), index.end(), 0);
    quickSortIndexed(sorted.data(), 0, rows - 1, index.data());
    // index lists rows in the order quickSortIndexed leaves the copied values.
    for (int p = 0; p < rows; ++p) column[index[p]] = p;
  }
}

void RankCorrelation::compute() {
  const int rows = kPreviewRows;
  // The preview holds 250 rows per factor, column after column, and takes its shuffles from the
  // object's stream after any draws made by the constructor.
  preview_.assign(static_cast<size_t>(size_) * rows, 0.0);
  fillScores(preview_, rows);
  buildRanks(preview_, rows, rows);
}

double RankCorrelation::getValue(int i, int j) const {
  // i is the factor and j is the preview row.
  if (preview_.empty() || i < 0 || j < 0 || i >= size_ || j >= kPreviewRows) return 0.0;
  return preview_[static_cast<size_t>(i) * kPreviewRows + j];
}

int RankCorrelation::getRank(int s, int i) const {
  if (failed_ || s < 0 || i < 0 || s >= size_ || i >= rows_) return 0;
  return static_cast<int>(ranks_[static_cast<size_t>(s) * rows_ + i]);
}

// ---------------------------------------------------------------------------------------------
// SteinReorder

namespace {

std::vector<int> steinColumns(const FactorList& list) {
  std::vector<int> columns;
  // Only factors with isStochastic == 1 count, in list order, so stochastic index s is the s-th
  // such factor.
  for (int i = 0; i < list.size(); ++i)
    if (list.isStochastic(i) == 1) columns.push_back(list.getSteinColumn(i));
  return columns;
}

std::vector<int> leadingColumns(int size) {
  std::vector<int> columns(static_cast<size_t>(std::max(size, 0)));
  std::iota(columns.begin(), columns.end(), 0);
  return columns;
}

}  // namespace

SteinReorder::SteinReorder(const FactorList& list, int rows, int blockLength, int blockCount)
    : SteinReorder(list.getSteinSample(), steinColumns(list), rows, blockLength, blockCount) {}

SteinReorder::SteinReorder(const SampleValues& reference, int size, int rows, int blockLength,
                           int blockCount)
    : SteinReorder(reference, leadingColumns(size), rows, blockLength, blockCount) {}

SteinReorder::SteinReorder(const SampleValues& reference, const std::vector<int>& columns,
                           int rows, int blockLength, int blockCount)
    : columns_(columns),
      size_(static_cast<int>(columns.size())),
      rows_(std::max(rows, 0)),
      blockLength_(std::max(blockLength, 0)),
      blockCount_(std::max(blockCount, 0)) {
  build(reference);
}

void SteinReorder::build(const SampleValues& reference) {
  // Computed in long long so that blockLength * blockCount cannot overflow int before the
  // comparisons.
  const long long used = static_cast<long long>(blockLength_) * blockCount_;
  bool columnsPresent = true;
  for (int column : columns_)
    if (column < 0 || column >= reference.getColumnCount()) columnsPresent = false;
  // The blocks must fit in the reference sample and in the rows to generate, and every requested
  // column must exist.
  if (used > reference.getLineCount() || !columnsPresent || used > rows_) {
    valid_ = 0;
    errorText_ = "The Stein reference sample is smaller than the sample to generate";
    return;
  }
  // Rows past blockLength * blockCount keep rank 0.
  ranks_.assign(static_cast<size_t>(size_) * rows_, 0);
  std::vector<double> column(static_cast<size_t>(used));
  std::vector<double> sorted(static_cast<size_t>(blockLength_));
  std::vector<int> index(static_cast<size_t>(blockLength_));
  for (int s = 0; s < size_; ++s) {
    for (long long r = 0; r < used; ++r) {
      double v = 0.0;
      reference.getColumnElement(static_cast<int>(r), columns_[static_cast<size_t>(s)], v);
      column[static_cast<size_t>(r)] = v;
    }
    for (int t = 0; t < blockCount_; ++t) {
      const size_t first = static_cast<size_t>(t) * blockLength_;
      std::copy(column.begin() + first, column.begin() + first + blockLength_, sorted.begin());
      std::iota(index.begin(), index.end(), 0);
      quickSortIndexed(sorted.data(), 0, blockLength_ - 1, index.data());
      for (int p = 0; p < blockLength_; ++p)
        ranks_[static_cast<size_t>(s) * rows_ + first + index[p]] = p;
    }
  }
  reference.setRepresentation(0);
  valid_ = 1;
}

int SteinReorder::getRank(int s, int row) const {
  // Answers 0 for an invalid build as well as for out-of-range arguments.
  if (!valid_ || s < 0 || row < 0 || s >= size_ || row >= rows_) return 0;
  return ranks_[static_cast<size_t>(s) * rows_ + row];
}

}  // namespace pyxtar
