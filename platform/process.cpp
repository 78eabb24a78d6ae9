#include "platform/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace pyxtar {

ChildProcess::~ChildProcess() {
  if (state_ == State::Running) stop(500);
}

void ChildProcess::setError(int code) {
  errorCode_ = code;
  errorText_ = std::strerror(code);
}

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& workingDirectory) {
  if (state_ == State::Running) {
    setError(EBUSY);
    return false;
  }
  state_ = State::NotStarted;
  exitCode_ = signal_ = errorCode_ = 0;
  errorText_.clear();
  if (argv.empty() || argv[0].empty()) {
    setError(ENOENT);
    return false;
  }

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  // Nothing of ours beyond the standard streams reaches the model program.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_setpgroup(&attr, 0);
  // The child starts with default signal handling, whatever we did to ours.
  sigset_t defaults, none;
  sigemptyset(&none);
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    setError(rc);
    return false;
  }
  pid_ = pid;
  state_ = State::Running;
  return true;
}

void ChildProcess::record(int status) {
  if (WIFEXITED(status)) {
    state_ = State::Exited;
    exitCode_ = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    state_ = State::Signalled;
    signal_ = WTERMSIG(status);
  }
}

ChildProcess::State ChildProcess::poll() {
  if (state_ != State::Running) return state_;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return state_;
  if (r < 0) {
    setError(errno);
    state_ = State::Lost;
    return state_;
  }
  record(status);
  return state_;
}

ChildProcess::State ChildProcess::wait(int timeoutMs) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  auto pause = std::chrono::microseconds(200);
  while (poll() == State::Running) {
    if (timeoutMs >= 0 && clock::now() >= deadline) break;
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(20)) pause *= 2;
  }
  return state_;
}

ChildProcess::State ChildProcess::waitPumping(const std::function<bool()>& pump, int pumpMs) {
  while (poll() == State::Running) {
    if (pump && !pump()) {
      stop();
      break;
    }
    wait(pumpMs);
  }
  return state_;
}

namespace {

// Whether a process of group `group` is still running. A member that has ended but is not yet
// reaped (a zombie: its parent, or the init process that took it over, has not collected it) is
// gone: it holds nothing and takes no signal. Without /proc, any member counts.
bool groupRunning(pid_t group) {
  if (::kill(-group, 0) != 0) return false;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return true;
  bool running = false;
  bool sawAny = false;
  while (dirent* entry = ::readdir(proc)) {
    const char* name = entry->d_name;
    if (*name < '0' || *name > '9') continue;
    sawAny = true;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", name);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buffer[512];
    const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (got <= 0) continue;
    buffer[got] = '\0';
    // "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses.
    const char* close = std::strrchr(buffer, ')');
    if (close == nullptr) continue;
    char state = 0;
    long parent = 0, processGroup = 0;
    if (std::sscanf(close + 1, " %c %ld %ld", &state, &parent, &processGroup) != 3) continue;
    if (processGroup == group && state != 'Z' && state != 'X' && state != 'x') {
      running = true;
      break;
    }
  }
  ::closedir(proc);
  return running || !sawAny;
}

}  // namespace

void ChildProcess::stop(int graceMs, const std::function<void()>& pump) {
  if (pid_ <= 0) return;  // never started
  // The group outlives its leader when the program left children behind: they are stopped too.
  if (poll() != State::Running && !groupRunning(pid_)) return;
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::milliseconds(graceMs < 0 ? 0 : graceMs);
  ::kill(-pid_, SIGTERM);
  if (state_ == State::Running) ::kill(pid_, SIGTERM);
  // The leader is reaped as soon as it ends; what is left of the group gets the rest of the grace
  // period, then SIGKILL (a process group id is not reused while the group has members). The
  // caller's events keep coming meanwhile.
  auto pause = std::chrono::microseconds(200);
  auto lastPump = clock::now();
  while (clock::now() < deadline) {
    const bool leaderRunning = poll() == State::Running;
    if (!leaderRunning && !groupRunning(pid_)) break;
    if (pump && clock::now() - lastPump >= std::chrono::milliseconds(20)) {
      pump();
      lastPump = clock::now();
    }
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(10)) pause *= 2;
  }
  ::kill(-pid_, SIGKILL);
  if (state_ == State::Running) {
    ::kill(pid_, SIGKILL);
    wait(-1);
  }
}

std::string ChildProcess::describeEnd() const {
  switch (state_) {
    case State::Exited:
      return "exit code " + std::to_string(exitCode_);
    case State::Signalled:
      return "killed by signal " + std::to_string(signal_) + " (" + strsignal(signal_) + ")";
    case State::Running:
      return "still running";
    case State::Lost:
      return "status lost: " + errorText_;
    case State::NotStarted:
      break;
  }
  return errorText_.empty() ? "not started" : "not started: " + errorText_;
}

}  // namespace pyxtar
