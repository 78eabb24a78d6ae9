/*
 * Implements the hand-written factor edit panels on top of the generated forms. DistPanel attaches
 * a GraphView to the form's boundGraph area. TablePanel adds row editing of the MaValues matrix,
 * and saving and loading it as a tabulated values file, with the rows going through the
 * TableController behind the panel. RelationPanel builds a formula in TeRelation from buttons, the
 * factor list and the function menu, and keeps it on one line. It checks the formula through the
 * RelationFactorController before ok closes the panel. boxUp is held at 1 while a chooser or
 * message box is up and set back to 0 afterwards.
 */
#include "gui/prep/factor_editors/editor_panels.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>

#include <algorithm>
#include <fstream>

#include "gui/framework/chart.h"
#include "gui/framework/gadgets.h"
#include "gui/prep/common/refused_numbers.h"
#include "gui/prep/factor_editors/controllers.h"
#include "gui/prep/factor_editors/graph_view.h"
#include "gui/prep/factor_editors/tabulated_file.h"
#include "platform/remembered_dirs.h"
#include "platform/safe_save.h"
#include "platform/plain_files.h"

namespace pyxtar {

template <class Generated>
DistPanel<Generated>::DistPanel(EditorController* controller, const PanelArgs& args)
    : EditPanel<Generated>(controller, args) {
  // The view is parented to the chart area, so it lives as long as the area and redraws it on
  // every resize.
  this->graph = new GraphView(this->ui.boundGraph);
}

namespace {

// The first selected cell searched column by column, each column from the top; its row, or -1.
int firstSelectedRowByColumn(const Matrix& matrix) {
  int bestColumn = -1, bestRow = -1;
  for (const QModelIndex& index : matrix.selectionModel()->selectedIndexes()) {
    // The smallest column wins, then the smallest row inside it: selected cells (row 5, col 0) and
    // (row 2, col 1) give row 5, not 2.
    if (bestColumn < 0 || index.column() < bestColumn || (index.column() == bestColumn && index.row() < bestRow)) {
      bestColumn = index.column();
      bestRow = index.row();
    }
  }
  return bestRow;
}

const StageDirectory& prepStage() {
  // Built once, on first use; chooseFile receives the getter and setter of the prep directory
  // through it.
  static const StageDirectory stage{[] { return prepDirectory(); },
                                    [](const std::string& dir) { setPrepDirectory(dir); }};
  return stage;
}

std::vector<FileFilter> tableFilters(int count) {
  // The chooser's count keeps a prefix of this list: 1 offers only *.fac, 2 offers both.
  std::vector<FileFilter> all = {{"*.fac", "*.fac (factors' files)"}, {"*.*", "*.* (all files)"}};
  all.resize(static_cast<std::size_t>(count));
  return all;
}

}  // namespace

template <class Generated>
TablePanel<Generated>::TablePanel(EditorController* controller, const PanelArgs& args)
    : DistPanel<Generated>(controller, args) {
  Matrix* matrix = this->ui.MaValues;
  // Editing starts on a click of a selected cell, on the edit key or on typing, but not on a
  // double click, which selects the row instead.
  matrix->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
  QObject::connect(matrix, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { selectRow(row); });
  explainRefusedNumbers(*matrix, this);
  // In demo mode 1 the add, delete, save and load buttons are disabled.
  if (controller->demo() == 1)
    for (const char* name : {"BAdd", "BDel", "BSave", "BLoad"}) this->setSensitive(name, false);
}

template <class Generated>
TableController& TablePanel<Generated>::table() const {
  // static_cast does no check, so the controller passed to a table panel must be a
  // TableController.
  return static_cast<TableController&>(*this->controller_);
}

template <class Generated>
void TablePanel<Generated>::selectRow(int row) {
  Matrix* matrix = this->ui.MaValues;
  // Rows outside the matrix are ignored, leaving the selection and selectedRow as they were.
  if (row < 0 || row >= matrix->rows()) return;
  matrix->clearSelection();
  matrix->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, matrix->columns() - 1), true);
  this->selectedRow = row;
  matrix->update();
}

