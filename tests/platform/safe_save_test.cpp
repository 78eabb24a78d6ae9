#include <filesystem>
#include <fstream>
#include <sstream>
#include <cerrno>
#include <csignal>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/safe_save.h"
#include "test_dir.h"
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

// A writer that throws (out of memory while it builds its text) leaves neither the temporary file
// nor its descriptor; the old file stays.
TEST(SafeSave, AWriterThatThrowsLeavesNothingBehind) {
  testing::ScratchDir dir;
  const auto path = dir.file("study.psc");
  { std::ofstream(path) << "old\n"; }
  std::string error, warning;
  EXPECT_THROW(saveFileSafely(
                   path,
                   [](std::ostream& out) -> bool {
                     out << "half of it\n";
                     throw std::bad_alloc();
                   },
                   error, warning),
               std::bad_alloc);
  EXPECT_EQ(slurp(path), "old\n");
  EXPECT_EQ(entriesIn(dir.path()), 1u);
  EXPECT_EQ(descriptorsInto(dir.path()), 0u);
}

}  // namespace
}  // namespace pyxtar
