// What the main window shows of the study after loads, demo entries and resets, driven through its
// menus, buttons and choices with scripted file browsers and boxes: the same, gadget by gadget, as
// a new start of the program that did only the last step; and a project file that is written only
// when the title names it.

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/main/controller_study.h"
#include "gui/main/main_panel.h"
#include "platform/remembered_dirs.h"
#include "study/demo_install.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/framework/main_directory_fixture.h"
#include "tests/study/demo_copy.h"
#include "tests/study/study_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace pyxtar {
namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Everything the main window shows of a study, gadget by gadget.
using WindowState = std::map<std::string, std::string>;

WindowState stateOf(MainPanel& panel) {
  WindowState state;
  state["title"] = panel.windowTitle().toStdString();
  state["status"] = panel.label("MlKelvora");
  for (const char* text : {"TeConfiguration", "TeExternalConf"})
    state[text] = panel.gadget<MultiLineText>(text)->text() +
                  (panel.isSensitive(text) ? " (sensitive)" : " (insensitive)");
  for (const char* name : {"BConfigure", "BImport", "BOld", "BGenerate", "BVisualize",
                           "BMonteCarlo", "BSelectInput", "BStart", "BAbortMonteCarlo", "BSeeLog",
                           "BAnalyse", "BSpopFile", "IcArrow1", "IcArrow2", "TOldGeneration",
                           "TImportFile", "TSpopFile"}) {
    auto* gadget = panel.gadget<QWidget>(name);
    state[name] = panel.label(name) + (panel.isSensitive(name) ? " sensitive" : " insensitive") +
                  (gadget != nullptr && !gadget->isHidden() ? " shown" : " hidden");
  }
  auto* source = panel.gadget<Selector>("SelSamplesSource");
  state["SelSamplesSource"] = std::to_string(source->whichSelected()) +
                              (panel.isSensitive("SelSamplesSource") ? " sensitive" : " insensitive");
  state["quick save"] = panel.menuEntry("MnMenu", 0, 2)->isEnabled() ? "on" : "off";
  state["exit demo"] = panel.menuEntry("MnMenu", 1, 5)->isEnabled() ? "on" : "off";
  return state;
}

void expectSameWindow(const WindowState& shown, const WindowState& fresh,
                      const std::string& context) {
  for (const auto& [gadget, value] : fresh) {
    auto it = shown.find(gadget);
    ASSERT_NE(it, shown.end()) << context << ": " << gadget;
    EXPECT_EQ(it->second, value) << context << ": " << gadget;
  }
}

class StudyWindowTest : public testing::MainDirectoryTest {
 protected:
  void SetUp() override {
    MainDirectoryTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(testing::installDemoCopy(main, {"LevelE.dem", "LevelE.dat"}));
    demoFile = main + "/Demo/LevelE.dem";
    external = main + "/external.txt";
    std::ofstream(external, std::ios::binary) << "3\n2\na\nb\n1 2\n3 4\n5 6\n";

    // Two projects: generated samples without a model, and the LevelE study with its model and
    // its post-processor section.
    newWindow();
    sampleFile = main + "/run.sam";
    controller().getConfiguration().setPrep(testing::makePrep(20, sampleFile));
    ASSERT_EQ(controller().generateSamples(), 1);
    samplesProject = main + "/samples.psc";
    ASSERT_EQ(controller().saveConfiguration(samplesProject), 1);
    ASSERT_EQ(controller().loadAnalysisFile(demoFile), 1);
    modelProject = main + "/levelE.psc";
    ASSERT_EQ(controller().saveConfiguration(modelProject), 1);
    panel.reset();
  }
  void TearDown() override {
    panel.reset();
    MainDirectoryTest::TearDown();
  }

  // A new start of the program (no restore file).
  void newWindow() {
    panel.reset();
    panel = std::make_unique<MainPanel>(
        main, PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 500, 500), nullptr});
  }
  MainController& controller() {
    return dynamic_cast<ControllerStudy&>(panel->study()).controller();
  }

  // What a user does: menu entries, buttons and choices, the file browser answered with `path`
  // and every question with yes.
  void menu(const char* action, const std::string& path = "") {
    if (!path.empty()) dialogs.answerFile(path);
    dialogs.answerBox(true);
    panel->gadget<QAction>(action)->trigger();
  }
  void click(const char* button, const std::string& path = "") {
    if (!path.empty()) dialogs.answerFile(path);
    dialogs.answerBox(true);
    auto* gadget = panel->gadget<QAbstractButton>(button);
    ASSERT_TRUE(gadget->isEnabled()) << button;
    gadget->click();
  }

  std::string demoFile, external, sampleFile, samplesProject, modelProject;
  ScriptedDialogs dialogs;
  std::unique_ptr<MainPanel> panel;
};

