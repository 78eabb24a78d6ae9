#include "gui/main/main_panel.h"

#include "gui/framework/application.h"
#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/message_output.h"
#include "gui/framework/resources.h"
#include "gui/main/progress_windows.h"
#include "platform/out_of_memory.h"
#include "platform/remembered_dirs.h"
#include "platform/spreadsheet.h"
#include "study/configuration.h"
#include "study/internal_model.h"
#include "study/model_link.h"
#include "platform/plain_files.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPalette>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <exception>
#include <limits>
#include <memory>
#include <string_view>

namespace pyxtar {
namespace {

constexpr const char* kActiveFace = "../bitmaps/oleagg.png";
constexpr const char* kInactiveFace = "../bitmaps/oleaggInv.png";
constexpr const char* kArrow = "../bitmaps/arrow.png";

// Menu positions switched by the program: quick save (first menu, third entry) and leaving demo
// mode (second menu, sixth entry).
constexpr int kFileMenu = 0, kQuickSaveEntry = 2;
constexpr int kDemoMenu = 1, kExitDemoEntry = 5;
// The sample source a new window offers: generate samples.
constexpr int kGenerateSource = 2;

const StageDirectory kPrepStage{[] { return prepDirectory(); },
                                [](const std::string& dir) { setPrepDirectory(dir); }};
const StageDirectory kSpopStage{[] { return spopDirectory(); },
                                [](const std::string& dir) { setSpopDirectory(dir); }};

// The questions asked before an unsaved study is replaced or ended.
constexpr const char* kDiscardAndLoad = "  Discard current configuration\n and load a new one ?";
constexpr const char* kDiscard = "  Discard current configuration ?";
constexpr const char* kDiscardAndExit = "  Discard current configuration\n and exit Pyxtar ?";

// What cannot act while a generation or a model run goes on (the study turns it away until the job
// has ended): greyed for the length of the job. Exit, help and F1 stay live.
constexpr const char* kIdleDuringJob[] = {
    // The sample source, the samples and the model.
    "SelSamplesSource", "BConfigure", "BImport", "BOld", "BGenerate", "BVisualize", "BMonteCarlo",
    "BSelectInput", "BStart", "BAbortMonteCarlo", "BSeeLog", "BAnalyse", "BSpopFile",
    // File: every entry but Exit.
    "ALoadCfg", "ASaveCfg", "AQuickSave", "AResetConfiguration",
    // Demo: every entry.
    "ATremont", "ALinear", "ALevelE", "MenuSobol", "ASobol0", "ASobol1", "ASobol2", "ASobol3",
    "AExitDemo",
    // Help: About (its window would hold the job's steps while it is open).
    "AAbout"};
// The buttons whose face shows whether they can act.
constexpr const char* kFacedButtons[] = {"BImport", "BOld", "BSpopFile"};

const std::vector<FileFilter> kProjectFilters = {{"*.psc", "*.psc (project's files)"},
                                                 {"*.*", "*.* (all files)"}};

// Never waits on a device or FIFO (its opening or reading may block).
bool readable(const std::string& path) { return canReadPlainFile(path); }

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

  inactiveFace_ = loadPicture(kInactiveFace);
  activeFace_ = loadPicture(kActiveFace);
  QPixmap arrow = loadPicture(kArrow);
  ui.IcArrow1->setPixmap(arrow);
  ui.IcArrow2->setPixmap(arrow);

