#pragma once
// The Sobol' design: two base matrices A and B of n rows each, drawn from the 2m-dimensional
// LP-tau sequence (A from coordinates 0..m-1, B from m..2m-1), followed by blocks of n rows that
// mix A and B column-wise:
//   cheap design (kind 1): block 2 + s is B with the column of stochastic factor s taken from A,
//     block 2 + m + s is A with that column taken from B; n (2 + 2m) rows;
//   full design (any other kind): one block per z-element subset of the stochastic factors,
//     z = 1 .. sizeCount, subsets in the order of enumerateCombinations, each block B with the
//     subset's columns taken from A; sizeCount = order, or order - 1 when order equals m (the
//     block of all m factors would equal A); n (2 + sum C(m, z)) rows.
#include <cstdint>
#include <memory>
#include <vector>

#include "prep/sample_values.h"
#include "prep/sampling_method.h"

namespace pyxtar {

// Every k-element subset of the positions 0..n-1 in lexicographic order, each written as the
// items at those positions; count = C(n, k). n < k (or k < 1): empty and count 0.
std::vector<std::vector<int>> enumerateCombinations(int n, int k, const int* items, int& count);

// C(n, k) as long long, saturated at `cap` (so that huge layouts are recognised without overflow).
long long binomialCapped(int n, int k, long long cap);

// The block layout of a Sobol' sample for m stochastic factors, independent of the rows.
class SobolLayout {
 public:
  static constexpr int kCheapDesign = 1;

  SobolLayout() = default;
  SobolLayout(int designKind, int stochasticCount, int order);

  bool isCheap() const { return cheap_; }
  int getStochasticCount() const { return m_; }
  // Number of subset sizes of the full design (0 for the cheap design).
  int getSizeCount() const { return sizeCount_; }
  // First block and number of blocks of subset size z + 1 (full design).
  long long getBlockStart(int z) const;
  long long getSubsetCount(int z) const;
  // Blocks in all, A and B included; saturated at 2^40.
  long long getBlockCount() const { return blockCount_; }
  // Rows of the layout for base size n; -1 when it does not fit an int.
  long long rowCount(int n) const;

  // Which base matrix each stochastic column of block b takes: fromA[s] = 1 for A, 0 for B
  // (m entries). Block 0 is A, block 1 is B. Blocks past the layout answer 0. Consecutive blocks
  // cost one step of the subset enumeration; other jumps restart the enumeration of the size.
  int blockSources(long long block, std::vector<char>& fromA);

 private:
  bool cheap_ = true;
  int m_ = 0;
  int sizeCount_ = 0;
  std::vector<long long> blockStart_;
  std::vector<long long> subsetCount_;
  long long blockCount_ = 2;
  // Enumeration state of the full design: the positions of the subset of block lastBlock_.
  long long lastBlock_ = -1;
  int lastSize_ = -1;
  std::vector<int> positions_;
};

// The design. executions must equal the row count of the chosen layout (the Sobol dialog sets it);
// generation checks it first. The seed plays no part. After generate, factorCount = m.
// Method record fields: base size, executions, design kind, order, factor count.
class SobolSampling : public SamplingMethod {
 public:
  static constexpr const char* kName = "Sobol";

  SobolSampling();
  SobolSampling(const SobolSampling& other);
  SobolSampling& operator=(const SobolSampling& other);

  float generate(float target, SampleValues& samples, FactorList& factors) override;
  int copiedFrom(int column, int row) override;
  int copiedRun(int column, int row, int limit, int& length) override;
  void resetGeneration() override;
  std::unique_ptr<SamplingMethod> clone() const override;
  void write(std::ostream& out) const override;
  int readRecord(std::istream& in) override;

  void setDesignKind(int kind) { designKind_ = kind; }
  void setBaseSize(int n) { baseSize_ = n; }
  void setOrder(int order) { order_ = order; }
  int getDesignKind() const { return designKind_; }
  int getBaseSize() const { return baseSize_; }
  int getOrder() const { return order_; }
  // Rows of the layout for m stochastic factors; -1 when they do not fit an int.
  long long layoutRows(int m) const;

 private:
  void releaseTables();

  int designKind_ = 0;
  int baseSize_ = 0;
  int order_ = 0;
  ValueArray matrixA_;  // n columns of baseSize values, column after column
  ValueArray matrixB_;
  SobolLayout layout_;
  long long sourcesBlock_ = -1;       // the block whose sources copiedFrom holds in fromA_
  std::vector<char> fromA_;           // sources of the current block's stochastic columns
  std::vector<int> stochasticIndex_;  // per factor: stochastic index or -1
  std::vector<double> point_;
};

}  // namespace pyxtar
