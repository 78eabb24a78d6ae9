#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <cerrno>
#include <csignal>
#include <new>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/safe_save.h"
#include "test_dir.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/refusing_disk.h"

namespace pyxtar {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::size_t entriesIn(const std::string& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(SafeSave, WritesNewFileAndReplacesOldOne) {
  testing::ScratchDir dir;
  const auto path = dir.file("study.psc");
  std::string error, warning;
  ASSERT_TRUE(saveFileSafely(path, [](std::ostream& out) { out << "first " << 0.5 << "\n"; return true; }, error, warning));
  EXPECT_EQ(slurp(path), "first 0.5\n");
  ASSERT_TRUE(saveFileSafely(path, [](std::ostream& out) { out << "second\n"; return true; }, error, warning));
  EXPECT_EQ(slurp(path), "second\n");
  EXPECT_EQ(entriesIn(dir.path()), 1u) << "no temporary file may be left behind";
}

TEST(SafeSave, AbandonedWriteKeepsPreviousFile) {
  testing::ScratchDir dir;
  const auto path = dir.file("keep.sam");
  { std::ofstream(path) << "precious\n"; }
  std::string error, warning;
  EXPECT_FALSE(saveFileSafely(path, [](std::ostream& out) { out << "half"; return false; }, error, warning));
  EXPECT_EQ(slurp(path), "precious\n");
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(entriesIn(dir.path()), 1u);
}

// Content far larger than any buffer, given in pieces of every size (single characters, short
// texts, blocks of megabytes), arrives whole and in order; a disk that fills up half way (here a
// file-size limit) fails the save, the previous file stays and no temporary file is left.
TEST(SafeSave, LargeContentInPiecesOfEverySizeArrivesWholeOrNotAtAll) {
  testing::ScratchDir dir;
  const auto path = dir.file("big.sam");
  std::string expected;
  const auto write = [&expected](std::ostream& out) {
    expected.clear();
    for (int block = 0; block < 24; ++block) {
      const std::string large(static_cast<std::size_t>(block % 3 == 0 ? 3 << 20 : 700000), static_cast<char>('a' + block));
      out.write(large.data(), static_cast<std::streamsize>(large.size()));
      expected += large;
      for (int i = 0; i < 1000; ++i) {
        out.put(static_cast<char>('0' + i % 10));
        out << "\t" << i << '\n';
        expected += static_cast<char>('0' + i % 10);
        expected += "\t" + std::to_string(i) + "\n";
      }
    }
    return true;
  };
  std::string error, warning;
  ASSERT_TRUE(saveFileSafely(path, write, error, warning)) << error;
  EXPECT_GT(expected.size(), 32u << 20);
  EXPECT_TRUE(slurp(path) == expected);
  EXPECT_EQ(entriesIn(dir.path()), 1u);

  const std::string before = slurp(path);
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = previous;
  limit.rlim_cur = 20u << 20;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const bool saved = saveFileSafely(path, write, error, warning);
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, handler);
  EXPECT_FALSE(saved);
  EXPECT_NE(error.find("Cannot write " + path), std::string::npos) << error;
  EXPECT_TRUE(slurp(path) == before);
  EXPECT_EQ(entriesIn(dir.path()), 1u);
}

// A save larger than the stream's buffer meets the failure while its writer is still at work (the
// writer then sees a failed stream and gives up): the message is the system's reason all the same,
// as for a save that fits in the buffer.
TEST(SafeSave, AFailureWhileTheWriterIsAtWorkSaysTheSystemsReason) {
  const std::size_t sizes[] = {8000, 1048270, 1056669, 3u << 20};
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    testing::ScratchDir dir;
    const auto path = dir.file("big.sam");
    { std::ofstream(path) << "old\n"; }
    // Written in lines, each checked as the program's writers do.
    const auto write = [size](std::ostream& out) {
      const std::string line(99, '7');
      for (std::size_t done = 0; done < size && out; done += 100) out << line << '\n';
      return static_cast<bool>(out);
    };
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous;
    limit.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::string error, warning;
    const bool saved = saveFileSafely(path, write, error, warning);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, handler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, "Cannot write " + path + ": File too large");
    EXPECT_EQ(slurp(path), "old\n");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
  }
}

TEST(SafeSave, UnwritableDirectoryIsReportedAndNothingChanges) {
  if (::geteuid() == 0) GTEST_SKIP() << "root can write into read-only directories";
  testing::ScratchDir dir;
  const auto path = dir.file("x.fac");
  { std::ofstream(path) << "old\n"; }
  ::chmod(dir.path().c_str(), 0500);
  std::string error, warning;
  EXPECT_FALSE(saveFileSafely(path, [](std::ostream& out) { out << "new\n"; return true; }, error, warning));
  ::chmod(dir.path().c_str(), 0700);
  EXPECT_NE(error.find(dir.path()), std::string::npos) << error;
  EXPECT_EQ(slurp(path), "old\n");
}