template <class Generated>
void TablePanel<Generated>::add(QObject*) {
  Matrix* matrix = this->ui.MaValues;
  const int selected = firstSelectedRowByColumn(*matrix);
  // Inserts below the chosen selected row, or appends: with 4 rows and a selection in row 1 the
  // new row becomes row 2; with no selection it becomes row 4.
  const int row = selected >= 0 ? selected + 1 : matrix->rows();
  matrix->insertRow(row);
  for (int c = 0; c < matrix->columns(); ++c) matrix->setNumber(c, row, 0, nullptr);
  // selectedRow is reset and the selection cleared, so the next add or del falls back to its
  // no-selection case.
  this->selectedRow = -1;
  matrix->clearSelection();
  matrix->update();
}

template <class Generated>
void TablePanel<Generated>::del(QObject*) {
  Matrix* matrix = this->ui.MaValues;
  // At or below the controller's minimum row count the click is ignored without a message.
  if (matrix->rows() <= table().minimumRows()) return;
  const int selected = firstSelectedRowByColumn(*matrix);
  if (selected < 0) {
    table().noRowSelected();
    return;
  }
  // Only the one row found by firstSelectedRowByColumn is removed, even when several rows are
  // selected.
  matrix->removeRow(selected);
  matrix->clearSelection();
  this->selectedRow = -1;
  matrix->update();
}

template <class Generated>
void TablePanel<Generated>::save(QObject*) {
  // boxUp stays 1 while the chooser and any message box are up; every path ends at the reset
  // below.
  this->boxUp = 1;
  const TableController::Chooser chooser = table().saveChooser();
  FileBrowserRequest request;
  request.owner = this;
  request.title = chooser.title;
  request.save = true;
  request.filters = tableFilters(chooser.filters);
  request.placement = Placement::Window;
  std::optional<std::string> path = chooseFile(request, &prepStage());
  if (path) {
    // The values written come from the controller, not from the matrix cells.
    const std::vector<std::vector<double>> rows = table().rows();
    const int columns = table().columns();
    // wrote turns true only once saveFileSafely calls the writer, which tells an opening failure
    // from a writing failure in the message below.
    bool wrote = false;
    std::string error, warning;
    const bool saved = saveFileSafely(
        *path,
        [&](std::ostream& out) {
          wrote = true;
          return writeTabulatedValues(out, rows, columns);
        },
        error, warning);
    // The system's reason on a line of its own.
    if (!saved)
      errorBox(this,
               std::string(wrote ? "Error writing tabulated values file" : "Error opening saving file") +
                   "\n" + error,
               wrote ? "Error" : table().saveOpenErrorTitle());
    // A warning from saveFileSafely is shown whether or not the save succeeded.
    if (!warning.empty()) warningBox(this, warning, "Warning");
  }
  this->boxUp = 0;
}

template <class Generated>
void TablePanel<Generated>::load(QObject*) {
  Matrix* matrix = this->ui.MaValues;
  // The selection is cleared first, whatever the outcome of the load.
  matrix->clearSelection();
  this->selectedRow = -1;
  this->boxUp = 1;
  const TableController::Chooser chooser = table().loadChooser();
  FileBrowserRequest request;
  request.owner = this;
  request.title = chooser.title;
  request.save = false;
  request.filters = tableFilters(chooser.filters);
  request.placement = Placement::Window;
  std::optional<std::string> path = chooseFile(request, &prepStage());
  if (path) {
    PlainFileStream in = openPlainFile(*path);
    std::vector<std::vector<double>> rows;
    // Any failure leaves the controller's rows unchanged: readTabulatedValues fills rows only on
    // success, and only then is setRows reached.
    if (!in)
      errorBox(this, "Error opening tabulated values file", "Error");
    else if (!readTabulatedValues(in, table().columns(), rows))
      errorBox(this, "Error reading tabulated values file", "Error");
    else
      table().setRows(rows);
  }
  this->boxUp = 0;
}

DistLogNormPanel::DistLogNormPanel(EditorController* controller, const PanelArgs& args)
    : DistPanel(controller, args) {
  // The LogNormal panel reuses the Normal form; only the formula button's label changes, with &
  // marking its mnemonic letter.
  ui.BFormula->setText("&LogNormal");
}

