// The main window over the study controller: the windows the study opens, sample generation with
// its progress window, stopping it, and ending the program during it.

#include "gui/framework/application.h"
#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/main/controller_study.h"
#include "gui/main/gui_study_ui.h"
#include "gui/main/main_panel.h"
#include "platform/remembered_dirs.h"
#include "platform/temp_files.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/study/study_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace pyxtar {
namespace {

class ControllerStudyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    ASSERT_TRUE(home.isValid());
    panel = std::make_unique<MainPanel>(
        home.path().toStdString(),
        PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 500, 500), nullptr});
    panel->setShutDown([this] { ++shutDowns; });
  }
  void TearDown() override {
    panel.reset();
    resetEnding();  // a main window closed during a job ends the program: the next test starts anew
  }

  ControllerStudy& study() { return dynamic_cast<ControllerStudy&>(panel->study()); }
  std::string sampleFile() const { return home.path().toStdString() + "/run.sam"; }

  // A study with two uniform factors and a random design of `count` samples.
  void installPrep(int count) { study().controller().getConfiguration().setPrep(makePrep(count)); }
  PrepConfiguration makePrep(int count, const std::string& file = "") {
    return testing::makePrep(count, file.empty() ? sampleFile() : file);
  }

  // Runs `action` on the generation window once it is shown (from the study's event pump).
  void onGenerationWindow(std::function<void(Panel&)> action) {
    QTimer::singleShot(0, [action] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* progress = dynamic_cast<Panel*>(window);
        if (progress != nullptr && window->objectName() == "generation" && window->isVisible()) {
          action(*progress);
          return;
        }
      }
      ADD_FAILURE() << "no generation window";
    });
  }

  QTemporaryDir home;
  ScriptedDialogs dialogs;
  std::unique_ptr<MainPanel> panel;
  int shutDowns = 0;
};

TEST_F(ControllerStudyTest, GenerationShowsItsProgressWindowAndWritesTheSampleFile) {
  installPrep(500);
  std::string title, fileLabel;
  onGenerationWindow([&](Panel& window) {
    title = window.windowTitle().toStdString();
    fileLabel = window.label("MlFileName");
  });
  panel->runCallback("generate");
  EXPECT_EQ(title, "Sample generation");
  EXPECT_EQ(fileLabel, "Output file: " + sampleFile());
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(panel->isSensitive("BVisualize"));
  EXPECT_TRUE(std::filesystem::exists(sampleFile()));
  EXPECT_EQ(study().controller().getConfiguration().getPrep().getSamples().getLineCount(), 500);
  EXPECT_FALSE(study().busy());
}

TEST_F(ControllerStudyTest, StopEndsTheGenerationWithoutAMessage) {
  installPrep(500);
  onGenerationWindow([](Panel& window) { window.gadget<QPushButton>("BStop")->click(); });
  panel->runCallback("generate");
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_FALSE(panel->isSensitive("BVisualize"));
  EXPECT_FALSE(std::filesystem::exists(sampleFile()));
  EXPECT_EQ(shutDowns, 0);
}

TEST_F(ControllerStudyTest, ClosingTheMainWindowDuringAGenerationEndsTheProgramAfterIt) {
  installPrep(500);
  panel->show();
  onGenerationWindow([this](Panel& window) {
    window.close();  // the progress window's close box does nothing
    EXPECT_TRUE(window.isVisible());
    dialogs.answerBox(true);  // stop the generation and exit
    panel->close();           // the main window's close box waits for the job
    EXPECT_EQ(shutDowns, 0);
  });
  panel->runCallback("generate");
  EXPECT_EQ(shutDowns, 1);
  EXPECT_FALSE(std::filesystem::exists(sampleFile()));
}