TEST(SafeSave, MissingDirectoryIsReported) {
  testing::ScratchDir dir;
  std::string error, warning;
  EXPECT_FALSE(saveFileSafely(dir.file("no/such/dir/f.txt"), [](std::ostream& out) { out << "x"; return true; }, error, warning));
  EXPECT_NE(error.find("no/such/dir"), std::string::npos) << error;
}

TEST(SafeSave, KeepsPermissionsOfReplacedFile) {
  testing::ScratchDir dir;
  const auto path = dir.file("mode.txt");
  { std::ofstream(path) << "a"; }
  ::chmod(path.c_str(), 0640);
  std::string error, warning;
  ASSERT_TRUE(saveFileSafely(path, [](std::ostream& out) { out << "b"; return true; }, error, warning));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// A save through a symbolic link (relative, absolute, a chain, dangling) writes the link's final
// target; the links stay links.
TEST(SafeSave, SavingThroughSymbolicLinksWritesTheirTarget) {
  testing::ScratchDir dir;
  std::filesystem::create_directory(dir.file("data"));
  const std::string target = dir.file("data/study.psc");
  { std::ofstream(target) << "old\n"; }
  struct Case {
    const char* what;
    std::string link;
    std::string pointsTo;
  };
  const Case cases[] = {
      {"relative link", dir.file("relative.psc"), "data/study.psc"},
      {"absolute link", dir.file("absolute.psc"), target},
      {"link to a link", dir.file("chain.psc"), "relative.psc"},
  };
  for (const Case& c : cases) {
    std::filesystem::create_symlink(c.pointsTo, c.link);
    std::string error, warning;
    ASSERT_TRUE(saveFileSafely(c.link, [&](std::ostream& out) { out << c.what << "\n"; return true; }, error, warning))
        << c.what << ": " << error;
    EXPECT_TRUE(std::filesystem::is_symlink(c.link)) << c.what;
    EXPECT_EQ(slurp(target), std::string(c.what) + "\n") << c.what;
  }
  const std::string dangling = dir.file("dangling.psc");
  std::filesystem::create_symlink("data/new.psc", dangling);
  std::string error, warning;
  ASSERT_TRUE(saveFileSafely(dangling, [](std::ostream& out) { out << "made\n"; return true; }, error, warning));
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
  EXPECT_EQ(slurp(dir.file("data/new.psc")), "made\n");
  EXPECT_EQ(entriesIn(dir.file("data")), 2u) << "no temporary file may be left behind";
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// The process's descriptors open on something in `dir`.
std::size_t descriptorsInto(const std::string& dir) {
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
    if (!ec && target.rfind(dir + "/", 0) == 0) ++n;
  }
  return n;
}

using testing::RefusingDisk;

// A flush the disk refuses (a device error, a full disk or quota, a size limit met only when the
// data are written out) fails the save: the old file stays, the temporary file goes and the
// message says why. A file system that keeps no such record (EINVAL) saves as before. A folder
// whose flush fails after the rename holds the new file: the save is done, with the warning that a
// power cut may lose it (what is on the disk and what the caller holds agree).
TEST(SafeSave, AFlushTheDiskRefusesFailsTheSave) {
  struct Case {
    const char* what;
    int fileError, folderError;
    bool saved;  // the target holds the new content
    std::string reason;  // the error of a failed save, the warning of one done
  };
  const Case cases[] = {
      {"device error", EIO, 0, false, "Input/output error"},
      {"full disk", ENOSPC, 0, false, "No space left on device"},
      {"quota", EDQUOT, 0, false, "Disk quota exceeded"},
      {"size limit", EFBIG, 0, false, "File too large"},
      {"no flush kept", EINVAL, EINVAL, true, ""},
      {"folder refused", 0, EIO, true, "the disk did not take its folder (Input/output error)"},
      {"folder refused, disk full", 0, ENOSPC, true,
       "the disk did not take its folder (No space left on device)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchDir dir;
    const auto path = dir.file("study.psc");
    { std::ofstream(path) << "old\n"; }
    std::string error, warning;
    bool saved = false;
    {
      RefusingDisk disk(c.fileError, c.folderError);
      saved = saveFileSafely(path, [](std::ostream& out) { out << "new\n"; return true; }, error, warning);
    }
    EXPECT_EQ(saved, c.saved);
    if (!c.saved) {
      EXPECT_EQ(error, "Cannot write " + path + ": " + c.reason);
      EXPECT_EQ(warning, "");
    } else if (c.reason.empty()) {
      EXPECT_EQ(warning, "");
    } else {
      EXPECT_EQ(warning, "The file " + path + " is written, but " + c.reason +
                             ": a power cut may lose it");
    }
    EXPECT_EQ(slurp(path), c.saved ? "new\n" : "old\n");
    EXPECT_EQ(entriesIn(dir.path()), 1u) << "no temporary file may be left behind";
    EXPECT_EQ(descriptorsInto(dir.path()), 0u);
  }
}

// The descriptors the process holds.
std::size_t openDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A save that cannot get its memory is a failed save: it says so, the old file keeps its bytes, no
// temporary file stays beside it and no descriptor stays open; the caller is told that memory ran
// out. Here the writer runs out: before it writes, half way through (past what the stream
// buffers, so that part of it is on the disk), once all is written; and a container asked for more
// than it can hold.
TEST(SafeSave, AWriterThatRunsOutOfMemoryFailsTheSaveAndLeavesNothingBehind) {
  const auto writeThenFail = [](std::size_t bytes, auto failure) {
    return [bytes, failure](std::ostream& out) -> bool {
      const std::string block(bytes, 'n');
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      throw failure;
    };
  };
  struct Case {
    const char* what;
    std::function<bool(std::ostream&)> write;
  };
  const Case cases[] = {
      {"at its start", writeThenFail(0, std::bad_alloc())},
      {"midway", writeThenFail(std::size_t{3} << 20, std::bad_alloc())},
      {"after writing", [](std::ostream& out) -> bool {
         out << "new\n";
         if (out) throw std::bad_alloc();
         return true;
       }},
      {"a container's length", writeThenFail(std::size_t{5} << 10, std::length_error("vector"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchDir dir;
    const auto path = dir.file("study.psc");
    { std::ofstream(path) << "old\n"; }
    const std::size_t descriptors = openDescriptors();
    std::string error = "before", warning = "before";
    bool outOfMemory = false;
    EXPECT_FALSE(saveFileSafely(path, c.write, error, warning, &outOfMemory));
    EXPECT_TRUE(outOfMemory);
    EXPECT_EQ(error, "Not enough memory to save " + path);
    EXPECT_EQ(warning, "");
    EXPECT_EQ(slurp(path), "old\n");
    EXPECT_EQ(entriesIn(dir.path()), 1u) << "no temporary file may be left behind";
    EXPECT_EQ(openDescriptors(), descriptors);
  }
  // A save that fails for another reason does not say that memory ran out.
  testing::ScratchDir dir;
  std::string error, warning;
  bool outOfMemory = true;
  EXPECT_FALSE(saveFileSafely(dir.file("study.psc"), [](std::ostream&) { return false; }, error, warning, &outOfMemory));
  EXPECT_FALSE(outOfMemory);
}

// Every allocation a save makes, its own and its writer's, fails in turn: the k-th alone (the
// allocations after it are served), and the k-th with all after it (memory is gone). Each is a
// failed save as above, until k is past the save's last allocation and the save is done. Among
// them is the allocation right after the temporary file is made, which left the file and its
// descriptor behind.
TEST(SafeSave, EveryAllocationOfASaveCanFailAndLeavesTheOldFile) {
  using testing::PickedAllocationFailures;
  const auto write = [](std::ostream& out) {
    for (int i = 0; i < 3; ++i) out << std::string("line ") + std::to_string(i) << ' ' << 0.25 * i << '\n';
    return static_cast<bool>(out);
  };
  const std::string expected = "line 0 0\nline 1 0.25\nline 2 0.5\n";
  for (const bool andAfter : {false, true}) {
    testing::ScratchDir dir;
    const auto path = dir.file("study.psc");
    { std::ofstream(path) << "old\n"; }
    bool done = false;
    for (long k = 1; k < 1000 && !done; ++k) {
      SCOPED_TRACE(std::string(andAfter ? "from the allocation " : "the allocation ") + std::to_string(k));
      const std::size_t descriptors = openDescriptors();
      std::string error, warning;
      bool outOfMemory = false, saved = false;
      long failed = 0;
      {
        PickedAllocationFailures failing({.nth = k, .andAfter = andAfter});
        saved = saveFileSafely(path, write, error, warning, &outOfMemory);
        failed = failing.failed();
      }
      done = failed == 0;
      if (done) {
        EXPECT_TRUE(saved) << error;
        EXPECT_GT(k, 3) << "a save allocates";
        EXPECT_EQ(slurp(path), expected);
      } else {
        EXPECT_FALSE(saved);
        EXPECT_TRUE(outOfMemory);
        // Without any memory from the start, not even the text can be had: the caller is told all
        // the same.
        EXPECT_EQ(error, andAfter && k == 1 ? "" : "Not enough memory to save " + path);
        EXPECT_EQ(warning, "");
        EXPECT_EQ(slurp(path), "old\n");
      }
      EXPECT_EQ(entriesIn(dir.path()), 1u) << "no temporary file may be left behind";
      EXPECT_EQ(openDescriptors(), descriptors);
    }
    EXPECT_TRUE(done);
  }
}

}  // namespace
}  // namespace pyxtar
