// The pre-processor as the program opens it from the main window: the study's configure command
// runs the pre-processor on a copy, a confirmed section reaches the study, generates, and survives
// a project save and load; a cancelled one leaves the study as it was.

#include "gui/framework/gadgets.h"
#include "gui/main/controller_study.h"
#include "gui/main/main_panel.h"
#include "gui/prep/main/output_selection.h"
#include "gui/prep/main/prep_main_panel.h"
#include "gui/prep/prep_windows.h"
#include "platform/remembered_dirs.h"
#include "prep/latin_sampling.h"
#include "tests/gui/prep/prep_main_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace pyxtar {
namespace {

using namespace prepmain_testing;
namespace fs = std::filesystem;

// Each test gets a main panel over its own temporary directory and a study whose section already
// holds factors a and b with a Latin design of 20 executions, so both tests start from a fully
// configured section.
class PrepEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testApplication();
    dir = testDirectory("pyxtar_prep_editor");
    home = fs::current_path();
    installPrepWindows();
    main = std::make_unique<MainPanel>(
        dir.string(), PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 730, 480), nullptr});
    // The tests reach the section through the study's controller, so a study of another kind stops
    // the test here.
    study = dynamic_cast<ControllerStudy*>(&main->study());
    ASSERT_NE(study, nullptr);
    // The study holds a section with a Latin design over two factors.
    PrepConfiguration prep;
    addFactor(prep.getFactors(), "Normal", "a");
    addFactor(prep.getFactors(), "Normal", "b");
    prep.getFactors().setSourceLabel("Using factors from panel");
    LatinSampling latin;
    // The 20 executions reappear later as "Samples to generate: 20" in the summary and as the 20
    // lines generation writes.
    latin.setExecutions(20);
    latin.setFactorCount(2);
    prep.setSamplingMethod(&latin);
    study->controller().getConfiguration().setPrep(prep);
  }
  void TearDown() override {
    // Every step after the panel goes undoes what the test changed: the starting working directory
    // comes back, and the directories the file browsers remembered are cleared so they do not
    // carry into the next test.
    main.reset();
    fs::current_path(home);
    resetRememberedDirectories();
    fs::remove_all(dir);
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  // Writes the study's current section as text, so two states of it can be compared whole.
  std::string sectionText() const {
    std::ostringstream text;
    study->controller().getConfiguration().getPrep().write(text);
    return text.str();
  }

  fs::path dir, home;
  // File browsers opened by the commands take the queued answerFile answers in order and record
  // what they were asked.
  ScriptedDialogs dialogs;
  std::unique_ptr<MainPanel> main;
  ControllerStudy* study = nullptr;
};

TEST_F(PrepEditorTest, ConfirmedSectionReachesTheStudyGeneratesAndIsSaved) {
  FactorList loaded;
  addFactor(loaded, "Uniform", "porosity");
  addFactor(loaded, "Normal", "depth");
  {
    std::ofstream out(dir / "rock.fac", std::ios::binary);
    loaded.write(out);
  }
  // The first answer goes to the factor-file browser opened by inputSelection, the second to the
  // sample-file browser opened by outputSelection, so the callbacks below must run in that order.
  dialogs.answerFile(path("rock.fac"));
  dialogs.answerFile(path("run.sam"));
  // The hook sees every modal window: the pre-processor panel loads the factors, picks the sample
  // file and opens the ordering window through "setting", where ordering 1 is chosen and
  // confirmed, before OK.
  ScopedModalHook hook([](QWidget* window) {
    if (auto* prep = dynamic_cast<PrepMainPanel*>(window)) {
      prep->runCallback("inputSelection");
      prep->runCallback("outputSelection");
      prep->runCallback("setting");
      // OK is offered because the Latin design still fits the two loaded factors (two stochastic,
      // no correlations) and a sample file is set.
      EXPECT_TRUE(prep->isSensitive("BOk"));
      prep->runCallback("ok");
    } else if (auto* ordering = dynamic_cast<OutputSelectionPanel*>(window)) {
      ordering->gadget<Selector>("SelOrder")->setSelected(1);
      ordering->runCallback("ok");
    }
  });
  // Returns only after the modal pre-processor closes; the hook above has driven it by then.
  main->runCallback("configure");

  MainController& controller = study->controller();
  const PrepConfiguration& prep = controller.getConfiguration().getPrep();
  EXPECT_EQ(namesOf(prep.getFactors()), std::vector<std::string>({"porosity", "depth"}));
  EXPECT_EQ(prep.getSampleFileName(), path("run.sam"));
  EXPECT_EQ(prep.getSamples().getOrdering(), 1);
  ASSERT_NE(prep.getMethod(), nullptr);
  EXPECT_EQ(prep.getMethod()->getName(), "Latin Hypercube");
  // A confirmed section marks the project unsaved and its samples outdated, which is what makes
  // Generate sensitive.
  EXPECT_EQ(controller.isUnsaved(), 1);
  EXPECT_EQ(controller.areSamplesOutdated(), 1);
  EXPECT_TRUE(main->isSensitive("BGenerate"));
  const std::string summary = main->gadget<MultiLineText>("TeConfiguration")->text();
  EXPECT_EQ(summary.substr(0, summary.find('\n')), "Internal Configuration");
  EXPECT_NE(summary.find("Samples to generate: 20"), std::string::npos);

  // Generate runs on the section and writes the sample file.
  main->runCallback("generate");
  EXPECT_EQ(controller.getConfiguration().getPrep().getSamples().getLineCount(), 20);
  EXPECT_GT(fs::file_size(dir / "run.sam"), 0u);

  // Saved and loaded back with the project.
  ASSERT_EQ(study->saveConfiguration(path("study.psc")), 1);
  // Taken after generation, so the reload is compared with the section as it will be saved.
  const std::string saved = sectionText();
  // Clears the section so that only the load can bring the factors, file, ordering and design
  // back.
  controller.resetConfiguration();
  ASSERT_EQ(study->loadConfiguration(path("study.psc")), 1);
  const PrepConfiguration& back = controller.getConfiguration().getPrep();
  EXPECT_EQ(namesOf(back.getFactors()), std::vector<std::string>({"porosity", "depth"}));
  EXPECT_EQ(back.getSampleFileName(), path("run.sam"));
  EXPECT_EQ(back.getSamples().getOrdering(), 1);
  ASSERT_NE(back.getMethod(), nullptr);
  EXPECT_EQ(back.getMethod()->getExecutions(), 20);
  EXPECT_EQ(sectionText(), saved);
}

TEST_F(PrepEditorTest, CancelLeavesTheStudyAsItWas) {
  const std::string before = sectionText();
  // A single answer, for the sample-file browser; the file is chosen, then the window is
  // cancelled.
  dialogs.answerFile(path("elsewhere.sam"));
  ScopedModalHook hook([](QWidget* window) {
    if (auto* prep = dynamic_cast<PrepMainPanel*>(window)) {
      prep->runCallback("outputSelection");
      prep->runCallback("cancel");
    }
  });
  main->runCallback("configure");
  // Cleared before comparing, since the section text includes the remembered directory that the
  // browser changed.
  resetRememberedDirectories();
  EXPECT_EQ(sectionText(), before);
  // Cancel neither marks the project unsaved nor enables Generate.
  EXPECT_EQ(study->controller().isUnsaved(), 0);
  EXPECT_FALSE(main->isSensitive("BGenerate"));
  // Choosing the sample file leaves no file of that name behind.
  EXPECT_FALSE(fs::exists(dir / "elsewhere.sam"));
}

}  // namespace
}  // namespace pyxtar
