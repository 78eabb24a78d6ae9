/*
 * Draws a cobweb plot. CobwebsPanel sets up one vertical Scale and one thick band per source
 * column, plus a row of column labels. After drawCobwebs it also holds one polyline per chosen
 * run. layout recomputes every pixel position whenever the chart area is resized. With a
 * CobwebSelection, a left drag on an axis sets that axis's band: run lines that leave any band are
 * hidden and the band's values go to the selection, while a middle or right release opens
 * CobSelectPanel instead. SampleCobwebsController is both source and selection for sample columns:
 * it scans the sample for axis ranges, holds the per-axis bounds, and builds its panel only after
 * those ranges exist.
 */
#include "gui/plots/cobwebs.h"

#include "gui/framework/export.h"
#include "gui/framework/gadgets.h"
#include "platform/number_format.h"
#include "platform/out_of_memory.h"
#include "prep/prep_configuration.h"
#include "prep/selected_samples.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace pyxtar {

namespace {

constexpr int kLabelStrip = 24;  // room under the background for the column labels
constexpr int kEdge = 4;         // room between the first axis's labels and the background's edge

// The value labels of the axes, drawn beneath the run lines: a line that passes a label stays
// whole over it, so the labels hide none of the runs, and no line stops short beside a number
// where its end would read as a sign.
class AxisLabels : public Graphic {
 public:
  // Filled by the panel constructor once every axis Scale has been added to the chart area's
  // graphics.
  std::vector<const Scale*> scales;

  void draw(QPainter& painter) const override {
    // Every axis Scale has drawsLabels off, so its labels are drawn only here, at this graphic's
    // layer.
    if (!visible) return;
    for (const Scale* scale : scales) scale->drawLabels(painter);
  }
  QRectF boundingBox() const override {
    // Starts as an empty rect and grows by each non-empty label's box; with no labelled text it
    // stays empty.
    QRectF box;
    for (const Scale* scale : scales)
      for (const Scale::PlacedLabel& label : scale->placedLabels())
        if (!label.text.empty()) box |= label.box;
    return box;
  }
};

}  // namespace

// ---- CobwebsPanel ------------------------------------------------------------------------------

CobwebsPanel::CobwebsPanel(const PanelArgs& args, const CobwebSource& source,
                           CobwebSelection* selection, double formatThreshold, StageDirectory stage)
    : PCobwebs(args),
      source_(source),
      selection_(selection),
      formatThreshold_(formatThreshold),
      stage_(std::move(stage)) {
  setMinimumPanelSize(473, 368);
  // The close box goes through close(), which does nothing while the dialog or a save is running.
  setCloseBox([this] { close(nullptr); });
  ChartArea& area = chartArea();
  // Resize events reach eventFilter, which re-lays the plot out.
  area.installEventFilter(this);
  const int n = source_.columnCount();
  // The background sits at graphics index 0 and the value labels at index 1; drawCobwebs inserts
  // the run lines right after these two.
  background_ = addPlotBackground(area);
  // The value labels go beneath the run lines (drawCobwebs puts the lines right above them).
  AxisLabels* valueLabels = area.graphics().add(std::make_unique<AxisLabels>());
  for (int k = 0; k < n; ++k) {
    auto scale = std::make_unique<Scale>();
    scale->orientation = Scale::Orientation::Vertical;
    scale->steps = 5;
    scale->substeps = 2;
    scale->stepTick = 5;
    scale->subTick = 3;
    // Every axis has its labels on its left: the first axis's stand outside the area the run lines
    // cross, the others' beneath the lines that cross them (AxisLabels).
    scale->side = Scale::LabelSide::LeftOrBelow;
    // A tick beside a label would read as a minus sign.
    scale->ticksAwayFromLabels = true;
    // The labels are drawn by AxisLabels instead, so run lines drawn later cover them.
    scale->drawsLabels = false;
    AxisRange axis = source_.axis(k);
    scale->minimum = axis.min;
    scale->maximum = axis.max;
    // The format depends on the axis range and formatThreshold_: 0.01 for the sample plot, 0.006
    // for the output plot.
    scale->format = cobwebLabelFormat(axis, formatThreshold_);
    scales_.push_back(scale.get());
    area.graphics().add(std::move(scale));
  }
  valueLabels->scales.assign(scales_.begin(), scales_.end());
  // Bands are added after the scales so they are drawn over the axes; band k belongs to axis k.
  for (int k = 0; k < n; ++k) {
    auto band = std::make_unique<LineGraphic>();
    band->colour = x11Colour("Indian Red");
    band->width = 3;
    bands_.push_back(band.get());
    area.graphics().add(std::move(band));
  }
  auto labels = std::make_unique<Scale>();
  labels->name = "RsX";
  labels->orientation = Scale::Orientation::Horizontal;
  labels->stepTick = 0;
  labels->subTick = 0;
  // Each column name is cut to its first three characters.
  for (int k = 0; k < n; ++k) labels->labels.push_back(source_.columnName(k).substr(0, 3));
  // A lone column gets an empty second label, so the label scale always has at least two entries.
  if (labels->labels.size() == 1) labels->labels.push_back("");
  labels_ = area.graphics().add(std::move(labels));
  // The first layout also places the bands; lines_ is still empty, so no visibility pass runs yet.
  layout(true);

  if (selection_ != nullptr) {
    setHelpContext(13);
    connect(&area, &ChartArea::pressed, this, &CobwebsPanel::pressed);
    connect(&area, &ChartArea::dragged, this, [this](QPoint at, Qt::MouseButtons) { dragged(at); });
    connect(&area, &ChartArea::released, this, &CobwebsPanel::released);
  } else {
    // The output variant has no selection to save, so its save gadget is hidden.
    showGadget("BSave", false);
  }
}

