#pragma once
// The single-output window of the standard measures (the seven measures, their ranks and the
// coefficients of determination of one output) and the forecast window of one measure (a bar per
// stochastic factor from the smallest to the largest magnitude).

#include "gui/framework/chart.h"
#include "gui/framework/panel.h"
#include "gui/spop/single_output.h"
#include "ui_PForecast.h"
#include "ui_PSaSingle.h"
#include "ui_PSaSinglePage.h"

#include <string>
#include <vector>

class QLabel;

namespace pyxtar {

class Matrix;

class PSaSingle : public Panel {
 public:
  explicit PSaSingle(const PanelArgs& args) : Panel(args, "PSaSingle") { buildForm(ui); }
  PYXTAR_CALLBACKS(saveTable, doppioClick, dismiss)

 protected:
  Ui::PSaSingle ui;
};

class PForecast : public Panel {
 public:
  explicit PForecast(const PanelArgs& args) : Panel(args, "PForecast") { buildForm(ui); }
  PYXTAR_CALLBACKS(ok)

 protected:
  Ui::PForecast ui;
};

// The text of a measure or coefficient: "%g" for 0.001 <= x < 1000, else "%7.3g"; "n/a" for a
// value that is not available (not-a-number).
std::string singleOutputText(double value);

class SaSinglePanel : public PSaSingle {
 public:
  SaSinglePanel(SingleOutputSaController& controller, const PanelArgs& args);

  void saveTable(QObject* gadget) override;
  void doppioClick(QObject* gadget) override;
  void dismiss(QObject* gadget) override;

  // The values sheet (page 0) and the ranks sheet (page 1): one page form serves both.
  Matrix& valuesSheet() const { return *values_.ShIndexes; }
  Matrix& ranksSheet() const { return *ranks_.ShIndexes; }
  // The saved table.
  std::string tableText() const;
  int forecastOpen = 0;

 private:
  void fillSheet(Matrix& sheet, bool ranks);
  SingleOutputSaController& controller_;
  Ui::PSaSinglePage values_;
  Ui::PSaSinglePage ranks_;
};

class ForecastPanel : public PForecast {
 public:
  ForecastPanel(const std::vector<ForecastBar>& bars, const PanelArgs& args);

  void ok(QObject* gadget) override;

  void setVariable(const std::string& name);
  void setIndexName(const std::string& name);

  // The horizontal zero of the bars, the pixels per unit and the bar rows (pixel of the centre).
  int zeroX() const { return x0_; }
  double zoom() const;
  int barRow(int i) const;
  float maxMagnitude = 0;
  int barCount = 0;
  const std::vector<RectGraphic*>& bars() const { return barGraphics_; }
  const std::vector<QLabel*>& labels() const { return labels_; }
  Scale* scale() const { return scale_; }
  LineGraphic* zeroLine() const { return zeroLine_; }

 private:
  void layoutBars();
  std::vector<float> values_;
  std::vector<RectGraphic*> barGraphics_;
  std::vector<QLabel*> labels_;
  Scale* scale_ = nullptr;
  LineGraphic* zeroLine_ = nullptr;
  int x0_ = 0;
};

}  // namespace pyxtar
