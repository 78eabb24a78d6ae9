// The study controller driven through the scripted interface: flags, guards, generation, loading
// and saving.
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/remembered_dirs.h"
#include "prep/fast_sampling.h"
#include "prep/relation_factor.h"
#include "study/main_controller.h"
#include "scripted_study_ui.h"
#include "study_fixture.h"
#include "tests/support/memory_budget.h"

namespace pyxtar {
namespace {

using testing::FileSizeLimit;
using testing::ScriptedStudyUi;
using testing::StudyTest;
using testing::readFile;
using testing::writeFile;

// demo, busy, Monte Carlo, unsaved, outdated as a string "dbmuo" of 0/1.
std::string flags(const MainController& c) {
  return std::to_string(c.getDemoMode()) + std::to_string(c.isBusy()) +
         std::to_string(c.getMonteCarloMode()) + std::to_string(c.isUnsaved()) +
         std::to_string(c.areSamplesOutdated());
}

const char* const kSaveError =
    "message error [Error] Error trying to write to the Pyxtar configuration file.\nIs it locked "
    "by another application?";
const char* const kSampleWriteError =
    "message error [Error] Error trying to write to the Sample file.\nIs it locked by another "
    "application?";

// Each test gets the files written in SetUp and builds its controllers through make(), so every
// controller shares the same scripted UI and the same home directory.
class MainControllerTest : public StudyTest {
 protected:
  void SetUp() override {
    StudyTest::SetUp();
    // The controller's home directory: make() passes this path, and
    // ConfigDatIsWrittenWhenTheControllerGoes reads main/config.dat from it.
    std::filesystem::create_directories(file("main"));
    // A generated sample file, a project file with both sections, an external samples file.
    PrepConfiguration prep = testing::makePrep(4, file("study.sam"));
    // A failing ASSERT in SetUp ends the set-up, and googletest then skips the test body, so no
    // test runs on half-written files.
    ASSERT_EQ(testing::generate(prep), 1);
    ASSERT_EQ(prep.saveSampleFile(file("study.sam")), 1);
    Configuration project;
    project.setPrep(prep);
    ModelLink model;
    // These are the model's four outputs, 1 to 4; AnalysisFileInstallsAllThreeSections reads them
    // back from the post-processor file as they are.
    testing::loadModel(model, file("out.dat"), {1, 2, 3, 4});
    project.setModel(model);
    // study.psc holds both the pre-processor and the model section; the load tests check hasPrep
    // and hasModel against it.
    ASSERT_EQ(project.save(file("study.psc")), 1);
    // The post-processor file: the three sections without headers.
    std::string error, warning;
    ASSERT_EQ(saveAnalysisFile(file("study.spc"), prep, model, testing::makeSpop(), error, warning), 1)
        << error;
    // The layout, as the import error message in FailedLoadsLeaveTheStudyUnchanged spells out, is:
    // 3 samples, 2 factors, the factor names a and b, then 3 rows of 2 numbers. Six numbers are
    // needed, and ImportedSamplesAreWrittenAsTheyAre reads them back as 1 to 6.
    writeFile(file("external.txt"), "3\n2\na\nb\n1 2\n3 4\n5 6\n");
  }

  // Each call builds a new controller on the shared ui_. Tests that make a second controller reset
  // ui_ first, so that scripts and logs from the first one do not carry over.
  std::unique_ptr<MainController> make() {
    return std::make_unique<MainController>(ui_, file("main"));
  }

