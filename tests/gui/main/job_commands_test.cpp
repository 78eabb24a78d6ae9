// The main window while a generation or a model run goes on, as the user reaches it: every button
// and menu entry pressed during the job either is greyed and does nothing, or really acts; the
// status line keeps saying what runs and the job goes on untouched; afterwards every command is
// back. File > Exit and the close box ask before they stop the job.

#include "gui/framework/application.h"
#include "gui/framework/dialogs.h"
#include "gui/main/main_panel.h"
#include "gui/main/progress_windows.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/main/scripted_study.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pyxtar {
namespace {

using testing::ScriptedStudy;

// The menu (or menu bar) that holds `entry`.
QWidget* holderOf(const QAction* entry) {
  for (QObject* object : entry->associatedObjects()) {
    if (auto* menu = qobject_cast<QMenu*>(object)) return menu;
    if (auto* bar = qobject_cast<QMenuBar*>(object)) return bar;
  }
  return nullptr;
}

// Clicks the menu entry `name` as the user does: the menu's title in the menu bar, the entry of
// each submenu on the way, then the entry itself. A greyed entry on the way opens or does nothing.
void clickMenuEntry(MainPanel& panel, const char* name) {
  auto* entry = panel.findChild<QAction*>(name);
  ASSERT_NE(entry, nullptr) << name;
  std::vector<QAction*> path{entry};
  for (QWidget* holder = holderOf(entry); qobject_cast<QMenu*>(holder) != nullptr;
       holder = holderOf(path.front()))
    path.insert(path.begin(), static_cast<QMenu*>(holder)->menuAction());
  QWidget* where = panel.findChild<QMenuBar*>("MnMenu");
  for (QAction* step : path) {
    QRect place;
    if (auto* bar = qobject_cast<QMenuBar*>(where))
      place = bar->actionGeometry(step);
    else
      place = static_cast<QMenu*>(where)->actionGeometry(step);
    ASSERT_TRUE(place.isValid()) << name << ": " << step->text().toStdString() << " is not shown";
    QTest::mouseClick(where, Qt::LeftButton, {}, place.center());
    QMenu* next = step->menu();
    // A submenu opens a moment after the click on its entry; a greyed one never does.
    if (next == nullptr || !step->isEnabled() || !QTest::qWaitFor([next] { return next->isVisible(); }, 2000))
      break;
    where = next;
  }
  // A click on a greyed entry leaves its menu open: the user closes it.
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

// What the user touches: a button (or a choice of the sample source), a menu entry, or F1.
void press(MainPanel& panel, const std::string& what) {
  if (what == "F1") {
    QApplication::setActiveWindow(&panel);
    QTest::keyClick(&panel, Qt::Key_F1);
  } else if (what.front() == 'A') {
    clickMenuEntry(panel, what.c_str());
  } else {
    auto* button = panel.gadget<QAbstractButton>(what);
    ASSERT_NE(button, nullptr) << what;
    button->click();
  }
}

bool sensitive(MainPanel& panel, const std::string& what) {
  if (what == "F1") return true;
  if (auto* entry = panel.findChild<QAction*>(QString::fromStdString(what))) {
    // An entry of a greyed submenu cannot be reached.
    QWidget* holder = holderOf(entry);
    return entry->isEnabled() &&
           (qobject_cast<QMenu*>(holder) == nullptr || static_cast<QMenu*>(holder)->menuAction()->isEnabled());
  }
  auto* widget = panel.gadget<QWidget>(what);
  return widget != nullptr && widget->isEnabled();
}

// Every command of the main window but Exit (below), and what it must do while a generation or a
// model run goes on: greyed (pressing it does nothing), or act (help: the contents or the search
// open in the help window beside the job).
struct Command {
  const char* what;                  // the button, the menu entry or the key
  std::optional<HelpCommand> opens;  // none: greyed during the job
};
const Command kCommands[] = {
    {"RImport", {}},  // the sample source
    {"ROld", {}},
    {"RGenerate", {}},
    {"BImport", {}},
    {"BOld", {}},
    {"BConfigure", {}},
    {"BGenerate", {}},
    {"BVisualize", {}},
    {"BMonteCarlo", {}},
    {"BSelectInput", {}},
    {"BStart", {}},
    {"BAbortMonteCarlo", {}},
    {"BSeeLog", {}},
    {"BAnalyse", {}},
    {"BSpopFile", {}},
    {"ALoadCfg", {}},  // File
    {"ASaveCfg", {}},
    {"AQuickSave", {}},
    {"AResetConfiguration", {}},
    {"ATremont", {}},  // Demo
    {"ALinear", {}},
    {"ALevelE", {}},
    {"ASobol0", {}},
    {"ASobol1", {}},
    {"ASobol2", {}},
    {"ASobol3", {}},
    {"AExitDemo", {}},
    {"AHelp", HelpCommand::Contents},  // Help
    {"AHelpSearch", HelpCommand::Search},
    {"F1", HelpCommand::Contents},
    {"AAbout", {}},
};

// The jobs: how the user starts them, from which sample source.
struct Job {
  const char* name;
  int source;               // 0 import, 1 saved sample file, 2 generate
  bool monteCarloLayout;    // the run's layout
  const char* button;       // what starts it
  const char* call;         // what the study is asked
};
const Job kJobs[] = {
    {"generation", 2, false, "BGenerate", "generateSamples"},
    {"run on imported samples", 0, true, "BStart", "runMonteCarlo 1"},
    {"run on a saved sample file", 1, true, "BStart", "runMonteCarlo 1"},
    {"run that generates its sample", 2, true, "BStart", "runMonteCarlo 0"},
};

class JobCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    working = std::filesystem::current_path();
    project = directory.path().toStdString() + "/study.psc";
    std::ofstream(project) << "a project\n";
  }
  void TearDown() override {
    resetEnding();
    // The file browser moves the working directory: it is put back.
    std::filesystem::current_path(working);
  }

