// Saves of a study that cannot get their memory, wherever it runs out: the project file (Save and
// Save As) and the post-processor file. Every allocation of the save fails in turn, the k-th
// alone (those after it are served) and the k-th with all after it (memory is gone): each is a
// failed save that says memory ran out; the file saved over keeps its bytes, no temporary file
// stays beside it, and the study keeps its project file and its content. Before the saves caught
// the failure it left them (the program ended).

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "study/configuration.h"
#include "study_fixture.h"
#include "tests/support/failing_allocations.h"

namespace pyxtar {
namespace {

using testing::PickedAllocationFailures;
using testing::readFile;
using testing::writeFile;

std::size_t countOf(const std::string& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

class SaveMemoryTest : public testing::StudyTest {
 protected:
  void SetUp() override {
    StudyTest::SetUp();
    // The definition without a sample: the sample's own text is failed in turn by the tests of
    // the sample files.
    prep_ = testing::makePrep(40, file("study.sam"));
    project_.setPrep(prep_);
    ASSERT_EQ(project_.save(file("study.psc")), 1) << project_.getErrorText();
    writeFile(file("other.psc"), "another project\n");
    writeFile(file("study.spc"), "another post-processor file\n");
  }

  std::string studyText() {
    std::ostringstream text;
    project_.write(text);
    return text.str();
  }

  PrepConfiguration prep_;
  ModelLink model_;
  Configuration project_;
};

TEST_F(SaveMemoryTest, EveryAllocationOfASaveCanFailAndTheStudyAndFileStay) {
  // What the save said (judged once the allocations are served again).
  std::string error, warning;
  bool outOfMemory = false;
  const std::string other = file("other.psc"), postProcessorFile = file("study.spc");
  struct Case {
    const char* what;
    std::string target;
    std::function<bool()> save;
    std::function<std::string()> memoryText;  // the text of a save that ran out of memory
    std::string expected;                     // that text
  };
  const Case cases[] = {
      {"Save", file("study.psc"), [&] { return project_.save() == 1; },
       [&] { return project_.saveRanOutOfMemory() ? project_.getErrorText() : "memory did not run out"; },
       "Not enough memory to save the project file\n" + file("study.psc")},
      {"Save As", file("other.psc"), [&] { return project_.save(other) == 1; },
       [&] { return project_.saveRanOutOfMemory() ? project_.getErrorText() : "memory did not run out"; },
       "Not enough memory to save the project file\n" + file("other.psc")},
      {"post-processor file", file("study.spc"),
       [&] {
         return saveAnalysisFile(postProcessorFile, prep_, model_, project_.getSpop(), error, warning,
                                 &outOfMemory) == 1;
       },
       [&] { return outOfMemory ? error : "memory did not run out"; },
       "Not enough memory to save " + file("study.spc")},
  };
  for (const Case& c : cases) {
    for (const bool andAfter : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (andAfter ? ", every allocation from the k-th" : ", the k-th allocation"));
      const std::string study = studyText();
      const std::string before = readFile(c.target);
      bool done = false;
      for (long k = 1; k < 20000 && !done; ++k) {
        SCOPED_TRACE(k);
        const std::size_t entries = countOf(dir_.path()), descriptors = countOf("/proc/self/fd");
        bool saved = false;
        long failed = 0;
        {
          PickedAllocationFailures failing({.nth = k, .andAfter = andAfter});
          saved = c.save();
          failed = failing.failed();
        }
        done = failed == 0;
        EXPECT_EQ(saved, done);
        if (!done) {
          // Without any memory from the start, not even the text can be had.
          const std::string text = c.memoryText();
          EXPECT_TRUE(text == c.expected || (andAfter && k == 1 && text.empty())) << text;
          EXPECT_TRUE(readFile(c.target) == before) << "the file keeps its bytes";
          EXPECT_EQ(project_.getFileName(), file("study.psc"));
          EXPECT_TRUE(studyText() == study) << "the study is as it was";
        }
        EXPECT_EQ(countOf(dir_.path()), entries) << "no temporary file may be left behind";
        EXPECT_EQ(countOf("/proc/self/fd"), descriptors);
      }
      EXPECT_TRUE(done);
      // Saved once done: the project file is the one saved to; the next sweep starts from study.psc.
      if (c.target != postProcessorFile) {
        EXPECT_EQ(project_.getFileName(), c.target);
        ASSERT_EQ(project_.save(file("study.psc")), 1);
      }
    }
  }
}

}  // namespace
}  // namespace pyxtar
