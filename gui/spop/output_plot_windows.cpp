/*
 * Installs the three post-processor plot windows as lambdas in spopWindows(), each wrapping its
 * controller in an adapter that the gui/plots windows read from. The output plots lambda builds a
 * ControllerHost and a modal VisualSAPanel. The host passes the panel's cobweb and scatter
 * requests back to the controller, with the panel as their owner. The cobweb and scatter lambdas
 * wrap their controllers in read-only sources that are locals of the lambda.
 */
#include "gui/spop/output_plot_windows.h"

#include "gui/framework/dialogs.h"
#include "gui/plots/plot_rules.h"
#include "gui/plots/visual_sa.h"
#include "gui/spop/output_plots.h"
#include "gui/spop/spop_windows.h"

namespace pyxtar {

namespace {

// The output plots window reads the study through the controller and opens its plots there.
class ControllerHost : public OutputPlotsHost {
 public:
  explicit ControllerHost(OutputPlotsController& controller) : controller_(controller) {}
  // The panel is built after the host, which it takes by reference. Until this is called, the
  // cobweb and scatter requests pass a null owner.
  void setWindow(QWidget* window) { window_ = window; }
  const Configuration& configuration() const override { return controller_.study(); }
  const SampleValues& outputs() const override { return controller_.outputs(); }
  // The panel becomes the owner of every plot window opened from it.
  void showCobwebs(const std::vector<PlotPick>& columns) override { controller_.showCobwebs(columns, window_); }
  void showScatter(const PlotPick& x, const PlotPick& y) override { controller_.showScatter(x, y, window_); }

 private:
  OutputPlotsController& controller_;
  QWidget* window_ = nullptr;
};

class ControllerCobwebs : public CobwebSource {
 public:
  explicit ControllerCobwebs(const OutputCobwebsController& controller) : controller_(controller) {}
  int columnCount() const override { return controller_.columnCount(); }
  // Indexes the controller's names without a bounds check, so k must be below columnCount().
  std::string columnName(int k) const override { return controller_.columnNames()[k]; }
  // The axis ends are the controller's widened ranges, computed once in its constructor.
  AxisRange axis(int k) const override { return {controller_.axisMin()[k], controller_.axisMax()[k]}; }
  int runCount() const override { return controller_.runCount(); }
  double value(int run, int k) const override { return controller_.getValue(run, k); }

 private:
  const OutputCobwebsController& controller_;
};

class ControllerScatter : public ScatterSource {
 public:
  // points() hands out a reference, so the converted points are kept as a member, built once here
  // from the controller's thinned points.
  explicit ControllerScatter(const OutputScatterController& controller) : controller_(controller) {
    for (const ScatterPoint& p : controller_.points()) points_.emplace_back(p.x, p.y);
  }
  AxisRange xAxis() const override { return {controller_.xMin(), controller_.xMax()}; }
  AxisRange yAxis() const override { return {controller_.yMin(), controller_.yMax()}; }
  const std::vector<QPointF>& points() const override { return points_; }
  std::vector<std::string> xLabels() const override { return controller_.xLabels(); }
  std::vector<std::string> yLabels() const override { return controller_.yLabels(); }

 private:
  const OutputScatterController& controller_;
  std::vector<QPointF> points_;
};

}  // namespace

void installOutputPlotWindows() {
  spopWindows().outputPlots = [](OutputPlotsController& controller, QWidget* owner) {
    ControllerHost host(controller);
    VisualSAPanel panel(PanelArgs{"Plots", "Plots", std::nullopt, owner}, host);
    // Set only now: the host had to exist before the panel, yet its requests need the panel as
    // owner.
    host.setWindow(&panel);
    panel.moveToScreen();
    panel.showModal();
  };
  spopWindows().outputCobwebs = [](OutputCobwebsController& controller, QWidget* owner) {
    ControllerCobwebs source(controller);
    showOutputCobwebs(owner, source);
  };
  spopWindows().outputScatter = [](OutputScatterController& controller, QWidget* owner) {
    // A value that is not a finite number has no place on the plot: say so, as the cobwebs do.
    const ValuePosition at = firstNonFiniteValue(controller.runCount(), 2, [&](int run, double* values) {
      for (int k = 0; k < 2; ++k) values[k] = controller.getValue(run, k);
    });
    // A run of 0 or more marks the first value that is not finite. The scatter window is then not
    // opened at all.
    if (at.run >= 0) {
      // Column 0 is the x pick (firstName), column 1 the y pick (secondName).
      errorBox(owner, nonFiniteValueText(at.column == 0 ? controller.firstName() : controller.secondName(), at.run),
               "Error", Placement::Mouse);
      return;
    }
    ControllerScatter source(controller);
    showOutputScatter(owner, source, controller.firstName(), controller.secondName());
  };
}

}  // namespace pyxtar
