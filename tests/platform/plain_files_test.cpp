/*
 * Checks that the plain-file helpers tell a regular file, or a link to one, from FIFOs, devices,
 * /proc entries, directories and missing paths without opening the special ones. It also checks
 * that the write probe leaves an existing file as it is and removes a file it had to make, and
 * that saveFileSafely refuses a special target without calling its writer. Each test builds its
 * fixtures in its own ScratchDir.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include "platform/plain_files.h"
#include "platform/safe_save.h"
#include "test_dir.h"

namespace pyxtar {
namespace {

TEST(PlainFiles, SpecialFilesAreToldFromPlainOnesWithoutOpeningThem) {
  testing::ScratchDir dir;
  const std::string plain = dir.file("data.sam"), fifo = dir.file("pipe.sam");
  std::ofstream(plain) << "1 2 3\n";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ::symlink(fifo.c_str(), dir.file("link-to-pipe").c_str());
  ::symlink(plain.c_str(), dir.file("link-to-data").c_str());

  // special and plain are not opposites: a directory, a missing path and the empty path are
  // neither.
  struct Case {
    std::string path;
    bool special;
    bool plain;
  };
  const Case cases[] = {
      {plain, false, true},
      {dir.file("link-to-data"), false, true},
      {dir.path(), false, false},
      {dir.file("missing.sam"), false, false},
      {"", false, false},
      {fifo, true, false},  // opening it would wait for a writer
      {dir.file("link-to-pipe"), true, false},
      {"/dev/null", true, false},
      {"/dev/zero", true, false},  // endless
      {"/proc/kmsg", true, false},  // a plain file to stat, whose reads block
      {"/proc/self/status", true, false},
      {"/proc", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(isSpecialFile(c.path), c.special);
    EXPECT_EQ(isPlainFile(c.path), c.plain);
    // If the FIFO or a link to it were opened here, the open would wait for a writer and the test
    // would hang.
    PlainFileStream in = openPlainFile(c.path);
    EXPECT_EQ(static_cast<bool>(in), c.plain);
    EXPECT_EQ(canReadPlainFile(c.path), c.plain);
  }
  // Reading the file back shows that the stream from openPlainFile works with std::getline.
  PlainFileStream in = openPlainFile(plain);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "1 2 3");
}

// The check before a save: an existing plain file is left as it is, a missing one is made and
// removed again (and reported as missing), anything else is refused without waiting on it.
TEST(PlainFiles, WritingIsProbedWithoutWaitingOrChangingTheFile) {
  testing::ScratchDir dir;
  const std::string plain = dir.file("study.psc"), fifo = dir.file("pipe.psc");
  std::ofstream(plain) << "kept\n";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ::symlink(fifo.c_str(), dir.file("link-to-pipe").c_str());
  struct Case {
    std::string path;
    bool writable;
    bool created;
  };
  const Case cases[] = {
      {plain, true, false},          {dir.file("new.psc"), true, true},
      {fifo, false, false},          {dir.file("link-to-pipe"), false, false},
      {dir.path(), false, false},    {"/dev/null", false, false},
      {dir.file("no/such/dir.psc"), false, false}, {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Starts as the opposite of the expected value, so the check below fails unless the probe sets
    // the flag in every case.
    bool created = !c.created;
    EXPECT_EQ(probePlainFileForWriting(c.path, &created), c.writable);
    EXPECT_EQ(created, c.created);
  }
  // After all the probes, the existing file still holds its text, the file made for new.psc is
  // gone, and the FIFO is still a FIFO.
  std::ifstream in(plain);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "kept");
  EXPECT_FALSE(std::filesystem::exists(dir.file("new.psc")));
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(PlainFiles, SaveRefusesToReplaceASpecialFile) {
  testing::ScratchDir dir;
  // The FIFO goes first and the link last, so the device node, when it is made, sits at index 1,
  // which the size check at the end relies on.
  std::vector<std::string> targets = {dir.file("pipe.psc")};
  ASSERT_EQ(::mkfifo(targets[0].c_str(), 0600), 0);
  // A device node of our own (the null device), where the system lets us make one.
  if (::mknod(dir.file("null.psc").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
    targets.push_back(dir.file("null.psc"));
  ::symlink(targets[0].c_str(), dir.file("link.psc").c_str());
  // The link points at the FIFO, so it must be refused like its target.
  targets.push_back(dir.file("link.psc"));
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    std::string error, warning;
    // Stays false only if the writer lambda is never called.
    bool wrote = false;
    EXPECT_FALSE(saveFileSafely(
        target, [&](std::ostream& out) { wrote = true; out << "x\n"; return true; }, error, warning));
    EXPECT_FALSE(wrote);
    EXPECT_NE(error.find("Cannot write " + target), std::string::npos) << error;
  }
  struct stat st {};
  ASSERT_EQ(::stat(targets[0].c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is still there";
  if (targets.size() == 3) {
    ASSERT_EQ(::stat(targets[1].c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device node is still there";
  }
}

}  // namespace
}  // namespace pyxtar
