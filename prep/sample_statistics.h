#pragma once
// Summary of a sample matrix: per column mean, standard deviation, skewness and excess kurtosis,
// and the Pearson correlation of every pair of columns. -10.0 is the "no value" answer of the
// getters.
//
// Moments that a sample cannot define (a single line, a constant column) are stored as 0. A
// column holding a value that is not a finite number has no moments and no correlations, and a
// moment beyond the range of doubles has no value: the getters answer NaN for them (the windows
// say so), and the text block writes 0 in their place, so that it never holds inf or nan. The
// deviations of a column are taken from its mean and scaled by its spread (numerics/moments), so
// that any finite column has finite moments, also far from 0, tiny or huge; equal values have no
// spread, exactly.
#include <iosfwd>
#include <vector>

namespace pyxtar {

class SampleValues;

class SampleStatistics {
 public:
  static constexpr double kNoValue = -10.0;

  SampleStatistics() = default;
  explicit SampleStatistics(const SampleValues& samples);
  // Computes from plain data: `lines` lines of `columns` values each, line after line.
  SampleStatistics(const double* values, int lines, int columns);

  // Replaces the statistics by those of the matrix.
  void recompute(const SampleValues& samples);

  int getColumnCount() const { return columnCount_; }
  double getCorrelation(int i, int j) const;
  double getMean(int i) const { return moment(i, 0); }
  double getStandardDeviation(int i) const { return moment(i, 1); }
  double getSkewness(int i) const { return moment(i, 2); }
  double getKurtosis(int i) const { return moment(i, 3); }

  // Text block: n, n lines of n correlations, n lines of the four moments; values followed by a
  // TAB, each as the shortest text that reads back as the same double.
  int write(std::ostream& out) const;
  // Reads the block; a failed read leaves empty statistics and the stream's fail state.
  int read(std::istream& in);

 private:
  template <typename LineSource>
  void compute(int lines, int columns, const LineSource& source);
  double moment(int i, int k) const;

  int columnCount_ = 0;
  std::vector<double> correlations_;  // n x n
  std::vector<double> moments_;       // n x 4
};

std::ostream& operator<<(std::ostream& out, const SampleStatistics& statistics);
std::istream& operator>>(std::istream& in, SampleStatistics& statistics);

}  // namespace pyxtar
