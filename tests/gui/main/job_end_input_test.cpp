// Clicks and keys made while the last step of a job holds the main window up (the write of the
// sample file at the end of Generate; the read of the model's outputs once the model program has
// ended) wait until the step is over. They must find the commands as they were when they were
// made, greyed, and do nothing; the same input made after the job acts.
//
// The input waits in the program's event queue, as input held by the window system does: a queued
// call delivers real clicks and keys to the main window (through its window, as the window system
// hands them over) when the program next processes its events. It is made during the write (the
// save's flush of the written file stands in for the disk), and as the run's window goes once the
// model program has ended, right before its outputs are read.

#include "gui/framework/application.h"
#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/main/controller_study.h"
#include "gui/main/gui_study_ui.h"
#include "gui/main/main_panel.h"
#include "platform/safe_save.h"
#include "study/configuration.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/framework/main_directory_fixture.h"
#include "tests/gui/main/random_prep.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pyxtar {
namespace {

namespace fs = std::filesystem;

// What the user does during the job's last step.
enum class Input { ClickMonteCarlo, ClickStart, ClickAbort, AltDThenT, CloseBox, AltFThenX };

// The phase that holds the window up.
enum class Phase { SampleFileWrite, ModelOutputRead };

// The save's flush of the file's content stands in for the disk at the end of the write: the
// action runs there once, while the write holds the window up.
class WriteStep {
 public:
  explicit WriteStep(std::function<void()> action) {
    pending() = std::move(action);
    replaceSaveFlushForTesting(&flush);
  }
  ~WriteStep() {
    replaceSaveFlushForTesting(nullptr);
    pending() = nullptr;
  }
  WriteStep(const WriteStep&) = delete;
  WriteStep& operator=(const WriteStep&) = delete;

 private:
  static std::function<void()>& pending() {
    static std::function<void()> action;
    return action;
  }
  static int flush(int fd) {
    if (std::function<void()> action = std::exchange(pending(), nullptr)) action();
    return ::fsync(fd);
  }
};

class JobEndInputTest : public testing::MainDirectoryTest {
 protected:
  void SetUp() override {
    MainDirectoryTest::SetUp();
    if (HasFatalFailure()) return;
    sampleFile = main + "/study.sam";
    // The model: the Linear demo program behind a script that counts its runs.
    model = main + "/model.sh";
    std::ofstream(model) << "#!/bin/sh\n"
                            "echo run >> runs\n"
                            "exec '" << PYXTAR_BINARY_DIR << "/bin/Linear' \"$1\"\n";
    ::chmod(model.c_str(), 0755);
    fs::create_directories(main + "/Demo");
    windows = studyWindows();
    studyWindows().prepEditor = [this](QWidget*, PrepConfiguration& copy, int) {
      copy = testing::randomPrep(sampleFile, 7);
      return 1;
    };
    studyWindows().modelSelection = [this](QWidget*, const PrepConfiguration&, ModelLink& copy) {
      copy.setExecutable(model);
      copy.setOutputFile("Demo/Linear.dat");
      copy.setKind(ModelKind::External);
      return 1;
    };
  }
  void TearDown() override {
    closeWindow();
    studyWindows() = windows;
    MainDirectoryTest::TearDown();
  }

