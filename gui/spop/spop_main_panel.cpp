/*
 * Drives the post-processor main window: a variable list with an editable value column, a list of
 * the selected names, an expression editor, and the analysis and file buttons. Each command goes
 * through SpopController, which changes the study's post-processor section; the panel then
 * refreshes its lists and the sensitivity of BSa and BUa from that section. Value edits flow from
 * ValueCellDelegate through commitValueText and valueEdited to the controller. BusyScope marks the
 * window busy while a command or dialog runs, and dismiss does nothing meanwhile, so the close box
 * cannot end the window in the middle of a command.
 */
#include "gui/spop/spop_main_panel.h"

#include "analysis/spop_configuration.h"
#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/qt_text.h"
#include "gui/spop/spop_controller.h"
#include "gui/spop/spop_windows.h"
#include "platform/number_format.h"
#include "prep/sampling_method.h"
#include "study/configuration.h"
#include "platform/plain_files.h"
#include "platform/text_lines.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>

#include <cmath>
#include <cstdio>
#include <limits>
#include <filesystem>
#include <fstream>

namespace pyxtar {

namespace {

// A sampling method with this code keeps the uncertainty button (BUa) off, here and in
// offerAnalyses.
constexpr int kMorrisCode = 4;
constexpr const char* kValueFormat = "%.1f";
constexpr int kValueColumnWidth = 56;

// Turned on and off together by setExpressionSensitive.
const char* const kExpressionGadgets[] = {"BAbortExpr", "BAddExpr", "TExpression", "OFunctions",
                                          "BPower",     "BOpenPar", "BClosedPar",  "BPlus",
                                          "BMinus",     "BMultiply", "BDivided"};

// The shortest text that reads back as exactly this single-precision value.
std::string floatText(float value) {
  // Shortest first: 0.1f already reads back at one digit as "0.1", 1234.5f needs five; nine
  // significant digits read any finite float back exactly, so the fallback serves values such as
  // NaN that never compare equal.
  for (int digits = 1; digits <= 9; ++digits) {
    const std::string text = formatNumber(("%." + std::to_string(digits) + "g").c_str(), value);
    // The text is read as a double and then narrowed to float, as the record stores it.
    if (static_cast<float>(std::strtod(text.c_str(), nullptr)) == value) return text;
  }
  return formatNumber("%.9g", value);
}

// The value column's editor starts on the record's exact value, and confirming it hands the text
// to the window, so that an unchanged cell never rounds the record to what the cell shows.
class ValueCellDelegate : public QStyledItemDelegate {
 public:
  explicit ValueCellDelegate(SpopMainPanel& panel) : QStyledItemDelegate(&panel), panel_(panel) {}

  // Only line edits are filled from the record; other editors keep the default behaviour.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* field = qobject_cast<QLineEdit*>(editor))
      field->setText(toQString(panel_.valueEditorText(index.row())));
    else
      QStyledItemDelegate::setEditorData(editor, index);
  }
  // The text goes to the panel, which decides whether the record changes; other editors write
  // nothing back.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    if (auto* field = qobject_cast<QLineEdit*>(editor))
      panel_.commitValueText(index.row(), toStdString(field->text()));
  }

 private:
  SpopMainPanel& panel_;
};

// The keyboard focus entering a list marks a row (its current row, else the first): when nothing
// is selected, that row's name is selected, so that the row that looks chosen is the one that
// Add... or Remove works on. Rows past the list's `entries` hold nothing and are left alone.
void selectFocusedRow(Matrix& list, int entries) {
  QItemSelectionModel* selection = list.selectionModel();
  if (selection == nullptr || selection->hasSelection()) return;
  // No current row means the first row; a row at or past entries is an empty padding row and stays
  // unselected.
  const int row = list.currentIndex().isValid() ? list.currentIndex().row() : 0;
  const QModelIndex name = list.model()->index(row, 0);
  if (!name.isValid() || row >= entries) return;
  selection->setCurrentIndex(name, QItemSelectionModel::ClearAndSelect);
}

