/*
 * Draws sample histograms. CurveView wraps a ChartArea holding two scales and a legend, keeps
 * 101-point charts beneath them, and refit fits the axes into the room the labels leave.
 * HistogramPanel draws one curve per chosen column from SampleHistogramController's precomputed
 * curves, with the function and chart type picked from its menu. A left click on a legend entry
 * opens a SingleFactorPanel for that column, with a moments table and its own curve. Each
 * controller owns its panel and shows it modally.
 */
#include "gui/plots/histogram.h"

#include "gui/framework/export.h"
#include "gui/framework/gadgets.h"
#include "gui/plots/plot_sources.h"
#include "prep/prep_configuration.h"

#include <QPushButton>
#include <QFontMetricsF>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace pyxtar {

namespace {

// Both scales start with this format until drawCurves or chooseLabelFormats replaces it.
constexpr const char* kInitialFormat = "%.1f";

// Ticks entry `chosen` of menu `menu` and unticks the other two; entries that are not found are
// skipped.
void checkOne(Panel& panel, int menu, int chosen) {
  for (int entry = 0; entry < 3; ++entry)
    if (QAction* action = panel.menuEntry("MnMenu", menu, entry)) action->setChecked(entry == chosen);
}

// 1 selects cumulative, 2 inverse cumulative, and any other value frequency.
const std::array<double, 101>& curveOf(const HistogramCurves& c, int function) {
  if (function == 1) return c.cumulative;
  if (function == 2) return c.inverseCumulative;
  return c.frequency;
}

}  // namespace

// ---- CurveView ---------------------------------------------------------------------------------

CurveView::CurveView(QWidget* parent) : area_(new ChartArea(parent)) {
  area_->setBackground(Qt::white);
  auto x = std::make_unique<Scale>();
  x->orientation = Scale::Orientation::Horizontal;
  x->side = Scale::LabelSide::LeftOrBelow;
  x->format = kInitialFormat;
  x->steps = 4;
  // x, y and the legend are the last graphics; addChart keeps them on top.
  x_ = area_->graphics().add(std::move(x));
  auto y = std::make_unique<Scale>();
  y->orientation = Scale::Orientation::Vertical;
  y->side = Scale::LabelSide::LeftOrBelow;
  y->format = kInitialFormat;
  y->steps = 5;
  y_ = area_->graphics().add(std::move(y));
  legend_ = area_->graphics().add(std::make_unique<Legend>());
  area_->show();
}

// Left margin is the widest y label plus tick plus 4; bottom margin is at least 20. For example,
// plot 5,5,460×270 with left 40 and below 20 gives data 45,9 to 455,255.
QRectF CurveView::dataArea() const {
  // The scales' labels take the left and bottom margins of the plot rectangle.
  const QFontMetricsF metrics(x_->font);
  const int left = static_cast<int>(std::ceil(y_->widestLabel())) + y_->stepTick + 4;
  const int below = std::max(20, static_cast<int>(std::ceil(metrics.height())) + x_->stepTick + 3);
  QRectF data = QRectF(plot_).adjusted(left, 4, -10, -below);
  // The horizontal labels at the ends stand centred on their ticks: the data keep half such a
  // label from the view's edges.
  const auto [before, after] = x_->endLabelReach();
  // Each end is clamped by half its end label so that label stays in view.
  data.setLeft(std::max(data.left(), std::ceil(before)));
  data.setRight(std::min(data.right(), area_->width() - std::ceil(after)));
  return data;
}

// Removes only the charts and legend entries; the scales and their formats stay.
void CurveView::clearCharts() {
  for (SeriesChart* chart : charts_) area_->graphics().remove(chart);
  charts_.clear();
  legend_->entries.clear();
}

SeriesChart* CurveView::addChart(const std::array<double, 101>& x, const std::array<double, 101>& y,
                                 int plotType, QColor colour) {
  auto chart = std::make_unique<SeriesChart>();
  // 0 gives stairs, 1 a polygon, anything else a polyline.
  chart->kind = plotType == 0   ? SeriesChart::Kind::Stair
                : plotType == 1 ? SeriesChart::Kind::Polygon
                                : SeriesChart::Kind::Polyline;
  for (int j = 0; j <= 100; ++j) chart->data.emplace_back(x[j], y[j]);
  chart->colour = colour;
  // Charts are drawn beneath the scales and the legend.
  std::vector<std::unique_ptr<Graphic>> rest;
  // Scales and legend are taken out and re-added after the chart, so they stay drawn above it.
  for (Graphic* g : {static_cast<Graphic*>(x_), static_cast<Graphic*>(y_), static_cast<Graphic*>(legend_)})
    rest.push_back(area_->graphics().take(g));
  SeriesChart* raw = area_->graphics().add(std::move(chart));
  for (auto& g : rest) area_->graphics().add(std::move(g));
  charts_.push_back(raw);
  return raw;
}

