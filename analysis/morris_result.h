#pragma once
// The sensitivity result of the Morris screening design: for every factor and output the mean mu
// and the standard deviation sigma of the factor's elementary effects over the trajectories.
//
// The elementary effect of a run that moved factor f is |(y_t - y_(t-1)) / delta| with delta the
// design's step floor(p / 2) / p (p grid levels), so a model y = sum c_i x_i has effects |c_i|
// for every p. Both statistics are taken over the ABSOLUTE effects: mu is the mean of |EE| (the
// measure often written mu*), sigma the spread of |EE|, not of the signed effects. Windows that
// show them say so.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "analysis/sa_result.h"

namespace pyxtar {

class PrepConfiguration;
class SampleValues;

// What the result reads from the Morris design.
struct MorrisDesign {
  int levels = 0;        // p, grid levels per factor
  int trajectories = 0;  // r
  int runCount = 0;      // executions, r (k + 1)
  // Per run: the stochastic index of the factor moved from the previous run, negative at the
  // first run of a trajectory.
  std::vector<int> movedFactors;
};

class MorrisResult : public SaResult {
 public:
  static constexpr int kValuesPerOutput = 2;  // mu, sigma

  MorrisResult();
  MorrisResult(const MorrisResult& other) = default;
  MorrisResult& operator=(const MorrisResult& other) = default;
  ~MorrisResult() override;

  void clear() override;
  std::unique_ptr<SaResult> clone() const override;
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  // The analysis of the study: the factor list and the design of `prep`, the outputs of its runs
  // (one line per run in sample order, one column per selected output). 0 with the error text
  // when the study's sampling method is not this design.
  int compute(PrepConfiguration* prep, SampleValues* outputs) override;

  // Computes mu and sigma of every factor for every output column. `factorTypes` holds 3
  // stochastic, 0 constant or 1 relation per factor (list order); the design's factor numbers
  // count the stochastic factors only. Sets the factor count to the number of factors and the
  // output count to the columns of `outputs`. 0 with the error text when the design's list is
  // missing or does not describe trajectories of these factors, or the outputs are too short.
  int computeFromDesign(const std::vector<std::string>& factorNames, const std::vector<int>& factorTypes,
                        const MorrisDesign& design, const SampleValues& outputs);

  // out[i] = mu (sigma) of factor i for an output. 0 when the output is out of range or the result
  // is not computed; 1 without writing when there is no factor.
  int getMu(int output, double* out) const { return getValue(output, 0, out); }
  int getSigma(int output, double* out) const { return getValue(output, 1, out); }

  // The move of the design in factor units: floor(p / 2) / p; 0 for p < 2.
  static double stepSize(int levels);

 private:
  int getValue(int output, int index, double* out) const;
};

}  // namespace pyxtar
