// The sample sources of the main window, driven through its choices and buttons with scripted
// file browsers and a real external model program: a loaded sample file is the study's sample
// file (the model reads it, and no other file is written), and a file that cannot be taken is
// refused with a message that says what does not fit.

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/main/controller_study.h"
#include "gui/main/gui_study_ui.h"
#include "gui/main/main_panel.h"
#include "prep/factor.h"
#include "prep/sampling_method.h"
#include "study/configuration.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/main/random_prep.h"
#include "tests/gui/framework/main_directory_fixture.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>

namespace pyxtar {
namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sample rows of a sample file, as text.
std::string rowsOf(const std::string& path) {
  PrepConfiguration prep;
  if (!prep.loadSampleFile(path)) return "unreadable: " + prep.getErrorText();
  std::ostringstream text;
  prep.getSamples().write(text);
  return text.str();
}

using testing::randomPrep;

class SampleSourcesTest : public testing::MainDirectoryTest {
 protected:
  void SetUp() override {
    MainDirectoryTest::SetUp();
    if (HasFatalFailure()) return;
    // The model: the Linear demo program (y = x1 + x2 + x3) behind a script that notes the file
    // it was given.
    model = main + "/model.sh";
    std::ofstream(model) << "#!/bin/sh\n"
                            "echo \"$1\" >> given-files\n"
                            "exec '" << PYXTAR_BINARY_DIR << "/bin/Linear' \"$1\"\n";
    ::chmod(model.c_str(), 0755);
    fs::create_directories(main + "/Demo");
    windows = studyWindows();
    studyWindows().modelSelection = [this](QWidget*, const PrepConfiguration&, ModelLink& copy) {
      copy.setExecutable(model);
      copy.setOutputFile("Demo/Linear.dat");
      copy.setKind(ModelKind::External);
      return 1;
    };
    newWindow();
  }
  void TearDown() override {
    panel.reset();
    studyWindows() = windows;
    MainDirectoryTest::TearDown();
  }
  // A new start of the program.
  void newWindow() {
    panel.reset();
    dialogs.boxes.clear();
    panel = std::make_unique<MainPanel>(
        main, PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 730, 480), nullptr});
  }
  MainController& controller() { return dynamic_cast<ControllerStudy&>(panel->study()).controller(); }
  // A button pressed, the file browser answered with `path` and every question with yes.
  void click(const char* button, const std::string& path = "") {
    if (!path.empty()) dialogs.answerFile(path);
    dialogs.answerBox(true);
    auto* gadget = panel->gadget<QAbstractButton>(button);
    ASSERT_NE(gadget, nullptr) << button;
    ASSERT_TRUE(gadget->isEnabled()) << button << " is greyed";
    gadget->click();
  }
  // The sample file `path` made by a generation of seed `seed`.
  void generate(const std::string& path, int seed) {
    controller().getConfiguration().setPrep(randomPrep(path, seed));
    dialogs.answerBox(true);
    ASSERT_EQ(controller().generateSamples(), 1);
  }
  std::string lastGivenFile() {
    std::string text = readFile(main + "/given-files"), line;
    std::istringstream in(text);
    std::string last;
    while (std::getline(in, line)) last = line;
    return last;
  }

  std::string model;
  ScriptedDialogs dialogs;
  StudyWindows windows;
  std::unique_ptr<MainPanel> panel;
};

// Generate into A.sam, copy it to B.sam, generate A.sam again with another seed, load B.sam: the
// model reads B.sam, with B's rows, and A.sam (the newer sample) is never written. The same when
// the user then generates a new sample and confirms that the existing one goes: it goes to B.sam.
TEST_F(SampleSourcesTest, ALoadedSampleFileIsTheOneTheModelReadsAndTheOnlyOneWritten) {
  const std::string a = main + "/A.sam", b = main + "/B.sam";
  generate(a, 11);
  fs::copy_file(a, b);
  generate(a, 12);
  const std::string newer = readFile(a), loaded = readFile(b);
  ASSERT_NE(rowsOf(a), rowsOf(b));

  newWindow();
  click("BMonteCarlo");
  click("ROld");
  click("BOld", b);
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
  EXPECT_EQ(panel->label("TOldGeneration"), b);
  const std::string summary = panel->gadget<MultiLineText>("TeConfiguration")->text();
  EXPECT_NE(summary.find("Sample file:\n   " + b + "\n"), std::string::npos) << summary;
  click("BSelectInput");
  click("BStart");
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
  EXPECT_EQ(lastGivenFile(), b);
  EXPECT_EQ(rowsOf(b), [&] {
    const std::string copy = main + "/loaded-copy.sam";
    std::ofstream(copy, std::ios::binary) << loaded;
    return rowsOf(copy);
  }());
  EXPECT_EQ(readFile(a), newer);
  EXPECT_EQ(controller().getConfiguration().getModel().getRunCount(), 20);

  // Generate: "One sample set already exists ...", yes: the new sample replaces B's.
  click("RGenerate");
  dialogs.boxes.clear();
  click("BStart");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Question);
  EXPECT_EQ(lastGivenFile(), b);
  EXPECT_EQ(readFile(a), newer);
  EXPECT_NE(readFile(b), loaded);
  EXPECT_EQ(rowsOf(b), [&] {
    std::ostringstream text;
    controller().getConfiguration().getPrep().getSamples().write(text);
    return text.str();
  }());
  EXPECT_EQ(controller().getConfiguration().getModel().getRunCount(), 20);
}

// Files the sources cannot take are refused at once, with what does not fit; the study keeps what
// it had.
TEST_F(SampleSourcesTest, AFileThatDoesNotFitIsRefusedSayingWhy) {
  const std::string a = main + "/A.sam";
  generate(a, 11);
  const std::string text = readFile(a);
  // The column count (third line) changed from 3 to 2.
  const std::size_t third = text.find('\n', text.find('\n') + 1) + 1;
  const std::string damaged = main + "/damaged.sam";
  std::ofstream(damaged, std::ios::binary)
      << text.substr(0, third) + "2" + text.substr(text.find('\n', third));
  const std::string shifted = main + "/shifted.txt";
  std::ofstream(shifted, std::ios::binary) << "3\n2\nx\ny\n1 2 3\n4 5 6\n7 8 9\n";
  struct Case {
    const char* source;
    const char* button;
    std::string path;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"ROld", "BOld", damaged,
       "Error reading samples file\nLine 3 gives 2 values per sample, but the file describes 3 factors"},
      {"RImport", "BImport", shifted,
       "Error reading external samples file\nLine 7 holds \"7\" after the 6 numbers of 3 samples of 2 "
       "factors that lines 1 and 2 announce: the header does not fit the values"},
      {"RImport", "BImport", a,
       "Error reading external samples file\nThe file is a sample file saved by Pyxtar, not an external "
       "samples file: load it as a saved sample file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    newWindow();
    click("ROld");
    click("BOld", a);
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
    click(c.source);
    dialogs.boxes.clear();
    click(c.button, c.path);  // Yes to discarding the loaded sample, which no project holds
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Question);
    EXPECT_EQ(dialogs.boxes[1].kind, BoxKind::Error);
    EXPECT_EQ(dialogs.boxes[1].message, c.message);
    EXPECT_EQ(controller().getConfiguration().getPrep().getFactors().size(), 3);
    EXPECT_EQ(controller().getConfiguration().getPrep().getSamples().getLineCount(), 20);
    EXPECT_EQ(readFile(a), text);
  }
}

}  // namespace
}  // namespace pyxtar
