/*
 * Draws a scattergram of two value columns and, in the sample variant, lets the user drag a
 * rectangle and save the sample runs that fall inside it. pickScatterPoints thins the runs and
 * computes the axis ranges. A ScatterSource such as SampleScatterController holds these points,
 * ranges and labels, and ScatterPanel turns them into chart graphics. drawScatter has to run
 * before the first show, since only it sets the point mapping and the scale positions; after that,
 * resizes lay the plot out again through the event filter. Mouse press, drag and release edit the
 * selection rectangle, and save converts it back to value bounds and hands them to the
 * ScatterSelection.
 */
#include "gui/plots/scatter.h"

#include "gui/framework/export.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/qt_text.h"
#include "gui/plots/cobwebs.h"
#include "platform/out_of_memory.h"
#include "prep/prep_configuration.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace pyxtar {

ScatterPoints pickScatterPoints(int runs, const std::function<double(int)>& xValue,
                                const std::function<double(int)>& yValue) {
  ScatterPoints out;
  // thinnedRuns keeps at most 1000 run indices. Both the points and the ranges come from these
  // runs only, so a run left out never widens an axis.
  out.runs = thinnedRuns(runs, 1000);
  // Each tracker accumulates the extremes of one coordinate as the points are added.
  RangeTracker x, y;
  out.points.reserve(out.runs.size());
  for (int r : out.runs) {
    const double vx = xValue(r), vy = yValue(r);
    x.add(vx);
    y.add(vy);
    out.points.emplace_back(vx, vy);
  }
  out.x = scatterAxisRange(x);
  out.y = scatterAxisRange(y);
  return out;
}

// ---- ScatterPanel ------------------------------------------------------------------------------

ScatterPanel::ScatterPanel(const PanelArgs& args, const ScatterSource& source,
                           ScatterSelection* selection, StageDirectory stage)
    : PScatter(args), source_(source), selection_(selection), stage_(std::move(stage)) {
  setMinimumPanelSize(506, 372);
  // The close box goes through close(), which is refused while a save is running.
  setCloseBox([this] { close(nullptr); });
  ChartArea& area = chartArea();
  // Resize events of the chart area reach eventFilter, which lays the plot out again.
  area.installEventFilter(this);
  background_ = addPlotBackground(area);
  auto points = std::make_unique<SeriesChart>();
  points->name = "SpSamples";
  points->kind = SeriesChart::Kind::Scatter;
  points->marker = MarkerShape::FilledCircle;
  points->markerSize = 2;
  points->colour = x11Colour("Medium Blue");
  // The points are copied from the source once, so later changes to the source's vector do not
  // reach the chart.
  for (QPointF p : source_.points()) points->data.push_back(p);
  points_ = area.graphics().add(std::move(points));
  auto x = std::make_unique<Scale>();
  x->name = "RsX";
  x->orientation = Scale::Orientation::Horizontal;
  x->side = Scale::LabelSide::LeftOrBelow;
  x->substeps = 2;
  x->labels = source_.xLabels();
  x->givenValues = true;
  xScale_ = area.graphics().add(std::move(x));
  auto y = std::make_unique<Scale>();
  y->name = "RsY";
  y->orientation = Scale::Orientation::Vertical;
  y->side = Scale::LabelSide::LeftOrBelow;
  y->substeps = 2;
  y->labels = source_.yLabels();
  y->givenValues = true;
  yScale_ = area.graphics().add(std::move(y));
  auto rectangle = std::make_unique<RectGraphic>();
  rectangle->name = "RSelected";
  rectangle->colour = x11Colour("Indian Red");
  // The rectangle stays hidden until the first press inside the chart box.
  rectangle->visible = false;
  selected_ = area.graphics().add(std::move(rectangle));
  setLabel("MlFirstVar", "");
  setLabel("MlSecondVar", "");
  // Save stays disabled until a rectangle has been started.
  setSensitive("BSave", false);
  // Only a panel with a selection handles the mouse and offers help context 14; the output variant
  // hides Save instead.
  if (selection_ != nullptr) {
    setHelpContext(14);
    connect(&area, &ChartArea::pressed, this, &ScatterPanel::pressed);
    // The lambda drops the buttons argument, because dragged only needs the position.
    connect(&area, &ChartArea::dragged, this, [this](QPoint at, Qt::MouseButtons) { dragged(at); });
    connect(&area, &ChartArea::released, this, &ScatterPanel::released);
  } else {
    showGadget("BSave", false);
  }
}

