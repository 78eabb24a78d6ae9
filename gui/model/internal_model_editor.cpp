/*
 * Implements the internal model editor window and the controller that owns it. The controller
 * holds a reference to the model and owns the window. The window's callbacks call the controller,
 * which runs the expression editor, the factor list and the rename prompt as modal dialogs on the
 * stack. It keeps a pointer to whichever one is open while it runs, and it forwards model edits,
 * turning a failed model call into 0 with errorText_ copied from the model. The window keeps two
 * flags: edited, which makes exit ask before losing changes, and unsaved, which makes open, new
 * and ok offer a save first. rebuild redraws everything from the model and clears both flags.
 */
#include "gui/model/internal_model_editor.h"

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/model/expression_editor.h"
#include "gui/model/factor_list_editor.h"
#include "gui/model/model_files.h"
#include "study/internal_model.h"
#include "platform/plain_files.h"

#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QLineEdit>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace pyxtar {
namespace {

// These are shared by open and ok; newModel asks its own wording.
constexpr const char* kEditedQuestion = "The model has been edited.\nDo you want to save changes?";
constexpr const char* kEditedTitle = "Warning: model edited";

// The style hint lets Qt fall back to a fixed-width font when no family named "monospace" exists.
QFont monospace() {
  QFont font("monospace");
  font.setStyleHint(QFont::Monospace);
  return font;
}

}  // namespace

// ---- the editor window -----------------------------------------------------------------------------

IntModelPanel::IntModelPanel(IntModelEditorController& controller, const PanelArgs& args)
    : PIntModel(args), controller_(controller) {
  setMinimumPanelSize(300, 300);
  // Closing the window with its close box goes through exit, so edits are not lost without asking.
  setCloseBox([this] { exit(nullptr); });
  setHelpContext(17);
  ui.MaExpress->setWholeRowSelection(true);
  ui.MaExpress->horizontalHeader()->setStretchLastSection(true);
  ui.MaExpress->setColumnWidth(0, 160);
  ui.OInFactors->setFont(monospace());
  ui.TModelName->setText(QString::fromStdString(controller_.model().getName()));
  fillFactorMenu();
  const int count = controller_.model().getExpressionCount();
  // The table has one row per expression plus an empty trailing row. For example, three
  // expressions give four rows, and double-clicking row 3 adds an expression at the end.
  ui.MaExpress->reinitialize(2, count + 1);
  for (int row = 0; row < count; ++row) showExpression(row);
  ui.MaExpress->setLabel(0, count, "");
  ui.MaExpress->setLabel(1, count, "");
}

void IntModelPanel::fillFactorMenu() {
  InternalModel& model = controller_.model();
  ui.OInFactors->clear();
  for (int i = 0; i < model.getFactorCount(); ++i)
    ui.OInFactors->addItem(QString::fromStdString(model.getFactorName(i)));
  ui.OInFactors->update();
}

void IntModelPanel::showExpression(int row) {
  InternalModel& model = controller_.model();
  Matrix& table = *ui.MaExpress;
  // A non-zero kind is drawn blue and kind 0 red, matching the name colour in the expression
  // editor.
  const bool output = model.getExpressionKind(row) != 0;
  const QColor white = x11Colour("white");
  table.setFilledLabel(0, row, model.getExpressionName(row), white);
  table.setCellColours(0, row, white, x11Colour(output ? "blue" : "red"));
  if (QTableWidgetItem* item = table.item(row, 0)) item->setFont(monospace());
  table.setLabel(1, row, model.getExpressionText(row));
  table.setCellAlignment(0, row, Qt::AlignLeft);
  table.setCellAlignment(1, row, Qt::AlignLeft);
}

void IntModelPanel::rebuild() {
  InternalModel& model = controller_.model();
  ui.TModelName->setText(QString::fromStdString(model.getName()));
  fillFactorMenu();
  const int count = model.getExpressionCount();
  ui.MaExpress->reinitialize(2, count + 1);
  clearSelection();
  for (int row = 0; row < count; ++row) showExpression(row);
  ui.MaExpress->setLabel(0, count, "");
  ui.MaExpress->setLabel(1, count, "");
  // rebuild clears the result and both flags, so a caller that rebuilds after a change must set
  // the flags again afterwards, as modifyExpression does.
  setResult(0);
  edited = 0;
  unsaved = 0;
  update();
}

