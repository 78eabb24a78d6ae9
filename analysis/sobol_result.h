#pragma once
// The sensitivity result of the Sobol' design: Sobol' indices estimated by Monte Carlo products of
// centred outputs over the design's base matrices A and B and its mixed blocks.
//
// Cheap design (kind 1): one entry per factor with the first-order index S_i and the total-order
// index S_Ti, each estimated once from A and once from B and averaged.
// Full design (any other kind, stored as 3): one entry per subset of the stochastic factors, sizes
// 1 .. order (order - 1 when the order equals the number of stochastic factors, followed by the
// entry of all of them). One-member entries hold S_i, S_Ti and the closed index S^c_i (= S_i);
// larger ones the pure index by inclusion-exclusion and the closed index.
// A single stochastic factor with order 1 has no subset block: its one entry (all stochastic
// factors) holds S_i = S_Ti = S^c_i = 1, the whole variance being its own.
// An output that takes the same value in every run has no variance to share: every index of it is
// not a number (getMissingReason says why), never a share such as 1 - (sum of zeros). The
// estimators are taken on the outputs as they are, whatever their size: an output value far from
// the others gives the values the estimators give on these doubles (outside [0, 1] as they may
// be), and an index beyond the largest double is not a number with the reason.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "analysis/output_columns.h"
#include "analysis/sa_result.h"

namespace pyxtar {

class PrepConfiguration;
class SampleValues;

// What the result reads from the Sobol' design.
struct SobolDesign {
  int baseSize = 0;    // N, rows of A and of B
  int designKind = 1;  // 1 cheap design, any other value full design
  int order = 0;       // largest subset size of the full design
};

class SobolResult : public SaResult {
 public:
  static constexpr int kCheapDesign = 1;
  static constexpr int kFullDesign = 3;
  static constexpr int kNormalisedCount = 10;

  SobolResult();
  SobolResult(const SobolResult& other) = default;
  SobolResult& operator=(const SobolResult& other) = default;
  ~SobolResult() override;

  void clear() override;
  std::unique_ptr<SaResult> clone() const override;
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  // The analysis of the study: the factor list and the design of `prep`, the outputs of its runs
  // (one line per run in sample order, one column per selected output). 0 with the error text
  // when the study's sampling method is not this design.
  int compute(PrepConfiguration* prep, SampleValues* outputs) override;

  // Computes the indices of every output column from the outputs of the design's runs (one line
  // per run in sample order). `factorTypes`: 3 stochastic, 0 constant, 1 relation. 0 with the
  // error text when there are no outputs, no stochastic factor, a bad base size, or fewer output
  // lines than the design's layout holds.
  int computeFromDesign(const std::vector<std::string>& factorNames, const std::vector<int>& factorTypes,
                        const SobolDesign& design, const SampleValues& outputs);

  int getOrder() const { return order_; }
  int getDesignKind() const { return designKind_; }
  int getSubsetFactorCount() const { return subsetFactorCount_; }
  // Member count of entry e; -1 when not computed or e is no entry.
  int getMemberCount(int e) const;
  // Cheap design: the factor count for k = 1, else -1. Full design: C(stochastic factors, k), -1
  // for k < 1 or k above the factor count. -1 when not computed.
  int countEntries(int k) const;

  // Value getters: 1 with `out` filled, or 0 when j is out of range, the result is not computed or
  // the design does not offer the values. "At entry position": out[e] for each qualifying entry e,
  // other elements untouched.
  // Cheap: S_i of every factor. Full: S_i of the one-member entries at entry position.
  int getFirstOrderAll(int j, double* out) const;
  // Cheap: S_Ti of every factor. Full: S_Ti of the one-member entries at entry position.
  int getTotalOrderNormal(int j, double* out) const;
  // Full only: closed index of the one-member entries at entry position.
  int getTotalOrderAll(int j, double* out) const;
  // Full only: first value (S_i, or the pure index) of every entry.
  int getFirstOrder(int j, double* out) const;
  // Full only: closed index of every entry.
  int getTotalOrder(int j, double* out) const;
  // Full only, k <= order: first value (closed index) of the entries with k members, at entry
  // position.
  int getFirstOrderOfGroupSize(int j, int k, double* out) const;
  int getValuesOfGroupSize(int j, int k, double* out) const;
  // The (up to) 10 smallest S_i (A) or S_Ti (B) of the factors (cheap) or one-member entries
  // (full), ascending, with their entry indexes; `count` (optional) receives how many were written.
  int getNormalisedA(int j, double* values, int* indexes, int* count = nullptr) const;
  int getNormalisedB(int j, double* values, int* indexes, int* count = nullptr) const;

  // Why the indices of output j are not numbers: an output that takes the same value in every
  // run has no variance to share between the factors, and every index of it is not available;
  // an index that exceeds the largest double (the estimator on a value far from the others) is
  // not available either, and the reason names that value's run. Empty when its indices are
  // numbers (or j is no output of a computed result).
  std::string getMissingReason(int j) const;
  static constexpr const char* kNoVarianceReason = kConstantOutputReason;

  // Values per output of entry e: 2 (cheap design, or more than one member) or 3.
  int valuesPerOutput(const SaFactorEntry& entry) const;

 private:
  bool usable(int j) const { return computed_ && j >= 0 && j < outputCount_; }
  double valueOf(const SaFactorEntry& entry, int j, int index) const;
  int getNormalised(int j, int index, double* values, int* indexes, int* count) const;

  int order_ = 0;
  int entryCount_ = 0;
  int designKind_ = 0;
  int subsetFactorCount_ = 0;
  // Per output, why some of its indices are not numbers when compute found it ("" otherwise).
  std::vector<std::string> reasons_;
};

}  // namespace pyxtar