CobwebsPanel::~CobwebsPanel() = default;

// The chart area minus kLabelStrip rows at the bottom, at least one row high; for example, a
// 300-row area gives a 276-row box.
QRect CobwebsPanel::backgroundBox() const {
  QRect area = chartArea().rect();
  return QRect(0, 0, area.width(), std::max(1, area.height() - kLabelStrip));
}

// Only valid after layout has filled axisX_ for k.
int CobwebsPanel::axisX(int k) const { return axisX_[k]; }

// Linear map from value to pixel row: a.max lands on top_ and a.min on top_ + length_ (bottom_).
// For example, with range 0..10, top_ 10 and length_ 200, v = 2.5 maps to 10 + 7.5·200/10 = 160.
int CobwebsPanel::pixelOf(int k, double v) const {
  AxisRange a = source_.axis(k);
  // The product exceeds the doubles for an axis as long as the largest double: then the share first.
  const double along = (a.max - v) * length_;
  const double y = top_ + (std::isfinite(along) ? along / (a.max - a.min) : (a.max - v) / (a.max - a.min) * length_);
  // A value the axis cannot place (not a number, or an infinite range) sits at the axis foot.
  if (!std::isfinite(y)) return bottom_;
  // Clamping keeps the int cast in range for values far outside the axis.
  return static_cast<int>(std::clamp(y, -1e6, 1e6));
}

// Inverse of pixelOf: top_ gives a.max and bottom_ gives a.min. Continuing the example above, y =
// 160 gives 10 − 150·10/200 = 2.5.
double CobwebsPanel::valueOf(int k, int y) const {
  AxisRange a = source_.axis(k);
  const double along = (y - top_) * (a.max - a.min);
  // When the product overflows, the range is divided by length_ first.
  return a.max - (std::isfinite(along) ? along / length_ : (a.max - a.min) / length_ * (y - top_));
}

// f is the run's distance down from the first axis's maximum, as a share of its range; each fifth
// gets one colour. For example, range 0..10 with w = 7 gives f = 0.3, which is Blue. f ≥ 0.8, and
// NaN, fall to Midnight blue.
QColor CobwebsPanel::runColour(double w, AxisRange first) {
  const float f = static_cast<float>((first.max - w) / (first.max - first.min));
  if (f < 0.2f) return x11Colour("Red");
  if (f < 0.4f) return x11Colour("Blue");
  if (f < 0.6f) return x11Colour("Green");
  if (f < 0.8f) return x11Colour("Magenta");
  return x11Colour("Midnight blue");
}