// Never waits on a device or FIFO (its opening or reading may block).
bool pathExists(const std::string& path) { return canReadPlainFile(path); }

}  // namespace

class SpopMainPanel::BusyScope {
 public:
  // Keeps the earlier flag and restores it on destruction, so an inner scope does not clear busy_
  // while an outer command still runs.
  explicit BusyScope(SpopMainPanel& panel) : panel_(panel), previous_(panel.busy_) {
    panel_.busy_ = true;
  }
  ~BusyScope() { panel_.busy_ = previous_; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  SpopMainPanel& panel_;
  bool previous_;
};

SpopMainPanel::SpopMainPanel(SpopController& controller, const PanelArgs& args)
    : PSpopMain(args), controller_(controller) {
  fillVariables();
  fillSelected();
  setCloseBox([this] { dismiss(nullptr); });
  setMinimumPanelSize(680, 497);
  const SpopConfiguration& spop = controller_.study().getSpop();
  const SamplingMethod* method = controller_.study().getPrep().getMethod();
  // Without any method the study counts as not Morris, so BUa then depends only on the selection.
  const bool morris = method != nullptr && method->getMethodCode() == kMorrisCode;
  if (spop.getSelectionCount() == 0) setSensitive("BSa", false);
  if (spop.getSelectionCount() == 0 || morris) setSensitive("BUa", false);
  setExpressionSensitive(false);
  if (controller_.demoMode()) setWindowTitle("Spop - Main Panels (Demo mode)");
  setHelpContext(18);
  ui.MaVariables->installEventFilter(this);
  ui.MaSelected->installEventFilter(this);
}

bool SpopMainPanel::eventFilter(QObject* watched, QEvent* event) {
  // A click selects what it hits; the keyboard's arrival selects the row it marks.
  if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
    const SpopConfiguration& spop = controller_.study().getSpop();
    if (watched == ui.MaVariables) selectFocusedRow(*ui.MaVariables, spop.getRecordCount());
    if (watched == ui.MaSelected) selectFocusedRow(*ui.MaSelected, spop.getSelectionCount());
  }
  // The event is always passed on, so the lists still receive their focus.
  return PSpopMain::eventFilter(watched, event);
}

void SpopMainPanel::fillVariables() {
  Matrix* matrix = ui.MaVariables;
  const SpopConfiguration& spop = controller_.study().getSpop();
  // Two columns, name and value, one row per record.
  matrix->reinitialize(2, spop.getRecordCount());
  matrix->verticalHeader()->setDefaultSectionSize(matrix->fontMetrics().height() + 8);
  matrix->setSelectionMode(QAbstractItemView::ExtendedSelection);
  matrix->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
  matrix->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  matrix->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
  matrix->setColumnWidth(1, kValueColumnWidth);
  // The delegate takes the panel as its Qt parent, which owns and deletes it.
  matrix->setItemDelegateForColumn(1, new ValueCellDelegate(*this));
  for (int i = 0; i < spop.getRecordCount(); ++i) {
    matrix->setLabel(0, i, spop.getRecord(i)->name);
    matrix->setCellEditable(0, i, false);
    // The cell shows one decimal (kValueFormat); the editor opens on the exact value instead.
    showValue(i);
    matrix->setCellEditable(1, i, true);
    matrix->setCellAlignment(1, i, Qt::AlignRight);
  }
}

void SpopMainPanel::showValue(int row) {
  const SpopRecord* record = controller_.study().getSpop().getRecord(row);
  if (record != nullptr) ui.MaVariables->setNumber(1, row, record->value, kValueFormat);
}

void SpopMainPanel::fillSelected() {
  Matrix* matrix = ui.MaSelected;
  const std::vector<std::string>& selection = controller_.study().getSpop().getSelection();
  // At least kMinSelectedRows rows, so a short or empty selection still shows blank rows.
  matrix->reinitialize(1, std::max(static_cast<int>(selection.size()), kMinSelectedRows));
  matrix->verticalHeader()->setDefaultSectionSize(matrix->fontMetrics().height() + 8);
  matrix->setEditTriggers(QAbstractItemView::NoEditTriggers);
  matrix->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  for (std::size_t j = 0; j < selection.size(); ++j)
    matrix->setLabel(0, static_cast<int>(j), selection[j]);
}

