// The main window driven through its callbacks: enabling rules, layouts, status texts, titles,
// demo mode and shut-down, over a scripted study.

#include "gui/framework/application.h"
#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/message_output.h"
#include "gui/main/main_panel.h"
#include "gui/main/progress_windows.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/main/scripted_study.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace pyxtar {
namespace {

using testing::ScriptedStudy;

// Bundles a built panel with its scripted study. `study` is a raw pointer taken before the study
// is moved into the panel, so tests can still script the study and read its recorded `calls`
// afterwards.
struct Window {
  ScriptedStudy* study;
  std::unique_ptr<MainPanel> panel;
  int shutDowns = 0;
};

// Runs `setup` on the study before the panel is constructed, so the panel sees the scripted state
// (demo summary, results, unsaved flag) from the start. The main directory "/opt/pyxtar" is the
// prefix the demo-file paths are checked against later.
Window makeWindow(std::function<void(ScriptedStudy&)> setup = {}) {
  auto study = std::make_unique<ScriptedStudy>();
  if (setup) setup(*study);
  Window window;
  window.study = study.get();
  window.panel = std::make_unique<MainPanel>(
      "/opt/pyxtar", PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 500, 500), nullptr},
      std::move(study));
  return window;
}

// `choice` must be 0, 1 or 2; it indexes the three source radios in the order import, saved file,
// generate.
void selectSource(MainPanel& panel, int choice) {
  const char* radios[] = {"RImport", "ROld", "RGenerate"};
  panel.gadget<QRadioButton>(radios[choice])->click();  // fires changeSel
}

// The state of a gadget: "s"/"i" for sensitivity, "shown"/"hidden" for the swapped controls.
std::string stateOf(MainPanel& panel, const std::string& name) {
  // Quick save and exit demo are menu entries, not named gadgets, so they are found by position:
  // menu 0 item 2 and menu 1 item 5.
  if (name == "quickSave") return panel.menuEntry("MnMenu", 0, 2)->isEnabled() ? "s" : "i";
  if (name == "exitDemo") return panel.menuEntry("MnMenu", 1, 5)->isEnabled() ? "s" : "i";
  // "show:" names check visibility instead of sensitivity. The five-character prefix is stripped,
  // so "show:IcArrow1" looks up "IcArrow1". A gadget that cannot be found counts as "hidden".
  if (name.starts_with("show:")) {
    auto* widget = panel.gadget<QWidget>(name.substr(5));
    return widget != nullptr && !widget->isHidden() ? "shown" : "hidden";
  }
  return panel.isSensitive(name) ? "s" : "i";
}

// Checks "Name=state Name=state ..." against the window.
void expectStates(MainPanel& panel, const std::string& expected, const std::string& context) {
  // Splits on whitespace and each word at its first '='. A word with no '=' wraps `equals + 1` to
  // 0, so the state is compared with the whole word. Each word is checked on its own, so a later
  // duplicate name is checked again rather than overriding the earlier one.
  std::istringstream words(expected);
  std::string word;
  while (words >> word) {
    auto equals = word.find('=');
    std::string name = word.substr(0, equals);
    EXPECT_EQ(stateOf(panel, name), word.substr(equals + 1)) << context << ": " << name;
  }
}

// The external-model link used by the demo studies and the greyed-commands test. Its executable
// and relative output file reappear in the TeExternalConf text checked in
// DemoSummariesAndTheirReset.
ModelLink externalModel() {
  ModelLink model;
  model.setExecutable("/opt/pyxtar/bin/Tremont");
  model.setOutputFile("Demo/Tremont.dat");
  model.setKind(ModelKind::External);
  return model;
}

void demoStudy(ScriptedStudy& study) {
  // These summary values are what the Tremont demo summary text in DemoSummariesAndTheirReset is
  // rendered from.
  study.prep = PrepSummary{3, "Sobol", 2, 1000, "/opt/pyxtar/Demo/Tremont.sam", false};
  study.modelSection = std::make_unique<ModelLink>(externalModel());
}

