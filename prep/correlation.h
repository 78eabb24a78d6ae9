#pragma once
// Correlation induction for the sampling designs.
//
// DependenceGenerator (dependence tree): draws a child value in [0, 1] from its parent's value so
// that the pair of uniforms has a chosen correlation r. The child is the parent (or 1 - parent for
// r < 0) plus a uniform perturbation on [-a, a], a = 1 - m, folded back into [0, 1]; the pair then
// has correlation m + m^2 - m^3, and setCorrelation finds m from |r|.
//
// RankCorrelation (Iman-Conover): for N rows and the m stochastic factors, a matrix of ranks whose
// normal scores carry the target correlation matrix. Each column starts as the same normal scores,
// is shuffled by a full random permutation, and the rows are multiplied by the transposed Cholesky
// factor of the target; each column is then replaced by its ranks 0 .. N-1. A design gives row i of
// stochastic factor s the getRank(s, i)-th smallest of its own column's values.
//
// SteinReorder: the ranks of the columns of a reference sample, block by block.
//
// The rank matrices are kept in memory (N x m values), which keeps the reordering of large
// samples fast.
#include <string>
#include <vector>

namespace pyxtar {

class FactorList;

class DependenceGenerator {
 public:
  static constexpr int kDefaultState = -5648423;

  DependenceGenerator() = default;
  // Sets the target correlation r and the mixing parameter found from |r|. |r| > 1 makes the
  // generator independent (correlation 0, mixing 0).
  void setCorrelation(double r);
  // The child value for the parent value x; always draws exactly one uniform from the
  // generator's own stream.
  double draw(double x);

  double getCorrelation() const { return correlation_; }
  double getMixing() const { return mixing_; }
  int getState() const { return state_; }

 private:
  int state_ = kDefaultState;
  double correlation_ = 0.0;
  double mixing_ = 0.0;
};

class RankCorrelation {
 public:
  static constexpr int kPreviewRows = 250;

  // Design constructor: the target is the list's correlation matrix between its stochastic
  // factors; the rank matrix for `rows` rows is built at once. The scores are the normal quantiles
  // of i / (N + 1) within the default truncations of the truncated factors.
  RankCorrelation(const FactorList& list, int rows);
  // The same with the stream started from -seed.
  RankCorrelation(const FactorList& list, int rows, int seed);
  // Window constructor: `size` x `size` target in row order (single precision as the windows keep
  // it); runs the decomposition only.
  RankCorrelation(const float* matrix, int size);
  // Core constructor on a plain target (size x size, row order).
  RankCorrelation(const std::vector<double>& target, int size, int rows, int seed,
                  double leftTruncation, double rightTruncation);

  // 1 when the target is positive semidefinite and the ranks could be built.
  int isValid() const { return failed_ ? 0 : 1; }
  const std::string& getErrorText() const { return errorText_; }
  // Fills the preview ranks for 250 rows.
  void compute();
  // preview[i][j]; 0.0 without a preview or outside 0..m-1, 0..rows-1.
  double getValue(int i, int j) const;
  // The rank (0 .. N-1) of row i in the column of stochastic index s; 0 when invalid or out of
  // range.
  int getRank(int s, int i) const;
  int getSize() const { return size_; }
  int getRows() const { return rows_; }
  // The decomposition: decomposition[l * size + c] = L[c][l] (upper triangular).
  const std::vector<double>& getDecomposition() const { return decomposition_; }

 private:
  void decompose();
  void buildRanks(std::vector<double>& columns, int rows, int scoresRows);
  void fillScores(std::vector<double>& columns, int rows) const;

  std::vector<double> decomposition_;
  std::vector<double> target_;
  std::vector<double> preview_;  // size x kPreviewRows, column after column
  std::vector<double> ranks_;    // size x rows, column after column (exact small integers)
  int size_ = 0;
  int rows_ = 0;
  int failed_ = 0;
  int state_ = DependenceGenerator::kDefaultState;
  double leftTruncation_ = 0.001;
  double rightTruncation_ = 0.999;
  std::string errorText_ = "No errors";
};

class SampleValues;

class SteinReorder {
 public:
  // Ranks, for each stochastic factor of the list, its own column of the list's reference sample
  // (FactorList::getSteinColumn), blockCount blocks of blockLength rows each; getRank(s, ...)
  // answers for the factor of stochastic index s. When the reference sample is too small (fewer
  // rows than blockLength * blockCount, or no column for a stochastic factor), isValid answers 0.
  SteinReorder(const FactorList& list, int rows, int blockLength, int blockCount);
  // Core constructor on a plain matrix: stochastic index s reads column s.
  SteinReorder(const SampleValues& reference, int size, int rows, int blockLength, int blockCount);
  // The same with stochastic index s reading column columns[s].
  SteinReorder(const SampleValues& reference, const std::vector<int>& columns, int rows,
               int blockLength, int blockCount);

  int isValid() const { return valid_; }
  const std::string& getErrorText() const { return errorText_; }
  // The rank of `row` within its block in column s; 0 when out of range.
  int getRank(int s, int row) const;
  int getSize() const { return size_; }
  int getRows() const { return rows_; }

 private:
  void build(const SampleValues& reference);

  std::vector<int> columns_;  // the reference column of each stochastic index
  std::vector<int> ranks_;  // size x rows, column after column
  int size_ = 0;
  int rows_ = 0;
  int blockLength_ = 0;
  int blockCount_ = 0;
  int valid_ = 0;
  std::string errorText_ = "No errors";
};

// The quantile of the standard normal distribution for 0 < p < 1 (Wichura's AS 241, relative
// error about 1e-16). Used for the Iman-Conover scores.
double normalQuantile(double p);

}  // namespace pyxtar