  // A new start of the program, its window in front.
  void newWindow() {
    closeWindow();
    resetEnding();
    for (const std::string& left : {main + "/runs", main + "/Demo/Linear.dat"}) fs::remove(left);
    dialogs.boxes.clear();
    panel = std::make_unique<MainPanel>(
        main, PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 730, 480), nullptr});
    shutDowns = 0;
    panel->setShutDown([this] { ++shutDowns; });
    panel->show();
    QApplication::setActiveWindow(panel.get());
  }
  void closeWindow() {
    windowWatch.stop();
    closeMenus();
    panel.reset();
  }
  // A menu left open by the keys is closed by the user.
  static void closeMenus() {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }

  void click(const char* button) {
    auto* gadget = panel->gadget<QAbstractButton>(button);
    ASSERT_NE(gadget, nullptr) << button;
    ASSERT_TRUE(gadget->isEnabled()) << button << " is greyed";
    gadget->click();
  }

  // The user's input, delivered to the main window as the window system hands it over: a click
  // where the button is, keys to the window the user has in front.
  void deliver(Input input) {
    QWindow* window = panel->windowHandle();
    ASSERT_NE(window, nullptr);
    auto clickAt = [&](const char* name) {
      auto* button = panel->gadget<QWidget>(name);
      ASSERT_NE(button, nullptr) << name;
      QTest::mouseClick(window, Qt::LeftButton, {}, button->mapTo(panel.get(), button->rect().center()));
    };
    switch (input) {
      case Input::ClickMonteCarlo: clickAt("BMonteCarlo"); break;
      case Input::ClickStart: clickAt("BStart"); break;
      case Input::ClickAbort: clickAt("BAbortMonteCarlo"); break;
      case Input::AltDThenT:
        QApplication::setActiveWindow(panel.get());
        QTest::keyClick(window, Qt::Key_D, Qt::AltModifier);
        QTest::keyClick(window, Qt::Key_T);
        break;
      case Input::CloseBox:
        // As the window manager asks the window to close.
        window->close();
        break;
      case Input::AltFThenX:  // File > Exit
        QApplication::setActiveWindow(panel.get());
        QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
        QTest::keyClick(window, Qt::Key_X);
        break;
    }
  }
  // The same input, made now but handled only when the program next processes its events.
  void queue(Input input) {
    QMetaObject::invokeMethod(qApp, [this, input] { deliver(input); }, Qt::QueuedConnection);
  }

  // Runs `action` as the window named `name` goes (once the program has shown it).
  void whenWindowGoes(const char* name, std::function<void()> action) {
    windowWatch.disconnect();
    windowWatch.setInterval(0);
    QObject::connect(&windowWatch, &QTimer::timeout, [this, name, action] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name && window->isVisible()) {
          QObject::connect(window, &QObject::destroyed, action);
          windowWatch.stop();
          return;
        }
      }
    });
    windowWatch.start();
  }

  // A study whose job of `phase` can start: configured (and for a run a sample, the Monte Carlo
  // layout and a model: Start runs the model on the sample held).
  void prepareJob(Phase phase) {
    click("BConfigure");
    if (phase == Phase::ModelOutputRead) {
      click("BGenerate");
      click("BMonteCarlo");
      panel->gadget<QAbstractButton>("ROld")->click();
      click("BSelectInput");
    }
  }

  // Starts the job of `phase` and runs `duringLastStep` while its last step holds the window up.
  void runJob(Phase phase, std::function<void()> duringLastStep) {
    std::optional<WriteStep> write;
    if (phase == Phase::ModelOutputRead)
      whenWindowGoes("external model execution", std::move(duringLastStep));
    else
      write.emplace(std::move(duringLastStep));
    click(phase == Phase::ModelOutputRead ? "BStart" : "BGenerate");
  }

  int modelRuns() {
    std::ifstream in(main + "/runs");
    int runs = 0;
    for (std::string line; std::getline(in, line);) ++runs;
    return runs;
  }

  std::string sampleFile, model;
  ScriptedDialogs dialogs;
  StudyWindows windows;
  std::unique_ptr<MainPanel> panel;
  QTimer windowWatch;
  int shutDowns = 0;
};

// The window as the input could change it.
struct Seen {
  bool monteCarloLayout;
  bool demo;
  std::string title;
  int boxes;
  int modelRuns;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << "{layout " << (seen.monteCarloLayout ? "Monte Carlo" : "sample") << ", demo "
             << seen.demo << ", title \"" << seen.title << "\", boxes " << seen.boxes
             << ", model runs " << seen.modelRuns << "}";
}

