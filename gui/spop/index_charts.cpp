/*
 * Provides the drawing and table helpers shared by the sensitivity result windows. Values pass
 * through the range and number-format helpers and then go one of two ways. One way is a sheet:
 * SheetGrid cells copied into a Matrix, whose tooltips carry the reason a value is missing. The
 * other is an IndexGraph, which keeps two scales, a dashed zero line and a marker chart and a line
 * chart per series in its page's graphic set, and maps values to pixels from the scales' geometry.
 * The legend, pie and printable-copy helpers choose colours and marker shapes by position through
 * the same seriesColour and chartSeriesStyle calls as the graph. An IndexGraph needs build after
 * its values change and layout after its page's size changes.
 */
#include "gui/spop/index_charts.h"

#include "gui/framework/export.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/qt_text.h"
#include "platform/number_format.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QHeaderView>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pyxtar {

// ---- range and number formats ------------------------------------------------------------------

namespace {
// The smallest and largest finite value; false when there is none.
bool finiteBounds(const std::vector<double>& values, double& smallest, double& largest) {
  largest = -1e308;
  smallest = 1e308;
  bool any = false;
  for (double v : values) {
    // NaN and infinities are skipped, so a series holding only NaN counts as having no bounds.
    if (!std::isfinite(v)) continue;
    any = true;
    largest = std::max(largest, v);
    smallest = std::min(smallest, v);
  }
  return any;
}
}  // namespace

IndexRange indexRange(const std::vector<double>& values, NegativeMinimum rule) {
  double smallest = 0, largest = 0;
  // No finite value at all: the unit range.
  if (!finiteBounds(values, smallest, largest)) return {0.0, 1.0};
  if (largest == smallest) {
    // E.g. every value 0.5: margin 0.05, range 0.45 to 0.55; every value 0: -0.1 to 0.1.
    const double margin = smallest == 0 ? 0.1 : 0.1 * std::fabs(smallest);
    return {smallest - margin, largest + margin};
  }
  // Worked case smallest 0.2, largest 0.8: a = 0.88, b = 0.18, upper = 0.95, lower = 0.18 - 0.077
  // = 0.103, which holds both values and is returned.
  const double a = 1.1 * largest;
  const double b = smallest - 0.1 * smallest;
  const double upper = a + 0.1 * (a - b);
  const double lower = b - 0.1 * (upper - b);
  const bool formulaAllowed = rule == NegativeMinimum::Formula || smallest >= 0;
  // The formula range is rejected when it fails to hold the values, as for a negative largest
  // value where 1.1 times it lies below it, and, under the other rule, whenever a value is
  // negative.
  if (formulaAllowed && lower < upper && lower <= smallest && upper >= largest) return {lower, upper};
  const double span = largest - smallest;
  // Fallback of a tenth of the span on each side: values from -0.2 to 0.8 give -0.3 to 0.9.
  return {smallest - 0.1 * span, largest + 0.1 * span};
}

IndexRange exactRange(const std::vector<double>& values) {
  double smallest = 0, largest = 0;
  // An empty or flat set would give a zero span, so it gets the widened range instead.
  if (!finiteBounds(values, smallest, largest) || largest == smallest)
    return indexRange(values, NegativeMinimum::Formula);
  return {smallest, largest};
}

const char* rangeLabelFormat(const IndexRange& range, const char* fixed, const char* other) {
  if (other == nullptr) return fixed;
  const double span = range.maximum - range.minimum;
  // With no second format, the fixed one serves every span.
  return span >= 0.001 && span < 1000 ? fixed : other;
}

std::string indexText(double value, const char* fixed, const char* other) {
  if (std::isnan(value)) return kIndexNotAvailableText;
  // Zero and negative values lie outside the fixed band and take the other format.
  return formatNumber(value >= 0.001 && value < 1000 ? fixed : other, value);
}

// ---- sheets ------------------------------------------------------------------------------------