  showNoStudy();
  setHelpContents();
  restoreStartup();
}

void MainPanel::showNoStudy() {
  for (const char* name : {"BGenerate", "BOld", "BVisualize", "BImport", "BSelectInput", "BSeeLog",
                           "BStart", "BAbortMonteCarlo", "BAnalyse"})
    setSensitive(name, false);
  setMenuEntrySensitive("MnMenu", kFileMenu, kQuickSaveEntry, false);
  setMenuEntrySensitive("MnMenu", kDemoMenu, kExitDemoEntry, false);
  setStatus("Welcome to Pyxtar software.");
  ui.TeConfiguration->setText("No configuration loaded");
  prepWriter_.reset();
  ui.TeExternalConf->setText("");
  setSensitive("TeExternalConf", false);
  // The sample layout.
  showGadget("IcArrow1", false);
  showGadget("IcArrow2", false);
  showGadget("BGenerate", true);
  showGadget("BVisualize", true);
  setSensitive("BMonteCarlo", true);
  setLabel("BAbortMonteCarlo", "Abort");
  setSensitive("TSpopFile", true);
  setFace("BSpopFile", true);
  setSensitive("BSpopFile", true);
  monteCarloLayout_ = false;
  study_->setMonteCarlo(0);
  // The first sample source, with no file named anywhere.
  setSensitive("SelSamplesSource", true);
  showDefaultSampleSource();
  for (const char* field : {"TOldGeneration", "TImportFile", "TSpopFile"}) setLabel(field, "");
}

void MainPanel::showDefaultSampleSource() {
  ui.SelSamplesSource->setSelected(kGenerateSource);
  changeSel(nullptr);
}

MainPanel::~MainPanel() {
  // The study goes first (it writes the remembered directories and removes its temporary files).
  study_.reset();
}

void MainPanel::setStatus(const std::string& text) {
  statusText_ = text;
  showStatus();
}

void MainPanel::showStatus() {
  // Results that Analyse does not take are never greyed without a word: the reason follows the
  // status text.
  const std::string why = study_->hasAnalysis() ? std::string() : study_->analysisProblem();
  std::string text = statusText_;
  if (!why.empty()) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    text = text.empty() ? why : text + ". " + why;
  }
  setLabel("MlKelvora", text);
}

void MainPanel::setFace(const char* button, bool active) {
  if (auto* face = gadget<QToolButton>(button)) {
    const QPixmap& picture = active ? activeFace_ : inactiveFace_;
    face->setIcon(QIcon(picture));
    if (!picture.isNull()) face->setIconSize(picture.size());
  }
}

bool MainPanel::mayDiscard(const char* question, const char* title) {
  return !study_->unsaved() ||
         questionBox(this, question, title, QuestionButtons::YesNo, Placement::Screen);
}

bool MainPanel::refusedWhileBusy(const char* command) {
  if (!study_->busy()) return false;
  writeMessage(std::string(" ") + command + ": refused while a generation or a model run is active");
  return true;
}

// The job of a command around the study's call: begin() greys what cannot act while it goes on,
// end() ends it (endJob). When memory runs out in the command, the failure unwinds through the
// bracket on its way to the command's boundary (Panel::runCallback), which says so in a box: the
// job is given up on the way, so that the window is usable again under the box.
class MainPanel::JobBracket {
 public:
  explicit JobBracket(MainPanel& panel) : panel_(panel), failures_(std::uncaught_exceptions()) {}
  ~JobBracket() {
    if (std::uncaught_exceptions() > failures_) panel_.abandonJob(begun_ && !ended_);
  }
  JobBracket(const JobBracket&) = delete;
  JobBracket& operator=(const JobBracket&) = delete;

  void begin(Job job) {
    begun_ = true;
    panel_.beginJob(job);
  }
  void end() {
    panel_.endJob();
    ended_ = true;
  }

 private:
  MainPanel& panel_;
  int failures_;
  bool begun_ = false, ended_ = false;
};

void MainPanel::beginJob(Job job) {
  if (jobDepth_++ > 0) return;
  job_ = job;
  // What is greyed is known: a job given up puts back what it greyed.
  sensitiveBeforeJob_.clear();
  sensitiveBeforeJob_.reserve(std::size(kIdleDuringJob));
  for (const char* name : kIdleDuringJob) {
    sensitiveBeforeJob_.push_back(isSensitive(name));
    setSensitive(name, false);
  }
  for (const char* button : kFacedButtons) setFace(button, false);
}

