/*
 * The input factors window: a three-column table of name, distribution and note over the
 * controller's list, with a separate one-row title table kept aligned above it, plus the handlers
 * for its buttons and menu. A table row index is a list index, and the table keeps at least
 * kMinimumRows rows, with a blank row below the last factor. Handlers mark the window busy around
 * modal boxes and editors, call the controller, and then update the rows and button states
 * themselves. Commands that change the list call steinWarning first, which can discard the Stein
 * configuration. Cancel gives back the default truncations read at construction.
 */
#include "gui/prep/factors/input_factors_panel.h"

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/message_output.h"
#include "gui/framework/resources.h"
#include "gui/prep/common/focused_row.h"
#include "gui/prep/factors/input_factors_controller.h"
#include "gui/prep/factors/truncation_panel.h"
#include "gui/prep/prep_stage.h"
#include "prep/factor.h"
#include "prep/sample_values.h"
#include "platform/plain_files.h"

#include <QAction>
#include <QHeaderView>
#include <QScrollBar>
#include <QToolButton>

#include <filesystem>
#include <fstream>

namespace pyxtar {
namespace {

// The fewest rows the factor table shows; rows beyond the list stay blank.
constexpr int kMinimumRows = 5;
// The first menu's entries: Open, New, separator, Save.
constexpr int kFileMenu = 0, kOpenEntry = 0, kNewEntry = 1, kSaveEntry = 3;
constexpr const char* kNoFactorSelected = "   No factor selected";
constexpr const char* kResetting =
    "Error opening factors file. Current data may be inconsistent or corrupt. Resetting Factors";

// A null button is skipped; the icon size follows the picture only when the picture loaded.
void setFace(QToolButton* button, const QPixmap& face) {
  if (button == nullptr) return;
  button->setIcon(QIcon(face));
  if (!face.isNull()) button->setIconSize(face.size());
}

}  // namespace

// The default truncations as they are when the window opens, restored by cancel.
InputFactorsPanel::InputFactorsPanel(InputFactorsController& controller, const PanelArgs& args)
    : PInputFactors(args),
      controller_(controller),
      openingLeftTruncation_(TruncatedFactor::getDefaultLeftTruncation()),
      openingRightTruncation_(TruncatedFactor::getDefaultRightTruncation()) {
  setMinimumPanelSize(499, 349);
  saveIconInactive_ = loadPicture("../bitmaps/icsaveInv.png");
  openIconInactive_ = loadPicture("../bitmaps/invFolder04.png");
  newIconInactive_ = loadPicture("../bitmaps/invNote11.png");
  saveIcon_ = loadPicture("../bitmaps/icsave.png");
  openIcon_ = loadPicture("../bitmaps/folder04.png");
  newIcon_ = loadPicture("../bitmaps/note11.png");
  setFace(ui.BOpen, openIcon_);
  setFace(ui.BNew, newIcon_);
  setFace(ui.BSave, saveIcon_);

  // The column titles are a one-row table of their own, painted in button colours; syncTitles
  // keeps its width and column widths equal to the factor table's.
  ui.MaTitles->reinitialize(3, 1);
  ui.MaTitles->setLabel(0, 0, "Name");
  ui.MaTitles->setLabel(1, 0, "Distribution");
  ui.MaTitles->setLabel(2, 0, "Note");
  ui.MaTitles->setCellAlignment(1, 0, Qt::AlignCenter);
  for (int c = 0; c < 3; ++c) ui.MaTitles->setCellColours(c, 0, palette().color(QPalette::Button),
                                                          palette().color(QPalette::ButtonText));
  ui.MaTitles->verticalHeader()->setDefaultSectionSize(22);
  ui.MaFactors->setWholeRowSelection(true);
  // A row that gains focus is selected as a whole through selectItem.
  selectFocusedRow(*ui.MaFactors, 0, [this] { selectItem(nullptr); });
  ui.MaFactors->verticalHeader()->setDefaultSectionSize(24);
  ui.MaFactors->horizontalHeader()->setStretchLastSection(true);
  emptyTable();

  // Closing the window goes through cancel, with its save question and truncation restore.
  setCloseBox([this] { cancel(nullptr); });
  setHelpContext(1);
  // Demo mode greys the commands that change the list or load a file; Save and Modify stay
  // available.
  if (controller_.isDemo()) {
    setWindowTitle("Input factors selection (Demo mode)");
    setMenuEntrySensitive("MnMenu", kFileMenu, kOpenEntry, false);
    setMenuEntrySensitive("MnMenu", kFileMenu, kNewEntry, false);
    for (const char* name : {"BAdd", "BDelete", "BCorrelate", "BStein", "BOpen", "BNew"})
      setSensitive(name, false);
    setFace(ui.BOpen, openIconInactive_);
    setFace(ui.BNew, newIconInactive_);
  }
}

// ---- table -------------------------------------------------------------------------------------

void InputFactorsPanel::alignRow(int row) {
  ui.MaFactors->setCellAlignment(0, row, Qt::AlignLeft | Qt::AlignVCenter);
  ui.MaFactors->setCellAlignment(1, row, Qt::AlignCenter);
  ui.MaFactors->setCellAlignment(2, row, Qt::AlignLeft | Qt::AlignVCenter);
}

void InputFactorsPanel::showFactorRow(int row) {
  const Factor* factor = controller_.getFactors().getFactor(row);
  // Rows past the end of the list have no factor and are left as they are.
  if (factor == nullptr) return;
  ui.MaFactors->setLabel(0, row, factor->getName());
  ui.MaFactors->setLabel(1, row, factor->getTypeName());
  ui.MaFactors->setLabel(2, row, factor->getNote());
}

void InputFactorsPanel::emptyTable() {
  // The first two columns get fixed widths; the third stretches to the table's edge.
  ui.MaFactors->reinitialize(3, kMinimumRows);
  for (int r = 0; r < kMinimumRows; ++r)
    for (int c = 0; c < 3; ++c) ui.MaFactors->setLabel(c, r, "");
  ui.MaFactors->setColumnWidth(0, 140);
  ui.MaFactors->setColumnWidth(1, 100);
  clearSelection();
  syncTitles();
}

void InputFactorsPanel::fillTable() {
  const int n = controller_.getFactors().size();
  // With no factors only the buttons change and the table is left as it is, which is why
  // rebuildTable follows up with emptyTable.
  if (n == 0) {
    setEditButtons(false, false);
    return;
  }
  // One blank row below the factors, and never fewer than kMinimumRows: 2 factors give 5 rows, 7
  // factors give 8.
  const int rows = std::max(n + 1, kMinimumRows);
  ui.MaFactors->reinitialize(3, rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 3; ++c) ui.MaFactors->setLabel(c, r, "");
  ui.MaFactors->setColumnWidth(0, 140);
  ui.MaFactors->setColumnWidth(1, 100);
  for (int r = 0; r < n; ++r) {
    alignRow(r);
    showFactorRow(r);
  }
  syncTitles();
}

void InputFactorsPanel::rebuildTable() {
  fillTable();
  if (controller_.getFactors().size() == 0) emptyTable();
  setEditButtons(true, true);
  clearSelection();
  ui.MaFactors->update();
}

void InputFactorsPanel::setEditButtons(bool sensitive, bool redraw) {
  // In demo mode the list cannot change: delete and correlate stay greyed.
  const bool demo = controller_.isDemo() != 0;
  setSensitive("BCorrelate", sensitive && !demo);
  setSensitive("BDelete", sensitive && !demo);
  setSensitive("BSave", sensitive);
  setMenuEntrySensitive("MnMenu", kFileMenu, kSaveEntry, sensitive);
  setSensitive("BVisualize", sensitive);
  setSensitive("BModify", sensitive);
  setFace(ui.BSave, sensitive ? saveIcon_ : saveIconInactive_);
  // redraw repaints the four command buttons; Save is always repainted, because its face changes
  // with `sensitive`.
  if (redraw) {
    ui.BCorrelate->update();
    ui.BDelete->update();
    ui.BVisualize->update();
    ui.BModify->update();
  }
  ui.BSave->update();
}

void InputFactorsPanel::clearSelection() {
  ui.MaFactors->clearSelection();
  ui.MaFactors->setCurrentItem(nullptr);
  // -1 means no row is selected.
  selectedRow_ = -1;
}

void InputFactorsPanel::scrollToEnd() {
  const int rows = ui.MaFactors->rows();
  // Only a table taller than the minimum can need scrolling; the last row is the blank one below
  // the newest factor.
  if (rows > kMinimumRows)
    ui.MaFactors->scrollToItem(ui.MaFactors->item(rows - 1, 0), QAbstractItemView::PositionAtBottom);
}

std::optional<int> InputFactorsPanel::selectedTableRow() const {
  std::optional<std::pair<int, int>> cell = ui.MaFactors->firstSelectedCell();
  if (!cell) return std::nullopt;
  // Cells are addressed column first, so the row is the pair's second element.
  return cell->second;
}

void InputFactorsPanel::syncTitles() {
  QWidget* area = ui.MaFactors->viewport();
  const int frame = ui.MaFactors->frameWidth();
  // The title table spans the factor table's viewport plus both frame edges, so its columns sit
  // over the factor columns; resize and show call this again as the viewport changes.
  ui.MaTitles->setFixedWidth(area->width() + 2 * frame);
  for (int c = 0; c < 3; ++c) ui.MaTitles->setColumnWidth(c, ui.MaFactors->columnWidth(c));
  ui.MaTitles->horizontalHeader()->setStretchLastSection(true);
}

void InputFactorsPanel::resizeEvent(QResizeEvent* event) {
  PInputFactors::resizeEvent(event);
  syncTitles();
}

void InputFactorsPanel::showEvent(QShowEvent* event) {
  PInputFactors::showEvent(event);
  syncTitles();
}

bool InputFactorsPanel::steinWarning() {
  FactorList& list = controller_.getFactors();
  // Without Stein lines nothing is at stake, and the change goes ahead without a question.
  // Otherwise yes resets the Stein data and returns true; no returns false, and the caller
  // abandons its change.
  if (list.getSteinSample().getLineCount() < 1) return true;
  BusyMark busy(*this);
  if (!warningQuestion(this,
                       "You are trying to modify the list of factors. This will discard the "
                       "current Stein configuration",
                       "", Placement::Mouse))
    return false;
  list.resetStein();
  return true;
}

// ---- list commands -----------------------------------------------------------------------------

void InputFactorsPanel::add(QObject*) {
  if (controller_.isDemo()) return;
  // The Stein question comes before the editor, so a declined warning never opens it.
  if (!steinWarning()) return;
  int result;
  {
    BusyMark busy(*this);
    result = controller_.newFactor();
  }
  const int n = controller_.getFactors().size();
  if (result == 1 && n > 0) {
    // When the new factor fills the last row, blank labels are written at the next row, so a blank
    // row stays below the factors.
    if (n >= ui.MaFactors->rows()) {
      const int row = ui.MaFactors->rows();
      for (int c = 0; c < 3; ++c) ui.MaFactors->setLabel(c, row, "");
    }
    alignRow(n - 1);
    showFactorRow(n - 1);
    // The first factor enables the edit buttons; correlating needs two factors, so Correlate stays
    // grey until the second arrives.
    if (n == 1) setEditButtons(true, true);
    if (n < 2) setSensitive("BCorrelate", false);
    if (n == 2) setSensitive("BCorrelate", true);
    ui.BCorrelate->update();
  }
  clearSelection();
  scrollToEnd();
  ui.MaFactors->update();
}

std::optional<int> InputFactorsPanel::commandRow() {
  std::optional<int> row = selectedTableRow();
  if (!row) {
    errorBox(this, kNoFactorSelected, "Error", Placement::Screen);
    return std::nullopt;
  }
  // A selected blank row below the factors is ignored, without a box.
  if (*row >= controller_.getFactors().size()) return std::nullopt;
  return row;
}

void InputFactorsPanel::modify(QObject*) {
  BusyMark busy(*this);
  std::optional<int> row = commandRow();
  if (!row) return;
  controller_.modifyFactor(*row);
  // The row is redrawn whatever modifyFactor returned; after a cancel it shows the unchanged
  // factor.
  showFactorRow(*row);
  clearSelection();
  ui.MaFactors->update();
}

void InputFactorsPanel::deletion(QObject*) {
  BusyMark busy(*this);
  std::optional<int> row = commandRow();
  if (!row) return;
  FactorList& list = controller_.getFactors();
  // The user sees why the factor cannot be deleted before any question is asked.
  if (list.getCorrelationMethod() == kDependenceTree && controller_.isCorrelated(*row)) {
    errorBox(this, "    Can't delete correlated factor.\n  You must erase it from correlation list.",
             "Error deleting factor", Placement::Mouse);
    return;
  }
  // The confirmation comes before steinWarning, so the Stein configuration is discarded only for a
  // deletion the user has confirmed.
  if (!questionBox(this, "Really delete this factor?", "", QuestionButtons::YesNo,
                   Placement::Screen))
    return;
  if (!steinWarning()) return;
  if (controller_.deleteFactor(*row) != 1) return;
  // The row is removed directly, without refilling the table; if that leaves fewer than
  // kMinimumRows rows, blank labels are written at the end.
  ui.MaFactors->removeRow(*row);
  if (ui.MaFactors->rows() < kMinimumRows) {
    const int blank = ui.MaFactors->rows();
    for (int c = 0; c < 3; ++c) ui.MaFactors->setLabel(c, blank, "");
  }
  clearSelection();
  ui.MaFactors->update();
  // With one factor left there is nothing to correlate; with none left, the edit buttons go grey.
  if (list.size() == 1) {
    setSensitive("BCorrelate", false);
    ui.BCorrelate->update();
  }
  if (list.size() == 0) setEditButtons(false, true);
}

void InputFactorsPanel::visualize(QObject*) {
  BusyMark busy(*this);
  std::optional<int> row = commandRow();
  if (!row) return;
  controller_.inspectFactor(*row);
  clearSelection();
  ui.MaFactors->update();
}

void InputFactorsPanel::doppioclick(QObject* gadget) {
  std::optional<int> row = selectedTableRow();
  // Double-clicking a factor's row edits it; a blank row or no selection adds a new factor
  // instead.
  if (row && *row < controller_.getFactors().size()) {
    ui.MaFactors->selectRow(*row);
    modify(gadget);
  } else {
    add(gadget);
  }
}

void InputFactorsPanel::selectItem(QObject*) {
  std::optional<int> row = selectedTableRow();
  if (row) {
    ui.MaFactors->selectRow(*row);
    selectedRow_ = *row;
  } else {
    selectedRow_ = -1;
  }
  ui.MaFactors->update();
}

void InputFactorsPanel::newFactors(QObject*) {
  if (controller_.getFactors().size() == 0) return;
  BusyMark busy(*this);
  if (!warningQuestion(this, "   Really delete ALL factors ?", "", Placement::Screen)) return;
  // clear also resets the modified flag, so cancel will not offer to save the emptied list.
  controller_.clear();
  emptyTable();
  ui.MaFactors->update();
  setEditButtons(false, true);
}

// ---- files -------------------------------------------------------------------------------------

void InputFactorsPanel::open(QObject*) {
  BusyMark busy(*this);
  if (controller_.isModified() &&
      !warningQuestion(this, "   Discard current factors and load from file ?", "",
                       Placement::Mouse))
    return;
  std::optional<std::string> path = chooseFile(
      {this,
       "Open the list of factors file:",
       false,
       {{"*.fac", "*.fac (factors' files)"}, {"*.*", "*.* (all files)"}},
       ".",
       Placement::Screen},
      &prepStage());
  if (!path) return;
  // The list is emptied before loading, so after a failure no old factors remain; hence the reset
  // text.
  if (controller_.getFactors().size() > 0) controller_.clear();
  if (controller_.load(*path) != 1) {
    // The reason goes to the message output and, since nothing else shows that output, to a box.
    const std::string reason = controller_.lastError();
    writeMessage(kResetting);
    controller_.clear();
    emptyTable();
    ui.MaFactors->update();
    setEditButtons(false, true);
    // With an empty lastError only the reset text is shown; otherwise the reason comes first, then
    // a newline, then the reset text.
    errorBox(this, reason.empty() ? kResetting : reason + "\n" + kResetting, "Error",
             Placement::Mouse);
    return;
  }
  rebuildTable();
}

void InputFactorsPanel::save(QObject*) {
  BusyMark busy(*this);
  std::optional<std::string> path = chooseFile(
      {this,
       "Save current list of factors",
       true,
       {{"*.fac", "*.fac (factor files)"}, {"*.*", "*.* (all files)"}},
       ".",
       Placement::Screen},
      &prepStage());
  if (!path) return;
  std::error_code error;
  // An existing file is opened for appending only to test that it can be written. A file that
  // isSpecialFile accepts is never opened, so it gets the same error box. A path that does not
  // exist, or whose check fails, goes straight to the controller.
  if (std::filesystem::exists(*path, error)) {
    // Opened for appending, so that the test leaves the file as it is.
    std::ofstream test;
    if (!isSpecialFile(*path)) test.open(*path, std::ios::binary | std::ios::app);
    if (!test.is_open()) {
      errorBox(this, "  Error writing output file\n " + *path, "Write error", Placement::Mouse);
      return;
    }
  }
  // The controller shows its own error or warning boxes, and it clears the modified flag on
  // success.
  controller_.save(*path);
}

void InputFactorsPanel::impStein(QObject*) {
  BusyMark busy(*this);
  FactorList& list = controller_.getFactors();
  if (list.getSteinSample().getLineCount() >= 1 &&
      !warningQuestion(this, "   Discard the old Stein configuration ?", "", Placement::Mouse))
    return;
  std::optional<std::string> path =
      chooseFile({this, "Open the list of factors file:", false, {{"*.*", "*.* (all files)"}}, ".",
                  Placement::Screen},
                 &prepStage());
  if (!path) return;
  // A refused import leaves the list as it was: its factors, correlations and reference sample
  // (the sample is set aside rather than copied).
  std::unique_ptr<SampleValues> steinBefore = list.takeSteinSample();
  // The sample is taken out before the copy is made, so `before` holds the factors and
  // correlations without it.
  const FactorList before(list);
  const int modifiedBefore = controller_.isModified();
  // Proceed clears the list. loadStein gets 1 when the list is empty, whether it was empty from
  // the start or was just cleared, and 0 when it keeps its factors.
  if (list.size() > 0 &&
      questionBox(this,
                  "Do you want to discard the factors stored and load the ones found in the "
                  "import file?",
                  "Warning: overwrite factors configuration", QuestionButtons::Proceed,
                  Placement::Mouse))
    controller_.clear();
  std::string error;
  if (list.loadStein(*path, list.size() == 0 ? 1 : 0, error) != 1) {
    writeMessage(error);
    // Failure puts back the list, the modified flag and the set-aside sample, then redraws the
    // table and the buttons for the restored size.
    controller_.restore(before, modifiedBefore);
    list.restoreSteinSample(std::move(steinBefore));
    fillTable();
    if (list.size() == 0) emptyTable();
    setEditButtons(list.size() > 0, true);
    if (list.size() == 1) setSensitive("BCorrelate", false);
    clearSelection();
    ui.MaFactors->update();
    errorBox(this, error, "Error", Placement::Mouse);
    return;
  }
  // On success the set-aside sample is dropped when steinBefore goes out of scope.
  rebuildTable();
}

// ---- other commands ----------------------------------------------------------------------------

void InputFactorsPanel::correlate(QObject*) {
  BusyMark busy(*this);
  controller_.correlate();
}

void InputFactorsPanel::truncation(QObject*) {
  BusyMark busy(*this);
  TruncationPanel dialog(PanelArgs{"Truncation", "Default truncation values", QRect(0, 0, 347, 184), this});
  // The dialog opens on the current defaults; on OK both values go to setDefaultTruncations.
  dialog.setTruncations(TruncatedFactor::getDefaultLeftTruncation(),
                        TruncatedFactor::getDefaultRightTruncation());
  dialog.moveToScreen();
  if (dialog.showModal() == 1)
    InputFactorsController::setDefaultTruncations(dialog.getLeftTruncation(),
                                                  dialog.getRightTruncation());
}

void InputFactorsPanel::ok(QObject*) {
  // OK keeps the truncation defaults as they were set; only cancel restores them.
  setResult(1);
  hide();
}

void InputFactorsPanel::cancel(QObject*) {
  // A close request that comes while a box or editor has the window marked busy is ignored.
  if (isBusy()) return;
  if (controller_.isModified()) {
    bool yes;
    {
      BusyMark busy(*this);
      yes = questionBox(this, "  Save changes before exiting ?", "Exit panel",
                        QuestionButtons::YesNo, Placement::Screen);
    }
    // Saving goes through the file chooser; the window closes whether or not a file was chosen and
    // written.
    if (yes) save(nullptr);
  }
  // What this window changed of the process-wide defaults (Truncations..., a factors file opened)
  // is given back.
  TruncatedFactor::restoreDefaultTruncations(openingLeftTruncation_, openingRightTruncation_);
  setResult(0);
  hide();
}

}  // namespace pyxtar