  // A window whose study offers every command it can before the job: a project opened (quick
  // save), the sample source chosen with its buttons (generate: samples configured), samples held
  // (Visualize) with results (Analyse), and in the run's layout a model ready and a run done
  // (Start, See log).
  std::unique_ptr<MainPanel> windowFor(const Job& job) {
    auto owned = std::make_unique<ScriptedStudy>();
    study = owned.get();
    study->prep = PrepSummary{3, "Sobol", 2, 1000, "/opt/pyxtar/study.sam", false, true};
    study->configuredPrep = study->prep;
    study->projectFile = project;
    study->analysis = true;
    study->readyToRun = true;
    ModelLink model;
    model.setExecutable("/opt/pyxtar/bin/Tremont");
    model.setOutputFile("Demo/Tremont.dat");
    model.setKind(ModelKind::External);
    study->modelSection = std::make_unique<ModelLink>(model);
    auto panel = std::make_unique<MainPanel>(
        "/opt/pyxtar", PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 500, 500), nullptr},
        std::move(owned));
    panel->setShutDown([this] { ++shutDowns; });
    panel->show();
    dialogs.answerFile(project);
    clickMenuEntry(*panel, "ALoadCfg");
    const char* radios[] = {"RImport", "ROld", "RGenerate"};
    press(*panel, radios[job.source]);
    press(*panel, "BConfigure");
    if (job.monteCarloLayout) {
      press(*panel, "BMonteCarlo");
      press(*panel, "BStart");  // an earlier run: its log and its results
    } else {
      study->analysis = true;  // results of the configured sample's factors
      study->selectModelResult = 0;
      panel->runCallback("selectInput");  // cancelled: the window shows the study as it is
    }
    study->calls.clear();
    dialogs.boxes.clear();
    dialogs.fileBrowsers.clear();
    dialogs.helpCalls.clear();
    return panel;
  }

  QTemporaryDir directory;
  std::filesystem::path working;
  std::string project;
  ScriptedDialogs dialogs;
  ScriptedStudy* study = nullptr;
  int shutDowns = 0;
};