// Fits twice: the first fit sets ranges so the labels, and the margins they need, are measured;
// the second fits into the resulting data area.
void CurveView::refit() {
  // The labels follow the fitted ranges, and the room they take follows them.
  std::array<double, 4> ranges = area_->fitSeries(dataArea());
  x_->minimum = ranges[0];
  x_->maximum = ranges[1];
  y_->minimum = ranges[2];
  y_->maximum = ranges[3];
  const QRectF data = dataArea();
  ranges = area_->fitSeries(data);
  // The labels at the ends of the axes stay whole inside the view.
  x_->labelBounds = QRectF(area_->rect());
  y_->labelBounds = QRectF(area_->rect());
  x_->origin = QPoint(static_cast<int>(data.left()), static_cast<int>(data.bottom()));
  x_->length = static_cast<int>(data.width());
  x_->minimum = ranges[0];
  x_->maximum = ranges[1];
  // Both axes start at the data area's bottom-left corner.
  y_->origin = x_->origin;
  y_->length = static_cast<int>(data.height());
  y_->minimum = ranges[2];
  y_->maximum = ranges[3];
  area_->update();
}

// ---- HistogramPanel ----------------------------------------------------------------------------

HistogramPanel::HistogramPanel(const PanelArgs& args, SampleHistogramController& controller)
    : PHistogram(args), controller_(controller) {
  setCloseBox([this] { dismiss(nullptr); });
  setMinimumPanelSize(600, 367);
  // Fixed starting geometry; resizes replace it through fitChartView.
  view_ = std::make_unique<CurveView>(ui.TBackground);
  view_->area().setGeometry(4, 4, 580, 275);
  view_->setPlotArea(QRect(5, 5, 460, 270));
  view_->legend().origin = QPointF(470, 10);
  // A long column name is abbreviated within the room at the right edge (full text as tooltip).
  view_->legend().maxWidth = 106;
  // Only left releases count as legend clicks.
  connect(&view_->area(), &ChartArea::released, this, [this](QPoint at, Qt::MouseButton button) {
    if (button == Qt::LeftButton) legendClicked(at);
  });
  setHelpContext(15);
  drawCurves();
  // Installed last, so resizes refit a view that is already drawn.
  ui.TBackground->installEventFilter(this);
}

HistogramPanel::~HistogramPanel() = default;

// Ten indexed colours; other indices are drawn black.
QColor HistogramPanel::curveColour(int k) {
  if (k < 0 || k >= 10) return Qt::black;  // no colour of its own: the default foreground
  return chartColorB(k);
}

void HistogramPanel::setPlotFunction(int f) {
  plotFunction_ = f;
  // Menu 0 holds the function and menu 1 the chart type.
  checkOne(*this, 0, f);
  drawCurves();
}

void HistogramPanel::setPlotType(int t) {
  plotType_ = t;
  checkOne(*this, 1, t);
  drawCurves();
}

void HistogramPanel::drawCurves() {
  view_->clearCharts();
  for (int k = 0; k < controller_.columnCount(); ++k) {
    const HistogramCurves& c = controller_.curves(k);
    const std::array<double, 101>& y = curveOf(c, plotFunction_);
    view_->addChart(c.x, y, plotType_, curveColour(k));
    // Overwritten for each column, so the last column's x values decide the format.
    view_->xScale().format = histogramXFormat(c.x);
    const long top = curveTop(y, 99);
    // Once set here, the y format is not restored to kInitialFormat.
    if (top == 0 || top > 1000) view_->yScale().format = "%g";
    Legend::Entry entry;
    entry.label = controller_.name(k);
    entry.colour = curveColour(k);
    entry.sample = Legend::Entry::Sample::Box;
    view_->legend().entries.push_back(entry);
  }
  // One refit after all the curves are added.
  view_->refit();
}

void HistogramPanel::fitChartView() {
  if (!view_) return;
  QWidget* background = ui.TBackground;
  // For example, a 700×400 background gives w 692 and h 389, a 572-wide plot area, and the legend
  // at x 582.
  const int w = std::max(40, background->width() - 8), h = std::max(40, background->height() - 11);
  view_->area().setGeometry(4, 4, w, h);
  view_->setPlotArea(QRect(5, 5, std::max(30, w - 120), std::max(30, h - 5)));
  view_->legend().origin = QPointF(w - 110, view_->legend().origin.y());
  view_->refit();
}

