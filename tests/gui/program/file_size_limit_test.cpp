// A file-size limit (ulimit -f) met while the program writes: the program runs in a child process
// (this test program started again in the program's role) whose limit is small and whose SIGXFSZ
// has its default action, as a shell with "ulimit -f" gives it; only the program's own start-up
// decides what the limit does. A save, a sample kept in temporary files and the sample file written
// for the model each fail with their message, and the study stays open as it was.

#include "platform/temp_files.h"
#include "prep/sample_values.h"
#include "tests/gui/program/program_support.h"
#include "tests/support/test_program_command.h"

#include <QAction>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace pyxtar {
namespace {

using namespace program_testing;

constexpr const char* kScenario = "PYXTAR_TEST_FILE_SIZE_LIMIT";
constexpr rlim_t kLimit = 4096;  // far below a project, a sample file or the sample's storage

// The entries of `dir` whose name starts with `prefix`.
std::vector<std::string> entriesStartingWith(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) found.push_back(name);
  }
  return found;
}

// The program's part: the Linear demo (its sample kept in temporary files, its model results),
// then, under the limit, the user's step of the scenario.
class FileSizeLimitProgram : public ProgramTest {
 protected:
  void SetUp() override {
    SampleValues::setMemoryBudget(0);  // every sample lives in the temporary directory
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    script.on("Help - Linear", [](Panel& help) { help.hide(); });
    panel->findChild<QAction*>("ALinear")->trigger();
    ASSERT_EQ(configuration().getPrep().getSamples().getLineCount(), 500);
    ASSERT_EQ(configuration().getModel().getRunCount(), 500);
  }
  // The limit from now on (the child's own: the test program is not touched).
  static void limitFileSize() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = kLimit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  std::string onlyBox() {
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    if (dialogs.boxes.empty()) return "";
    EXPECT_EQ(dialogs.boxes.back().kind, BoxKind::Error);
    return dialogs.boxes.back().message;
  }
};

TEST_F(FileSizeLimitProgram, DISABLED_Run) {
  const char* scenario = std::getenv(kScenario);
  if (scenario == nullptr) GTEST_SKIP() << "the program's part of the file-size limit tests";
  const std::string step = scenario;
  int runs = 500;  // the model results the study holds when the limit comes
  const std::string project = path("linear.psc");
  const std::string temporary = temporaryDirectory();
  ASSERT_FALSE(temporary.empty());
  const std::size_t storageFiles = entriesStartingWith(temporary, "").size();
  ASSERT_GT(storageFiles, 0u) << "the demo's sample is kept in temporary files";

  if (step == "save") {
    // File > Save over a project saved before the limit.
    dialogs.answerFile(project);
    panel->menuEntry("MnMenu", 0, 1)->trigger();
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
    const std::string before = readText(project);
    limitFileSize();
    dialogs.answerFile(project);
    panel->menuEntry("MnMenu", 0, 1)->trigger();
    EXPECT_EQ(onlyBox(),
              "Error trying to write to the Pyxtar configuration file.\nIs it locked by another "
              "application?\nCannot write " + project + ": File too large");
    EXPECT_EQ(readText(project), before);
  } else if (step == "sample") {
    // Old, a sample file of the demo's runs 200 times over, more than the sample's cache in
    // memory holds: the rest cannot be kept in the temporary files.
    const std::string sample = path("other.sam");
    {
      std::ostringstream text;
      ASSERT_EQ(configuration().getPrep().write(text), 1);
      const std::string demo = text.str();
      ASSERT_EQ(demo.rfind("0\n500\n3\n0\n", 0), 0u);
      std::size_t rowsEnd = 8;
      for (int row = 0; row < 500; ++row) rowsEnd = demo.find('\n', rowsEnd) + 1;
      const std::string rows = demo.substr(8, rowsEnd - 8);
      std::ofstream out(sample, std::ios::binary);
      out << "0\n100000\n3\n0\n";
      for (int copy = 0; copy < 200; ++copy) out << rows;
      out << demo.substr(rowsEnd);
    }
    ASSERT_GT(100000 * 3, SampleValues::kCacheCapacity);
    // Out of demo mode, the demo's own sample loaded as the study's.
    const std::string small = path("small.sam");
    {
      std::ofstream out(small, std::ios::binary);
      ASSERT_EQ(configuration().getPrep().write(out), 1);
    }
    dialogs.answerBox(true);
    press(*panel, "BAbortMonteCarlo");
    press(*panel, "ROld");
    dialogs.answerFile(small);
    press(*panel, "BOld");
    ASSERT_EQ(configuration().getPrep().getSamples().getLineCount(), 500);
    runs = configuration().getModel().getRunCount();
    dialogs.boxes.clear();
    limitFileSize();
    dialogs.answerBox(true);  // the loaded sample is in no project: discarded
    dialogs.answerFile(sample);
    press(*panel, "BOld");
    ASSERT_FALSE(dialogs.boxes.empty());
    const std::string message = dialogs.boxes.back().message;
    EXPECT_EQ(message.rfind("Error reading samples file\n", 0), 0u) << message;
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    EXPECT_EQ(panel->label("TOldGeneration"), small);
  } else if (step == "model input") {
    // Start, the demo's sample kept ("One sample set already exists...": No): the sample file the
    // model program reads cannot be written.
    limitFileSize();
    dialogs.answerBox(false);
    press(*panel, "BStart");
    ASSERT_FALSE(dialogs.boxes.empty());
    const std::string message = dialogs.boxes.back().message;
    EXPECT_EQ(message.rfind("Error trying to write to the Sample file.\nIs it locked by another "
                            "application?\nCannot write ",
                            0),
              0u)
        << message;
    EXPECT_NE(message.find(": File too large"), std::string::npos) << message;
  } else {
    FAIL() << "no scenario " << step;
  }
  // The study stays open as it was, and nothing written half is left.
  EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), 500);
  EXPECT_EQ(configuration().getModel().getRunCount(), runs);
  EXPECT_TRUE(entriesStartingWith(main, ".pyxtar-save-").empty());
  EXPECT_TRUE(entriesStartingWith(main + "/Demo", ".pyxtar-save-").empty());
  EXPECT_EQ(entriesStartingWith(temporary, "").size(), storageFiles);
}