// Each test gets its own ScriptedDialogs. It records boxes and help calls, and it answers
// questions as scripted by `answerBox`.
class MainPanelTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::testApplication(); }
  // A window closed during a job ends the program: the next test starts anew.
  void TearDown() override { resetEnding(); }
  ScriptedDialogs dialogs;
};

// The state of a freshly built window. The refusal test reuses it to show that a refused demo left
// every listed gadget untouched.
constexpr const char* kBuilt =
    "BGenerate=i BOld=i BVisualize=i BImport=i BSelectInput=i BSeeLog=i BStart=i "
    "BAbortMonteCarlo=i BAnalyse=i TeExternalConf=i quickSave=i exitDemo=i BMonteCarlo=s "
    "BConfigure=s SelSamplesSource=s TSpopFile=s BSpopFile=s show:IcArrow1=hidden "
    "show:IcArrow2=hidden show:BGenerate=shown show:BVisualize=shown";
// Only the gadgets the Monte Carlo layout changes: the arrows are shown, Generate and Visualize
// are hidden, and the model controls become sensitive.
constexpr const char* kMonteCarloLayout =
    "BSelectInput=s BAbortMonteCarlo=s BMonteCarlo=i TeExternalConf=s TSpopFile=i BSpopFile=i "
    "show:IcArrow1=shown show:IcArrow2=shown show:BGenerate=hidden show:BVisualize=hidden";
// The reverse of the Monte Carlo layout, expected whenever that layout is left.
constexpr const char* kSampleLayout =
    "BMonteCarlo=s BSelectInput=i BAbortMonteCarlo=i BSeeLog=i BStart=i TeExternalConf=i "
    "TSpopFile=s BSpopFile=s show:IcArrow1=hidden show:IcArrow2=hidden show:BGenerate=shown "
    "show:BVisualize=shown";

