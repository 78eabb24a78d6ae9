// External models as the user names and runs them: the model selection window and the Start
// button over real model programs written to the main directory. Relative paths are the main
// directory's whatever folder a browser visited; a program the system cannot start is refused when
// it is chosen; what the model output file holds is read whole or refused naming the run and the
// text; runs are named as the file labels them; a project with an internal model opens ready to
// start; and Stop ends a program that left a child at once.

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/main/controller_study.h"
#include "gui/main/main_panel.h"
#include "gui/model/model_windows.h"
#include "prep/random_sampling.h"
#include "prep/sample_values.h"
#include "study/internal_model.h"
#include "tests/gui/framework/main_directory_fixture.h"
#include "tests/gui/model/model_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <filesystem>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace pyxtar {
namespace {

namespace fs = std::filesystem;
using testing::ModalScript;


// A model program: a shell script that gets the sample file as its argument; `body` may use
// $rows, the number of sample rows.
void writeProgram(const std::string& path, const std::string& body) {
  testing::writeText(path, "#!/bin/sh\nrows=$(sed -n 2p \"$1\")\n" + body);
  fs::permissions(path, fs::perms::owner_all);
}

// A program writing out.dat (in its working directory) with one output y = `value` in every run.
std::string constantOutput(const std::string& value) {
  return "{ printf '1\\ny\\ntime = no\\n%s\\n' \"$rows\"\n"
         "  i=0; while [ $i -lt \"$rows\" ]; do echo " + value + "; i=$((i+1)); done; } > out.dat\n";
}

class ModelRunsTest : public testing::MainDirectoryTest {
 protected:
  void SetUp() override {
    MainDirectoryTest::SetUp();
    installModelWindows();
    newWindow();
  }
  void TearDown() override {
    panel.reset();
    MainDirectoryTest::TearDown();
  }
  // A new start of the program on the main directory.
  void newWindow() {
    panel.reset();
    panel = std::make_unique<MainPanel>(
        main, PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 500, 500), nullptr});
  }
  Configuration& configuration() {
    return dynamic_cast<ControllerStudy&>(panel->study()).controller().getConfiguration();
  }
  void click(const char* button) {
    auto* gadget = panel->gadget<QAbstractButton>(button);
    ASSERT_NE(gadget, nullptr) << button;
    ASSERT_TRUE(gadget->isEnabled()) << button << " is greyed";
    QTest::mouseClick(gadget, Qt::LeftButton);
  }

  // Uniform factors x1, x2 and a Random design of 20 runs written to run.sam by Start.
  void configureSample() {
    PrepConfiguration prep = testing::sampleFactors({"x1", "x2"});
    RandomSampling random;
    ASSERT_EQ(random.setExecutions(20), 1);
    prep.setSamplingMethod(&random);
    prep.setSampleFileName(main + "/run.sam");
    configuration().setPrep(prep);
  }

  // Model Selection... with the external choice: the program (run) or nothing (the output file is
  // only read), both typed; OK. Returns the text of the box that refused them ("" accepted).
  std::string selectExternal(const std::string& program, const std::string& outputFile) {
    std::string refusal;
    const std::size_t boxes = dialogs.boxes.size();
    script.on("Model Selection", [&](Panel& window) {
      QTest::mouseClick(window.gadget<QRadioButton>("RExternal"), Qt::LeftButton);
      auto* run = window.gadget<QCheckBox>("TModelExe");
      if (run->isChecked() == program.empty()) QTest::mouseClick(run, Qt::LeftButton);
      for (auto [field, text] : {std::pair{"CModel", program}, std::pair{"TOutput", outputFile}}) {
        auto* edit = window.gadget<QLineEdit>(field);
        edit->clear();
        QTest::keyClicks(edit, QString::fromStdString(text));
      }
      QTest::mouseClick(window.gadget<QPushButton>("BOk"), Qt::LeftButton);
      if (window.isVisible()) {
        refusal = dialogs.boxes.size() > boxes ? dialogs.boxes.back().message : "(no box)";
        QTest::mouseClick(window.gadget<QPushButton>("BCancel"), Qt::LeftButton);
      }
    });
    click("BSelectInput");
    EXPECT_TRUE(script.allUsed());
    return refusal;
  }

  // Start; the error boxes it showed.
  std::vector<std::string> start() {
    const std::size_t before = dialogs.boxes.size();
    click("BStart");
    std::vector<std::string> errors;
    for (std::size_t k = before; k < dialogs.boxes.size(); ++k)
      if (dialogs.boxes[k].kind == BoxKind::Error) errors.push_back(dialogs.boxes[k].message);
    return errors;
  }

  std::vector<double> results() {
    ModelLink& model = configuration().getModel();
    std::vector<double> all;
    for (int r = 0; r < model.getRunCount(); ++r) {
      std::vector<double> run;
      EXPECT_EQ(model.getResults().readRun(r, run), 1);
      all.insert(all.end(), run.begin(), run.end());
    }
    return all;
  }

  ScriptedDialogs dialogs;
  ModalScript script;
  std::unique_ptr<MainPanel> panel;
};