// Leaves a 10-pixel margin above and below the axes, pushes the first axis right until its
// left-most label clears kEdge, and spreads the rest evenly up to 10 pixels from the right edge.
void CobwebsPanel::layout(bool replaceBands) {
  const QRect b = backgroundBox();
  background_->rect = QRectF(b).adjusted(0.5, 0.5, -0.5, -0.5);
  const int n = source_.columnCount();
  // For example, a 276-row box gives bottom_ 266, length_ 256 and top_ 10.
  bottom_ = b.y() + b.height() - 10;
  length_ = std::max(1, b.height() - 20);
  top_ = bottom_ - length_;
  // The first axis stands far enough from the left edge for its labels.
  int first = b.x() + 10;
  if (n > 0) {
    // Axis 0 gets its origin and length before its placed labels are read, so they are measured at
    // this layout.
    scales_[0]->origin = QPoint(first, bottom_);
    scales_[0]->length = length_;
    double reach = first;
    for (const Scale::PlacedLabel& label : scales_[0]->placedLabels())
      if (!label.text.empty()) reach = std::min(reach, label.box.left());
    // With first = 10 and a label reaching left to x = −12, the shift is ceil(0 + 4 + 12) = 16, so
    // first becomes 26.
    first += std::max(0, static_cast<int>(std::ceil(b.x() + kEdge - reach)));
  }
  // Integer spacing; for example, width 473, first 26 and 5 axes give (473 − 10 − 26)/4 = 109.
  const int spacing = n > 1 ? (b.x() + b.width() - 10 - first) / (n - 1) : 0;
  axisX_.assign(static_cast<size_t>(n), 0);
  for (int k = 0; k < n; ++k) {
    axisX_[k] = first + k * spacing;
    scales_[k]->origin = QPoint(axisX_[k], bottom_);
    scales_[k]->length = length_;
  }
  labels_->origin = QPoint(first, b.y() + b.height());
  // A single axis has no span, so the label scale reaches to the right margin instead.
  labels_->length = n > 1 ? axisX_[n - 1] - axisX_[0] : b.x() + b.width() - 10 - first;
  // Every run line, shown or hidden, follows the axes.
  for (std::size_t j = 0; j < lines_.size(); ++j)
    for (int k = 0; k < n; ++k)
      lines_[j]->points[k] = QPointF(axisX_[k], pixelOf(k, source_.value(lineRuns_[j], k)));
  // eventFilter passes false during a drag, so the band being dragged is not reset from the
  // selection's bounds.
  if (replaceBands) {
    for (int k = 0; k < n; ++k) placeBand(k);
    if (!lines_.empty()) updateVisibleRuns();
  }
  chartArea().update();
}

// Without a selection the band covers the whole axis. The upper bound maps to the higher pixel
// (the smaller row).
void CobwebsPanel::placeBand(int k) {
  AxisRange a = source_.axis(k);
  double lower = selection_ != nullptr ? selection_->lowerBound(k) : a.min;
  double upper = selection_ != nullptr ? selection_->upperBound(k) : a.max;
  bands_[k]->from = QPointF(axisX_[k], pixelOf(k, upper));
  bands_[k]->to = QPointF(axisX_[k], pixelOf(k, lower));
}

// Builds the polylines for up to 100 runs chosen by thinnedRuns; lineRuns_[j] is the run behind
// lines_[j].
void CobwebsPanel::drawCobwebs() {
  const int n = source_.columnCount();
  lineRuns_ = thinnedRuns(source_.runCount(), 100);
  ChartArea& area = chartArea();
  // Run lines go over the background and the value labels, beneath the axes and the bands: the set
  // is rebuilt in drawing order.
  std::vector<std::unique_ptr<Graphic>> rest;
  while (area.graphics().size() > 2) rest.push_back(area.graphics().take(area.graphics().at(2)));
  lines_.clear();
  // Without columns, an empty range stands in for the colouring axis.
  const AxisRange first = n > 0 ? source_.axis(0) : AxisRange{};
  for (int run : lineRuns_) {
    auto line = std::make_unique<PolylineGraphic>();
    line->points.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
      line->points[k] = QPointF(axisX_[k], pixelOf(k, source_.value(run, k)));
    line->colour = runColour(n > 0 ? source_.value(run, 0) : 0, first);
    lines_.push_back(area.graphics().add(std::move(line)));
  }
  // The scales, bands and label scale go back on top of the new lines.
  for (auto& graphic : rest) area.graphics().add(std::move(graphic));
  updateVisibleRuns();
  area.update();
}