  // The scripted UI answers the controller's windows and questions from its fields (answers,
  // prepEditorResult, modelSelectionResult, the edit callbacks) and records every window and box
  // in log.
  ScriptedStudyUi ui_;
};

TEST_F(MainControllerTest, FlagTable) {
  // Every row runs from two states: "clean" (a loaded sample file, all flags 0) and "dirty"
  // (demo and Monte Carlo mode on, unsaved and outdated after an edit).
  struct Row {
    const char* name;
    // The action gets both the controller and the UI, so a row can script its window (an edit, a
    // cancel, an answer) just before the call.
    std::function<int(MainController&, ScriptedStudyUi&)> action;
    // This is the value the action must return. Rows that call a void method return 1 themselves.
    int result;
    const char* fromClean;
    const char* fromDirty;
  };
  // These paths are captured by reference in the row lambdas, and they live until the loop below
  // has run every row.
  const std::string psc = file("study.psc"), sam = file("study.sam"), ext = file("external.txt");
  const std::string spc = file("study.spc");
  const std::string bad = file("missing.file"), saveAs = file("saved.psc");
  // A few rows show how the flags relate. Generation clears only "outdated": from dirty it gives
  // "10110". Loading a project clears demo and Monte Carlo too: "00000". Loading an analysis file
  // keeps demo and Monte Carlo but clears "unsaved": "10100". A failed load leaves every flag as
  // it was.
  const std::vector<Row> rows = {
      {"reset", [](auto& c, auto&) { c.resetConfiguration(); return 1; }, 1, "00001", "00001"},
      // Only an edit that changes the section makes the study differ from its file; a
      // configuration that keeps the sample's definition holds the sample (not outdated).
      {"configure ok unchanged", [](auto& c, auto&) { return c.configure(); }, 1, "00000",
       "10111"},
      {"configure ok edited",
       [](auto& c, auto& ui) {
         // The sample file name is the only change here, so the clean run ends in "00010": unsaved
         // but not outdated.
         ui.prepEdit = [](PrepConfiguration& copy) { copy.setSampleFileName("edited.sam"); };
         return c.configure();
       },
       1, "00010", "10111"},
      {"configure ok, another seed",
       [](auto& c, auto& ui) {
         ui.prepEdit = [](PrepConfiguration& copy) {
           // A new seed changes the design the sample was drawn from, so besides being unsaved the
           // study is outdated: "00011" from clean.
           copy.getMethod()->setSeed(copy.getMethod()->getSeed() + 1);
         };
         return c.configure();
       },
       1, "00011", "10111"},
      {"configure cancel",
       [](auto& c, auto& ui) { ui.prepEditorResult = 0; return c.configure(); }, 0, "00000",
       "10111"},
      {"new prep", [](auto& c, auto&) { c.newPrepConfiguration(); return 1; }, 1, "00011",
       "10111"},
      {"generate", [](auto& c, auto&) { return c.generateSamples(); }, 1, "00010", "10110"},
      {"generate, keep old sample",
       [](auto& c, auto& ui) { ui.answers = {0}; return c.generateSamples(); }, 1, "00000",
       "10110"},
      {"load project", [&](auto& c, auto&) { return c.loadConfiguration(psc); }, 1, "00000",
       "00000"},
      {"load project fails", [&](auto& c, auto&) { return c.loadConfiguration(bad); }, 0, "00000",
       "10111"},
      {"import external", [&](auto& c, auto&) { return c.importExternalSamples(ext); }, 1,
       "00010", "10110"},
      {"import external fails", [&](auto& c, auto&) { return c.importExternalSamples(bad); }, 0,
       "00000", "10111"},
      {"load sample file", [&](auto& c, auto&) { return c.loadSampleFile(sam); }, 1, "00010",
       "10110"},
      {"load sample file fails", [&](auto& c, auto&) { return c.loadSampleFile(bad); }, 0,
       "00000", "10111"},
      {"load analysis file", [&](auto& c, auto&) { return c.loadAnalysisFile(spc); }, 1,
       "00000", "10100"},
      {"load analysis file fails", [&](auto& c, auto&) { return c.loadAnalysisFile(bad); }, 0,
       "00000", "10111"},
      {"save as", [&](auto& c, auto&) { return c.saveConfiguration(saveAs); }, 1, "00000",
       "10101"},
      {"quick save without a file", [](auto& c, auto&) { return c.saveConfiguration(); }, 0,
       "00000", "10111"},
      {"select model ok", [](auto& c, auto&) { return c.selectModel(); }, 1, "00010", "10111"},
      {"select model cancel",
       [](auto& c, auto& ui) { ui.modelSelectionResult = 0; return c.selectModel(); }, 0, "00000",
       "10111"},
      {"demo on", [](auto& c, auto&) { c.setDemoMode(1); return 1; }, 1, "10000", "10111"},
      {"demo off", [](auto& c, auto&) { c.setDemoMode(0); return 1; }, 1, "00000", "00111"},
      {"demo 2 ignored", [](auto& c, auto&) { c.setDemoMode(2); return 1; }, 1, "00000", "10111"},
      {"plots", [](auto& c, auto&) { return c.showPlots(); }, 1, "00000", "10111"},
  };
  for (const Row& row : rows) {
    for (bool dirty : {false, true}) {
      SCOPED_TRACE(::testing::Message() << row.name << (dirty ? " from dirty" : " from clean"));
      // A fresh UI for each run, so that no answers, results or edit callbacks of an earlier row
      // reach this one.
      ui_ = ScriptedStudyUi();
      auto c = make();
      // markAsStart right after the load makes the loaded sample the saved state, and that gives
      // the all-zero clean start checked below.
      ASSERT_EQ(c->loadSampleFile(sam), 1);
      c->markAsStart();
      // The dirty start turns on demo and Monte Carlo mode, then changes the seed through
      // configure, which sets both unsaved and outdated: "10111".
      if (dirty) {
        c->setDemoMode(1);
        c->setMonteCarloMode(1);
        // An edit that the sample no longer fits.
        ui_.prepEdit = [](PrepConfiguration& copy) {
          copy.getMethod()->setSeed(copy.getMethod()->getSeed() + 1);
        };
        ASSERT_EQ(c->configure(), 1);
        // The edit is cleared so that a row's own configure() sees an unedited copy, unless the
        // row sets its own prepEdit.
        ui_.prepEdit = nullptr;
      }
      // This checks the start state, so that a wrong row result cannot come from a wrong start.
      ASSERT_EQ(flags(*c), dirty ? "10111" : "00000");
      EXPECT_EQ(row.action(*c, ui_), row.result);
      EXPECT_EQ(flags(*c), dirty ? row.fromDirty : row.fromClean);
    }
  }
}

// The import gives a study with a pre-processor section only. The project load then puts in both
// sections, the sizes of the file and its file name.
TEST_F(MainControllerTest, LoadedProjectReplacesTheStudy) {
  auto c = make();
  ASSERT_EQ(c->importExternalSamples(file("external.txt")), 1);
  EXPECT_EQ(c->getConfiguration().hasPrep(), 1);
  EXPECT_EQ(c->getConfiguration().hasModel(), 0);
  ASSERT_EQ(c->loadConfiguration(file("study.psc")), 1);
  const Configuration& study = c->getConfiguration();
  EXPECT_EQ(study.hasPrep(), 1);
  EXPECT_EQ(study.hasModel(), 1);
  EXPECT_EQ(study.getPrep().getSamples().getLineCount(), 4);
  EXPECT_EQ(study.getModel().getRunCount(), 4);
  EXPECT_EQ(study.getFileName(), file("study.psc"));
  // The load replaced an imported sample without a question or a box: the log stays empty.
  EXPECT_TRUE(ui_.log.empty());
}

// The project file belongs to the study that was loaded from it or saved to it: a reset, a demo or
// a post-processor file (a whole study of another file) forgets it (a quick save then has nothing
// to write over), a partial load keeps it.
TEST_F(MainControllerTest, OnlyTheStudyOfTheProjectFileKeepsIt) {
  struct Case {
    const char* name;
    std::function<void(MainController&)> action;
    bool kept;
  };
  // A reset, a demo and a post-processor file each drop the file name, and the sample file keeps
  // it. The demo case loads the post-processor file first.
  const std::vector<Case> cases = {
      {"reset", [](MainController& c) { c.resetConfiguration(); }, false},
      {"demo", [this](MainController& c) {
         ASSERT_EQ(c.loadAnalysisFile(file("study.spc")), 1);
         c.setDemoMode(1);
       }, false},
      {"post-processor file", [this](MainController& c) {
         ASSERT_EQ(c.loadAnalysisFile(file("study.spc")), 1);
       }, false},
      {"sample file", [this](MainController& c) {
         ASSERT_EQ(c.loadSampleFile(file("study.sam")), 1);
       }, true},
  };
  // Each case starts from a new controller loaded from study.psc, so the file name is set before
  // the action.
  for (const Case& cc : cases) {
    auto c = make();
    ASSERT_EQ(c->loadConfiguration(file("study.psc")), 1);
    // This snapshot shows that a refused quick save leaves the project file as it was.
    const std::string saved = readFile(file("study.psc"));
    cc.action(*c);
    EXPECT_EQ(c->getConfiguration().getFileName(),
              cc.kept ? file("study.psc") : Configuration::kNoFile)
        << cc.name;
    // A quick save returns 0 when the study has no file name, and 1 when it writes over the kept
    // one.
    EXPECT_EQ(c->saveConfiguration(), cc.kept ? 1 : 0) << cc.name;
    if (!cc.kept) {
      EXPECT_EQ(readFile(file("study.psc")), saved) << cc.name;
    }
  }
}

TEST_F(MainControllerTest, FailedLoadsLeaveTheStudyUnchanged) {
  auto c = make();
  ASSERT_EQ(c->loadConfiguration(file("study.psc")), 1);
  // With the default UI, selectModel returns 1 and marks the study unsaved, so "before" has a set
  // flag that a failed load must not clear.
  ASSERT_EQ(c->selectModel(), 1);  // unsaved
  c->setDemoMode(1);  // a demo: it belongs to no project file
  const std::string before = flags(*c);
  const std::string project = c->getConfiguration().getFileName();
  // The demo has already dropped the project file name, so the check below is on kNoFile staying
  // kNoFile.
  EXPECT_EQ(project, Configuration::kNoFile);
  const std::vector<double> samples = testing::sampleValues(c->getConfiguration().getPrep());

  // The four damaged inputs are: the project file less its last 30 characters, the sample file cut
  // to 60 bytes, an external file with 5 numbers where 3×2=6 are needed, and an analysis file that
  // is a sample file with extra text.
  const std::string text = readFile(file("study.psc"));
  writeFile(file("cut.psc"), text.substr(0, text.size() - 30));
  writeFile(file("bad.sam"), readFile(file("study.sam")).substr(0, 60));
  writeFile(file("bad.txt"), "3\n2\na\nb\n1 2\n3 4\n5\n");
  writeFile(file("bad.spc"), readFile(file("study.sam")) + "garbage\n");

  // The project and analysis loads fail quietly, with return value 0 and no box.
  EXPECT_EQ(c->loadConfiguration(file("cut.psc")), 0);
  EXPECT_EQ(c->loadConfiguration(file("missing.psc")), 0);
  EXPECT_EQ(c->loadAnalysisFile(file("bad.spc")), 0);
  EXPECT_EQ(c->loadAnalysisFile(file("missing.spc")), 0);
  EXPECT_TRUE(ui_.messages().empty());  // these loads leave the messages to their callers
  // The sample and external loads each show one error box, and the external one gives the count: 5
  // numbers against the 6 needed.
  EXPECT_EQ(c->loadSampleFile(file("bad.sam")), 0);
  EXPECT_EQ(c->importExternalSamples(file("bad.txt")), 0);
  EXPECT_EQ(ui_.messages(), (std::vector<std::string>{
                                "message error [Error] Error reading samples file",
                                "message error [Error] Error reading external samples file\nThe file "
                                "ends after 5 numbers, where 3 samples of 2 factors need 6"}));

  const Configuration& study = c->getConfiguration();
  // After all six failures the flags, the file name, both sections, the sample values and the run
  // count are the same as before.
  EXPECT_EQ(flags(*c), before);
  EXPECT_EQ(study.getFileName(), project);
  EXPECT_EQ(study.hasPrep(), 1);
  EXPECT_EQ(study.hasModel(), 1);
  EXPECT_EQ(testing::sampleValues(study.getPrep()), samples);
  EXPECT_EQ(study.getModel().getRunCount(), 4);
}

TEST_F(MainControllerTest, AnalysisFileInstallsAllThreeSections) {
  auto c = make();
  // The save gives the study a file name first, so the check on kNoFile below shows that the
  // analysis load drops it.
  ASSERT_EQ(c->saveConfiguration(file("named.psc")), 1);
  ASSERT_EQ(c->loadAnalysisFile(file("study.spc")), 1);
  Configuration& study = c->getConfiguration();
  // Each has-method gives 0 or 1, so the sum is 3 only when all three sections are present.
  EXPECT_EQ(study.hasPrep() + study.hasModel() + study.hasSpop(), 3);
  EXPECT_EQ(study.getPrep().getSamples().getLineCount(), 4);
  EXPECT_EQ(testing::modelValues(study.getModel()), (std::vector<double>{1, 2, 3, 4}));
  // This compares the post-processor section with what makeSpop built in SetUp.
  testing::expectSpop(study.getSpop());
  // The study is the post-processor file's: no project file of the user's is written with it.
  EXPECT_EQ(study.getFileName(), Configuration::kNoFile);
  EXPECT_TRUE(ui_.log.empty());
}

TEST_F(MainControllerTest, AnalysisFileWithADamagedSectionChangesNothing) {
  auto c = make();
  ASSERT_EQ(c->loadConfiguration(file("study.psc")), 1);
  ASSERT_EQ(c->selectModel(), 1);
  const std::string before = flags(*c);
  const std::string text = readFile(file("study.spc"));
  // Cut inside the post-processor section: the pre-processor and model sections read well.
  const std::size_t records = text.rfind("\n2\ny\n");
  ASSERT_NE(records, std::string::npos);
  // Only the post-processor part is damaged, so the test shows the load rejects the whole file
  // rather than installing the sections that read well.
  writeFile(file("cut.spc"), text.substr(0, records) + "\n0\n\n-1\n");
  EXPECT_EQ(c->loadAnalysisFile(file("cut.spc")), 0);
  const Configuration& study = c->getConfiguration();
  // The study came from study.psc, which has no post-processor section, and the failed load added
  // none.
  EXPECT_EQ(study.hasSpop(), 0);
  EXPECT_EQ(study.getSpop().getRecordCount(), 0);
  EXPECT_EQ(study.getModel().getRunCount(), 4);
  EXPECT_EQ(flags(*c), before);
  EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(MainControllerTest, GenerationShowsProgressAndWritesTheSampleFile) {
  auto c = make();
  // A new pre-processor configuration, then a 30-sample design writing to new.sam. Fresh, the
  // controller holds no sample, so there is no question to replace one.
  c->newPrepConfiguration();
  c->getConfiguration().setPrep(testing::makePrep(30, file("new.sam")));
  ASSERT_EQ(c->generateSamples(), 1);
  EXPECT_EQ(c->getConfiguration().getPrep().getSamples().getLineCount(), 30);
  // The log opens with the progress window and its output-file label and closes with "progress
  // closed". The copying label comes somewhere in between.
  EXPECT_EQ(ui_.log.front(), "progress open generation / Sample generation");
  EXPECT_EQ(ui_.log[1], "progress label Output file: " + file("new.sam"));
  EXPECT_TRUE(ui_.logged("progress label Copying data to file..."));
  EXPECT_EQ(ui_.log.back(), "progress closed");
  EXPECT_GE(ui_.pumpCount, 50);  // one pump per per cent of the way
  // No window stays open after the generation.
  EXPECT_EQ(ui_.openWindows, 0);
  PrepConfiguration written;
  // The file on disk is read back and must hold the same samples as the study.
  ASSERT_EQ(written.loadSampleFile(file("new.sam")), 1);
  testing::expectSameSamples(written, c->getConfiguration().getPrep());
  // After generation the study is not ready to run before the Monte Carlo mode and a model.
  EXPECT_EQ(c->isReadyToRun(), 0);
  c->setMonteCarloMode(1);
  EXPECT_EQ(c->isReadyToRun(), 0);
  // Any model section meets the check here: an empty ModelLink is enough for isReadyToRun to give
  // 1.
  c->getConfiguration().setModel(ModelLink());
  EXPECT_EQ(c->isReadyToRun(), 1);
}

TEST_F(MainControllerTest, ExistingSampleIsKeptOnNo) {
  auto c = make();
  ASSERT_EQ(c->loadSampleFile(file("study.sam")), 1);
  const std::vector<double> old = testing::sampleValues(c->getConfiguration().getPrep());
  // The answer 0 to the replace question keeps the old sample. generateSamples still returns 1,
  // and the log holds only the question.
  ui_.answers = {0};
  EXPECT_EQ(c->generateSamples(), 1);
  EXPECT_EQ(ui_.log, (std::vector<std::string>{
                         "question One sample set already exists.\n Do you want to delete the "
                         "existing one and create a new one now? -> 0"}));
  EXPECT_EQ(testing::sampleValues(c->getConfiguration().getPrep()), old);
  EXPECT_EQ(c->isBusy(), 0);
}

TEST_F(MainControllerTest, StoppedOrFailedGenerationKeepsTheOldSampleFile) {
  // Each of the three cases below must leave study.sam byte for byte the same.
  const std::string before = readFile(file("study.sam"));
  {
    SCOPED_TRACE("stopped");
    auto c = make();
    ASSERT_EQ(c->loadSampleFile(file("study.sam")), 1);
    c->markAsStart();  // the loaded sample counts as the study's file
    const std::vector<double> old = testing::sampleValues(c->getConfiguration().getPrep());
    // With 200 executions the design is far from done when the UI stops it after three steps.
    c->getConfiguration().getPrep().getMethod()->setExecutions(200);
    // The UI asks to stop after three pumps, so pumpCount is exactly 3 when generateSamples
    // returns 0.
    ui_.stopAfterSteps = 3;
    EXPECT_EQ(c->generateSamples(), 0);
    EXPECT_EQ(ui_.pumpCount, 3);
    // A stop asked for by the user shows no error box, but the progress window is still closed.
    EXPECT_TRUE(ui_.messages().empty());
    EXPECT_EQ(ui_.log.back(), "progress closed");
    // The study gets back the sample it held, as after a generation that fails.
    EXPECT_EQ(testing::sampleValues(c->getConfiguration().getPrep()), old);
    EXPECT_EQ(c->isBusy(), 0);
    // The old sample comes back and markAsStart made it the saved state, so no flag is set,
    // outdated included.
    EXPECT_EQ(flags(*c), "00000");
  }
  EXPECT_EQ(readFile(file("study.sam")), before);
  {
    SCOPED_TRACE("refused by the generation");
    ui_ = ScriptedStudyUi();
    auto c = make();
    ASSERT_EQ(c->loadSampleFile(file("study.sam")), 1);
    // With no factors, the generation refuses before any window opens, and one error box gives the
    // reason.
    c->getConfiguration().getPrep().getFactors().clear();
    EXPECT_EQ(c->generateSamples(), 0);
    ASSERT_EQ(ui_.messages().size(), 1u);
    EXPECT_EQ(ui_.messages()[0],
              "message error [Error] There are no factors to sample: generation aborted");
    EXPECT_EQ(ui_.openWindows, 0);
    EXPECT_EQ(c->isBusy(), 0);
  }
  EXPECT_EQ(readFile(file("study.sam")), before);
  {
    SCOPED_TRACE("sample file cannot be written");
    ui_ = ScriptedStudyUi();
    auto c = make();
    ASSERT_EQ(c->loadSampleFile(file("study.sam")), 1);
    c->markAsStart();  // the loaded sample counts as the study's file
    // The new sample file's directory does not exist, so the generation runs but writing the file
    // fails.
    c->getConfiguration().getPrep().setSampleFileName(file("no/such/dir/study.sam"));
    const std::vector<double> old = testing::sampleValues(c->getConfiguration().getPrep());
    EXPECT_EQ(c->generateSamples(), 0);
    // The message is the fixed two-line text followed by the system's reason, naming the directory
    // that could not take the file.
    EXPECT_EQ(ui_.messages(), std::vector<std::string>{kSampleWriteError + std::string("\nCannot create a file in ") +
                                                       file("no/such/dir") + ": No such file or directory"});
    EXPECT_EQ(ui_.openWindows, 0);
    // The complete new sample could not be saved: the study keeps the one it had, as after every
    // other failed generation.
    EXPECT_EQ(testing::sampleValues(c->getConfiguration().getPrep()), old);
    // The old sample is kept and markAsStart counted it as saved, so the study stays not unsaved.
    EXPECT_EQ(c->isUnsaved(), 0);
    EXPECT_EQ(c->isBusy(), 0);
  }
}

TEST_F(MainControllerTest, ARelationWithoutAFiniteValueStopsTheGenerationAndKeepsTheSample) {
  auto c = make();
  ASSERT_EQ(c->loadSampleFile(file("study.sam")), 1);
  const std::string before = readFile(file("study.sam"));
  const std::vector<double> old = testing::sampleValues(c->getConfiguration().getPrep());
  // y = log(x1) with x1 Normal(0, 1): about half the runs have no value.
  FactorList factors;
  auto normal = createFactor("Normal");
  normal->setName("x1");
  ASSERT_EQ(factors.addFactor(std::move(normal)), 1);
  auto relation = std::make_unique<RelationFactor>();
  relation->setName("y");
  ASSERT_EQ(relation->setExpression("log(x1)"), 1);
  ASSERT_EQ(factors.addFactor(std::move(relation)), 1);
  PrepConfiguration& prep = c->getConfiguration().getPrep();
  // The whole factor list of the loaded study is replaced. The sample it held stays until a
  // generation succeeds.
  prep.getFactors() = factors;
  prep.getMethod()->setExecutions(50);
  // The answer 1 agrees to replace the existing sample, so the generation actually runs.
  ui_.answers = {1};
  EXPECT_EQ(c->generateSamples(), 0);
  ASSERT_EQ(ui_.messages().size(), 1u);
  const std::string message = ui_.messages()[0];
  // rfind from position 0 that returns 0 is a starts-with check. The run number depends on the
  // draws, so only the text before and after it is checked.
  EXPECT_EQ(message.rfind("message error [Error] I cannot evaluate the relation factor y in run ", 0), 0u) << message;
  EXPECT_NE(message.find(": The relation log(x1) of factor y gives no finite number: generation aborted"),
            std::string::npos)
      << message;
  EXPECT_EQ(testing::sampleValues(c->getConfiguration().getPrep()), old);
  // The kept sample still has its statistics after the failed generation.
  EXPECT_EQ(c->getConfiguration().getPrep().hasStatistics(), 1);
  EXPECT_EQ(readFile(file("study.sam")), before);
  EXPECT_EQ(c->isBusy(), 0);
  EXPECT_EQ(ui_.openWindows, 0);
}

TEST_F(MainControllerTest, NothingToGenerate) {
  auto c = make();
  // A fresh controller has no design, and the call returns 0 with an information box.
  EXPECT_EQ(c->generateSamples(), 0);  // no design at all
  // A design of zero samples is refused the same way, with the same box, and no sample file is
  // created.
  PrepConfiguration prep = testing::makePrep(0, file("zero.sam"));
  c->getConfiguration().setPrep(prep);
  EXPECT_EQ(c->generateSamples(), 0);
  EXPECT_EQ(ui_.messages(), (std::vector<std::string>{
                                "message information [] " + std::string("  No samples to generate"),
                                "message information []   No samples to generate"}));
  EXPECT_FALSE(std::filesystem::exists(file("zero.sam")));
}

TEST_F(MainControllerTest, FastSampleSizeMustSuitTheFactors) {
  auto c = make();
  PrepConfiguration prep = testing::makePrep(5, file("fast.sam"));
  FastSampling fast;
  // Five executions are too few for the factors of makePrep, so the method refuses before any
  // window opens.
  fast.setExecutions(5);
  prep.setSamplingMethod(&fast);
  c->getConfiguration().setPrep(prep);
  EXPECT_EQ(c->generateSamples(), 0);
  ASSERT_EQ(ui_.messages().size(), 1u);
  EXPECT_TRUE(ui_.messages()[0].starts_with("message information [] Sample size too small"))
      << ui_.messages()[0];
  // Both counts are zero, so the sum is 0 only if there was neither a window nor a pump.
  EXPECT_EQ(ui_.openWindows + ui_.pumpCount, 0);
  EXPECT_FALSE(std::filesystem::exists(file("fast.sam")));
  // A size that suits two factors generates.
  c->getConfiguration().getPrep().getMethod()->setExecutions(200);
  EXPECT_EQ(c->generateSamples(), 1);
  EXPECT_EQ(c->getConfiguration().getPrep().getSamples().getLineCount(), 200);
}

TEST_F(MainControllerTest, ImportedSamplesAreWrittenAsTheyAre) {
  auto c = make();
  ASSERT_EQ(c->importExternalSamples(file("external.txt")), 1);
  c->getConfiguration().getPrep().setSampleFileName(file("imported.sam"));
  // The default UI's configure returns 1 and marks the study outdated. Generation then writes the
  // imported values as they are and draws no new ones.
  c->configure();  // outdated
  ASSERT_EQ(c->generateSamples(), 1);
  EXPECT_EQ(testing::sampleValues(c->getConfiguration().getPrep()),
            (std::vector<double>{1, 2, 3, 4, 5, 6}));
  PrepConfiguration written;
  ASSERT_EQ(written.loadSampleFile(file("imported.sam")), 1);
  EXPECT_EQ(testing::sampleValues(written), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST_F(MainControllerTest, EverythingElseIsTurnedAwayDuringGeneration) {
  auto c = make();
  ASSERT_EQ(c->loadConfiguration(file("study.psc")), 1);
  c->getConfiguration().getPrep().setSampleFileName(file("during.sam"));
  c->getConfiguration().getPrep().getMethod()->setExecutions(20);
  c->setMonteCarloMode(1);
  std::vector<int> results;
  std::size_t logBefore = 0;
  bool done = false;
  // The answer 1 agrees to replace the project's sample, so the generation runs and pumps events.
  ui_.answers = {1};
  // onEvents runs while the generation is pumping events. The done flag makes the checks run at
  // the first pump only.
  ui_.onEvents = [&] {
    if (done) return;
    done = true;
    EXPECT_EQ(c->isBusy(), 1);
    EXPECT_EQ(c->isGenerating(), 1);
    logBefore = ui_.log.size();
    // While generating, configure, generateSamples, selectModel and showPlots return 1 and open
    // nothing. analyse, the four loads and both saves return 0.
    results = {c->configure(),
               c->generateSamples(),
               c->selectModel(),
               c->showPlots(),
               c->analyse(),
               c->loadConfiguration(file("study.psc")),
               c->loadSampleFile(file("study.sam")),
               c->importExternalSamples(file("external.txt")),
               c->loadAnalysisFile(file("study.sam")),
               c->saveConfiguration(),
               c->saveConfiguration(file("during.psc"))};
    // These void calls return nothing to check. The log size shows they opened no window or box,
    // and the checks after generation show the reset did not happen.
    c->resetConfiguration();
    c->newPrepConfiguration();
    c->showLogFile();
    c->showAbout();
    EXPECT_EQ(ui_.log.size(), logBefore);  // no window, no box
  };
  ASSERT_EQ(c->generateSamples(), 1);
  // The eleven results are in the order of the calls above.
  EXPECT_EQ(results, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(c->getConfiguration().getPrep().getSamples().getLineCount(), 20);
  // The model section and Monte Carlo mode survive, which shows resetConfiguration and
  // newPrepConfiguration were turned away.
  EXPECT_EQ(c->getConfiguration().hasModel(), 1);
  EXPECT_EQ(c->getMonteCarloMode(), 1);
  EXPECT_FALSE(std::filesystem::exists(file("during.psc")));
  EXPECT_EQ(c->isBusy(), 0);
  EXPECT_EQ(c->isGenerating(), 0);
  // The generation itself completed with a new sample, so the study is unsaved.
  EXPECT_EQ(c->isUnsaved(), 1);
}

TEST_F(MainControllerTest, FailedSaveKeepsTheOldProjectAndStaysUnsaved) {
  auto c = make();
  ASSERT_EQ(c->loadConfiguration(file("study.psc")), 1);
  // Saving as mine.psc makes it the study's file, so the quick save below targets mine.psc.
  ASSERT_EQ(c->saveConfiguration(file("mine.psc")), 1);
  const std::string before = readFile(file("mine.psc"));
  // Changing the executable through the model window makes the study unsaved.
  ui_.modelEdit = [](ModelLink& copy) { copy.setExecutable("another program"); };
  ASSERT_EQ(c->selectModel(), 1);
  ui_.modelEdit = nullptr;
  ASSERT_EQ(c->isUnsaved(), 1);
  {
    // Files the process writes are capped at half the saved size while this scope lasts, so both
    // the quick save and the save-as fail with "File too large".
    FileSizeLimit full(before.size() / 2);
    EXPECT_EQ(c->saveConfiguration(), 0);
    EXPECT_EQ(c->saveConfiguration(file("other.psc")), 0);
  }
  // Each box says why, after the system's text.
  EXPECT_EQ(ui_.messages(),
            (std::vector<std::string>{
                kSaveError + std::string("\nCannot write ") + file("mine.psc") + ": File too large",
                kSaveError + std::string("\nCannot write ") + file("other.psc") + ": File too large"}));
  EXPECT_EQ(c->isUnsaved(), 1);
  // The failed quick save leaves mine.psc as it was, and the failed save-as creates no other.psc.
  EXPECT_EQ(readFile(file("mine.psc")), before);
  EXPECT_FALSE(std::filesystem::exists(file("other.psc")));
  // A failed save-as does not move the study to the new file name.
  EXPECT_EQ(c->getConfiguration().getFileName(), file("mine.psc"));
  // Once the limit is gone, the quick save writes mine.psc and clears the unsaved flag.
  EXPECT_EQ(c->saveConfiguration(), 1);
  EXPECT_EQ(c->isUnsaved(), 0);
}

TEST_F(MainControllerTest, WindowsWorkOnCopies) {
  auto c = make();
  ASSERT_EQ(c->loadConfiguration(file("study.psc")), 1);
  // Cancel: the edits made in the window are thrown away.
  ui_.prepEditorResult = 0;
  ui_.prepEdit = [](PrepConfiguration& copy) { copy.setSampleFileName("edited.sam"); };
  ui_.modelSelectionResult = 0;
  ui_.modelEdit = [](ModelLink& copy) { copy.setExecutable("edited"); };
  EXPECT_EQ(c->configure(), 0);
  EXPECT_EQ(c->selectModel(), 0);
  EXPECT_EQ(c->getConfiguration().getPrep().getSampleFileName(), file("study.sam"));
  // The model in study.psc has an empty executable, and the cancelled edit did not change that.
  EXPECT_EQ(c->getConfiguration().getModel().getExecutable(), "");
  // OK installs them.
  ui_.prepEditorResult = 1;
  ui_.modelSelectionResult = 1;
  EXPECT_EQ(c->configure(), 1);
  EXPECT_EQ(c->selectModel(), 1);
  EXPECT_EQ(c->getConfiguration().getPrep().getSampleFileName(), "edited.sam");
  EXPECT_EQ(c->getConfiguration().getModel().getExecutable(), "edited");
  // The OK result installs the edited model copy, and the four run results come along with it.
  EXPECT_EQ(c->getConfiguration().getModel().getRunCount(), 4);  // results copied along
}

TEST_F(MainControllerTest, AnalyseNeedsMatchingSizes) {
  auto c = make();
  ASSERT_EQ(c->loadConfiguration(file("study.psc")), 1);
  // In demo mode analyse opens the post-processor and logs the demo flag.
  c->setDemoMode(1);
  EXPECT_EQ(c->analyse(), 1);
  EXPECT_EQ(ui_.log, std::vector<std::string>{"post-processor demo=1"});

  // This is a 100-sample design against a model with 99 outputs. analyse refuses with an error box
  // and does not open the post-processor.
  PrepConfiguration prep = testing::makePrep(100, file("hundred.sam"));
  ASSERT_EQ(testing::generate(prep), 1);
  c->getConfiguration().setPrep(prep);
  ModelLink model;
  testing::loadModel(model, file("out99.dat"), std::vector<double>(99, 1.0));
  c->getConfiguration().setModel(model);
  ui_.log.clear();
  EXPECT_EQ(c->analyse(), 0);
  EXPECT_EQ(ui_.log, std::vector<std::string>{
                         "message error [Error] The generated sample cardinality is different "
                         "from model outputs size"});
}

TEST_F(MainControllerTest, AnalysisFileStartsWithTheSectionsAndKeepsTheOldFileOnFailure) {
  const std::string text = readFile(file("study.spc"));
  // rfind with position 0 returning npos means the file does not start with this header text.
  EXPECT_EQ(text.rfind("Prep Configuration", 0), std::string::npos);  // no headers
  Configuration project;
  ASSERT_EQ(project.load(file("study.psc")), 1);
  std::string error, warning;
  // A directory in the way of the file: nothing is written, the reason is given.
  std::filesystem::create_directories(file("taken.spc"));
  EXPECT_EQ(saveAnalysisFile(file("taken.spc"), project.getPrep(), project.getModel(),
                             testing::makeSpop(), error, warning),
            0);
  EXPECT_FALSE(error.empty());
  // Rewriting the file with other sections replaces it whole.
  SpopConfiguration other = testing::makeSpop();
  // makeSpop's selection is extended by z, so the reloaded selection is {"y", "z"}. The old file
  // is replaced, not added to.
  other.addSelected("z");
  ASSERT_EQ(saveAnalysisFile(file("study.spc"), project.getPrep(), project.getModel(), other, error, warning), 1);
  auto c = make();
  ASSERT_EQ(c->loadAnalysisFile(file("study.spc")), 1);
  EXPECT_EQ(c->getConfiguration().getSpop().getSelection(), (std::vector<std::string>{"y", "z"}));
  // No file with this prefix is left in the fixture's directory after the failed and the
  // successful saves.
  for (const auto& entry : std::filesystem::directory_iterator(file("")))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".pyxtar-save")) << entry.path();
}

TEST_F(MainControllerTest, PostProcessorChangesMakeTheStudyUnsaved) {
  struct Row {
    const char* name;
    std::function<void(Configuration&)> action;
    int unsaved;
  };
  // Only changes made in the post-processor mark the study unsaved. Reading the selection does
  // not.
  const Row rows[] = {
      {"nothing", [](Configuration&) {}, 0},
      {"looked only", [](Configuration& s) { (void)s.getSpop().getSelection(); }, 0},
      {"selection", [](Configuration& s) { s.getSpop().addSelected("z"); }, 1},
      {"record value", [](Configuration& s) { s.getSpop().setValue(0, 0.25f); }, 1},
      {"selection removed", [](Configuration& s) { s.getSpop().removeSelected(0); }, 1},
  };
  for (const Row& row : rows) {
    auto c = make();
    // The freshly loaded analysis file is the saved state, so each row starts with unsaved 0.
    ASSERT_EQ(c->loadAnalysisFile(file("study.spc")), 1);
    ASSERT_EQ(c->isUnsaved(), 0);
    // The action runs on the study while analyse has the post-processor open.
    ui_.postProcessorAction = row.action;
    EXPECT_EQ(c->analyse(), 1) << row.name;
    EXPECT_EQ(c->isUnsaved(), row.unsaved) << row.name;
  }
  // The action is cleared so it does not outlive the rows that set it.
  ui_.postProcessorAction = nullptr;
}

TEST_F(MainControllerTest, SmallViewers) {
  auto c = make();
  c->showLogFile();
  c->showAbout();
  // The model name goes into the window title, the description and the image path.
  c->showModelHelp("Tremont");
  EXPECT_EQ(ui_.log, (std::vector<std::string>{
                         "log file LogFile / Log File Panel",
                         "about Pyxtar about / Pyxtar About Panel / Software Version: 2.2.1",
                         "help Help - Tremont / Tremont model description / ../help/Tremont.bmp"}));
}

TEST_F(MainControllerTest, ConfigDatIsWrittenWhenTheControllerGoes) {
  const std::string prepDir = file("prepdir");
  std::filesystem::create_directories(prepDir);
  // config.dat has five lines, and the first is the pre-processor directory that the controller
  // reads when it is built.
  writeFile(file("main/config.dat"), prepDir + "\n\n\n\n\n");
  {
    auto c = make();
    EXPECT_EQ(prepDirectory(), prepDir);
    EXPECT_EQ(c->getHomeDirectory(), file("main"));
    // This changes the second line, but the file keeps its old text while the controller lives.
    setSpopDirectory(prepDir);
    ASSERT_EQ(c->loadConfiguration(file("study.psc")), 1);
    EXPECT_EQ(readFile(file("main/config.dat")), prepDir + "\n\n\n\n\n");
  }
  // Destroying the controller at the end of the scope writes config.dat with the new second line.
  EXPECT_EQ(readFile(file("main/config.dat")), prepDir + "\n" + prepDir + "\n\n\n\n");
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// A full temporary disk (here: a file-size limit on the process) keeps the messages' first lines
// and names the system's reason on the next one.
TEST_F(MainControllerTest, AFullTemporaryDiskIsNamedInTheMessages) {
  // 6.4 MB of sample storage, far beyond a memory budget of half a megabyte: the samples move to
  // the temporary files.
  constexpr int kRows = 400000;
  testing::ScopedMemoryBudget budget(1 << 16);
  PrepConfiguration big = testing::makePrep(kRows, file("big.sam"));
  ASSERT_EQ(testing::generate(big), 1);
  ASSERT_EQ(big.saveSampleFile(file("big.sam")), 1);
  const std::string reason = "File too large";
  {
    SCOPED_TRACE("generation");
    auto c = make();
    ASSERT_EQ(c->loadSampleFile(file("study.sam")), 1);
    c->getConfiguration().getPrep().getMethod()->setExecutions(kRows);
    // This caps files the process writes at 1 MiB, well below the spilled sample storage, so
    // writing the temporary files fails partway.
    FileSizeLimit full(1 << 20);
    EXPECT_EQ(c->generateSamples(), 0);
    ASSERT_EQ(ui_.messages().size(), 1u);
    const std::string text = ui_.messages()[0];
    const std::string first =
        "message error [Error] The sampling method did not complete the design: generation aborted\n";
    // A prefix comparison: the first line is fixed, and the system's reason follows after it.
    EXPECT_EQ(text.substr(0, first.size()), first) << text;
    EXPECT_NE(text.find(reason), std::string::npos) << text;
  }
  {
    SCOPED_TRACE("load");
    ui_ = ScriptedStudyUi();
    auto c = make();
    // Loading the big file spills to temporary files too, and under the same cap the load fails
    // with the read error and the reason.
    FileSizeLimit full(1 << 20);
    EXPECT_EQ(c->loadSampleFile(file("big.sam")), 0);
    ASSERT_EQ(ui_.messages().size(), 1u);
    const std::string text = ui_.messages()[0];
    const std::string first = "message error [Error] Error reading samples file\n";
    EXPECT_EQ(text.substr(0, first.size()), first) << text;
    EXPECT_NE(text.find(reason), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace pyxtar
