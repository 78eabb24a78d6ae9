#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/temp_files.h"
#include "platform/termination_signals.h"
#include "test_dir.h"

namespace pyxtar {
namespace {

// A program whose main thread blocks for good in a read, after it has made its temporary directory
// under `tmpdir` and installed the termination signals. Tells `ready` when it is about to block.
[[noreturn]] void blockedProgram(const std::string& tmpdir, int ready) {
  ::setenv("TMPDIR", tmpdir.c_str(), 1);
  resetTemporaryDirectory();
  TempFile file;
  if (file.create("sample") != 1) ::_exit(90);
  // The event loop is gone: nobody takes the signals up.
  if (installTerminationSignals([] {}, std::chrono::milliseconds(300)) != 1) ::_exit(92);
  int never[2];
  if (::pipe(never) != 0) ::_exit(93);
  const char byte = 1;
  if (::write(ready, &byte, 1) != 1) ::_exit(94);
  char answer;
  while (true) (void)::read(never[0], &answer, 1);  // nobody ever writes: the event loop is gone
}

std::size_t entriesIn(const std::string& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

// Waits for `child` at most `seconds`; a child that has not ended by then is killed. Its status.
int statusWithin(pid_t child, unsigned seconds) {
  // A guard ends a child that never ends, so that the test fails instead of hanging the run.
  const pid_t guard = ::fork();
  if (guard == 0) {
    ::sleep(seconds);
    ::kill(child, SIGKILL);
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (guard > 0) {
    ::kill(guard, SIGKILL);
    ::waitpid(guard, nullptr, 0);
  }
  return status;
}

// A program that is ending by itself (its event loop no longer reads) when a termination signal
// comes: the watchdog waits for an answer that will never come, and a second signal comes while
// the ending goes on. The program ends normally, with its own status.
[[noreturn]] void endingProgram(const std::string& tmpdir, int ready) {
  ::setenv("TMPDIR", tmpdir.c_str(), 1);
  resetTemporaryDirectory();
  TempFile file;
  if (file.create("sample") != 1) ::_exit(90);
  if (installTerminationSignals([] {}, std::chrono::seconds(4)) != 1) ::_exit(92);
  const char byte = 1;
  if (::write(ready, &byte, 1) != 1) ::_exit(94);
  while (terminationSignalsReceived() == 0) ::usleep(1000);
  // The ending: what the application does once its event loop has returned.
  ignoreTerminationSignals();
  ::raise(SIGTERM);
  file.remove();
  std::exit(7);  // the temporary directory goes with the normal end
}

TEST(TerminationSignals, ABlockedProgramStillEndsAndLeavesNoTemporaryFiles) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    testing::ScratchDir tmp;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) blockedProgram(tmp.path(), ready[1]);
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(entriesIn(tmp.path()), 1u) << "the program's temporary directory";
    ASSERT_EQ(::kill(child, signal), 0);

    // A child that never ends would hang the test run: a guard ends it after a long while and
    // the test fails.
    const pid_t guard = ::fork();
    ASSERT_GE(guard, 0);
    if (guard == 0) {
      ::sleep(120);
      ::kill(child, SIGKILL);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::kill(guard, SIGKILL);
    ::waitpid(guard, nullptr, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), signal) << "ended by the signal's own action, not killed by the guard";
    EXPECT_EQ(entriesIn(tmp.path()), 0u) << "the temporary directory is removed";
  }
}

TEST(TerminationSignals, ASignalWhileTheProgramIsEndingLetsItEndNormallyAtOnce) {
  testing::ScratchDir tmp;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) endingProgram(tmp.path(), ready[1]);
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(::kill(child, SIGTERM), 0);
  const int status = statusWithin(child, 120);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 7) << "the program's own status";
  EXPECT_EQ(entriesIn(tmp.path()), 0u) << "the temporary directory is removed";
}

}  // namespace
}  // namespace pyxtar