// A line stays shown only if, on every axis, its pixel row lies inside the band's pixel span, ends
// included. The comparison is in pixels, not values.
void CobwebsPanel::updateVisibleRuns() {
  const int n = source_.columnCount();
  for (PolylineGraphic* line : lines_) {
    bool inside = true;
    for (int k = 0; k < n && inside; ++k) {
      const double lo = std::min(bands_[k]->from.y(), bands_[k]->to.y());
      const double hi = std::max(bands_[k]->from.y(), bands_[k]->to.y());
      const double y = line->points[k].y();
      inside = !(y < lo || y > hi);
    }
    line->visible = inside;
  }
}

bool CobwebsPanel::eventFilter(QObject* watched, QEvent* event) {
  // Skipped before the first layout has filled axisX_.
  if (watched == &chartArea() && event->type() == QEvent::Resize && !axisX_.empty()) layout(!dragging_);
  return PCobwebs::eventFilter(watched, event);
}

// Hits within four pixels on either side of an axis, for example x 96..104 for an axis at 100.
// When axes stand closer than that, the lower index wins.
int CobwebsPanel::axisAt(int x) const {
  for (int k = 0; k < static_cast<int>(axisX_.size()); ++k)
    if (axisX_[k] - 5 < x && x < axisX_[k] + 5) return k;
  return -1;
}

// Keeps band ends on the axis.
int CobwebsPanel::clampY(int y) const { return std::clamp(y, top_, bottom_); }

void CobwebsPanel::pressed(QPoint at, Qt::MouseButton button) {
  // Ignored while the manual dialog or a save is open.
  if (button != Qt::LeftButton || busy_) return;
  const int k = axisAt(at.x());
  if (k < 0) return;
  dragging_ = true;
  draggedAxis_ = k;
  const int y = clampY(at.y());
  // The band collapses to the press point, so the drag grows it from there.
  bands_[k]->from = bands_[k]->to = QPointF(axisX_[k], y);
  chartArea().update();
}

void CobwebsPanel::dragged(QPoint at) {
  if (!dragging_) return;
  // Only the `to` end follows the mouse; `from` stays at the press.
  bands_[draggedAxis_]->to = QPointF(bands_[draggedAxis_]->to.x(), clampY(at.y()));
  chartArea().update();
}

void CobwebsPanel::released(QPoint at, Qt::MouseButton button) {
  if (button == Qt::LeftButton) {
    if (!dragging_) return;
    dragging_ = false;
    const int k = draggedAxis_;
    // Visibility is recomputed only on release, not during the drag.
    updateVisibleRuns();
    const int upperY = static_cast<int>(std::min(bands_[k]->from.y(), bands_[k]->to.y()));
    const int lowerY = static_cast<int>(std::max(bands_[k]->from.y(), bands_[k]->to.y()));
    // The smaller pixel row is the upper value; truncating to int drops any fraction of a row.
    selection_->setBounds(k, valueOf(k, upperY), valueOf(k, lowerY));
    chartArea().update();
    return;
  }
  if (button != Qt::MiddleButton && button != Qt::RightButton) return;
  if (busy_ || dragging_) return;
  const int k = axisAt(at.x());
  if (k < 0) return;
  // busy_ blocks presses, saves and closing while the modal dialog runs.
  busy_ = true;
  const int word = selection_->runManualSelection(k);
  busy_ = false;
  // Result 0 (cancel) leaves the band as it was.
  if (word == 0) return;
  // After apply or reset, the band is redrawn from the selection's bounds, as clipped there.
  placeBand(k);
  updateVisibleRuns();
  chartArea().update();
}

// Draws every graphic except the background, shifted to the chart area's position inside the
// panel.
void CobwebsPanel::drawForDump(QPainter& painter) {
  painter.save();
  painter.translate(chartArea().mapTo(this, QPoint(0, 0)));
  ChartArea& area = chartArea();
  for (std::size_t i = 0; i < area.graphics().size(); ++i)
    if (area.graphics().at(i) != background_) area.graphics().at(i)->draw(painter);
  painter.restore();
}

// Writes the whole panel's size as PostScript into the stage_ directory.
void CobwebsPanel::saveImg(QObject*) {
  dumpPostScript(
      this, [this](QPainter& painter) { drawForDump(painter); }, size(), stage_,
      "I cannot create the file");
}

