#include "gui/main/main_panel.h"

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/message_output.h"
#include "gui/framework/resources.h"
#include "gui/main/progress_windows.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPalette>
#include <QToolButton>

namespace pyxtar {
namespace {

constexpr const char* kActiveFace = "../bitmaps/oleagg.png";
constexpr const char* kInactiveFace = "../bitmaps/oleaggInv.png";
constexpr const char* kArrow = "../bitmaps/arrow.png";

// Menu positions switched by the program: quick save (first menu, third entry) and leaving demo
// mode (second menu, sixth entry).
constexpr int kFileMenu = 0, kQuickSaveEntry = 2;
constexpr int kDemoMenu = 1, kExitDemoEntry = 5;

}  // namespace

MainPanel::MainPanel(const std::string& mainDirectory, const PanelArgs& args,
                     std::unique_ptr<MainStudy> study)
    : PMainPanel(args) {
  setMinimumPanelSize(730, 480);
  setCloseBox([this] { terminate(nullptr); });
  study_ = study ? std::move(study) : makeMainStudy(this, mainDirectory);

  QPalette background = palette();
  background.setColor(QPalette::Window, x11Colour("gray"));
  // Greyed commands stay readable on the grey background.
  const QColor greyed(105, 105, 105);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    background.setColor(QPalette::Disabled, role, greyed);
  background.setColor(QPalette::Disabled, QPalette::Base, QColor(214, 214, 214));
  setPalette(background);
  setAutoFillBackground(true);

  for (const char* name : {"BGenerate", "BOld", "BVisualize", "BImport", "BSelectInput", "BSeeLog",
                           "BStart", "BAbortMonteCarlo", "BAnalyse"})
    setSensitive(name, false);
  setMenuEntrySensitive("MnMenu", kFileMenu, kQuickSaveEntry, false);
  setStatus("Welcome to Pyxtar software.");
  setSensitive("TeExternalConf", false);

  inactiveFace_ = loadPicture(kInactiveFace);
  activeFace_ = loadPicture(kActiveFace);
  setFace("BOld", false);
  setFace("BImport", false);
  setFace("BSpopFile", true);
  QPixmap arrow = loadPicture(kArrow);
  ui.IcArrow1->setPixmap(arrow);
  ui.IcArrow2->setPixmap(arrow);

  ui.TeConfiguration->setText("No configuration loaded");
  showGadget("IcArrow1", false);
  showGadget("IcArrow2", false);
  setHelpContents();
}

MainPanel::~MainPanel() {
  // The study goes first (it writes the remembered directories and removes its temporary files).
  study_.reset();
}

void MainPanel::setStatus(const std::string& text) { setLabel("MlKelvora", text); }

void MainPanel::setFace(const char* button, bool active) {
  if (auto* face = gadget<QToolButton>(button)) {
    const QPixmap& picture = active ? activeFace_ : inactiveFace_;
    face->setIcon(QIcon(picture));
    if (!picture.isNull()) face->setIconSize(picture.size());
  }
}

bool MainPanel::refusedWhileBusy(const char* command) {
  if (!study_->busy()) return false;
  writeMessage(std::string(" ") + command + ": refused while a generation or a model run is active");
  return true;
}

// ---- demo entries --------------------------------------------------------------------------------

void MainPanel::tremont(QObject*) { enterDemo("Tremont"); }
void MainPanel::sobol0(QObject*) { enterDemo("Quillon0"); }
void MainPanel::sobol1(QObject*) { enterDemo("Quillon1"); }
void MainPanel::sobol2(QObject*) { enterDemo("Quillon2"); }
void MainPanel::sobol3(QObject*) { enterDemo("Quillon3"); }
void MainPanel::levelE(QObject*) { enterDemo("LevelE"); }
void MainPanel::linear(QObject*) { enterDemo("Linear"); }

void MainPanel::enterDemo(const std::string& demoName) {
  if (refusedWhileBusy(demoName.c_str())) return;
  std::string path = study_->mainDirectory() + "/Demo/" + demoName + ".dem";
  if (study_->unsaved() &&
      !questionBox(this, "  Discard current configuration\n and switch to demo mode ?",
                   "Entering demo mode", QuestionButtons::YesNo, Placement::Screen))
    return;
  if (study_->loadAnalysisFile(path) == 0) {
    errorBox(this, "  Error reading demo file:\n " + path, "Error initializing demo",
             Placement::Window);
    return;
  }
  study_->setDemoMode(1);
  setWindowTitle(QString::fromStdString("Pyxtar (Demo mode - " + demoName + ")"));
  setMenuEntrySensitive("MnMenu", kDemoMenu, kExitDemoEntry, true);
  setSensitive("SelSamplesSource", false);
  setSensitive("BAnalyse", true);
  setLabel("BAbortMonteCarlo", "Exit demo mode");
  setSensitive("BStart", true);
  monteCarlo(nullptr);
  setSensitive("BSelectInput", false);
  writePrepSummary(PrepSummaryWriter::Demo);
  writeModelSummary();
  setLabel("TOldGeneration", "");
  setLabel("TSpopFile", "");
  if (demoName == "LevelE")
    setSensitive("BStart", false);
  else
    study_->showModelHelp(demoName);
  update();
}

void MainPanel::resetPanel(QObject*) {
  study_->setDemoMode(0);
  study_->resetConfiguration();
  setWindowTitle("Pyxtar");
  ui.TeConfiguration->setText("No data available");
  ui.TeExternalConf->setText("");
  setSensitive("BVisualize", false);
  setSensitive("BGenerate", false);
  setMenuEntrySensitive("MnMenu", kDemoMenu, kExitDemoEntry, false);
  setMenuEntrySensitive("MnMenu", kFileMenu, kQuickSaveEntry, false);
}

// ---- summaries -------------------------------------------------------------------------------------

void MainPanel::writePrepSummary(PrepSummaryWriter writer) {
  std::optional<PrepSummary> prep = study_->prepSummary();
  if (!prep) return;
  ui.TeConfiguration->setLines(prepSummaryLines(*prep, writer));
  ui.TeConfiguration->update();
}

void MainPanel::writeModelSummary() {
  const ModelLink* model = study_->model();
  if (model == nullptr) return;
  ui.TeExternalConf->setLines(modelSummaryLines(*model));
  ui.TeExternalConf->update();
  setStatus(modelSummaryStatus(*model));
}

// ---- help, About, log ------------------------------------------------------------------------------

void MainPanel::AboutPyxtar(QObject*) { study_->showAbout(); }

void MainPanel::help(QObject*) { dialogs().showHelp(HelpCommand::Contents, 0, this); }

void MainPanel::helpSearch(QObject*) { dialogs().showHelp(HelpCommand::Search, 0, this); }

void MainPanel::seeLog(QObject*) { study_->showLogFile(); }

void MainPanel::analyse(QObject*) { study_->analyse(); }

void MainPanel::visualize(QObject*) {
  setStatus("Visualize the samples created");
  ui.MlKelvora->repaint();
  study_->showPlots();
}

// ---- sample source ---------------------------------------------------------------------------------

void MainPanel::changeSel(QObject*) {
  int choice = ui.SelSamplesSource->whichSelected();
  if (choice < 0 || choice > 2) return;
  bool import = choice == 0, old = choice == 1, configure = choice == 2;
  setSensitive("BConfigure", configure);
  setSensitive("BGenerate", false);
  setFace("BOld", old);
  setSensitive("BOld", old);
  setSensitive("TOldGeneration", old);
  setFace("BImport", import);
  setSensitive("BImport", import);
  setSensitive("TImportFile", import);
}

// ---- the two layouts -------------------------------------------------------------------------------

void MainPanel::monteCarlo(QObject* gadget) {
  setStatus(
      "New configuration for a Monte Carlo analysis. Select samples generation and model "
      "configuration");
  setSensitive("BSelectInput", true);
  setSensitive("BAbortMonteCarlo", true);
  setSensitive("BMonteCarlo", false);
  showGadget("IcArrow1", true);
  showGadget("IcArrow2", true);
  showGadget("BGenerate", false);
  showGadget("BVisualize", false);
  setSensitive("TeExternalConf", true);
  setSensitive("TSpopFile", false);
  setFace("BSpopFile", false);
  setSensitive("BSpopFile", false);
  if (gadget != nullptr) update();
  study_->setMonteCarlo(1);
}

void MainPanel::abortMonteCarlo(QObject*) {
  // Leaving the Monte Carlo layout (and demo mode) under a running job would reset the window
  // while the study still runs.
  if (refusedWhileBusy("abortMonteCarlo")) return;
  if (study_->demoMode()) {
    resetPanel(nullptr);
    setLabel("BAbortMonteCarlo", "Abort");
    setSensitive("SelSamplesSource", true);
    setSensitive("BAnalyse", false);
  }
  setStatus("Monte Carlo generation aborted");
  showGadget("IcArrow1", false);
  showGadget("IcArrow2", false);
  showGadget("BGenerate", true);
  showGadget("BVisualize", true);
  setSensitive("BMonteCarlo", true);
  for (const char* name : {"BSelectInput", "BAbortMonteCarlo", "BSeeLog", "BStart", "TeExternalConf"})
    setSensitive(name, false);
  setSensitive("TSpopFile", true);
  setFace("BSpopFile", true);
  setSensitive("BSpopFile", true);
  update();
  study_->setMonteCarlo(0);
}

// ---- generation and run ----------------------------------------------------------------------------

void MainPanel::generate(QObject*) {
  ++jobDepth_;
  int result = study_->generateSamples();
  --jobDepth_;
  if (result == 1 && !quitPending_) {
    setSensitive("BVisualize", true);
    ui.BVisualize->update();
  }
  jobEnded();
}

void MainPanel::start(QObject*) {
  setStatus("Monte Carlo execution");
  ui.MlKelvora->repaint();
  int skipGeneration = ui.SelSamplesSource->whichSelected() == 2 ? 0 : 1;
  ++jobDepth_;
  int result = study_->runMonteCarlo(skipGeneration);
  --jobDepth_;
  if (!quitPending_) {
    setSensitive("BSeeLog", true);
    ui.BSeeLog->update();
    if (result == 1) {
      setSensitive("BAnalyse", true);
      ui.BAnalyse->update();
    }
  }
  jobEnded();
}

// ---- shut-down -------------------------------------------------------------------------------------

void MainPanel::terminate(QObject*) {
  if (shutDownDone_) return;
  if (study_->busy() || jobDepth_ > 0) {
    // The running job is stopped as its stop button would; the program ends once it has returned
    // (an external model is then stopped and reaped).
    quitPending_ = true;
    stopProgressWindows();
    return;
  }
  shutDown();
}

void MainPanel::jobEnded() {
  if (quitPending_ && jobDepth_ == 0) shutDown();
}

void MainPanel::shutDown() {
  if (shutDownDone_) return;
  shutDownDone_ = true;
  quitPending_ = false;
  hide();
  if (shutDown_) {
    shutDown_();
    return;
  }
  QCoreApplication::exit(0);
}

}  // namespace pyxtar