void fillSheet(Matrix& sheet, const SheetGrid& grid) {
  const int rows = static_cast<int>(grid.size());
  int columns = 0;
  for (const auto& row : grid) columns = std::max(columns, static_cast<int>(row.size()));
  // Matrix calls take the column first, QTableWidget::item the row first. The longest row sets the
  // column count; cells past the end of shorter rows are left as reinitialize leaves them.
  sheet.reinitialize(columns, rows);
  for (int r = 0; r < rows; ++r) {
    const auto& row = grid[static_cast<std::size_t>(r)];
    for (int c = 0; c < static_cast<int>(row.size()); ++c) {
      const SheetCell& cell = row[static_cast<std::size_t>(c)];
      sheet.setFilledLabel(c, r, cell.text, x11Colour(cell.background));
      sheet.setCellColours(c, r, x11Colour(cell.background), x11Colour(cell.foreground));
      sheet.setCellEditable(c, r, false);
      sheet.setCellAlignment(c, r, cell.alignment);
      // The tooltip is where notAvailableNotes later finds why a value is missing.
      if (!cell.toolTip.empty())
        if (QTableWidgetItem* item = sheet.item(r, c)) item->setToolTip(toQString(cell.toolTip));
    }
  }
  sheet.resizeColumnsToContents();
  // Each column gets its content width plus 8, and never less than 90 pixels.
  for (int c = 0; c < columns; ++c) sheet.setColumnWidth(c, std::max(sheet.columnWidth(c) + 8, 90));
}

SheetCell indexValueCell(double value, const char* fixed, const char* background, const std::string& missingReason) {
  SheetCell cell;
  // Values outside 0.001 to 1000 print as %7.3g.
  cell.text = indexText(value, fixed, "%7.3g");
  cell.background = background;
  if (std::isnan(value)) cell.toolTip = missingReason;
  return cell;
}

std::string notAvailableNotes(const std::vector<const Matrix*>& sheets) {
  std::vector<std::string> lines;
  for (const Matrix* sheet : sheets) {
    // Row 0 and column 0 hold titles, so the scan starts at 1; a reason is any non-empty tooltip
    // in the body.
    for (int c = 1; c < sheet->columns(); ++c) {
      std::vector<std::pair<std::string, std::string>> reasons;  // reason, row titles
      for (int r = 1; r < sheet->rows(); ++r) {
        const QTableWidgetItem* item = sheet->item(r, c);
        const std::string reason = item != nullptr ? toStdString(item->toolTip()) : std::string();
        if (reason.empty()) continue;
        // Rows sharing a reason within one column gather into one line such as "S1 of x1, x3:
        // reason"; the same line coming from another sheet is kept only once.
        auto found = std::find_if(reasons.begin(), reasons.end(), [&](const auto& p) { return p.first == reason; });
        if (found == reasons.end())
          reasons.emplace_back(reason, sheet->cellText(0, r));
        else
          found->second += ", " + sheet->cellText(0, r);
      }
      for (const auto& [reason, rows] : reasons) {
        const std::string line = sheet->cellText(c, 0) + " of " + rows + ": " + reason + "\n";
        if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
      }
    }
  }
  if (lines.empty()) return {};
  // Empty when no cell carries a reason; otherwise a blank line, the not-available title and one
  // line per reason.
  std::string notes = std::string("\n") + kIndexNotAvailableText + ":\n";
  for (const std::string& line : lines) notes += line;
  return notes;
}

SheetCell sheetHeaderCell(const std::string& text, bool stochastic) {
  SheetCell cell;
  cell.text = text;
  // Stochastic entries are red on white; the others are black on gray.
  cell.background = stochastic ? "white" : "gray";
  cell.foreground = stochastic ? "red" : "black";
  return cell;
}

SheetCell sheetTypeCell(int type, bool firstColumn, const char* excludedText) {
  SheetCell cell;
  cell.background = "gray";
  cell.text = " ";
  // Only the first output column names the type; other columns and other type codes show a blank
  // gray cell.
  if (firstColumn) {
    if (type == 0)
      cell.text = "Constant";
    else if (type == 1)
      cell.text = "Related factor";
    else if (type == 2)
      cell.text = excludedText;
  }
  return cell;
}

// ---- index graph -------------------------------------------------------------------------------

QColor seriesColour(bool paletteA, int position) {
  // Both palettes repeat every ten positions, so position 12 takes the colour of position 2.
  return paletteA ? chartColorA(position % 10) : chartColorB(position % 10);
}

QRect boxInPage(const QWidget* widget, const QWidget* page) {
  // A null widget or page gives an empty rectangle; mapTo requires page to be an ancestor of
  // widget.
  if (widget == nullptr || page == nullptr) return {};
  return QRect(widget->mapTo(page, QPoint(0, 0)), widget->size());
}

