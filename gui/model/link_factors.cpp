/*
 * Builds the link table: row 0 holds the sample's factors and row 1 the model's inputs, so column
 * i pairs sample column i with input i. The constructor pairs inputs by name before the labels are
 * written. move reorders the model first and then swaps the two labels. ok asks about pairs of
 * different names before it sets result 1, while cancel and the close box set 0.
 */
#include "gui/model/link_factors.h"

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "prep/factor.h"
#include "prep/prep_configuration.h"
#include "study/internal_model.h"

#include <QHeaderView>

#include <algorithm>

namespace pyxtar {

LinkFactorsPanel::LinkFactorsPanel(const PrepConfiguration& prep, InternalModel& model,
                                   const PanelArgs& args)
    : PLinkFactors(args), model_(model) {
  setCloseBox([this] { cancel(nullptr); });
  ui.MaLinks->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  const FactorList& factors = prep.getFactors();
  for (int i = 0; i < factors.size(); ++i) sampleFactors_.push_back(factors.getFactor(i)->getName());
  // Inputs named as the sample's factors open each beside its namesake.
  model_.pairInputsByName(sampleFactors_);
  const int inputs = model_.getFactorCount();
  // The table has as many columns as the larger count, and at least one: with 3 sample factors and
  // 2 inputs, column 2 has no input.
  ui.MaLinks->reinitialize(2, std::max({factors.size(), inputs, 1}));
  for (int i = 0; i < factors.size(); ++i) ui.MaLinks->setLabel(0, i, sampleFactors_[i]);
  for (int j = 0; j < inputs; ++j) ui.MaLinks->setLabel(1, j, model_.getFactorName(j));
  ui.MaLinks->setCurrentCell(-1, -1);  // nothing chosen until the user picks an input
}

void LinkFactorsPanel::selectElem(QObject*) {
  auto cell = ui.MaLinks->firstSelectedCell();
  // A click in the sample row is undone, so that only an input cell stays selected for move.
  if (cell && cell->first == 0) {
    ui.MaLinks->clearSelection();
    ui.MaLinks->update();
  }
}

void LinkFactorsPanel::move(int step) {
  auto cell = ui.MaLinks->firstSelectedCell();
  if (!cell) {
    errorBox(this, "No model factor selected", "Error", Placement::Mouse);
    return;
  }
  // The column of the selected cell is the input's index: from column 1 with step -1, target is 0.
  const int row = cell->second;
  const int target = row + step;
  // Inputs move only among themselves (and a row without an input has nothing to move).
  if (row >= model_.getFactorCount() || target < 0 || target >= model_.getFactorCount()) return;
  model_.moveFactor(row, target);
  // The labels are swapped after the model is changed, so row 1 keeps showing the model's input
  // order.
  const std::string moved = ui.MaLinks->cellText(1, row);
  ui.MaLinks->setLabel(1, row, ui.MaLinks->cellText(1, target));
  ui.MaLinks->setLabel(1, target, moved);
  ui.MaLinks->clearSelection();
  ui.MaLinks->setCurrentCell(target, 1, QItemSelectionModel::ClearAndSelect);
  ui.MaLinks->update();
}

void LinkFactorsPanel::scrollDown(QObject*) { move(1); }
void LinkFactorsPanel::scrollUp(QObject*) { move(-1); }

void LinkFactorsPanel::ok(QObject*) {
  // A row that pairs two different names is said before the model computes with it.
  const auto pairs = model_.pairsOfOtherNames(sampleFactors_);
  if (!pairs.empty() && !questionBox(this, otherNamePairsText(pairs) + "Keep these pairs?",
                                     windowTitle().toStdString()))
    return;
  setResult(1);
  hide();
}

void LinkFactorsPanel::cancel(QObject*) {
  setResult(0);
  hide();
}

int runLinkFactors(QWidget* owner, const PrepConfiguration& prep, InternalModel& model,
                   std::string_view title) {
  LinkFactorsPanel panel(prep, model,
                         PanelArgs{std::string(title), std::string(title), std::nullopt, owner});
  panel.moveToScreen();
  // showModal returns the result that ok (1) or cancel (0) set.
  return panel.showModal();
}

}  // namespace pyxtar
