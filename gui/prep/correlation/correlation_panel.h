#pragma once
// The correlation window: the method (dependence tree, Iman-Conover matrix, Stein reference
// sample, none), one notebook page per method, and a scatter preview of one correlated pair.
// Every edit goes through the correlation controller, except the Stein import, which loads into
// the factor list (and is undone by Cancel).
//
// Drag and drop between the factor list and the tree is driven by an event filter on the two
// viewports (press, move past the drag distance, release) that fires the drag callbacks by name;
// what lies under the pointer comes from one pointer-position source, which tests replace.
#include "gui/framework/chart.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/panel.h"
#include "prep/sample_values.h"
#include "ui_PCorrelation.h"
#include "ui_PCorrelationValue.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace pyxtar {

class CorrelationController;

class PCorrelation : public Panel {
 public:
  explicit PCorrelation(const PanelArgs& args) : Panel(args, "PCorrelation") { buildForm(ui); }
  PYXTAR_CALLBACKS(endDragFacTree, steinCorr, endDragFacList, changeCorrType, duringDragFacList,
                   startDragFacList, next, duringDragFacTree, startDragFacTree, cancel, checkValue,
                   plot, apply, saveCorrTable, previous, doubleClick)
 protected:
  Ui::PCorrelation ui;
};

class CorrelationPanel : public PCorrelation {
 public:
  static constexpr int kSteinPageLines = 50;

  CorrelationPanel(const PanelArgs& args, CorrelationController* controller);
  ~CorrelationPanel() override;

  void endDragFacTree(QObject*) override;
  void steinCorr(QObject*) override;
  void endDragFacList(QObject*) override;
  void changeCorrType(QObject*) override;
  void duringDragFacList(QObject*) override;
  void startDragFacList(QObject*) override;
  void next(QObject*) override;
  void duringDragFacTree(QObject*) override;
  void startDragFacTree(QObject*) override;
  void cancel(QObject*) override;
  void checkValue(QObject*) override;
  void plot(QObject*) override;
  void apply(QObject*) override;
  void previous(QObject*) override;
  void doubleClick(QObject*) override;

  // The pointer in global coordinates (the cursor, unless a test gives another source).
  void setPointerSource(std::function<QPoint()> source) { pointer_ = std::move(source); }
  // The gadget under the pointer: the tree, the factor list or none; and the tree item there.
  QWidget* objectUnderPointer() const;
  QTreeWidgetItem* itemUnderPointer() const;

  QListWidget* factorList() const;
  QTreeWidget* tree() const;
  ChartArea* chart() const;
  SeriesChart* scatter() const { return scatter_; }
  Scale* xScale() const { return xScale_; }
  Scale* yScale() const { return yScale_; }
  // The plot rectangle of the preview inside ScPoints (the scales run along its left and bottom).
  QRectF plotArea() const;
  // Shows points (values) with their ranges on the scales.
  // Places the scales along the plot rectangle (the room for the labels of their range); returns it.
  QRectF placeScales();
  void showPoints(const std::vector<QPointF>& points, double xMin, double xMax, double yMin,
                  double yMax);
  int steinPage() const { return steinPage_; }
  QTreeWidgetItem* draggedItem() const { return draggedItem_; }
  // Notebook page and selector item of a method code, and back.
  static int pageOfMethod(int method);
  static int methodOfPage(int page);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showPage(int page);
  void fillMatrix();
  // A matrix element in its cell (shown with six digits; the cell keeps the value).
  void showMatrixValue(int column, int row, double value);
  // Tells the person that a typed correlation is no number within [-1, 1].
  void refuseValue();
  void fillSteinPage();
  void showSteinLines(int first, int rows);
  void layoutPreview();
  void clearTreeSelection();
  bool isInSubtree(const QTreeWidgetItem* item, const QTreeWidgetItem* root) const;
  // Puts back the Stein sample, file name and method the list had when the window opened.
  void restoreStein();

  CorrelationController* controller_;
  QTreeWidgetItem* draggedItem_ = nullptr;
  int steinPage_ = 0;
  std::function<QPoint()> pointer_;
  SeriesChart* scatter_ = nullptr;
  Scale* xScale_ = nullptr;
  Scale* yScale_ = nullptr;
  // Mouse tracking of the two drag sources.
  QObject* pressedIn_ = nullptr;
  QPoint pressPoint_;
  bool dragging_ = false;
  bool filling_ = false;
  std::optional<std::pair<int, int>> editedCell_;
  // The list's Stein data at opening.
  SampleValues openingStein_;
  std::string openingSteinFile_;
  int openingMethod_ = 0;
};

class PCorrelationValue : public Panel {
 public:
  explicit PCorrelationValue(const PanelArgs& args) : Panel(args, "PCorrelationValue") {
    buildForm(ui);
  }
  PYXTAR_CALLBACKS(cancel, apply)
 protected:
  Ui::PCorrelationValue ui;
};

// The correlation of a tree edge: a value in [-1, 1] other than 0.
class CorrelationValuePanel : public PCorrelationValue {
 public:
  static constexpr double kRefused = -2.0;
  explicit CorrelationValuePanel(const PanelArgs& args);
  // The typed value, or -2.0 when it is not a number, lies outside [-1, 1] or is 0.
  double getValue() const;
  void cancel(QObject*) override;
  void apply(QObject*) override;
};

}  // namespace pyxtar
