// Termination signals sent to the running program: the program runs in a child process (this test
// program started again in the program's role: the application object, the event loop and the
// windows of main.cpp), the user's steps are played there, and the test sends the real signal.

#include "gui/framework/dialogs.h"
#include "gui/main/controller_study.h"
#include "gui/main/main_panel.h"
#include "gui/main/pyxtar_application.h"
#include "platform/spreadsheet.h"
#include "prep/sample_values.h"
#include "study/model_link.h"
#include "tests/support/test_program_command.h"

#include <QAbstractButton>
#include <QAction>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kScenario = "PYXTAR_TEST_SCENARIO";
constexpr const char* kNoPipes = "PYXTAR_TEST_NO_PIPES";
constexpr const char* kNoThreads = "PYXTAR_TEST_NO_THREADS";
constexpr const char* kWorkbook = "PYXTAR_TEST_WORKBOOK";

// The sanitizers' runtime probes memory through pipes of its own: those are not the program's and
// stay usable, or its checks would take readable memory for unreadable.
bool fromSanitizerRuntime(void* caller) {
  Dl_info info{};
  if (::dladdr(caller, &info) == 0 || info.dli_fname == nullptr) return false;
  const std::string file = std::filesystem::path(info.dli_fname).filename().string();
  return file.rfind("libasan", 0) == 0 || file.rfind("libubsan", 0) == 0 ||
         file.rfind("liblsan", 0) == 0;
}

bool pipesRefused(void* caller) {
  return std::getenv(kNoPipes) != nullptr && !fromSanitizerRuntime(caller);
}

// A thread of the program's own: its start routine lies in this executable (not in Qt's, the C++
// library's or the sanitizers' runtime).
bool ownThread(void* start) {
  Dl_info routine{}, self{};
  return ::dladdr(start, &routine) != 0 && ::dladdr(reinterpret_cast<void*>(&ownThread), &self) != 0 &&
         routine.dli_fbase == self.dli_fbase;
}

template <typename Function>
Function realFunction(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// A system out of descriptors for pipes (in the child program of a scenario that asks for it).
extern "C" int pipe(int fds[2]) {
  if (pipesRefused(__builtin_return_address(0))) return errno = EMFILE, -1;
  static auto real = realFunction<int (*)(int*)>("pipe");
  return real(fds);
}
extern "C" int pipe2(int fds[2], int flags) {
  if (pipesRefused(__builtin_return_address(0))) return errno = EMFILE, -1;
  static auto real = realFunction<int (*)(int*, int)>("pipe2");
  return real(fds, flags);
}
extern "C" int socketpair(int domain, int type, int protocol, int fds[2]) {
  if (pipesRefused(__builtin_return_address(0))) return errno = EMFILE, -1;
  static auto real = realFunction<int (*)(int, int, int, int*)>("socketpair");
  return real(domain, type, protocol, fds);
}

// A system that refuses the program threads of its own (in the child program of a scenario that
// asks for it): the termination watchdog cannot start, nor can the workers.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
  if (std::getenv(kNoThreads) != nullptr && ownThread(reinterpret_cast<void*>(start))) return EAGAIN;
  static auto real =
      realFunction<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
  return real(thread, attributes, start, argument);
}

