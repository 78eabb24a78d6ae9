/*
 * Runs the correlation window. Page 0 edits the dependence tree by dragging factor names between
 * the factor list and the tree, page 1 edits the symmetric Iman-Conover matrix cell by cell, page
 * 2 shows and loads a Stein reference sample a page of lines at a time, and page 3 stands for no
 * correlation. Edits go to the controller's copies; only the Stein import writes straight into the
 * factor list, and Cancel puts back the Stein state saved at construction. An event filter on both
 * views recognises drags and calls the start, during and end callbacks by name, and the preview
 * chart draws the points the controller computes.
 */
#include "gui/prep/correlation/correlation_panel.h"

#include "gui/framework/message_output.h"
#include "gui/framework/placement.h"
#include "gui/prep/correlation/correlation_controller.h"
#include "platform/number_format.h"
#include "prep/factor.h"
#include "prep/factor_list.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace pyxtar {

namespace {

// Room for the scale labels around the plot rectangle of the preview.
constexpr int kLeftMargin = 56;
constexpr int kBottomMargin = 22;
constexpr int kTopMargin = 10;
constexpr int kRightMargin = 18;

const QColor kTitleBackground("white");
const QColor kTitleForeground("red");

// Title cells are red on white and cannot be edited.
void titleCell(Matrix& table, int column, int row, const std::string& text) {
  table.setLabel(column, row, text);
  table.setCellColours(column, row, kTitleBackground, kTitleForeground);
  table.setCellEditable(column, row, false);
}

std::string formatG(double value) { return formatNumber("%g", value); }

}  // namespace

// ---- construction ------------------------------------------------------------------------------

