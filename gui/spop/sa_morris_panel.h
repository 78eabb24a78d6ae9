#pragma once
// The result window of the Morris design: the mu-sigma chart of the shown outputs and factors
// (one scatter series per output, a point per factor labelled with its name, the labels laid out
// together), its legend and axis
// pictures, and the sheet of mu and sigma of every factor for every output.

#include "gui/framework/chart.h"
#include "gui/framework/panel.h"
#include "ui_PSaMorris.h"

#include <string>
#include <vector>

namespace pyxtar {

class SaController;

class PSaMorris : public Panel {
 public:
  explicit PSaMorris(const PanelArgs& args) : Panel(args, "PSaMorris") { buildForm(ui); }
  PYXTAR_CALLBACKS(saveTable, dismiss, doppioClick, saveImg, visualize)

 protected:
  Ui::PSaMorris ui;
};

// An axis range of the chart: the bounds of the shown values widened by a tenth on each side (0
// alone gives -0.122 .. 0.12), stopping at the largest double; no value at all gives no usable
// range.
struct MorrisAxis {
  double minimum = 0;
  double maximum = 1;
  bool usable = false;
};
MorrisAxis morrisAxis(double smallest, double largest);
// What a sheet value that is not a finite number says: the engine computes mu and sigma of every
// stochastic factor, also of effects past the largest double, and gives infinity only for a
// measure that itself passes it; a value that is not a number comes from a damaged file.
inline constexpr const char* kMorrisNotAvailableReason = "Not available: the value read from the file is not a number.";
inline constexpr const char* kMorrisPastLargestReason = "The measure passes the largest double number.";
// The step label format of an axis: "%.4f" for a span from 0.001 below 1000, "%7.3g" otherwise.
const char* morrisLabelFormat(const MorrisAxis& axis);

class SaMorrisPanel : public PSaMorris {
 public:
  SaMorrisPanel(SaController& controller, const PanelArgs& args);
  ~SaMorrisPanel() override;

  void saveTable(QObject* gadget) override;
  void dismiss(QObject* gadget) override;
  void saveImg(QObject* gadget) override;
  void visualize(QObject* gadget) override;

  void buildGraph();
  void fillLegend();
  void clearGraph();
  void clearLegend();
  // Fits the axes, the pictures and the series to the chart page (the bounds stay).
  void layoutGraph();
  // The sheet with every output and every factor.
  void fillSheet();
  // The text of "Save table".
  std::string tableText() const;
  // The printable copy of the chart page.
  void addPrintableCopy(GraphicSet& set) const;

  int busy = 0;
  std::vector<SeriesChart*> scatterCharts;  // on the chart page, in shown-output order
  double muMax = 0, sigmaMax = 0, muMin = 0, sigmaMin = 0;
  bool usableRange = false;  // some shown value gave the bounds

  Scale* xScale() const { return xScale_; }
  Scale* yScale() const { return yScale_; }
  PictureGraphic* muIcon() const { return muIcon_; }
  PictureGraphic* sigmaIcon() const { return sigmaIcon_; }
  // The factor names of every series, laid out together.
  PointLabels* pointLabels() const { return pointLabels_; }
  ValueMapping mapping() const;

 private:
  bool isStochastic(int factor) const;
  // Where the point labels may stand: inside the axes.
  QRectF plotBox() const;
  SaController& controller_;
  QPixmap muBitmap_;
  QPixmap sigmaBitmap_;
  Scale* xScale_ = nullptr;
  Scale* yScale_ = nullptr;
  PictureGraphic* muIcon_ = nullptr;
  PictureGraphic* sigmaIcon_ = nullptr;
  PointLabels* pointLabels_ = nullptr;
  std::vector<std::string> legendNames_;
};

}  // namespace pyxtar