void SpopMainPanel::appendSelectionRows(int from) {
  Matrix* matrix = ui.MaSelected;
  const std::vector<std::string>& selection = controller_.study().getSpop().getSelection();
  const int count = static_cast<int>(selection.size());
  while (count > matrix->rows()) matrix->insertRow(matrix->rows());
  for (int j = std::max(from, 0); j < count; ++j)
    matrix->setLabel(0, j, selection[static_cast<std::size_t>(j)]);
  matrix->update();
}

void SpopMainPanel::offerAnalyses() {
  // With nothing selected both buttons keep their state; callers that empty the selection turn
  // them off themselves.
  if (controller_.study().getSpop().getSelectionCount() == 0) return;
  const SamplingMethod* method = controller_.study().getPrep().getMethod();
  if (method == nullptr || method->getMethodCode() != kMorrisCode) setSensitive("BUa", true);
  setSensitive("BSa", true);
}

void SpopMainPanel::insertExpressionText(std::string_view text, int length) {
  MultiLineText* field = ui.TExpression;
  QTextCursor cursor = field->textCursor();
  const int start = cursor.position();
  cursor.insertText(toQString(text));
  // block().length() counts the block's closing separator, hence the -1: the cursor may reach the
  // end of the line but not the next one.
  const int lineEnd = cursor.block().position() + cursor.block().length() - 1;
  // The cursor lands `length` characters after where the text began, so callers can leave it
  // inside what they inserted.
  cursor.setPosition(std::min(start + length, lineEnd));
  field->setTextCursor(cursor);
  field->update();
  field->setFocus();
}

void SpopMainPanel::setExpressionSensitive(bool sensitive) {
  for (const char* name : kExpressionGadgets) setSensitive(name, sensitive);
}

// ---- expression editor ------------------------------------------------------------------------

void SpopMainPanel::selFunction(QObject*) {
  const std::string label = toStdString(ui.OFunctions->currentText());
  if (label.empty()) return;
  // The cursor stops one character before the label's end; for a label ending in "()" it lands
  // between the parentheses.
  insertExpressionText(label, static_cast<int>(label.size()) - 1);
}

void SpopMainPanel::operation(QObject* gadget) {
  char op = 0;
  const QString name = gadget != nullptr ? gadget->objectName() : QString();
  if (name == "BPlus") op = '+';
  else if (name == "BMinus") op = '-';
  else if (name == "BDivided") op = '/';
  else if (name == "BMultiply") op = '*';
  // A gadget of any other name inserts nothing.
  if (op == 0) return;
  insertExpressionText(std::string(1, op), 1);
}

void SpopMainPanel::power(QObject*) { insertExpressionText("**", 2); }
void SpopMainPanel::openPar(QObject*) { insertExpressionText("(", 1); }
void SpopMainPanel::closePar(QObject*) { insertExpressionText(")", 1); }

void SpopMainPanel::addExpr(QObject*) {
  // What the box shows is the expression: its lines joined by a blank.
  std::string text;
  // Lines " a +", "" and "b " give "a + b".
  for (int i = 0; i < ui.TExpression->lineCount(); ++i) {
    const std::string whole = ui.TExpression->line(i);
    const std::string_view line = trim(whole);
    if (line.empty()) continue;
    if (!text.empty()) text += ' ';
    text += line;
  }
  if (!controller_.addExpression(text)) {
    const std::string& why = controller_.expressionError();
    // An empty reason means the text was no well-formed expression over the outputs, so the
    // generic message stands.
    errorBox(this, why.empty() ? "   Expression can't be evaluated." : why, "Error", Placement::Mouse);
    return;
  }
  ui.TExpression->clear();
  setExpressionSensitive(false);
  // appendSelectionRows grows the list to the selection's size and labels its last row.
  appendSelectionRows(controller_.study().getSpop().getSelectionCount() - 1);
  offerAnalyses();
}