// Runs the program's part in a child with `scenario`, SIGXFSZ at its default action and TMPDIR
// `temporary`; its exit status and what it printed.
struct ChildRun {
  int status = -1;
  std::string output;
};
ChildRun runProgram(const std::string& scenario, const std::string& temporary) {
  ChildRun run;
  const testing::TestProgramCommand command(
      "FileSizeLimitProgram.DISABLED_Run", {std::string(kScenario) + "=" + scenario, "TMPDIR=" + temporary});
  // The output goes through a pipe, which no file-size limit bounds.
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  pid_t child = -1;
  const int failed = posix_spawn(&child, self.c_str(), &actions, &attributes, command.argv(), command.envp());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipeEnds[1]);
  if (failed != 0) {
    ::close(pipeEnds[0]);
    return run;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  char buffer[4096];
  for (;;) {
    pollfd wait{pipeEnds[0], POLLIN, 0};
    if (std::chrono::steady_clock::now() > until) {
      ::kill(child, SIGKILL);
      run.output += "\n(the program did not end)";
      break;
    }
    if (::poll(&wait, 1, 200) <= 0) continue;
    const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeEnds[0]);
  while (::waitpid(child, &run.status, 0) < 0) {
  }
  return run;
}

// The program is not ended by the limit: each write beyond it fails with "File too large", said
// in its box, and the study stays as it was.
TEST(FileSizeLimitTest, AWriteBeyondTheLimitFailsWithItsMessageAndTheStudyStays) {
  for (const char* scenario : {"save", "sample", "model input"}) {
    SCOPED_TRACE(scenario);
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const std::string folder = temporary.path().toStdString();
    const ChildRun run = runProgram(scenario, folder);
    ASSERT_FALSE(WIFSIGNALED(run.status))
        << "the program was ended by signal " << WTERMSIG(run.status) << " ("
        << strsignal(WTERMSIG(run.status)) << ")\n"
        << run.output;
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    // The program's temporary directory went with it.
    EXPECT_TRUE(entriesStartingWith(folder, "pyxtar-").empty()) << run.output;
  }
}

}  // namespace
}  // namespace pyxtar
