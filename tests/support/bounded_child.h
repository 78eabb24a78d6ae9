#pragma once
// Runs a piece of test code in a child process with limits on its memory, the bytes it may write
// to files and its time, so that a reader given a hostile file shows "fails cleanly and cheaply"
// instead of taking the test program down with it.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace pyxtar::testing {

struct ChildLimits {
  rlim_t memoryBytes = rlim_t{1} << 30;  // address space (not applied under AddressSanitizer)
  rlim_t fileBytes = rlim_t{64} << 20;   // largest file the child may write
  unsigned seconds = 20;                 // CPU time
};

// The child's exit code (the body's answer, 0..255; 3 when an exception escaped it), or 1000 + the signal that ended it (SIGXFSZ
// when it wrote too much, SIGXCPU or SIGKILL when it ran too long, SIGABRT/SIGSEGV when it broke).
inline int runBoundedChild(const std::function<int()>& body, ChildLimits limits = {}) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
    rlimit memory{limits.memoryBytes, limits.memoryBytes};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    rlimit files{limits.fileBytes, limits.fileBytes};
    ::setrlimit(RLIMIT_FSIZE, &files);
    rlimit cpu{limits.seconds, limits.seconds + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
    ::alarm(limits.seconds * 3);
    int answer = 3;  // an exception escaped the body
    try {
      answer = body();
    } catch (...) {
    }
    ::_exit(answer & 0xff);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return -1;
}

}  // namespace pyxtar::testing