CorrelationPanel::CorrelationPanel(const PanelArgs& args, CorrelationController* controller)
    : PCorrelation(args), controller_(controller) {
  setMinimumPanelSize(463, 468);
  // The close box acts as Cancel, so it also undoes a Stein import.
  setCloseBox([this] { runCallback("cancel"); });
  setHelpContext([this]() {
    // Help follows the chosen method: the tree page gives context 2, the matrix page 3, and the
    // other pages -1.
    const int item = gadget<Selector>("SeCorrType")->whichSelected();
    return item == 0 ? 2 : item == 1 ? 3 : -1;
  });
  // The hit tests of the drag code read the pointer through pointer_, which here is the cursor
  // position.
  pointer_ = [] { return QCursor::pos(); };

  FactorList& list = *controller_->getFactors();
  // A snapshot of the Stein state, which restoreStein puts back on Cancel.
  openingStein_ = list.getSteinSample();
  openingSteinFile_ = list.getSteinFileName();
  openingMethod_ = list.getCorrelationMethod();

  // Page 0: drags are followed by the window itself.
  for (QAbstractItemView* view :
       std::initializer_list<QAbstractItemView*>{factorList(), tree()}) {
    // Qt's own dragging is off; the event filter on both viewports recognises drags instead.
    view->setDragEnabled(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->viewport()->installEventFilter(this);
  }
  factorList()->setSelectionMode(QAbstractItemView::SingleSelection);
  // With sorting off, names added by releaseNode stay where they are until removeItem sorts the
  // list.
  factorList()->setSortingEnabled(false);
  setLabel("MlX", "");
  setLabel("MlY", "");

  // The preview: a scatter and its two scales inside ScPoints.
  ChartArea* area = chart();
  // The chart stays hidden and disabled until plot() shows it.
  area->setEnabled(false);
  area->hide();
  area->setBackground(Qt::white);
  auto xScale = std::make_unique<Scale>();
  xScale->name = "RsX";
  xScale->orientation = Scale::Orientation::Horizontal;
  auto yScale = std::make_unique<Scale>();
  yScale->name = "RsY";
  yScale->orientation = Scale::Orientation::Vertical;
  for (Scale* scale : {xScale.get(), yScale.get()}) {
    scale->format = "%.2f";
    scale->steps = 5;
    scale->substeps = 1;
  }
  auto points = std::make_unique<SeriesChart>();
  points->name = "points";
  points->kind = SeriesChart::Kind::Scatter;
  points->marker = MarkerShape::FilledCircle;
  points->markerSize = 3;
  points->colour = QColor(46, 110, 180);
  // The chart's graphics own the series and the scales; the panel keeps raw pointers to them.
  scatter_ = area->graphics().add(std::move(points));
  xScale_ = area->graphics().add(std::move(xScale));
  yScale_ = area->graphics().add(std::move(yScale));
  // A resize of the background frame lays the preview out again (see eventFilter).
  gadget<QFrame>("TeBackground")->installEventFilter(this);

  for (const char* name : {"MaCorrelations", "MaSamples"}) {
    auto* table = gadget<Matrix>(name);
    // Rows a little taller than the font.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
  }
  // Page 1: the matrix; its table is not saved from here.
  delete gadget<QPushButton>("BSave");
  fillMatrix();
  // A value typed into a cell is checked as the person confirms it, whatever text the cell
  // showed before; a text that is no number is refused as a value out of range is.
  auto* matrix = gadget<Matrix>("MaCorrelations");
  connect(matrix, &Matrix::numberTyped, this, [this, matrix](int column, int row, double) {
    // filling_ silences the signals that the panel's own setNumber calls cause.
    if (filling_) return;
    // editedCell_ tells checkValue which cell was typed into, in place of the selected one; it is
    // cleared as soon as the check returns.
    editedCell_ = std::make_pair(column, row);
    runCallback("checkValue", matrix);
    editedCell_.reset();
  });
  connect(matrix, &Matrix::numberRefused, this, [this](int, int, const QString&) {
    if (!filling_) refuseValue();
  });

  // Page 2: the reference sample.
  fillSteinPage();
  steinPage_ = 0;

  // The window opens on the page of the controller's method; an unknown method gives page 3.
  const int page = pageOfMethod(controller_->getMethod());
  gadget<Selector>("SeCorrType")->setSelected(page);
  showPage(page);
  layoutPreview();
}

CorrelationPanel::~CorrelationPanel() = default;

QListWidget* CorrelationPanel::factorList() const { return gadget<QListWidget>("SlFactors"); }
QTreeWidget* CorrelationPanel::tree() const { return gadget<QTreeWidget>("TrCorrelation"); }
ChartArea* CorrelationPanel::chart() const { return gadget<ChartArea>("ScPoints"); }

int CorrelationPanel::pageOfMethod(int method) {
  switch (method) {
    case kDependenceTree: return 0;
    case kImanConover: return 1;
    case kSteinSample: return 2;
    default: return 3;
  }
}

int CorrelationPanel::methodOfPage(int page) {
  // The inverse of pageOfMethod; a page outside 0..3 means no correlation.
  static constexpr int kMethods[] = {kDependenceTree, kImanConover, kSteinSample, kNoCorrelation};
  return page >= 0 && page < 4 ? kMethods[page] : kNoCorrelation;
}

void CorrelationPanel::showPage(int page) {
  auto* notebook = gadget<QTabWidget>("NoCorrelation");
  // Only the current tab is enabled, so pages change only through the SeCorrType selector.
  for (int i = 0; i < notebook->count(); ++i) notebook->setTabEnabled(i, i == page);
  notebook->setCurrentIndex(page);
}

void CorrelationPanel::fillMatrix() {
  const FactorList& list = *controller_->getFactors();
  auto* table = gadget<Matrix>("MaCorrelations");
  const int m = controller_->matrixSize();
  filling_ = true;
  table->reinitialize(m + 1, m + 1);
  titleCell(*table, 0, 0, "");
  for (int i = 0; i < list.size(); ++i) {
    // The title position is the stochastic index plus one; a factor with a negative index gets no
    // row or column.
    const int k = list.getStochasticIndex(i) + 1;
    if (k <= 0) continue;
    titleCell(*table, k, 0, list.getFactor(i)->getName());
    titleCell(*table, 0, k, list.getFactor(i)->getName());
  }
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < m; ++j) {
      // Cell (column j+1, row i+1) shows element (i, j); the title row and column shift every
      // position by one.
      showMatrixValue(j + 1, i + 1, controller_->getValue(i, j));
      table->setCellAlignment(j + 1, i + 1, Qt::AlignRight | Qt::AlignVCenter);
    }
    // The diagonal is read-only.
    table->setCellEditable(i + 1, i + 1, false);
  }
  table->setTitleRow(true);
  table->setTitleColumn(true);
  filling_ = false;
}