DistLogUnifPanel::DistLogUnifPanel(EditorController* controller, const PanelArgs& args)
    : TablePanel(controller, args) {
  // The same holds for LogUniform on the Uniform table form.
  ui.BFormula->setText("&LogUniform");
}

// The template members are defined in this file, so each form is instantiated here; Unif and Disc
// take the table variant, whose constructor also instantiates its DistPanel base.
template class DistPanel<PDistNorm>;
template class DistPanel<PDistBeta>;
template class DistPanel<PDistTriang>;
template class DistPanel<PDistExp>;
template class DistPanel<PDistGamma>;
template class DistPanel<PDistWeib>;
template class TablePanel<PDistUnif>;
template class TablePanel<PDistDisc>;

// ---- Relation ---------------------------------------------------------------------------------

RelationPanel::RelationPanel(EditorController* controller, const PanelArgs& args) : EditPanel(controller, args) {
  // The list offers every candidate name the controller gives; addFactor inserts the first
  // selected one.
  for (const std::string& name : relation().candidateNames()) ui.SlFactors->addItem(QString::fromStdString(name));
  ui.TeRelation->setText("");
  // The filter lets eventFilter drop Return and Enter before the box sees them.
  ui.TeRelation->installEventFilter(this);
  // Whatever changes the text (typing over a selection, pasting, the buttons), the box keeps the
  // formula on one line.
  connect(ui.TeRelation, &QPlainTextEdit::textChanged, this, [this] { keepOneLine(); });
  ui.TeRelation->setFocus();
}

// What the refusal of a formula adds to the panel's message, when the check could say more.
static std::string formulaReason(const RelationFactorController& relation) {
  // A non-empty problem goes on a new line indented by two blanks, matching the messages in apply
  // and ok; an empty one adds nothing.
  return relation.formulaProblem().empty() ? std::string() : "\n  " + relation.formulaProblem();
}

RelationFactorController& RelationPanel::relation() const {
  // The cast is unchecked, so the controller passed to this panel must be a
  // RelationFactorController.
  return static_cast<RelationFactorController&>(*controller_);
}

bool RelationPanel::eventFilter(QObject* watched, QEvent* event) {
  // A formula and a note are one line each: Return inserts nothing, pasted line breaks become blanks.
  if (watched == ui.TeRelation && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Returning true consumes the key, so no line break is typed; other keys and events go on to
    // the base filter.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return true;
  }
  return EditPanel::eventFilter(watched, event);
}

std::string RelationPanel::formula() const {
  std::string text = ui.TeRelation->text();
  // Line breaks count as blanks and the ends are trimmed: "a+", a line break, then "b " gives "a+
  // b".
  std::replace(text.begin(), text.end(), '\n', ' ');
  return trimBlanks(text);
}

void RelationPanel::keepOneLine() {
  // setPlainText below fires textChanged again; this flag makes that nested call return at once.
  if (inMoved_) return;
  QString text = ui.TeRelation->toPlainText();
  // Without a line break, text and cursor are left untouched, which is the path ordinary typing
  // takes.
  if (!text.contains(QChar('\n'))) return;
  inMoved_ = true;
  // A line break becomes one blank, so the cursor keeps its place among the characters.
  const int position = ui.TeRelation->textCursor().position();
  text.replace(QChar('\n'), QChar(' '));
  ui.TeRelation->setPlainText(text);
  QTextCursor cursor = ui.TeRelation->textCursor();
  // The text keeps its length, so the old position stays valid: with the cursor at 4, "a+" plus a
  // line break plus "b" becomes "a+ b" with the cursor still at 4.
  cursor.setPosition(std::min(position, static_cast<int>(text.size())));
  ui.TeRelation->setTextCursor(cursor);
  inMoved_ = false;
}

