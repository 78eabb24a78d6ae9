#pragma once
// What the plot panels draw, apart from where it comes from: the sample plots read the study's
// sample, the output plots a factor-or-output view of the post-processor. A panel is written
// once over these sources; the variants differ in their answers and in what the user may do.

#include "gui/framework/dialogs.h"
#include "gui/plots/plot_rules.h"

#include <QPointF>

#include <optional>
#include <string>
#include <vector>

namespace pyxtar {

// A column of the output plots: picked from the output plots window's factor list (the factor's
// column of the sample) or from its output list (the selected output's column of the output
// matrix), or named alone, where the window's own outputs come first. A factor and an output of
// the same name are two columns.
struct PlotPick {
  enum class From { Name, Factors, Outputs };
  PlotPick(std::string pickedName, From pickedFrom = From::Name)
      : name(std::move(pickedName)), from(pickedFrom) {}
  PlotPick(const char* pickedName, From pickedFrom = From::Name) : PlotPick(std::string(pickedName), pickedFrom) {}
  std::string name;
  From from;
};

// The columns of a cobweb plot: n >= 2 named axes with their (widened) ranges, and the values of
// N runs.
class CobwebSource {
 public:
  virtual ~CobwebSource() = default;
  virtual int columnCount() const = 0;
  virtual std::string columnName(int k) const = 0;
  virtual AxisRange axis(int k) const = 0;
  virtual int runCount() const = 0;
  virtual double value(int run, int k) const = 0;
};

// The selection of a cobweb plot that can save its runs (the sample variant).
class CobwebSelection {
 public:
  virtual ~CobwebSelection() = default;
  virtual double lowerBound(int k) const = 0;
  virtual double upperBound(int k) const = 0;
  // 1 when taken; 0 changes nothing (not an axis, or a range wholly outside the axis).
  virtual int setBounds(int k, double a, double b) = 0;
  virtual int resetBounds(int k) = 0;
  // The manual bounds dialog of axis k; its result word (0 cancel, 1 apply, 3 reset).
  virtual int runManualSelection(int k) = 0;
  // Writes the runs within every band to `path` and reports the counts; 0 after an error box.
  virtual int saveSelectedSamples(QWidget* window, const std::string& path) = 0;
};

// The two columns of a scattergram: widened ranges, the plotted points (value pairs in double
// precision, at most 1000), the six labels of each scale and the names.
class ScatterSource {
 public:
  virtual ~ScatterSource() = default;
  virtual AxisRange xAxis() const = 0;
  virtual AxisRange yAxis() const = 0;
  virtual const std::vector<QPointF>& points() const = 0;
  virtual std::vector<std::string> xLabels() const = 0;
  virtual std::vector<std::string> yLabels() const = 0;
};

// The value rectangle of a scattergram's selection (strict bounds).
struct ValueRectangle {
  double xLow = 0, xHigh = 0, yLow = 0, yHigh = 0;
  bool holds(double x, double y) const { return xLow < x && x < xHigh && yLow < y && y < yHigh; }
};

// The scattergram that can save the runs inside its rectangle (the sample variant).
class ScatterSelection {
 public:
  virtual ~ScatterSelection() = default;
  virtual int saveSelected(QWidget* window, const ValueRectangle& bounds, const std::string& path) = 0;
};

// The browser of "Save samples...": a new ".sam" file in the pre-processor directory; none when
// cancelled.
std::optional<std::string> chooseSelectedSamplesFile(QWidget* window, const StageDirectory& stage);

// The white background box of a plot (named "TeBackground"), first in the chart area's set; its
// rectangle is set by the layout.
class ChartArea;
class RectGraphic;
RectGraphic* addPlotBackground(ChartArea& area);

// The stage directories of the plot windows' exports (pre-processor and post-processor).
const StageDirectory& plotsPrepStage();
const StageDirectory& plotsSpopStage();

}  // namespace pyxtar