TEST_F(JobCommandsTest, DuringAJobWhatCannotActIsGreyedAndTheRestActs) {
  for (const Job& job : kJobs) {
    SCOPED_TRACE(job.name);
    std::unique_ptr<MainPanel> panel = windowFor(job);
    std::map<std::string, bool> before;
    for (const Command& command : kCommands) before[command.what] = sensitive(*panel, command.what);
    ASSERT_TRUE(sensitive(*panel, job.button));
    // Live before the job: what the job must grey.
    for (const char* live : {"BAnalyse", "ALoadCfg", "AQuickSave", "AAbout"}) EXPECT_TRUE(before[live]) << live;
    const char* source[][2] = {{"BImport", "BImport"}, {"BOld", "BOld"}, {"BConfigure", "BGenerate"}};
    for (const char* live : source[job.source]) EXPECT_TRUE(before[live]) << live;
    for (const char* live : job.monteCarloLayout
                                ? std::vector<const char*>{"BSelectInput", "BStart", "BAbortMonteCarlo", "BSeeLog"}
                                : std::vector<const char*>{"BVisualize", "BMonteCarlo", "BSpopFile"})
      EXPECT_TRUE(before[live]) << live;
    const std::string title = panel->windowTitle().toStdString();

    int jobs = 0;
    std::string statusDuring;
    study->duringJob = [&] {
      if (++jobs > 1) return;
      statusDuring = panel->label("MlKelvora");
      for (const Command& command : kCommands) {
        SCOPED_TRACE(command.what);
        const std::size_t helps = dialogs.helpCalls.size();
        EXPECT_EQ(sensitive(*panel, command.what), command.opens.has_value());
        press(*panel, command.what);
        // Nothing but the help window: the study is asked nothing, no box, no browser, the status
        // line and the title stay.
        EXPECT_EQ(study->calls, std::vector<std::string>{job.call});
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_TRUE(dialogs.fileBrowsers.empty());
        EXPECT_EQ(panel->label("MlKelvora"), statusDuring);
        EXPECT_EQ(panel->windowTitle().toStdString(), title);
        EXPECT_FALSE(panel->quitPending());
        if (command.opens) {
          ASSERT_EQ(dialogs.helpCalls.size(), helps + 1);
          EXPECT_EQ(dialogs.helpCalls.back().command, *command.opens);
        } else {
          EXPECT_EQ(dialogs.helpCalls.size(), helps);
        }
      }
      study->report = job.monteCarloLayout ? "Monte Carlo execution completed" : "Sample generation completed";
    };
    press(*panel, job.button);
    // The job ran once, to its end, and says so.
    EXPECT_EQ(jobs, 1);
    EXPECT_EQ(study->calls, std::vector<std::string>{job.call});
    EXPECT_EQ(panel->label("MlKelvora"), study->report);
    EXPECT_EQ(shutDowns, 0);
    // Every command is back as the study now allows: a new sample leaves the results of the old
    // one behind; a run leaves its log and its results.
    std::map<std::string, bool> expected = before;
    if (!job.monteCarloLayout) expected["BAnalyse"] = false;
    for (const Command& command : kCommands)
      EXPECT_EQ(sensitive(*panel, command.what), expected[command.what]) << "after the job: " << command.what;
  }
}

// File > Exit and the close box during a job ask first: No leaves the job running as it was, Yes
// stops it (as its stop button would, or for a workbook shown in Calc as the program's end, which
// ends Calc) and the program ends once the job has returned.
TEST_F(JobCommandsTest, ExitDuringAJobAsksBeforeItStopsTheJob) {
  const std::string kRun =
      "  A model run is in progress: exiting stops it\n and the results it computes are lost.";
  const std::string kWorkbook =
      "  A model run is in progress: LibreOffice Calc shows its workbook.\n Exiting stops the run "
      "and ends LibreOffice Calc: what was typed into the\n workbook and not saved is thrown away, "
      "and the run gives no results.";
  const std::string kGeneration =
      "  A sample generation is in progress: exiting stops it\n and the sample it makes is lost.";
  const std::string kUnsaved = "\n The current configuration has unsaved changes: they are discarded.";
  struct Case {
    const char* name;
    int job;          // in kJobs
    bool workbook;    // the model is a workbook (shown in Calc once the run's sample is there)
    bool generating;  // the run generates its sample when the user leaves
    bool unsaved;
    bool byCloseBox;
    std::string question;
  };
  const Case cases[] = {
      {"generation", 0, false, true, false, false,
       kGeneration + "\n Stop the generation and exit Pyxtar ?"},
      {"generation, unsaved, close box", 0, false, true, true, true,
       kGeneration + kUnsaved + "\n Stop the generation and exit Pyxtar ?"},
      {"run", 1, false, false, false, false, kRun + "\n Stop the run and exit Pyxtar ?"},
      {"run, unsaved, close box", 2, false, false, true, true,
       kRun + kUnsaved + "\n Stop the run and exit Pyxtar ?"},
      {"workbook run", 1, true, false, false, false, kWorkbook + "\n Stop the run and exit Pyxtar ?"},
      {"workbook run, unsaved, close box", 1, true, false, true, true,
       kWorkbook + kUnsaved + "\n Stop the run and exit Pyxtar ?"},
      {"workbook run generating its sample", 3, true, true, false, false,
       kRun + "\n Stop the run and exit Pyxtar ?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetEnding();
    shutDowns = 0;
    const Job& job = kJobs[c.job];
    std::unique_ptr<MainPanel> panel = windowFor(job);
    if (c.workbook) study->modelSection->setExcelFiles("Excel Application", "/opt/pyxtar/model.ods", 1);
    study->hasUnsaved = c.unsaved;
    study->isGenerating = c.generating;
    auto leave = [&] {
      if (c.byCloseBox)
        panel->close();
      else
        clickMenuEntry(*panel, "ATerminate");
    };
    int steps = 0;
    study->duringJob = [&] {
      // The job's steps: a progress window with its stop button, or for a workbook the wait for
      // the user in Calc, which ends with the program.
      const bool inCalc = c.workbook && !c.generating;
      GeneratePanel progress(PanelArgs{"generation", "Sample generation", std::nullopt, panel.get()});
      if (!inCalc) progress.show();
      for (; steps < 100 && progress.running == 1 && !(inCalc && endingRequested()); ++steps) {
        if (steps == 3) {
          dialogs.answerBox(false);
          leave();
          ASSERT_EQ(dialogs.boxes.size(), 1u);
          EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Question);
          EXPECT_EQ(dialogs.boxes[0].message, c.question);
          EXPECT_EQ(dialogs.boxes[0].title, "Warning");
          EXPECT_EQ(dialogs.boxes[0].applyLabel, "^Yes");
          EXPECT_EQ(dialogs.boxes[0].cancelLabel, "^No");
          // No: the job goes on as it was.
          EXPECT_FALSE(panel->quitPending());
          EXPECT_FALSE(endingRequested());
          EXPECT_EQ(progress.running, 1);
          EXPECT_TRUE(panel->isVisible());
        }
        if (steps == 6) {
          dialogs.answerBox(true);
          leave();
          EXPECT_EQ(dialogs.boxes.size(), 2u);
          EXPECT_TRUE(panel->quitPending());
          EXPECT_EQ(shutDowns, 0);  // the job returns first
        }
        drainEvents();
      }
    };
    press(*panel, job.button);
    EXPECT_EQ(steps, 7) << "stopped in the step after Yes";
    EXPECT_EQ(study->calls, std::vector<std::string>{job.call});
    EXPECT_EQ(shutDowns, 1);
    EXPECT_FALSE(panel->isVisible());
  }
}

