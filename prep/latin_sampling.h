#pragma once
// Latin hypercube sampling: each stochastic column holds one value in each of the N strata
// [i/N, (i+1)/N). Without correlation (method 2) or with a dependence tree (method 0) the columns
// are paired by random transpositions and the children drawn from their parents; with Iman-Conover
// (method 1) or a Stein reference sample (method 3) each column is reordered by ranks.
// Method record fields: executions, factor count, seed.
#include <memory>
#include <vector>

#include "prep/correlation.h"
#include "prep/sampling_method.h"

namespace pyxtar {

class LatinSampling : public SamplingMethod {
 public:
  static constexpr const char* kName = "Latin Hypercube";

  LatinSampling();
  LatinSampling(const LatinSampling& other);
  LatinSampling& operator=(const LatinSampling& other);

  float generate(float target, SampleValues& samples, FactorList& factors) override;
  void resetGeneration() override;
  std::unique_ptr<SamplingMethod> clone() const override;
  void write(std::ostream& out) const override;
  int readRecord(std::istream& in) override;
  // A Stein reference sample must hold at least N rows and a column per stochastic factor.
  int checkFactors(const FactorList& factors) override;

  int getPhase() const { return phase_; }

 private:
  float generateRanked(float target, SampleValues& samples, FactorList& factors);
  float generatePaired(float target, SampleValues& samples, FactorList& factors);
  // Stores the stratified values u / N + i / N of rows first to stop - 1 in the factor's column
  // (appending the rows when createRows is set), u drawn in row order. 0 with the error text set.
  int storeStratified(SampleValues& samples, int columns, int factor, int first, int stop, bool createRows);

  int phase_ = 0;
  std::unique_ptr<RankCorrelation> rankCorrelation_;
  std::unique_ptr<SteinReorder> steinReorder_;
  std::unique_ptr<DependenceGenerator> dependenceGenerator_;
  std::vector<double> columnBuffer_;
  std::vector<double> parentBuffer_;
  int stochasticIndex_ = 0;
};

}  // namespace pyxtar
