#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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

}  // namespace
}  // namespace pyxtar