bool HistogramPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui.TBackground && event->type() == QEvent::Resize) fitChartView();
  return PHistogram::eventFilter(watched, event);
}

void HistogramPanel::legendClicked(QPoint at) {
  const int k = view_->legend().hitTest(at);
  // Legend entries are pushed in column order, so the hit index is the column; the curve's colour
  // goes with it.
  if (k >= 0) controller_.showSingleFactor(k, curveColour(k));
}

void HistogramPanel::saveImg(QObject*) {
  ChartArea* area = &view_->area();
  // Renders the chart area with its children, at the panel's size, into the prep stage directory.
  dumpPostScript(
      this,
      [area](QPainter& painter) { area->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren); },
      size(), plotsPrepStage(), "I cannot save the file");
}

void HistogramPanel::dismiss(QObject*) {
  setResult(1);
  hide();
}

// ---- SampleHistogramController -----------------------------------------------------------------

SampleHistogramController::SampleHistogramController(const PrepConfiguration& prep,
                                                     std::vector<std::string> names,
                                                     std::vector<int> columns, QWidget* parent)
    : prep_(prep), names_(std::move(names)), columns_(std::move(columns)) {
  const SampleValues& samples = prep_.getSamples();
  std::vector<double> line(static_cast<size_t>(std::max(1, samples.getColumnCount())));
  // All curves are computed once here; the callback fills one value per chosen column for each
  // run.
  curves_ = histogramCurves(samples.getLineCount(), columnCount(), [&](int run, double* values) {
    samples.getLine(run, line.data());
    for (int k = 0; k < columnCount(); ++k)
      values[k] = lineValue(line.data(), columns_[k], samples.getColumnCount());
  });
  // Built after the curves, because the panel draws them in its constructor.
  panel_ = std::make_unique<HistogramPanel>(PanelArgs{"Histogram", "Histogram", std::nullopt, parent},
                                            *this);
}

SampleHistogramController::~SampleHistogramController() = default;

int SampleHistogramController::run() {
  // Placed at the left screen edge; the result is always 1.
  moveToScreenEdge(panel_.get(), Qt::AlignLeft, 20, 0);
  panel_->showModal();
  return 1;
}

// Returns mean, standard deviation, skewness and kurtosis, from the stored statistics when they
// cover this column.
std::array<double, 4> SampleHistogramController::moments(int k) const {
  const int column = columns_[k];
  const SampleStatistics* statistics = prep_.getStatistics();
  if (statistics != nullptr && column < statistics->getColumnCount())
    return {statistics->getMean(column), statistics->getStandardDeviation(column),
            statistics->getSkewness(column), statistics->getKurtosis(column)};
  // No statistics stored: the moments of this column alone.
  const SampleValues& samples = prep_.getSamples();
  std::vector<double> values(static_cast<size_t>(samples.getLineCount()));
  for (int r = 0; r < samples.getLineCount(); ++r) samples.getElement(r, column, values[r]);
  // Statistics over a single column of all sample lines, read as column 0.
  SampleStatistics own(values.data(), static_cast<int>(values.size()), 1);
  return {own.getMean(0), own.getStandardDeviation(0), own.getSkewness(0), own.getKurtosis(0)};
}

void SampleHistogramController::showSingleFactor(int k, QColor colour) {
  // Modal: returns when the window is closed, and the local controller is destroyed with it.
  SingleFactorController single(k, moments(k), names_[k], curves_[k], panel_.get());
  single.panel().setCurveColour(colour);
  single.run();
}

// ---- SingleFactorPanel -------------------------------------------------------------------------

