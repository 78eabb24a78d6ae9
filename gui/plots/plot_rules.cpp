/*
 * Computes the numeric rules of the plots: axis ranges widened around a tracked minimum and
 * maximum, tick-label formats chosen from a range's width, the random thinning of runs, and
 * histogram curves. histogramCurves reads every run twice through the caller's readRun, first to
 * find each column's extremes and then to count each value into one of 101 classes with
 * histogramClass, before turning the counts into running shares. The other functions each work on
 * their arguments alone, apart from the quickRandom draws of thinnedRuns.
 */
#include "gui/plots/plot_rules.h"

#include "gui/framework/chart.h"
#include "numerics/random.h"
#include "platform/number_format.h"

#include <algorithm>
#include <cmath>

namespace pyxtar {

namespace {

// A single value is widened by a tenth of its magnitude on each side, for example 5 gives 4.5 ..
// 5.5 and -5 gives -5.5 .. -4.5. At 0 that magnitude is 0, so a fixed -0.1 .. 0.1 keeps the range
// from collapsing.
AxisRange zeroRange(double value) {
  if (value == 0) return {-0.1, 0.1};
  return {value - 0.1 * std::fabs(value), value + 0.1 * std::fabs(value)};
}

}  // namespace

AxisRange cobwebAxisRange(const RangeTracker& data) {
  if (data.empty()) return {-0.1, 0.1};
  double lo = data.min, hi = data.max;
  const double d = hi - lo;
  if (d == 0) return zeroRange(lo);
  // Example: min 0 and max 10 raise hi to 11, then lo drops by 0.1 × 11 to -1.1, giving -1.1 ..
  // 11.
  hi += 0.1 * d;
  lo -= 0.1 * (hi - lo);
  return {lo, hi};
}

const char* cobwebLabelFormat(AxisRange axis, double threshold) {
  const double d = axis.max - axis.min;
  // Example: an axis of 100 .. 100.005 has d = 0.005, below a threshold of 0.01, so it gets
  // "%7.3g". For a negative min the 0.0001 × min test can never hold.
  if (d < 0.0001 * axis.min || d < threshold || d > 1000) return "%7.3g";
  return "%.2f";
}

AxisRange scatterAxisRange(const RangeTracker& data) {
  // The margins follow the spread of the values, wherever they lie: values far from 0 fill the
  // plot as values near it do.
  return cobwebAxisRange(data);
}

std::string scatterLabelFormat(AxisRange axis, const char* other) {
  const double d = axis.max - axis.min;
  const char* format = d >= 0.001 * axis.min && d >= 0.06 && d <= 1000 ? "%.3f" : other;
  return stepLabelFormat(axis.min, axis.max, 5, format);
}

std::vector<std::string> scatterLabels(AxisRange axis, const char* format) {
  return stepLabels(axis.min, axis.max, 5, format);
}

std::vector<int> thinnedRuns(int runs, int limit) {
  std::vector<int> picked;
  if (runs <= 0) return picked;
  const int count = runs <= limit ? runs : limit;
  // Example: 2500 runs with a limit of 1000 give a stride of 3 and 1000 picks. A pick j * 3 + a
  // share of 3 can reach 2999, so picks past 2499 wrap to the start.
  const int stride = runs <= limit ? 1 : runs / limit + 1;
  picked.reserve(static_cast<size_t>(count));
  for (int j = 0; j < count; ++j) {
    const double q = quickRandom();
    long long r = static_cast<long long>(j) * stride + static_cast<long long>(q * stride);
    if (r >= runs) r -= runs;
    if (r >= runs) r %= runs;
    picked.push_back(static_cast<int>(r));
  }
  return picked;
}

int histogramClass(double v, double m, double M) {
  // The negated test also sends NaN bounds to class 0, not only equal bounds.
  if (!(M > m)) return 0;
  // Near the largest double the product exceeds the doubles: then the share first.
  const double scaled = (v - m) * 100;
  const double q = std::isfinite(scaled) ? scaled / (M - m) : (v - m) / (M - m) * 100;
  // Negative shares and NaN land in class 0. Example: m 0 and M 10 put v 2.55 in class 25 and v 10
  // in class 100.
  if (!(q > 0)) return 0;
  if (q >= 100) return 100;
  return static_cast<int>(q);
}

std::vector<HistogramCurves> histogramCurves(int runs, int columns,
                                             const std::function<void(int, double*)>& readRun) {
  // A column count of zero or below yields an empty vector.
  std::vector<HistogramCurves> curves(static_cast<size_t>(columns > 0 ? columns : 0));
  if (columns <= 0) return curves;
  std::vector<RangeTracker> ranges(static_cast<size_t>(columns));
  std::vector<double> line(static_cast<size_t>(columns));
  for (int r = 0; r < runs; ++r) {
    readRun(r, line.data());
    for (int k = 0; k < columns; ++k) ranges[k].add(line[k]);
  }
  for (int k = 0; k < columns; ++k) {
    HistogramCurves& c = curves[k];
    // Without runs there is no extent: every x sits at 0.
    c.minimum = ranges[k].empty() ? 0 : ranges[k].min;
    c.maximum = ranges[k].empty() ? 0 : ranges[k].max;
    const double range = c.maximum - c.minimum;
    for (int j = 0; j <= 100; ++j) {
      // range · j exceeds the doubles for a range near the largest double: then the hundredth first.
      const double along = std::isfinite(range * j) ? range * j * 0.01 : range * 0.01 * j;
      // Point 100 takes the maximum itself, so rounding in minimum + along cannot leave the last
      // point short of it.
      c.x[j] = j == 100 ? c.maximum : c.minimum + along;
      c.frequency[j] = 0;
      c.cumulative[j] = 0;
      // Without runs the shares are never filled, so cumulative stays 0 and inverse cumulative
      // stays 1.
      c.inverseCumulative[j] = 1.0;
    }
  }
  // This pass relies on readRun giving the same values as in the first pass. histogramClass clamps
  // any value outside the extremes into class 0 or 100.
  for (int r = 0; r < runs; ++r) {
    readRun(r, line.data());
    for (int k = 0; k < columns; ++k)
      curves[k].frequency[histogramClass(line[k], curves[k].minimum, curves[k].maximum)] += 1;
  }
  if (runs > 0) {
    for (HistogramCurves& c : curves) {
      // The counts are whole numbers: their running sums are exact, the last share exactly 1.
      double running = 0;
      for (int j = 0; j <= 100; ++j) {
        running += c.frequency[j];
        // Example: 4 runs with counts 1, 0, 3 give cumulative 0.25, 0.25, 1 and inverse cumulative
        // 0.75, 0.75, 0.
        c.cumulative[j] = running / runs;
        c.inverseCumulative[j] = (runs - running) / runs;
      }
    }
  }
  return curves;
}

const char* histogramXFormat(const std::array<double, 101>& x) {
  // Example: x from 2 to 3 gives x[99] = 2.99 and a range of 0.99, which is at least 0.0002 and
  // 0.006, so the format is "%f".
  const double lo = x[0], hi = x[99], range = hi - lo;
  if (range >= 0.0001 * lo && range >= 0.006 && range <= 1000) return "%f";
  return "%7.3g";
}

long curveTop(const std::array<double, 101>& y, int last) {
  double top = y[0];
  for (int j = 1; j <= last && j <= 100; ++j)
    if (y[j] > top) top = y[j];
  // Tops below 1 give 0, others are truncated, so 37.9 gives 37. A last below 1 looks at y[0]
  // alone.
  return top < 1 ? 0 : static_cast<long>(top);
}

ValuePosition firstNonFiniteValue(int runs, int columns,
                                  const std::function<void(int run, double* values)>& readRun) {
  // At least one slot, so data() points at storage even with no columns.
  std::vector<double> values(static_cast<std::size_t>(std::max(1, columns)));
  for (int run = 0; run < runs; ++run) {
    readRun(run, values.data());
    for (int k = 0; k < columns; ++k)
      if (!std::isfinite(values[static_cast<std::size_t>(k)])) return {k, run};
  }
  return {};
}

std::string nonFiniteValueText(const std::string& columnName, int run) {
  return "  " + columnName + " is not a finite number in run " + std::to_string(run + 1) +
         ":\n no plot can show it";
}

std::string statisticText(double v) {
  // Non-finite values are caught before any format sees them.
  if (!std::isfinite(v)) return kNotFiniteText;
  const double a = std::fabs(v);
  // Example: 12345 is above 10000 and takes "%7.3g", giving 1.23e+04. Zero also takes "%7.3g".
  return formatNumber(a >= 0.001 && a <= 10000 ? "%7f" : "%7.3g", v);
}

}  // namespace pyxtar