void MainPanel::endJob() {
  // The job's last step (the write of the sample file, the read of the model's outputs) holds the
  // window up: what the user clicked or typed meanwhile still waits. It is delivered now, while the
  // commands are greyed, so that it never acts on the commands that are made live again below. The
  // job has returned: an exit asked for now is held and answered once the job has ended, for the
  // program as it is then (terminate).
  if (jobDepth_ == 1 && !quitPending_) {
    finishingJob_ = true;
    deliverPendingEvents();
    finishingJob_ = false;
  }
  if (--jobDepth_ > 0) return;
  job_ = Job::None;
  // A window that is ending shows nothing more.
  if (quitPending_) return;
  showCommandsAfterJob();
}

void MainPanel::showCommandsAfterJob() {
  for (std::size_t i = 0; i < sensitiveBeforeJob_.size(); ++i)
    setSensitive(kIdleDuringJob[i], sensitiveBeforeJob_[i]);
  for (const char* button : kFacedButtons) setFace(button, isSensitive(button));
  update();
}

void MainPanel::abandonJob(bool running) {
  // The failure is unwinding: nothing here may fail in turn, and no event is delivered.
  finishingJob_ = false;
  if (running && jobDepth_ > 0 && --jobDepth_ == 0) {
    job_ = Job::None;
    if (!quitPending_) ranOutOfMemory([this] { showCommandsAfterJob(); });
  }
  if (jobDepth_ == 0 && (quitPending_ || exitHeld_)) {
    ranOutOfMemory([this] {
      QMetaObject::invokeMethod(this, [this] { jobEnded(); }, Qt::QueuedConnection);
    });
  }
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
  if (!mayDiscard("  Discard current configuration\n and switch to demo mode ?",
                  "Entering demo mode"))
    return;
  if (study_->loadAnalysisFile(path) == 0) {
    if (!study_->loadFailureShown())
      errorBox(this, "  Error reading demo file:\n " + path, "Error initializing demo",
               Placement::Window);
    return;
  }
  // The demo's window is the same whatever the window showed before.
  showNoStudy();
  study_->setDemoMode(1);
  setWindowTitle(QString::fromStdString("Pyxtar (Demo mode - " + demoName + ")"));
  setMenuEntrySensitive("MnMenu", kDemoMenu, kExitDemoEntry, true);
  setSensitive("SelSamplesSource", false);
  showAnalysable();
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
  // Nothing of the study stays on the window: no file names, no summaries, no commands of it.
  showNoStudy();
  setWindowTitle("Pyxtar");
  ui.TeConfiguration->setText("No data available");
}

// ---- summaries -------------------------------------------------------------------------------------