IndexGraph::IndexGraph(ChartArea* page, QWidget* xPlaceholder, QWidget* yPlaceholder, Matrix* legend,
                       IndexGraphStyle style)
    : page_(page), xPlace_(xPlaceholder), yPlace_(yPlaceholder), legend_(legend), style_(style) {
  // The page's graphic set owns both scales; the graph keeps only pointers and removes the scales
  // in its destructor.
  auto x = std::make_unique<Scale>();
  x->name = xPlace_ ? xPlace_->objectName().toStdString() : "RsX";
  x->orientation = Scale::Orientation::Horizontal;
  x->labels = {"", ""};
  auto y = std::make_unique<Scale>();
  y->name = yPlace_ ? yPlace_->objectName().toStdString() : "RsY";
  y->orientation = Scale::Orientation::Vertical;
  y->labels = {"", ""};
  xScale_ = page_->graphics().add(std::move(x));
  yScale_ = page_->graphics().add(std::move(y));
  placeAxes();
}

IndexGraph::~IndexGraph() {
  // Series and zero line are removed first, then the scales, so nothing of the graph stays on the
  // page.
  clear();
  if (page_) {
    page_->graphics().remove(xScale_);
    page_->graphics().remove(yScale_);
  }
}

void IndexGraph::setOutputLabels(const std::vector<std::string>& names) {
  // An empty label at each end keeps the first and last outputs off the axis ends: 3 outputs give
  // 5 labels and 4 steps.
  std::vector<std::string> labels{""};
  labels.insert(labels.end(), names.begin(), names.end());
  labels.push_back("");
  xScale_->labels = labels;
  xScale_->steps = static_cast<int>(labels.size()) - 1;
}

int IndexGraph::step() const {
  const int count = static_cast<int>(xScale_->labels.size());
  // E.g. a length of 400 with 5 labels gives 100 pixels per step.
  return count > 1 ? xScale_->length / (count - 1) : xScale_->length;
}

ValueMapping IndexGraph::mapping() const {
  const int s = step();
  ValueMapping m;
  // Value index 0 sits one step right of the origin, under the first non-empty label.
  m.ox = xScale_->origin.x() + s;
  m.fx = s;
  // The values lie where the vertical scale puts them: its minimum at the origin, its maximum at
  // its top.
  const double span = range_.maximum - range_.minimum;
  if (span > 0) {
    m.fitY(range_.minimum, range_.maximum, yScale_->origin.y(), yScale_->origin.y() - yScale_->length);
  } else {
    // A zero span puts every value at the origin's height.
    m.oy = yScale_->origin.y();
    m.fy = 0;
  }
  return m;
}

void IndexGraph::placeAxes() {
  // The layout is activated first so that the placeholders' geometry is current when it is read.
  if (page_ && page_->layout()) page_->layout()->activate();
  // Axis origin: the horizontal placeholder's top-left corner; the axes end short of the legend.
  const QRect xBox = boxInPage(xPlace_, page_);
  QPoint origin = xBox.topLeft();
  // The values' labels stand whole on the page: a wide one moves the axes right.
  const int room = static_cast<int>(std::ceil(yScale_->widestLabel())) + yScale_->stepTick + 4;
  // E.g. labels 30 wide and a 5-pixel tick need 39 pixels, so a placeholder at x = 20 moves the
  // origin to 39.
  if (origin.x() < room) origin.setX(room);
  xScale_->origin = origin;
  yScale_->origin = origin;
  // The output names wrap within the room of the horizontal placeholder; no label leaves the page.
  xScale_->labelBounds = QRectF(0, 0, page_->width(), xBox.bottom() + 1);
  yScale_->labelBounds = QRectF(0, 0, page_->width(), page_->height());
  if (legend_ != nullptr) {
    const QRect legendBox = boxInPage(legend_, page_);
    // Both lengths stay at least 1 pixel however small the page is.
    xScale_->length = std::max(1, legendBox.left() - origin.x() - style_.axisGap);
    const int top = topBound_ != nullptr ? boxInPage(topBound_, page_).top() : legendBox.top();
    // When topBound_ is set, its top edge replaces the legend's top as the limit; the axis ends 10
    // pixels short of that limit.
    yScale_->length = std::max(1, origin.y() - top - 10);
  } else {
    const QRect yBox = boxInPage(yPlace_, page_);
    xScale_->length = std::max(1, xBox.right() + 1 - origin.x());
    yScale_->length = std::max(1, origin.y() - yBox.top());
  }
}

