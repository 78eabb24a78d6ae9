#include "prep/sobol_sampling.h"

#include <algorithm>

namespace pyxtar {
namespace {

constexpr long long kBlockCap = 1LL << 40;

__extension__ typedef __int128 Wide;  // products of counts that may pass 64 bits

// Advances the positions to the next k-subset of 0..n-1 in lexicographic order; false after the
// last one.
bool nextCombination(std::vector<int>& c, int n) {
  const int k = static_cast<int>(c.size());
  for (int i = k - 1; i >= 0; --i) {
    if (c[i] < n - k + i) {
      ++c[i];
      for (int j = i + 1; j < k; ++j) c[j] = c[j - 1] + 1;
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::vector<int>> enumerateCombinations(int n, int k, const int* items, int& count) {
  std::vector<std::vector<int>> result;
  count = 0;
  if (k < 1 || n < k || items == nullptr) return result;
  // Positions c = (0, 1, ..., k-1); the last position runs up to n - 1, then the largest i with
  // room after it moves on and the positions after it follow it.
  const long long total = binomialCapped(n, k, 1LL << 31);
  if (total >= (1LL << 31)) return result;  // more subsets than a count can hold
  result.reserve(static_cast<size_t>(total));
  std::vector<int> c(static_cast<size_t>(k));
  for (int i = 0; i < k; ++i) c[i] = i;
  do {
    std::vector<int> subset(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i) subset[i] = items[c[i]];
    result.push_back(std::move(subset));
  } while (nextCombination(c, n));
  count = static_cast<int>(result.size());
  return result;
}

long long binomialCapped(int n, int k, long long cap) {
  if (k < 0 || n < k) return 0;
  k = std::min(k, n - k);
  // C(n, i) = C(n, i - 1) * (n - i + 1) / i is exact at every step; the wide type keeps the product.
  Wide value = 1;
  for (int i = 1; i <= k; ++i) {
    value = value * (n - i + 1) / i;
    if (value >= cap) return cap;
  }
  return static_cast<long long>(value);
}

SobolLayout::SobolLayout(int designKind, int stochasticCount, int order)
    : cheap_(designKind == kCheapDesign), m_(std::max(stochasticCount, 0)) {
  if (cheap_) {
    blockCount_ = 2 + 2LL * m_;
    return;
  }
  sizeCount_ = (order == m_) ? order - 1 : order;
  if (sizeCount_ < 0) sizeCount_ = 0;
  // Sizes above m add no blocks; the tables stop at m.
  const int usefulSizes = std::min(sizeCount_, m_);
  blockStart_.assign(static_cast<size_t>(usefulSizes) + 1, 2);
  subsetCount_.assign(static_cast<size_t>(usefulSizes), 0);
  for (int z = 1; z <= usefulSizes; ++z) {
    subsetCount_[z - 1] = binomialCapped(m_, z, kBlockCap);
    blockStart_[z] = std::min(blockStart_[z - 1] + subsetCount_[z - 1], kBlockCap);
  }
  blockCount_ = blockStart_.back();
}

long long SobolLayout::getBlockStart(int z) const {
  if (z < 0 || z >= static_cast<int>(blockStart_.size())) return blockCount_;
  return blockStart_[z];
}

long long SobolLayout::getSubsetCount(int z) const {
  if (z < 0 || z >= static_cast<int>(subsetCount_.size())) return 0;
  return subsetCount_[z];
}

long long SobolLayout::rowCount(int n) const {
  if (n < 0) return -1;
  const Wide rows = static_cast<Wide>(blockCount_) * n;
  return rows > 2147483647 ? -1 : static_cast<long long>(rows);
}

int SobolLayout::blockSources(long long block, std::vector<char>& fromA) {
  fromA.assign(static_cast<size_t>(m_), 0);
  if (block < 0 || block >= blockCount_) return 0;
  if (block == 0) {
    std::fill(fromA.begin(), fromA.end(), 1);
    return 1;
  }
  if (block == 1) return 1;
  if (cheap_) {
    const long long s = block - 2;
    if (s < m_) {
      fromA[s] = 1;
    } else {
      std::fill(fromA.begin(), fromA.end(), 1);
      fromA[s - m_] = 0;
    }
    return 1;
  }
  int z = 0;
  while (block >= blockStart_[z + 1]) ++z;
  if (z != lastSize_ || block != lastBlock_ + 1) {
    // Restart the enumeration of this size and walk to the block.
    positions_.resize(static_cast<size_t>(z) + 1);
    for (int i = 0; i <= z; ++i) positions_[i] = i;
    for (long long b = blockStart_[z]; b < block; ++b) nextCombination(positions_, m_);
  } else {
    nextCombination(positions_, m_);
  }
  lastSize_ = z;
  lastBlock_ = block;
  for (int p : positions_) fromA[p] = 1;
  return 1;
}

}  // namespace pyxtar

// ---------------------------------------------------------------------------------------------
// The design.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/text_lines.h"
#include "prep/factor_list.h"
#include "prep/lptau.h"
#include "prep/sample_values.h"

namespace pyxtar {

SobolSampling::SobolSampling() : SamplingMethod(kSobolSampling, kName) { executions_ = 0; }

SobolSampling::SobolSampling(const SobolSampling& other)
    : SamplingMethod(other),
      designKind_(other.designKind_),
      baseSize_(other.baseSize_),
      order_(other.order_) {
  name_ = kName;
}

SobolSampling& SobolSampling::operator=(const SobolSampling& other) {
  if (this == &other) return *this;
  assignCommonFields(other, kName);
  designKind_ = other.designKind_;
  baseSize_ = other.baseSize_;
  order_ = other.order_;
  releaseTables();
  return *this;
}

std::unique_ptr<SamplingMethod> SobolSampling::clone() const {
  return std::make_unique<SobolSampling>(*this);
}

void SobolSampling::releaseTables() {
  matrixA_ = {};
  matrixB_ = {};
  layout_ = SobolLayout();
  fromA_.clear();
  stochasticIndex_.clear();
  sourcesBlock_ = -1;
}

void SobolSampling::resetGeneration() {
  SamplingMethod::resetGeneration();
  releaseTables();
}

long long SobolSampling::layoutRows(int m) const {
  return SobolLayout(designKind_, m, order_).rowCount(baseSize_);
}

float SobolSampling::generate(float target, SampleValues& samples, FactorList& factors) {
  const int n = factors.size();
  const int m = factors.getFactorCount();
  factorCount_ = m;
  const int base = baseSize_;
  if (rowCounter_ == 0) {
    // The LP-tau points of A and B need 2m dimensions.
    if (m < 1 || 2 * m > kLpTauDimensions) {
      errorText_ = "Sample number 1: generation failed";
      return -1.0f;
    }
    layout_ = SobolLayout(designKind_, m, order_);
    const long long rows = layout_.rowCount(base);
    if (base < 1 || rows != executions_) {
      errorText_ = "The number of executions (" + std::to_string(executions_) +
                   ") does not match the Sobol design: base size " + std::to_string(base) +
                   (rows < 0 ? std::string(" gives too many rows")
                             : " needs " + std::to_string(rows) + " rows");
      return -1.0f;
    }
    if (!factors.hasGenerationOrder()) factors.buildGenerationOrder();
    stochasticIndex_.assign(static_cast<size_t>(n), -1);
    for (int f = 0; f < n; ++f) stochasticIndex_[f] = factors.getStochasticIndex(f);
    // A and B whole, from points 1 .. n of the sequence: walking the factors in generation order,
    // the q-th stochastic factor takes coordinate q in A and q + m in B; a Constant factor its
    // value in both; any other column 0.
    // Every value is written once: the stochastic columns below, the others here.
    matrixA_.resize(static_cast<size_t>(base) * n);
    matrixB_.resize(static_cast<size_t>(base) * n);
    for (int f = 0; f < n; ++f) {
      if (factors.isStochastic(f) == 1) continue;
      const double value = factors.isConstant(f) == 1 ? constantValue(factors, f) : 0.0;
      std::fill_n(matrixA_.begin() + static_cast<std::ptrdiff_t>(f) * base, base, value);
      std::fill_n(matrixB_.begin() + static_cast<std::ptrdiff_t>(f) * base, base, value);
    }
    std::vector<int> coordinateOf(static_cast<size_t>(n), -1);
    for (int k = 0, q = 0; k < n; ++k) {
      const int f = factors.getOrderedFactor(k);
      if (factors.isStochastic(f) == 1) coordinateOf[static_cast<size_t>(f)] = q++;
    }
    for (int r = 0; r < base; ++r) {
      if (!lpTauPoint(r + 1, 2 * m, point_)) {
        errorText_ = "Sample number " + std::to_string(r + 1) + ": generation failed";
        return -1.0f;
      }
      for (int f = 0; f < n; ++f) {
        const int q = coordinateOf[static_cast<size_t>(f)];
        if (q < 0) continue;
        matrixA_[static_cast<size_t>(f) * base + r] = point_[q];
        matrixB_[static_cast<size_t>(f) * base + r] = point_[q + m];
      }
    }
    samples.reserveLines(executions_);
  }
  const int rows = executions_;
  if (rowCounter_ < rows && progress_ < target) {
    // The rows of this call: until the progress reaches the target.
    float reached = progress_;
    const int first = rowCounter_;
    const int stop = advanceTo(
        first, rows, progress_, target,
        [rows](int count) { return unfinishedProgress(static_cast<double>(count) / rows * 50.0); }, reached);
    // Which of A and B every column of the blocks met takes (blocks in order, one step each).
    const long long firstBlock = first / base;
    const long long lastBlock = (stop - 1) / base;
    std::vector<std::vector<char>> sources(static_cast<size_t>(lastBlock - firstBlock + 1));
    for (long long b = firstBlock; b <= lastBlock; ++b) {
      std::vector<char>& fromA = sources[static_cast<size_t>(b - firstBlock)];
      if (b < 2) {
        fromA.assign(static_cast<size_t>(m), b == 0 ? 1 : 0);
      } else {
        layout_.blockSources(b, fromA);
        fromA_ = fromA;
        sourcesBlock_ = b;
      }
    }
    const auto fill = [&](int f, int offset, int length, double* values) {
      const int s = stochasticIndex_[static_cast<size_t>(f)];
      const double* a = matrixA_.data() + static_cast<size_t>(f) * base;
      const double* b = matrixB_.data() + static_cast<size_t>(f) * base;
      for (int i = first + offset, end = first + offset + length; i < end;) {
        const long long block = i / base;
        const int r = i % base;
        const int run = static_cast<int>(std::min<long long>(end - i, base - r));
        bool fromA;
        if (s < 0)
          fromA = block == 0 || (block >= 2 && layout_.isCheap());
        else
          fromA = sources[static_cast<size_t>(block - firstBlock)][static_cast<size_t>(s)] != 0;
        std::copy_n((fromA ? a : b) + r, run, values);
        values += run;
        i += run;
      }
    };
    if (!samples.appendColumns(stop - first, fill)) {
      errorText_ = samples.getErrorText();
      return -1.0f;
    }
    rowCounter_ = stop;
    progress_ = reached;
  }
  if (rowCounter_ >= rows) progress_ = 50.0f;
  return progress_;
}

int SobolSampling::copiedFrom(int column, int row) {
  // Rows of blocks 2 and later take every stochastic column from A (row r) or B (row base + r).
  const int base = baseSize_;
  if (base < 1 || row / base < 2 || rowCounter_ < executions_) return -1;
  if (column < 0 || column >= static_cast<int>(stochasticIndex_.size())) return -1;
  const int s = stochasticIndex_[static_cast<std::size_t>(column)];
  if (s < 0) return -1;
  const long long block = row / base;
  if (block != sourcesBlock_) {
    if (!layout_.blockSources(block, fromA_)) return -1;
    sourcesBlock_ = block;
  }
  if (s >= static_cast<int>(fromA_.size())) return -1;
  const int r = row % base;
  return fromA_[static_cast<std::size_t>(s)] ? r : base + r;
}

int SobolSampling::copiedRun(int column, int row, int limit, int& length) {
  // A row's source depends only on its block and column, and follows the row within the block.
  const int source = copiedFrom(column, row);
  const long long base = baseSize_;
  long long end = static_cast<long long>(row) + 1;
  if (base >= 1) end = row / base < 2 ? 2 * base : (row / base + 1) * base;
  end = std::min(end, static_cast<long long>(row) + std::max(limit, 1));
  length = static_cast<int>(std::max(1LL, end - row));
  return source;
}

void SobolSampling::write(std::ostream& out) const {
  out << methodCode_ << '\n'
      << name_ << '\n'
      << baseSize_ << '\n'
      << executions_ << '\n'
      << designKind_ << '\n'
      << order_ << '\n'
      << factorCount_ << '\n';
}

int SobolSampling::readRecord(std::istream& in) {
  methodCode_ = kSobolSampling;
  std::string line;
  readLineBounded(in, line, 99);
  if (!in.fail()) name_ = line;
  long long values[5] = {0, 0, 0, 0, 0};  // base size, executions, kind, order, factor count
  for (long long& value : values) in >> value;
  if (!in.fail()) {
    for (long long value : values)
      if (value < -2147483648LL || value > 2147483647LL) in.setstate(std::ios::failbit);
    if (values[0] < 0 || values[1] < 0 || values[4] < 0) in.setstate(std::ios::failbit);
  }
  if (in.fail()) {
    name_ = kName;
    baseSize_ = executions_ = designKind_ = order_ = factorCount_ = 0;
    progress_ = 0.0f;
    return 0;
  }
  baseSize_ = static_cast<int>(values[0]);
  executions_ = static_cast<int>(values[1]);
  designKind_ = static_cast<int>(values[2]);
  order_ = static_cast<int>(values[3]);
  factorCount_ = static_cast<int>(values[4]);
  progress_ = 0.0f;
  if (in.good()) skipLine(in);
  return 1;
}

}  // namespace pyxtar