void MainPanel::writePrepSummary(PrepSummaryWriter writer, bool fromSamples) {
  std::optional<PrepSummary> prep =
      fromSamples ? study_->loadedSampleSummary() : study_->prepSummary();
  if (!prep) return;
  prepWriter_ = writer;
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

void MainPanel::showAnalysable() {
  setSensitive("BAnalyse", study_->hasAnalysis());
  ui.BAnalyse->update();
  showStatus();
}

// ---- help, About, log ------------------------------------------------------------------------------

void MainPanel::AboutPyxtar(QObject*) {
  if (refusedWhileBusy("AboutPyxtar")) return;
  study_->showAbout();
}

void MainPanel::help(QObject*) { dialogs().showHelp(HelpCommand::Contents, 0, this); }

void MainPanel::helpSearch(QObject*) { dialogs().showHelp(HelpCommand::Search, 0, this); }

void MainPanel::seeLog(QObject*) {
  if (refusedWhileBusy("seeLog")) return;
  study_->showLogFile();
}

void MainPanel::analyse(QObject*) {
  if (refusedWhileBusy("analyse")) return;
  study_->analyse();
}

void MainPanel::visualize(QObject*) {
  // The sample is the job's until it has ended; the status line keeps saying what runs.
  if (refusedWhileBusy("visualize")) return;
  setStatus("Visualize the samples created");
  ui.MlKelvora->repaint();
  study_->showPlots();
}

// ---- sample source ---------------------------------------------------------------------------------

void MainPanel::changeSel(QObject*) {
  // The buttons of the sample source stay greyed until the job has ended.
  if (refusedWhileBusy("changeSel")) return;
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
  // The layout stays the job's: its commands are greyed until the job has ended.
  if (refusedWhileBusy("monteCarlo")) return;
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
  monteCarloLayout_ = true;
  study_->setMonteCarlo(1);
  // A study that holds a sample configuration and a model (a project just opened) can start.
  if (study_->isReadyToRun()) setSensitive("BStart", true);
}

void MainPanel::abortMonteCarlo(QObject*) {
  // Leaving the Monte Carlo layout (and demo mode) under a running job would reset the window
  // while the study still runs.
  if (refusedWhileBusy("abortMonteCarlo")) return;
  // Leaving demo mode empties the study, as File > Reset does.
  if (study_->demoMode() && !mayDiscard(kDiscard, "Warning")) return;
  leaveMonteCarlo();
}

void MainPanel::leaveMonteCarlo() {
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
  monteCarloLayout_ = false;
  study_->setMonteCarlo(0);
}

// ---- generation and run ----------------------------------------------------------------------------

void MainPanel::generate(QObject*) {
  // A second Generate while the first goes on generates nothing and leaves the status line to it.
  if (refusedWhileBusy("generate")) return;
  setStatus("Sample generation");
  ui.MlKelvora->repaint();
  JobBracket bracket(*this);
  bracket.begin(Job::Generation);
  int result = study_->generateSamples();
  bracket.end();
  if (result == 1 && !quitPending_) {
    setSensitive("BVisualize", true);
    ui.BVisualize->update();
  }
  if (!quitPending_) {
    showJobEnd();
    showAnalysable();  // a new sample leaves the results of the old one
  }
  jobEnded();
}

void MainPanel::start(QObject*) {
  // A second Start while the run goes on starts nothing and leaves the status line to the run.
  if (refusedWhileBusy("start")) return;
  setStatus("Monte Carlo execution");
  ui.MlKelvora->repaint();
  int skipGeneration = ui.SelSamplesSource->whichSelected() == 2 ? 0 : 1;
  // The window stays live while the run goes on (a workbook shown in Calc waits for the user):
  // what cannot act until the run has ended is greyed for its length.
  JobBracket bracket(*this);
  bracket.begin(Job::Run);
  study_->runMonteCarlo(skipGeneration);
  bracket.end();
  if (!quitPending_) {
    // A run the user declined before it began left no log.
    if (!study_->jobDeclined()) {
      setSensitive("BSeeLog", true);
      ui.BSeeLog->update();
    }
    showJobEnd();
    // A sample the run generated can be shown, as after Generate.
    if (std::optional<PrepSummary> prep = study_->prepSummary(); prep && prep->sampleHeld)
      setSensitive("BVisualize", true);
    // A failed or stopped run leaves no results; a new sample or model leaves the old ones behind.
    showAnalysable();
  }
  jobEnded();
}

void MainPanel::showJobEnd() {
  const std::string report = study_->jobReport();
  if (!report.empty()) setStatus(report);
  // The summary that offered samples to generate shows the sample now held (or held again).
  if (prepWriter_ == PrepSummaryWriter::Configured) writePrepSummary(*prepWriter_);
}

// ---- study files -----------------------------------------------------------------------------------

void MainPanel::showProjectFile() {
  // The study keeps its previous project file when a save failed; the title follows the study.
  const std::string name = study_->projectFileName();
  if (name == Configuration::kNoFile) return;
  setMenuEntrySensitive("MnMenu", kFileMenu, kQuickSaveEntry, true);
  setWindowTitle(QString::fromStdString("Pyxtar - " + name));
}

void MainPanel::loadCfg(QObject*) {
  if (refusedWhileBusy("loadCfg")) return;
  if (!mayDiscard(kDiscardAndLoad, "Warning")) return;
  std::optional<std::string> path = chooseFile(
      {this, "Open Pyxtar configuration", false, kProjectFilters, ".", Placement::Window},
      &kPrepStage);
  if (!path) return;
  // The load ends demo mode; the layout of a demo is not the user's.
  const bool userMonteCarloLayout = monteCarloLayout_ && !study_->demoMode();
  if (!readable(*path)) {
    errorBox(this, "  Error opening input file\n " + *path + "\n Loading Aborted.",
             "Error opening file", Placement::Mouse);
    return;
  }
  if (study_->loadConfiguration(*path) != 1) {
    // A file too large for the memory left has said so in its own box.
    if (!study_->loadFailureShown())
      errorBox(this, "Error reading configuration file.", "Error opening file", Placement::Mouse);
    return;
  }
  // The window shows the loaded study as a new start of the program that loads this file would:
  // nothing stays of the study before (demo mode, sample source, file names, status, summaries of
  // sections the project lacks). The Monte Carlo layout the user chose stays; the demo's does not.
  showNoStudy();
  if (userMonteCarloLayout) monteCarlo(nullptr);
  showProjectFile();
  if (study_->prepSummary()) {
    writePrepSummary(PrepSummaryWriter::SavedConfiguration);
    setSensitive("BVisualize", true);
  } else {
    ui.TeConfiguration->setText("No data available");
    setSensitive("BVisualize", false);
  }
  if (study_->model() != nullptr)
    writeModelSummary();
  else
    ui.TeExternalConf->setText("");
  showAnalysable();
  setSensitive("BStart", study_->isReadyToRun());
  update();
}

void MainPanel::saveCfg(QObject*) {
  if (refusedWhileBusy("saveCfg")) return;
  std::optional<std::string> path = chooseFile(
      {this, "Save current configuration", true, kProjectFilters, ".", Placement::Screen},
      &kPrepStage);
  if (!path) return;
  // A new file must be creatable (the test leaves nothing behind). A device or FIFO is never
  // opened (the test would block on a FIFO).
  if (isSpecialFile(*path)) {
    errorBox(this, "  Error writing output file\n " + *path, "Write error", Placement::Mouse);
    return;
  }
  std::error_code ignored;
  if (!readable(*path) && !std::filesystem::is_directory(*path, ignored) &&
      !probePlainFileForWriting(*path)) {
    errorBox(this, "  Error writing output file\n " + *path, "Write error", Placement::Mouse);
    return;
  }
  // The study has reported a failure and keeps its project file (or none): the window stays.
  if (study_->saveConfiguration(*path) != 1) return;
  showProjectFile();
}

void MainPanel::quickSave(QObject*) {
  if (refusedWhileBusy("quickSave")) return;
  const std::string name = study_->projectFileName();
  // A study that belongs to no project file (one opened from a post-processor file) is written
  // only where the user says.
  if (name == Configuration::kNoFile) {
    saveCfg(nullptr);
    return;
  }
  // The test leaves the file as it is.
  if (!probePlainFileForWriting(name)) {
    errorBox(this, "  Error writing output file\n " + name, "Write error", Placement::Mouse);
    return;
  }
  study_->saveConfiguration("");
}

void MainPanel::spopFile(QObject*) {
  if (refusedWhileBusy("spopFile")) return;
  if (!restoring_ && !mayDiscard(kDiscardAndLoad, "Warning")) return;
  setStatus("Saved configuration for UA/SA analysis");
  std::string path;
  if (restoring_) {
    path = restorePath_;
  } else {
    std::optional<std::string> chosen = chooseFile(
        {this,
         "Open file for postprocessing",
         false,
         {{"*.spc", "*.spc (spop's files)"}, {"*.*", "*.* (all files)"}},
         ".",
         Placement::Window},
        &kSpopStage);
    if (!chosen) return;
    path = *chosen;
  }
  repaint();
  if (study_->loadAnalysisFile(path) != 1) {
    if (!study_->loadFailureShown()) reportError("  Error reading UA/SA file", "Error");
    return;
  }
  writePrepSummary(PrepSummaryWriter::SavedConfiguration);
  setSensitive("BVisualize", true);
  if (study_->isReadyToRun()) setSensitive("BStart", true);
  // The samples are the file's: no sample file or external samples file is the study's any more.
  showDefaultSampleSource();
  setLabel("TOldGeneration", "");
  setLabel("TImportFile", "");
  setLabel("TSpopFile", path);
  // The study is the post-processor file's and belongs to no project file: the title names the
  // file it came from, and a save asks for a project file name.
  setWindowTitle(QString::fromStdString("Pyxtar - " + path));
  showAnalysable();
  writeModelSummary();
  update();
}

void MainPanel::resetConfiguration(QObject*) {
  if (refusedWhileBusy("resetConfiguration")) return;
  if (!mayDiscard(kDiscard, "Warning")) return;
  study_->setDemoMode(1);
  leaveMonteCarlo();
  setStatus("Welcome to Pyxtar software");
}

void MainPanel::oldGeneration(QObject*) { loadSamples(false); }

void MainPanel::selectInput(QObject*) {
  // The running job keeps its model; the status line keeps saying what runs.
  if (refusedWhileBusy("selectInput")) return;
  if (study_->selectModel() != 1) {
    showAnalysable();
    return;
  }
  writeModelSummary();
  if (study_->isReadyToRun()) setSensitive("BStart", true);
  showAnalysable();  // results of another model are not this one's
}

void MainPanel::importGeneration(QObject*) { loadSamples(true); }

void MainPanel::loadSamples(bool import) {
  if (refusedWhileBusy(import ? "importGeneration" : "oldGeneration")) return;
  // The loaded sample takes the place of the study's sample and of its results.
  if (!restoring_ && !mayDiscard(kDiscardAndLoad, "Warning")) return;
  setStatus(import ? "Load external sample file" : "Load saved sample file");
  std::string path;
  if (restoring_) {
    path = restorePath_;
  } else {
    FileBrowserRequest request{this, import ? "Open external file" : "Open preprocessed file",
                               false, {}, ".", Placement::Window};
    if (!import) request.filters.push_back({"*.sam", "*.sam (sample files)"});
    request.filters.push_back({"*.*", "*.* (all files)"});
    std::optional<std::string> chosen = chooseFile(request, &kPrepStage);
    if (!chosen) return;
    path = *chosen;
  }
  // The study reports a file it cannot read.
  if ((import ? study_->importExternalSamples(path) : study_->loadSampleFile(path)) != 1) return;
  writePrepSummary(import ? PrepSummaryWriter::ExternalSamples : PrepSummaryWriter::SampleFile,
                   true);
  setLabel(import ? "TImportFile" : "TOldGeneration", path);
  // The sample source is the file the sample came from (the start-up restore chooses none): Start
  // runs this sample instead of offering to replace it by a generation.
  ui.SelSamplesSource->setSelected(import ? 0 : 1);
  changeSel(nullptr);
  setSensitive("BVisualize", true);
  if (study_->isReadyToRun()) setSensitive("BStart", true);
  setStatus(import ? "External samples file loaded" : "Saved sample file loaded");
  showAnalysable();
  setLabel("TSpopFile", "");
  setLabel(import ? "TOldGeneration" : "TImportFile", "");
  update();
}

// ---- pre-processor configuration -----------------------------------------------------------------

void MainPanel::configure(QObject*) {
  // The running job keeps its section; the status line keeps saying what runs.
  if (refusedWhileBusy("configure")) return;
  // Imported samples cannot be edited: only discarded.
  if (study_->hasImportedSamples()) {
    if (!questionBox(this,
                     "An external configuration\nhas been loaded and can't be edited,\ndo you want "
                     "to discard it?",
                     "External configuration", QuestionButtons::YesNo, Placement::Screen))
      return;
    study_->newPrepConfiguration();
    ui.TeConfiguration->setText("No configuration loaded");
    prepWriter_.reset();
    setLabel("TImportFile", "");
  }
  setStatus("New configuration for sample set creation");
  if (study_->configure() != 1) {
    showAnalysable();  // a cancelled pre-processor may still have changed the study
    return;
  }
  setSensitive("BGenerate", true);
  writePrepSummary(PrepSummaryWriter::Configured);
  if (study_->isReadyToRun()) setSensitive("BStart", true);
  showAnalysable();  // the results were computed for the factors before
  setLabel("TOldGeneration", "");
  setLabel("TImportFile", "");
  update();
}

// ---- start-up restore ------------------------------------------------------------------------------

void MainPanel::runRestored(void (MainPanel::*command)(QObject*), const std::string& path) {
  restorePath_ = path;
  (this->*command)(nullptr);
}

void MainPanel::reportError(const std::string& text, const char* title) {
  if (restoring_)
    restoreErrors_.push_back(text);
  else
    errorBox(this, text, title, Placement::Mouse);
}

namespace {

// The longest line of the restore file that counts; a longer one is ignored as a whole (a path cut
// in pieces would name another file).
constexpr std::size_t kMaxRestoreLine = 1023;

// The next line of `in` without its line break (and a carriage return before it), read in place:
// a line longer than kMaxRestoreLine is skipped to its end and reported as `tooLong`. False at the
// end of the file; a last line without a line break counts (files written by hand often lack it).
bool nextRestoreLine(std::istream& in, std::string& line, bool& tooLong) {
  char buffer[kMaxRestoreLine + 2];  // the line, a carriage return, the terminating zero
  line.clear();
  tooLong = false;
  in.getline(buffer, sizeof buffer);
  const std::streamsize read = in.gcount();
  if (in.bad() || (in.eof() && read == 0)) return false;
  if (in.fail() && !in.eof()) {
    // The buffer filled before the line break: the rest of the line goes unread.
    in.clear();
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    tooLong = true;
    return true;
  }
  line = buffer;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxRestoreLine) {
    line.clear();
    tooLong = true;
  }
  return true;
}

}  // namespace

