#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/worker_pool.h"

namespace pyxtar {
namespace {

// Runs `count` tasks on `threads` threads; every task counts its own runs.
std::vector<int> runsOfEachTask(int count, int threads) {
  std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
  runOnWorkers(count, threads, [&](int i) { runs[static_cast<std::size_t>(i)].fetch_add(1); });
  std::vector<int> result;
  for (const auto& r : runs) result.push_back(r.load());
  return result;
}

TEST(WorkerPool, EveryTaskRunsOnce) {
  struct Case {
    int count;
    int threads;
  };
  for (const Case c : {Case{0, 8}, Case{1, 8}, Case{5, 1}, Case{7, 3}, Case{8, 8}, Case{1000, 8}, Case{3, 20},
                       Case{100, 0}, Case{100, -2}}) {
    SCOPED_TRACE(::testing::Message() << c.count << " tasks on " << c.threads << " threads");
    for (int repeat = 0; repeat < 50; ++repeat) {
      const std::vector<int> runs = runsOfEachTask(c.count, c.threads);
      for (int r : runs) ASSERT_EQ(r, 1);
    }
  }
}

// Two tasks that each wait until both have started: they end only if they run side by side. A
// pool that runs them one after the other makes the first wait out its guard.
bool tasksRunSideBySide() {
  std::atomic<int> started{0};
  std::atomic<bool> together{true};
  runOnWorkers(2, 2, [&](int) {
    started.fetch_add(1);
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (started.load() < 2) {
      if (std::chrono::steady_clock::now() > guard) {
        together.store(false);
        return;
      }
      std::this_thread::yield();
    }
  });
  return together.load();
}

TEST(WorkerPool, TasksRunSideBySideAlsoInAForkedChild) {
  ASSERT_TRUE(tasksRunSideBySide());
  // A child made by fork has none of the parent's threads: the pool starts its own there.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(tasksRunSideBySide() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(tasksRunSideBySide());
}

// A task that cannot get its memory (std::bad_alloc) on a worker or on the calling thread: the
// call throws it on the calling thread once the tasks taken have ended, and the pool serves the
// next call side by side as before. Before, a worker's throw ended the process. In a child
// process, so that such an end is a failure here and not the end of the tests.
TEST(WorkerPool, AnAllocationFailureOfATaskReachesTheCaller) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int answer = 0;
    for (int round = 0; round < 20 && answer == 0; ++round) {
      // Both tasks wait until both have started (so one runs on a worker), then both throw.
      std::atomic<int> started{0};
      bool thrown = false;
      try {
        runOnWorkers(2, 2, [&](int) {
          started.fetch_add(1);
          const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (started.load() < 2 && std::chrono::steady_clock::now() < guard) std::this_thread::yield();
          throw std::bad_alloc();
        });
      } catch (const std::bad_alloc&) {
        thrown = true;
      }
      if (!thrown) answer = 1;
      // One task of many throws: the tasks not yet taken are not run.
      std::atomic<int> ran{0};
      thrown = false;
      try {
        runOnWorkers(1000, 8, [&](int i) {
          if (i == 10) throw std::bad_alloc();
          ran.fetch_add(1);
        });
      } catch (const std::bad_alloc&) {
        thrown = true;
      }
      if (!thrown || ran.load() >= 1000) answer = 2;
      if (!tasksRunSideBySide()) answer = 3;
      for (int r : runsOfEachTask(100, 8))
        if (r != 1) answer = 4;
    }
    ::_exit(answer);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

int threadCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// A program starts its workers at its start: they run before any work is handed out, and the
// first work runs side by side on them. (In a forked child: a process whose pool has no thread.)
TEST(WorkerPool, StartedWorkersRunBeforeTheFirstWork) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (threadCount() != 1) ::_exit(2);
    startWorkers();
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (threadCount() < defaultWorkerCount() && std::chrono::steady_clock::now() < guard)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (threadCount() != defaultWorkerCount()) ::_exit(3);
    startWorkers();  // a second start starts none
    if (threadCount() != defaultWorkerCount()) ::_exit(4);
    if (defaultWorkerCount() > 1 && !tasksRunSideBySide()) ::_exit(5);
    ::_exit(threadCount() == defaultWorkerCount() ? 0 : 6);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: threads before the start, 3: workers not started, 4: a second start "
                                        "started more, 5: the first work did not run side by side, 6: more threads";
}

TEST(WorkerPool, CallsFromTasksAndFromOtherThreadsComplete) {
  // A task hands out work of its own: it runs on the task's thread.
  std::vector<std::atomic<int>> inner(64);
  runOnWorkers(8, 8, [&](int outer) {
    runOnWorkers(8, 8, [&](int i) { inner[static_cast<std::size_t>(outer * 8 + i)].fetch_add(1); });
  });
  for (const auto& r : inner) EXPECT_EQ(r.load(), 1);

  // Several threads hand out work at once.
  std::vector<std::thread> callers;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 6; ++t) {
    callers.emplace_back([&wrong] {
      for (int repeat = 0; repeat < 200; ++repeat) {
        for (int r : runsOfEachTask(37, 8))
          if (r != 1) wrong.fetch_add(1);
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(wrong.load(), 0);
}

// What the process's other threads (the workers: this test program starts no other threads that
// outlive a test) have done so far: the times they went to sleep (voluntary context switches) and
// the processor time they used, from the kernel's accounts of each thread.
struct WorkerActivity {
  long long sleeps = 0;
  long long cpuNanoseconds = 0;
};

WorkerActivity workerActivity() {
  WorkerActivity activity;
  const std::string self = std::to_string(::syscall(SYS_gettid));
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) activity.sleeps += std::stoll(line.substr(24));
    std::ifstream schedstat(task.path() / "schedstat");
    long long onProcessor = 0;
    if (schedstat >> onProcessor) activity.cpuNanoseconds += onProcessor;
  }
  return activity;
}

TEST(WorkerPool, AtRestTheWorkersSleepAndACallWakesOnlyTheWorkersItSeats) {
  // Every worker started and gone to sleep.
  runOnWorkers(1000, 8, [](int) {});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  // At rest: no worker wakes, none uses the processor.
  const WorkerActivity before = workerActivity();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const WorkerActivity rested = workerActivity();
  EXPECT_EQ(rested.sleeps - before.sleeps, 0);
  EXPECT_EQ(rested.cpuNanoseconds - before.cpuNanoseconds, 0);

  // Calls of two tasks on up to 8 threads seat one worker each: one worker wakes (and goes to
  // sleep again), not all of them. The workers get the time to fall asleep between the calls.
  constexpr int kCalls = 100;
  std::atomic<int> runs{0};
  const WorkerActivity start = workerActivity();
  for (int call = 0; call < kCalls; ++call) {
    runOnWorkers(2, 8, [&](int) { runs.fetch_add(1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const WorkerActivity end = workerActivity();
  EXPECT_EQ(runs.load(), 2 * kCalls);
  // One sleep per call, with room for a worker that met a lock held by another thread.
  EXPECT_LE(end.sleeps - start.sleeps, 2 * kCalls);
}

}  // namespace
}  // namespace pyxtar
