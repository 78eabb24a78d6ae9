#pragma once
// Fixed samples: a matrix of factor values entered or imported by the user, one column per factor
// of the list in list order. The stochastic factors' values are taken as they stand; Constant
// columns take the constants' current values and Relation columns are computed again when the
// sample is generated. Method record fields: executions, factor count, then the matrix text of the
// rows.
#include <memory>
#include <string>

#include "prep/sample_values.h"
#include "prep/sampling_method.h"

namespace pyxtar {

class FixedSampling : public SamplingMethod {
 public:
  static constexpr const char* kName = "Fixed samples";

  FixedSampling();
  FixedSampling(const FixedSampling& other);
  FixedSampling& operator=(const FixedSampling& other);

  float generate(float target, SampleValues& samples, FactorList& factors) override;
  int setFactorCount(int n) override;
  std::unique_ptr<SamplingMethod> clone() const override;
  void write(std::ostream& out) const override;
  int readRecord(std::istream& in) override;
  // The rows must be as wide as the factor list.
  int checkFactors(const FactorList& factors) override;

  // The rows follow a change of the factor list from `before` to `after` (the rows hold one value
  // per factor of `before`). Each factor keeps its values by name; Constant columns take the
  // constants' values and Relation columns are computed from the row. When a stochastic factor of
  // `after` has no typed values (new, renamed, or stochastic only now), or the rows do not fit
  // `before`, every row is dropped and the answer is 0 with the reason in `message`; otherwise 1.
  int followFactors(const FactorList& before, const FactorList& after, std::string& message);

  int addRow(const double* row);
  void clearRows();
  // A copy of row i (factorCount values), or empty when there is no such row.
  std::unique_ptr<double[]> getRow(int i) const;
  int getRowCount() const { return fixedSamples_.getLineCount(); }
  const SampleValues& getFixedSamples() const { return fixedSamples_; }

 private:
  SampleValues fixedSamples_;
};

}  // namespace pyxtar
