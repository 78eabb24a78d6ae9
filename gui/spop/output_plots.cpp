/*
 * Maps picked column names to factor columns of the sample matrix or to columns of the output
 * matrix, and builds the three plot controllers on them. OutputPlotsController only holds the
 * study and the outputs, and builds a fresh cobweb or scatter controller for each request before
 * running it. Those two controllers resolve their picks and compute every axis range in their
 * constructors; the scattergram also computes its thinned points and label texts there. Their
 * windows then only read these results, which reflect the data as it was at construction.
 */
#include "gui/spop/output_plots.h"

#include "gui/plots/plot_rules.h"
#include "gui/spop/spop_windows.h"
#include "prep/factor.h"
#include "prep/sample_values.h"
#include "study/configuration.h"

namespace pyxtar {

namespace {

// The most points a scattergram plots; thinnedRuns chooses which runs are used when there are
// more.
constexpr int kMaxScatterPoints = 1000;
// The scatter label format used when scatterLabelFormat does not choose its fixed one.
constexpr const char* kScatterOtherFormat = "%6.3g";

// Reads row `run` from the sample matrix at the factor's index, or from the output matrix at the
// selection position. The starting 0.0 is what comes back whenever getElement does not write the
// value.
double valueOf(const Configuration& study, const SampleValues& outputs, const PlotColumn& column,
               int run) {
  double value = 0.0;
  if (column.isFactor)
    study.getPrep().getSamples().getElement(run, column.column, value);
  else
    outputs.getElement(run, column.column, value);
  return value;
}

// One column per pick, in pick order, so each column index matches the name namesOf gives at that
// index.
std::vector<PlotColumn> resolveAll(const Configuration& study, const std::vector<PlotPick>& picks) {
  std::vector<PlotColumn> columns;
  columns.reserve(picks.size());
  // The windows only offer factors and selected outputs; an unknown name reads column 0 of the
  // outputs rather than failing.
  for (const PlotPick& pick : picks) columns.push_back(resolvePlotColumn(study, pick).value_or(PlotColumn{}));
  return columns;
}

// Names are kept as picked, even those that resolve to no column, so names and columns stay
// aligned by index.
std::vector<std::string> namesOf(const std::vector<PlotPick>& picks) {
  std::vector<std::string> names;
  for (const PlotPick& pick : picks) names.push_back(pick.name);
  return names;
}

// A linear search in which the first factor of that name wins and null entries are skipped. The
// factor's index in the list is used as its sample matrix column.
std::optional<PlotColumn> factorColumn(const Configuration& study, const std::string& name) {
  const FactorList& factors = study.getPrep().getFactors();
  for (int i = 0; i < factors.size(); ++i) {
    const Factor* factor = factors.getFactor(i);
    if (factor && factor->getName() == name) return PlotColumn{true, i};
  }
  return std::nullopt;
}

// The column is the name's position in the selection; with duplicate names, the first one wins.
std::optional<PlotColumn> outputColumn(const Configuration& study, const std::string& name) {
  const std::vector<std::string>& selection = study.getSpop().getSelection();
  for (std::size_t i = 0; i < selection.size(); ++i)
    if (selection[i] == name) return PlotColumn{false, static_cast<int>(i)};
  return std::nullopt;
}

}  // namespace

std::optional<PlotColumn> resolvePlotColumn(const Configuration& study, const PlotPick& pick) {
  // A pick from a list looks only in that list: a factor pick never falls back to an output of the
  // same name, nor the reverse.
  switch (pick.from) {
    case PlotPick::From::Factors:
      return factorColumn(study, pick.name);
    case PlotPick::From::Outputs:
      return outputColumn(study, pick.name);
    case PlotPick::From::Name:
      break;
  }
  // The output plots belong to the selected outputs: an output named like a factor is the output.
  if (std::optional<PlotColumn> output = outputColumn(study, pick.name)) return output;
  return factorColumn(study, pick.name);
}

// ---- OutputPlotsController ------------------------------------------------------------------

OutputPlotsController::OutputPlotsController(Configuration& study, const SampleValues& outputs)
    : study_(&study), outputs_(&outputs) {}

void OutputPlotsController::run(QWidget* owner) { openOutputPlotsWindow(*this, owner); }

// Each request builds a new controller whose constructor reads every run, so the ranges follow the
// current outputs; the controller is destroyed when run returns.
void OutputPlotsController::showCobwebs(const std::vector<PlotPick>& columns, QWidget* owner) {
  OutputCobwebsController cobwebs(*study_, *outputs_, columns);
  cobwebs.run(owner);
}

void OutputPlotsController::showScatter(const PlotPick& first, const PlotPick& second, QWidget* owner) {
  // The brace list puts `first` at column 0 (x) and `second` at column 1 (y).
  OutputScatterController scatter(*study_, {first, second}, *outputs_);
  scatter.run(owner);
}

const std::vector<std::string>& OutputPlotsController::outputNames() const {
  return study_->getSpop().getSelection();
}

int OutputPlotsController::runCount() const { return outputs_->getLineCount(); }

// ---- OutputCobwebsController ----------------------------------------------------------------

OutputCobwebsController::OutputCobwebsController(Configuration& study, const SampleValues& outputs,
                                                 const std::vector<PlotPick>& columns)
    : study_(&study), outputs_(&outputs), names_(namesOf(columns)) {
  // One entry per pick, like names_, whose size columnCount() returns.
  columns_ = resolveAll(study, columns);
  const int count = columnCount();
  std::vector<RangeTracker> ranges(static_cast<std::size_t>(count));
  // A single pass over all runs feeds one tracker per column. With no runs the trackers stay empty
  // and cobwebAxisRange gives the fallback range.
  for (int i = 0; i < runCount(); ++i)
    for (int j = 0; j < count; ++j) ranges[static_cast<std::size_t>(j)].add(getValue(i, j));
  for (const RangeTracker& range : ranges) {
    // minima_ and maxima_ end up indexed like names_, one widened range per column.
    const AxisRange axis = cobwebAxisRange(range);
    minima_.push_back(axis.min);
    maxima_.push_back(axis.max);
  }
}

void OutputCobwebsController::run(QWidget* owner) { openOutputCobwebsWindow(*this, owner); }

int OutputCobwebsController::runCount() const { return outputs_->getLineCount(); }

// No bounds check: `column` must be below columnCount() and `run` below runCount().
double OutputCobwebsController::getValue(int run, int column) const {
  return valueOf(*study_, *outputs_, columns_[static_cast<std::size_t>(column)], run);
}

// ---- OutputScatterController ----------------------------------------------------------------

OutputScatterController::OutputScatterController(Configuration& study,
                                                 const std::vector<PlotPick>& columns,
                                                 const SampleValues& outputs)
    : study_(&study), outputs_(&outputs) {
  // Padded or cut to exactly two picks, so firstName() and secondName() can always index names_.
  std::vector<PlotPick> picks = columns;
  picks.resize(2, PlotPick(""));
  names_ = namesOf(picks);
  columns_ = resolveAll(study, picks);
  // For example, 5000 runs give at most 1000 plotted points.
  runs_ = thinnedRuns(runCount(), kMaxScatterPoints);
  points_.reserve(runs_.size());
  RangeTracker xs, ys;
  // The ranges cover only the plotted points, not every run.
  for (int r : runs_) {
    const double x = getValue(r, 0), y = getValue(r, 1);
    points_.push_back({x, y});
    xs.add(x);
    ys.add(y);
  }
  const AxisRange xAxis = scatterAxisRange(xs), yAxis = scatterAxisRange(ys);
  xMin_ = xAxis.min;
  xMax_ = xAxis.max;
  yMin_ = yAxis.min;
  yMax_ = yAxis.max;
  // Each format is chosen from its widened axis range and kept for xFormat() and yFormat(), then
  // used to make that axis's six label texts.
  xFormat_ = scatterLabelFormat(xAxis, kScatterOtherFormat);
  yFormat_ = scatterLabelFormat(yAxis, kScatterOtherFormat);
  xLabels_ = scatterLabels(xAxis, xFormat_.c_str());
  yLabels_ = scatterLabels(yAxis, yFormat_.c_str());
}

void OutputScatterController::run(QWidget* owner) { openOutputScatterWindow(*this, owner); }

int OutputScatterController::runCount() const { return outputs_->getLineCount(); }

// Reads any run, not just the plotted ones; the scatter window's finiteness check reads every run
// through this.
double OutputScatterController::getValue(int run, int column) const {
  return valueOf(*study_, *outputs_, columns_[static_cast<std::size_t>(column)], run);
}

}  // namespace pyxtar
