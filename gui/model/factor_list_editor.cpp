/*
 * Implements the factor list editor and its rename prompt. Each action changes the model through
 * the controller first and only then mirrors the change in the one-column table, so the table rows
 * follow the model's factor order. When the model refuses, the controller's error text is shown
 * and the table is left as it was. With no factors the table keeps one empty row, which addFactor
 * fills instead of adding a row. A rename runs the controller's prompt, after which the table is
 * read back from the model. ok and cancel only set the dialog result.
 */
#include "gui/model/factor_list_editor.h"

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/model/internal_model_editor.h"
#include "study/internal_model.h"

#include <QHeaderView>
#include <QLineEdit>

namespace pyxtar {

IntModFacListPanel::IntModFacListPanel(IntModelEditorController& controller,
                                       const PanelArgs& args)
    : PIntModFacList(args), controller_(controller) {
  // Closing the window with its close box acts like Cancel.
  setCloseBox([this] { cancel(nullptr); });
  ui.MaIntModFactors->horizontalHeader()->setStretchLastSection(true);
  fillTable();
}

void IntModFacListPanel::fillTable() {
  InternalModel& model = controller_.model();
  const int count = model.getFactorCount();
  // The table always has at least one row: with zero factors it gets one column and one row,
  // labelled empty.
  ui.MaIntModFactors->reinitialize(1, std::max(count, 1));
  ui.MaIntModFactors->setLabel(0, 0, "");
  for (int i = 0; i < count; ++i) ui.MaIntModFactors->setLabel(0, i, model.getFactorName(i));
  // With no current cell, selectedRow gives -1 until the user picks a row.
  ui.MaIntModFactors->setCurrentCell(-1, -1);
  ui.MaIntModFactors->update();
}

int IntModFacListPanel::selectedRow() const {
  auto cell = ui.MaIntModFactors->firstSelectedCell();
  // The second member of the cell is its row, which is also the factor's index in the model.
  return cell ? cell->second : -1;
}

void IntModFacListPanel::removeRow(int row) {
  // The last row is emptied rather than removed, so the table keeps the placeholder row that
  // fillTable and addFactor rely on.
  if (ui.MaIntModFactors->rows() > 1)
    ui.MaIntModFactors->removeRow(row);
  else
    ui.MaIntModFactors->setLabel(0, 0, "");
}

void IntModFacListPanel::addFactor(QObject*) {
  const std::string name = ui.TeNewFactor->text().toStdString();
  if (name.empty()) {
    errorBox(this, "New Factor text field empty");
    return;
  }
  // On refusal the typed name stays in the field so it can be corrected.
  if (controller_.addFactor(name) != 1) {
    errorBox(this, controller_.errorText());
    return;
  }
  const int count = controller_.model().getFactorCount();
  // The first factor goes into the placeholder row. For the third factor, count is 3, a row is
  // appended at index 2 and labelled there.
  if (count > 1) ui.MaIntModFactors->insertRow(ui.MaIntModFactors->rows());
  ui.MaIntModFactors->setLabel(0, count - 1, name);
  ui.MaIntModFactors->update();
  ui.TeNewFactor->clear();
  ui.TeNewFactor->update();
}

void IntModFacListPanel::textEdit(QObject* gadget) {
  // Pressing Return in the name field acts like the Add button.
  addFactor(gadget);
  // Return adds and the field keeps the keyboard for the next name.
  ui.TeNewFactor->setFocus();
}

void IntModFacListPanel::move(int step) {
  const int row = selectedRow();
  if (row < 0) {
    errorBox(this, "No Factor selected");
    return;
  }
  // A move past either end is ignored without a message. For example, row 0 with step -1 gives
  // target -1.
  const int target = row + step;
  if (target < 0 || target >= ui.MaIntModFactors->rows()) return;
  // The model is moved first, then the two labels are swapped. For a step of one this swap matches
  // the model's new order.
  controller_.moveFactor(row, target);
  const std::string moved = ui.MaIntModFactors->cellText(0, row);
  ui.MaIntModFactors->setLabel(0, row, ui.MaIntModFactors->cellText(0, target));
  ui.MaIntModFactors->setLabel(0, target, moved);
  ui.MaIntModFactors->clearSelection();
  // The selection follows the moved factor, so repeated presses keep moving the same one.
  ui.MaIntModFactors->setCurrentCell(target, 0, QItemSelectionModel::ClearAndSelect);
  ui.MaIntModFactors->update();
}

void IntModFacListPanel::moveUp(QObject*) { move(-1); }
void IntModFacListPanel::moveDown(QObject*) { move(1); }

void IntModFacListPanel::modify(QObject*) {
  const int row = selectedRow();
  if (row < 0) {
    errorBox(this, "No Factor selected");
    return;
  }
  // A selected placeholder row with no factors behind it does nothing.
  if (controller_.model().getFactorCount() == 0) return;
  controller_.runFactorNameEditor(row);
  // The prompt may have renamed the factor or not: the table is read again from the model.
  fillTable();
}

void IntModFacListPanel::deleteFac(QObject*) {
  const int row = selectedRow();
  if (row < 0) {
    errorBox(this, "No Factor selected");
    return;
  }
  if (controller_.model().getFactorCount() == 0) return;
  // The confirmation appears at the mouse pointer. Answering No leaves everything as it was.
  if (!questionBox(this, "Do you really want to delete the selected factor", "Delete",
                   QuestionButtons::YesNo, Placement::Mouse))
    return;
  // The factor is deleted by the name read from the table, which relies on the table matching the
  // model.
  if (controller_.deleteFactor(ui.MaIntModFactors->cellText(0, row)) != 1) {
    errorBox(this, controller_.errorText());
    return;
  }
  removeRow(row);
  ui.MaIntModFactors->update();
}

void IntModFacListPanel::delAll(QObject*) {
  if (!questionBox(this, "Do you really want to delete all factors", "Delete",
                   QuestionButtons::YesNo, Placement::Mouse))
    return;
  // The count is fixed before the loop. Each pass deletes whatever now sits in row 0, since
  // removeRow shifts the rows up.
  const int count = controller_.model().getFactorCount();
  for (int i = 0; i < count; ++i) {
    // Stops at the first factor an expression still uses; those above it are gone.
    if (controller_.deleteFactor(ui.MaIntModFactors->cellText(0, 0)) != 1) {
      errorBox(this, controller_.errorText());
      break;
    }
    removeRow(0);
  }
  ui.MaIntModFactors->update();
}

void IntModFacListPanel::ok(QObject*) {
  setResult(1);
  hide();
}

void IntModFacListPanel::cancel(QObject*) {
  setResult(0);
  hide();
}

// ---- factor name prompt ----------------------------------------------------------------------------

NewFactorNamePanel::NewFactorNamePanel(IntModelEditorController& controller, std::string_view name,
                                       int factorIndex, const PanelArgs& args)
    : PnewFactorName(args), controller_(controller), factorIndex_(factorIndex) {
  setCloseBox([this] { cancel(nullptr); });
  // Result 0 is set from the start, so closing the prompt without ok reads as no rename.
  setResult(0);
  ui.TeNewName->setText(QString::fromStdString(std::string(name)));
}

void NewFactorNamePanel::ok(QObject*) {
  // A refused name keeps the prompt open with the text as typed.
  if (controller_.renameFactor(factorIndex_, ui.TeNewName->text().toStdString()) != 1) {
    errorBox(this, controller_.errorText());
    return;
  }
  setResult(1);
  hide();
}

void NewFactorNamePanel::cancel(QObject*) {
  setResult(0);
  hide();
}

}  // namespace pyxtar