void CobwebsPanel::save(QObject* gadget) {
  // The output variant has no selection and falls back to the base save.
  if (selection_ == nullptr) return PCobwebs::save(gadget);
  if (busy_) return;
  busy_ = true;
  if (std::optional<std::string> path = chooseSelectedSamplesFile(this, stage_))
    selection_->saveSelectedSamples(this, *path);
  busy_ = false;
}

// Refused while the dialog or a save is running; otherwise the result is 1.
void CobwebsPanel::close(QObject*) {
  if (busy_) return;
  setResult(1);
  hide();
}

VisualSACobwebsPanel::VisualSACobwebsPanel(const PanelArgs& args, const CobwebSource& source)
    : CobwebsPanel(args, source, nullptr, 0.006, plotsSpopStage()) {}

// ---- CobSelectPanel ----------------------------------------------------------------------------

CobSelectPanel::CobSelectPanel(const PanelArgs& args) : PCobSelect(args) {
  setCloseBox([this] { cancel(nullptr); });
}

// Stores the bounds as well as showing them, so lower() and upper() are set even after a cancel.
void CobSelectPanel::setBounds(double lower, double upper) {
  lower_ = lower;
  upper_ = upper;
  ui.NLowerBound->setValue(lower);
  ui.NUpperBound->setValue(upper);
}

void CobSelectPanel::cancel(QObject*) {
  setResult(0);
  hide();
}

// Accepts only two finite numbers with lower ≤ upper; equal bounds pass. On error the dialog stays
// open.
void CobSelectPanel::apply(QObject*) {
  std::optional<double> lower = ui.NLowerBound->number();
  std::optional<double> upper = ui.NUpperBound->number();
  if (!lower || !upper || !std::isfinite(*lower) || !std::isfinite(*upper)) {
    errorBox(this, "  Both bounds must be numbers.", "Error", Placement::Mouse);
    return;
  }
  if (*lower > *upper) {
    errorBox(this, "  Upper bound must be greater than lower bound.", "Error", Placement::Mouse);
    return;
  }
  lower_ = *lower;
  upper_ = *upper;
  setResult(1);
  hide();
}

// Result 3; the fields are not read.
void CobSelectPanel::reset(QObject*) {
  setResult(3);
  hide();
}

// ---- SampleCobwebsController -------------------------------------------------------------------

SampleCobwebsController::SampleCobwebsController(const PrepConfiguration& prep,
                                                 std::vector<std::string> names,
                                                 std::vector<int> columns, QWidget* parent)
    : prep_(prep), names_(std::move(names)), columns_(std::move(columns)) {
  // A single pass over the sample collects each chosen column's value range.
  const SampleValues& samples = prep_.getSamples();
  const int n = static_cast<int>(columns_.size());
  std::vector<RangeTracker> ranges(static_cast<size_t>(n));
  // The buffer holds at least one element, even when the sample has no columns.
  std::vector<double> line(static_cast<size_t>(std::max(1, samples.getColumnCount())));
  for (int r = 0; r < samples.getLineCount(); ++r) {
    // Stops at the first unreadable line, so the ranges cover only the lines before it.
    if (!samples.getLine(r, line.data())) break;
    for (int k = 0; k < n; ++k) ranges[k].add(lineValue(line.data(), columns_[k], samples.getColumnCount()));
  }
  for (int k = 0; k < n; ++k) {
    axes_.push_back(cobwebAxisRange(ranges[k]));
    // Bounds start at the full axis, so at first every run counts as inside.
    lower_.push_back(axes_[k].min);
    upper_.push_back(axes_[k].max);
  }
  // Built last, because the panel's constructor reads columnCount, axis and columnName through
  // *this.
  panel_ = std::make_unique<CobwebsPanel>(PanelArgs{"Cobwebs", "Cobwebs plot", std::nullopt, parent},
                                          *this, this, 0.01, plotsPrepStage());
}

SampleCobwebsController::~SampleCobwebsController() = default;

// The lines are drawn before the window is shown; the result is always 1.
int SampleCobwebsController::run() {
  panel_->moveToScreen();
  panel_->drawCobwebs();
  panel_->showModal();
  return 1;
}

