#pragma once
// The internal model editor: the window that shows an internal model (name, input factors,
// expressions in evaluation order) and its controller, which performs every change, reads and
// writes ".imd" files and opens the expression editor and the factor list editor. The editor
// changes the model it is given in place; its owner decides on the result whether to keep it.

#include "gui/framework/panel.h"
#include "ui_PIntModel.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pyxtar {

class InternalModel;
class IntModelEditorController;
class IntModFacListPanel;
class NewExpressionPanel;

// Generated panel class of PIntModel.ui: the callbacks in slot order.
class PIntModel : public Panel {
 public:
  explicit PIntModel(const PanelArgs& args) : Panel(args, "PIntModel") { buildForm(ui); }
  PYXTAR_CALLBACKS(exit, textModified, open, saveAs, doubleClick, save, newModel, modifyExpression,
                   addExpression, deleteExpression, modifyFactors, click, ok)
 protected:
  Ui::PIntModel ui;
};

class IntModelPanel : public PIntModel {
 public:
  IntModelPanel(IntModelEditorController& controller, const PanelArgs& args);

  // Shows the whole model again and clears `edited` and `unsaved`.
  void rebuild();
  // The factor menu from the model's current factors.
  void fillFactorMenu();

  void exit(QObject* gadget) override;
  void textModified(QObject* gadget) override;
  void open(QObject* gadget) override;
  void saveAs(QObject* gadget) override;
  void doubleClick(QObject* gadget) override;
  void save(QObject* gadget) override;
  void newModel(QObject* gadget) override;
  void modifyExpression(QObject* gadget) override;
  void addExpression(QObject* gadget) override;
  void deleteExpression(QObject* gadget) override;
  void modifyFactors(QObject* gadget) override;
  void click(QObject* gadget) override;
  void ok(QObject* gadget) override;

  // Changed through this window since it opened or the model was last read or cleared (exit asks).
  int edited = 0;
  // Changed since it opened or the model was last written, read or cleared (ok, open, new ask).
  int unsaved = 0;

 private:
  // Fills row `row` of the expression table from expression `row` of the model.
  void showExpression(int row);
  void clearSelection();
  // The row of the selected cell, or -1.
  int selectedRow() const;
  // Saves first when the user wants to (`question`), as open, new and ok do: false when the user
  // wanted the save and it did not write the model (what was to follow then stops).
  bool offerSave(const char* question);

  IntModelEditorController& controller_;
};

class IntModelEditorController {
 public:
  // `parent`: the window the editor belongs to (it stays above it).
  IntModelEditorController(InternalModel& model, QWidget* parent);
  ~IntModelEditorController();
  IntModelEditorController(const IntModelEditorController&) = delete;
  IntModelEditorController& operator=(const IntModelEditorController&) = delete;

  // Shows the editor modally; on ok (1) the model takes the name in the name field.
  int run();

  InternalModel& model() { return model_; }
  IntModelPanel& editorPanel() { return *editorPanel_; }
  const std::string& errorText() const { return errorText_; }
  void setErrorText(std::string_view text) { errorText_ = std::string(text); }

  int deleteExpression(int index);

  // File operations: 1 when there is nothing to report (done, or the browser was cancelled; then
  // browserCancelled() is true), 0 with the message in errorText().
  int saveModel();
  int saveModelAs();
  int openModel();
  int newModel();
  bool browserCancelled() const { return cancelled_; }

  // The expression editor: add at `position` (0 .. expression count), or modify expression
  // `index`. 1 when the model was changed, 0 when the editor was cancelled.
  int runExpressionEditor(int position);
  int runExpressionEditorForModify(int index);
  // Adds (the open expression editor's button reads "Add") or modifies. 1 / 0 with errorText().
  int applyExpression(int position, std::string_view name, std::string_view text, int kind);
  NewExpressionPanel* expressionPanel() const { return expressionPanel_; }

  // The factor list editor (always 1) and its factor name prompt.
  int runFactorListEditor();
  int runFactorNameEditor(int index);
  IntModFacListPanel* factorListPanel() const { return factorListPanel_; }
  int addFactor(std::string_view name);
  int deleteFactor(std::string_view name);
  void moveFactor(int from, int to);
  int renameFactor(int index, std::string_view name);

 private:
  int modelFailed();
  // The ".imd" browser from the remembered model directory; none (and cancelled_) on cancel.
  std::optional<std::string> browse(const char* title, bool save);
  int runExpressionWindow(int position, int modifyIndex);
  // Writes the model to `path` (the model's file name becomes `path` only when that worked).
  int writeModel(const std::string& path);

  InternalModel& model_;
  std::unique_ptr<IntModelPanel> editorPanel_;
  NewExpressionPanel* expressionPanel_ = nullptr;
  IntModFacListPanel* factorListPanel_ = nullptr;
  std::string errorText_ = "noError";
  bool cancelled_ = false;
};

}  // namespace pyxtar
