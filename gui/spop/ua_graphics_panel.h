#pragma once
// The uncertainty analysis window: one curve per shown output (frequency, cumulative or inverse
// cumulative; histogram, area or outline) with a legend of their names. A click on a legend entry
// or a double click on a drawn curve opens that output's window; the buttons open the settings and
// variable selection dialogs.

#include "gui/framework/chart.h"
#include "gui/framework/panel.h"
#include "ui_PGraphics.h"

#include <memory>
#include <string>
#include <vector>

namespace pyxtar {

class UaController;

class PGraphics : public Panel {
 public:
  explicit PGraphics(const PanelArgs& args) : Panel(args, "PGraphics") { buildForm(ui); }
  PYXTAR_CALLBACKS(outline, frequency, saveImg, choose, area, histogram, invCumulative, dismiss, visualize,
                   cumulative)
 protected:
  Ui::PGraphics ui;
};

class GraphicsPanel : public PGraphics {
 public:
  GraphicsPanel(UaController& controller, const PanelArgs& args);
  ~GraphicsPanel() override;

  void outline(QObject* gadget) override;
  void frequency(QObject* gadget) override;
  void saveImg(QObject* gadget) override;
  void choose(QObject* gadget) override;
  void area(QObject* gadget) override;
  void histogram(QObject* gadget) override;
  void invCumulative(QObject* gadget) override;
  void dismiss(QObject* gadget) override;
  void visualize(QObject* gadget) override;
  void cumulative(QObject* gadget) override;

  // 0 frequency, 1 cumulative, 2 inverse cumulative.
  int function() const { return function_; }
  // 0 histogram, 1 area, 2 outline.
  int style() const { return style_; }
  int drawnScale() const { return drawnScale_; }
  bool busy() const { return busy_; }
  ChartArea* chartArea() const { return chartArea_; }
  // The curves in drawing order: curve k belongs to position count - 1 - k of the shown outputs.
  const std::vector<SeriesChart*>& curves() const { return curves_; }
  Legend* legend() const { return legend_; }
  Scale* horizontalScale() const { return horizontal_; }
  Scale* verticalScale() const { return vertical_; }
  // The rectangle of the chart area that the values fill.
  QRectF plotRect() const;
  const std::string& horizontalFormat() const { return horizontalFormat_; }
  const std::string& verticalFormat() const { return verticalFormat_; }

  // Redraws every curve of the shown outputs.
  void redraw();
  // A release of a mouse button over the chart area: the left one alone, without modifiers,
  // opens the window of the output whose legend entry holds the point.
  void chartReleased(QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                     Qt::MouseButtons buttons);
  void openFromLegend(QPointF point);
  // A double click of the left button alone over the chart area: opens the window of the output
  // whose curve (line, area or bars) is drawn at the point; of overlapping curves, the one on top.
  void openFromCurve(QPointF point);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The curve of the output shown at `position`, with its legend entry added to `entries`.
  std::unique_ptr<SeriesChart> drawCurve(int position, std::vector<Legend::Entry>& entries);
  void setFunction(int function);
  void setStyle(int style);
  void layoutChart();
  void fitScales();

  UaController& controller_;
  ChartArea* chartArea_ = nullptr;
  Scale* horizontal_ = nullptr;
  Scale* vertical_ = nullptr;
  Legend* legend_ = nullptr;
  std::vector<SeriesChart*> curves_;
  int function_ = 0;
  int style_ = 1;
  int drawnScale_ = 0;
  bool busy_ = false;
  std::string horizontalFormat_ = "%.1f";
  std::string verticalFormat_ = "%.1f";
};

}  // namespace pyxtar