void SpopMainPanel::abortExpr(QObject*) {
  // Resets the mode the controller hands to the next variable dialog.
  controller_.setExpressionMode(0);
  ui.TExpression->clear();
  setExpressionSensitive(false);
}

// ---- variables and selection ------------------------------------------------------------------

void SpopMainPanel::addVariableOfRow(int row) {
  // The selection's size before the dialog: rows from here on hold the names the dialog adds.
  const int before = controller_.study().getSpop().getSelectionCount();
  const int result = controller_.addVariable(row);
  if (result == 1) {
    appendSelectionRows(before);
  } else if (result == 2) {
    setExpressionSensitive(true);
    ui.TExpression->setFocus();
  }
  // Called for a cancelled dialog too; it changes nothing while the selection is empty.
  offerAnalyses();
}

void SpopMainPanel::add(QObject*) {
  BusyScope busy(*this);
  Matrix* matrix = ui.MaVariables;
  QItemSelectionModel* selection = matrix->selectionModel();
  if (!selection->hasSelection()) {
    errorBox(this, "   No variable selected.", "Error", Placement::Mouse);
    return;
  }
  // The names top down first, then the value cells (which only lose their selection).
  auto nextSelected = [&]() -> std::optional<std::pair<int, int>> {
    for (int column = 0; column < 2; ++column)
      for (int row = 0; row < matrix->rows(); ++row)
        if (selection->isSelected(matrix->model()->index(row, column))) return std::pair{column, row};
    return std::nullopt;
  };
  auto deselect = [&](int column, int row) {
    selection->select(matrix->model()->index(row, column), QItemSelectionModel::Deselect);
  };
  // Each pass deselects at least the cell it found, so the loop ends; the scan restarts after
  // every dialog.
  while (auto cell = nextSelected()) {
    const auto [column, row] = *cell;
    if (column == 1) {
      deselect(1, row);
      continue;
    }
    addVariableOfRow(row);
    // Both cells of the row go, so a row whose name and value were both selected is added once.
    deselect(0, row);
    deselect(1, row);
  }
  matrix->update();
}

void SpopMainPanel::addAll(QObject*) {
  BusyScope busy(*this);
  // One dialog per row; a row without a record gets 0 from addVariable and adds nothing.
  for (int row = 0; row < ui.MaVariables->rows(); ++row) addVariableOfRow(row);
}

void SpopMainPanel::remove(QObject*) {
  BusyScope busy(*this);
  Matrix* matrix = ui.MaSelected;
  // Only the first selected cell counts; its row is the index into the selection.
  const std::optional<std::pair<int, int>> cell = matrix->firstSelectedCell();
  if (!cell) {
    errorBox(this, "   No variable selected.", "Error", Placement::Mouse);
    return;
  }
  const int row = cell->second;
  SpopConfiguration& spop = controller_.study().getSpop();
  spop.removeSelected(row);
  matrix->removeRow(row);
  // Refills the padding so the list keeps at least kMinSelectedRows rows.
  if (matrix->rows() < kMinSelectedRows) matrix->insertRow(matrix->rows());
  matrix->clearSelection();
  matrix->update();
  if (spop.getSelectionCount() == 0) {
    setSensitive("BUa", false);
    setSensitive("BSa", false);
  }
}

void SpopMainPanel::removeAll(QObject*) {
  BusyScope busy(*this);
  // Only a Yes answer clears the selection.
  if (!questionBox(this, "   Deleting all items.\n  Are you sure?", "Warning",
                   QuestionButtons::YesNo, Placement::Mouse))
    return;
  controller_.study().getSpop().clearSelected();
  setSensitive("BUa", false);
  setSensitive("BSa", false);
  // fillSelected rebuilds the list, which now holds only padding rows.
  fillSelected();
}

// ---- values -----------------------------------------------------------------------------------

