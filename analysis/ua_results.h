#pragma once
// Uncertainty analysis of the selected output variables of a study: per variable the minimum,
// maximum, mean, standard deviation, skewness and kurtosis over the model runs, a 101-point
// frequency curve on a linear and on a logarithmic scale, confidence half-widths of the mean and
// interval probabilities. It is stored as the uncertainty block of the post-processor section.

#include <iosfwd>
#include <string>
#include <vector>

#include "analysis/analysis_math.h"

namespace pyxtar {

// One point of a frequency curve: its abscissa and the number of values counted there.
struct CurvePoint {
  double x = 0.0;
  double count = 0.0;
};

class UaResults {
 public:
  static constexpr int kCurvePoints = 101;
  static constexpr double kNoValue = 1e308;

  UaResults();
  UaResults(const UaResults& other);
  UaResults& operator=(const UaResults& other);
  void assign(const UaResults& other);
  // Exchanges the two whole; needs no memory.
  void swap(UaResults& other) noexcept;

  // Frees the statistics, the curves and the names; variable and run counts 0. Levels stay.
  void clear();

  // The statistics of the columns of `outputs` (one line per run), names[i] naming column i.
  // Values that are not finite numbers are skipped and counted (see getMessage); a variable
  // without one finite value has NaN statistics and curves that count nothing. Values up to the
  // largest double give finite statistics and curves. Always 1.
  int compute(const std::vector<std::string>& names, ValueTable outputs);
  int compute(const std::vector<std::string>& names, const SampleValues& outputs);

  int getVariableCount() const { return variableCount_; }
  int getRunCount() const { return runCount_; }

  // 1e308 for a bad variable or missing statistics.
  double getMin(int i) const;
  double getMax(int i) const;
  double getMean(int i) const;
  double getStd(int i) const;
  double getSkewness(int i) const;
  double getKurtosis(int i) const;

  // The 101 points of the linear / logarithmic curve of variable i; null for a bad i or a
  // missing curve set.
  const CurvePoint* getHistogram(int i) const;
  const CurvePoint* getCumulative(int i) const;
  // Name i; null for a bad i.
  const char* getName(int i) const;

  // Number of values of variable i that were not finite numbers and were left out (0 for a bad i).
  int getSkippedCount(int i) const;
  // The values of variable i its curves count.
  int countedValues(int i) const;
  // "" after a computation without skipped values, otherwise a text naming the variables and
  // how many of their values were left out.
  const std::string& getMessage() const { return message_; }

  // Levels in (0, 1) are stored (1); others are refused (0) and the old level stays.
  int setTchebychevLevel(double level);
  int setKolmogorovLevel(double level);
  double getTchebychevLevel() const { return tchebychevLevel_; }
  double getKolmogorovLevel() const { return kolmogorovLevel_; }

  // Half-widths of the confidence interval of the mean of variable i at the Tchebychev level:
  // Tchebychev sqrt(1 / (1 - level)) s / sqrt(n); Student t: the two-sided interval
  // t(n - 1, (1 + level) / 2) s' / sqrt(n), s' the standard deviation with divisor n - 1.
  // n is the number of counted values. -1.0 when there is no value: fewer than two values, whose
  // spread tells nothing.
  double getTchebychevHalfWidth(int i) const;
  double getTHalfWidth(int i) const;
  // 1 when the skewness and the kurtosis of variable i are values: at least two counted values
  // with a spread. Otherwise they are stored as 0 and stand for nothing.
  int hasShapeStatistics(int i) const;

  // Probability of [a, b) for variable i from its linear curve (scale 0, a and b in the variable's
  // units) or its logarithmic curve (scale 1, a and b natural logarithms); 0 for other scales. A
  // b at or above the last class point holds the values there: from the smallest to the largest
  // value the probability is 1. Values without spread sit at one point: 1 when a <= point <= b
  // (also for a = b), else 0.
  double probabilityBetween(double a, double b, int i, int scale) const;

  // The uncertainty block. write never fails by itself; read leaves the stream failed on a
  // malformed block (a level outside (0, 1), or not a finite number, included).
  static void write(std::ostream& out, const UaResults& results);
  static void read(std::istream& in, UaResults& results);

 private:
  double statistic(const std::vector<double>& values, int i) const;

  double tchebychevLevel_ = 0.75;
  double kolmogorovLevel_ = 0.9;
  int variableCount_ = 0;
  int runCount_ = 0;
  std::vector<double> max_, min_, mean_, std_, skewness_, kurtosis_;
  // Curves: variableCount_ * 101 points each; empty when the set is missing.
  std::vector<CurvePoint> linear_, logarithmic_;
  std::vector<std::string> names_;
  std::vector<int> skipped_;
  std::string message_;
};

}  // namespace pyxtar