namespace pyxtar {
namespace {

namespace fs = std::filesystem;

// What the user does in the child program before the signal comes; "ready" in the main
// directory tells the test that the program waits there (a box's text, if a box is up).
enum class Step {
  Idle,         // the Tremont demo entered, nothing running
  Question,     // Start: "One sample set already exists..." is up
  ModelError,   // Start, Yes: the model fails and its error box is up
  Workbook,     // the model is a workbook (PYXTAR_TEST_WORKBOOK); Start, No: Calc shows it
  WorkbookClosed,  // the same, and the user closes the main window while Calc shows it: asked,
                   // No, and a while later again: Yes
};

Step stepOf(const std::string& name) {
  if (name == "question") return Step::Question;
  if (name == "model error") return Step::ModelError;
  if (name == "workbook") return Step::Workbook;
  if (name == "workbook closed") return Step::WorkbookClosed;
  return Step::Idle;
}

// Calc's lock file beside a workbook it has open for editing.
std::string lockFileOf(const std::string& workbook) {
  const fs::path path(workbook);
  return (path.parent_path() / (".~lock." + path.filename().string() + "#")).string();
}

void tellReady(const std::string& what) {
  std::ofstream("ready.part") << what;
  fs::rename("ready.part", "ready");
}

// The program's part: run only in the child started by the tests below.
TEST(TerminationChildProgram, DISABLED_Run) {
  const char* scenario = std::getenv(kScenario);
  if (scenario == nullptr) GTEST_SKIP() << "the program's part of the termination tests";
  const Step step = stepOf(scenario);
  static int argc = 1;
  static char name[] = "pyxtar";
  static char* argv[] = {name, nullptr};
  auto application = std::make_unique<PyxtarApplication>(argc, argv);
  SampleValues::setMemoryBudget(0);  // the sample lives in the temporary directory

  setModalHook([step](QWidget* window) {
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
      const std::string text = box->text().toStdString();
      if (step == Step::WorkbookClosed && text.find("Stop the run and exit Pyxtar ?") != std::string::npos) {
        static int asked = 0;
        if (++asked == 1) {
          std::ofstream("exit-question") << text;
          box->findChild<QPushButton*>("cancel")->click();  // No: the run goes on
        } else {
          box->findChild<QPushButton*>("apply")->click();  // Yes: the run stops, Calc ends
        }
        return;
      }
      if (step == Step::ModelError && text.rfind("One sample set already exists", 0) == 0) {
        box->findChild<QPushButton*>("apply")->click();  // Yes: a new sample, then the run
        return;
      }
      if ((step == Step::Workbook || step == Step::WorkbookClosed) &&
          text.rfind("One sample set already exists", 0) == 0) {
        box->findChild<QPushButton*>("cancel")->click();  // No: the demo's sample runs
        tellReady("running");
        return;
      }
      tellReady(text);
      return;
    }
    window->hide();  // the demo's model help
  });
  QTimer::singleShot(0, application.get(), [&application, step] {
    MainPanel* panel = application->mainPanel();
    panel->menuEntry("MnMenu", 1, 0)->trigger();  // Demo > Tremont
    if (step == Step::Idle) {
      tellReady("idle");
      return;
    }
    if (step == Step::Workbook || step == Step::WorkbookClosed) {
      // The model: a workbook the user lets Calc compute.
      ModelLink& model =
          dynamic_cast<ControllerStudy&>(panel->study()).controller().getConfiguration().getModel();
      const std::string workbook = std::getenv(kWorkbook);
      model.setExcelFiles("Excel Application", workbook, 1);
      model.setKind(ModelKind::External);
      if (step == Step::WorkbookClosed) {
        // Once Calc shows the workbook, the user closes the main window and answers No; a while
        // later Calc still shows the workbook, and the user closes the main window again.
        auto* look = new QTimer(panel);
        auto asked = std::make_shared<QElapsedTimer>();
        QObject::connect(look, &QTimer::timeout, panel, [panel, look, workbook, asked] {
          if (!asked->isValid()) {
            if (!fs::exists(lockFileOf(workbook))) return;
            asked->start();
            panel->close();
            return;
          }
          if (asked->elapsed() < 1500) return;
          look->stop();
          if (fs::exists(lockFileOf(workbook)) && panel->isVisible()) std::ofstream("kept-after-no");
          panel->close();
        });
        look->start(50);
      }
    }
    panel->gadget<QAbstractButton>("BStart")->click();
  });
  const int status = application->run("Pyxtar.cfg");
  application.reset();
  std::exit(status);
}

// The program's temporary directories in `dir` ("pyxtar-<pid>-...").
std::size_t programDirectoriesIn(const std::string& dir) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("pyxtar-", 0) == 0) ++n;
  return n;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The processes whose environment holds `entry` (those the program started inherit it).
std::vector<pid_t> processesWith(const std::string& entry) {
  std::vector<pid_t> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == ::getpid()) continue;
    const std::string environment = readText("/proc/" + std::string(e->d_name) + "/environ");
    for (std::size_t at = 0; at < environment.size();) {
      std::size_t next = environment.find('\0', at);
      if (next == std::string::npos) next = environment.size();
      if (environment.compare(at, next - at, entry) == 0) {
        found.push_back(static_cast<pid_t>(pid));
        break;
      }
      at = next + 1;
    }
  }
  ::closedir(proc);
  return found;
}

struct ChildEnd {
  bool ended = false;
  int status = 0;
};

