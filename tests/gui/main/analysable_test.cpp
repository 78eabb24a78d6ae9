// Analyse over the study controller, driven through the main window's buttons: Analyse is on only
// while the model results belong to the study's sample, factors and model; a model run that fails
// or is stopped after a new sample leaves nothing to analyse, and says so; sample rows made for
// other factors never run; and a saved project holds only what belongs together, after a question.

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

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace pyxtar {
namespace {

namespace fs = std::filesystem;

const std::string kOutdated =
    "The model results held were computed from another sample or model: Analyse needs a complete "
    "run.";
const std::string kOtherResults =
    "The model results were computed from another sample or model: run the model again";

using testing::randomPrep;

class AnalysableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    ASSERT_TRUE(home.isValid());
    main = home.path().toStdString();
    // The model: the Linear demo program (y = sum of the factors) behind a script that fails in
    // the way the test asks for.
    model = main + "/model.sh";
    std::ofstream(model) << "#!/bin/sh\n"
                            "[ -f fail ] && exit 1\n"
                            "[ -f crash ] && kill -SEGV $$\n"
                            "[ -f slow ] && sleep 60\n"
                            "exec '" << PYXTAR_BINARY_DIR << "/bin/Linear' \"$1\"\n";
    ::chmod(model.c_str(), 0755);
    fs::create_directories(main + "/Demo");
    windows = studyWindows();
    studyWindows().prepEditor = [this](QWidget*, PrepConfiguration& copy, int) {
      prepEdit(copy);
      return 1;
    };
    studyWindows().modelSelection = [this](QWidget*, const PrepConfiguration&, ModelLink& copy) {
      modelEdit(copy);
      return 1;
    };
    studyWindows().postProcessor = [this](QWidget*, Configuration&, int) { ++analyses; };
    newWindow();
  }
  // A new start of the program.
  void newWindow() {
    panel.reset();
    dialogs.boxes.clear();
    analyses = 0;
    panel = std::make_unique<MainPanel>(
        main, PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 730, 480), nullptr});
  }
  void TearDown() override {
    panel.reset();
    studyWindows() = windows;
  }

  ControllerStudy& study() { return dynamic_cast<ControllerStudy&>(panel->study()); }
  Configuration& configuration() { return study().controller().getConfiguration(); }
  void click(const char* button) {
    auto* gadget = panel->gadget<QAbstractButton>(button);
    ASSERT_NE(gadget, nullptr) << button;
    ASSERT_TRUE(gadget->isEnabled()) << button << " is greyed";
    gadget->click();
  }
  bool analysable() { return panel->isSensitive("BAnalyse"); }
  void configure(std::function<void(PrepConfiguration&)> edit) {
    prepEdit = std::move(edit);
    click("BConfigure");
  }

  // Configure x1, x2, x3 with Random 20, the Monte Carlo layout, the scripted model, and a run that
  // completes: Analyse is on.
  void completeRun() {
    click("RGenerate");
    configure([this](PrepConfiguration& copy) { copy = randomPrep(main + "/run.sam", 11); });
    click("BMonteCarlo");
    modelEdit = [this](ModelLink& copy) {
      copy.setExecutable(model);
      copy.setOutputFile("Demo/Linear.dat");
      copy.setKind(ModelKind::External);
    };
    click("BSelectInput");
    click("BStart");
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
    ASSERT_EQ(configuration().getModel().getRunCount(), 20);
    ASSERT_TRUE(analysable());
    click("BAnalyse");
    ASSERT_EQ(analyses, 1);
  }

  // Analyse, as far as the user can reach it, opens nothing; the controller says why.
  void expectNoAnalysis(const std::string& why) {
    EXPECT_FALSE(analysable());
    const std::size_t boxes = dialogs.boxes.size();
    panel->runCallback("analyse");
    EXPECT_EQ(analyses, 1);
    ASSERT_EQ(dialogs.boxes.size(), boxes + 1);
    EXPECT_EQ(dialogs.boxes.back().message, why);
  }

  // The project saved now and loaded again: sample rows and results (with the post-processor
  // section) as many as it holds. A save that leaves out what the study holds asks first.
  void expectSavedProject(int rows, int runs, bool analysis) {
    const std::string project = main + "/study.psc";
    const bool asks = rows < configuration().getPrep().getSamples().getLineCount() ||
                      runs < configuration().getModel().getRunCount();
    const std::size_t boxes = dialogs.boxes.size();
    if (asks) dialogs.answerBox(true);
    ASSERT_EQ(study().controller().saveConfiguration(project), 1);
    ASSERT_EQ(dialogs.boxes.size(), boxes + (asks ? 1 : 0));
    if (asks) {
      EXPECT_NE(dialogs.boxes.back().message.find("Save the project without them?"),
                std::string::npos);
    }
    Configuration loaded;
    ASSERT_EQ(loaded.load(project), 1);
    EXPECT_EQ(loaded.getPrep().getSamples().getLineCount(), rows);
    EXPECT_EQ(loaded.getModel().getRunCount(), runs);
    EXPECT_EQ(loaded.hasSpop(), analysis ? 1 : 0);
  }

  QTemporaryDir home;
  std::string main, model;
  ScriptedDialogs dialogs;
  StudyWindows windows;
  std::function<void(PrepConfiguration&)> prepEdit;
  std::function<void(ModelLink&)> modelEdit;
  int analyses = 0;
  std::unique_ptr<MainPanel> panel;
};

