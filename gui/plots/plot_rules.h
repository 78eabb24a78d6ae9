#pragma once
// The numeric rules of the sample and output plots, apart from any window: axis ranges and their
// margins, tick-label formats, the random thinning of large samples, histogram classes and the
// statistics formats of the single factor window.

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace pyxtar {

struct AxisRange {
  double min = 0;
  double max = 0;
};

// Smallest and largest of the values seen; an empty set keeps min = 1e308, max = -1e308.
struct RangeTracker {
  double min = 1e308;
  double max = -1e308;
  void add(double v) {
    if (v < min) min = v;
    if (v > max) max = v;
  }
  bool empty() const { return min > max; }
};

// Cobweb axes: 0.1 of the range added above, then 0.1 of the raised range below (0.11 in all);
// a constant column 0.1 of its magnitude on each side; zeros, or no values, -0.1 .. 0.1.
AxisRange cobwebAxisRange(const RangeTracker& data);
// "%7.3g" when the range is below `threshold` (0.01 for samples, 0.006 for outputs), below
// 0.0001 × min or above 1000; otherwise "%.2f".
const char* cobwebLabelFormat(AxisRange axis, double threshold);

// Scattergram axes: the margins of the cobweb axes (0.1 of the range above, then 0.1 of the raised
// range below), whatever the magnitude of the values; a zero range by 0.1 |value| (or to
// -0.1 .. 0.1 at 0); no values -0.1 .. 0.1.
AxisRange scatterAxisRange(const RangeTracker& data);
// "%.3f" when the range is at least 0.001 × min, at least 0.06 and at most 1000; else `other`
// ("%7.3g" for samples, "%6.3g" for outputs); refined by the rule of every value label
// (stepLabelFormat, gui/framework/chart.h) when that would misstate a label's value.
std::string scatterLabelFormat(AxisRange axis, const char* other);
// Six labels of the values min + i (max - min) / 5, in double precision, under the same rule.
std::vector<std::string> scatterLabels(AxisRange axis, const char* format);

// The runs a plot shows of `runs`: all of them in order when there are at most `limit`, else
// `limit` runs, one picked at random inside each stride of runs / limit + 1 (wrapping past the
// end). Draws one quickRandom number per run shown in both cases.
std::vector<int> thinnedRuns(int runs, int limit);

// A histogram of one column: 101 points x_j = m + (M - m) j / 100 (double precision); frequency
// y_j the runs in class j (class 100 holds the runs at the maximum), cumulative the running share
// of the runs, inverse cumulative 1 minus it.
struct HistogramCurves {
  double minimum = 0;
  double maximum = 0;
  std::array<double, 101> x{};
  std::array<double, 101> frequency{};
  std::array<double, 101> cumulative{};
  std::array<double, 101> inverseCumulative{};
};
// The class of a value: the integer part of (v - m) 100 / (M - m), 0 when M = m, kept in 0 .. 100.
int histogramClass(double v, double m, double M);
// Curves of `columns` columns over `runs` runs; `readRun` fills one value per column for a run.
// The runs are read twice (extremes, then classes).
std::vector<HistogramCurves> histogramCurves(int runs, int columns,
                                             const std::function<void(int run, double* values)>& readRun);

// Horizontal label format of the histogram window from points 0 .. 99: "%f" for a range of at
// least 0.0001 × x_0 and 0.006 and at most 1000, else "%7.3g".
const char* histogramXFormat(const std::array<double, 101>& x);
// The integer part of the largest y of the points 0 .. last.
long curveTop(const std::array<double, 101>& y, int last = 100);

// Value `column` of a sample line of `width` values; 0 for a column the line does not have (a
// factor list changed after the sample was made).
inline double lineValue(const double* line, int column, int width) {
  return column >= 0 && column < width ? line[column] : 0.0;
}

// A statistic of the single factor window: "%7f" for 0.001 <= |v| <= 10000, else "%7.3g";
// kNotFiniteText for a value that is not a finite number.
std::string statisticText(double v);
// What a table shows for a statistic that is not a finite number.
inline constexpr const char* kNotFiniteText = "not finite";

// Where the first value that is not a finite number lies among `columns` columns of `runs` runs
// (`readRun` fills one value per column for a run); column and run -1 when every value is finite.
// No plot draws such a value as if it were a number: the window says so instead.
struct ValuePosition {
  int column = -1;
  int run = -1;
};
ValuePosition firstNonFiniteValue(int runs, int columns,
                                  const std::function<void(int run, double* values)>& readRun);
// The message for it, naming the column and the run (counted from 1 as the run tables do).
std::string nonFiniteValueText(const std::string& columnName, int run);

}  // namespace pyxtar