void IndexGraph::placeSeries() {
  const int x0 = xScale_->origin.x();
  if (zeroLine_ != nullptr) {
    // The dashed zero line is shown only when the range straddles 0; otherwise it shrinks to a
    // point at the origin.
    if (range_.minimum < 0 && range_.maximum > 0) {
      const double yz = mapping().toPixel(0, 0).y();
      zeroLine_->from = QPointF(x0, yz);
      zeroLine_->to = QPointF(x0 + xScale_->length, yz);
    } else {
      zeroLine_->from = zeroLine_->to = QPointF(xScale_->origin);
    }
  }
  const ValueMapping m = mapping();
  // Every chart receives the mapping of the current axes, so this has to follow placeAxes.
  for (SeriesChart* chart : markers_) chart->mapping = m;
  for (SeriesChart* chart : lines_) chart->mapping = m;
}

void IndexGraph::build(const std::vector<std::vector<double>>& series,
                       const std::vector<std::vector<bool>>& crosses) {
  // Everything from the previous build leaves the page first.
  clear();
  placeAxes();
  std::vector<double> all;
  for (const auto& values : series) all.insert(all.end(), values.begin(), values.end());
  // A style's own range function takes precedence; otherwise widen chooses indexRange over
  // exactRange.
  range_ = style_.range ? style_.range(all) : style_.widen ? indexRange(all, style_.rule) : exactRange(all);

  auto zero = std::make_unique<LineGraphic>(QPointF(xScale_->origin), QPointF(xScale_->origin), Qt::black,
                                            LineStyle::Dash);
  zero->name = "zeroLine";
  zeroLine_ = page_->graphics().add(std::move(zero));

  // Five labels over four steps; placeAxes runs again because the widest new label may move the
  // origin.
  yScale_->labels = stepLabels(range_.minimum, range_.maximum, 4,
                               rangeLabelFormat(range_, style_.labelFormat, style_.otherLabelFormat));
  yScale_->givenValues = true;
  yScale_->steps = 4;
  placeAxes();

  const int n = static_cast<int>(series.size());
  markers_.assign(static_cast<std::size_t>(n), nullptr);
  lines_.assign(static_cast<std::size_t>(n), nullptr);
  for (int k = 0; k < n; ++k) {
    // addLastFirst reverses only the order in which charts are added to the graphic set; markers_
    // and lines_ stay indexed by series.
    const int p = style_.addLastFirst ? n - 1 - k : k;
    // looks_ can give a series a different position, and that position picks its marker (one of 9)
    // and its colour (one of 10).
    const int position = p < static_cast<int>(looks_.size()) ? looks_[static_cast<std::size_t>(p)] : p;
    const SeriesStyle look = chartSeriesStyle(position % 9);
    const QColor colour = seriesColour(style_.paletteA, position);
    const std::vector<double>& values = series[static_cast<std::size_t>(p)];

    auto marker = std::make_unique<SeriesChart>();
    marker->kind = SeriesChart::Kind::Scatter;
    marker->setSeries(values);
    marker->colour = colour;
    marker->marker = look.marker;
    marker->markerSize = 5;
    if (p < static_cast<int>(crosses.size())) {
      const auto& flags = crosses[static_cast<std::size_t>(p)];
      marker->marks.resize(values.size());
      // A flagged point gets a black cross beside its marker; flags beyond the series' values are
      // ignored.
      for (std::size_t q = 0; q < values.size() && q < flags.size(); ++q)
        if (flags[q]) marker->marks[q] = SeriesChart::PointMark{MarkerShape::Cross, 6, QPointF(-6, -5), Qt::black};
    }
    auto line = std::make_unique<SeriesChart>();
    line->kind = SeriesChart::Kind::Polyline;
    line->setSeries(values);
    line->colour = colour;
    line->style = look.lineStyle;
    markers_[static_cast<std::size_t>(p)] = page_->graphics().add(std::move(marker));
    lines_[static_cast<std::size_t>(p)] = page_->graphics().add(std::move(line));
  }
  // Values that could not be computed (not a number) are not drawn: a series breaks around them.
  placeSeries();
  page_->update();
}

void IndexGraph::clear() {
  // Without a page there is nothing to remove.
  if (page_ == nullptr) return;
  for (SeriesChart* chart : markers_) page_->graphics().remove(chart);
  for (SeriesChart* chart : lines_) page_->graphics().remove(chart);
  markers_.clear();
  lines_.clear();
  if (zeroLine_ != nullptr) page_->graphics().remove(zeroLine_);
  zeroLine_ = nullptr;
}