// ---- method ------------------------------------------------------------------------------------

void CorrelationPanel::changeCorrType(QObject*) {
  // The selector's order matches the page order, so its index is the page.
  const int page = gadget<Selector>("SeCorrType")->whichSelected();
  showPage(page);
  controller_->setMethod(methodOfPage(page));
  update();
}

// ---- dependence tree ---------------------------------------------------------------------------

QWidget* CorrelationPanel::objectUnderPointer() const {
  // Hit test of the global pointer position against each visible, enabled viewport, the tree
  // first.
  const QPoint global = pointer_();
  for (QAbstractItemView* view :
       std::initializer_list<QAbstractItemView*>{tree(), factorList()}) {
    QWidget* viewport = view->viewport();
    if (!view->isVisible() || !view->isEnabled()) continue;
    // Returns the view, not its viewport, so callers compare the result with tree() and
    // factorList().
    if (viewport->rect().contains(viewport->mapFromGlobal(global))) return view;
  }
  return nullptr;
}

QTreeWidgetItem* CorrelationPanel::itemUnderPointer() const {
  QWidget* viewport = tree()->viewport();
  const QPoint local = viewport->mapFromGlobal(pointer_());
  // Outside the tree's viewport there is no item.
  if (!viewport->rect().contains(local)) return nullptr;
  return tree()->itemAt(local);
}

void CorrelationPanel::clearTreeSelection() {
  tree()->clearSelection();
  tree()->viewport()->update();
}

bool CorrelationPanel::isInSubtree(const QTreeWidgetItem* item, const QTreeWidgetItem* root) const {
  // Walks up from `item`; true also when `item` is `root` itself.
  for (const QTreeWidgetItem* up = item; up != nullptr; up = up->parent()) {
    if (up == root) return true;
  }
  return false;
}

void CorrelationPanel::startDragFacList(QObject*) {
  // The cursor changes only when a name is selected; endDragFacList checks the selection again.
  if (!factorList()->selectedItems().isEmpty()) setCursor(Qt::CrossCursor);
}

void CorrelationPanel::startDragFacTree(QObject*) {
  // The dragged item is the one under the pointer when the drag starts; null means nothing will be
  // moved.
  draggedItem_ = itemUnderPointer();
  if (draggedItem_ != nullptr) setCursor(Qt::CrossCursor);
}

void CorrelationPanel::duringDragFacList(QObject*) {
  if (objectUnderPointer() != tree()) return;
  // The item under the pointer is highlighted as the drop target, replacing the previous
  // selection.
  if (QTreeWidgetItem* item = itemUnderPointer()) {
    tree()->clearSelection();
    item->setSelected(true);
    tree()->viewport()->update();
  }
}

void CorrelationPanel::duringDragFacTree(QObject* gadget) {
  // Tree drags highlight targets the way list drags do, but only while an item is being dragged.
  if (draggedItem_ != nullptr) duringDragFacList(gadget);
}

void CorrelationPanel::endDragFacList(QObject*) {
  unsetCursor();
  const QList<QListWidgetItem*> selected = factorList()->selectedItems();
  if (objectUnderPointer() == tree() && !selected.isEmpty()) {
    // Only the first selected name is inserted (the list allows a single selection); its list
    // entry is deleted only when the insert succeeded.
    const std::string name = selected.front()->text().toStdString();
    if (controller_->insertValue(name, itemUnderPointer()) == 1) {
      for (QListWidgetItem* item : selected) delete item;
    }
  }
  // The target highlight is cleared at the end of every list drag.
  clearTreeSelection();
  if (!selected.isEmpty()) factorList()->clearSelection();
}