void IntModelPanel::clearSelection() {
  ui.MaExpress->clearSelection();
  ui.MaExpress->update();
}

int IntModelPanel::selectedRow() const {
  auto cell = ui.MaExpress->firstSelectedCell();
  return cell ? cell->second : -1;
}

// ---- callbacks -------------------------------------------------------------------------------------

void IntModelPanel::click(QObject*) {
  const int row = selectedRow();
  // A click on one cell widens the selection to the whole row.
  if (row < 0) return;
  ui.MaExpress->selectRow(row);
  ui.MaExpress->update();
}

void IntModelPanel::doubleClick(QObject*) {
  // The current row is preferred, and the selection is the fallback when there is no current cell.
  int row = ui.MaExpress->currentRow();
  if (row < 0) row = selectedRow();
  if (row < 0) return;
  ui.MaExpress->selectRow(row);
  ui.MaExpress->update();
  // The trailing empty row has index equal to the expression count, so double-clicking it adds
  // instead of modifying.
  if (row < controller_.model().getExpressionCount())
    modifyExpression(nullptr);
  else
    addExpression(nullptr);
}

void IntModelPanel::modifyExpression(QObject*) {
  const int row = selectedRow();
  if (row < 0) {
    errorBox(this, "No row selected");
    return;
  }
  // This rejects the trailing empty row. With three expressions, row 3 has no equation behind it.
  if (row > controller_.model().getExpressionCount() - 1) {
    errorBox(this, "No equation to modify");
    return;
  }
  ui.MaExpress->selectRow(row);
  ui.MaExpress->update();
  // A modify redraws the whole table, which clears the flags, so they are set only after rebuild.
  if (controller_.runExpressionEditorForModify(row) != 0) {
    rebuild();
    edited = 1;
    unsaved = 1;
  }
}

void IntModelPanel::addExpression(QObject*) {
  // With a row selected, the new expression goes in front of it. For example, selecting row 1 puts
  // the new one at 1 and moves the old one to 2. With no selection it is appended.
  int position = selectedRow();
  if (position >= 0)
    ui.MaExpress->selectRow(position);
  else
    position = controller_.model().getExpressionCount();
  if (controller_.runExpressionEditor(position) == 0) return;
  edited = 1;
  unsaved = 1;
  // The model already holds the expression at `position`, so the table gets a row there and fills
  // it from the model.
  ui.MaExpress->insertRow(position);
  showExpression(position);
  clearSelection();
}

void IntModelPanel::deleteExpression(QObject*) {
  const int row = selectedRow();
  if (row < 0) {
    errorBox(this, "No row selected");
    return;
  }
  if (row > controller_.model().getExpressionCount() - 1) {
    errorBox(this, "No expression to delete");
    clearSelection();
    return;
  }
  ui.MaExpress->selectRow(row);
  ui.MaExpress->update();
  // Declining, or any failure below, clears the selection so no row stays marked for deletion.
  if (!questionBox(this, "Do you really want to delete the expression?", "Delete expression",
                   QuestionButtons::Proceed)) {
    clearSelection();
    return;
  }
  if (controller_.deleteExpression(row) == 0) {
    errorBox(this, controller_.errorText());
    clearSelection();
    return;
  }
  edited = 1;
  unsaved = 1;
  ui.MaExpress->removeRow(row);
  clearSelection();
}

void IntModelPanel::textModified(QObject*) {
  // Every keystroke in the name field goes straight into the model and marks it changed.
  controller_.model().setName(ui.TModelName->text().toStdString());
  edited = 1;
  unsaved = 1;
}

void IntModelPanel::modifyFactors(QObject*) {
  // runFactorListEditor rebuilds the window itself when the factors changed; the menu is refreshed
  // here in any case.
  controller_.runFactorListEditor();
  fillFactorMenu();
}

void IntModelPanel::save(QObject*) {
  if (controller_.saveModel() == 0) {
    errorBox(this, controller_.errorText());
    return;
  }
  // A cancelled browser wrote nothing: the changes are still unsaved.
  if (!controller_.browserCancelled()) unsaved = 0;
}

void IntModelPanel::saveAs(QObject*) {
  if (controller_.saveModelAs() == 0) {
    errorBox(this, controller_.errorText());
    return;
  }
  if (!controller_.browserCancelled()) unsaved = 0;
}

