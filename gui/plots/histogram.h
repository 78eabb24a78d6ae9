#pragma once
// The histogram window (one to ten sample columns as frequency, cumulative or inverse cumulative
// curves, drawn as steps, areas or outlines) and the single factor window that a click on a
// curve's legend entry opens for that column, with its statistics.

#include "gui/framework/chart.h"
#include "gui/framework/panel.h"
#include "gui/plots/plot_rules.h"
#include "ui_PHistogram.h"
#include "ui_PSingleFactor.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace pyxtar {

class PrepConfiguration;

// A chart view of curves over a plot rectangle: two scales fitted to the data, a legend.
class CurveView {
 public:
  explicit CurveView(QWidget* parent);
  ChartArea& area() { return *area_; }
  const ChartArea& area() const { return *area_; }
  // The rectangle of the plot (scales included) inside the view, and the data rectangle in it.
  void setPlotArea(QRect plot) { plot_ = plot; }
  QRect plotArea() const { return plot_; }
  // The data rectangle: the plot rectangle less the room of the scales' labels (the widest
  // vertical label whole on the left, a line of horizontal labels below, and half a horizontal
  // label beyond the view's edge for a label at an end of its axis, centred on its tick).
  QRectF dataArea() const;
  void clearCharts();
  SeriesChart* addChart(const std::array<double, 101>& x, const std::array<double, 101>& y,
                        int plotType, QColor colour);
  // Fits both scales to the charts and redraws; no label leaves the view.
  void refit();
  Scale& xScale() { return *x_; }
  Scale& yScale() { return *y_; }
  const Scale& xScale() const { return *x_; }
  const Scale& yScale() const { return *y_; }
  Legend& legend() { return *legend_; }
  const Legend& legend() const { return *legend_; }
  int chartCount() const { return static_cast<int>(charts_.size()); }
  const SeriesChart& chart(int i) const { return *charts_[i]; }

 private:
  ChartArea* area_;
  QRect plot_;
  Scale* x_ = nullptr;
  Scale* y_ = nullptr;
  Legend* legend_ = nullptr;
  std::vector<SeriesChart*> charts_;
};

class PHistogram : public Panel {
 public:
  explicit PHistogram(const PanelArgs& args) : Panel(args, "PHistogram") { buildForm(ui); }
  PYXTAR_CALLBACKS(outline, frequency, saveImg, area, histogram, invCumulative, dismiss, cumulative)
 protected:
  Ui::PHistogram ui;
};

class SampleHistogramController;

class HistogramPanel : public PHistogram {
 public:
  HistogramPanel(const PanelArgs& args, SampleHistogramController& controller);
  ~HistogramPanel() override;

  void outline(QObject*) override { setPlotType(2); }
  void area(QObject*) override { setPlotType(1); }
  void histogram(QObject*) override { setPlotType(0); }
  void frequency(QObject*) override { setPlotFunction(0); }
  void cumulative(QObject*) override { setPlotFunction(1); }
  void invCumulative(QObject*) override { setPlotFunction(2); }
  void saveImg(QObject* gadget) override;
  void dismiss(QObject* gadget) override;

  int plotFunction() const { return plotFunction_; }
  int plotType() const { return plotType_; }
  CurveView& chartView() { return *view_; }
  // The colour of curve k: the chart colour table for the first ten, none after.
  static QColor curveColour(int k);
  // A left release at a point of the chart view.
  void legendClicked(QPoint at);

 protected:
  // The chart view follows the background's size.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setPlotFunction(int f);
  void setPlotType(int t);
  void drawCurves();
  void fitChartView();

  SampleHistogramController& controller_;
  std::unique_ptr<CurveView> view_;
  int plotFunction_ = 0;
  int plotType_ = 1;
};

class SampleHistogramController {
 public:
  SampleHistogramController(const PrepConfiguration& prep, std::vector<std::string> names,
                            std::vector<int> columns, QWidget* parent);
  ~SampleHistogramController();

  // At the left edge of the screen (20 pixels off), modal; 1 when closed.
  int run();
  HistogramPanel& panel() { return *panel_; }
  int columnCount() const { return static_cast<int>(columns_.size()); }
  const std::string& name(int k) const { return names_[k]; }
  const HistogramCurves& curves(int k) const { return curves_[k]; }
  // Mean, standard deviation, skewness and kurtosis - 3 of column k: the sample statistics, or
  // computed from the column when the study has none.
  std::array<double, 4> moments(int k) const;
  // Opens the single factor window of column k with the clicked curve's colour.
  void showSingleFactor(int k, QColor colour);

 private:
  const PrepConfiguration& prep_;
  std::vector<std::string> names_;
  std::vector<int> columns_;
  std::vector<HistogramCurves> curves_;
  std::unique_ptr<HistogramPanel> panel_;
};

class PSingleFactor : public Panel {
 public:
  explicit PSingleFactor(const PanelArgs& args) : Panel(args, "PSingleFactor") { buildForm(ui); }
  PYXTAR_CALLBACKS(area, cumulative, outline, saveImg, histogram, frequency, invCumulative)
 protected:
  Ui::PSingleFactor ui;
};

class SingleFactorPanel : public PSingleFactor {
 public:
  SingleFactorPanel(const PanelArgs& args, const HistogramCurves& curves,
                    const std::array<double, 4>& moments);
  ~SingleFactorPanel() override;

  void area(QObject*) override { setPlotType(1); }
  void outline(QObject*) override { setPlotType(2); }
  void histogram(QObject*) override { setPlotType(0); }
  void frequency(QObject*) override { setPlotFunction(0); }
  void cumulative(QObject*) override { setPlotFunction(1); }
  void invCumulative(QObject*) override { setPlotFunction(2); }
  void saveImg(QObject* gadget) override;
  void closePanel();

  void setCurveColour(QColor colour);
  QColor curveColour() const { return colour_; }
  int plotFunction() const { return plotFunction_; }
  int plotType() const { return plotType_; }
  CurveView& chartView() { return *view_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setPlotFunction(int f);
  void setPlotType(int t);
  void rebuild();
  // The label formats of the scales, from the frequency curve whatever is shown.
  void chooseLabelFormats();
  void fitChartView();

  const HistogramCurves& curves_;
  std::unique_ptr<CurveView> view_;
  QColor colour_;
  int plotFunction_ = 0;
  int plotType_ = 1;
};

class SingleFactorController {
 public:
  SingleFactorController(int k, const std::array<double, 4>& moments, const std::string& name,
                         const HistogramCurves& curves, QWidget* parent);
  ~SingleFactorController();
  // At the right edge of the screen (20 pixels off), modal; 1 when closed.
  int run();
  SingleFactorPanel& panel() { return *panel_; }

 private:
  std::unique_ptr<SingleFactorPanel> panel_;
};

}  // namespace pyxtar