void CorrelationPanel::endDragFacTree(QObject*) {
  // The drag ends here whatever happens to it: no later drag may take up this item.
  QTreeWidgetItem* dragged = std::exchange(draggedItem_, nullptr);
  // startDragFacTree set no cursor when it found no item, so there is nothing to undo here.
  if (dragged == nullptr) return;
  unsetCursor();
  QWidget* over = objectUnderPointer();
  if (over == tree()) {
    QTreeWidgetItem* target = itemUnderPointer();
    // Dropped on itself: nothing changes.
    if (target == dragged) return;
    if (target != nullptr && isInSubtree(target, dragged)) {
      errorBox(this, "   Cyclic correlation not allowed", "Error", Placement::Screen);
      return;
    }
    // moveItem deletes the dragged item and rebuilds it under the target, or at the top level when
    // dropped on empty space.
    controller_->moveItem(dragged, target);
  } else if (over == factorList()) {
    // Dropped on the factor list, the node and its subtree go back to the list; the item and its
    // child items are deleted here.
    controller_->removeItem(dragged);
    delete dragged;
  }
  // A drop anywhere else changes nothing.
  clearTreeSelection();
  factorList()->viewport()->update();
}

void CorrelationPanel::doubleClick(QObject*) {
  // changeValue ignores top-level items, which have no value.
  if (QTreeWidgetItem* item = itemUnderPointer()) controller_->changeValue(item);
}

bool CorrelationPanel::eventFilter(QObject* watched, QEvent* event) {
  // The preview follows the resized frame, and the event then goes on as usual.
  if (watched == gadget<QFrame>("TeBackground")) {
    if (event->type() == QEvent::Resize) layoutPreview();
    return PCorrelation::eventFilter(watched, event);
  }
  const bool fromList = watched == factorList()->viewport();
  const bool fromTree = watched == tree()->viewport();
  if (!fromList && !fromTree) return PCorrelation::eventFilter(watched, event);
  // The callbacks get the view, not its viewport, as their gadget.
  QObject* source = fromList ? static_cast<QObject*>(factorList()) : tree();
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) {
        // A left press records where a drag may start; pressedIn_ ties the drag to the view where
        // it began.
        pressedIn_ = source;
        pressPoint_ = mouse->globalPosition().toPoint();
        dragging_ = false;
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (pressedIn_ != source || !(mouse->buttons() & Qt::LeftButton)) break;
      if (!dragging_) {
        const QPoint moved = mouse->globalPosition().toPoint() - pressPoint_;
        // A move shorter than the platform's drag distance stays part of a click.
        if (moved.manhattanLength() < QApplication::startDragDistance()) break;
        dragging_ = true;
        runCallback(fromList ? "startDragFacList" : "startDragFacTree", source);
      } else {
        runCallback(fromList ? "duringDragFacList" : "duringDragFacTree", source);
      }
      // Once past the threshold, moves are consumed, so the view does not act on them itself.
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A release ends a drag only in the view where it started; a release without a drag goes on
      // as a click.
      if (mouse->button() != Qt::LeftButton || pressedIn_ != source) break;
      pressedIn_ = nullptr;
      if (dragging_) {
        dragging_ = false;
        runCallback(fromList ? "endDragFacList" : "endDragFacTree", source);
        return true;
      }
      break;
    }
    default:
      break;
  }
  return PCorrelation::eventFilter(watched, event);
}

// ---- Iman-Conover matrix -----------------------------------------------------------------------

void CorrelationPanel::checkValue(QObject*) {
  auto* table = gadget<Matrix>("MaCorrelations");
  std::optional<std::pair<int, int>> cell = editedCell_;
  // Without a typed cell (a call from elsewhere), the first selected cell is checked.
  if (!cell) cell = table->firstSelectedCell();
  if (!cell) return;
  const auto [column, row] = *cell;
  const int m = controller_->matrixSize();
  // Title cells and cells outside the matrix are not checked.
  if (column < 1 || row < 1 || column > m || row > m) return;
  // The cell's value itself: its text may show fewer digits.
  std::optional<double> value = table->number(column, row);
  // filling_ keeps the panel's own setNumber from re-entering checkValue through numberTyped.
  filling_ = true;
  if (!value || !(*value >= -1.0 && *value <= 1.0)) {
    // A refused value puts the stored element back into the cell.
    showMatrixValue(column, row, controller_->getValue(column - 1, row - 1));
    refuseValue();
  } else {
    // An accepted value is mirrored to the transposed cell and stored in both elements, so the
    // matrix stays symmetric; 0.3 typed at column 2, row 3 also appears at column 3, row 2.
    showMatrixValue(row, column, *value);
    controller_->setValue(column - 1, row - 1, static_cast<float>(*value));
    controller_->setValue(row - 1, column - 1, static_cast<float>(*value));
  }
  filling_ = false;
  table->viewport()->update();
}

