#include "gui/spop/ua_graphics_panel.h"

#include "gui/framework/export.h"
#include "gui/spop/ua_charts.h"
#include "gui/spop/ua_controllers.h"
#include "gui/spop/spop_windows.h"

#include <QAction>
#include <QEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QFrame>

#include <algorithm>
#include <cmath>

namespace pyxtar {
namespace {

// Room of the scales' labels inside the plot rectangle of the chart area.
constexpr int kLabelsLeft = 58;
constexpr int kLabelsBottom = 22;
constexpr int kLabelsTop = 8;
constexpr int kLabelsRight = 12;
// The chart's plot rectangle keeps 5 pixels to the top and left, 120 to the right, 0 to the bottom.
constexpr int kPlotInset = 5;
constexpr int kPlotRightRoom = 120;
constexpr int kLegendFromRight = 110;

// The integer part of the largest y among the first 100 points of a curve.
long long largestWhole(const std::vector<QPointF>& points) {
  double largest = 0.0;
  bool any = false;
  for (std::size_t j = 0; j < points.size() && j < 100; ++j) {
    if (!any || points[j].y() > largest) largest = points[j].y();
    any = true;
  }
  if (!std::isfinite(largest)) return 0;
  return static_cast<long long>(std::clamp(largest, -9e18, 9e18));
}

}  // namespace

GraphicsPanel::GraphicsPanel(UaController& controller, const PanelArgs& args)
    : PGraphics(args), controller_(controller) {
  setCloseBox([this] { dismiss(nullptr); });
  setMinimumPanelSize(600, 367);

  auto* background = gadget<QFrame>("TBackground");
  chartArea_ = new ChartArea(background != nullptr ? static_cast<QWidget*>(background) : this);
  chartArea_->setObjectName("ChartArea");
  chartArea_->setBackground(Qt::white);
  chartArea_->setGeometry(4, 5, 580, 275);
  connect(chartArea_, &ChartArea::released, this, &GraphicsPanel::chartReleased);

  auto horizontal = makeUaScale(Scale::Orientation::Horizontal, horizontalFormat_);
  auto vertical = makeUaScale(Scale::Orientation::Vertical, verticalFormat_);
  auto legend = std::make_unique<Legend>();
  legend->origin = QPointF(470, 10);
  // A long name is abbreviated within the legend's room at the right edge (full text as tooltip).
  legend->maxWidth = kLegendFromRight - 4;
  horizontal_ = horizontal.get();
  vertical_ = vertical.get();
  legend_ = legend.get();
  chartArea_->graphics().add(std::move(horizontal));
  chartArea_->graphics().add(std::move(vertical));
  chartArea_->graphics().add(std::move(legend));

  // Label formats at opening, from output 0, the only one shown.
  const UaChartModel& model = controller_.model();
  if (!model.shownOutputs().empty()) {
    const int first = model.shownOutputs().front();
    const double range = model.results().getMax(first) - model.results().getMin(first);
    if (range < 0.06 || 0.0001 * model.results().getMin(first) > range || range > 1000) horizontalFormat_ = "%g";
    if (const UaDataSet& data = model.curves(first).frequency) {
      const long long m = largestWhole(*data);
      if (m == 0 || m > 1000) verticalFormat_ = "%g";
    }
  }
  if (controller_.demoMode() == 1) setWindowTitle("Uncertainty analisys (Demo mode)");
  // The chart follows its background whenever the layout resizes it.
  if (background != nullptr) background->installEventFilter(this);
  chartArea_->installEventFilter(this);
  if (layout() != nullptr) layout()->activate();
  layoutChart();
  redraw();
}

GraphicsPanel::~GraphicsPanel() = default;

QRectF GraphicsPanel::plotRect() const {
  const QRectF inner(kPlotInset, kPlotInset, chartArea_->width() - kPlotInset - kPlotRightRoom,
                     chartArea_->height() - kPlotInset);
  return inner.adjusted(kLabelsLeft, kLabelsTop, -kLabelsRight, -kLabelsBottom);
}

void GraphicsPanel::redraw() {
  // The curves, their legend and the room for them are made first: a chart that cannot get its
  // memory stays as it was drawn.
  const std::vector<int>& shown = controller_.model().shownOutputs();
  std::vector<std::unique_ptr<SeriesChart>> made;
  std::vector<Legend::Entry> entries;
  made.reserve(shown.size());
  entries.reserve(shown.size());
  for (int position = 0; position < static_cast<int>(shown.size()); ++position)
    made.push_back(drawCurve(position, entries));
  GraphicSet& set = chartArea_->graphics();
  set.reserve(made.size() + 3);
  curves_.reserve(made.size());

  std::unique_ptr<Graphic> horizontal = set.take(horizontal_);
  std::unique_ptr<Graphic> vertical = set.take(vertical_);
  std::unique_ptr<Graphic> legend = set.take(legend_);
  set.clear();
  curves_.clear();
  legend_->entries.swap(entries);
  set.add(std::move(horizontal));
  set.add(std::move(vertical));
  // Each curve goes in front of those of the later outputs: the first output lies on top.
  for (auto curve = made.rbegin(); curve != made.rend(); ++curve) {
    curves_.push_back(curve->get());
    set.add(std::move(*curve));
  }
  set.add(std::move(legend));
  fitScales();
}

std::unique_ptr<SeriesChart> GraphicsPanel::drawCurve(int position, std::vector<Legend::Entry>& entries) {
  const UaChartModel& model = controller_.model();
  const int output = model.shownOutputs()[static_cast<std::size_t>(position)];
  const UaDataSet& data = uaCurveOf(model.curves(output), function_);
  auto curve = std::make_unique<SeriesChart>();
  curve->kind = uaChartKind(style_);
  curve->data = uaChartPoints(model.curves(output), function_);
  // Palette B for the first ten positions; later curves keep the default foreground.
  if (position < 10) curve->colour = chartColorB(position);
  curve->name = model.name(output);

  const double range = model.results().getMax(output) - model.results().getMin(output);
  if (range < 0.001 || range > 1000) horizontalFormat_ = "%g";
  if (data) {
    const long long m = largestWhole(*data);
    if (m == 0 || m > 1000) verticalFormat_ = "%g";
  }

  Legend::Entry entry;
  entry.label = model.name(output);
  entry.colour = curve->colour;
  entry.sample = style_ == 1 ? Legend::Entry::Sample::Box : Legend::Entry::Sample::Line;
  entries.push_back(std::move(entry));
  return curve;
}

void GraphicsPanel::fitScales() {
  horizontal_->format = horizontalFormat_;
  vertical_->format = verticalFormat_;
  fitUaScales(*chartArea_, plotRect(), *horizontal_, *vertical_, 80);
}

void GraphicsPanel::layoutChart() {
  if (const auto* background = gadget<QFrame>("TBackground"))
    chartArea_->resize(std::max(1, background->width() - 8), std::max(1, background->height() - 11));
  legend_->origin.setX(chartArea_->width() - kLegendFromRight);
  fitScales();
}

bool GraphicsPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == gadget<QFrame>("TBackground")) layoutChart();
  if (event->type() == QEvent::MouseButtonDblClick && watched == chartArea_) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::NoModifier &&
        mouse->buttons() == Qt::LeftButton) {
      openFromCurve(mouse->position());
    }
  }
  return PGraphics::eventFilter(watched, event);
}