// Memory that runs out inside a job and leaves it (the study's jobs catch their own; this is what
// escapes them) ends the command in its box: the commands greyed for the job come back as they
// were before it, and the next job runs.
TEST_F(JobCommandsTest, MemoryThatRunsOutInAJobEndsInABoxWithTheWindowAsBefore) {
  for (const Job& job : kJobs) {
    SCOPED_TRACE(job.name);
    std::unique_ptr<MainPanel> panel = windowFor(job);
    std::map<std::string, bool> before;
    for (const Command& command : kCommands) before[command.what] = sensitive(*panel, command.what);
    study->duringJob = [] {
      std::vector<double> values;
      values.reserve(values.max_size() + 1);
    };
    press(*panel, job.button);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(dialogs.boxes[0].message, std::string("Not enough memory to complete the command \"") +
                                            (job.call[0] == 'g' ? "Generate" : "Start") + "\"");
    for (const Command& command : kCommands)
      EXPECT_EQ(sensitive(*panel, command.what), before[command.what]) << command.what;
    EXPECT_FALSE(panel->quitPending());

    // The next job runs and ends as it does.
    study->duringJob = [] {};
    study->report = "completed";
    press(*panel, job.button);
    EXPECT_EQ(study->calls, (std::vector<std::string>{job.call, job.call}));
    EXPECT_EQ(panel->label("MlKelvora"), "completed");
    EXPECT_EQ(dialogs.boxes.size(), 1u);
  }
}

// The Exit question during a job has No for its default button: Return on the real box, as the
// user presses it when the box comes up, keeps the job running; nothing is stopped and the program
// goes on.
TEST_F(JobCommandsTest, ReturnOnTheExitQuestionDuringAJobKeepsTheJob) {
  struct Case {
    const char* name;
    int job;  // in kJobs
    bool byCloseBox;
  };
  const Case cases[] = {
      {"generation, File > Exit", 0, false},
      {"run, File > Exit", 1, false},
      {"run that generates its sample, close box", 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetEnding();
    shutDowns = 0;
    const Job& job = kJobs[c.job];
    std::unique_ptr<MainPanel> panel = windowFor(job);
    study->isGenerating = c.job != 1;
    std::vector<std::string> questions;
    bool jobWentOn = false;
    study->duringJob = [&] {
      GeneratePanel progress(PanelArgs{"generation", "Sample generation", std::nullopt, panel.get()});
      progress.show();
      drainEvents();
      {
        // The real box, answered with Return.
        setDialogServices(nullptr);
        ScopedModalHook hook([&](QWidget* box) {
          const auto* text = box->findChild<QLabel*>("qt_msgbox_label");
          questions.push_back(text != nullptr ? text->text().toStdString() : std::string());
          QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        });
        if (c.byCloseBox)
          panel->close();
        else
          clickMenuEntry(*panel, "ATerminate");
        setDialogServices(&dialogs);
      }
      drainEvents();
      jobWentOn = progress.running == 1 && !panel->quitPending() && !endingRequested();
      study->report = "completed";
    };
    press(*panel, job.button);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("exit Pyxtar ?"), std::string::npos) << questions[0];
    EXPECT_TRUE(jobWentOn);
    EXPECT_EQ(study->calls, std::vector<std::string>{job.call});
    EXPECT_EQ(panel->label("MlKelvora"), "completed");
    EXPECT_EQ(shutDowns, 0);
    EXPECT_TRUE(panel->isVisible());
  }
}

}  // namespace
}  // namespace pyxtar
