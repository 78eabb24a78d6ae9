// The text of a sample is formatted in pieces on several threads while the pieces before are
// written. A piece whose text cannot get its memory, on any thread, fails the save of the sample
// as any failed save: every thread has ended, the program goes on, the file is as it was.

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/safe_save.h"
#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/prep_configuration.h"
#include "prep/sample_values.h"
#include "prep/sampling_method.h"
#include "prep/selected_samples.h"
#include "tests/platform/test_dir.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/memory_budget.h"

namespace pyxtar {
namespace {

std::size_t entriesIn(const std::string& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

std::size_t countOf(const char* folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// 100,000 runs of 3 factors, in memory or in the temporary files, by run or by factor: several
// pieces a round on 4 threads, and several rounds. Each large allocation of the save (the text of
// a piece, the lines read from the files, the save's buffer) fails in turn, alone and with all
// after it.
TEST(SampleWriteMemory, APieceWithoutMemoryOnAnyThreadFailsTheSaveAndEndsEveryThread) {
  using testing::PickedAllocationFailures;
  struct Storage {
    const char* what;
    std::int64_t budget;
  };
  const Storage storages[] = {{"in memory", SampleValues::kDefaultMemoryBudget}, {"in the files", 0}};
  SampleValues::setWorkerThreads(4);
  for (const Storage& storage : storages) {
    for (const int ordering : {kOrderingByRun, kOrderingByFactor}) {
      testing::ScopedMemoryBudget budget(storage.budget);
      SampleValues samples(3);
      const double row[3] = {0.125, 1.0 / 3.0, 7e-300};
      for (int line = 0; line < 100000; ++line) ASSERT_EQ(samples.appendLine(row), 1);
      ASSERT_EQ(samples.setOrdering(ordering), 1);
      std::ostringstream whole;
      ASSERT_EQ(samples.write(whole), 1);
      for (const bool andAfter : {false, true}) {
        SCOPED_TRACE(std::string(storage.what) + (ordering == kOrderingByRun ? ", by run" : ", by factor") +
                     (andAfter ? ", every allocation from the k-th" : ", the k-th allocation"));
        testing::ScratchDir dir;
        const std::string path = dir.file("study.sam");
        { std::ofstream(path) << "old\n"; }
        bool done = false;
        for (long k = 1; k < 200 && !done; ++k) {
          SCOPED_TRACE(k);
          const std::size_t threads = countOf("/proc/self/task"), descriptors = countOf("/proc/self/fd");
          std::string error, warning;
          bool saved = false, outOfMemory = false;
          long failed = 0;
          {
            PickedAllocationFailures failing({.nth = k, .andAfter = andAfter, .anyThread = true, .minBytes = 1 << 16});
            saved = saveFileSafely(
                path, [&](std::ostream& out) { return samples.write(out) == 1; }, error, warning, &outOfMemory);
            failed = failing.failed();
          }
          done = failed == 0;
          EXPECT_EQ(saved, done) << error;
          EXPECT_EQ(outOfMemory, !done);
          EXPECT_TRUE(slurp(path) == (done ? whole.str() : "old\n"));
          EXPECT_EQ(entriesIn(dir.path()), 1u);
          EXPECT_EQ(countOf("/proc/self/task"), threads) << "every thread has ended";
          EXPECT_EQ(countOf("/proc/self/fd"), descriptors);
        }
        EXPECT_TRUE(done);
      }
    }
  }
  SampleValues::setWorkerThreads(0);
}

// The sample files a user saves: the study's sample (saveSampleFile) and the rows chosen in a plot
// (saveSelectedSamples), of a small study. Every allocation fails in turn, alone and with all after
// it: each is a failed save that says memory ran out, the file as it was, nothing beside it, until
// the save is done.
TEST(SampleWriteMemory, EveryAllocationOfASampleFileSaveCanFail) {
  using testing::PickedAllocationFailures;
  PrepConfiguration prep;
  for (int i = 1; i <= 2; ++i) {
    auto factor = createFactor("Uniform");
    factor->setName("x" + std::to_string(i));
    ASSERT_EQ(prep.getFactors().addFactor(std::move(factor)), 1);
  }
  auto method = createSamplingMethod(kRandomSampling);
  method->setExecutions(40);
  method->setSeed(3);
  prep.setSamplingMethod(method.get());
  ASSERT_EQ(prep.prepareGeneration(), 1) << prep.getErrorText();
  for (int step = 1, percent = 0; percent < 100; ++step) {
    percent = prep.generateStep(step);
    ASSERT_GE(percent, 0) << prep.getErrorText();
  }
  const std::vector<int> rows = {3, 1, 4, 15, 9, 26};
  // What the save said (its outcome is the one to judge), read once the allocations are served.
  std::string error, warning;
  bool outOfMemory = false;
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> save;
    std::function<std::string()> memoryText;  // the text of a save that ran out of memory
    std::string expected;                     // that text, before the path
  };
  const Case cases[] = {
      {"the study's sample", [&](const std::string& path) { return prep.saveSampleFile(path) == 1; },
       [&] { return prep.getErrorText(); }, "Not enough memory to save the sample file\n"},
      {"chosen rows",
       [&](const std::string& path) {
         return saveSelectedSamples(prep, rows, path, error, warning, &outOfMemory) == 1;
       },
       [&] { return outOfMemory ? error : "memory did not run out"; }, "Not enough memory to save "},
  };
  for (const Case& c : cases) {
    for (const bool andAfter : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (andAfter ? ", every allocation from the k-th" : ", the k-th allocation"));
      testing::ScratchDir dir;
      const std::string path = dir.file("study.sam");
      { std::ofstream(path) << "old\n"; }
      bool done = false;
      for (long k = 1; k < 3000 && !done; ++k) {
        SCOPED_TRACE(k);
        const std::size_t descriptors = countOf("/proc/self/fd");
        bool saved = false;
        long failed = 0;
        {
          PickedAllocationFailures failing({.nth = k, .andAfter = andAfter});
          saved = c.save(path);
          failed = failing.failed();
        }
        done = failed == 0;
        EXPECT_EQ(saved, done);
        if (!done) {
          EXPECT_EQ(c.memoryText(), c.expected + path);
          EXPECT_EQ(slurp(path), "old\n");
        }
        EXPECT_EQ(entriesIn(dir.path()), 1u);
        EXPECT_EQ(countOf("/proc/self/fd"), descriptors);
      }
      EXPECT_TRUE(done);
    }
  }
}

}  // namespace
}  // namespace pyxtar