bool IntModelPanel::offerSave(const char* question) {
  // With nothing unsaved, or when the user answers No, the caller goes on (true).
  if (unsaved != 1 || !questionBox(this, question, kEditedTitle, QuestionButtons::YesNo))
    return true;
  save(nullptr);
  // The save the user asked for did not write the model (it failed, or its browser was
  // cancelled): what was to follow would go on as if the changes were kept in a file.
  return unsaved == 0;
}

void IntModelPanel::open(QObject*) {
  if (!offerSave(kEditedQuestion)) return;
  if (controller_.openModel() == 0) errorBox(this, controller_.errorText());
}

void IntModelPanel::newModel(QObject*) {
  if (!offerSave("The model has been edited.\nDo you want to save changes in a file?")) return;
  if (controller_.newModel() == 0) errorBox(this, controller_.errorText());
}

void IntModelPanel::ok(QObject*) {
  if (!offerSave(kEditedQuestion)) return;
  setResult(1);
  hide();
}

// exit checks edited, not unsaved, so it still asks after the edits have been saved.
void IntModelPanel::exit(QObject*) {
  if (edited == 1 &&
      !questionBox(this, "The model has been edited.\nDo you want to lose changes?", kEditedTitle,
                   QuestionButtons::Proceed))
    return;
  setResult(0);
  hide();
}

// ---- the controller --------------------------------------------------------------------------------

IntModelEditorController::IntModelEditorController(InternalModel& model, QWidget* parent)
    : model_(model) {
  // The window is built once here, with the given parent, and lives as long as the controller.
  editorPanel_ = std::make_unique<IntModelPanel>(
      *this, PanelArgs{"Internal model", "Internal Model editor", std::nullopt, parent});
}

IntModelEditorController::~IntModelEditorController() = default;

int IntModelEditorController::run() {
  editorPanel_->moveToScreen();
  const int result = editorPanel_->showModal();
  // On ok the name field is written to the model once more before the result is returned.
  if (result == 1) model_.setName(editorPanel_->label("TModelName"));
  return result;
}

// Every forwarding method uses this helper, so a failure always returns 0 with the model's reason
// ready for an error box.
int IntModelEditorController::modelFailed() {
  errorText_ = model_.getErrorText();
  return 0;
}

int IntModelEditorController::deleteExpression(int index) {
  return model_.deleteExpression(index) == 1 ? 1 : modelFailed();
}

int IntModelEditorController::writeModel(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  const fs::path target(path);
  // A bare file name such as "m.txt" has no parent path, so write access is checked on the current
  // directory.
  const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // A directory path or an unwritable directory is refused before the model's file name is
  // touched.
  if (fs::is_directory(target, ignored) || ::access(directory.c_str(), W_OK) != 0) {
    errorText_ = "Error opening file";
    return 0;
  }
  // The file keeps its own name on its last line, so the name is in place before writing; a
  // failed write leaves the model where it was saved before.
  const std::string previous = model_.getFileName();
  model_.setFileName(path);
  if (model_.writeFile(path) != 1) {
    model_.setFileName(previous);
    // The system's reason on a line of its own.
    errorText_ = "Error saving model\n" + model_.getErrorText();
    return 0;
  }
  // A successful write can still carry a warning, which is shown over the editor window.
  if (!model_.getSaveWarning().empty()) warningBox(editorPanel_.get(), model_.getSaveWarning(), "Warning");
  return 1;
}

int IntModelEditorController::saveModel() {
  cancelled_ = false;
  // "nofile" marks a model that has never been saved, so the first save asks for a name.
  if (model_.getFileName() == "nofile") return saveModelAs();
  return writeModel(model_.getFileName());
}

std::optional<std::string> IntModelEditorController::browse(const char* title, bool save) {
  std::optional<std::string> path = chooseFile(
      {editorPanel_.get(), title, save, internalModelFilters(), ".", Placement::Screen},
      &modelStage());
  // Records whether the browser was cancelled, which save and saveAs read to decide whether
  // changes stay unsaved.
  cancelled_ = !path;
  return path;
}

int IntModelEditorController::saveModelAs() {
  std::optional<std::string> path = browse("Save current internal model", true);
  // A cancelled browser returns 1, so no error box appears, and cancelled_ keeps unsaved at 1.
  return path ? writeModel(*path) : 1;
}

