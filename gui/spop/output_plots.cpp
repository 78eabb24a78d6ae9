#include "gui/spop/output_plots.h"

#include "gui/spop/spop_windows.h"
#include "numerics/random.h"
#include "platform/number_format.h"
#include "prep/factor.h"
#include "prep/sample_values.h"
#include "study/configuration.h"

#include <cmath>

namespace pyxtar {

namespace {

constexpr int kMaxScatterPoints = 1000;

double valueOf(const Configuration& study, const SampleValues& outputs, const PlotColumn& column,
               int run) {
  double value = 0.0;
  if (column.isFactor)
    study.getPrep().getSamples().getElement(run, column.column, value);
  else
    outputs.getElement(run, column.column, value);
  return value;
}

std::vector<PlotColumn> resolveAll(const Configuration& study, const std::vector<std::string>& names) {
  std::vector<PlotColumn> columns;
  columns.reserve(names.size());
  // The windows only offer factors and selected outputs; an unknown name reads column 0 of the
  // outputs rather than failing.
  for (const std::string& name : names) columns.push_back(resolvePlotColumn(study, name).value_or(PlotColumn{}));
  return columns;
}

// Widens [lo, hi] when the values span no range: 0.1 |v| on each side, -0.1 .. 0.1 for 0.
void widenEqual(double& lo, double& hi) {
  if (hi == 0.0) {
    lo = -0.1;
    hi = 0.1;
  } else {
    hi = hi + 0.1 * std::fabs(hi);
    lo = lo - 0.1 * std::fabs(lo);
  }
}

// The scattergram's margins: from |min| over a plain range, from the range otherwise.
void widenScatterAxis(double& lo, double& hi) {
  const double d = hi - lo;
  if (d >= 0.0001 * lo && d >= 0.001 && d <= 1000.0) {
    hi = hi + 0.1 * std::fabs(lo);
    lo = lo - 0.1 * std::fabs(lo);
  } else if (hi != lo) {
    hi = hi + 0.1 * d;
    lo = lo - 0.1 * (hi - lo);
  } else {
    widenEqual(lo, hi);
  }
}

// Six labels from lo to hi, the step added in single precision.
void scatterLabels(double lo, double hi, std::string& format, std::vector<std::string>& labels) {
  const double d = hi - lo;
  format = (d >= 0.001 * lo && d >= 0.06 && d <= 1000.0) ? "%.3f" : "%6.3g";
  labels.clear();
  const float step = static_cast<float>(hi - lo) / 5.0f;
  float value = static_cast<float>(lo);
  for (int i = 0; i < 6; ++i) {
    labels.push_back(formatNumber(format.c_str(), value));
    value += step;
  }
}

}  // namespace

std::optional<PlotColumn> resolvePlotColumn(const Configuration& study, const std::string& name) {
  const FactorList& factors = study.getPrep().getFactors();
  for (int i = 0; i < factors.size(); ++i) {
    const Factor* factor = factors.getFactor(i);
    if (factor && factor->getName() == name) return PlotColumn{true, i};
  }
  const std::vector<std::string>& selection = study.getSpop().getSelection();
  for (std::size_t i = 0; i < selection.size(); ++i)
    if (selection[i] == name) return PlotColumn{false, static_cast<int>(i)};
  return std::nullopt;
}

// ---- OutputPlotsController ------------------------------------------------------------------

OutputPlotsController::OutputPlotsController(Configuration& study, const SampleValues& outputs)
    : study_(&study), outputs_(&outputs) {}

void OutputPlotsController::run(QWidget* owner) { openOutputPlotsWindow(*this, owner); }

void OutputPlotsController::showCobwebs(const std::vector<std::string>& names, QWidget* owner) {
  OutputCobwebsController cobwebs(*study_, *outputs_, names);
  cobwebs.run(owner);
}

void OutputPlotsController::showScatter(const std::string& first, const std::string& second,
                                        QWidget* owner) {
  OutputScatterController scatter(*study_, {first, second}, *outputs_);
  scatter.run(owner);
}

const std::vector<std::string>& OutputPlotsController::outputNames() const {
  return study_->getSpop().getSelection();
}

int OutputPlotsController::runCount() const { return outputs_->getLineCount(); }

// ---- OutputCobwebsController ----------------------------------------------------------------

OutputCobwebsController::OutputCobwebsController(Configuration& study, const SampleValues& outputs,
                                                 std::vector<std::string> names)
    : study_(&study), outputs_(&outputs), names_(std::move(names)) {
  columns_ = resolveAll(study, names_);
  const std::size_t count = names_.size();
  maxima_.assign(count, -1e308);
  minima_.assign(count, 1e308);
  const int runs = runCount();
  for (int i = 0; i < runs; ++i) {
    for (std::size_t j = 0; j < count; ++j) {
      const double v = getValue(i, static_cast<int>(j));
      if (v > maxima_[j]) maxima_[j] = v;
      if (v < minima_[j]) minima_[j] = v;
    }
  }
  for (std::size_t j = 0; j < count; ++j) {
    if (runs == 0) {
      minima_[j] = -0.1;
      maxima_[j] = 0.1;
      continue;
    }
    const double d = maxima_[j] - minima_[j];
    if (d != 0.0) {
      maxima_[j] += 0.1 * d;
      minima_[j] -= 0.1 * (maxima_[j] - minima_[j]);
    } else {
      widenEqual(minima_[j], maxima_[j]);
    }
  }
}

void OutputCobwebsController::run(QWidget* owner) { openOutputCobwebsWindow(*this, owner); }

int OutputCobwebsController::runCount() const { return outputs_->getLineCount(); }

double OutputCobwebsController::getValue(int run, int column) const {
  return valueOf(*study_, *outputs_, columns_[static_cast<std::size_t>(column)], run);
}

// ---- OutputScatterController ----------------------------------------------------------------

OutputScatterController::OutputScatterController(Configuration& study,
                                                 const std::vector<std::string>& names,
                                                 const SampleValues& outputs)
    : study_(&study), outputs_(&outputs), names_(names) {
  names_.resize(2);
  columns_ = resolveAll(study, names_);
  const int n = runCount();
  const int count = n <= kMaxScatterPoints ? n : kMaxScatterPoints;
  const int stride = n <= kMaxScatterPoints ? 1 : n / kMaxScatterPoints + 1;
  points_.reserve(static_cast<std::size_t>(count));
  runs_.reserve(static_cast<std::size_t>(count));
  double xMax = -1e308, yMax = -1e308, xMin = 1e308, yMin = 1e308;
  for (int k = 0; k < count; ++k) {
    int r = k * stride + static_cast<int>(quickRandom() * stride);
    if (r >= n) r -= n;
    const double x = getValue(r, 0), y = getValue(r, 1);
    points_.push_back({static_cast<float>(x), static_cast<float>(y)});
    runs_.push_back(r);
    if (x > xMax) xMax = x;
    if (x < xMin) xMin = x;
    if (y > yMax) yMax = y;
    if (y < yMin) yMin = y;
  }
  if (count > 0) {
    widenScatterAxis(xMin, xMax);
    widenScatterAxis(yMin, yMax);
    xMin_ = xMin;
    xMax_ = xMax;
    yMin_ = yMin;
    yMax_ = yMax;
  }
  scatterLabels(xMin_, xMax_, xFormat_, xLabels_);
  scatterLabels(yMin_, yMax_, yFormat_, yLabels_);
}

void OutputScatterController::run(QWidget* owner) { openOutputScatterWindow(*this, owner); }

int OutputScatterController::runCount() const { return outputs_->getLineCount(); }

double OutputScatterController::getValue(int run, int column) const {
  return valueOf(*study_, *outputs_, columns_[static_cast<std::size_t>(column)], run);
}

}  // namespace pyxtar