// Each case builds a fresh window, so no case's steps carry into the next. `expected` lists only
// the gadgets that case asserts.
TEST_F(MainPanelTest, EnablingRulesOverTheLifeOfAStudy) {
  struct Case {
    const char* name;
    std::function<void(ScriptedStudy&)> setup;
    std::function<void(MainPanel&)> steps;
    std::string expected;
    std::string status;  // "" : not checked
  };
  const std::vector<Case> cases = {
      {"window built", {}, [](MainPanel&) {}, kBuilt, "Welcome to Pyxtar software."},
      {"source import", {}, [](MainPanel& p) { selectSource(p, 0); },
       "BConfigure=i BGenerate=i BOld=i TOldGeneration=i BImport=s TImportFile=s", ""},
      {"source saved file", {}, [](MainPanel& p) { selectSource(p, 1); },
       "BConfigure=i BGenerate=i BOld=s TOldGeneration=s BImport=i TImportFile=i", ""},
      {"source generate", {}, [](MainPanel& p) { selectSource(p, 0); selectSource(p, 2); },
       "BConfigure=s BGenerate=i BOld=i TOldGeneration=i BImport=i TImportFile=i", ""},
      {"samples generated", {}, [](MainPanel& p) { p.runCallback("generate"); }, "BVisualize=s", ""},
      {"generation failed", [](ScriptedStudy& s) { s.generateResult = 0; },
       [](MainPanel& p) { p.runCallback("generate"); }, "BVisualize=i", ""},
      {"Monte Carlo mode entered", {}, [](MainPanel& p) { p.gadget<QPushButton>("BMonteCarlo")->click(); },
       kMonteCarloLayout,
       "New configuration for a Monte Carlo analysis. Select samples generation and model "
       "configuration"},
      {"run finished with outputs", {},
       [](MainPanel& p) {
         p.runCallback("monteCarlo", p.getObject("BMonteCarlo"));
         p.runCallback("start");
       },
       "BSeeLog=s BAnalyse=s", "Monte Carlo execution"},
      {"run that generated the sample", [](ScriptedStudy& s) {
         s.prep = PrepSummary{3, "Sobol", 2, 100, "/s.sam", false, true};  // held once the run is done
       },
       [](MainPanel& p) {
         p.runCallback("monteCarlo", p.getObject("BMonteCarlo"));
         p.runCallback("start");
         p.runCallback("abortMonteCarlo");
       },
       "BVisualize=s show:BVisualize=shown", ""},
      {"run failed", [](ScriptedStudy& s) { s.runResult = 0; },
       [](MainPanel& p) {
         p.runCallback("monteCarlo", p.getObject("BMonteCarlo"));
         p.runCallback("start");
       },
       "BSeeLog=s BAnalyse=i", ""},
      {"Monte Carlo mode left", {},
       [](MainPanel& p) {
         p.runCallback("monteCarlo", p.getObject("BMonteCarlo"));
         p.runCallback("start");
         p.gadget<QPushButton>("BAbortMonteCarlo")->click();
       },
       std::string(kSampleLayout) + " BAnalyse=s", "Monte Carlo generation aborted"},
      {"samples kept through the layouts", {},
       [](MainPanel& p) {
         p.runCallback("generate");
         p.runCallback("monteCarlo");
         p.runCallback("abortMonteCarlo");
       },
       "BVisualize=s BGenerate=i show:BVisualize=shown", ""},
      {"demo mode entered", demoStudy, [](MainPanel& p) { p.menuEntry("MnMenu", 1, 0)->trigger(); },
       std::string(kMonteCarloLayout).replace(0, 14, "BSelectInput=i") +
           " BAnalyse=s BStart=s exitDemo=s SelSamplesSource=i",
       "External model selection"},
      {"LevelE demo entered", demoStudy, [](MainPanel& p) { p.runCallback("levelE"); },
       "BAnalyse=s BStart=i exitDemo=s SelSamplesSource=i BSelectInput=i", ""},
      {"demo mode left", demoStudy,
       [](MainPanel& p) {
         // Leaving a demo through Abort greys quick save and exit demo and makes the sample source
         // selectable again.
         p.runCallback("tremont");
         p.runCallback("generate");
         p.runCallback("abortMonteCarlo");
       },
       std::string(kSampleLayout) +
           " BAnalyse=i BVisualize=i BGenerate=i BStart=i exitDemo=i quickSave=i SelSamplesSource=s",
       "Monte Carlo generation aborted"},
      {"demo mode left by the menu", demoStudy,
       [](MainPanel& p) {
         p.runCallback("sobol2");
         // The same menu-1 item 5 that stateOf reads as "exitDemo".
         p.menuEntry("MnMenu", 1, 5)->trigger();
       },
       std::string(kSampleLayout) + " BAnalyse=i exitDemo=i SelSamplesSource=s", ""},
  };
  for (const Case& c : cases) {
    Window window = makeWindow(c.setup);
    c.steps(*window.panel);
    expectStates(*window.panel, c.expected, c.name);
    if (!std::string(c.status).empty()) {
      EXPECT_EQ(window.panel->label("MlKelvora"), c.status) << c.name;
    }
  }
}

TEST_F(MainPanelTest, BuiltWindowGeometryTitleCallbacksAndTexts) {
  Window window = makeWindow();
  MainPanel& panel = *window.panel;
  // A width of 500 was asked for in makeWindow but 730 is expected; position and height come back
  // as asked.
  EXPECT_EQ(panel.geometry(), QRect(30, 154, 730, 500));
  EXPECT_EQ(panel.windowTitle().toStdString(), MainPanel::kTitle);
  // Vector equality is order-sensitive, so all 28 callback names must be registered in exactly
  // this order.
  EXPECT_EQ(panel.callbackNames(),
            (std::vector<std::string>{
                "tremont", "loadCfg", "analyse", "sobol1", "AboutPyxtar", "help", "seeLog",
                "visualize", "oldGeneration", "helpSearch", "linear", "changeSel", "selectInput",
                "monteCarlo", "configure", "quickSave", "generate", "sobol3", "levelE",
                "resetConfiguration", "spopFile", "start", "sobol0", "saveCfg", "importGeneration",
                "sobol2", "abortMonteCarlo", "terminate"}));
  EXPECT_EQ(panel.gadget<MultiLineText>("TeConfiguration")->text(), "No configuration loaded");
  EXPECT_EQ(panel.label("BAbortMonteCarlo"), "Abort");
  EXPECT_EQ(panel.gadget<Selector>("SelSamplesSource")->count(), 3);
  EXPECT_EQ(panel.palette().color(QPalette::Window), x11Colour("gray"));
}

