#include "gui/model/model_selection.h"

#include "gui/framework/dialogs.h"
#include "gui/model/internal_model_editor.h"
#include "gui/model/model_files.h"
#include "platform/remembered_dirs.h"
#include "prep/factor.h"
#include "prep/prep_configuration.h"
#include "study/internal_model.h"
#include "study/model_link.h"
#include "study/model_paths.h"
#include "platform/plain_files.h"
#include "platform/spreadsheet.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace pyxtar {
namespace {

constexpr const char* kEnabledFace = "../bitmaps/oleagg.png";
constexpr const char* kDisabledFace = "../bitmaps/oleaggInv.png";
// What stands for the program in the model section (the project file, Pyxtar.ini) while the model
// is a workbook. The executable field names the program that runs it instead.
constexpr const char* kWorkbookExecutable = "Excel Application";

std::string executableShown(const std::string& executable) {
  return executable == kWorkbookExecutable ? kSpreadsheetProgramName : executable;
}

bool regularFile(const std::string& path) {
  struct stat status {};
  return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The file name an internal model has before any file holds it.
constexpr const char* kNoModelFile = "nofile";

// What "Model file" shows of a held internal model: its file, or that a model without one is
// loaded.
std::string modelFileText(const InternalModel& model) {
  const std::string& path = model.getFileName();
  return path.empty() || path == kNoModelFile ? "Internal Model loaded" : path;
}

}  // namespace

// ---- the window ------------------------------------------------------------------------------------

ExternalPanel::ExternalPanel(ModelSelectionController& controller, const PanelArgs& args)
    : PExternal(args), controller_(controller) {
  setCloseBox([this] { cancel(nullptr); });
  setHelpContext(std::function<int()>([this] { return externalChosen() ? 16 : 17; }));
  setMinimumPanelSize(392, 236);
  // Without their pictures the browse buttons still say what they do.
  for (QToolButton* button : {ui.BModel, ui.BOutputFile, ui.BInternalModel}) button->setText("...");

  const ModelLink& link = controller_.modelLink();
  if (!link.getExecutable().empty())
    ui.CModel->setText(QString::fromStdString(executableShown(link.getExecutable())));
  if (const InternalModel* model = link.getInternalModel())
    ui.TIntModelFile->setText(QString::fromStdString(modelFileText(*model)));
  if (!link.getOutputFile().empty())
    ui.TOutput->setText(QString::fromStdString(link.getOutputFile()));
  ui.TExcel->setChecked(link.getExcelMode() != 0);

  if (link.getKind() == ModelKind::Internal) {
    ui.SeSwitchModel->setSelected(1);
    // The section keeps no run choice beside the internal model: an external program named in it
    // is the one the user ran, else the output file was only read. The window looks the same
    // before a save and after the project is opened again.
    ui.TModelExe->setChecked(!link.getExecutable().empty());
  } else {
    ui.SeSwitchModel->setSelected(0);
    ui.TModelExe->setChecked(link.getKind() == ModelKind::External);
  }
  applyChoice();
}

bool ExternalPanel::externalChosen() const { return ui.SeSwitchModel->whichSelected() == 0; }
bool ExternalPanel::excelChosen() const { return ui.TExcel->isChecked(); }
bool ExternalPanel::runChosen() const { return ui.TModelExe->isChecked(); }

void ExternalPanel::setBrowseSensitive(const char* name, bool sensitive) {
  setSensitive(name, sensitive);
  setPicture(name, sensitive ? kEnabledFace : kDisabledFace);
}

void ExternalPanel::applyChoice() {
  const bool external = externalChosen();
  for (const char* name : {"CModel", "TExecute", "TOutFile", "TExcel", "TExcelLabel", "FExtModel",
                           "TModelExe", "TOutput", "TModelName"})
    setSensitive(name, external);
  setBrowseSensitive("BOutputFile", external);
  setBrowseSensitive("BModel", external);
  for (const char* name : {"FIntModel", "TIntModelFile", "TExistConf", "BCreateNewIntModel"})
    setSensitive(name, !external);
  setBrowseSensitive("BInternalModel", !external);
  if (external) {
    setSensitive("BModifyInternalModel", false);
    const bool run = runChosen();
    setSensitive("CModel", run);
    setSensitive("TModelName", run);
    setBrowseSensitive("BModel", run);
  } else {
    std::optional<std::string> name = controller_.internalModelFileName();
    setSensitive("BModifyInternalModel", name && !name->empty());
  }
}

void ExternalPanel::switchModel(QObject*) {
  applyChoice();
  update();
}

void ExternalPanel::switchExternalExe(QObject*) {
  const bool run = runChosen();
  setSensitive("CModel", run);
  setSensitive("TModelName", run);
  setBrowseSensitive("BModel", run && !excelChosen());
}

void ExternalPanel::switchExcel(QObject*) {
  if (excelChosen()) {
    ui.CModel->setText(kSpreadsheetProgramName);
    setBrowseSensitive("BModel", false);
  } else {
    ui.CModel->clear();
    if (runChosen()) setBrowseSensitive("BModel", true);
  }
}

void ExternalPanel::changeIntModelFile(QObject*) {
  setSensitive("BModifyInternalModel", !ui.TIntModelFile->text().isEmpty());
}

void ExternalPanel::modelSelect(QObject*) {
  std::optional<std::string> path = chooseFile(
      {this, "Select model to execute", false, {{"*.*", "*.* (all files)"}}, ".", Placement::Window},
      &modelStage());
  if (!path) return;
  ui.CModel->setText(QString::fromStdString(*path));
}

void ExternalPanel::outputSelect(QObject*) {
  FileBrowserRequest request{this, "Select output model file", runChosen(), {}, ".",
                             Placement::Window};
  // A workbook model is a LibreOffice Calc or Excel workbook.
  if (excelChosen()) request.filters.push_back({"*.xlsx *.ods", "*.xlsx *.ods (workbooks)"});
  request.filters.push_back({"*.*", "*.* (all files)"});
  std::optional<std::string> path = chooseFile(request, &modelOutputStage());
  if (!path) return;
  ui.TOutput->setText(QString::fromStdString(*path));
}

void ExternalPanel::loadIntModel(QObject*) {
  dialogOpen = 1;
  // The model directory is remembered only once the model has been read.
  const StageDirectory startOnly{modelStage().get, nullptr};
  std::optional<std::string> path = chooseFile(
      {this, "Select the internal model to load", false, internalModelFilters(), ".",
       Placement::Window},
      &startOnly);
  if (path) {
    if (controller_.loadInternalModel(*path) == 0) {
      errorBox(this, "Error reading the internal model file", "Error opening file",
               Placement::Mouse);
    } else {
      setModelDirectory(directoryOfPath(*path));
      ui.TIntModelFile->setText(QString::fromStdString(*path));
      setSensitive("BModifyInternalModel", true);
      ui.TIntModelFile->update();
      ui.BModifyInternalModel->update();
      controller_.modelLink().setKind(ModelKind::Internal);
    }
  }
  dialogOpen = 0;
}

void ExternalPanel::NewIntModel(QObject*) {
  if (controller_.modelLink().getInternalModel() != nullptr &&
      !questionBox(this, "An internal model is already loaded.\n Do you wish to discard it?",
                   "Warning: existing configuration", QuestionButtons::Proceed, Placement::Mouse))
    return;
  controller_.newInternalModel();
}

void ExternalPanel::modIntModel(QObject*) {
  // The button follows the text of the file field, which the user may type into.
  if (controller_.modelLink().getInternalModel() == nullptr) {
    errorBox(this, "   No internal model loaded", "Error: No model loaded");
    return;
  }
  controller_.modifyInternalModel();
}

void ExternalPanel::errorAtScreen(const char* message, const char* title) {
  dialogOpen = 1;
  errorBox(this, message, title);
  dialogOpen = 0;
}

void ExternalPanel::ok(QObject*) {
  ModelLink& link = controller_.modelLink();
  if (!externalChosen()) {
    // A model file typed into the field is the model chosen: it is read now.
    const std::string typed = ui.TIntModelFile->text().toStdString();
    const InternalModel* held = link.getInternalModel();
    if (!typed.empty() && (held == nullptr || typed != modelFileText(*held))) {
      if (controller_.loadInternalModel(typed) == 0) {
        errorBox(this, "Error reading the internal model file\n" + typed, "Error opening file",
                 Placement::Mouse);
        return;
      }
    }
    // The model chosen is the one in use: its file is read again, or it belongs to no file.
    controller_.settleModelFile();
    InternalModel* model = link.getInternalModel();
    if (model == nullptr) {
      errorBox(this, "   No internal model loaded", "Error: No model loaded");
      return;
    }
    if (model->getOutputCount() == 0) {
      errorBox(this, "   Model produces no result", "Error: Empty model");
      return;
    }
    link.setKind(ModelKind::Internal);
  } else {
    const bool run = runChosen();
    std::string executable = ui.CModel->text().toStdString();
    if (excelChosen() && executable == kSpreadsheetProgramName) executable = kWorkbookExecutable;
    const std::string output = ui.TOutput->text().toStdString();
    if ((run && executable.empty()) || output.empty()) {
      errorAtScreen("   Empty fields not admitted", "Error: Empty field");
      return;
    }
    if (controller_.checkFiles(executable, output, run ? 1 : 2) == 0) {
      // The box says what is wrong when it can be told.
      const std::string& why = controller_.checkProblem();
      const std::string detail = why.empty() ? "" : "\n" + why;
      if (run)
        errorAtScreen(("   Error checking model executable" + detail).c_str(),
                      "Error: No executable file");
      else
        errorAtScreen(("   No output model file" + detail).c_str(), "Error: Wrong output file");
      return;
    }
    link.setKind(run ? ModelKind::External : ModelKind::OutputFile);
  }
  setResult(1);
  hide();
}

void ExternalPanel::cancel(QObject*) {
  if (dialogOpen != 0) return;
  setResult(0);
  hide();
}

// ---- the controller --------------------------------------------------------------------------------

ModelSelectionController::ModelSelectionController(const PrepConfiguration& prep, ModelLink& link,
                                                   QWidget* owner)
    : prep_(prep), link_(link) {
  panel_ = std::make_unique<ExternalPanel>(
      *this, PanelArgs{"External", "Model Selection", std::nullopt, owner});
}

ModelSelectionController::~ModelSelectionController() = default;

int ModelSelectionController::run() {
  panel_->moveToScreen();
  if (link_.getKind() == ModelKind::Internal) settleModelFile();
  return panel_->showModal();
}

void ModelSelectionController::settleModelFile() {
  const InternalModel* held = link_.getInternalModel();
  if (held == nullptr || held->getFileName() == kNoModelFile || held->fileHoldsThis()) return;
  const std::string path = held->getFileName();
  InternalModel onDisk;
  if (isPlainFile(path) && onDisk.readFile(path) == 1) {
    if (questionBox(panel_.get(),
                    "The model file\n   " + path +
                        "\nno longer holds the model in use: it was changed after the model was "
                        "read from it.\nReload the model from the file?\n(No keeps the model in "
                        "use, which then belongs to no file.)",
                    "Warning: model file changed") &&
        loadInternalModel(path) == 1) {
      panel_->setLabel("TIntModelFile", path);
      panel_->update();
      return;
    }
  } else {
    warningBox(panel_.get(),
               "The model file\n   " + path +
                   "\ncan no longer be read: the model in use is the copy held in the study, "
                   "which now belongs to no file.",
               "Warning: model file changed");
  }
  link_.getInternalModel()->setFileName("");
  panel_->setLabel("TIntModelFile", modelFileText(*link_.getInternalModel()));
  panel_->update();
}

int ModelSelectionController::loadInternalModel(const std::string& path) {
  if (!isPlainFile(path)) return 0;
  auto model = std::make_unique<InternalModel>();
  if (model->readFile(path) != 1) return 0;
  // Saved again from the editor, the model goes back to the file it was read from.
  model->setFileName(path);
  link_.setInternalModel(std::move(model));
  return 1;
}

int ModelSelectionController::newInternalModel() {
  auto model = std::make_unique<InternalModel>();
  const FactorList& factors = prep_.getFactors();
  std::string refused;
  for (int i = 0; i < factors.size(); ++i) {
    const std::string& name = factors.getFactor(i)->getName();
    if (model->addFactor(name) != 1)
      refused += "\n   " + name + "   (" + model->getErrorText() + ")";
  }
  // A sample factor left out is one input fewer than the sample has columns: the user hears of
  // it now, not from the run.
  if (!refused.empty()) {
    warningBox(panel_.get(),
               "These sample factors are not inputs of the new model: the internal model cannot "
               "take their names." + refused +
                   "\nRename them in the pre-processor, or give the model inputs of other names "
                   "in its factor list.",
               "Warning");
  }
  IntModelEditorController editor(*model, panel_.get());
  if (editor.run() == 1) {
    model->forgetFileUnlessItHoldsThis();
    panel_->setLabel("TIntModelFile", modelFileText(*model));
    panel_->setSensitive("BModifyInternalModel", true);
    panel_->update();
    link_.setInternalModel(std::move(model));
  }
  return 1;
}

int ModelSelectionController::modifyInternalModel() {
  const InternalModel* held = link_.getInternalModel();
  if (held == nullptr) return 1;
  auto copy = std::make_unique<InternalModel>(*held);
  IntModelEditorController editor(*copy, panel_.get());
  if (editor.run() != 1) return 1;
  // "Model file" names a file only while the file holds the model as the editor left it; a model
  // the editor did not change keeps its file, which ok looks at.
  if (!copy->sameModel(*held, true) || copy->getFileName() != held->getFileName())
    copy->forgetFileUnlessItHoldsThis();
  panel_->setLabel("TIntModelFile", modelFileText(*copy));
  panel_->update();
  link_.setInternalModel(std::move(copy));
  return 1;
}

std::optional<std::string> ModelSelectionController::internalModelFileName() const {
  const InternalModel* model = link_.getInternalModel();
  if (model == nullptr) return std::nullopt;
  return model->getFileName();
}

int ModelSelectionController::checkFiles(const std::string& executable,
                                         const std::string& outputFile, int mode) {
  const bool excel = panel_->excelChosen();
  checkProblem_.clear();
  // Relative paths are the main directory's, as at Start; the link keeps them as typed.
  if (mode == 1 && !excel) {
    // The program that will be run: a regular file we may read and execute, which the system
    // can start.
    checkProblem_ = programStartProblem(modelPath(executable, mainDirectory()));
    if (!checkProblem_.empty()) return 0;
  } else if (mode == 2) {
    const std::string path = modelPath(outputFile, mainDirectory());
    if (!regularFile(path) || ::access(path.c_str(), R_OK) != 0) {
      checkProblem_ = "There is no readable file " + path;
      return 0;
    }
  }
  // A path that cannot stand on one line of the project file is refused.
  return link_.setExcelFiles(executable, outputFile, excel ? 1 : 0) == 1 ? 1 : 0;
}

int runModelSelection(QWidget* owner, const PrepConfiguration& prep, ModelLink& link) {
  ModelSelectionController controller(prep, link, owner);
  return controller.run();
}

}  // namespace pyxtar
