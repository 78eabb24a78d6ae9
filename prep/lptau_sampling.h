#pragma once
// The LP-tau quasi-random design: consecutive points 1, 2, ... of the LP-tau sequence, one point
// per row and one coordinate per stochastic factor (in generation order); Constant factors get
// their value. The design draws no random numbers; its seed plays no part.
// Method record fields: executions, factor count.
#include <memory>
#include <vector>

#include "prep/sampling_method.h"

namespace pyxtar {

class LpTauSampling : public SamplingMethod {
 public:
  static constexpr const char* kName = "QuasiRandom LpTau";

  LpTauSampling();
  LpTauSampling(const LpTauSampling& other);
  LpTauSampling& operator=(const LpTauSampling& other);

  // After generate, factorCount holds the number of stochastic factors.
  float generate(float target, SampleValues& samples, FactorList& factors) override;
  std::unique_ptr<SamplingMethod> clone() const override;
  void write(std::ostream& out) const override;
  int readRecord(std::istream& in) override;

 private:
  std::vector<double> point_;
  std::vector<double> row_;
};

}  // namespace pyxtar
