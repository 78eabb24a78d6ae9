/*
 * Draws a distribution graph on a chart area by rebuilding the area's graphic set from the kept
 * GraphModel. show stores the model and redraws. A resize of the area redraws from the same model,
 * so the drawing follows the widget's size. Each rebuild clears the set and lays out the plot
 * rectangle with a left margin wide enough for the y labels. It maps curve values into that
 * rectangle, adds the curve series when the model is shown, then adds both scales.
 */
#include "gui/prep/factor_editors/graph_view.h"

#include <QEvent>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

#include "gui/framework/chart.h"
#include "gui/framework/gadgets.h"

namespace pyxtar {

namespace {
// These are margins in pixels around the plot rectangle; the left one is a minimum that plotRect
// widens for long y labels.
constexpr int kLeftMargin = 64;
constexpr int kBottomMargin = 30;
constexpr int kTopMargin = 12;
constexpr int kRightMargin = 26;
}  // namespace

GraphView::GraphView(ChartArea* area) : QObject(area), area_(area) {
  area_->setBackground(Qt::white);
  area_->installEventFilter(this);
  // Until show is called only the axes are drawn, with the y scale running from 0 to 1.
  model_.shown = false;
}

void GraphView::show(GraphModel model) {
  model_ = std::move(model);
  rebuild();
}

QRectF GraphView::plotRect() const {
  const QRectF all(0, 0, area_->width(), area_->height());
  // The y labels stand whole left of the axis (ticks 10 long, 2 pixels to the text).
  double widest = 0;
  const QFontMetricsF metrics{QFont()};
  for (const std::string& text :
       stepLabels(0, model_.shown ? model_.top : 1, model_.yLabels - 1, model_.yFormat.c_str()))
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(text)));
  // Example: a widest label of 70.3 pixels gives max(64, 71 + 16) = 87 pixels left of the plot.
  const int left = std::max(kLeftMargin, static_cast<int>(std::ceil(widest)) + 16);
  return all.adjusted(left, kTopMargin, -kRightMargin, -kBottomMargin);
}

ValueMapping GraphView::mapping() const {
  const QRectF plot = plotRect();
  ValueMapping m;
  m.fitX(model_.lo, model_.hi, plot.left(), plot.right());
  // Value 0 sits on the plot's bottom edge and top on its top edge, since pixel y grows downward.
  m.fitY(0, model_.top, plot.bottom(), plot.top());
  return m;
}

bool GraphView::eventFilter(QObject* watched, QEvent* event) {
  // The event is passed on, so the area still handles its own resize.
  if (watched == area_ && event->type() == QEvent::Resize) rebuild();
  return QObject::eventFilter(watched, event);
}

void GraphView::rebuild() {
  GraphicSet& set = area_->graphics();
  set.clear();
  const QRectF plot = plotRect();
  // A plot narrower or lower than 2 pixels leaves the area blank, without axes.
  if (plot.width() < 2 || plot.height() < 2) {
    area_->update();
    return;
  }
  if (model_.shown) {
    const ValueMapping m = mapping();
    std::vector<QPointF> data(model_.x.size());
    // x and y are read pairwise by index over x's length.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = QPointF(model_.x[i], model_.y[i]);
    if (model_.markers) {
      auto points = std::make_unique<SeriesChart>();
      points->kind = SeriesChart::Kind::Scatter;
      points->data = std::move(data);
      points->mapping = m;
      points->marker = MarkerShape::FilledDiamond;
      points->markerSize = 4;
      points->colour = colourFromBytes(0xD5, 0xEA, 0xFF);
      points->name = "points";
      // A gray outline keeps the light diamonds visible on the white background.
      auto outline = std::make_unique<SeriesChart>(*points);
      outline->marker = MarkerShape::Diamond;
      outline->colour = x11Colour("gray");
      outline->name = "pointOutlines";
      set.add(std::move(points));
      set.add(std::move(outline));
    } else {
      auto filled = std::make_unique<SeriesChart>();
      filled->kind = SeriesChart::Kind::Polygon;
      // The data is copied here because the outline below takes it by move.
      filled->data = data;
      filled->mapping = m;
      filled->colour = colourFromBytes(0xD5, 0xEA, 0xFF);
      filled->fill = colourFromBytes(0xD5, 0xEA, 0xFF);
      filled->name = "filled";
      set.add(std::move(filled));
      auto outline = std::make_unique<SeriesChart>();
      outline->kind = SeriesChart::Kind::Polyline;
      outline->data = std::move(data);
      outline->mapping = m;
      outline->colour = x11Colour("gray");
      outline->name = "outline";
      set.add(std::move(outline));
      if (!model_.ref.empty()) {
        auto reference = std::make_unique<SeriesChart>();
        reference->kind = SeriesChart::Kind::Polyline;
        // ref is read at each index of x, so it must hold at least as many values as x.
        reference->data.resize(model_.x.size());
        for (std::size_t i = 0; i < model_.x.size(); ++i) reference->data[i] = QPointF(model_.x[i], model_.ref[i]);
        reference->mapping = m;
        reference->style = LineStyle::Dash;
        reference->name = "reference";
        set.add(std::move(reference));
      }
    }
  }
  auto xScale = std::make_unique<Scale>();
  xScale->orientation = Scale::Orientation::Horizontal;
  xScale->origin = plot.bottomLeft().toPoint();
  xScale->length = static_cast<int>(plot.width());
  // Example: xLabels 5 gives 4 steps, each split into 3 substeps.
  xScale->steps = model_.xLabels - 1;
  xScale->substeps = 3;
  xScale->stepTick = 10;
  xScale->subTick = 5;
  xScale->side = Scale::LabelSide::LeftOrBelow;
  // The x labels run from labelLo to labelHi, which are kept apart from the curve's lo to hi
  // range.
  xScale->minimum = model_.labelLo;
  xScale->maximum = model_.labelHi;
  xScale->format = model_.xFormat;
  // No label is cut at the graph's edges: the end labels move inside it.
  xScale->labelBounds = QRectF(area_->rect());
  xScale->name = "xAxis";
  set.add(std::move(xScale));
  auto yScale = std::make_unique<Scale>();
  yScale->orientation = Scale::Orientation::Vertical;
  yScale->origin = plot.bottomLeft().toPoint();
  yScale->length = static_cast<int>(plot.height());
  yScale->steps = model_.yLabels - 1;
  yScale->substeps = 2;
  yScale->stepTick = 10;
  yScale->subTick = 5;
  yScale->side = Scale::LabelSide::LeftOrBelow;
  yScale->minimum = 0;
  // This is the same upper end that plotRect measured, so the margin fits the printed labels.
  yScale->maximum = model_.shown ? model_.top : 1;
  yScale->format = model_.yFormat;
  yScale->labelBounds = QRectF(area_->rect());
  yScale->name = "yAxis";
  set.add(std::move(yScale));
  area_->update();
}

}  // namespace pyxtar