int IntModelEditorController::openModel() {
  std::optional<std::string> path = browse("Open internal model file", false);
  // Cancelling the browser changes nothing and is not an error.
  if (!path) return 1;
  if (!openPlainFile(*path)) {
    errorText_ = "Error opening file";
    return 0;
  }
  // The file is read into a separate model, so a failed read leaves the edited model untouched.
  InternalModel read;
  if (read.readFile(*path) != 1) {
    errorText_ = read.getErrorText();
    return 0;
  }
  // The model now belongs to the file the user opened, whatever name the file holds.
  model_.assign(read);
  model_.setFileName(*path);
  // rebuild clears both flags, so the freshly opened model counts as saved.
  editorPanel_->rebuild();
  return 1;
}

int IntModelEditorController::newModel() {
  // This resets a cancel left over from an earlier browse, so offerSave callers read unsaved
  // correctly.
  cancelled_ = false;
  model_.clear();
  editorPanel_->rebuild();
  return 1;
}

int IntModelEditorController::runExpressionWindow(int position, int modifyIndex) {
  // The dialog lives on the stack for its modal run. expressionPanel_ points to it only during
  // showModal, which is when applyExpression may read its button label.
  NewExpressionPanel panel(
      *this, position, PanelArgs{"Internal model", "Expression Editor", std::nullopt,
                                 editorPanel_.get()});
  if (modifyIndex >= 0) panel.showExpression(modifyIndex);
  expressionPanel_ = &panel;
  panel.moveToScreen();
  const int result = panel.showModal();
  expressionPanel_ = nullptr;
  return result;
}

int IntModelEditorController::runExpressionEditor(int position) {
  return runExpressionWindow(position, -1);
}

int IntModelEditorController::runExpressionEditorForModify(int index) {
  // In modify mode, position and modify index are the same expression.
  return runExpressionWindow(index, index);
}

int IntModelEditorController::applyExpression(int position, std::string_view name,
                                              std::string_view text, int kind) {
  // With no open panel, or a button still reading "Add", the expression is added; "Modify"
  // replaces the expression at `position`.
  const bool add = expressionPanel_ == nullptr || expressionPanel_->label("BAdd") == "Add";
  const int done = add ? model_.addExpression(position, name, text, kind)
                       : model_.modifyExpression(position, name, text, kind);
  return done == 1 ? 1 : modelFailed();
}

int IntModelEditorController::runFactorListEditor() {
  // The list changes the model at once, whichever button closes it: a rename also rewrites the
  // texts that use the factor. The editor shows what is stored after every close.
  const InternalModel before(model_);
  IntModFacListPanel panel(
      *this, PanelArgs{"Internal model", "Factor list Editor", std::nullopt, editorPanel_.get()});
  factorListPanel_ = &panel;
  panel.moveToScreen();
  const int result = panel.showModal();
  factorListPanel_ = nullptr;
  // Cancel also redraws when the model differs from the copy taken before, because list edits were
  // applied at once.
  if (result == 1 || !model_.sameModel(before, true)) {
    editorPanel_->fillFactorMenu();
    editorPanel_->rebuild();
    editorPanel_->edited = 1;
    editorPanel_->unsaved = 1;
  }
  return 1;
}

int IntModelEditorController::runFactorNameEditor(int index) {
  const char* name = model_.getFactorName(index);
  // A null name means the model returned no factor for this index, and the prompt is not opened.
  if (name == nullptr) return 1;
  // The prompt is parented to the factor list when it is open, so it stays above that dialog.
  QWidget* parent = factorListPanel_ != nullptr ? static_cast<QWidget*>(factorListPanel_)
                                                : editorPanel_.get();
  NewFactorNamePanel panel(*this, name, index,
                           PanelArgs{"Internal model", "Factor Name Editor", std::nullopt, parent});
  panel.moveToScreen();
  // The result is not used; the factor list reads the table back from the model after every
  // prompt.
  panel.showModal();
  return 1;
}

int IntModelEditorController::addFactor(std::string_view name) {
  return model_.addFactor(name) == 1 ? 1 : modelFailed();
}

int IntModelEditorController::deleteFactor(std::string_view name) {
  return model_.deleteFactor(name) == 1 ? 1 : modelFailed();
}

void IntModelEditorController::moveFactor(int from, int to) { model_.moveFactor(from, to); }

int IntModelEditorController::renameFactor(int index, std::string_view name) {
  return model_.renameFactor(index, name) == 1 ? 1 : modelFailed();
}

}  // namespace pyxtar
