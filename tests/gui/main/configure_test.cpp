// The main window's configure command over a scripted study: the question about imported
// samples, the status texts, the summary and the buttons it leaves.

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/main/main_panel.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/main/scripted_study.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace pyxtar {
namespace {

using testing::ScriptedStudy;

// Fixture for the configure command: each test builds its main window over a scripted study whose
// calls and flags it then inspects.
class ConfigureTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::testApplication(); }

  // Builds a fresh scripted study that reports a configured sample section, lets `setup` change
  // its flags before ownership moves to the panel, and keeps a raw pointer to it for the checks.
  MainPanel& window(std::function<void(ScriptedStudy&)> setup = {}) {
    auto owned = std::make_unique<ScriptedStudy>();
    study = owned.get();
    // Among other fields, this holds the 250 samples and the /work/run.sam file that the summary
    // check in the first test reads back as "Samples to generate: 250".
    study->configuredPrep = PrepSummary{3, "Latin Hypercube", 2, 250, "/work/run.sam", false};
    if (setup) setup(*study);
    panel = std::make_unique<MainPanel>(
        "/opt/pyxtar", PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 730, 480), nullptr},
        std::move(owned));
    // Both sample-source fields start filled so each test can see which ones configure clears: a
    // confirmed configuration empties them, a cancelled one keeps them.
    panel->setLabel("TOldGeneration", "/work/old.sam");
    panel->setLabel("TImportFile", "/work/imported.txt");
    return *panel;
  }
  // Multi-line text of the configuration summary gadget; its first line names the kind of
  // configuration.
  std::string summary() const { return panel->gadget<MultiLineText>("TeConfiguration")->text(); }

  // Declared before the panel, so it is destroyed after the panel; it records every box and file
  // browser and answers them from the queued replies.
  ScriptedDialogs dialogs;
  // Non-owning; points into the study the panel owns and is valid only while `panel` lives.
  ScriptedStudy* study = nullptr;
  std::unique_ptr<MainPanel> panel;
};

TEST_F(ConfigureTest, ConfirmedConfigurationEnablesGenerationAndShowsTheSummary) {
  MainPanel& main = window([](ScriptedStudy& s) { s.readyToRun = true; });
  main.runCallback("configure");
  EXPECT_EQ(study->calls, std::vector<std::string>({"configure"}));
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(main.isSensitive("BGenerate"));
  EXPECT_TRUE(main.isSensitive("BStart"));
  EXPECT_EQ(main.label("MlKelvora"), "New configuration for sample set creation");
  EXPECT_EQ(summary().substr(0, summary().find('\n')), "Internal Configuration");
  EXPECT_NE(summary().find("Samples to generate: 250"), std::string::npos);
  EXPECT_EQ(main.label("TOldGeneration"), "");
  EXPECT_EQ(main.label("TImportFile"), "");
}

TEST_F(ConfigureTest, CancelledConfigurationChangesOnlyTheStatus) {
  MainPanel& main = window([](ScriptedStudy& s) {
    // A result of 0 plays a cancelled editor: even with readyToRun set, Generate and Start stay
    // off.
    s.configureResult = 0;
    s.readyToRun = true;
  });
  main.runCallback("configure");
  EXPECT_FALSE(main.isSensitive("BGenerate"));
  EXPECT_FALSE(main.isSensitive("BStart"));
  EXPECT_EQ(summary(), "No configuration loaded");
  EXPECT_EQ(main.label("MlKelvora"), "New configuration for sample set creation");
  EXPECT_EQ(main.label("TOldGeneration"), "/work/old.sam");
}

TEST_F(ConfigureTest, ImportedSamplesAreOnlyDiscarded) {
  // "^No": nothing changes, not even the status.
  MainPanel& main = window([](ScriptedStudy& s) {
    s.importedSamples = true;
    s.prep = PrepSummary{2, "", 2, 40, "/work/imported.txt", false};
  });
  main.setLabel("MlKelvora", "External samples file loaded");
  // The queued "^No" answers the discard question, so the study is never asked to do anything.
  dialogs.answerBox(false);
  main.runCallback("configure");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message,
            "An external configuration\nhas been loaded and can't be edited,\ndo you want to discard it?");
  EXPECT_EQ(dialogs.boxes[0].title, "External configuration");
  EXPECT_EQ(dialogs.boxes[0].applyLabel, "^Yes");
  EXPECT_EQ(dialogs.boxes[0].cancelLabel, "^No");
  EXPECT_TRUE(study->calls.empty());
  EXPECT_EQ(main.label("MlKelvora"), "External samples file loaded");
  EXPECT_EQ(main.label("TImportFile"), "/work/imported.txt");

  // "^Yes", then a cancelled pre-processor: the empty section stays.
  study->configureResult = 0;
  // This time "^Yes" is queued; the study is reset before its editor opens, as the order of the
  // recorded calls shows.
  dialogs.answerBox(true);
  main.runCallback("configure");
  EXPECT_EQ(study->calls, std::vector<std::string>({"newPrepConfiguration", "configure"}));
  EXPECT_EQ(summary(), "No configuration loaded");
  EXPECT_EQ(main.label("TImportFile"), "");
  EXPECT_FALSE(study->importedSamples);
  EXPECT_FALSE(main.isSensitive("BGenerate"));
}

// While a job runs, Configure... asks nothing, opens nothing and leaves the status line and the
// summary saying what they said.
TEST_F(ConfigureTest, BusyStudyIsNotConfigured) {
  MainPanel& main = window([](ScriptedStudy& s) {
    s.importedSamples = true;
    s.isBusy = true;
  });
  main.setLabel("MlKelvora", "Monte Carlo execution");
  // The button itself is clicked here, not the callback, so the busy check is made on the user's
  // path.
  main.gadget<QPushButton>("BConfigure")->click();
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(study->calls.empty());
  EXPECT_EQ(main.label("MlKelvora"), "Monte Carlo execution");
  EXPECT_EQ(summary(), "No configuration loaded");
  EXPECT_FALSE(main.isSensitive("BGenerate"));
}

}  // namespace
}  // namespace pyxtar