// A chosen sample file that exists and is no sample file (notes of the user's, an imported
// external samples file) is never overwritten: the summary names the file the sample goes to and
// the model gets instead (an imported sample: the file it came from), and a generation tells the
// user where it went.
TEST_F(ControllerStudyTest, TheSummaryNamesTheFileTheModelGets) {
  // The browser and the sample files move the working directory: it is put back.
  const std::filesystem::path working = std::filesystem::current_path();
  const std::string notes = home.path().toStdString() + "/notes.txt";
  std::ofstream(notes) << "my notes\n";
  const std::string standIn = temporaryDirectory() + "/" + MainController::kImportedSampleFile;
  const StudyWindows windows = studyWindows();
  studyWindows().prepEditor = [&](QWidget*, PrepConfiguration& copy, int) {
    copy = makePrep(50, notes);
    return 1;
  };
  panel->runCallback("configure");
  studyWindows() = windows;
  auto* summary = panel->gadget<MultiLineText>("TeConfiguration");
  EXPECT_EQ(summary->line(6), "   " + standIn);
  panel->runCallback("generate");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Warning);
  EXPECT_EQ(dialogs.boxes[0].message, "The file " + notes +
                                          " is not a sample file and is left as it is.\nThe "
                                          "sample is written to " +
                                          standIn);
  std::ifstream in(notes);
  std::string line;
  EXPECT_TRUE(std::getline(in, line) && line == "my notes");
  PrepConfiguration written;
  ASSERT_EQ(written.loadSampleFile(standIn), 1);
  EXPECT_EQ(written.getSamples().getLineCount(), 50);

  // An imported file is the user's source, and the summary names it (the model gets a copy).
  const std::string external = home.path().toStdString() + "/external.txt";
  std::ofstream(external) << "2\n1\nz\n0.5\n0.25\n";
  dialogs.answerBox(true);  // the generated sample is in no project file: discard it
  dialogs.answerFile(external);
  panel->runCallback("importGeneration");
  EXPECT_EQ(summary->line(0), "External Configuration");
  EXPECT_EQ(summary->line(6), "   " + external);
  EXPECT_EQ(panel->label("TImportFile"), external);
  std::filesystem::current_path(working);
  resetRememberedDirectories();
}

TEST_F(ControllerStudyTest, NothingToGenerateIsReported) {
  panel->runCallback("generate");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Information);
  EXPECT_EQ(dialogs.boxes[0].message, "  No samples to generate");
}

TEST_F(ControllerStudyTest, AboutLogAndModelHelpWindowsOfTheStudy) {
  std::vector<std::string> titles;
  std::string aboutText, heading;
  QSize picture;
  ScopedModalHook hook([&](QWidget* window) {
    auto* shown = dynamic_cast<Panel*>(window);
    ASSERT_NE(shown, nullptr);
    titles.push_back(shown->windowTitle().toStdString());
    if (auto* text = shown->gadget<MultiLineText>("TeVersion")) aboutText = text->text();
    if (auto* icon = shown->gadget<QLabel>("IcText")) {
      heading = shown->label("MlTitle");
      picture = icon->pixmap().size();
    }
    shown->hide();
  });
  panel->runCallback("AboutPyxtar");
  panel->runCallback("seeLog");
  study().showModelHelp("Quillon1");
  EXPECT_EQ(titles, (std::vector<std::string>{"Pyxtar About Panel", "Log File Panel", "Help - Quillon1"}));
  EXPECT_EQ(aboutText, "Software Version: 2.2.1");
  EXPECT_EQ(heading, "Quillon1 model description");
  EXPECT_FALSE(picture.isEmpty());
}

TEST_F(ControllerStudyTest, ADemoWithoutItsConfigurationIsReported) {
  panel->menuEntry("MnMenu", 1, 0)->trigger();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].title, "Error initializing demo");
  EXPECT_EQ(dialogs.boxes[0].message,
            "  Error reading demo file:\n " + home.path().toStdString() + "/Demo/Tremont.dem");
  EXPECT_FALSE(study().demoMode());
}

TEST_F(ControllerStudyTest, TheLayoutsSetTheStudysMonteCarloFlag) {
  panel->runCallback("monteCarlo", panel->getObject("BMonteCarlo"));
  EXPECT_EQ(study().controller().getMonteCarloMode(), 1);
  panel->runCallback("abortMonteCarlo");
  EXPECT_EQ(study().controller().getMonteCarloMode(), 0);
}

}  // namespace
}  // namespace pyxtar