// Only the last study call is checked. Source 2 (generate) expects "runMonteCarlo 0", while import
// and saved file expect "runMonteCarlo 1".
TEST_F(MainPanelTest, StartGeneratesFirstOnlyWhenTheSourceIsGenerate) {
  for (int choice : {0, 1, 2}) {
    Window window = makeWindow();
    selectSource(*window.panel, choice);
    window.panel->runCallback("start");
    EXPECT_EQ(window.study->calls.back(), choice == 2 ? "runMonteCarlo 0" : "runMonteCarlo 1");
  }
}

TEST_F(MainPanelTest, HelpAboutLogAnalysisAndPlotsGoToTheirServices) {
  Window window = makeWindow();
  MainPanel& panel = *window.panel;
  panel.runCallback("help");
  panel.runCallback("helpSearch");
  static_cast<Panel&>(panel).help();  // F1
  // Three help requests are expected: the Help callback and F1 both ask for Contents, and
  // helpSearch asks for Search.
  ASSERT_EQ(dialogs.helpCalls.size(), 3u);
  EXPECT_EQ(dialogs.helpCalls[0].command, HelpCommand::Contents);
  EXPECT_EQ(dialogs.helpCalls[1].command, HelpCommand::Search);
  EXPECT_EQ(dialogs.helpCalls[2].command, HelpCommand::Contents);
  panel.runCallback("AboutPyxtar");
  panel.runCallback("seeLog");
  panel.runCallback("analyse");
  panel.runCallback("visualize");
  // The study calls must come in the same order as the four callbacks. The status line is then the
  // one set by the last of them, visualize.
  EXPECT_EQ(window.study->calls,
            (std::vector<std::string>{"showAbout", "showLogFile", "analyse", "showPlots"}));
  EXPECT_EQ(panel.label("MlKelvora"), "Visualize the samples created");
}

TEST_F(MainPanelTest, ConfigureAndModelCommandsReachTheStudy) {
  Window window = makeWindow();
  // Captures message output so the test can assert that configuring and selecting a model print
  // nothing.
  MessageCapture messages;
  window.panel->gadget<QPushButton>("BConfigure")->click();
  window.panel->runCallback("selectInput");
  EXPECT_EQ(window.study->calls, (std::vector<std::string>{"configure", "selectModel"}));
  EXPECT_TRUE(messages.lines().empty());
}

TEST_F(MainPanelTest, EachDemoEntryLoadsItsConfiguration) {
  const std::pair<const char*, const char*> entries[] = {
      {"tremont", "Tremont"},   {"levelE", "LevelE"},     {"linear", "Linear"},
      {"sobol0", "Quillon0"},   {"sobol1", "Quillon1"},   {"sobol2", "Quillon2"},
      {"sobol3", "Quillon3"}};
  // Each demo gets a fresh window. For example, "sobol2" must load
  // "/opt/pyxtar/Demo/Quillon2.dem", switch demo mode on, show the Quillon2 model help and title
  // the window "Pyxtar (Demo mode - Quillon2)". LevelE is the one demo with no model help call.
  for (auto [callback, demo] : entries) {
    Window window = makeWindow(demoStudy);
    window.panel->runCallback(callback);
    std::vector<std::string> expected{std::string("loadAnalysisFile /opt/pyxtar/Demo/") + demo + ".dem",
                                      "setDemoMode 1"};
    if (std::string(demo) != "LevelE") expected.push_back(std::string("showModelHelp ") + demo);
    EXPECT_EQ(window.study->calls, expected) << callback;
    EXPECT_EQ(window.panel->windowTitle().toStdString(), std::string("Pyxtar (Demo mode - ") + demo + ")");
    EXPECT_EQ(window.study->monteCarlo, 1);
  }
}

