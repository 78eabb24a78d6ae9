/*
 * Counts SIGTERM, SIGINT and SIGHUP in a handler that only touches atomics and posts a semaphore,
 * and a watchdog thread turns each wake-up into a call of notify. The watchdog then waits up to
 * grace for terminationAnswered to raise the answered count to what it saw. If that does not
 * happen, it removes the temporary directories and ends the process with the signal's default
 * action. installTerminationSignals makes the semaphore once and starts the thread.
 * ignoreTerminationSignals and uninstallTerminationSignals change the actions, then stop and join
 * the thread, which a later install can start again.
 */
#include "platform/termination_signals.h"

#include "platform/temp_files.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

namespace pyxtar {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// What the signal handler touches: lock-free atomics and the semaphore (sem_post may be called
// from a handler).
std::atomic<int> lastSignal{SIGTERM};
// Compared with Watchdog::answered to tell which signals are not yet taken up.
std::atomic<long long> received{0};
// Stays false until sem_init succeeds, so a handler that runs earlier never posts an uninitialised
// semaphore.
std::atomic<bool> wakeReady{false};
sem_t wake;

struct Watchdog {
  std::mutex mutex;
  std::condition_variable changed;  // an answer came, or the watchdog is to stop
  long long answered = 0;           // signals taken up by the event loop
  bool stopping = false;
  std::chrono::milliseconds grace{5000};
  std::function<void()> notify;
  bool running = false;
  pthread_t thread{};
};

Watchdog& watchdog() {
  static Watchdog* instance = new Watchdog;  // used by the watchdog thread up to the very end
  return *instance;
}

extern "C" void onTerminationSignal(int signal) {
  // errno is saved because sem_post may change it under the code the signal interrupted.
  const int savedErrno = errno;
  lastSignal.store(signal);
  received.fetch_add(1);
  if (wakeReady.load()) sem_post(&wake);
  errno = savedErrno;
}

[[noreturn]] void endNow(int signal) {
  removeTemporaryDirectories();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  // The default action is put back and the signal unblocked in this thread, which runs with it
  // blocked, so that kill ends the process as the signal would.
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  // Should kill return, _exit ends the process with 128 + signal, which is 143 for SIGTERM.
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::kill(::getpid(), signal);
  ::_exit(128 + signal);
}

void watch(Watchdog& w) {
  while (true) {
    // A sem_wait interrupted by a signal is retried.
    while (sem_wait(&wake) != 0 && errno == EINTR) {
    }
    while (sem_trywait(&wake) == 0) {  // one look takes up every signal so far
    }
    long long upTo = 0;
    std::function<void()> notify;
    {
      std::lock_guard<std::mutex> lock(w.mutex);
      if (w.stopping) return;
      upTo = received.load();
      // Nothing new since the last answer, for instance signals the event loop already took up by
      // polling.
      if (w.answered >= upTo) continue;
      notify = w.notify;
    }
    // notify runs outside the lock, so a notify that calls terminationAnswered at once does not
    // block on it.
    if (notify) notify();
    std::unique_lock<std::mutex> lock(w.mutex);
    // wait_for returns false only when grace passed with neither an answer nor a stop.
    if (!w.changed.wait_for(lock, w.grace, [&] { return w.stopping || w.answered >= upTo; }))
      endNow(lastSignal.load());
    if (w.stopping) return;
  }
}

void* watchdogMain(void*) {
  watch(watchdog());
  return nullptr;
}

void setActions(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // SA_RESTART makes interrupted system calls restart instead of failing with EINTR.
  action.sa_flags = handler == onTerminationSignal ? SA_RESTART : 0;
  for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

// The watchdog learns at once that it is to stop (also while it waits for an answer), then ends.
void stopWatchdog() {
  Watchdog& w = watchdog();
  bool running = false;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    // answered is raised first, so a watchdog waiting for an answer finds its predicate true.
    w.answered = received.load();
    w.stopping = true;
    running = w.running;
  }
  w.changed.notify_all();
  if (running) {
    // The post wakes a watchdog blocked in sem_wait, which then sees stopping and returns.
    sem_post(&wake);
    pthread_join(w.thread, nullptr);
  }
  std::lock_guard<std::mutex> lock(w.mutex);
  // Reset so that a later install starts a fresh watchdog, with no signal left pending.
  w.running = false;
  w.stopping = false;
  w.answered = received.load();
}

}  // namespace

int installTerminationSignals(std::function<void()> notify, std::chrono::milliseconds grace,
                              std::string* error) {
  Watchdog& w = watchdog();
  int started = 1;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    w.grace = grace;
    w.notify = std::move(notify);
    if (!wakeReady.load()) {
      if (sem_init(&wake, 0, 0) != 0) {
        started = 0;
        if (error != nullptr) *error = std::string("no semaphore: ") + std::strerror(errno);
      } else {
        wakeReady.store(true);
      }
    }
    if (started && !w.running) {
      // The watchdog runs with the signals blocked, so that they reach the other threads.
      sigset_t blocked, previous;
      sigemptyset(&blocked);
      for (int signal : kSignals) sigaddset(&blocked, signal);
      // The new thread inherits this mask; the caller's previous mask is put back right after
      // creation.
      pthread_sigmask(SIG_BLOCK, &blocked, &previous);
      const int failed = pthread_create(&w.thread, nullptr, &watchdogMain, nullptr);
      pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      if (failed != 0) {
        started = 0;
        if (error != nullptr) *error = std::string("no watchdog thread: ") + std::strerror(failed);
      } else {
        w.running = true;
      }
    }
  }
  // Installed even when the watchdog did not start, so signals are still counted.
  setActions(onTerminationSignal);
  return started;
}

long long terminationSignalsReceived() { return received.load(); }

void terminationAnswered() {
  Watchdog& w = watchdog();
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    w.answered = received.load();
  }
  w.changed.notify_all();
}

void ignoreTerminationSignals() {
  // The actions change first, so a signal that arrives while the watchdog stops no longer reaches
  // the counting handler.
  setActions(SIG_IGN);
  stopWatchdog();
}

void uninstallTerminationSignals() {
  setActions(SIG_DFL);
  stopWatchdog();
}

void failWritesPastTheFileSizeLimit() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG, which writeAt reports through
  // fail.
  sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace pyxtar
