// The sample files of a study as the main window names and restores them: an imported samples
// file in the summary, and the start-up restore file ("Pyxtar.ini") with good and bad sample lines.

#include "tests/gui/program/program_support.h"

#include <QAction>
#include <QCheckBox>
#include <QRadioButton>

namespace pyxtar {
namespace {

using namespace program_testing;

class SampleFilesTest : public ProgramTest {
 protected:
  // The Linear demo's sample (500 rows of x1, x2, x3) written as the sample file good.sam.
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    script.on("Help - Linear", [](Panel& help) { help.hide(); });
    auto* demo = panel->findChild<QAction*>("ALinear");
    ASSERT_NE(demo, nullptr);
    demo->trigger();
    good = path("good.sam");
    std::ofstream out(good, std::ios::binary);
    ASSERT_EQ(configuration().getPrep().write(out), 1);
  }
  // A new start of the program with `restore` as its restore file.
  void startWith(const std::string& restore) {
    std::ofstream(path("Pyxtar.ini"), std::ios::binary) << restore;
    dialogs.boxes.clear();
    restart();
  }
  bool checked(const char* radio) { return panel->gadget<QRadioButton>(radio)->isChecked(); }

  std::string good;
};

// An imported samples file is named by its own path, not by a stand-in.
TEST_F(SampleFilesTest, TheSummaryNamesTheImportedFile) {
  const std::string external = path("measured.txt");
  std::ofstream(external) << "3\n2\nx\ny\n1 2\n3 4\n5 6\n";
  restart();
  press(*panel, "RImport");
  dialogs.answerFile(external);
  press(*panel, "BImport");
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
  const std::string summary = text("TeConfiguration");
  EXPECT_EQ(summary.rfind("External Configuration", 0), 0u) << summary;
  EXPECT_NE(summary.find("Sample file:\n   " + external), std::string::npos) << summary;
  EXPECT_EQ(summary.find(MainController::kImportedSampleFile), std::string::npos) << summary;
}

// A restored sample is the sample source: Start runs it without offering to replace it.
TEST_F(SampleFilesTest, ARestoredSampleIsTheOneStartRuns) {
  startWith("Pyxtar sample file: " + good + "\n");
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
  EXPECT_TRUE(checked("ROld"));
  EXPECT_EQ(panel->label("TOldGeneration"), good);
  press(*panel, "BMonteCarlo");
  script.on("Model Selection", [this](Panel& selection) {
    selection.gadget<QRadioButton>("RExternal")->click();
    if (!selection.gadget<QCheckBox>("TModelExe")->isChecked())
      selection.gadget<QCheckBox>("TModelExe")->click();
    typeInto(selection, "CModel", path("bin/Linear"));
    typeInto(selection, "TOutput", "Demo/Linear.dat");
    press(selection, "BOk");
  });
  press(*panel, "BSelectInput");
  ASSERT_TRUE(script.allUsed());
  press(*panel, "BStart");
  EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
  EXPECT_EQ(configuration().getModel().getRunCount(), 500);
  EXPECT_TRUE(panel->isSensitive("BAnalyse"));
}

// Lines that cannot be restored are said in one box at the start, each file named once; a line too
// long to be a path is skipped, and the lines after it are restored.
TEST_F(SampleFilesTest, TheRestoreFileSaysWhatItCannotRestoreInOneBox) {
  const std::string bad1 = path("bad1.sam"), bad2 = path("bad2.sam"), gone = path("gone.imd");
  std::ofstream(bad1) << "this is no sample file\n";
  std::ofstream(bad2) << "0\n1 2\n";
  startWith("Pyxtar sample file: " + bad1 + "\nPyxtar sample file: " + bad2 +
            "\nPyxtar sample file: " + bad1 + "\nPyxtar configuration file: " + bad1 + "\n" +
            "Pyxtar sample file: " + std::string(200000, 'x') + "\n" +
            "Pyxtar sample file: " + good + "\nInternal model: " + gone + "\n");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  const std::string message = dialogs.boxes[0].message;
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Error);
  EXPECT_NE(message.find(path("Pyxtar.ini")), std::string::npos) << message;
  const std::string entries[] = {
      "Pyxtar sample file: " + bad1 + "\nError reading samples file",
      "Pyxtar sample file: " + bad2 + "\nError reading samples file",
      "Pyxtar configuration file: " + bad1 + "\nError reading UA/SA file",
      "Line 5 is longer than 1023 characters: it is ignored",
      "Internal model: " + gone + "\nError",
  };
  std::size_t at = 0;
  for (const std::string& entry : entries) {
    const std::size_t found = message.find(entry, at);
    ASSERT_NE(found, std::string::npos) << entry << "\nin\n" << message;
    EXPECT_EQ(message.find(entry, found + 1), std::string::npos) << entry << " twice";
    at = found;
  }
  EXPECT_EQ(message.find("xxxx"), std::string::npos);
  EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), 500);
  EXPECT_EQ(panel->label("TOldGeneration"), good);
}

}  // namespace
}  // namespace pyxtar
