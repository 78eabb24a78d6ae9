#pragma once
// The model selection window: how the model of a study is supplied (an internal model loaded,
// written anew or modified; an external program run once over the sample; a spreadsheet
// workbook; or an existing model output file that is only read). It edits a copy of the study's
// model section; the study installs the copy only when the window ends with ok.

#include "gui/framework/panel.h"
#include "ui_PExternal.h"

#include <memory>
#include <optional>
#include <string>

namespace pyxtar {

class ModelLink;
class ModelSelectionController;
class PrepConfiguration;

// Generated panel class of PExternal.ui: the callbacks in slot order.
class PExternal : public Panel {
 public:
  explicit PExternal(const PanelArgs& args) : Panel(args, "PExternal") { buildForm(ui); }
  PYXTAR_CALLBACKS(NewIntModel, switchModel, switchExcel, modelSelect, modIntModel,
                   switchExternalExe, ok, loadIntModel, cancel, outputSelect, changeIntModelFile)
 protected:
  Ui::PExternal ui;
};

class ExternalPanel : public PExternal {
 public:
  ExternalPanel(ModelSelectionController& controller, const PanelArgs& args);

  void NewIntModel(QObject* gadget) override;
  void switchModel(QObject* gadget) override;
  void switchExcel(QObject* gadget) override;
  void modelSelect(QObject* gadget) override;
  void modIntModel(QObject* gadget) override;
  void switchExternalExe(QObject* gadget) override;
  void ok(QObject* gadget) override;
  void loadIntModel(QObject* gadget) override;
  void cancel(QObject* gadget) override;
  void outputSelect(QObject* gadget) override;
  void changeIntModelFile(QObject* gadget) override;

  // 1 while the internal model browser, its error box or a box of ok's external branch is up:
  // cancel and the close box then do nothing.
  int dialogOpen = 0;

  bool externalChosen() const;
  bool excelChosen() const;
  bool runChosen() const;

 private:
  // A browse button with the face of its state.
  void setBrowseSensitive(const char* name, bool sensitive);
  // The enabling rule of the selected choice.
  void applyChoice();
  void errorAtScreen(const char* message, const char* title);

  ModelSelectionController& controller_;
};

class ModelSelectionController {
 public:
  // `prep`: the study's pre-processor section (its factor names seed a new internal model);
  // `link`: the copy being edited, owned by the caller.
  ModelSelectionController(const PrepConfiguration& prep, ModelLink& link, QWidget* owner);
  ~ModelSelectionController();
  ModelSelectionController(const ModelSelectionController&) = delete;
  ModelSelectionController& operator=(const ModelSelectionController&) = delete;

  // Shows the window modally: 1 ok, 0 cancel.
  int run();

  // Reads an ".imd" file into the link (kind internal); 0 leaves the link as it was.
  int loadInternalModel(const std::string& path);
  // The internal model editor on a model made of the sample's factors; kept when it ends with ok.
  // A model the editor leaves keeps its file name only while that file holds it (saved since the
  // last change); "Model file" shows the file, or "Internal Model loaded" for a model without one.
  int newInternalModel();
  // The internal model editor on a copy of the held model; kept when it ends with ok, as above.
  int modifyInternalModel();
  // A held internal model whose file no longer holds it (changed or gone since the model was read
  // from it or saved to it) is said: the user reloads it from the file, or keeps the model in use,
  // which then belongs to no file. Asked at opening (when the internal model is in use) and at ok.
  void settleModelFile();
  // The held internal model's file name; none without an internal model.
  std::optional<std::string> internalModelFileName() const;
  // Mode 1 (run): the executable must be a program we may run, unless it is a workbook; mode 2
  // (read): the output file must be a readable file. Then the paths and the workbook flag go into
  // the link. 1 / 0.
  // Relative paths are checked in the main directory (mainDirectory(), platform/remembered_dirs.h),
  // where the run looks for them.
  int checkFiles(const std::string& executable, const std::string& outputFile, int mode);
  // Why the last checkFiles refused a path ("" when it said nothing).
  const std::string& checkProblem() const { return checkProblem_; }

  ModelLink& modelLink() { return link_; }
  ExternalPanel& panel() { return *panel_; }

 private:
  const PrepConfiguration& prep_;
  ModelLink& link_;
  std::unique_ptr<ExternalPanel> panel_;
  std::string checkProblem_;
};

// What the study opens: the window on `link`, owned by `owner`.
int runModelSelection(QWidget* owner, const PrepConfiguration& prep, ModelLink& link);

}  // namespace pyxtar