TEST_F(MainPanelTest, DemoSummariesAndTheirReset) {
  Window window = makeWindow(demoStudy);
  MainPanel& panel = *window.panel;
  // Labels are filled beforehand so the demo can be seen clearing them.
  panel.setLabel("TOldGeneration", "/old.sam");
  panel.setLabel("TSpopFile", "/old.spc");
  panel.runCallback("tremont");
  EXPECT_EQ(panel.gadget<MultiLineText>("TeConfiguration")->text(),
            "Demo Configuration\nTotal factors: 3\nSampling method selected: Sobol\n"
            "Correlation method selected: None\nSamples to generate: 1000\nSamples file:\n"
            "   /opt/pyxtar/Demo/Tremont.sam\nSamples ordered by Run");
  EXPECT_EQ(panel.gadget<MultiLineText>("TeExternalConf")->text(),
            "External model executable:\n   /opt/pyxtar/bin/Tremont\n\nModel output file:\n"
            "   Demo/Tremont.dat");
  EXPECT_EQ(panel.label("TOldGeneration"), "");
  EXPECT_EQ(panel.label("TSpopFile"), "");
  EXPECT_EQ(panel.label("BAbortMonteCarlo"), "Exit demo mode");

  panel.runCallback("linear");  // a second demo replaces the first
  EXPECT_EQ(panel.windowTitle(), "Pyxtar (Demo mode - Linear)");
  EXPECT_EQ(panel.label("BAbortMonteCarlo"), "Exit demo mode");

  // Abort on a demo leaves demo mode: the title, button label and summaries go back, and the last
  // two study calls are setDemoMode 0 then resetConfiguration, in that order.
  panel.runCallback("abortMonteCarlo");
  EXPECT_FALSE(window.study->demo);
  EXPECT_EQ(window.study->monteCarlo, 0);
  EXPECT_EQ(panel.windowTitle(), "Pyxtar");
  EXPECT_EQ(panel.label("BAbortMonteCarlo"), "Abort");
  EXPECT_EQ(panel.gadget<MultiLineText>("TeConfiguration")->text(), "No data available");
  EXPECT_EQ(panel.gadget<MultiLineText>("TeExternalConf")->text(), "");
  auto& calls = window.study->calls;
  // Taking the last two calls needs at least two recorded; the earlier demo loads provide them.
  EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
            (std::vector<std::string>{"setDemoMode 0", "resetConfiguration"}));
}

TEST_F(MainPanelTest, DemoRefusedByTheUserOrByAMissingFileChangesNothing) {
  {  // unsaved changes, answered No
    Window window = makeWindow([](ScriptedStudy& s) {
      demoStudy(s);
      s.hasUnsaved = true;
    });
    // The discard question is answered No, so no study call may be made and the window must still
    // match kBuilt.
    dialogs.answerBox(false);
    window.panel->runCallback("tremont");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Question);
    EXPECT_EQ(dialogs.boxes[0].message, "  Discard current configuration\n and switch to demo mode ?");
    EXPECT_EQ(dialogs.boxes[0].title, "Entering demo mode");
    EXPECT_EQ(dialogs.boxes[0].applyLabel, "^Yes");
    EXPECT_EQ(dialogs.boxes[0].placement, Placement::Screen);
    EXPECT_TRUE(window.study->calls.empty());
    EXPECT_EQ(window.panel->windowTitle().toStdString(), MainPanel::kTitle);
    expectStates(*window.panel, kBuilt, "answered No");
  }
  // `dialogs` is shared by both blocks, so the first block's box is cleared before the second
  // counts its own.
  dialogs.boxes.clear();
  {  // the demo file cannot be read
    // Here the load fails without any unsaved changes, so no question comes first; only the error
    // box appears, placed over the window rather than the screen.
    Window window = makeWindow([](ScriptedStudy& s) { s.loadResult = 0; });
    window.panel->runCallback("sobol3");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(dialogs.boxes[0].message, "  Error reading demo file:\n /opt/pyxtar/Demo/Quillon3.dem");
    EXPECT_EQ(dialogs.boxes[0].title, "Error initializing demo");
    EXPECT_EQ(dialogs.boxes[0].placement, Placement::Window);
    EXPECT_FALSE(window.study->demo);
    EXPECT_EQ(window.panel->windowTitle().toStdString(), MainPanel::kTitle);
    expectStates(*window.panel, kBuilt, "missing demo file");
  }
}

