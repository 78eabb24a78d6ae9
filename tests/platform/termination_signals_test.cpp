#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/socket.h>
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
  int events[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, events) != 0) ::_exit(91);
  if (installTerminationSignals(events[1], std::chrono::milliseconds(300)) != 1) ::_exit(92);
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

}  // namespace
}  // namespace pyxtar