ScatterPanel::~ScatterPanel() = default;

void ScatterPanel::setVariableNames(const std::string& x, const std::string& y) {
  setLabel("MlFirstVar", x);
  setLabel("MlSecondVar", y);
}

QRect ScatterPanel::backgroundBox() const {
  QRect area = chartArea().rect();
  // Room for the labels of the vertical scale on the left (the widest of them whole) and of the
  // horizontal one below.
  const int left = std::max(62, static_cast<int>(std::ceil(yScale_->widestLabel())) + 4);
  // Width and height never drop below 20 pixels. A 60-pixel-high area gives max(20, 60 - 8 - 26) =
  // 26.
  return QRect(left, 8, std::max(20, area.width() - left - 24), std::max(20, area.height() - 8 - 26));
}

void ScatterPanel::drawScatter(QRect) {
  const QRect b = backgroundBox();
  background_->rect = QRectF(b).adjusted(0.5, 0.5, -0.5, -0.5);
  // Leaves a 5-pixel margin inside the box. The origin is the lower-left corner moved in by 5, and
  // each scale is 10 pixels shorter than its box side.
  const QPoint origin(b.x() + 5, b.y() + b.height() - 5);
  const int lengthX = b.width() - 10, lengthY = b.height() - 10;
  xScale_->origin = origin;
  xScale_->length = lengthX;
  yScale_->origin = origin;
  yScale_->length = lengthY;
  // No label is cut at the area's edges: the end labels move inside it.
  xScale_->labelBounds = QRectF(chartArea().rect());
  yScale_->labelBounds = QRectF(chartArea().rect());
  // The points lie where the scales put their values: axis minimum at the origin, maximum at the
  // far end of each scale.
  const AxisRange x = source_.xAxis(), y = source_.yAxis();
  ValueMapping& m = points_->mapping;
  m.fitX(x.min, x.max, origin.x(), origin.x() + lengthX);
  // The y range maps upwards, with y.min at origin.y() and y.max lengthY pixels above, because
  // screen y grows downwards.
  m.fitY(y.min, y.max, origin.y(), origin.y() - lengthY);
  // Resizes lay the plot out again from here on; before the first layout they are ignored.
  laidOut_ = true;
  chartArea().update();
}

bool ScatterPanel::eventFilter(QObject* watched, QEvent* event) {
  // The event is passed on in every case, so the base filter still sees it.
  if (watched == &chartArea() && event->type() == QEvent::Resize && laidOut_) relayout();
  return PScatter::eventFilter(watched, event);
}

void ScatterPanel::relayout() {
  drawScatter();
  // A rectangle that no longer covers any of the chart cannot be saved.
  if (selected_->visible && !dragging_ && selectedValues().xLow >= selectedValues().xHigh)
    setSensitive("BSave", false);
}

QRectF ScatterPanel::spanned(QPointF to) const {
  const QRectF c = chartBox();
  // The far corner is clamped to the chart box. The anchor is already inside, since a press only
  // starts a rectangle there.
  to.setX(std::clamp(to.x(), c.left(), c.right()));
  to.setY(std::clamp(to.y(), c.top(), c.bottom()));
  // normalized() gives a positive width and height whichever way the drag went.
  return QRectF(anchor_, to).normalized();
}

