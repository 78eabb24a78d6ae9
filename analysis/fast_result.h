#pragma once
// The sensitivity result of the FAST design: for every unit of the design (a factor, or a group of
// factors in the grouped mode) and every output, the first-order index S_i and the total-order
// index S_Ti by Fourier analysis of the outputs along the design's search curves.
//
// Classic mode (0): one curve for all factors; S_i = sum of the spectral shares of the first four
// harmonics of the factor's frequency over the curve's variance; no total-order index (0).
// Extended modes (1, 2): every unit has its own curves (frequency w, 8w + 1 points);
// S_i = first four harmonics of w, S_Ti = 1 - (shares of the frequencies 1 .. w/2) / variance.
//
// An output that takes the same value in every run has no variance to share: its indices are not
// numbers (getMissingReason says why), never 0 for every unit.
//
// The Fourier coefficients are taken at the curve's own angles s_k = (2k - L + 1) pi / L, so they
// are an exact transform of the sampled curve for odd and even lengths alike.
//
// A unit's indices come from its own curves alone: each curve is centred on its own mean and
// scaled by a power of two of its own, and the unit's sums over its curves are kept with their
// exponents, so a far-off output in another unit's curve (or outputs of any magnitude up to the
// largest double) leaves them as they are.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "analysis/sa_result.h"
#include "prep/fast_sampling.h"

namespace pyxtar {

class PrepConfiguration;
class SampleValues;

// What the result reads from the FAST design.
struct FastDesign {
  int mode = 0;  // 0 classic, 1 extended, 2 extended on groups
  std::vector<std::string> groupNames;
  std::vector<std::string> groupMembers;  // names of the factors that belong to a group
  // One record per stochastic unit in unit order (classic: one per stochastic factor).
  std::vector<FastGroupInformation> groupInformation;

  bool isGroupMember(const std::string& factorName) const;
};

class FastResult : public SaResult {
 public:
  static constexpr int kValuesPerOutput = 2;  // S_i, S_Ti

  FastResult();
  FastResult(const FastResult& other) = default;
  FastResult& operator=(const FastResult& other) = default;
  ~FastResult() override;

  void clear() override;
  std::unique_ptr<SaResult> clone() const override;
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  // The analysis of the study: the factor list and the design of `prep`, the outputs of its runs
  // (one line per run in sample order, one column per selected output). 0 with the error text
  // when the study's sampling method is not this design.
  int compute(PrepConfiguration* prep, SampleValues* outputs) override;

  // Builds the units (modes 0 and 1: every factor in list order; mode 2: the groups, then the
  // factors that are no group member) and computes both indices for every output column.
  // `factorTypes`: 3 stochastic, 0 constant, 1 relation. Units that are not stochastic get 0 and 0.
  // 0 with the error text when the design's curve information is missing or does not fit the
  // outputs (too few records, a bad record, fewer output lines than the curves need).
  int computeFromDesign(const std::vector<std::string>& factorNames, const std::vector<int>& factorTypes,
                        const FastDesign& design, const SampleValues& outputs);

  // out[u] = S_i (S_Ti) of unit u for an output, u = 0 .. unitCount - 1. 0 when the output is out
  // of range or the result is not computed.
  int getFirstOrder(int output, double* out) const { return getValue(output, 0, out); }
  int getTotalOrder(int output, double* out) const { return getValue(output, 1, out); }

  int getUnitCount() const { return unitCount_; }

  // Why the indices of an output are not numbers: an output that takes the same value in every
  // run has no variance to share between the units (kConstantOutputReason). Empty when its
  // indices are numbers (or the output is no output of a computed result).
  std::string getMissingReason(int output) const;

  // Spectral analysis of one centred curve y[0 .. L-1] sampled at s_k = (2k - L + 1) pi / L:
  // 2 (A(v)^2 + B(v)^2) for the harmonic v, A and B the Fourier coefficients (exposed for tests).
  static double spectralShare(const std::vector<double>& y, int harmonic);

 private:
  int getValue(int output, int index, double* out) const;

  int unitCount_ = 0;
};

}  // namespace pyxtar