void CorrelationPanel::showMatrixValue(int column, int row, double value) {
  gadget<Matrix>("MaCorrelations")->setNumber(column, row, value, "%g");
}

void CorrelationPanel::refuseValue() {
  errorBox(this, "Invalid correlation value", "Error: Invalid value", Placement::Screen);
}

// ---- Stein reference sample --------------------------------------------------------------------

void CorrelationPanel::fillSteinPage() {
  const FactorList& list = *controller_->getFactors();
  const int lines = list.getSteinSample().getLineCount();
  setLabel("TOldGeneration", list.getSteinFileName());
  // Next is usable only when the sample has more lines than one page holds.
  setSensitive("BNext", lines > kSteinPageLines);
  setSensitive("BPrevious", false);
  auto* table = gadget<Matrix>("MaSamples");
  filling_ = true;
  // One column per factor after the line-number column, and a single title row to start with.
  table->reinitialize(list.size() + 1, 1);
  titleCell(*table, 0, 0, "Nr.");
  for (int c = 0; c < list.size(); ++c) titleCell(*table, c + 1, 0, list.getFactor(c)->getName());
  table->setTitleRow(true);
  table->setTitleColumn(true);
  // The sample is shown read-only.
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  filling_ = false;
  showSteinLines(0, std::min(lines, kSteinPageLines));
}

// Lines first .. first + rows - 1 of the sample below the title row; a line shows only its own
// columns (cells past them stay empty).
void CorrelationPanel::showSteinLines(int first, int rows) {
  const FactorList& list = *controller_->getFactors();
  const SampleValues& sample = list.getSteinSample();
  auto* table = gadget<Matrix>("MaSamples");
  filling_ = true;
  // Shrinking to the title row first drops every cell of the previous page, so cells that the new
  // lines leave unset stay empty.
  table->setRowCount(1);
  table->setRowCount(rows + 1);
  for (int t = 0; t < rows; ++t) {
    const int line = first + t;
    // Line numbers count from 1.
    table->setLabel(0, t + 1, std::to_string(line + 1));
    // Each factor shows its own reference column; a factor without one stays empty.
    for (int c = 0; c < list.size(); ++c) {
      const int column = list.getSteinColumn(c);
      double value = 0.0;
      // A missing element leaves its cell empty.
      if (column >= 0 && sample.getElement(line, column, value))
        table->setLabel(c + 1, t + 1, formatG(value));
    }
  }
  filling_ = false;
  table->viewport()->update();
}

void CorrelationPanel::steinCorr(QObject*) {
  FactorList& list = *controller_->getFactors();
  // A sample already loaded is discarded only after the user agrees.
  if (list.getSteinSample().getLineCount() > 0 &&
      !questionBox(this, "   Discard the old Stein configuration ?", "", QuestionButtons::YesNo,
                   Placement::Mouse)) {
    return;
  }
  FileBrowserRequest request;
  request.owner = this;
  request.title = "Open the list of factors file:";
  request.filters = {{"*.*", "*.* (all files)"}};
  request.startDirectory = ".";
  std::optional<std::string> path = dialogs().browseFile(request);
  if (!path) return;
  std::string error;
  // A failed load writes its message out with writeMessage, shows it in a box and resets the
  // sample; the page then shows the emptied sample.
  if (!list.loadStein(*path, 0, error)) {
    writeMessage(error);
    errorBox(this, error, "Error", Placement::Mouse);
    list.resetStein();
  }
  steinPage_ = 0;
  fillSteinPage();
}