void IndexGraph::fillLegend(const std::vector<std::string>& names) {
  if (legend_ == nullptr) return;
  // The names are kept for addPrintableCopy.
  legendNames_ = names;
  fillSeriesLegend(*legend_, names, style_.paletteA);
}

namespace {

// Draws the names of a legend's name column shortened together to the column's width: the view
// would cut each name alone at its end, so that names differing there would read alike.
class LegendNameDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // All names of the column are read and shortened together; the result is cached in the mutable
  // members and recomputed only when the names, the room or the font change.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QAbstractItemModel* model = index.model();
    if (model == nullptr) return;
    std::vector<std::string> names;
    for (int row = 0; row < model->rowCount(); ++row)
      names.push_back(model->index(row, index.column()).data(Qt::DisplayRole).toString().toStdString());
    const QStyle* style = option->widget != nullptr ? option->widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
    // The room is the cell width less the style's focus margin plus one on each side, less one
    // more pixel.
    const double room = option->rect.width() - 2 * margin - 1;
    if (names != names_ || room != room_ || option->font != font_) {
      names_ = names;
      room_ = room;
      font_ = option->font;
      shown_ = distinctShortNames(names, room, QFontMetricsF(option->font));
    }
    // A row beyond the cached names keeps the text the base class set.
    if (index.row() >= 0 && index.row() < static_cast<int>(shown_.size()))
      option->text = toQString(shown_[static_cast<std::size_t>(index.row())]);
  }

 private:
  mutable std::vector<std::string> names_;
  mutable double room_ = -1;
  mutable QFont font_;
  mutable std::vector<std::string> shown_;
};

}  // namespace

void fillSeriesLegend(Matrix& legend, const std::vector<std::string>& names, bool paletteA, int columns,
                      int extraRows) {
  // The delegate is installed once, and later refills find it already in place; its parent is the
  // legend, which deletes it.
  if (dynamic_cast<LegendNameDelegate*>(legend.itemDelegateForColumn(1)) == nullptr)
    legend.setItemDelegateForColumn(1, new LegendNameDelegate(&legend));
  const int n = static_cast<int>(names.size());
  // At least two columns, markers in column 0 and names in column 1; extraRows adds empty rows
  // below the names.
  legend.reinitialize(std::max(columns, 2), n + std::max(extraRows, 0));
  legend.verticalHeader()->setMinimumSectionSize(1);
  legend.horizontalHeader()->setMinimumSectionSize(1);
  const QFontMetrics metrics(legend.font());
  int widest = 0;
  legend.setShowGrid(false);
  for (int r = 0; r < legend.rows(); ++r) legend.setRowHeight(r, 16);
  for (int p = n - 1; p >= 0; --p) {
    legend.setLabel(1, p, names[static_cast<std::size_t>(p)]);
    legend.setCellEditable(1, p, false);
    legend.setCellAlignment(1, p, Qt::AlignLeft | Qt::AlignVCenter);
    // A name cut short by a narrow legend shows whole as the tooltip of its cell.
    if (QTableWidgetItem* cell = legend.item(p, 1)) cell->setToolTip(toQString(names[static_cast<std::size_t>(p)]));
    widest = std::max(widest, metrics.horizontalAdvance(toQString(names[static_cast<std::size_t>(p)])));
  }
  // 20 wide: the cell's own margin would cut a marker off in 14 pixels.
  legend.setColumnWidth(0, 20);
  // Ten times the widest name, as the legend has always been sized; never wider than the legend.
  legend.setColumnWidth(1, std::min(10 * widest, std::max(40, legend.viewport()->width() - 24)));
  legend.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Columns past the name column shrink to one pixel.
  for (int c = 2; c < columns; ++c) legend.setColumnWidth(c, 1);
  // The marker in the middle of a 14 x 16 picture (further out it would be cut off).
  for (int p = 0; p < n; ++p) {
    // Series p gets the marker shape and colour of position p.
    setMatrixMarker(legend, 0, p, chartSeriesStyle(p % 9).marker, 5, seriesColour(paletteA, p), QPoint(7, 8));
    legend.setCellAlignment(0, p, Qt::AlignLeft | Qt::AlignVCenter);
  }
  legend.update();
}

