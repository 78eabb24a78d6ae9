#pragma once
// The sensitivity result of the replicated Latin hypercube design: the importance measure of every
// factor for every output. The design runs r replicates of one m-point Latin hypercube and lists,
// for every factor and each of its m values, the run of each replicate in which the factor took
// that value. Grouping the outputs by those lists, the measure is the variance of the group means
// corrected for the spread inside the groups, relative to the output variance:
//   (V - W / (r^2 m)) / V_y,  V = sum_l (mean_l - mean)^2 / m,  W = sum_l sum_q (y - mean_l)^2,
// an estimate of the first-order index of the factor.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "analysis/sa_result.h"

namespace pyxtar {

class PrepConfiguration;
class SampleValues;

// What the result reads from the replicated Latin hypercube design.
struct ReplicatedLatinDesign {
  int runCount = 0;      // executions N
  int baseSize = 0;      // m
  int replications = 0;  // r
  int choice = 0;        // the design's choice flag; not 0: nothing was generated
  // Per factor in list order: m r run numbers, those of value l (0-based, ascending) at
  // l r .. l r + r - 1, one per replicate. Missing (shorter list) when the design was not generated.
  std::vector<std::vector<int>> replicateIndex;
};

class ImportanceResult : public SaResult {
 public:
  static constexpr int kValuesPerOutput = 1;

  ImportanceResult();
  ImportanceResult(const ImportanceResult& other) = default;
  ImportanceResult& operator=(const ImportanceResult& other) = default;
  ~ImportanceResult() override;

  void clear() override;
  std::unique_ptr<SaResult> clone() const override;
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  // The analysis of the study: the factor list and the design of `prep`, the outputs of its runs
  // (one line per run in sample order, one column per selected output). 0 with the error text
  // when the study's sampling method is not this design.
  int compute(PrepConfiguration* prep, SampleValues* outputs) override;

  // Computes the measure of every factor (types 3 stochastic, 0 constant, 1 relation) for every
  // output column. A design whose choice flag is not 0 gives the entries and no values (1, not
  // computed). 0 with the error text when a stochastic factor has no replicate list or a list
  // names a run outside the outputs. An output that takes the same value in every run (V_y = 0)
  // has no measure: its values are not numbers (getMissingReason), the other outputs' are.
  int computeFromDesign(const std::vector<std::string>& factorNames, const std::vector<int>& factorTypes,
                        const ReplicatedLatinDesign& design, const SampleValues& outputs);

  // out[i] = measure of factor i for an output; 0 when the output is out of range or the result is
  // not computed; 1 without writing when there is no factor.
  int getValues(int output, double* out) const;

  // Why the measures of an output are not numbers (kConstantOutputReason for an output that takes
  // the same value in every run); empty when they are numbers.
  std::string getMissingReason(int output) const;

 private:
};

}  // namespace pyxtar