// sim.sh lies in the main directory and in two other folders; the study names it "sim.sh". It is
// accepted at selection, and Start runs the main directory's one also after a browser went to
// another folder (Save as... there). The same for a model output file that is only read.
TEST_F(ModelRunsTest, RelativeModelPathsAreReadInTheMainDirectoryAtSelectionAndAtStart) {
  fs::create_directories(main + "/b");
  fs::create_directories(main + "/c");
  writeProgram(main + "/sim.sh", constantOutput("111"));
  writeProgram(main + "/b/sim.sh", constantOutput("222"));
  writeProgram(main + "/c/sim.sh", constantOutput("333"));
  click("BMonteCarlo");
  configureSample();
  ASSERT_EQ(selectExternal("sim.sh", "out.dat"), "");
  // Save configuration as... into c: the browser visits c.
  dialogs.answerFile(main + "/c/study.psc");
  panel->runCallback("saveCfg");
  ASSERT_TRUE(fs::exists(main + "/c/study.psc"));
  ASSERT_EQ(start(), std::vector<std::string>{});
  EXPECT_EQ(results(), std::vector<double>(20, 111.0));
  EXPECT_EQ(configuration().getModel().getExecutable(), "sim.sh");  // kept as typed

  // The output-file browser visits b; a model output file "result.dat" read as it is.
  testing::writeText(main + "/b/elsewhere.dat", "");
  dialogs.answerFile(main + "/b/elsewhere.dat");
  script.on("Model Selection", [](Panel& window) {
    QTest::mouseClick(window.gadget<QRadioButton>("RExternal"), Qt::LeftButton);
    window.runCallback("outputSelect");
    QTest::mouseClick(window.gadget<QPushButton>("BCancel"), Qt::LeftButton);
  });
  click("BSelectInput");
  std::string values = "1\ny\ntime = no\n20\n";
  for (int r = 0; r < 20; ++r) values += std::to_string(r) + "\n";
  testing::writeText(main + "/result.dat", values);
  testing::writeText(main + "/b/result.dat", "1\ny\ntime = no\n20\n" + std::string(40, ' '));
  ASSERT_EQ(selectExternal("", "result.dat"), "");
  click("ROld");  // the sample of the run before stays
  ASSERT_EQ(start(), std::vector<std::string>{});
  std::vector<double> expected;
  for (int r = 0; r < 20; ++r) expected.push_back(r);
  EXPECT_EQ(results(), expected);

  // A relative name that is not in the main directory is refused, wherever the browsers went.
  EXPECT_NE(selectExternal("", "elsewhere.dat"), "");
}

// A script without its "#!" line cannot be started by the system: the model selection window says
// so; a study that names one all the same (an older project) hears it at Start.
TEST_F(ModelRunsTest, AScriptWithoutItsFirstLineIsRefusedWhenChosenAndExplainedAtStart) {
  testing::writeText(main + "/bare.sh", "echo 1 > out.dat\n");
  fs::permissions(main + "/bare.sh", fs::perms::owner_all);
  click("BMonteCarlo");
  configureSample();
  const std::string refusal = selectExternal(main + "/bare.sh", "out.dat");
  EXPECT_EQ(refusal, "   Error checking model executable\n" + main +
                         "/bare.sh cannot be started: a script needs a first line \"#!\" naming "
                         "its interpreter (for example #!/bin/sh)");

  // A project of an older version names it: a good program chosen, saved, and the file's model
  // line turned into bare.sh; the project opened again.
  writeProgram(main + "/good.sh", constantOutput("1"));
  ASSERT_EQ(selectExternal(main + "/good.sh", "out.dat"), "");
  const std::string project = main + "/older.psc";
  dialogs.answerFile(project);
  panel->runCallback("saveCfg");
  std::string text = testing::readText(project);
  const std::string good = "\n" + main + "/good.sh\n";
  const std::size_t at = text.find(good);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, good.size(), "\n" + main + "/bare.sh\n");
  testing::writeText(project, text);
  dialogs.answerFile(project);
  panel->runCallback("loadCfg");
  ASSERT_EQ(configuration().getModel().getExecutable(), main + "/bare.sh");
  const std::vector<std::string> errors = start();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("The model execution process can't be loaded.\nError 8 (Exec format error)", 0), 0u)
      << errors[0];
  EXPECT_NE(errors[0].find("bare.sh cannot be started: a script needs a first line \"#!\""),
            std::string::npos)
      << errors[0];
}