TEST_F(JobEndInputTest, InputMadeWhileTheJobsLastStepHoldsTheWindowActsOnNothing) {
  struct Case {
    const char* name;
    Phase phase;
    Input input;
    // What the same input does once the job has ended.
    std::function<void(Seen&)> actsAfter;
  };
  const Case cases[] = {
      {"click on Monte Carlo during the sample file's write", Phase::SampleFileWrite,
       Input::ClickMonteCarlo, [](Seen& s) { s.monteCarloLayout = true; }},
      {"Alt+D T during the sample file's write", Phase::SampleFileWrite, Input::AltDThenT,
       [](Seen& s) { ++s.boxes; }},  // Tremont asks before the unsaved sample goes
      {"click on Start during the read of the model's outputs", Phase::ModelOutputRead,
       Input::ClickStart, [](Seen& s) { ++s.modelRuns; }},
      {"click on Abort during the read of the model's outputs", Phase::ModelOutputRead,
       Input::ClickAbort, [](Seen& s) { s.monteCarloLayout = false; }},
      {"Alt+D T during the read of the model's outputs", Phase::ModelOutputRead, Input::AltDThenT,
       [](Seen& s) { ++s.boxes; }},
  };
  auto seen = [&] {
    return Seen{!panel->gadget<QWidget>("BGenerate")->isVisibleTo(panel.get()),
                panel->study().demoMode(), panel->windowTitle().toStdString(),
                static_cast<int>(dialogs.boxes.size()), modelRuns()};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newWindow();
    const bool run = c.phase == Phase::ModelOutputRead;
    prepareJob(c.phase);
    dialogs.boxes.clear();
    const char* job = run ? "BStart" : "BGenerate";
    ASSERT_TRUE(panel->gadget<QWidget>(job)->isEnabled());
    const Seen before = seen();

    // The input is made during the step; the window says what runs and shows the step.
    std::string status, step;
    bool made = false;
    auto makeInput = [&] {
      made = true;
      status = panel->label("MlKelvora");
      for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "generation" && window->isVisible())
          step = dynamic_cast<Panel&>(*window).label("MlFileName");
      if (run) step = fs::exists(main + "/Demo/Linear.dat") ? "model ended" : "model not ended";
      queue(c.input);
    };
    runJob(c.phase, makeInput);
    drainEvents();
    closeMenus();
    ASSERT_TRUE(made);
    EXPECT_EQ(status, run ? "Monte Carlo execution" : "Sample generation");
    EXPECT_EQ(step, run ? "model ended" : "Copying data to file...");

    // Nothing happened but the job, which ended as it does.
    Seen expected = before;
    if (run) expected.modelRuns = 1;
    EXPECT_EQ(seen(), expected) << (dialogs.boxes.empty() ? "" : dialogs.boxes.back().message);
    EXPECT_EQ(panel->label("MlKelvora"),
              run ? "Monte Carlo execution completed" : "Sample generation completed");

    // The same input made now acts: the commands are live again.
    deliver(c.input);
    drainEvents();
    closeMenus();
    c.actsAfter(expected);
    EXPECT_EQ(seen(), expected) << "after the job";
  }
}

// A close-box click or File > Exit made while the job's last step holds the window up is answered
// once the job has ended, about the program as it then is: the sample file is written (or the
// model's results read), so nothing of the job can be stopped or lost any more; the study has
// unsaved changes, which the question offers to discard. No leaves the program going with the
// job's work; Yes ends it, the job's file kept.
TEST_F(JobEndInputTest, AnExitMadeDuringTheJobsLastStepAsksAboutTheProgramAsItIsAfterTheJob) {
  struct Case {
    const char* name;
    Phase phase;
    Input input;
    bool yes;
  };
  const Case cases[] = {
      {"close box during the sample file's write, No", Phase::SampleFileWrite, Input::CloseBox, false},
      {"File > Exit during the sample file's write, Yes", Phase::SampleFileWrite, Input::AltFThenX, true},
      {"close box during the read of the model's outputs, Yes", Phase::ModelOutputRead, Input::CloseBox,
       true},
      {"File > Exit during the read of the model's outputs, No", Phase::ModelOutputRead,
       Input::AltFThenX, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newWindow();
    const bool run = c.phase == Phase::ModelOutputRead;
    prepareJob(c.phase);
    dialogs.boxes.clear();
    if (!run) fs::remove(sampleFile);  // the generation writes it anew
    // What the program shows as it asks.
    std::string statusAsked;
    bool commandsLive = false, sampleFileThere = false;
    dialogs.onBox = [&](const BoxRequest&) {
      statusAsked = panel->label("MlKelvora");
      commandsLive = panel->isSensitive("ALoadCfg");
      sampleFileThere = fs::exists(sampleFile);
    };
    dialogs.answerBox(c.yes);
    bool made = false;
    runJob(c.phase, [&] {
      made = true;
      queue(c.input);
    });
    drainEvents();
    closeMenus();
    dialogs.onBox = nullptr;
    ASSERT_TRUE(made);

    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Question);
    EXPECT_EQ(dialogs.boxes[0].title, "Warning");
    EXPECT_EQ(dialogs.boxes[0].message, "  Discard current configuration\n and exit Pyxtar ?");
    // Asked once the job had ended, its work done.
    const std::string completed = run ? "Monte Carlo execution completed" : "Sample generation completed";
    EXPECT_EQ(statusAsked, completed);
    EXPECT_TRUE(commandsLive);
    EXPECT_TRUE(sampleFileThere);
    if (run) {
      EXPECT_EQ(modelRuns(), 1);
    }
    EXPECT_EQ(shutDowns, c.yes ? 1 : 0);
    EXPECT_EQ(panel->isVisible(), !c.yes);
    EXPECT_TRUE(fs::exists(sampleFile));
    if (!c.yes) {
      // The program goes on, with the job's work.
      EXPECT_EQ(panel->label("MlKelvora"), completed);
      EXPECT_TRUE(panel->isSensitive("ALoadCfg"));
      EXPECT_TRUE(panel->study().unsaved());
    }
  }
}

}  // namespace
}  // namespace pyxtar