void MainPanel::restoreStartup() {
  const std::string restoreFile = study_->mainDirectory() + "/Pyxtar.ini";
  PlainFileStream in = openPlainFile(restoreFile);
  if (!in) return;
  restoring_ = true;
  restoreErrors_.clear();
  // What the commands report while the restore runs is said in one box at its end, under the line
  // of the restore file that brought it.
  std::vector<std::string> problems;
  auto noteProblems = [&](const std::string& line) {
    std::vector<std::string> errors;
    errors.swap(restoreErrors_);
    for (std::string& error : errors) {
      error.erase(0, error.find_first_not_of(' '));
      std::string problem = line + "\n" + error;
      if (std::find(problems.begin(), problems.end(), problem) == problems.end())
        problems.push_back(std::move(problem));
    }
  };
  study_->gatherErrors(&restoreErrors_);
  std::string internalModel, executable, outputFile, line;
  bool tooLong = false;
  for (long number = 1; nextRestoreLine(in, line, tooLong); ++number) {
    if (tooLong) {
      problems.push_back("Line " + std::to_string(number) + " is longer than " +
                         std::to_string(kMaxRestoreLine) + " characters: it is ignored");
      continue;
    }
    // A line begins with its key at the first character.
    auto valueOf = [&](std::string_view key, std::string& value) {
      if (!line.starts_with(key)) return false;
      std::size_t first = line.find_first_not_of(' ', key.size());
      value = first == std::string::npos ? std::string() : line.substr(first);
      return true;
    };
    std::string value;
    if (valueOf("Pyxtar sample file:", value)) {
      if (!value.empty()) runRestored(&MainPanel::oldGeneration, value);
    } else if (valueOf("External sample file:", value)) {
      if (!value.empty()) runRestored(&MainPanel::importGeneration, value);
    } else if (valueOf("Internal model:", value)) {
      internalModel = value;
    } else if (valueOf("External model executable:", value)) {
      executable = value;
    } else if (valueOf("External model output file:", value)) {
      outputFile = value;
    } else if (valueOf("Pyxtar configuration file:", value)) {
      if (!value.empty()) runRestored(&MainPanel::spopFile, value);
    }
    noteProblems(line);
  }
  in.close();
  study_->gatherErrors(nullptr);
  // The model lines act after the whole file: the external model first, the internal one last.
  if (!outputFile.empty()) {
    ModelLink model;
    const bool excel = executable == "Excel Application";
    model.setExcelFiles(executable, outputFile, excel ? 1 : 0);
    study_->installModel(model);
  }
  if (!internalModel.empty()) {
    auto restored = std::make_unique<InternalModel>();
    if (restored->readFile(internalModel) == 1) {
      restored->setFileName(internalModel);
      ModelLink model;
      model.setInternalModel(std::move(restored));
      study_->installModel(model);
    } else {
      // Reported like the other files of the restore file; the program goes on without it.
      restoreErrors_.push_back(restored->getErrorText());
      noteProblems("Internal model: " + internalModel);
    }
  }
  if (study_->model() != nullptr) writeModelSummary();
  showAnalysable();
  // What the restore brought is what every start brings: ending the program loses nothing.
  study_->markAsStart();
  restoring_ = false;
  restorePath_.clear();
  if (!problems.empty()) {
    std::string text = "  Pyxtar could not restore everything that " + restoreFile + " names:";
    for (const std::string& problem : problems) text += "\n\n" + problem;
    errorBox(this, text, "Error opening file", Placement::Mouse);
  }
}

