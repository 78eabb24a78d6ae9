#pragma once
// The uncertainty analysis of the selected outputs: the chart data of every output (frequency,
// cumulative and inverse cumulative curves of 101 points on a linear or logarithmic scale), which
// outputs the graphs window shows, the settings and variable selection dialogs, and the window of
// one output. UaChartModel is the data part, free of windows; the controllers add the windows.

#include "analysis/ua_results.h"

#include <QColor>
#include <QPointF>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace pyxtar {

class GraphicsPanel;
class UaSinglePanel;

// A chart data set: 101 points (class points in double precision, counts and shares in single
// precision), shared read-only by the controllers and the charts that draw it.
using UaDataSet = std::shared_ptr<const std::vector<QPointF>>;

struct UaCurveSets {
  UaDataSet frequency;          // (x_j, c_j)
  UaDataSet cumulative;         // (x_j, F_j), F_j = (c_0 + ... + c_j) / (c_0 + ... + c_100)
  UaDataSet inverseCumulative;  // (x_j, 1 - F_j)
  // Counted values that are all one value: every class point is that value.
  bool withoutSpread = false;
};

// The three data sets of a 101-point frequency curve; a missing curve (null) gives 101 points
// (0, 0), (0, 0) and (0, 1). F is summed over the whole counts and divided once, so F_100 is
// exactly 1 and 1 - F_100 exactly 0; without counts F stays 0. `withoutSpread` tells that the
// output's values are all one value (its minimum is its maximum): with counts, the inverse set's
// first point is then (x, 1), so that it draws its drop from 1 to 0 at the value. Class points
// that coincide as doubles while the values differ (logarithms of values far from 0 with a tiny
// spread) keep 1 - F_0 there.
UaCurveSets makeUaCurveSets(const CurvePoint* curve, bool withoutSpread);
// The share of every class, the first one too: point k (x_k, c_k / (c_0 + ... + c_100)) from the
// frequency set's points (x_k, c_k); 0 everywhere without counts.
UaDataSet makeUaStepData(const std::vector<QPointF>& counts);

// The option-menu items of the settings dialog: levels and the windows that select them.
inline constexpr double kTchebychevLevels[] = {0.75, 0.9, 0.95, 0.975, 0.99, 0.995, 0.9995};
inline constexpr double kKolmogorovLevels[] = {0.9, 0.95, 0.98, 0.99};
// The item whose window holds the level strictly inside; -1 for none.
int tchebychevItem(double level);
int kolmogorovItem(double level);
// The level of an item; none outside the table.
std::optional<double> tchebychevLevelOf(int item);
std::optional<double> kolmogorovLevelOf(int item);

// An entry of the selection lists: the output's name (shown) and its index (what counts).
struct UaListEntry {
  std::string label;
  int output = -1;
  bool operator==(const UaListEntry&) const = default;
};

class UaChartModel {
 public:
  explicit UaChartModel(UaResults& results);

  UaResults& results() const { return *results_; }
  int outputCount() const { return results_->getVariableCount(); }
  // 0 linear, 1 logarithmic.
  int scale() const { return scale_; }
  // The outputs drawn, in display order.
  const std::vector<int>& shownOutputs() const { return shownOutputs_; }
  bool isShown(int output) const;
  // The data sets of an output on the current scale (empty sets for a bad index).
  const UaCurveSets& curves(int output) const;
  std::string name(int output) const;

  // Data sets of every output from the linear / logarithmic curves.
  void buildLinearChartData();
  void buildLogChartData();
  void releaseChartData();
  // A new scale rebuilds every data set; the same scale changes nothing.
  void setScale(int scale);

  // True when a shown output has a minimum of 0 or less (or none): the logarithmic scale cannot
  // be chosen, as the variable selection offers no such output on that scale.
  bool scaleLocked() const;
  // The variable selection's lists, in index order: the shown outputs, and the hidden ones that
  // the scale offers (on the logarithmic scale only those whose minimum is above 0).
  std::pair<std::vector<UaListEntry>, std::vector<UaListEntry>> selectionLists() const;
  // The shown outputs become exactly these, in this order (indexes outside the outputs skipped).
  void showOutputs(const std::vector<int>& outputs);
  // After OK in the settings dialog: a different valid scale choice rebuilds the sets; the two
  // levels are stored in the results.
  void applySettings(int scaleChoice, double tchebychevLevel, double kolmogorovLevel);

 private:
  // The output's values are all one value (its minimum is its maximum).
  bool withoutSpread(int output) const;

  UaResults* results_;
  std::vector<UaCurveSets> sets_;
  std::vector<int> shownOutputs_;
  std::vector<int> outputShown_;
  int scale_ = 0;
};

// Runs the graphs window of the uncertainty analysis: made on the results, run, deleted.
class UaController {
 public:
  UaController(UaResults& results, QWidget* owner, int demoMode);
  ~UaController();
  UaController(const UaController&) = delete;
  UaController& operator=(const UaController&) = delete;

  // Shows the graphs window modally, 20 pixels from the left screen edge, vertically centred.
  int run();
  // The settings dialog; 1 on OK (scale and levels taken), 0 otherwise.
  int runSettingsDialog();
  // The variable selection dialog; 1 on OK (the shown outputs replaced), 0 otherwise.
  int runVariableSelection();
  // The window of one output, its curve in `colour`.
  void showSingleVariable(int output, const QColor& colour);

  UaChartModel& model() { return model_; }
  const UaChartModel& model() const { return model_; }
  int demoMode() const { return demoMode_; }
  GraphicsPanel* panel() const { return panel_.get(); }

 private:
  UaChartModel model_;
  int demoMode_;
  std::unique_ptr<GraphicsPanel> panel_;
};

// The window of one output, opened from a legend entry of the graphs window.
class SingleVariableUaController {
 public:
  SingleVariableUaController(int output, int scale, const UaResults& results, const UaCurveSets& sets,
                             QWidget* owner);
  ~SingleVariableUaController();
  SingleVariableUaController(const SingleVariableUaController&) = delete;
  SingleVariableUaController& operator=(const SingleVariableUaController&) = delete;

  // Shows the window modally, 20 pixels from the right screen edge; 1.
  int run();
  // The share of the output's values between the bounds on the controller's scale, at most 1.
  double probabilityBetween(double lower, double upper) const;

  int scale() const { return scale_; }
  int outputIndex() const { return outputIndex_; }
  const UaResults& results() const { return *results_; }
  const UaCurveSets& sets() const { return sets_; }
  const UaDataSet& frequencyData() const { return sets_.frequency; }
  const UaDataSet& cumulativeData() const { return sets_.cumulative; }
  const UaDataSet& inverseCumulativeData() const { return sets_.inverseCumulative; }
  const UaDataSet& stepData() const { return stepData_; }
  UaSinglePanel* panel() const { return panel_.get(); }

 private:
  int scale_;
  UaCurveSets sets_;
  UaDataSet stepData_;
  const UaResults* results_;
  int outputIndex_;
  std::unique_ptr<UaSinglePanel> panel_;
};

}  // namespace pyxtar