void ScatterPanel::pressed(QPoint at, Qt::MouseButton button) {
  // Ignored during a save, so the rectangle being saved cannot change.
  if (button != Qt::LeftButton || busy_) return;
  const QRectF c = chartBox();
  // A press outside the chart box starts nothing and leaves any earlier rectangle as it was.
  if (at.x() < c.left() || at.x() > c.right() || at.y() < c.top() || at.y() > c.bottom()) return;
  dragging_ = true;
  anchor_ = at;
  selected_->rect = QRectF(anchor_, QSizeF(0, 0));
  selected_->visible = true;
  // Save is enabled at once; the release turns it off again if the rectangle stays too small.
  setSensitive("BSave", true);
  chartArea().update();
}

void ScatterPanel::dragged(QPoint at) {
  if (!dragging_) return;
  selected_->rect = spanned(at);
  chartArea().update();
}

void ScatterPanel::released(QPoint at, Qt::MouseButton button) {
  if (button != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  selected_->rect = spanned(at);
  const QRectF r = selected_->rect;
  // A rectangle under 2 pixels both ways, or with no width or no height, counts as a click. For
  // example, 1 by 1 or 0 by 50 disables Save, while 1 by 50 keeps it enabled.
  if ((r.width() < 2 && r.height() < 2) || r.width() <= 0 || r.height() <= 0)
    setSensitive("BSave", false);
  chartArea().update();
}

ValueRectangle ScatterPanel::selectedValues() const {
  const QRectF c = chartBox();
  const QRectF r = selected_->rect.intersected(c);
  const AxisRange x = source_.xAxis(), y = source_.yAxis();
  ValueRectangle v;
  // An empty intersection yields a zero-size value rectangle at the axis minima.
  if (r.isEmpty()) {
    v.xLow = v.xHigh = x.min;
    v.yLow = v.yHigh = y.min;
    return v;
  }
  // Maps pixels linearly to values across the chart box. For x from 0 to 10 over a 200-pixel box,
  // a left edge 50 pixels in gives xLow 2.5.
  v.xLow = x.min + (x.max - x.min) * (r.left() - c.left()) / c.width();
  v.xHigh = x.min + (x.max - x.min) * (r.left() + r.width() - c.left()) / c.width();
  // Pixel y grows downwards, so the rectangle's bottom edge gives yLow and its top edge gives
  // yHigh.
  v.yLow = y.min + (y.max - y.min) * (c.top() + c.height() - r.top() - r.height()) / c.height();
  v.yHigh = y.min + (y.max - y.min) * (c.top() + c.height() - r.top()) / c.height();
  return v;
}

void ScatterPanel::drawForDump(QPainter& painter) {
  painter.save();
  // Chart graphics draw in chart-area coordinates, so the painter is moved to where the area sits
  // inside the panel.
  painter.translate(chartArea().mapTo(this, QPoint(0, 0)));
  // Only the two scales and the points are dumped; the background and the selection rectangle are
  // left out of the picture.
  for (const Graphic* g : {static_cast<const Graphic*>(xScale_), static_cast<const Graphic*>(yScale_),
                           static_cast<const Graphic*>(points_)})
    g->draw(painter);
  painter.restore();
  for (const char* name : {"MlFirstVar", "MlSecondVar"}) {
    auto* label = gadget<QLabel>(name);
    // A label that is not present on this form is skipped.
    if (label == nullptr) continue;
    painter.save();
    painter.setPen(Qt::black);
    painter.setFont(label->font());
    QRect box(label->mapTo(this, QPoint(0, 0)), label->size());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, label->text());
    painter.restore();
  }
}

void ScatterPanel::saveImg(QObject*) {
  dumpPostScript(
      this, [this](QPainter& painter) { drawForDump(painter); }, size(), stage_,
      "I cannot create the file");
}

void ScatterPanel::close(QObject*) {
  // Refused while a save runs, since the save is still using this panel.
  if (busy_) return;
  setResult(1);
  hide();
}