// Every load, demo entry and reset leaves the window as a new start that did only that step:
// nothing of the study before stays (the demo's layout, the status of a model the study no longer
// has, a sample source whose file is gone, file fields).
TEST_F(StudyWindowTest, AfterALoadADemoOrAResetTheWindowIsTheSameAsANewStartThatDidOnlyThat) {
  using Step = std::function<void()>;
  const Step demo = [&] { menu("ALevelE"); };
  const Step importSamples = [&] {
    click("RImport");
    click("BImport", external);
    ASSERT_EQ(panel->label("TImportFile"), external);
  };
  const Step loadSamples = [&] {
    click("ROld");
    click("BOld", sampleFile);
    ASSERT_EQ(panel->label("TOldGeneration"), sampleFile);
  };
  const Step postProcessorFile = [&] {
    click("BSpopFile", demoFile);
    ASSERT_EQ(panel->label("TSpopFile"), demoFile);
  };
  const Step monteCarlo = [&] { click("BMonteCarlo"); };
  const Step openSamples = [&] { menu("ALoadCfg", samplesProject); };
  const Step openModel = [&] { menu("ALoadCfg", modelProject); };
  const Step reset = [&] { menu("AResetConfiguration"); };

  struct Case {
    const char* name;
    std::vector<Step> used;   // the window that did more
    std::vector<Step> fresh;  // a new start that did only the last steps
  };
  const std::vector<Case> cases = {
      {"demo, then a project without a model", {demo, openSamples}, {openSamples}},
      {"demo, then a project with a model", {demo, openModel}, {openModel}},
      {"post-processor file, then a project without a model", {postProcessorFile, openSamples},
       {openSamples}},
      {"imported samples, then a project", {importSamples, openSamples}, {openSamples}},
      {"saved samples, then two projects", {loadSamples, openModel, openSamples}, {openSamples}},
      {"Monte Carlo, imported samples, then a project", {monteCarlo, importSamples, openModel},
       {monteCarlo, openModel}},
      {"imported samples, then a demo", {importSamples, demo}, {demo}},
      {"imported samples, then a post-processor file", {importSamples, postProcessorFile},
       {postProcessorFile}},
      {"saved samples, then reset", {loadSamples, reset}, {reset}},
      {"imported samples, then reset", {importSamples, reset}, {reset}},
      {"post-processor file, then reset", {postProcessorFile, reset}, {reset}},
      {"a project, then reset", {openModel, reset}, {reset}},
      {"demo, then reset", {demo, reset}, {reset}},
  };
  for (const Case& c : cases) {
    newWindow();
    for (const Step& step : c.used) step();
    const WindowState used = stateOf(*panel);
    newWindow();
    for (const Step& step : c.fresh) step();
    expectSameWindow(used, stateOf(*panel), c.name);
  }
  for (const BoxRequest& box : dialogs.boxes) EXPECT_NE(box.kind, BoxKind::Error) << box.message;
}

// The project file is the one the title names: a reset or a demo forgets it, so that a quick save
// never writes another study over it, and a save that fails changes nothing the window shows.
TEST_F(StudyWindowTest, OnlyTheProjectTheTitleNamesIsEverWritten) {
  const std::string project = main + "/mine.psc";
  const std::string folder = main + "/folder.psc";  // a folder where the file should go
  fs::create_directory(folder);
  struct Case {
    const char* name;
    const char* leave;  // the menu entry that ends the saved study
    std::string title;  // after it
    bool monteCarlo;    // then the user enters the Monte Carlo layout (a demo is in it already)
  };
  const std::vector<Case> cases = {
      {"reset", "AResetConfiguration", "Pyxtar", true},
      {"demo", "ALevelE", "Pyxtar (Demo mode - LevelE)", false},
  };
  for (const Case& c : cases) {
    newWindow();
    menu("ALoadCfg", samplesProject);
    menu("ASaveCfg", project);
    ASSERT_EQ(panel->windowTitle().toStdString(), "Pyxtar - " + project) << c.name;
    const std::string saved = readFile(project);

    menu(c.leave);
    if (c.monteCarlo) click("BMonteCarlo");
    const WindowState left = stateOf(*panel);
    EXPECT_EQ(left.at("title"), c.title) << c.name;
    EXPECT_EQ(left.at("quick save"), "off") << c.name;
    EXPECT_EQ(controller().getConfiguration().getFileName(), Configuration::kNoFile) << c.name;

    // A save as that fails: the study's own message, and the window as it was.
    dialogs.boxes.clear();
    menu("ASaveCfg", folder);
    ASSERT_EQ(dialogs.boxes.size(), 1u) << c.name;
    EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Error) << c.name;
    expectSameWindow(stateOf(*panel), left, c.name);

    // Quick save is not offered; triggered all the same, it writes nothing.
    panel->menuEntry("MnMenu", 0, 2)->trigger();
    EXPECT_EQ(readFile(project), saved) << c.name;
    EXPECT_EQ(controller().getConfiguration().getFileName(), Configuration::kNoFile) << c.name;
  }

  // A demo saved under a name of the user's is a project of its own: quick save writes it there.
  const std::string copy = main + "/demo-copy.psc";
  menu("ASaveCfg", copy);
  EXPECT_EQ(panel->windowTitle().toStdString(), "Pyxtar - " + copy);
  fs::remove(copy);
  panel->menuEntry("MnMenu", 0, 2)->trigger();
  EXPECT_TRUE(fs::exists(copy));
}

}  // namespace
}  // namespace pyxtar