void CorrelationPanel::next(QObject*) {
  const int lines = controller_->getFactors()->getSteinSample().getLineCount();
  // Stops once the next page would start at or past the last line.
  if ((steinPage_ + 1) * kSteinPageLines >= lines) return;
  setSensitive("BPrevious", true);
  ++steinPage_;
  // The last page shows only the remaining lines.
  const int remaining = lines - kSteinPageLines * steinPage_;
  setSensitive("BNext", remaining > kSteinPageLines);
  showSteinLines(kSteinPageLines * steinPage_, std::min(remaining, kSteinPageLines));
}

void CorrelationPanel::previous(QObject*) {
  if (steinPage_ == 0) return;
  setSensitive("BNext", true);
  --steinPage_;
  setSensitive("BPrevious", steinPage_ > 0);
  // Any page before the last is full.
  showSteinLines(kSteinPageLines * steinPage_, kSteinPageLines);
}

void CorrelationPanel::restoreStein() {
  FactorList& list = *controller_->getFactors();
  // Puts back the sample, file name and method saved at construction, undoing any loadStein or
  // resetStein done meanwhile.
  list.getSteinSample() = openingStein_;
  list.setSteinFileName(openingSteinFile_);
  list.setCorrelationMethod(openingMethod_);
}

// ---- preview -----------------------------------------------------------------------------------

void CorrelationPanel::plot(QObject*) {
  const int method = controller_->getMethod();
  if (method == kDependenceTree) {
    const QList<QTreeWidgetItem*> selected = tree()->selectedItems();
    // Only a child item has an edge to preview.
    if (selected.isEmpty() || selected.front()->parent() == nullptr) return;
    chart()->show();
    controller_->plotTreePair(selected.front());
  } else if (method == kImanConover) {
    auto* table = gadget<Matrix>("MaCorrelations");
    std::optional<std::pair<int, int>> cell = table->firstSelectedCell();
    const int m = controller_->matrixSize();
    // Only a matrix cell, not a title cell, can be previewed.
    if (!cell || cell->first < 1 || cell->second < 1 || cell->first > m || cell->second > m) return;
    const auto [column, row] = *cell;
    chart()->show();
    // The column's factor goes on x and the row's factor on y, with their titles from the title
    // row and the title column. The Stein and no-correlation pages have no preview.
    controller_->plotMatrixPair(column - 1, row - 1, table->cellText(column, 0),
                                table->cellText(0, row));
  }
}

QRectF CorrelationPanel::plotArea() const {
  const QRect bounds = chart()->rect();
  // Room for the widest label of the vertical scale, so that none is cut at the left edge.
  const int left = std::max(kLeftMargin, static_cast<int>(std::ceil(yScale_->widestLabel())) + yScale_->stepTick + 4);
  // The plot area never shrinks below 10 pixels in width or height, however small the chart.
  return QRectF(left, kTopMargin, std::max(bounds.width() - left - kRightMargin, 10),
                std::max(bounds.height() - kTopMargin - kBottomMargin, 10));
}

void CorrelationPanel::layoutPreview() {
  auto* frame = gadget<QFrame>("TeBackground");
  // A 2-pixel inset inside the frame, at least 1 x 1.
  chart()->setGeometry(2, 2, std::max(frame->width() - 4, 1), std::max(frame->height() - 4, 1));
  placeScales();
  // Points already shown are fitted to the new plot area.
  if (!scatter_->data.empty()) {
    showPoints(scatter_->data, xScale_->minimum, xScale_->maximum, yScale_->minimum,
               yScale_->maximum);
  }
  chart()->update();
}

QRectF CorrelationPanel::placeScales() {
  const QRectF area = plotArea();
  // Both scales start at the bottom-left corner of the plot area.
  const QPoint origin(static_cast<int>(area.left()), static_cast<int>(area.bottom()));
  xScale_->origin = origin;
  yScale_->origin = origin;
  xScale_->length = static_cast<int>(area.width());
  yScale_->length = static_cast<int>(area.height());
  // The end labels stay inside the preview.
  xScale_->labelBounds = QRectF(chart()->rect());
  return area;
}

