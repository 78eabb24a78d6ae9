#include "platform/worker_pool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace pyxtar {
namespace {

constexpr int kMostThreads = 8;
constexpr std::chrono::microseconds kSpinTime{200};
constexpr int kPausingRounds = 256;  // a few microseconds

// One call's tasks: every thread takes the next index until none is left. A task that throws
// (memory that cannot be had) ends the handing out; the first such failure is kept for the caller,
// which throws it again once every thread has left the job.
struct Job {
  const std::function<void(int)>* task = nullptr;
  int count = 0;
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;  // written by the thread that set `failed` first

  void runTasks() {
    for (int i = next++; i < count; i = next++) {
      try {
        (*task)(i);
      } catch (...) {
        if (!failed.exchange(true)) failure = std::current_exception();
        next.store(count);
      }
    }
  }
  void throwFailure() {
    if (failure) std::rethrow_exception(failure);
  }
};

// A call offers its job to `helpers` workers through seats: a worker counts itself in the job
// (inJob_), then takes a seat; the caller, its own share done, takes away the seats left and
// waits until the workers counted in have left. No lock is taken on that way: a worker that has
// found no work for a while sleeps on the condition variables, and only then the lock is used.
class Pool {
 public:
  // Starts `helpers` workers unless a call is running.
  void start(int helpers) {
    if (busy_.exchange(true)) return;
    startWorkers(helpers);
    busy_.store(false);
  }

  void run(int count, int helpers, const std::function<void(int)>& task) {
    Job job;
    job.task = &task;
    job.count = count;
    // The pool serves one call at a time; any other call runs alone.
    if (busy_.exchange(true)) {
      job.runTasks();
      job.throwFailure();
      return;
    }
    helpers = std::min(helpers, startWorkers(helpers));
    if (helpers > 0) {
      job_.store(&job);
      seats_.store(helpers);
      // As many sleepers wake as there are seats: one more would find none and only spin.
      if (sleepers_.load() > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int wakes = std::min(helpers, sleepers_.load()); wakes > 0; --wakes) wake_.notify_one();
      }
    }
    job.runTasks();
    if (helpers > 0) {
      // No worker takes the job any more; those that took it finish their task and leave.
      seats_.store(0);
      spinWhile([this] { return inJob_.load() > 0; });
      if (inJob_.load() > 0) {
        std::unique_lock<std::mutex> lock(mutex_);
        left_.wait(lock, [this] { return inJob_.load() == 0; });
      }
      job_.store(nullptr);
    }
    busy_.store(false);
    job.throwFailure();
  }

 private:
  // Starts workers until `wanted` run; answers how many run (fewer when the system refuses more).
  int startWorkers(int wanted) {
    while (started_ < wanted) {
      pthread_attr_t attributes;
      if (pthread_attr_init(&attributes) != 0) break;
      pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
      pthread_t thread;
      const int failed = pthread_create(&thread, &attributes, &Pool::workerMain, this);
      pthread_attr_destroy(&attributes);
      if (failed) break;
      ++started_;
    }
    return started_;
  }

  static void* workerMain(void* self) {
    static_cast<Pool*>(self)->work();
    return nullptr;
  }

  // Work handed out in steps comes again soon: a thread looks for it a little while before it
  // sleeps, since waking a sleeping thread takes longer than many small tasks. After the first
  // rounds it offers its processor at each look: on a busy machine that processor may be what a
  // worker still holding a task of the step needs.
  template <typename Condition>
  static void spinWhile(const Condition& condition) {
    const auto until = std::chrono::steady_clock::now() + kSpinTime;
    for (int round = 1; condition(); ++round) {
      if (round < kPausingRounds) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        continue;
      }
      if (std::chrono::steady_clock::now() > until) return;
      sched_yield();
    }
  }

  void leaveJob() {
    if (inJob_.fetch_sub(1) == 1) {
      std::lock_guard<std::mutex> lock(mutex_);
      left_.notify_all();
    }
  }

  // True when this worker now has a seat in the current job.
  bool takeSeat() {
    if (seats_.load() == 0) return false;
    inJob_.fetch_add(1);
    for (int seats = seats_.load(); seats > 0;) {
      if (seats_.compare_exchange_weak(seats, seats - 1)) return true;
    }
    leaveJob();
    return false;
  }

  void work() {
    for (;;) {
      if (!takeSeat()) {
        spinWhile([this] { return seats_.load() == 0; });
        if (!takeSeat()) {
          std::unique_lock<std::mutex> lock(mutex_);
          sleepers_.fetch_add(1);
          wake_.wait(lock, [this] { return seats_.load() > 0; });
          sleepers_.fetch_sub(1);
          continue;
        }
      }
      job_.load()->runTasks();
      leaveJob();
    }
  }

  std::atomic<bool> busy_{false};
  int started_ = 0;  // touched by the caller holding busy_ only
  std::atomic<Job*> job_{nullptr};
  std::atomic<int> seats_{0};     // workers that may still join the job
  std::atomic<int> inJob_{0};     // workers counted in the job
  std::atomic<int> sleepers_{0};  // workers asleep or about to be (changed under mutex_)
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable left_;
};

// The workers live as long as the process (they are never joined: the process ends them). A child
// made by fork has none of its parent's threads, so it starts a pool of its own.
std::atomic<Pool*> gPool{nullptr};

void startAfreshInChild() { gPool.store(new Pool); }

Pool& pool() {
  static std::once_flag once;
  std::call_once(once, [] {
    gPool.store(new Pool);
    pthread_atfork(nullptr, nullptr, &startAfreshInChild);
  });
  return *gPool.load();
}

}  // namespace

int defaultWorkerCount() {
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware == 0 ? 1 : static_cast<int>(std::min<unsigned>(hardware, kMostThreads));
}

void startWorkers() {
  const int helpers = defaultWorkerCount() - 1;
  if (helpers > 0) pool().start(helpers);
}

void runOnWorkers(int count, int threads, const std::function<void(int)>& task) {
  if (count <= 0) return;
  const int helpers = std::min({threads, count, kMostThreads}) - 1;
  if (helpers <= 0) {
    for (int i = 0; i < count; ++i) task(i);
    return;
  }
  pool().run(count, helpers, task);
}

}  // namespace pyxtar