// File > Exit and the close box end the program at once when nothing is unsaved; an unsaved study
// is ended only after Yes to the question (No keeps the program running).
TEST_F(MainPanelTest, TerminateAndCloseBoxAskBeforeAnUnsavedStudyIsLost) {
  // Covers all four combinations of exit path and unsaved state, each with a fresh window and a
  // cleared box list.
  for (bool byCloseBox : {false, true}) {
    for (bool unsaved : {false, true}) {
      SCOPED_TRACE(std::string(byCloseBox ? "close box" : "Exit") + (unsaved ? ", unsaved" : ""));
      dialogs.boxes.clear();
      Window window = makeWindow([unsaved](ScriptedStudy& s) { s.hasUnsaved = unsaved; });
      int shutDowns = 0;
      // The shut-down hook is replaced by a counter, so ending the program can be counted without
      // quitting the test.
      window.panel->setShutDown([&] { ++shutDowns; });
      window.panel->show();
      auto leave = [&] {
        if (byCloseBox)
          window.panel->close();
        else
          window.panel->menuEntry("MnMenu", 0, 6)->trigger();
      };
      if (unsaved) {
        // The first leave is answered No: a question is asked, nothing shuts down and the window
        // stays. The second leave is answered Yes and must ask once more before ending.
        dialogs.answerBox(false);
        leave();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Question);
        EXPECT_EQ(dialogs.boxes[0].message, "  Discard current configuration\n and exit Pyxtar ?");
        EXPECT_EQ(dialogs.boxes[0].title, "Warning");
        EXPECT_EQ(dialogs.boxes[0].applyLabel, "^Yes");
        EXPECT_EQ(dialogs.boxes[0].cancelLabel, "^No");
        EXPECT_EQ(shutDowns, 0);
        EXPECT_TRUE(window.panel->isVisible());
        dialogs.boxes.clear();
        dialogs.answerBox(true);
        leave();
        EXPECT_EQ(dialogs.boxes.size(), 1u);
      } else {
        leave();
        EXPECT_TRUE(dialogs.boxes.empty());
      }
      EXPECT_EQ(shutDowns, 1);
      EXPECT_FALSE(window.panel->isVisible());
      window.panel->runCallback("terminate");  // once only
      EXPECT_EQ(shutDowns, 1);
    }
  }
}