std::string SpopMainPanel::valueEditorText(int row) const {
  const SpopRecord* record = controller_.study().getSpop().getRecord(row);
  // The text reads back to exactly the stored float, so confirming an untouched cell keeps the
  // value.
  return record != nullptr ? floatText(record->value) : "";
}

void SpopMainPanel::commitValueText(int row, const std::string& text) {
  const std::optional<double> value = parseNumber(text);
  // Text that is no finite number restores the shown value without a message; a finite value that
  // is too large is refused with one.
  if (!value || !isFiniteNumber(*value)) {
    showValue(row);
    return;
  }
  if (!fitsValue(*value)) {
    refuseValue(row);
    return;
  }
  // The cell takes the number first, since valueEdited reads the value from the cell.
  ui.MaVariables->setNumber(1, row, *value, kValueFormat);
  valueEdited(1, row);
}

void SpopMainPanel::valueEdited(int column, int row) {
  const std::optional<double> value = ui.MaVariables->number(column, row);
  if (!value) return;
  if (!fitsValue(*value)) {
    refuseValue(row);
    return;
  }
  // A negative value puts the record's current value back into the cell; whether the record takes
  // it is left to setVariableValue.
  if (*value < 0.0) {
    showValue(row);
    ui.MaVariables->update();
  }
  // Narrowed to single precision; fitsValue has made sure the result stays finite.
  controller_.setVariableValue(row, static_cast<float>(*value));
}

// A record holds its value in single precision: a value beyond that range would become infinite.
bool SpopMainPanel::fitsValue(double value) {
  // NaN fails the comparison and is refused too; 1e39, beyond float's largest value of about
  // 3.4e38, is refused.
  return std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max());
}

void SpopMainPanel::refuseValue(int row) {
  showValue(row);
  ui.MaVariables->update();
  errorBox(this, "   Value too large: a value must not exceed " +
                     formatNumber("%g", static_cast<double>(std::numeric_limits<float>::max())) + ".",
           "Error", Placement::Mouse);
}

// ---- analyses, file and window ----------------------------------------------------------------

void SpopMainPanel::sa(QObject*) {
  // Busy until the call returns, so dismiss ignores the close box meanwhile.
  BusyScope busy(*this);
  controller_.runSensitivityAnalysis();
}

void SpopMainPanel::ua(QObject*) {
  BusyScope busy(*this);
  controller_.runUncertaintyAnalysis();
}

void SpopMainPanel::save(QObject*) {
  FileBrowserRequest request;
  request.owner = this;
  request.title = "Output file for Spop configuration";
  request.save = true;
  request.filters = {{"*.spc", "*.spc (spop's files)"}, {"*.*", "*.* (all files)"}};
  request.placement = Placement::Window;
  while (true) {
    std::optional<std::string> path;
    {
      // Busy only while the file browser is open; the checks and the save that follow run without
      // it.
      BusyScope busy(*this);
      path = chooseFile(request, &spopStage());
    }
    if (!path) return;
    // A file that does not exist yet is made empty first, to learn whether it can be written.
    bool made = false;
    // A special file is refused and the browser opens again, as is a new path that cannot be
    // created.
    if (isSpecialFile(*path)) {
      errorBox(this, "Can't write on selected file.\n", "Error", Placement::Mouse);
      continue;
    }
    // canReadPlainFile decides: a path that is no readable plain file counts as new and is probed
    // by creating it.
    if (!pathExists(*path)) {
      std::ofstream probe(*path, std::ios::binary);
      if (!probe) {
        errorBox(this, "Can't write on selected file.\n", "Error", Placement::Mouse);
        continue;
      }
      made = true;
    }
    // A failed save left the target as it was: the empty file made for the test goes.
    if (!controller_.saveConfiguration(*path) && made) {
      std::error_code ignored;
      std::filesystem::remove(*path, ignored);
    }
    // One save attempt per command: after it, success or not, the loop ends.
    return;
  }
}

void SpopMainPanel::dismiss(QObject*) {
  // While a command runs the window stays; otherwise it closes with result 0.
  if (busy_) return;
  setResult(0);
  hide();
}

}  // namespace pyxtar
