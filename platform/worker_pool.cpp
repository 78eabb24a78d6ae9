#include "platform/worker_pool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pyxtar {
namespace {

constexpr int kMostThreads = 8;
constexpr std::chrono::microseconds kSpinTime{200};

// One call's tasks: every thread takes the next index until none is left.
struct Job {
  const std::function<void(int)>* task = nullptr;
  int count = 0;
  std::atomic<int> next{0};

  void runTasks() {
    for (int i = next++; i < count; i = next++) (*task)(i);
  }
};

class Pool {
 public:
  void run(int count, int helpers, const std::function<void(int)>& task) {
    Job job;
    job.task = &task;
    job.count = count;
    // The pool serves one call at a time; any other call runs alone.
    if (busy_.exchange(true)) {
      job.runTasks();
      return;
    }
    helpers = std::min(helpers, startWorkers(helpers));
    if (helpers > 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = &job;
      seats_.store(helpers);
    }
    for (int i = 0; i < helpers; ++i) wake_.notify_one();
    job.runTasks();
    if (helpers > 0) {
      // No worker takes the job any more; those that took it finish their task and leave.
      std::unique_lock<std::mutex> lock(mutex_);
      seats_.store(0);
      job_ = nullptr;
      if (inJob_.load() > 0) {
        lock.unlock();
        spinWhile([this] { return inJob_.load() > 0; });
        lock.lock();
      }
      left_.wait(lock, [this] { return inJob_.load() == 0; });
    }
    busy_.store(false);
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
  // sleeps, since waking a sleeping thread takes longer than many small tasks.
  template <typename Condition>
  static void spinWhile(const Condition& condition) {
    const auto until = std::chrono::steady_clock::now() + kSpinTime;
    for (int round = 1; condition(); ++round) {
      if (round % 64 == 0 && std::chrono::steady_clock::now() > until) return;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }

  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (seats_.load() == 0) {
        lock.unlock();
        spinWhile([this] { return seats_.load() == 0; });
        lock.lock();
      }
      wake_.wait(lock, [this] { return seats_.load() > 0; });
      seats_.fetch_sub(1);
      inJob_.fetch_add(1);
      Job* job = job_;
      lock.unlock();
      job->runTasks();
      lock.lock();
      if (inJob_.fetch_sub(1) == 1) left_.notify_all();
    }
  }

  std::atomic<bool> busy_{false};
  int started_ = 0;  // touched by the caller holding busy_ only
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable left_;
  Job* job_ = nullptr;
  std::atomic<int> seats_{0};  // workers that may still join the job (changed under mutex_)
  std::atomic<int> inJob_{0};  // workers running tasks of the job (changed under mutex_)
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