// The model output file only read, with no sample: the message says there is no sample.
TEST_F(ModelRunsTest, ReadingAModelOutputFileWithoutASampleSaysThereIsNone) {
  testing::writeText(main + "/three.dat", "1\ny\ntime = no\n3\n1\n2\n3\n");
  click("BMonteCarlo");
  configureSample();
  ASSERT_EQ(selectExternal("", main + "/three.dat"), "");
  click("ROld");  // Load, and nothing loaded
  EXPECT_EQ(start(), std::vector<std::string>{"  No samples to pair the model output file with: "
                                              "generate or load the samples first"});
  EXPECT_EQ(configuration().getModel().getRunCount(), 0);
}

// The second run's value as the program writes it: a number with something glued to it refuses
// the file naming the run (as the file counts, from 0) and the text; a comment after a blank does
// not. Runs with times are named as their "RUN" lines label them.
TEST_F(ModelRunsTest, AValueWithTextGluedToItRefusesTheFileNamingTheRunAndTheText) {
  writeProgram(main + "/sim.sh", "cp given.dat out.dat\n");
  click("BMonteCarlo");
  configureSample();
  ASSERT_EQ(selectExternal(main + "/sim.sh", "out.dat"), "");
  const auto scalar = [](const std::string& second) {
    std::string text = "1\ny\ntime = no\n20\n0.5\n" + second + "\n";
    for (int r = 2; r < 20; ++r) text += "1\n";
    return text;
  };
  const auto glued = [](const std::string& what, int run, const std::string& word) {
    return "Error reading model output file\nThe " + what + " in run " + std::to_string(run) +
           " is not a number: \"" + word +
           "\" (a number is written with a decimal point, and a blank separates it from what "
           "follows)";
  };
  // Times: RUN 0 and RUN 1 fine, RUN 2 as given.
  const auto series = [](const std::string& third) {
    return "1\ny\ntime = yes\n20\nRUN 0\n2\n0 1\n1 2\nRUN 1\n2\n0 1\n1 2\nRUN 2\n" + third;
  };
  struct Case {
    std::string file;
    std::string error;  // "" accepted
    double second;      // the second run's y when accepted
  };
  const std::vector<Case> cases = {
      {scalar("1,5"), glued("value of y", 1, "1,5"), 0},
      {scalar("1.5D+03"), glued("value of y", 1, "1.5D+03"), 0},
      {scalar("15%"), glued("value of y", 1, "15%"), 0},
      {scalar("1abc"), glued("value of y", 1, "1abc"), 0},
      {scalar("0x10"), glued("value of y", 1, "0x10"), 0},
      {scalar("1.#INF"), glued("value of y", 1, "1.#INF"), 0},
      {scalar("1.#QNAN"), glued("value of y", 1, "1.#QNAN"), 0},
      {scalar("1.5 # a comment after a blank"), "", 1.5},
      {scalar("-1.5e+03\t% in per cent"), "", -1500},
      {series("2\n0 1\n0.5s 2\n"), glued("time", 2, "0.5s"), 0},
      {series("3\n0 1\n2 2\n1 3\n"),
       "Error reading model output file\nThe times of run 2 do not increase: 1 follows 2",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testing::writeText(main + "/given.dat", c.file);
    // A refused file replaces nothing: the results of an earlier run stay.
    const int runsBefore = configuration().getModel().getRunCount();
    const std::vector<std::string> errors = start();
    if (!c.error.empty()) {
      EXPECT_EQ(errors, std::vector<std::string>{c.error});
      EXPECT_EQ(configuration().getModel().getRunCount(), runsBefore);
      continue;
    }
    ASSERT_EQ(errors, std::vector<std::string>{});
    const std::vector<double> y = results();
    ASSERT_EQ(y.size(), 20u);
    EXPECT_EQ(y[1], c.second);
  }
}

// A project whose model is internal opens as it was saved: Model Selection shows the run choice the
// user left (the section names no program: the output file was only read), and the Monte Carlo
// layout offers Start at once.
TEST_F(ModelRunsTest, AProjectWithAnInternalModelOpensReadyToStartAsItWasSaved) {
  for (const bool withProgram : {false, true}) {
    SCOPED_TRACE(withProgram ? "a program named" : "no program named");
    newWindow();
    configureSample();
    auto model = std::make_unique<InternalModel>();
    ASSERT_EQ(model->addFactor("x1"), 1);
    ASSERT_EQ(model->addFactor("x2"), 1);
    ASSERT_EQ(model->addExpression(0, "y", "x1+x2", 1), 1);
    ModelLink link;
    if (withProgram) link.setExcelFiles(main + "/sim.sh", "out.dat", 0);
    link.setInternalModel(std::move(model));
    ASSERT_EQ(configuration().setModel(link), 1);
    bool ticked = !withProgram;
    script.on("Model Selection", [&](Panel& window) {
      ticked = window.gadget<QCheckBox>("TModelExe")->isChecked();
      QTest::mouseClick(window.gadget<QPushButton>("BCancel"), Qt::LeftButton);
    });
    click("BMonteCarlo");
    click("BSelectInput");
    EXPECT_EQ(ticked, withProgram) << "before the save";
    const std::string project = main + "/internal.psc";
    dialogs.answerFile(project);
    panel->runCallback("saveCfg");

    newWindow();
    dialogs.answerFile(project);
    panel->runCallback("loadCfg");
    click("BMonteCarlo");
    EXPECT_TRUE(panel->isSensitive("BStart")) << "Start greyed after the project was opened";
    ticked = !withProgram;
    script.on("Model Selection", [&](Panel& window) {
      ticked = window.gadget<QCheckBox>("TModelExe")->isChecked();
      QTest::mouseClick(window.gadget<QPushButton>("BCancel"), Qt::LeftButton);
    });
    click("BSelectInput");
    EXPECT_EQ(ticked, withProgram) << "after the project was opened";
    EXPECT_TRUE(script.allUsed());
  }
}

// Stop pressed in the run's window while the program and a child it started run: the run ends at
// once, though the ended child is not reaped by anyone (here: the test process, which takes the
// orphans and does not reap them, as an init process that never reaps).
TEST_F(ModelRunsTest, StopEndsAProgramThatLeftAChildAtOnce) {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  // The program becomes a process that never reaps its child: the ended child stays unreaped
  // until it is handed on.
  writeProgram(main + "/sim.sh", "sleep 600 &\necho $! > child\nexec sleep 600\n");
  click("BMonteCarlo");
  configureSample();
  ASSERT_EQ(selectExternal(main + "/sim.sh", "out.dat"), "");
  QElapsedTimer sinceStop;
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    if (!fs::exists(main + "/child") || sinceStop.isValid()) return;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->objectName() == "external model execution" && window->isVisible())
        if (auto* stop = window->findChild<QPushButton*>("BStop")) {
          sinceStop.start();
          QTest::mouseClick(stop, Qt::LeftButton);
        }
  });
  stopper.start(50);
  click("BStart");
  const qint64 stopped = sinceStop.isValid() ? sinceStop.elapsed() : -1;
  stopper.stop();
  ASSERT_GE(stopped, 0) << "Stop was never pressed";
  // The stop grants 2 s to a program that does not end; these end on the spot.
  EXPECT_LT(stopped, 1500) << "the window waited for an ended child";
  EXPECT_EQ(configuration().getModel().getRunCount(), 0);
  // The program's children, ended and handed to us: reaped now.
  const pid_t child = std::stoi(testing::readText(main + "/child"));
  int status = 0;
  pid_t reaped = -1;
  do {
    reaped = ::waitpid(child, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  EXPECT_EQ(reaped, child);
  while (::waitpid(-1, &status, WNOHANG) > 0) {
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
}  // namespace pyxtar