int SampleCobwebsController::runCount() const { return prep_.getSamples().getLineCount(); }

// v stays 0 if getElement leaves it unset.
double SampleCobwebsController::value(int run, int k) const {
  double v = 0;
  prep_.getSamples().getElement(run, columns_[k], v);
  return v;
}

// Orders the two values and rejects an interval that misses the axis entirely; otherwise clips it
// to the axis. For example, on axis 0..10, (12, 4) becomes 4..10, and (11, 15) returns 0.
int SampleCobwebsController::setBounds(int k, double a, double b) {
  if (k < 0 || k >= columnCount()) return 0;
  const double lo = std::min(a, b), hi = std::max(a, b);
  if (lo > axes_[k].max || hi < axes_[k].min) return 0;
  lower_[k] = std::max(lo, axes_[k].min);
  upper_[k] = std::min(hi, axes_[k].max);
  return 1;
}

int SampleCobwebsController::resetBounds(int k) {
  if (k < 0 || k >= columnCount()) return 0;
  lower_[k] = axes_[k].min;
  upper_[k] = axes_[k].max;
  return 1;
}

// A cancel returns 0 and changes nothing. The word is returned even if setBounds rejects the
// applied values.
int SampleCobwebsController::runManualSelection(int k) {
  CobSelectPanel dialog(PanelArgs{"CobSelect", "Manual selection", QRect(0, 0, 224, 142), panel_.get()});
  dialog.moveToMouse();
  dialog.setBounds(lower_[k], upper_[k]);
  const int word = dialog.showModal();
  if (word == 1)
    setBounds(k, dialog.lower(), dialog.upper());
  else if (word == 3)
    resetBounds(k);
  return word;
}

// Rescans the sample and keeps the rows whose chosen columns all lie within their closed bounds.
int SampleCobwebsController::saveSelectedSamples(QWidget* window, const std::string& path) {
  const SampleValues& samples = prep_.getSamples();
  std::vector<int> rows;
  bool readable = true;
  // The scan runs inside ranOutOfMemory; a true result shows the memory box instead of writing.
  if (ranOutOfMemory([&] {
        std::vector<double> line(static_cast<size_t>(std::max(1, samples.getColumnCount())));
        const int n = columnCount();
        // The loop ends at the first unreadable line, leaving readable false.
        for (int r = 0; r < samples.getLineCount() && readable; ++r) {
          readable = samples.getLine(r, line.data()) != 0;
          bool inside = readable;
          for (int k = 0; k < n && inside; ++k) {
            const double v = lineValue(line.data(), columns_[k], samples.getColumnCount());
            inside = lower_[k] <= v && v <= upper_[k];
          }
          if (inside) rows.push_back(r);
        }
      }))
    return noMemoryToSaveRows(window, path);
  // A sample that cannot be read back is never saved in part as if it were the selection.
  if (!readable) {
    errorBox(window, "  Error writing output file\n " + path, "Write error", Placement::Mouse);
    return 0;
  }
  return writeSelectedRows(window, prep_, rows, path);
}

// Always returns 0, so callers can return it directly.
int noMemoryToSaveRows(QWidget* window, const std::string& path) {
  errorBox(window, "Not enough memory to save the sample file\n" + path, "Error", Placement::Mouse);
  return 0;
}

int writeSelectedRows(QWidget* window, const PrepConfiguration& prep, const std::vector<int>& rows,
                      const std::string& path) {
  // Repaints the window before the write starts.
  if (window != nullptr) window->update();
  std::string error, warning;
  bool outOfMemory = false;
  // Qualified so the namespace's free function is called.
  if (!pyxtar::saveSelectedSamples(prep, rows, path, error, warning, &outOfMemory)) {
    if (outOfMemory) return noMemoryToSaveRows(window, path);
    // The system's reason on a line of its own.
    errorBox(window, "  Error writing output file\n " + path + "\n" + error, "Write error",
             Placement::Mouse);
    return 0;
  }
  // A warning still counts as success, and the totals are shown after it.
  if (!warning.empty()) warningBox(window, warning, "Warning");
  informationBox(window,
                 "Total samples: " + std::to_string(prep.getSamples().getLineCount()) +
                     "\nSaved samples: " + std::to_string(rows.size()),
                 "", Placement::Screen);
  return 1;
}

}  // namespace pyxtar