void IndexGraph::clearLegend() {
  // With the names cleared, addLegendCopy leaves the legend out of a printable copy.
  legendNames_.clear();
  if (legend_ != nullptr) legend_->reinitialize(1, 1);
}

void IndexGraph::layout() {
  // For a resized page: the axes first, then the series' mapping derived from them.
  placeAxes();
  placeSeries();
  page_->update();
}

void IndexGraph::addPrintableCopy(GraphicSet& set) const {
  set.add(std::make_unique<Scale>(*xScale_));
  set.add(std::make_unique<Scale>(*yScale_));
  if (legend_ != nullptr) addLegendCopy(set, *legend_, page_, legendNames_, style_.paletteA);
  for (const SeriesChart* chart : markers_) {
    auto copy = std::make_unique<SeriesChart>(*chart);
    // Printed markers are one size smaller than on screen, 4 against 5.
    copy->markerSize = 4;
    set.add(std::move(copy));
  }
  for (const SeriesChart* chart : lines_) set.add(std::make_unique<SeriesChart>(*chart));
}

void addLegendCopy(GraphicSet& set, const Matrix& legend, const QWidget* page, const std::vector<std::string>& names,
                   bool paletteA) {
  // The legend belongs to the page even while another page of the window is in front.
  if (!legend.isVisibleTo(page) || names.empty()) return;
  // Every row, whatever the matrix is scrolled to: rows 15 apart within the legend's box, in
  // as many columns side by side as its height asks for.
  const QRect box = boxInPage(&legend, page);
  const int n = static_cast<int>(names.size());
  const LegendCopyLayout layout = legendCopyLayout(n, box.height());
  // A single column keeps the on-screen name width; several columns share the box width equally.
  const double columnWidth = layout.columns == 1 ? legend.columnWidth(1) : static_cast<double>(box.width()) / layout.columns;
  for (int r = 0; r < n; ++r) {
    // E.g. 14 names at 5 rows per column: name 7 goes to column 1, row 2.
    const int column = r / layout.rows;
    const int t = r % layout.rows;
    const double left = box.left() + column * columnWidth;
    auto marker = std::make_unique<MarkerGraphic>();
    marker->at = QPointF(left + 10, box.top() + 15 * t + 14);
    marker->shape = chartSeriesStyle(r % 9).marker;
    marker->size = 4;
    marker->colour = seriesColour(paletteA, r);
    set.add(std::move(marker));
    auto text = std::make_unique<TextGraphic>();
    text->box = QRectF(left + 20, box.top() + 15 * t + 8, std::max(1.0, columnWidth - 20), 14);
    text->text = names[static_cast<std::size_t>(r)];
    // Shortened with the other rows, so that no two rows read alike on paper.
    text->elide = Qt::ElideMiddle;
    text->group = names;
    set.add(std::move(text));
  }
}

LegendCopyLayout legendCopyLayout(int rows, int height) {
  LegendCopyLayout layout;
  // No rows: the layout's default values.
  if (rows <= 0) return layout;
  // Row t takes the band from 15 t + 8 to 15 t + 22 below the legend's top.
  const int fit = std::max(1, (height - 7) / 15);
  layout.columns = (rows + fit - 1) / fit;
  layout.rows = (rows + layout.columns - 1) / layout.columns;
  return layout;
}

namespace {

class ResizeWatcher : public QObject {
 public:
  // As a child of the widget, the watcher is deleted along with it.
  ResizeWatcher(QWidget* widget, std::function<void()> action) : QObject(widget), action_(std::move(action)) {
    widget->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only resizes of the watched widget run the action; returning false lets the widget handle
    // the event as well.
    if (event->type() == QEvent::Resize && watched == parent()) action_();
    return false;
  }

 private:
  std::function<void()> action_;
};

}  // namespace

void onResize(QWidget* widget, std::function<void()> action) {
  // Each call adds one more watcher, so two calls run two actions on each resize; a null widget is
  // ignored.
  if (widget != nullptr) new ResizeWatcher(widget, std::move(action));
}