// A new sample (another seed) is installed, then the model fails, crashes or is stopped: the
// previous run's outputs are kept but not analysed or saved beside the new sample.
TEST_F(AnalysableTest, ARunThatFailsOrIsStoppedLeavesNothingToAnalyse) {
  struct Case {
    const char* name;
    const char* trigger;  // the file that makes the model script fail
    const char* stopIn;   // the window whose Stop the user presses, "" : none
    std::string message;  // the beginning of the message
  };
  const Case cases[] = {
      {"exit code", "fail", "", "Model execution returned with error code 1\n" + kOutdated},
      {"crash", "crash", "", "Model execution returned with error code (killed by signal 11"},
      {"external run stopped", "slow", "external model execution",
       "The model run was stopped.\n" + kOutdated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newWindow();
    completeRun();
    configure([](PrepConfiguration& copy) { copy.getMethod()->setSeed(12); });
    std::ofstream(main + "/" + c.trigger) << "\n";
    // The user presses Stop in the run's window as soon as it shows.
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
      for (QWidget* window : QApplication::topLevelWidgets())
        if (*c.stopIn != '\0' && window->objectName() == c.stopIn && window->isVisible())
          if (auto* stop = window->findChild<QPushButton*>("BStop")) stop->click();
    });
    stopper.start(50);
    click("BStart");
    stopper.stop();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].message.substr(0, c.message.size()), c.message);
    EXPECT_NE(dialogs.boxes[0].message.find(kOutdated), std::string::npos);
    EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), 20);  // the new sample
    EXPECT_EQ(configuration().getModel().getRunCount(), 20);  // kept, but not its results
    expectNoAnalysis(kOtherResults);
    expectSavedProject(20, 0, false);
    fs::remove(main + "/" + c.trigger);
  }
}

// Configure... adds a factor after a run: the outputs of three factors do not go to the
// post-processor beside four, and the project keeps neither the old sample nor its outputs.
TEST_F(AnalysableTest, AnalyseFollowsTheFactorsTheModelAndTheSample) {
  completeRun();
  // The model chosen again unchanged: the results stay its own.
  click("BSelectInput");
  EXPECT_TRUE(analysable());
  // Another model: the results are not its results.
  modelEdit = [](ModelLink& copy) { copy.setOutputFile("Demo/Other.dat"); };
  click("BSelectInput");
  expectNoAnalysis(kOtherResults);
  expectSavedProject(20, 0, false);
  // The first model again: they are.
  modelEdit = [](ModelLink& copy) { copy.setOutputFile("Demo/Linear.dat"); };
  click("BSelectInput");
  EXPECT_TRUE(analysable());
  expectSavedProject(20, 20, true);

  configure([](PrepConfiguration& copy) {
    auto x4 = createFactor("Uniform");
    x4->setName("x4");
    copy.getFactors().addFactor(std::move(x4));
  });
  expectNoAnalysis(Configuration::kSampleOutdated);
  expectSavedProject(0, 0, false);
}

// A sample made before Configure... changed the factors (reordered, x3 made a Normal) never runs,
// whatever the sample source, and is not shown; the saved project drops it.
TEST_F(AnalysableTest, AnOutdatedSampleNeverRunsUnderTheNewFactors) {
  completeRun();
  configure([](PrepConfiguration& copy) {
    FactorList& factors = copy.getFactors();
    factors.moveFactor(1, 0);
    factors.removeFactor(2, 1);
    auto normal = createFactor("Normal");
    normal->setName("x3");
    factors.addFactor(std::move(normal));
  });
  EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), 20);  // kept, but outdated
  fs::remove(main + "/Demo/Linear.dat");
  for (const char* source : {"ROld", "RImport"}) {
    SCOPED_TRACE(source);
    dialogs.boxes.clear();
    click(source);
    click("BStart");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].message, Configuration::kSampleOutdated);
    EXPECT_FALSE(fs::exists(main + "/Demo/Linear.dat"));  // the model did not run
  }
  dialogs.boxes.clear();
  study().controller().showPlots();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, Configuration::kSampleOutdated);
  expectSavedProject(0, 0, false);

  // The Generate source makes a new sample for the new order, without asking, and runs it.
  dialogs.boxes.clear();
  click("RGenerate");
  click("BStart");
  EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
  EXPECT_TRUE(analysable());
  expectSavedProject(20, 20, true);
}

}  // namespace
}  // namespace pyxtar
