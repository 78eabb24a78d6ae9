#pragma once
// Fixed samples: a matrix of factor values entered or imported by the user, copied as it stands.
// Method record fields: executions, factor count, then the matrix text of the rows.
#include <memory>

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
