#pragma once
// Random sampling: independent uniforms, with a dependence tree (method 0) drawing children from
// their parents, or Iman-Conover rank correlation (method 1) reordering the columns afterwards.
// Method record fields: executions, factor count, seed.
#include <memory>
#include <vector>

#include "prep/correlation.h"
#include "prep/sampling_method.h"

namespace pyxtar {

class RandomSampling : public SamplingMethod {
 public:
  static constexpr const char* kName = "Random";

  RandomSampling();
  RandomSampling(const RandomSampling& other);
  RandomSampling& operator=(const RandomSampling& other);

  float generate(float target, SampleValues& samples, FactorList& factors) override;
  void resetGeneration() override;
  std::unique_ptr<SamplingMethod> clone() const override;
  void write(std::ostream& out) const override;
  int readRecord(std::istream& in) override;

 private:
  float generateIndependent(float target, SampleValues& samples, FactorList& factors);
  float generateRankCorrelated(float target, SampleValues& samples, FactorList& factors);

  std::unique_ptr<DependenceGenerator> dependenceGenerator_;
  std::unique_ptr<RankCorrelation> rankCorrelation_;
  std::vector<double> columnBuffer_;
  std::vector<double> parentBuffer_;
  int stochasticIndex_ = 0;
  int phase_ = 0;
};

}  // namespace pyxtar