void CorrelationPanel::showPoints(const std::vector<QPointF>& points, double xMin, double xMax,
                                  double yMin, double yMax) {
  // A range of one value is widened so that its points stand in the middle.
  if (!(xMax > xMin)) {
    // For example, x values all at 3 give the range 2.5 to 3.5. The negated test also catches NaN
    // bounds.
    xMin -= 0.5;
    xMax += 0.5;
  }
  if (!(yMax > yMin)) {
    yMin -= 0.5;
    yMax += 0.5;
  }
  xScale_->minimum = xMin;
  xScale_->maximum = xMax;
  yScale_->minimum = yMin;
  yScale_->maximum = yMax;
  // The labels of the new range set the room beside the vertical scale.
  const QRectF area = placeScales();
  scatter_->data = points;
  ValueMapping& mapping = scatter_->mapping;
  // Values map to pixels with x running from left to right and y from bottom to top, so larger
  // values stand higher.
  mapping.fitX(xMin, xMax, area.left(), area.right());
  mapping.fitY(yMin, yMax, area.bottom(), area.top());
  chart()->update();
  update();
}

// ---- apply and cancel --------------------------------------------------------------------------

void CorrelationPanel::apply(QObject*) {
  // The result is already 1 when a check below keeps the window open; the window closes only
  // through hide().
  setResult(1);
  const FactorList& list = *controller_->getFactors();
  const int chosen = controller_->getMethod();
  const int listed = list.getCorrelationMethod();
  // The Stein method needs a loaded sample, and the Iman-Conover method needs a positive definite
  // matrix.
  if (chosen == kSteinSample && list.getSteinSample().getLineCount() == 0) {
    errorBox(this, "The Stein correlation sample is empty.\nNo correlation can be calculated.",
             "Error", Placement::Screen);
    return;
  }
  if (chosen == kImanConover && !controller_->isMatrixValid()) {
    errorBox(this,
             "The Iman Conover Matrix is not positive definited.\nNo correlation can be calculated.",
             "Error", Placement::Screen);
    return;
  }
  bool close = true;
  // No question is asked when no method was set before or the method is unchanged; dropping or
  // switching the method needs a yes.
  if (listed == kNoCorrelation || chosen == listed) {
    close = true;
  } else if (chosen == kNoCorrelation) {
    close = questionBox(this, "Do you want to eliminate correlations between factors?",
                        "Correlation method", QuestionButtons::YesNo, Placement::Screen);
  } else {
    close = questionBox(this,
                        "The correlation method is different from the one previuosly chosen,\n do "
                        "you want to switch to the new correlation method?",
                        "Correlation method", QuestionButtons::YesNo, Placement::Screen);
  }
  // A no leaves the window open with the choices as they are.
  if (close) hide();
}

// Cancel (and the close box) undoes a Stein import made meanwhile.
void CorrelationPanel::cancel(QObject*) {
  setResult(0);
  restoreStein();
  hide();
}

// ---- value dialog ------------------------------------------------------------------------------

CorrelationValuePanel::CorrelationValuePanel(const PanelArgs& args) : PCorrelationValue(args) {
  setMinimumPanelSize(243, 137);
  setFixedSize(243, 137);
  setCloseBox([this] { runCallback("cancel"); });
  // A new value starts at 1.0; askValue puts the current value in its place for Change.
  gadget<NumberField>("NValue")->setValue(1.0);
  if (auto* ok = gadget<QPushButton>("BOk")) ok->setDefault(true);
}

double CorrelationValuePanel::getValue() const {
  std::optional<double> value = gadget<NumberField>("NValue")->number();
  // Empty, unparsable, out-of-range and zero input all give kRefused; 0 and 1.5 are refused, -1
  // and 1 are accepted.
  if (!value || *value < -1.0 || *value > 1.0 || *value == 0.0) return kRefused;
  return *value;
}

void CorrelationValuePanel::apply(QObject*) {
  // Refused input keeps the dialog open.
  if (getValue() == kRefused) {
    errorBox(this, "  Correlation values must fall between -1\n  and 1 and can't be equal to 0",
             "Wrong value", Placement::Mouse);
    return;
  }
  setResult(1);
  hide();
}

void CorrelationValuePanel::cancel(QObject*) {
  setResult(0);
  hide();
}

}  // namespace pyxtar