SheetGrid entrySheet(const EntrySheetSource& source) {
  const int outputs = static_cast<int>(source.outputs.size());
  const int entries = static_cast<int>(source.entries.size());
  // One row per entry and one column per output, plus a title row and a title column.
  SheetGrid grid(static_cast<std::size_t>(entries + 1),
                 std::vector<SheetCell>(static_cast<std::size_t>(outputs + 1)));
  for (int o = 0; o < outputs; ++o) grid[0][static_cast<std::size_t>(o + 1)] = sheetHeaderCell(source.outputs[static_cast<std::size_t>(o)]);
  for (int e = 0; e < entries; ++e) {
    SheetCell header = sheetHeaderCell(source.entries[static_cast<std::size_t>(e)], source.type(e) == 3);
    header.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    grid[static_cast<std::size_t>(e + 1)][0] = header;
  }
  for (int o = 0; o < outputs; ++o) {
    const std::vector<double> values = source.values(o);
    for (int e = 0; e < entries; ++e) {
      const int type = source.type(e);
      // An entry with no value reads as 0.
      const double v = e < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(e)] : 0.0;
      grid[static_cast<std::size_t>(e + 1)][static_cast<std::size_t>(o + 1)] =
          type == 3 ? source.valueCell(v, o, e) : sheetTypeCell(type, o == 0, source.excludedText);
    }
  }
  return grid;
}

// ---- pie ---------------------------------------------------------------------------------------

std::vector<double> pieSlices(const std::vector<double>& values, const std::vector<int>& shownFactors) {
  std::vector<double> slices;
  double shownSum = 0;
  for (int f : shownFactors) {
    const double v = f >= 0 && f < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(f)] : 0.0;
    // Slices are narrowed to float precision; NaN, infinities and out-of-range factor indexes give
    // 0.
    const double slice = std::isfinite(v) ? static_cast<float>(v) : 0.0;
    slices.push_back(slice);
    shownSum += std::isfinite(v) ? v : 0.0;
  }
  // The last slice is what remains of 1 after the shown values: values 0.3, 0.2 and NaN with shown
  // factors 0 and 2 give 0.3, 0 and 0.7.
  slices.push_back(1.0 - shownSum);
  return slices;
}

std::unique_ptr<PieChart> indexPie(const std::vector<double>& slices, QRect backBox, bool paletteA,
                                   const std::string& name) {
  auto pie = std::make_unique<PieChart>();
  pie->name = name;
  // The pie's room in its frame; the pie itself a circle centred in it.
  const QRectF room(backBox.x() + 5, backBox.y() + 20, std::max(1, backBox.width() - 10),
                    std::max(1, backBox.height() - 60));
  const double side = std::min(room.width(), room.height());
  pie->box = QRectF(room.center().x() - side / 2, room.center().y() - side / 2, side, side);
  pie->values = slices;
  // Series colours go to the shown slices and light gray to the remainder.
  for (int p = 0; p + 1 < static_cast<int>(slices.size()); ++p) pie->colours.push_back(seriesColour(paletteA, p));
  pie->colours.push_back(x11Colour("Light Gray"));
  return pie;
}

void replacePie(ChartArea* page, const std::string& name, std::unique_ptr<PieChart> pie) {
  // A null pie only removes the existing pie of that name.
  if (Graphic* old = page->graphics().find(name)) page->graphics().remove(old);
  if (pie) page->graphics().add(std::move(pie));
  page->update();
}

std::unique_ptr<TextGraphic> textAt(const QWidget* gadget, const QWidget* page, const std::string& text) {
  auto label = std::make_unique<TextGraphic>();
  const QRect box = boxInPage(gadget, page);
  // The label takes the gadget's position, at least 200 wide and 18 high.
  label->box = QRectF(box.left(), box.top(), std::max(box.width(), 200), 18);
  label->text = text;
  return label;
}

void fillOutputChooser(QComboBox& chooser, const std::vector<std::string>& names) {
  chooser.clear();
  chooser.setEditable(false);
  for (const std::string& name : names) chooser.addItem(toQString(name));
  if (!names.empty()) chooser.setCurrentIndex(0);
  // Fewer than four names shrink the popup to their count, with a minimum of 1.
  if (names.size() < 4) chooser.setMaxVisibleItems(std::max<int>(1, static_cast<int>(names.size())));
}

// ---- printable copy ----------------------------------------------------------------------------

void dumpChartPage(QWidget* window, ChartArea* page, const std::function<void(GraphicSet&)>& fill,
                   const StageDirectory& stage) {
  dumpPostScript(
      window,
      [&](QPainter& painter) {
        // fill builds a fresh set for each drawing, so the file shows the page as it is at the
        // moment of the dump.
        GraphicSet set;
        fill(set);
        set.draw(painter);
      },
      page->size(), stage, "I cannot create the file");
}

}  // namespace pyxtar