// The child's end, waited for at most `limit`; one still running then is killed.
ChildEnd endOf(pid_t child, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  ChildEnd end;
  while (std::chrono::steady_clock::now() < until) {
    const pid_t done = ::waitpid(child, &end.status, WNOHANG);
    if (done == child) {
      end.ended = true;
      return end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return end;
}

// A main directory with the Tremont demo whose model program writes "model ran" and fails.
class TerminationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main = scratch.path().string() + "/main";
    temporary = scratch.path().string() + "/tmp";
    fs::create_directories(main + "/Demo");
    fs::create_directories(main + "/bin");
    fs::create_directories(temporary);
    fs::copy_file(std::string(PYXTAR_SOURCE_DIR) + "/resources/Demo/Tremont.dem",
                  main + "/Demo/Tremont.dem");
    std::ofstream(main + "/bin/Tremont") << "#!/bin/sh\necho ran > model-ran\nexit 3\n";
    fs::permissions(main + "/bin/Tremont", fs::perms::owner_all);
    std::ofstream(main + "/Pyxtar.cfg") << main << "\n0\n";
  }

  // Starts the program in the scenario `scenario` (with `extra` in its environment) and waits
  // until it is ready; its text. What it writes on its message output goes to `messages`.
  std::string start(const std::string& scenario, const std::vector<std::string>& extra = {}) {
    fs::remove(main + "/ready");
    std::vector<std::string> environment = {std::string(kScenario) + "=" + scenario, ownTemporary()};
    environment.insert(environment.end(), extra.begin(), extra.end());
    const testing::TestProgramCommand command("TerminationChildProgram.DISABLED_Run", environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, main.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const int failed = posix_spawn(&child, self.c_str(), &actions, nullptr, command.argv(), command.envp());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
      ADD_FAILURE() << "the program cannot be started";
      child = -1;
      return "";
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!fs::exists(main + "/ready") && std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child) {
        ADD_FAILURE() << "the program ended before it was ready, status " << status;
        child = -1;
        return "";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return readText(main + "/ready");
  }

  // The TMPDIR entry of the program's environment, which whatever it starts inherits.
  std::string ownTemporary() const { return "TMPDIR=" + temporary; }

  // SIGTERM to the program: it ends within a few seconds, as a normal ending does, and leaves no
  // temporary directory behind.
  void expectNormalEndOnSigterm() {
    ASSERT_GT(child, 0);
    ASSERT_GT(programDirectoriesIn(temporary), 0u) << "the program's temporary directory holds the sample";
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    expectNormalEnd();
  }

  // The program ends within a few seconds with status 0 and leaves no temporary directory behind.
  void expectNormalEnd() {
    ASSERT_GT(child, 0);
    const ChildEnd end = endOf(child, std::chrono::seconds(30));
    child = -1;
    ASSERT_TRUE(end.ended) << "the program goes on after the signal";
    ASSERT_TRUE(WIFEXITED(end.status)) << "killed by signal " << WTERMSIG(end.status);
    EXPECT_EQ(WEXITSTATUS(end.status), 0);
    EXPECT_EQ(programDirectoriesIn(temporary), 0u) << "the temporary directory is removed";
  }

  // Nothing the program started is left: every process that inherited its environment has ended
  // (a killed one may take a moment to go).
  void expectNothingLeftRunning() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<pid_t> left = processesWith(ownTemporary());
    while (!left.empty() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      left = processesWith(ownTemporary());
    }
    EXPECT_TRUE(left.empty()) << left.size() << " processes of the program are still running, the first "
                              << (left.empty() ? 0 : left[0]);
  }

  void TearDown() override {
    if (child > 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    for (pid_t left : processesWith(ownTemporary())) ::kill(left, SIGKILL);
  }

  struct Scratch {
    Scratch() {
      std::string pattern = (fs::temp_directory_path() / "pyxtar-signal-XXXXXX").string();
      if (::mkdtemp(pattern.data()) != nullptr) dir = pattern;
    }
    ~Scratch() {
      std::error_code error;
      fs::remove_all(dir, error);
    }
    fs::path path() const { return dir; }
    fs::path dir;
  } scratch;
  std::string main, temporary, messages = scratch.path().string() + "/messages";
  pid_t child = -1;
};

TEST_F(TerminationTest, ASignalWhileAJobAsksItsQuestionEndsTheProgramAndTheJobGoesNoFurther) {
  const std::string box = start("question");
  ASSERT_EQ(box.rfind("One sample set already exists", 0), 0u) << box;
  expectNormalEndOnSigterm();
  EXPECT_FALSE(fs::exists(main + "/Demo/Tremont.sam")) << "no sample was written";
  EXPECT_FALSE(fs::exists(main + "/model-ran")) << "the model did not run";
}

TEST_F(TerminationTest, ASignalWhileTheModelErrorBoxIsUpEndsTheProgram) {
  const std::string box = start("model error");
  ASSERT_EQ(box.rfind("Model execution returned with error code 3", 0), 0u) << box;
  ASSERT_TRUE(fs::exists(main + "/model-ran"));
  expectNormalEndOnSigterm();
}

TEST_F(TerminationTest, WithoutDescriptorsForPipesASignalStillEndsTheProgramNormally) {
  ASSERT_EQ(start("idle", {std::string(kNoPipes) + "=1"}), "idle");
  expectNormalEndOnSigterm();
}

TEST_F(TerminationTest, WithoutAWatchdogThreadASignalStillEndsTheProgramNormally) {
  ASSERT_EQ(start("idle", {std::string(kNoThreads) + "=1"}), "idle");
  expectNormalEndOnSigterm();
  const std::string written = readText(messages);
  EXPECT_NE(written.find("Pyxtar: no watchdog thread: " + std::string(std::strerror(EAGAIN)) +
                         ": a termination signal ends the program only while its windows answer.\n"),
            std::string::npos)
      << written;
}

// A workbook model shown in our own Calc: the program's end, by a signal or by the user closing
// the main window (asked first: No keeps the run, Yes stops it), stops the run at once; Calc and
// its bridge end with it and their private directory goes.
TEST_F(TerminationTest, AWorkbookRunShownInCalcEndsWithTheProgram) {
  std::string office, python, reason;
  if (!SpreadsheetOffice::locate(office, python, reason)) GTEST_SKIP() << "LibreOffice is needed: " << reason;
  const std::string workbook = main + "/model.ods";
  {
    SpreadsheetOffice calc;
    ASSERT_EQ(calc.start(SpreadsheetOffice::Mode::Hidden), 1) << calc.errorText();
    int book = 0, sheet = 0;
    ASSERT_EQ(calc.createWorkbook(book), 1) << calc.errorText();
    ASSERT_EQ(calc.setSheetName(book, 1, "Outputs"), 1) << calc.errorText();
    ASSERT_EQ(calc.setCell(book, 1, 1, 1, SpreadsheetCell::ofText("y")), 1) << calc.errorText();
    ASSERT_EQ(calc.addSheet(book, "Inputs", sheet), 1) << calc.errorText();
    ASSERT_EQ(calc.saveWorkbookAs(book, workbook), 1) << calc.errorText();
    ASSERT_EQ(calc.closeWorkbook(book), 1) << calc.errorText();
  }
  std::vector<std::string> environment = {std::string(kWorkbook) + "=" + workbook};
  // Calc's windows need a display; unattended, its headless backend stands in for one.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
    environment.push_back("SAL_USE_VCLPLUGIN=svp");
  for (const bool bySignal : {true, false}) {
    SCOPED_TRACE(bySignal ? "SIGTERM" : "main window closed");
    fs::remove(lockFileOf(workbook));  // none is left (below); one would hold up the next Calc
    fs::remove(main + "/exit-question");
    fs::remove(main + "/kept-after-no");
    ASSERT_EQ(start(bySignal ? "workbook" : "workbook closed", environment), "running");
    // Calc shows the workbook.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!fs::exists(lockFileOf(workbook)) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(lockFileOf(workbook))) << "Calc never showed the workbook";
    if (bySignal) {
      expectNormalEndOnSigterm();
    } else {
      expectNormalEnd();
      // Asked first, saying what is lost; No left the run and Calc as they were.
      const std::string asked = readText(main + "/exit-question");
      EXPECT_NE(asked.find("LibreOffice Calc shows its workbook"), std::string::npos) << asked;
      EXPECT_NE(asked.find("what was typed into the\n workbook and not saved is thrown away"),
                std::string::npos)
          << asked;
      EXPECT_TRUE(fs::exists(main + "/kept-after-no")) << "No stopped the run or Calc";
    }
    expectNothingLeftRunning();
    EXPECT_FALSE(fs::exists(lockFileOf(workbook))) << "Calc's lock file is left beside the workbook";
    EXPECT_FALSE(fs::exists(main + "/model-ran"));
  }
}

}  // namespace
}  // namespace pyxtar