void RelationPanel::insertAtCursor(const std::string& text, int advance) {
  std::string clean = text;
  std::replace(clean.begin(), clean.end(), '\n', ' ');
  // The insertion point is taken as a line and a column; the final cursor goes advance columns on
  // from that same column on that line.
  auto [line, column] = ui.TeRelation->cursorAt();
  ui.TeRelation->setCursorAt(line, column);
  ui.TeRelation->insertPlainText(QString::fromStdString(clean));
  // Example: power inserts "**" with advance 2, leaving the cursor after both stars; selFunction
  // passes one less than the label's length, leaving the cursor before the label's last character.
  ui.TeRelation->setCursorAt(line, column + advance);
  ui.TeRelation->update();
  // Focus returns to the formula, so typing can continue after a button click.
  ui.TeRelation->setFocus();
}

void RelationPanel::operation(QObject* gadget) {
  // Each operator button inserts its one sign and steps past it; any other gadget inserts nothing.
  if (gadget == ui.BPlus) insertAtCursor("+", 1);
  else if (gadget == ui.BMinus) insertAtCursor("-", 1);
  else if (gadget == ui.BDivided) insertAtCursor("/", 1);
  else if (gadget == ui.BMultiply) insertAtCursor("*", 1);
}

void RelationPanel::number(QObject* gadget) {
  QPushButton* digits[] = {ui.B0, ui.B1, ui.B2, ui.B3, ui.B4, ui.B5, ui.B6, ui.B7, ui.B8, ui.B9};
  // A button's index in this array is the digit it inserts.
  for (int d = 0; d < 10; ++d)
    if (gadget == digits[d]) insertAtCursor(std::to_string(d), 1);
}

void RelationPanel::power(QObject*) { insertAtCursor("**", 2); }
void RelationPanel::openPar(QObject*) { insertAtCursor("(", 1); }
void RelationPanel::closePar(QObject*) { insertAtCursor(")", 1); }
void RelationPanel::dot(QObject*) { insertAtCursor(".", 1); }

void RelationPanel::addFactor(QObject*) {
  const QList<QListWidgetItem*> selected = ui.SlFactors->selectedItems();
  if (selected.isEmpty()) return;
  // Only the first selected name is used, and the cursor ends right after it.
  const std::string label = selected.front()->text().toStdString();
  insertAtCursor(label, static_cast<int>(label.size()));
}

void RelationPanel::selFunction(QObject*) {
  const std::string label = ui.OFunctions->currentText().toStdString();
  // An empty menu entry inserts nothing.
  if (label.empty()) return;
  insertAtCursor(label, static_cast<int>(label.size()) - 1);
  ui.TeRelation->update();
}

void RelationPanel::moved(QObject*) {
  // The moved callback applies the same one-line rule as textChanged.
  keepOneLine();
  ui.TeRelation->update();
}

void RelationPanel::reset(QObject*) {
  ui.TeRelation->setText("");
  ui.TeRelation->update();
  ui.TeRelation->setFocus();
}

void RelationPanel::apply(QObject*) {
  const std::string expression = formula();
  boxUp = 1;
  // apply only checks the formula: nothing is stored and the panel stays open.
  if (expression.empty()) {
    errorBox(this, " Empty relation field not admitted.", "Error in expression", Placement::Mouse);
  } else if (!relation().validateRelation(expression)) {
    errorBox(this,
             " Current expression cannot be evaluated.\n  Error in expression or unknown factor." +
                 formulaReason(relation()),
             "Error in expression", Placement::Mouse);
  }
  boxUp = 0;
  ui.TeRelation->setFocus();
  ui.TeRelation->update();
}

void RelationPanel::ok(QObject*) {
  boxUp = 1;
  const std::string expression = formula();
  // The checks run in this order: name, empty formula, formula validity; the first failure shows
  // its message and the panel stays open.
  if (trimBlanks(ui.TName->text().toStdString()).empty()) {
    errorBox(this, kEmptyNameMessage, kEmptyNameTitle);
  } else if (expression.empty()) {
    errorBox(this, " Empty relation field not admitted.", "Error in expression", Placement::Mouse);
  } else if (!relation().validateRelation(expression)) {
    errorBox(this, " Error in expression, unknown factor or wrong expression name." + formulaReason(relation()),
             "Error in expression", Placement::Mouse);
  } else {
    // Success is the only path that sets result 1 and hides the panel; boxUp is cleared before
    // that.
    boxUp = 0;
    setResult(1);
    hide();
    return;
  }
  boxUp = 0;
}

}  // namespace pyxtar
