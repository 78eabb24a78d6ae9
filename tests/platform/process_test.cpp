#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <chrono>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "test_dir.h"

namespace pyxtar {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs a small shell script as the child program; the script is the program under test here,
// ChildProcess itself never involves a shell.
// Whether the process ignores SIGTERM (its "SigIgn:" mask in /proc).
bool ignoresTerm(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("SigIgn:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1u;
  return false;
}

std::vector<std::string> script(const std::string& text, std::vector<std::string> args = {}) {
  std::vector<std::string> argv{"/bin/sh", "-c", text, "sh"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

TEST(ChildProcess, ReportsExitCodes) {
  for (int code : {0, 1, 2, 259 % 256, 77}) {
    ChildProcess child;
    ASSERT_TRUE(child.start(script("exit " + std::to_string(code)), ""));
    EXPECT_EQ(child.wait(), ChildProcess::State::Exited);
    EXPECT_EQ(child.exitCode(), code);
  }
}

TEST(ChildProcess, ReportsDeathBySignal) {
  ChildProcess child;
  ASSERT_TRUE(child.start(script("kill -SEGV $$"), ""));
  EXPECT_EQ(child.wait(), ChildProcess::State::Signalled);
  EXPECT_EQ(child.signal(), SIGSEGV);
  EXPECT_NE(child.describeEnd().find("signal 11"), std::string::npos) << child.describeEnd();
}

TEST(ChildProcess, StartFailuresCarryTheSystemError) {
  testing::ScratchDir dir;
  const auto plain = dir.file("not-executable");
  { std::ofstream(plain) << "#!/bin/sh\nexit 0\n"; }
  ::chmod(plain.c_str(), 0644);
  struct Case {
    std::vector<std::string> argv;
    std::string workDir;
    int expectedErrno;
  } cases[] = {
      {{dir.file("missing-program")}, "", ENOENT},
      {{dir.path()}, "", EACCES},
      {{"/bin/true"}, dir.file("no-such-dir"), ENOENT},
      {{}, "", ENOENT},
  };
  if (::geteuid() != 0) cases[1] = {{plain}, "", EACCES};
  for (const auto& c : cases) {
    ChildProcess child;
    EXPECT_FALSE(child.start(c.argv, c.workDir));
    EXPECT_EQ(child.errorCode(), c.expectedErrno) << child.errorText();
    EXPECT_FALSE(child.errorText().empty());
    EXPECT_EQ(child.state(), ChildProcess::State::NotStarted);
  }
}

TEST(ChildProcess, ArgumentsReachTheProgramVerbatimInItsWorkingDirectory) {
  testing::ScratchDir dir;
  const std::vector<std::string> tricky{"a b", "\"quoted\"", "$(touch pwned)", "semi;colon", ""};
  ChildProcess child;
  ASSERT_TRUE(child.start(script("pwd > out.txt; for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> out.txt; done", tricky),
                          dir.path()));
  ASSERT_EQ(child.wait(), ChildProcess::State::Exited);
  std::string expected = dir.path() + "\n";
  for (const auto& a : tricky) expected += "[" + a + "]\n";
  EXPECT_EQ(slurp(dir.file("out.txt")), expected);
  EXPECT_FALSE(std::ifstream(dir.file("pwned")).good());
}

TEST(ChildProcess, InheritsNoDescriptorsOfOurs) {
  testing::ScratchDir dir;
  int leaky = ::open(dir.file("leak").c_str(), O_CREAT | O_WRONLY, 0600);  // deliberately not close-on-exec
  ASSERT_GE(leaky, 3);
  ChildProcess child;
  ASSERT_TRUE(child.start(script("ls /proc/$$/fd > fds.txt"), dir.path()));
  child.wait();
  ::close(leaky);
  std::istringstream fds(slurp(dir.file("fds.txt")));
  std::string fd;
  int count = 0;
  while (fds >> fd) {
    // 0, 1, 2 and the descriptor the shell opened for the redirection.
    EXPECT_NE(fd, std::to_string(leaky));
    ++count;
  }
  EXPECT_LE(count, 4);
}

TEST(ChildProcess, PollDoesNotWaitAndStopEndsTheWholeGroup) {
  testing::ScratchDir dir;
  ChildProcess child;
  // The program starts a grandchild, which must end with it.
  ASSERT_TRUE(child.start(script("sleep 60 & echo $! > grandchild; wait"), dir.path()));
  EXPECT_EQ(child.poll(), ChildProcess::State::Running);
  for (int i = 0; i < 500 && slurp(dir.file("grandchild")).empty(); ++i) usleep(10000);
  const pid_t grandchild = std::stoi(slurp(dir.file("grandchild")));
  child.stop(2000);
  EXPECT_EQ(child.state(), ChildProcess::State::Signalled);
  EXPECT_EQ(child.signal(), SIGTERM);
  // The grandchild was signalled too; give init a moment to reap it.
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    gone = ::kill(grandchild, 0) != 0 && errno == ESRCH;
    if (!gone) {
      std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
      std::string pid, comm, st;
      stat >> pid >> comm >> st;
      gone = st == "Z";
    }
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone);
}

// The program itself dies on SIGTERM, but a grandchild that ignores it must still be killed.
TEST(ChildProcess, StopKillsAGrandchildThatIgnoresTerminateAfterItsParentDied) {
  testing::ScratchDir dir;
  ChildProcess child;
  ASSERT_TRUE(child.start(
      script("sh -c 'trap \"\" TERM; echo $$ > grandchild; while :; do sleep 0.1; done' & wait"),
      dir.path()));
  for (int i = 0; i < 500 && slurp(dir.file("grandchild")).empty(); ++i) usleep(10000);
  const std::string text = slurp(dir.file("grandchild"));
  ASSERT_FALSE(text.empty());
  const pid_t grandchild = std::stoi(text);
  const pid_t group = child.pid();
  child.stop(300);
  EXPECT_EQ(child.state(), ChildProcess::State::Signalled);
  bool gone = false;
  for (int i = 0; i < 300 && !gone; ++i) {
    std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
    std::string pid, comm, st;
    gone = !(stat >> pid >> comm >> st) || st == "Z";
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone) << "the grandchild ignoring SIGTERM survived the stop";
  ::kill(-group, SIGKILL);  // never leave it behind, whatever the result
}

TEST(ChildProcess, StopKillsAProgramThatIgnoresTerminate) {
  ChildProcess child;
  ASSERT_TRUE(child.start(script("trap '' TERM; while :; do sleep 1; done"), ""));
  usleep(100000);
  child.stop(200);
  EXPECT_EQ(child.state(), ChildProcess::State::Signalled);
  EXPECT_EQ(child.signal(), SIGKILL);
}

TEST(ChildProcess, DestructorStopsARunningChild) {
  pid_t pid = -1;
  {
    ChildProcess child;
    ASSERT_TRUE(child.start({"/bin/sleep", "60"}, ""));
    pid = child.pid();
  }
  EXPECT_NE(::kill(pid, 0), 0) << "the child must have been stopped and reaped";
}

// A window waiting on an outside program keeps its events coming: the wait ends when the program
// ends, or when the user stops (the pump answers false), also for a program that never answers.
TEST(ChildProcess, APumpedWaitEndsWhenTheProgramEndsOrWhenTheUserStops) {
  ChildProcess quick;
  ASSERT_TRUE(quick.start(script("sleep 0.2; exit 4"), ""));
  int pumped = 0;
  EXPECT_EQ(quick.waitPumping([&] { return ++pumped > 0; }, 10), ChildProcess::State::Exited);
  EXPECT_EQ(quick.exitCode(), 4);
  EXPECT_GT(pumped, 0) << "no events while the program ran";

  ChildProcess hung;
  ASSERT_TRUE(hung.start(script("trap '' TERM; while :; do sleep 1; done"), ""));
  // The user stops only once the program ignores SIGTERM: on a busy machine its shell may not
  // have reached the trap after a few pumps.
  pumped = 0;
  const pid_t hungPid = hung.pid();
  EXPECT_EQ(hung.waitPumping([&] { return !ignoresTerm(hungPid) || ++pumped < 5; }, 10),
            ChildProcess::State::Signalled);
  EXPECT_EQ(pumped, 5);
  EXPECT_EQ(hung.signal(), SIGKILL) << "stopped as stop() does: it ignored SIGTERM";
}

// While alive, the processes orphaned below us are handed to this process instead of the system's
// init, and nobody reaps them unless the test does: an ended member of a stopped program's group
// stays a zombie, as under an init process that never reaps.
class OrphansStayUnreaped {
 public:
  OrphansStayUnreaped() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~OrphansStayUnreaped() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
  OrphansStayUnreaped(const OrphansStayUnreaped&) = delete;
  OrphansStayUnreaped& operator=(const OrphansStayUnreaped&) = delete;
};

// A program that left a child behind is stopped: once the group holds nothing but ended, not yet
// reaped processes the stop is over (it does not sit out its grace period), and while a member
// still runs the caller's events keep coming.
TEST(ChildProcess, StopCountsEndedUnreapedMembersAsGoneAndKeepsEventsComing) {
  using clock = std::chrono::steady_clock;
  testing::ScratchDir dir;
  OrphansStayUnreaped orphans;
  ChildProcess child;
  ASSERT_TRUE(child.start(script("sleep 600 & echo $! > grandchild; exec sleep 600"), dir.path()));
  for (int i = 0; i < 500 && slurp(dir.file("grandchild")).empty(); ++i) usleep(10000);
  const std::string text = slurp(dir.file("grandchild"));
  ASSERT_FALSE(text.empty());
  const pid_t grandchild = std::stoi(text);
  int pumped = 0;
  const auto before = clock::now();
  child.stop(20000, [&] { ++pumped; });
  const auto waited = clock::now() - before;
  EXPECT_EQ(child.state(), ChildProcess::State::Signalled);
  EXPECT_LT(waited, std::chrono::seconds(10)) << "the stop waited for ended, unreaped processes";
  // The grandchild ended (a zombie of ours now): reap it.
  int status = 0;
  pid_t reaped = -1;
  do {
    reaped = ::waitpid(grandchild, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  EXPECT_EQ(reaped, grandchild);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);

  // A program that ignores SIGTERM: the grace period runs with the events coming.
  ChildProcess stubborn;
  ASSERT_TRUE(stubborn.start(script("trap '' TERM; while :; do sleep 0.05; done"), ""));
  usleep(100000);
  pumped = 0;
  stubborn.stop(400, [&] { ++pumped; });
  EXPECT_EQ(stubborn.signal(), SIGKILL);
  EXPECT_GE(pumped, 5) << "no events while the program was given time to end";
  while (::waitpid(-1, &status, WNOHANG) > 0) {
  }
}

}  // namespace
}  // namespace pyxtar