// ---- shut-down -------------------------------------------------------------------------------------

void MainPanel::terminate(QObject*) {
  if (shutDownDone_) return;
  // Asked for while the job that has just returned is finishing (a close-box click or File > Exit
  // made during its last step): the question, if any, is asked once the job has ended, about the
  // program as it then is. The end asked for by a termination signal goes on at once.
  if (finishingJob_ && !endingRequested() && !quitPending_) {
    exitHeld_ = true;
    return;
  }
  // The user's end of the program (File > Exit, the close box) asks before a running job or an
  // unsaved study is lost; the end asked for by a termination signal asks nobody.
  const bool job = study_->busy() || jobDepth_ > 0;
  if (!endingRequested() && !quitPending_ &&
      !(job ? mayStopJob() : mayDiscard(kDiscardAndExit, "Warning")))
    return;
  if (job) {
    // The running job is stopped as its stop button would; the program ends once it has returned
    // (an external model is then stopped and reaped). A job without a stop button of its own (a
    // workbook shown in Calc) learns it as the program's end, as boxes do.
    quitPending_ = true;
    requestEndingAfterJob();
    stopProgressWindows();
    return;
  }
  shutDown();
}

bool MainPanel::mayStopJob() {
  std::string question;
  const char* stop = "Stop the run";
  const ModelLink* model = study_->model();
  if (job_ == Job::Generation) {
    question = "  A sample generation is in progress: exiting stops it\n and the sample it makes is lost.";
    stop = "Stop the generation";
  } else if (model != nullptr && model->getKind() == ModelKind::External &&
             model->getExcelMode() != 0 && !study_->generating()) {
    // The run waits for the user in Calc, which ends with the program.
    question = std::string("  A model run is in progress: ") + kSpreadsheetProgramName +
               " shows its workbook.\n Exiting stops the run and ends " + kSpreadsheetProgramName +
               ": what was typed into the\n workbook and not saved is thrown away, and the run gives no "
               "results.";
  } else {
    question = "  A model run is in progress: exiting stops it\n and the results it computes are lost.";
  }
  if (study_->unsaved())
    question += "\n The current configuration has unsaved changes: they are discarded.";
  question += std::string("\n ") + stop + " and exit Pyxtar ?";
  // Return keeps the job: a long run is never lost to a key pressed on the way.
  return questionBox(this, question, "Warning", QuestionButtons::YesNoDefaultNo, Placement::Screen);
}

void MainPanel::jobEnded() {
  if (jobDepth_ > 0) return;
  if (quitPending_) {
    shutDown();
  } else if (exitHeld_) {
    exitHeld_ = false;
    terminate(nullptr);
  }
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