SingleFactorPanel::SingleFactorPanel(const PanelArgs& args, const HistogramCurves& curves,
                                     const std::array<double, 4>& moments)
    : PSingleFactor(args), curves_(curves), colour_(x11Colour("Medium Slate Blue")) {
  setCloseBox([this] { closePanel(); });
  setMinimumPanelSize(560, 390);
  connect(ui.BClose, &QPushButton::clicked, this, [this] { closePanel(); });
  Matrix& table = *ui.MaStatistics;
  // Two columns (title and value) by five rows, all read-only.
  table.reinitialize(2, 5);
  table.setSelectionMode(QAbstractItemView::NoSelection);
  table.setFocusPolicy(Qt::NoFocus);
  const char* titles[5] = {"Mean", "Variance", "Std. deviation", "Skewness", "Kurtosis - 3"};
  // Variance is the squared standard deviation; for example, sd 2 gives 4.
  const double values[5] = {moments[0], moments[1] * moments[1], moments[1], moments[2], moments[3]};
  for (int row = 0; row < 5; ++row) {
    table.setLabel(0, row, titles[row]);
    table.setLabel(1, row, statisticText(values[row]));
    table.setCellAlignment(1, row, Qt::AlignRight | Qt::AlignVCenter);
    for (int column = 0; column < 2; ++column) table.setCellEditable(column, row, false);
  }
  // Columns and rows split the table's inner size evenly; for example, a 202-wide table gives
  // 100-pixel columns.
  const int width = std::max(1, table.width() - 2), height = std::max(1, table.height() - 2);
  for (int column = 0; column < 2; ++column) table.setColumnWidth(column, width / 2);
  for (int row = 0; row < 5; ++row) table.setRowHeight(row, height / 5);
  view_ = std::make_unique<CurveView>(ui.TBackground);
  // Fixed starting geometry; resizes replace it through fitChartView.
  view_->area().setGeometry(0, 0, 359, 341);
  view_->setPlotArea(QRect(5, 6, 354 - 5, 337 - 6));
  // The first chart: frequency areas, labelled by the window's own rule from the first drawing.
  view_->addChart(curves_.x, curves_.frequency, plotType_, colour_);
  chooseLabelFormats();
  view_->refit();
  ui.TBackground->installEventFilter(this);
}

SingleFactorPanel::~SingleFactorPanel() = default;

void SingleFactorPanel::setCurveColour(QColor colour) {
  colour_ = colour;
  // Recolours every chart and keeps the colour for rebuild.
  for (int i = 0; i < view_->chartCount(); ++i) const_cast<SeriesChart&>(view_->chart(i)).colour = colour;
  view_->area().update();
}

void SingleFactorPanel::setPlotFunction(int f) {
  plotFunction_ = f;
  checkOne(*this, 0, f);
  rebuild();
}

void SingleFactorPanel::setPlotType(int t) {
  plotType_ = t;
  checkOne(*this, 1, t);
  rebuild();
}

// Replaces the only chart with the chosen function and type.
void SingleFactorPanel::rebuild() {
  view_->clearCharts();
  view_->addChart(curves_.x, curveOf(curves_, plotFunction_), plotType_, colour_);
  chooseLabelFormats();
  view_->refit();
}

// Switches to %g when the x span is under 0.001 or over 1000 (for example 0..5000). The y test
// always uses the frequency curve.
void SingleFactorPanel::chooseLabelFormats() {
  const double range = curves_.x[100] - curves_.x[0];
  if (range < 0.001 || range > 1000) view_->xScale().format = "%g";
  const long top = curveTop(curves_.frequency);
  if (top == 0 || top > 1000) view_->yScale().format = "%g";
}

bool SingleFactorPanel::eventFilter(QObject* watched, QEvent* event) {
  // Resizes before view_ exists are ignored.
  if (watched == ui.TBackground && event->type() == QEvent::Resize && view_) fitChartView();
  return PSingleFactor::eventFilter(watched, event);
}

void SingleFactorPanel::fitChartView() {
  const int w = std::max(40, ui.TBackground->width() - 5), h = std::max(40, ui.TBackground->height() - 5);
  view_->area().setGeometry(2, 2, w, h);
  // Plot area is 5 pixels in from each side of the chart area.
  view_->setPlotArea(QRect(5, 5, w - 10, h - 10));
  view_->refit();
}

void SingleFactorPanel::saveImg(QObject*) {
  ChartArea* area = &view_->area();
  // Uses the chart area's own size and the spop stage directory.
  dumpPostScript(
      this,
      [area](QPainter& painter) { area->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren); },
      area->size(), plotsSpopStage(), "I cannot save the file");
}

void SingleFactorPanel::closePanel() {
  setResult(1);
  hide();
}

SingleFactorController::SingleFactorController(int, const std::array<double, 4>& moments,
                                               const std::string& name, const HistogramCurves& curves,
                                               QWidget* parent) {
  panel_ = std::make_unique<SingleFactorPanel>(
      PanelArgs{"Single factor inspection", "Single factor analysis: " + name, std::nullopt, parent},
      curves, moments);
}

SingleFactorController::~SingleFactorController() = default;

int SingleFactorController::run() {
  // Placed at the right screen edge, so it does not cover the histogram window at the left; the
  // result is always 1.
  moveToScreenEdge(panel_.get(), Qt::AlignRight, 20, 0);
  panel_->showModal();
  return 1;
}

}  // namespace pyxtar
