#pragma once
// The window of one output of the uncertainty analysis: its statistics, a chart of its frequency,
// cumulative or inverse cumulative curve, the probability between two bounds, and the table of its
// 101 class points; the table and the chart can be saved.

#include "gui/framework/chart.h"
#include "gui/framework/panel.h"
#include "ui_PUaSingle.h"

#include <QColor>

#include <string>

namespace pyxtar {

class SingleVariableUaController;

// The number texts of the window: "%7f" for 0.001 <= |v| <= 10000, else "%7.3g"; "not finite"
// for a value that is not a finite number (a statistic of an output without a counted value, or
// a variance beyond the largest double).
std::string uaSheetText(double value);
// The cumulative columns of the table: "%7f" for |v| >= 0.001, else "%7.3g"; "not finite" as above.
std::string uaShareText(double value);
// What the sheet and the saved table show for a statistic that has no value (a half-width or the
// skewness and kurtosis of fewer than two values, the shape of values without spread).
inline constexpr const char* kNoStatisticText = "n/a";

class PUaSingle : public Panel {
 public:
  explicit PUaSingle(const PanelArgs& args) : Panel(args, "PUaSingle") { buildForm(ui); }
  PYXTAR_CALLBACKS(outline, cumulative, saveImg, boundSet, histogram, saveTable, invCumulative, dismiss, area,
                   frequency)
 protected:
  Ui::PUaSingle ui;
};

class UaSinglePanel : public PUaSingle {
 public:
  UaSinglePanel(SingleVariableUaController& controller, const PanelArgs& args);

  void outline(QObject* gadget) override;
  void cumulative(QObject* gadget) override;
  void saveImg(QObject* gadget) override;
  void boundSet(QObject* gadget) override;
  void histogram(QObject* gadget) override;
  void saveTable(QObject* gadget) override;
  void invCumulative(QObject* gadget) override;
  void dismiss(QObject* gadget) override;
  void area(QObject* gadget) override;
  void frequency(QObject* gadget) override;

  // The colour of the curve, applied to the chart shown.
  void setCurveColor(const QColor& colour);
  const QColor& curveColor() const { return curveColor_; }
  // 0 frequency (class counts), 1 cumulative, 2 inverse cumulative.
  int dataKind() const { return dataKind_; }
  // 0 histogram, 1 area, 2 outline.
  int chartShape() const { return chartShape_; }
  ChartArea* chartView() const { return chartView_; }
  SeriesChart* chart() const { return chart_; }
  Scale* horizontalScale() const { return horizontal_; }
  Scale* verticalScale() const { return vertical_; }
  QRectF plotRect() const;
  // The heading lines of the saved table.
  std::vector<std::string> tableHeading() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fillStatistics();
  void fillPoints();
  void rebuildChart();
  void choose(int menu, int item);
  void fitChartView();
  void fitScales();

  SingleVariableUaController& controller_;
  QColor curveColor_;
  ChartArea* chartView_ = nullptr;
  SeriesChart* chart_ = nullptr;
  Scale* horizontal_ = nullptr;
  Scale* vertical_ = nullptr;
  int dataKind_ = 0;
  int chartShape_ = 1;
};

}  // namespace pyxtar
