#pragma once
// The main window: every command of a study as a button or a menu entry, the state of the study in
// a status line and two summaries, the sample layout and the Monte Carlo layout, demo mode. It owns
// the study for its whole life; closing it ends the program.

#include "gui/framework/panel.h"
#include "gui/main/main_study.h"
#include "gui/main/summaries.h"
#include "ui_PMainPanel.h"

#include <QPixmap>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pyxtar {

// Generated panel class of PMainPanel.ui: the callbacks in slot order.
class PMainPanel : public Panel {
 public:
  explicit PMainPanel(const PanelArgs& args) : Panel(args, "PMainPanel") { buildForm(ui); }
  PYXTAR_CALLBACKS(tremont, loadCfg, analyse, sobol1, AboutPyxtar, help, seeLog, visualize,
                   oldGeneration, helpSearch, linear, changeSel, selectInput, monteCarlo, configure,
                   quickSave, generate, sobol3, levelE, resetConfiguration, spopFile, start, sobol0,
                   saveCfg, importGeneration, sobol2, abortMonteCarlo, terminate)
 protected:
  Ui::PMainPanel ui;
};

class MainPanel : public PMainPanel {
 public:
  // The title and geometry the application gives the main window.
  static constexpr const char* kTitle =
      "Pyxtar: Simulation environment for uncertainty and sensitivity analysis";

  // `study` none: the program's study (makeMainStudy) on the main directory.
  MainPanel(const std::string& mainDirectory, const PanelArgs& args,
            std::unique_ptr<MainStudy> study = nullptr);
  ~MainPanel() override;

  void tremont(QObject* gadget) override;
  void sobol0(QObject* gadget) override;
  void sobol1(QObject* gadget) override;
  void sobol2(QObject* gadget) override;
  void sobol3(QObject* gadget) override;
  void levelE(QObject* gadget) override;
  void linear(QObject* gadget) override;
  void AboutPyxtar(QObject* gadget) override;
  void help(QObject* gadget) override;
  void helpSearch(QObject* gadget) override;
  void seeLog(QObject* gadget) override;
  void analyse(QObject* gadget) override;
  void visualize(QObject* gadget) override;
  void changeSel(QObject* gadget) override;
  void monteCarlo(QObject* gadget) override;
  void generate(QObject* gadget) override;
  void start(QObject* gadget) override;
  void abortMonteCarlo(QObject* gadget) override;
  void terminate(QObject* gadget) override;
  // Study files.
  void loadCfg(QObject* gadget) override;
  void saveCfg(QObject* gadget) override;
  void quickSave(QObject* gadget) override;
  void spopFile(QObject* gadget) override;
  void resetConfiguration(QObject* gadget) override;
  void oldGeneration(QObject* gadget) override;
  void importGeneration(QObject* gadget) override;
  // The pre-processor configuration from which samples are generated.
  void configure(QObject* gadget) override;
  // The model command.
  void selectInput(QObject* gadget) override;

  // Demo mode: enters the named demo; leaves demo mode and resets the study and the window.
  virtual void enterDemo(const std::string& demoName);
  virtual void resetPanel(QObject* gadget);

  MainStudy& study() { return *study_; }
  // What shut-down does once the study may end (the application ends the program; by default the
  // window hides and the event loop is asked to end with status 0).
  void setShutDown(std::function<void()> shutDown) { shutDown_ = std::move(shutDown); }
  // A terminate or close that waits for the running job to end.
  bool quitPending() const { return quitPending_; }

 private:
  // The status line: `text`, followed by the reason when Analyse does not take the model results
  // the study holds (showStatus composes it again after every change of the study).
  void setStatus(const std::string& text);
  void showStatus();
  // After a generation or a run: how it ended, on the status line, and the sample it left.
  void showJobEnd();
  void setFace(const char* button, bool active);
  void writePrepSummary(PrepSummaryWriter writer, bool fromSamples = false);
  // After a project load or save: the title names the project file and quick save is offered.
  void showProjectFile();
  // The sample file commands share their steps; `import` picks the external samples file.
  void loadSamples(bool import);
  // Brings back what "Pyxtar.ini" in the main directory lists (sample files, a post-processor
  // file, a model); run once by the constructor.
  void restoreStartup();
  void runRestored(void (MainPanel::*command)(QObject*), const std::string& path);
  // An error box of a command; while the start-up restore runs, the text is kept for the one box
  // that ends the restore.
  void reportError(const std::string& text, const char* title);
  void writeModelSummary();
  // Analyse is on exactly while the study's model results belong to its sample, factors and model.
  void showAnalysable();
  // Every gadget as a new window shows it before anything is loaded: the sample layout out of
  // demo mode, the first sample source, no file names, no summaries, no command of a study.
  // Loads, demo entries and the reset start from it, so that what they show is the same
  // whatever the window showed before.
  void showNoStudy();
  // The sample source a new window offers, with its buttons.
  void showDefaultSampleSource();
  // True when the study may be replaced or ended: it has no unsaved changes, or the user answered
  // Yes to `question`.
  bool mayDiscard(const char* question, const char* title);
  // Back to the sample layout (leaving demo mode first, which empties the study).
  void leaveMonteCarlo();
  // Commands that must not run while a generation or a model run is active say so and return true.
  bool refusedWhileBusy(const char* command);
  // A generation or a model run starts or ends: what cannot act while it goes on is greyed for its
  // length and then shown as it was (the job's own changes follow).
  enum class Job { None, Generation, Run };
  class JobBracket;
  void beginJob(Job job);
  void endJob();
  // The commands greyed for the job as they were before it.
  void showCommandsAfterJob();
  // Memory ran out while the job bracket was open (`running`: the job had begun and not ended):
  // the job is given up without delivering any event, and an exit agreed to or asked for meanwhile
  // is answered once the failure's box is up.
  void abandonJob(bool running);
  // Exit while a job runs: true when the user agreed to stop it (and to lose the unsaved study).
  bool mayStopJob();
  // The job's command is over: an exit agreed to during the job ends the program, one asked for
  // while the job was finishing is answered now.
  void jobEnded();
  void shutDown();

  std::unique_ptr<MainStudy> study_;
  QPixmap inactiveFace_;
  QPixmap activeFace_;
  // While the start-up restore runs, the file commands take their file from restorePath_ and show
  // no browser.
  bool restoring_ = false;
  std::string restorePath_;
  // The errors of the restore line being run.
  std::vector<std::string> restoreErrors_;
  std::string statusText_;
  // The writer of the pre-processor summary shown.
  std::optional<PrepSummaryWriter> prepWriter_;
  int jobDepth_ = 0;
  Job job_ = Job::None;
  // The sensitivity of the commands greyed during the job, from before it.
  std::vector<bool> sensitiveBeforeJob_;
  bool quitPending_ = false;
  // The job has returned and the input made during its last step is being delivered; an exit
  // asked for then is held (exitHeld_) and answered once the job has ended, for the program as it
  // is then: the job is over, its sample file written or its results read.
  bool finishingJob_ = false;
  bool exitHeld_ = false;
  bool shutDownDone_ = false;
  // The window shows the Monte Carlo layout (the study's flag follows it).
  bool monteCarloLayout_ = false;
  std::function<void()> shutDown_;
};

}  // namespace pyxtar
