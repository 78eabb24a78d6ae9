#pragma once
// The data behind the plots of the raw analysis data, opened from the standard sensitivity result
// window: the output plots window lists the study's factors and the selected outputs, and from it
// the user opens a cobweb plot of any mix of them or a scattergram of one against another.
//
// A column picked from the window's factor list is the factor's column of the sample matrix, one
// picked from its output list the selected output's column of the analysis' output matrix; a name
// given alone is looked for among the selected outputs first, then among the factors. The
// controllers compute; the windows (supplied through spopWindows()) only read.

#include "gui/plots/plot_sources.h"

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace pyxtar {

class Configuration;
class SampleValues;

// Where a named column's values come from.
struct PlotColumn {
  bool isFactor = false;  // true: the sample matrix; false: the output matrix
  int column = 0;         // factor index, or output column (selection position)
};

// The column of a pick: the factor or the selected output of its name, as it was picked; a name
// alone is the selected output of that name, else the factor. None when there is no such column.
std::optional<PlotColumn> resolvePlotColumn(const Configuration& study, const PlotPick& pick);

// The output plots window's controller, run by the sensitivity result window's "visualize".
class OutputPlotsController {
 public:
  // `outputs`: one row per run, one column per selected name, in selection order (not owned).
  OutputPlotsController(Configuration& study, const SampleValues& outputs);

  // Opens the window through spopWindows().outputPlots, owned by `owner`.
  void run(QWidget* owner);
  // A cobweb plot of the picked columns, in plot order, owned by `owner` (the plots window).
  void showCobwebs(const std::vector<PlotPick>& columns, QWidget* owner);
  // A scattergram of `first` (x) against `second` (y).
  void showScatter(const PlotPick& first, const PlotPick& second, QWidget* owner);

  Configuration& study() const { return *study_; }
  const SampleValues& outputs() const { return *outputs_; }
  // The selected output names (the column names of outputs()).
  const std::vector<std::string>& outputNames() const;
  int runCount() const;

 private:
  Configuration* study_;
  const SampleValues* outputs_;
};

// The cobweb plot of picked columns: one axis per column, one line per run.
class OutputCobwebsController {
 public:
  OutputCobwebsController(Configuration& study, const SampleValues& outputs,
                          const std::vector<PlotPick>& columns);

  // Opens the window through spopWindows().outputCobwebs.
  void run(QWidget* owner);

  const std::vector<std::string>& columnNames() const { return names_; }
  int columnCount() const { return static_cast<int>(names_.size()); }
  // Per column: the axis ends, the values of all runs widened by a margin (a column of equal
  // values v: v -+ 0.1 |v|, or -0.1 .. 0.1 for 0; no runs: -0.1 .. 0.1).
  const std::vector<double>& axisMin() const { return minima_; }
  const std::vector<double>& axisMax() const { return maxima_; }
  bool isFactor(int column) const { return columns_[static_cast<std::size_t>(column)].isFactor; }
  int runCount() const;
  // The value of run `run` in column `column`.
  double getValue(int run, int column) const;

  Configuration& study() const { return *study_; }

 private:
  Configuration* study_;
  const SampleValues* outputs_;
  std::vector<std::string> names_;
  std::vector<PlotColumn> columns_;
  std::vector<double> minima_, maxima_;
};

// A plotted value pair, kept in double precision: a narrow range far from 0 keeps its points apart.
struct ScatterPoint {
  double x = 0.0;
  double y = 0.0;
};

// The scattergram of two picked columns: at most 1000 runs (one drawn at random from each block
// when there are more), axis ranges with margins and six labels per axis, by the plot rules of
// the sample scattergram.
class OutputScatterController {
 public:
  // `columns`: x first, then y.
  OutputScatterController(Configuration& study, const std::vector<PlotPick>& columns,
                          const SampleValues& outputs);

  // Opens the window through spopWindows().outputScatter.
  void run(QWidget* owner);

  const std::string& firstName() const { return names_[0]; }
  const std::string& secondName() const { return names_[1]; }
  double getValue(int run, int column) const;
  int runCount() const;
  // The plotted points and the runs they come from.
  const std::vector<ScatterPoint>& points() const { return points_; }
  const std::vector<int>& plottedRuns() const { return runs_; }
  double xMin() const { return xMin_; }
  double xMax() const { return xMax_; }
  double yMin() const { return yMin_; }
  double yMax() const { return yMax_; }
  // The label format of each axis ("%.3f" or "%6.3g") and the six label texts, min to max.
  const std::string& xFormat() const { return xFormat_; }
  const std::string& yFormat() const { return yFormat_; }
  const std::vector<std::string>& xLabels() const { return xLabels_; }
  const std::vector<std::string>& yLabels() const { return yLabels_; }

  Configuration& study() const { return *study_; }

 private:
  Configuration* study_;
  const SampleValues* outputs_;
  std::vector<std::string> names_;
  std::vector<PlotColumn> columns_;
  std::vector<ScatterPoint> points_;
  std::vector<int> runs_;
  double xMin_ = -0.1, xMax_ = 0.1, yMin_ = -0.1, yMax_ = 0.1;
  std::string xFormat_, yFormat_;
  std::vector<std::string> xLabels_, yLabels_;
};

}  // namespace pyxtar
