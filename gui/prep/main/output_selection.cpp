/*
 * Runs the output ordering window. The controller copies the factor list and reduces the ordering
 * to 0 or 1. The panel shows that copy as a one-column table of names, and Up and Down move the
 * selected factor one place through the controller, which marks the copy changed. After run()
 * returns, the caller reads isChanged(), getFactors() and selectedOrdering(); the last one asks
 * the panel's toggle, so the controller must still exist.
 */
#include "gui/prep/main/output_selection.h"

#include "gui/framework/gadgets.h"
#include "prep/factor.h"

#include <QHeaderView>

namespace pyxtar {

OutputSelectionController::OutputSelectionController(const FactorList& factors, int ordering,
                                                     QWidget* parent)
    : factors_(std::make_unique<FactorList>(factors)), ordering_(ordering == 1 ? 1 : 0) {
  panel_ = std::make_unique<OutputSelectionPanel>(
      *this, PanelArgs{"OutSelection", "Output format selection", std::nullopt, parent});
}

OutputSelectionController::~OutputSelectionController() {
  // The panel holds a reference to this controller and reads its list, so it goes before the list.
  panel_.reset();
  factors_.reset();
}

int OutputSelectionController::moveFactor(int from, int to) {
  if (factors_->moveFactor(from, to) != 1) return 0;
  // changed_ is set only on a move the list accepted, so a refused move at either end leaves
  // isChanged() false.
  changed_ = true;
  return 1;
}

int OutputSelectionController::run() {
  panel_->moveToScreen();
  return panel_->showModal();
}

int OutputSelectionController::selectedOrdering() const { return panel_->selectedOrdering(); }

OutputSelectionPanel::OutputSelectionPanel(OutputSelectionController& controller,
                                           const PanelArgs& args)
    : POutputSelection(args), controller_(controller) {
  setMinimumPanelSize(278, 328);
  setCloseBox([this] { cancel(nullptr); });
  ui.SelOrder->setSelected(controller_.getOrdering());
  const FactorList& factors = controller_.getFactors();
  const int n = factors.size();
  ui.MaFactors->horizontalHeader()->setStretchLastSection(true);
  ui.MaFactors->verticalHeader()->setDefaultSectionSize(24);
  // The table is one column wide and has one row per factor. An empty list still gets one row, so
  // there is a cell for the placeholder text.
  ui.MaFactors->reinitialize(1, std::max(n, 1));
  if (n == 0) {
    ui.MaFactors->setLabel(0, 0, "No available factors");
    ui.MaFactors->setEnabled(false);
  }
  for (int i = 0; i < n; ++i) {
    ui.MaFactors->setLabel(0, i, factors.getFactor(i)->getName());
    ui.MaFactors->setCellAlignment(0, i, Qt::AlignLeft | Qt::AlignVCenter);
  }
  // Up and Down stay off until a factor is selected.
  setSensitive("BScrollDown", false);
  setSensitive("BScrollUp", false);
  setHelpContext(11);
}

int OutputSelectionPanel::selectedOrdering() const {
  const int selected = ui.SelOrder->whichSelected();
  return selected == 1 ? 1 : 0;
}

void OutputSelectionPanel::selectFactor(QObject*) {
  const bool selected = ui.MaFactors->firstSelectedCell().has_value() &&
                        controller_.getFactors().size() > 0;
  setSensitive("BScrollUp", selected);
  setSensitive("BScrollDown", selected);
  ui.BScrollUp->update();
  ui.BScrollDown->update();
}

void OutputSelectionPanel::move(int step) {
  std::optional<std::pair<int, int>> cell = ui.MaFactors->firstSelectedCell();
  if (!cell) return;
  // firstSelectedCell gives (column, row), so the row is the second member. A step of -1 from row
  // 0 gives target -1, which the controller may refuse.
  const int row = cell->second, target = row + step;
  if (controller_.moveFactor(row, target) != 1) return;
  const FactorList& factors = controller_.getFactors();
  // Only the two rows involved in the move are relabelled from the reordered list.
  ui.MaFactors->setLabel(0, row, factors.getFactor(row)->getName());
  ui.MaFactors->setLabel(0, target, factors.getFactor(target)->getName());
  ui.MaFactors->clearSelection();
  // The selection follows the moved factor, so repeated clicks keep moving the same factor.
  ui.MaFactors->setCurrentCell(target, 0);
  ui.MaFactors->scrollToItem(ui.MaFactors->item(target, 0));
  ui.MaFactors->update();
}

void OutputSelectionPanel::scrollDown(QObject*) { move(1); }

void OutputSelectionPanel::scrollUp(QObject*) { move(-1); }

void OutputSelectionPanel::ok(QObject*) {
  setResult(1);
  hide();
}

void OutputSelectionPanel::cancel(QObject*) {
  setResult(0);
  hide();
}

}  // namespace pyxtar