// The job runs inside Start; `duringJob` shows a progress panel and drains events step by step, up
// to 100 steps, while it reports running.
TEST_F(MainPanelTest, DuringAJobTheProgramEndsOnlyAfterTheJobStopped) {
  Window window = makeWindow(demoStudy);
  MainPanel& panel = *window.panel;
  int shutDowns = 0;
  panel.setShutDown([&] { ++shutDowns; });
  panel.show();
  panel.runCallback("tremont");
  // Cleared after the demo load so only the calls the job and the user's input make are left.
  window.study->calls.clear();
  int steps = 0;
  window.study->duringJob = [&] {
    GeneratePanel progress(PanelArgs{"generation", "Sample generation", std::nullopt, &panel});
    progress.show();
    for (; steps < 100 && progress.running == 1; ++steps) {
      // The input comes at step 3 with the stop question answered Yes. That step still drains
      // events and counts, giving 4, and then the progress panel no longer reports running.
      if (steps == 3) {
        // The user, while the job drains events: demo entries, load and leaving are refused,
        // terminate (once the user agreed to stop the run) waits.
        panel.runCallback("linear");
        panel.runCallback("abortMonteCarlo");
        dialogs.answerBox(true);
        panel.close();
        EXPECT_EQ(shutDowns, 0);
        EXPECT_TRUE(panel.quitPending());
      }
      drainEvents();
    }
  };
  // The shut-down is counted only after Start returns. The demo entry and Abort made during the
  // job reached neither the study nor the title.
  panel.runCallback("start");
  EXPECT_EQ(steps, 4);  // stopped after the step in which the program was asked to end
  EXPECT_EQ(window.study->calls, std::vector<std::string>{"runMonteCarlo 0"});
  EXPECT_TRUE(window.study->demo);
  EXPECT_EQ(panel.windowTitle(), "Pyxtar (Demo mode - Tremont)");
  EXPECT_EQ(shutDowns, 1);
}

// While a run waits with the window live (a workbook shown in Calc), Start, Abort, Select model...
// and Analyse... cannot act: they are greyed, and a Start that still comes starts nothing and
// leaves the status line to the run (a declined new sample has already set the job's report).
// They come back as they were once the run has ended.
TEST_F(MainPanelTest, DuringARunTheCommandsThatCannotActAreGreyed) {
  // The model link, readiness and analysis flags are set so that Start and Analyse are offered
  // before the run.
  Window window = makeWindow([](ScriptedStudy& study) {
    study.modelSection = std::make_unique<ModelLink>(externalModel());
    study.readyToRun = true;
    study.analysis = true;
  });
  MainPanel& panel = *window.panel;
  panel.runCallback("monteCarlo");
  panel.runCallback("selectInput");  // the model chosen: Start is offered
  const std::string before = "BStart=s BAbortMonteCarlo=s BSelectInput=s BAnalyse=s";
  expectStates(panel, before, "before the run");
  window.study->calls.clear();
  int jobs = 0;
  std::string statusDuring;
  window.study->duringJob = [&] {
    // The nested Start below would call `duringJob` again if it began a job; the counter ends that
    // second call at once, and `jobs == 1` after the run shows no second job began.
    if (++jobs > 1) return;
    expectStates(panel, "BStart=i BAbortMonteCarlo=i BSelectInput=i BAnalyse=i", "during the run");
    statusDuring = panel.label("MlKelvora");
    // The report is changed before the refused Start to show that Start leaves the status line
    // unchanged instead of copying the report. The completed report set afterwards is what the
    // status shows once the run ends.
    window.study->report = "The sample held is kept";
    panel.runCallback("start");
    EXPECT_EQ(panel.label("MlKelvora"), statusDuring) << "a refused Start";
    expectStates(panel, "BStart=i BAbortMonteCarlo=i BSelectInput=i BAnalyse=i", "after a refused Start");
    window.study->report = "Monte Carlo execution completed";
  };
  panel.runCallback("start");
  EXPECT_EQ(jobs, 1);
  EXPECT_EQ(statusDuring, "Monte Carlo execution");
  EXPECT_EQ(window.study->calls, std::vector<std::string>{"runMonteCarlo 0"});
  EXPECT_EQ(panel.label("MlKelvora"), "Monte Carlo execution completed");
  expectStates(panel, before, "after the run");
}

TEST_F(MainPanelTest, DuringAGenerationDemoEntriesAreRefused) {
  Window window = makeWindow(demoStudy);
  // A demo entry attempted mid-generation must make no study call and show no box; only
  // generateSamples is recorded.
  window.study->duringJob = [&] { window.panel->runCallback("tremont"); };
  window.panel->runCallback("generate");
  EXPECT_EQ(window.study->calls, std::vector<std::string>{"generateSamples"});
  EXPECT_FALSE(window.study->demo);
  EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
}  // namespace pyxtar
