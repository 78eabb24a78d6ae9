#pragma once
// The standard sensitivity result of plain Monte Carlo samples: for every factor and output the
// seven measures PEAR, SPEA, PCC, PRCC, SRC, SRRC and the Smirnov distance, their ranks among the
// factors and a significance flag each, and the coefficients of determination of the linear
// regression on raw and on rank-transformed data.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_math.h"
#include "analysis/sa_result.h"

namespace pyxtar {

class StandardResult : public SaResult {
 public:
  static constexpr int kMeasures = 7;
  static constexpr int kValuesPerOutput = 21;  // 7 measures, 7 ranks, 7 flags
  enum Measure : int { kPear = 0, kSpea = 1, kPcc = 2, kPrcc = 3, kSrc = 4, kSrrc = 5, kSmirnov = 6 };

  StandardResult();
  StandardResult(const StandardResult& other);
  StandardResult& operator=(const StandardResult& other);
  ~StandardResult() override;

  // The measures of the study's input sample and factor list (names; stochastic, constant or
  // relation from the list's predicates) against the outputs.
  int compute(PrepConfiguration* prep, SampleValues* outputs) override;
  void clear() override;
  std::unique_ptr<SaResult> clone() const override;
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  // Computes every measure from the input sample (one line per run, column i = factor i) and the
  // outputs (one line per run, one column per output). `factorTypes` holds 3 stochastic,
  // 0 constant or 1 relation per factor. Sets the factor count to the number of factors and the
  // output count to the columns of `outputs`. 0 with the error text on failure (the result is
  // then empty and not computed).
  int computeFromData(const std::vector<std::string>& factorNames, const std::vector<int>& factorTypes,
                      ValueTable inputs, ValueTable outputs);

  // The same from the sample matrices (the study's input sample and the output matrix built by
  // the model link). The computation with the study's pre-processor configuration reads the
  // factor names and types from its factor list and calls this.
  int computeFromSamples(const std::vector<std::string>& factorNames, const std::vector<int>& factorTypes,
                         const SampleValues& inputs, const SampleValues& outputs);

  // Recomputes the significance flags at the current alpha from the stored measures; the tables
  // are the input sample and the outputs that were given to the computation. 0 with the error
  // text when they do not fit the result.
  int computeSignificance(ValueTable inputs, ValueTable outputs);
  int computeSignificance(const SampleValues& inputs, const SampleValues& outputs);

  // Level of the significance tests, in (0, 1); 0.95 at construction. Other levels are refused.
  int setAlpha(double alpha);
  double getAlpha() const { return alpha_; }
  // Number of stochastic entries after the near-duplicate rule.
  int getStochasticCount() const { return stochasticCount_; }

  // Each fills out[0 .. factors-1] with one value per entry for an output: 0 when the output is
  // out of range or the result is not computed; 1 (nothing written) when there is no factor.
  int getPear(int output, double* out) const { return getValues(output, kPear, out); }
  int getSpea(int output, double* out) const { return getValues(output, kSpea, out); }
  int getPcc(int output, double* out) const { return getValues(output, kPcc, out); }
  int getPrcc(int output, double* out) const { return getValues(output, kPrcc, out); }
  int getSrc(int output, double* out) const { return getValues(output, kSrc, out); }
  int getSrrc(int output, double* out) const { return getValues(output, kSrrc, out); }
  int getSmirnov(int output, double* out) const { return getValues(output, kSmirnov, out); }
  int getPearRank(int output, double* out) const { return getValues(output, 7 + kPear, out); }
  int getSpeaRank(int output, double* out) const { return getValues(output, 7 + kSpea, out); }
  int getPccRank(int output, double* out) const { return getValues(output, 7 + kPcc, out); }
  int getPrccRank(int output, double* out) const { return getValues(output, 7 + kPrcc, out); }
  int getSrcRank(int output, double* out) const { return getValues(output, 7 + kSrc, out); }
  int getSrrcRank(int output, double* out) const { return getValues(output, 7 + kSrrc, out); }
  int getSmirnovRank(int output, double* out) const { return getValues(output, 7 + kSmirnov, out); }
  int getPearSignificance(int output, double* out) const { return getValues(output, 14 + kPear, out); }
  int getSpeaSignificance(int output, double* out) const { return getValues(output, 14 + kSpea, out); }
  int getPccSignificance(int output, double* out) const { return getValues(output, 14 + kPcc, out); }
  int getPrccSignificance(int output, double* out) const { return getValues(output, 14 + kPrcc, out); }
  int getSrcSignificance(int output, double* out) const { return getValues(output, 14 + kSrc, out); }
  int getSrrcSignificance(int output, double* out) const { return getValues(output, 14 + kSrrc, out); }
  int getSmirnovSignificance(int output, double* out) const { return getValues(output, 14 + kSmirnov, out); }
  // Value `index` (0 .. 20) of every entry for an output, as the getters above.
  int getValues(int output, int index, double* out) const;

  // A measure that cannot be computed is not-a-number, takes no rank (0) and no flag (0):
  //  - every PCC and SRC (PRCC and SRRC on ranks) of an output when the regression matrix is
  //    singular (see isRegressionAvailable);
  //  - the PCC (PRCC) of a factor when the other factors explain the output (its ranks) exactly
  //    and the factor itself adds nothing beyond round-off: the partial correlation is then 0/0.
  //    A factor with an effect keeps its value (+-1 for an exact fit), and so does every factor
  //    of an output that is not explained exactly. "Exactly" and "round-off" are measured by the
  //    rounding the numbers carry: a unit in the last place of every output value, the factor
  //    values being exact as given, and of every centred value the fit works on; and never beside
  //    an R^2 that reads below 1;
  //  - the Smirnov distance of every factor of an output whose runs do not split into a high and
  //    a low set (a constant output, or one whose largest values are tied across the top tenth).
  // The reason, as the windows show it, of measure value `index` (0 .. 20: the value, its rank or
  // its flag) of entry `entry` for an output; "" when that measure is available or out of range.
  std::string getMissingReason(int output, int index, int entry) const;

  // R^2 of the regression on raw data and on ranks, and the adjusted ones. 0 when there is no
  // table or the output is out of range. A regression that could not be made (singular factor
  // correlations) gives not-a-number; see isRegressionAvailable.
  int getDetermination(int output, double* raw, double* ranks) const;
  int getAdjustedDetermination(int output, double* raw, double* ranks) const;
  // 1 when the regression-based measures (PCC, SRC on raw data; PRCC, SRRC on ranks) of an
  // output exist, 0 when the regression matrix was singular (those values are then not
  // available).
  int isRegressionAvailable(int output, int onRanks) const;

  // Mean and standard deviation (divisor N - 1) of column c (factors first, then outputs), on raw
  // data or on ranks; 0 for a bad column.
  int getMoments(int column, int onRanks, double* mean, double* deviation) const;

 private:
  struct Support;  // what the significance tests need besides the stored values

  void copyFrom(const StandardResult& other);
  bool prepareSupport(ValueTable inputs, ValueTable outputs);
  void applySignificance(int runs);
  void rankMeasures();
  void rankMeasure(int measure);

  double alpha_ = 0.95;
  int stochasticCount_ = 0;
  // Per output: R^2 raw, R^2 ranks, adjusted R^2 raw, adjusted R^2 ranks (O x 4).
  std::vector<double> determination_;
  // (mean, standard deviation) per column, factors then outputs; raw data and ranks.
  std::vector<double> rawMoments_, rankMoments_;
  std::unique_ptr<Support> support_;
};

}  // namespace pyxtar