void GraphicsPanel::setFunction(int function) {
  for (int item = 0; item < 3; ++item)
    if (QAction* action = menuEntry("MnMenu", 0, item)) action->setChecked(item == function);
  function_ = function;
  redraw();
}

void GraphicsPanel::setStyle(int style) {
  for (int item = 0; item < 3; ++item)
    if (QAction* action = menuEntry("MnMenu", 1, item)) action->setChecked(item == style);
  style_ = style;
  redraw();
}

void GraphicsPanel::frequency(QObject*) { setFunction(0); }
void GraphicsPanel::cumulative(QObject*) { setFunction(1); }
void GraphicsPanel::invCumulative(QObject*) { setFunction(2); }
void GraphicsPanel::histogram(QObject*) { setStyle(0); }
void GraphicsPanel::area(QObject*) { setStyle(1); }
void GraphicsPanel::outline(QObject*) { setStyle(2); }

void GraphicsPanel::choose(QObject*) {
  busy_ = true;
  if (controller_.runSettingsDialog() == 1 && controller_.model().scale() != drawnScale_) {
    drawnScale_ = controller_.model().scale();
    redraw();
  }
  busy_ = false;
}

void GraphicsPanel::visualize(QObject*) {
  busy_ = true;
  if (controller_.runVariableSelection() == 1) redraw();
  busy_ = false;
}

void GraphicsPanel::saveImg(QObject*) {
  ChartArea* area = chartArea_;
  dumpPostScript(
      this, [area](QPainter& painter) { area->graphics().draw(painter); }, area->size(), spopStage(),
      "I cannot save the file");
}

void GraphicsPanel::dismiss(QObject*) {
  if (busy_) return;
  setResult(0);
  hide();
}

void GraphicsPanel::chartReleased(QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                  Qt::MouseButtons buttons) {
  if (button != Qt::LeftButton || modifiers != Qt::NoModifier || buttons != Qt::NoButton) return;
  openFromLegend(point);
}

void GraphicsPanel::openFromCurve(QPointF point) {
  // A pointer within this many pixels of a line is on it.
  constexpr double kReach = 3;
  const int count = static_cast<int>(curves_.size());
  const std::vector<int>& shown = controller_.model().shownOutputs();
  // The curves are drawn from k = 0 on: the last one lies on top.
  for (int k = count - 1; k >= 0; --k) {
    const int position = count - 1 - k;
    if (position >= static_cast<int>(shown.size()) || !curves_[k]->covers(point, kReach)) continue;
    controller_.showSingleVariable(shown[static_cast<std::size_t>(position)], curves_[k]->colour);
    return;
  }
}

void GraphicsPanel::openFromLegend(QPointF point) {
  const int count = static_cast<int>(curves_.size());
  for (int k = 0; k < count; ++k) {
    // The legend lists the shown outputs in display order; curve k is position count - 1 - k.
    const int position = count - 1 - k;
    const QRectF box = legend_->entryBox(position);
    if (point.x() > box.left() && point.x() < box.right() && point.y() > box.top() && point.y() < box.bottom()) {
      const std::vector<int>& shown = controller_.model().shownOutputs();
      if (position < static_cast<int>(shown.size()))
        controller_.showSingleVariable(shown[static_cast<std::size_t>(position)], curves_[k]->colour);
    }
  }
}

}  // namespace pyxtar