void ScatterPanel::save(QObject* gadget) {
  // The output variant has no selection and falls back to the base save handler.
  if (selection_ == nullptr) return PScatter::save(gadget);
  if (busy_) return;
  // busy_ blocks presses, close and a second save while the file dialog and the writer run. It is
  // reset whether or not a file was chosen.
  busy_ = true;
  if (std::optional<std::string> path = chooseSelectedSamplesFile(this, stage_))
    selection_->saveSelected(this, selectedValues(), *path);
  busy_ = false;
}

// ---- VisualSAScatterPanel ----------------------------------------------------------------------

VisualSAScatterPanel::VisualSAScatterPanel(const PanelArgs& args, const ScatterSource& source)
    : ScatterPanel(args, source, nullptr, plotsSpopStage()) {}

void VisualSAScatterPanel::showScatter() {
  // Must be called before showModal. This is the panel's first layout, and it also enables
  // relayout on resize.
  moveToScreen();
  drawScatter();
}

// ---- SampleScatterController -------------------------------------------------------------------

SampleScatterController::SampleScatterController(const PrepConfiguration& prep, int xColumn,
                                                 int yColumn, QWidget* parent)
    : prep_(prep), xColumn_(xColumn), yColumn_(yColumn) {
  const SampleValues& samples = prep_.getSamples();
  // element(c) gives a reader for column c. It captures the sample by reference, so the readers
  // are used only within this constructor.
  auto element = [&samples](int column) {
    return [&samples, column](int run) {
      double v = 0;
      samples.getElement(run, column, v);
      return v;
    };
  };
  ScatterPoints picked = pickScatterPoints(samples.getLineCount(), element(xColumn_), element(yColumn_));
  // picked_ keeps the sample run each point came from, in the same order as points_.
  picked_ = std::move(picked.runs);
  points_ = std::move(picked.points);
  x_ = picked.x;
  y_ = picked.y;
  panel_ = std::make_unique<ScatterPanel>(
      PanelArgs{"Scattergram", "Scattergram", QRect(0, 0, 506, 372), parent}, *this, this, plotsPrepStage());
}

SampleScatterController::~SampleScatterController() = default;

std::vector<std::string> SampleScatterController::xLabels() const {
  return scatterLabels(x_, scatterLabelFormat(x_, "%7.3g").c_str());
}

std::vector<std::string> SampleScatterController::yLabels() const {
  return scatterLabels(y_, scatterLabelFormat(y_, "%7.3g").c_str());
}

void SampleScatterController::setVariableNames(const std::string& x, const std::string& y) {
  panel_->setVariableNames(x, y);
}

int SampleScatterController::run() {
  // The plot is laid out before the modal loop, so the first paint already has the mapping.
  panel_->drawScatter();
  panel_->showModal();
  // The modal result is not passed on; 1 is returned however the window was closed.
  return 1;
}

int SampleScatterController::saveSelected(QWidget* window, const ValueRectangle& bounds,
                                          const std::string& path) {
  const SampleValues& samples = prep_.getSamples();
  std::vector<int> rows;
  bool readable = true;
  // The scan runs under ranOutOfMemory, so an allocation failure in the buffer or in rows becomes
  // a message for this path.
  if (ranOutOfMemory([&] {
        std::vector<double> line(static_cast<size_t>(std::max(1, samples.getColumnCount())));
        const int width = samples.getColumnCount();
        // Every sample run is tested, not only the plotted thousand, and the loop stops at the
        // first line that cannot be read.
        for (int r = 0; r < samples.getLineCount() && readable; ++r) {
          readable = samples.getLine(r, line.data()) != 0;
          if (readable &&
              bounds.holds(lineValue(line.data(), xColumn_, width), lineValue(line.data(), yColumn_, width)))
            rows.push_back(r);
        }
      }))
    return noMemoryToSaveRows(window, path);
  // A sample that cannot be read back is never saved in part as if it were the selection.
  if (!readable) {
    errorBox(window, "  Error writing output file\n " + path, "Write error", Placement::Mouse);
    return 0;
  }
  // rows holds sample indices in ascending order, taken from prep_'s sample.
  return writeSelectedRows(window, prep_, rows, path);
}

}  // namespace pyxtar
