/*
 * Shows one output of the uncertainty analysis: a sheet of its statistics, a table of its class
 * points, a chart view with one series, and two bound fields whose probability is computed on
 * request. The constructor fills the sheet, builds the chart view with its two scales and series,
 * sets the bounds, fills the table, then sets the scales' label formats and fits the view. The two
 * menus pick the data kind and the chart shape. Each choice rebuilds the single series and resets
 * the label formats. Resizes of the panel or of the chart's background refit the view, and the
 * save buttons export the table with a text heading or the chart as PostScript.
 */
#include "gui/spop/ua_single_panel.h"

#include "gui/framework/dialogs.h"
#include "gui/framework/export.h"
#include "gui/framework/gadgets.h"
#include "gui/plots/plot_rules.h"
#include "gui/spop/ua_charts.h"
#include "gui/spop/ua_controllers.h"
#include "gui/spop/spop_windows.h"
#include "gui/framework/qt_text.h"
#include "platform/number_format.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLayout>
#include <QTabWidget>
#include <QTableWidgetItem>

#include <algorithm>
#include <cmath>
#include <optional>

namespace pyxtar {
namespace {

// Room of the scales' labels around the values in the chart view.
constexpr int kLabelsLeft = 56;
constexpr int kLabelsBottom = 24;
constexpr int kLabelsTop = 10;
constexpr int kLabelsRight = 36;

// One title per row of the statistics sheet, in the order of the values built in fillStatistics.
const char* const kStatisticTitles[] = {"Mean",     "Variance",          "Std. deviation", "Skewness",
                                        "Kurtosis", "Tcheb. half-width", "t half-width"};
constexpr int kRowHeight = 22;
// Column titles of the points table, matching the five columns filled per class point.
const char* const kPointTitles[] = {"Class point", "Count", "Frequency", "Cumulative", "Inv. cumulative"};

// First x, last x and the largest truncated count of the count curve.
struct CountRange {
  double first = 0, last = 0;
  long long largest = 0;
};

// The ends are the x of the first and last points as they are. The largest count comes from finite
// y only, clamped so the cast to long long stays in range and truncated toward zero. For y values
// {2.7, -1.5, NaN}, largest is 2. An empty curve, or one with no finite y, leaves largest at 0.
CountRange countRange(const std::vector<QPointF>& counts) {
  CountRange range;
  if (counts.empty()) return range;
  range.first = counts.front().x();
  range.last = counts.back().x();
  bool any = false;
  for (QPointF p : counts) {
    if (!std::isfinite(p.y())) continue;
    const long long whole = static_cast<long long>(std::trunc(std::clamp(p.y(), -9e18, 9e18)));
    if (!any || whole > range.largest) range.largest = whole;
    any = true;
  }
  return range;
}

// A half-width of the results: none when they give -1 (fewer than two values).
std::optional<double> halfWidth(double value) {
  if (value == -1.0) return std::nullopt;
  return value;
}

}  // namespace

std::string uaSheetText(double value) {
  if (!std::isfinite(value)) return kNotFiniteText;
  const double magnitude = std::fabs(value);
  return formatNumber(magnitude >= 0.001 && magnitude <= 10000 ? "%7f" : "%7.3g", value);
}

// This differs from uaSheetText by having no upper bound: 20000 still takes "%7f", and only
// magnitudes below 0.001 (including 0) take "%7.3g".
std::string uaShareText(double value) {
  if (!std::isfinite(value)) return kNotFiniteText;
  return formatNumber(std::fabs(value) >= 0.001 ? "%7f" : "%7.3g", value);
}

UaSinglePanel::UaSinglePanel(SingleVariableUaController& controller, const PanelArgs& args)
    : PUaSingle(args), controller_(controller), curveColor_(x11Colour("Medium Slate Blue")) {
  // The close box goes through dismiss, giving result 0.
  setCloseBox([this] { dismiss(nullptr); });
  setMinimumPanelSize(560, 390);
  fillStatistics();

  auto* background = gadget<QFrame>("TBackground");
  chartView_ = new ChartArea(background != nullptr ? static_cast<QWidget*>(background) : this);
  chartView_->setObjectName("ChartView");
  chartView_->setBackground(Qt::white);
  chartView_->setGeometry(2, 2, 336, 362);
  auto horizontal = makeUaScale(Scale::Orientation::Horizontal, "%f");
  auto vertical = makeUaScale(Scale::Orientation::Vertical, "%.1f");
  // The set keeps the scales. The returned pointers stay in use for formats and fitting.
  horizontal_ = chartView_->graphics().add(std::move(horizontal));
  vertical_ = chartView_->graphics().add(std::move(vertical));
  // This builds the series and fits the scales once, before the label formats below replace the
  // initial ones.
  rebuildChart();

  // The bounds start at the ends of the class points, exactly: the default range holds every value.
  const CountRange range = countRange(*controller_.frequencyData());
  // Scale 0 takes the histogram's class points, any other scale the cumulative curve's. Without
  // such a curve, the ends of the count curve are used.
  const CurvePoint* curve = controller_.scale() == 0 ? controller_.results().getHistogram(controller_.outputIndex())
                                                     : controller_.results().getCumulative(controller_.outputIndex());
  const double first = curve != nullptr ? curve[0].x : range.first;
  const double last = curve != nullptr ? curve[UaResults::kCurvePoints - 1].x : range.last;
  if (auto* lower = gadget<NumberField>("NLower")) lower->setText(toQString(formatRoundTrip(first)));
  if (auto* upper = gadget<NumberField>("NUpper")) upper->setText(toQString(formatRoundTrip(last)));
  fillPoints();

  // The chart view follows its background whenever the layout resizes it.
  if (background != nullptr) background->installEventFilter(this);
  // This lays the form out now, so the background has its real size before fitChartView.
  if (layout() != nullptr) layout()->activate();

  // Label formats at opening.
  const double width = range.last - range.first;
  // The width of the class points picks the format. For example, first 10000 and last 10000.5 give
  // width 0.5, below 0.0001 × 10000 = 1, so "%g". First 0 and last 50 keep "%f".
  horizontal_->format = width < 0.0001 * range.first || width < 0.06 || width > 1000 ? "%g" : "%f";
  // The vertical format stays "%.1f" only when the largest count is from 1 to 1000.
  if (range.largest > 1000 || range.largest < 1) vertical_->format = "%g";
  fitChartView();
}

void UaSinglePanel::fillStatistics() {
  auto* sheet = gadget<Matrix>("MaStatistics");
  if (sheet == nullptr) return;
  const UaResults& results = controller_.results();
  const int i = controller_.outputIndex();
  const double deviation = results.getStd(i);
  // Without a counted value every statistic is not a finite number, and shows so.
  const bool shapeShown = results.hasShapeStatistics(i) != 0 || !std::isfinite(results.getSkewness(i));
  const std::optional<double> values[] = {results.getMean(i),
                                          deviation * deviation,
                                          deviation,
                                          shapeShown ? std::optional(results.getSkewness(i)) : std::nullopt,
                                          shapeShown ? std::optional(results.getKurtosis(i)) : std::nullopt,
                                          halfWidth(results.getTchebychevHalfWidth(i)),
                                          halfWidth(results.getTHalfWidth(i))};
  // Why a statistic has no value: one value has no spread to estimate; equal values have a spread
  // of 0, and the shape divides 0 by 0.
  const bool oneValue = results.countedValues(i) < 2;
  // The number of counted values decides which of the two reasons an empty shape statistic shows.
  const char* const shapeReason = oneValue ? "One value only: the skewness and the kurtosis are 0/0."
                                           : "All values are equal: the skewness and the kurtosis are 0/0.";
  const char* const widthReason = "One value only gives no estimate of the spread.";
  // The sheet's own calls take the column first, as in setLabel(column, row), while
  // QTableWidget::item takes the row first.
  sheet->reinitialize(2, 7);
  for (int row = 0; row < 7; ++row) {
    sheet->setLabel(0, row, kStatisticTitles[row]);
    sheet->setLabel(1, row, values[row] ? uaSheetText(*values[row]) : std::string(kNoStatisticText));
    if (!values[row])
      if (QTableWidgetItem* item = sheet->item(row, 1)) item->setToolTip(row < 5 ? shapeReason : widthReason);
    sheet->setCellAlignment(1, row, Qt::AlignRight | Qt::AlignVCenter);
    for (int column = 0; column < 2; ++column) sheet->setCellEditable(column, row, false);
    sheet->setRowHeight(row, kRowHeight);
  }
  sheet->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sheet->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sheet->resizeColumnToContents(0);
  sheet->horizontalHeader()->setStretchLastSection(true);
  // The height fits exactly seven rows plus the frame top and bottom, with no scroll bars. A frame
  // width of 1 gives 7 × 22 + 2 = 156.
  sheet->setFixedHeight(7 * kRowHeight + 2 * sheet->frameWidth());
}

void UaSinglePanel::fillPoints() {
  auto* table = gadget<Matrix>("MaPoints");
  if (table == nullptr) return;
  const std::vector<QPointF>& counts = *controller_.frequencyData();
  const std::vector<QPointF>& shares = *controller_.stepData();
  const std::vector<QPointF>& cumulative = *controller_.cumulativeData();
  const std::vector<QPointF>& inverse = *controller_.inverseCumulativeData();
  // The count curve sets the row count. The other curves may be shorter, and the `y` helper then
  // shows 0.0 for their missing rows.
  const int n = static_cast<int>(counts.size());
  table->reinitialize(5, n + 1);
  table->setTitleRow(true);
  for (int column = 0; column < 5; ++column) {
    table->setLabel(column, 0, kPointTitles[column]);
    table->setCellEditable(column, 0, false);
  }
  auto y = [](const std::vector<QPointF>& points, int i) {
    return i < static_cast<int>(points.size()) ? points[static_cast<std::size_t>(i)].y() : 0.0;
  };
  for (int i = 0; i < n; ++i) {
    const double count = counts[static_cast<std::size_t>(i)].y();
    // A count is truncated toward zero (3.9 shows as 3), clamped to ±2e9 before the cast, and
    // shown as 0 when not finite.
    const long long whole = std::isfinite(count) ? static_cast<long long>(std::clamp(count, -2e9, 2e9)) : 0;
    table->setLabel(0, i + 1, uaSheetText(counts[static_cast<std::size_t>(i)].x()));
    table->setLabel(1, i + 1, formatInt("%lld", whole));
    table->setLabel(2, i + 1, uaSheetText(y(shares, i)));
    // The cumulative columns use uaShareText, so large shares keep the fixed format, while column
    // 2 uses uaSheetText.
    table->setLabel(3, i + 1, uaShareText(y(cumulative, i)));
    table->setLabel(4, i + 1, uaShareText(y(inverse, i)));
    for (int column = 0; column < 5; ++column) {
      table->setCellEditable(column, i + 1, false);
      table->setCellAlignment(column, i + 1, Qt::AlignRight | Qt::AlignVCenter);
    }
  }
  table->verticalHeader()->setDefaultSectionSize(kRowHeight);
  for (int row = 0; row <= n; ++row) table->setRowHeight(row, kRowHeight);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

// The view minus the label room. The initial 336 × 362 view gives x from 56 to 300 and y from 10
// to 338.
QRectF UaSinglePanel::plotRect() const {
  return QRectF(0, 0, chartView_->width(), chartView_->height())
      .adjusted(kLabelsLeft, kLabelsTop, -kLabelsRight, -kLabelsBottom);
}

void UaSinglePanel::rebuildChart() {
  GraphicSet& set = chartView_->graphics();
  // The previous series is removed first so the view holds only one. chart_ is null on the first
  // call from the constructor.
  if (chart_ != nullptr) set.remove(chart_);
  auto chart = std::make_unique<SeriesChart>();
  chart->kind = uaChartKind(chartShape_);
  chart->data = uaChartPoints(controller_.sets(), dataKind_);
  chart->colour = curveColor_;
  chart_ = set.add(std::move(chart));
  fitScales();
}

void UaSinglePanel::fitScales() { fitUaScales(*chartView_, plotRect(), *horizontal_, *vertical_, 85); }

// `menu` 0 is the data kind and 1 the chart shape, each with items 0–2. Exactly the chosen item
// ends up checked.
void UaSinglePanel::choose(int menu, int item) {
  for (int entry = 0; entry < 3; ++entry)
    if (QAction* action = menuEntry("MnMenu", menu, entry)) action->setChecked(entry == item);
  (menu == 0 ? dataKind_ : chartShape_) = item;
  rebuildChart();
  const CountRange range = countRange(*controller_.frequencyData());
  const double width = range.last - range.first;
  // These thresholds differ from the constructor's. A width of 0.03 shows "%g" at opening but
  // "%.2f" after a menu choice.
  horizontal_->format = width < 0.0001 * range.first || width < 0.01 || width > 1000 ? "%7.3g" : "%.2f";
  if (range.largest > 1000 || range.largest < 1) vertical_->format = "%g";
  chartView_->update();
}

void UaSinglePanel::frequency(QObject*) { choose(0, 0); }
void UaSinglePanel::cumulative(QObject*) { choose(0, 1); }
void UaSinglePanel::invCumulative(QObject*) { choose(0, 2); }
void UaSinglePanel::histogram(QObject*) { choose(1, 0); }
void UaSinglePanel::area(QObject*) { choose(1, 1); }
void UaSinglePanel::outline(QObject*) { choose(1, 2); }

// The colour is kept so that later rebuilds of the series use it. An existing series is recoloured
// and repainted at once.
void UaSinglePanel::setCurveColor(const QColor& colour) {
  curveColor_ = colour;
  if (chart_ != nullptr) {
    chart_->colour = colour;
    chartView_->update();
  }
}

void UaSinglePanel::boundSet(QObject*) {
  auto* value = gadget<NumberField>("NValue");
  if (value == nullptr) return;
  const auto* lower = gadget<NumberField>("NLower");
  const auto* upper = gadget<NumberField>("NUpper");
  // A missing field counts the same as a field holding no number.
  const std::optional<double> a = lower != nullptr ? lower->number() : std::nullopt;
  const std::optional<double> b = upper != nullptr ? upper->number() : std::nullopt;
  // A bound that is not a number gives no probability rather than a wrong one, and is said so,
  // as the cobweb's bounds are.
  if (!a || !b) {
    value->clear();
    errorBox(this, "  Both bounds must be numbers.", "Error", Placement::Mouse);
    return;
  }
  // The bounds go to the controller as typed. Their order is not checked here.
  value->setValue(controller_.probabilityBetween(*a, *b));
  value->update();
}

// These lines head the exported table: the output's name (empty when there is none), then mean,
// deviation, its square and the two half-widths. A missing value shows kNoStatisticText, and a
// non-finite one kNotFiniteText.
std::vector<std::string> UaSinglePanel::tableHeading() const {
  const UaResults& results = controller_.results();
  const int i = controller_.outputIndex();
  const char* name = results.getName(i);
  const double deviation = results.getStd(i);
  auto line = [](const char* label, std::optional<double> v) {
    if (!v) return std::string(label) + "    " + kNoStatisticText;
    return std::string(label) + (std::isfinite(*v) ? formatNumber("%7.3g", *v) : std::string(kNotFiniteText));
  };
  return {std::string("\t\tUncertainty analysis for var ") + (name != nullptr ? name : ""),
          "",
          line("      mean: ", results.getMean(i)),
          line("       std: ", deviation),
          line("square std: ", deviation * deviation),
          line("     Tcheb: ", halfWidth(results.getTchebychevHalfWidth(i))),
          line("     TTest: ", halfWidth(results.getTHalfWidth(i))),
          ""};
}

void UaSinglePanel::saveTable(QObject*) {
  // Without the points table nothing is exported.
  if (const auto* table = gadget<Matrix>("MaPoints")) exportTable(this, *table, spopStage(), tableHeading());
}

void UaSinglePanel::saveImg(QObject*) {
  dumpPostScript(this, chartView_, chartView_->size(), spopStage(), "I cannot save the file");
}

void UaSinglePanel::dismiss(QObject*) {
  setResult(0);
  hide();
}

void UaSinglePanel::fitChartView() {
  auto* notebook = gadget<QTabWidget>("NoVariable");
  auto* background = gadget<QFrame>("TBackground");
  // Both the notebook and the background are needed. Without either, the view keeps its size.
  if (notebook == nullptr || background == nullptr) return;
  QWidget* chartPage = notebook->widget(0);
  if (notebook->currentIndex() != 0 && chartPage != nullptr && chartPage->layout() != nullptr) {
    // The hidden chart page is laid out on the size of the page shown, which stays shown.
    chartPage->resize(notebook->currentWidget()->size());
    chartPage->layout()->setGeometry(chartPage->rect());
  }
  // The view stays 5 pixels smaller than its background in each direction, and never below 1 × 1.
  chartView_->resize(std::max(1, background->width() - 5), std::max(1, background->height() - 5));
  fitScales();
}

// Refitting on the panel's own resize also covers the chart page while it is not the current tab,
// when fitChartView lays it out by hand.
void UaSinglePanel::resizeEvent(QResizeEvent* event) {
  PUaSingle::resizeEvent(event);
  fitChartView();
}

bool UaSinglePanel::eventFilter(QObject* watched, QEvent* event) {
  // The constructor installs this filter on the background, so each of its resizes refits the
  // view.
  if (event->type() == QEvent::Resize && watched == gadget<QFrame>("TBackground")) fitChartView();
  return PUaSingle::eventFilter(watched, event);
}

}  // namespace pyxtar
