#include "platform/termination_signals.h"

#include "platform/temp_files.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <thread>
#include <unistd.h>

namespace pyxtar {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// What the signal handler touches: lock-free atomics and file descriptors only.
std::atomic<int> notifyEnd{-1};
std::atomic<int> wakeEnd{-1};
std::atomic<int> lastSignal{SIGTERM};
std::atomic<long long> received{0};

struct Watchdog {
  std::mutex mutex;
  std::condition_variable answeredChanged;
  long long answered = 0;  // signals taken up by the event loop
  std::chrono::milliseconds grace{5000};
  int wakePipe[2] = {-1, -1};
  std::thread thread;
};

Watchdog& watchdog() {
  static Watchdog* instance = new Watchdog;  // used by the watchdog thread up to the very end
  return *instance;
}

extern "C" void onTerminationSignal(int signal) {
  const int savedErrno = errno;
  lastSignal.store(signal);
  received.fetch_add(1);
  const char byte = 1;
  for (int fd : {notifyEnd.load(), wakeEnd.load()}) {
    if (fd >= 0) {
      ssize_t written = ::write(fd, &byte, 1);
      (void)written;
    }
  }
  errno = savedErrno;
}

[[noreturn]] void endNow(int signal) {
  removeTemporaryDirectories();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::kill(::getpid(), signal);
  ::_exit(128 + signal);
}

void watch(Watchdog& w) {
  while (true) {
    char byte = 0;
    const ssize_t n = ::read(w.wakePipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == 0) return;  // closed, or told to stop
    const long long upTo = received.load();
    std::unique_lock<std::mutex> lock(w.mutex);
    if (!w.answeredChanged.wait_for(lock, w.grace, [&] { return w.answered >= upTo; }))
      endNow(lastSignal.load());
  }
}

}  // namespace

int installTerminationSignals(int notifyFd, std::chrono::milliseconds grace) {
  Watchdog& w = watchdog();
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    w.grace = grace;
  }
  notifyEnd.store(notifyFd);
  if (!w.thread.joinable()) {
    if (::pipe2(w.wakePipe, O_CLOEXEC) != 0) return 0;
    // The watchdog runs with the signals blocked, so that they reach the other threads.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    for (int signal : kSignals) sigaddset(&blocked, signal);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    w.thread = std::thread(watch, std::ref(w));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    wakeEnd.store(w.wakePipe[1]);
  }
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kSignals) sigaction(signal, &action, nullptr);
  return 1;
}

void terminationAnswered() {
  Watchdog& w = watchdog();
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    w.answered = received.load();
  }
  w.answeredChanged.notify_all();
}

void uninstallTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaction(signal, &action, nullptr);
  notifyEnd.store(-1);
  Watchdog& w = watchdog();
  if (w.thread.joinable()) {
    wakeEnd.store(-1);
    const char stop = 0;
    ssize_t written = ::write(w.wakePipe[1], &stop, 1);
    (void)written;
    w.thread.join();
    ::close(w.wakePipe[0]);
    ::close(w.wakePipe[1]);
    w.wakePipe[0] = w.wakePipe[1] = -1;
  }
  std::lock_guard<std::mutex> lock(w.mutex);
  w.answered = received.load();
}

}  // namespace pyxtar
