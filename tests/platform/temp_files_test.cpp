/*
 * Tests for TempFile and the process's temporary directory: each test creates files with create()
 * and checks what the system shows of them through stat, readlink on /proc/self/fd and fcntl.
 * Covered are permission bits, close-on-exec, ownership across a move, positioned reads and
 * writes, and the error text after failures. The directory shared by the process's files is chosen
 * from TMPDIR; TmpdirOverride changes TMPDIR and calls resetTemporaryDirectory, so the next
 * create() makes a directory under the new value. Tests that need a separate process fork a child
 * and read its verdict from its exit status or a pipe.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/temp_files.h"

namespace pyxtar {
namespace {

// True only when stat succeeds; stat follows links, so a dangling link counts as absent.
bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// Points TMPDIR somewhere else for one test and puts everything back afterwards.
class TmpdirOverride {
 public:
  explicit TmpdirOverride(const std::string& value) {
    // Remembers whether TMPDIR was set at all, so the destructor can unset it rather than set it
    // to an empty value.
    if (const char* old = std::getenv("TMPDIR")) saved_ = old, hadValue_ = true;
    ::setenv("TMPDIR", value.c_str(), 1);
    // The next create() then picks a directory under the new TMPDIR instead of reusing the one
    // already made.
    resetTemporaryDirectory();
  }
  ~TmpdirOverride() {
    if (hadValue_) ::setenv("TMPDIR", saved_.c_str(), 1);
    else ::unsetenv("TMPDIR");
    // Reset again on the way out, so later tests get a directory under the restored TMPDIR and not
    // inside the overridden path.
    resetTemporaryDirectory();
  }

 private:
  std::string saved_;
  bool hadValue_ = false;
};

// Fifty paths go into a set, and any duplicate name would leave the set smaller than the vector.
// The mode checks mask with 0777 so that the file-type bits do not count.
TEST(TempFiles, FilesAreUniquePrivateAndInAPrivateDirectory) {
  std::vector<TempFile> files(50);
  std::set<std::string> paths;
  for (TempFile& f : files) {
    ASSERT_EQ(f.create("tmp"), 1) << f.errorText();
    paths.insert(f.path());
  }
  EXPECT_EQ(paths.size(), files.size());

  struct stat info {};
  ASSERT_EQ(::stat(files[0].path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string dir = temporaryDirectory();
  ASSERT_FALSE(dir.empty());
  // rfind with position 0 returns 0 only when the path starts with the directory followed by a
  // slash.
  EXPECT_EQ(files[0].path().rfind(dir + "/", 0), 0u);
  ASSERT_EQ(::stat(dir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(TempFiles, CloseOnExecIsSet) {
  // Files are not inherited by programs the process starts: find the descriptor in /proc/self/fd.
  TempFile f;
  ASSERT_EQ(f.create(), 1);
  bool found = false;
  // Descriptors 0 to 2 are the standard streams, so the scan starts at 3. The descriptor whose
  // link equals f.path() must carry FD_CLOEXEC.
  for (int fd = 3; fd < 1024 && !found; ++fd) {
    char link[4096];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    // readlink does not terminate its text, so one byte is kept for the terminator written below.
    const ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
    if (n <= 0) continue;
    link[n] = '\0';
    if (f.path() == link) {
      found = true;
      EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    }
  }
  EXPECT_TRUE(found);
}

TEST(TempFiles, OwnerRemovesItsFile) {
  std::string path;
  {
    TempFile f;
    ASSERT_EQ(f.create(), 1);
    path = f.path();
    EXPECT_TRUE(exists(path));
    // After the move, moved owns the file: it survives the move and goes only when moved leaves
    // scope at the closing brace.
    TempFile moved = std::move(f);
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(moved.path(), path);
    EXPECT_TRUE(exists(path));
  }
  EXPECT_FALSE(exists(path));
}

TEST(TempFiles, ReadWriteRoundTripWith64BitOffsets) {
  TempFile f;
  ASSERT_EQ(f.create(), 1);
  const std::vector<double> values{1.5, -2.25, 1e300, 0.0};
  // Offset 8 leaves a gap at the start, so the read passes only if readAt honours the offset.
  ASSERT_EQ(f.writeAt(8, values.data(), values.size() * sizeof(double)), 1) << f.errorText();
  std::vector<double> back(values.size());
  ASSERT_EQ(f.readAt(8, back.data(), back.size() * sizeof(double)), 1) << f.errorText();
  EXPECT_EQ(back, values);

  // Beyond 4 GB (a sparse file, nothing is really written in between).
  const std::int64_t far = (std::int64_t{1} << 32) + 24;
  const double marker = 42.0;
  // Checked only when the write succeeds, since a file system may refuse the offset. When it does
  // succeed, size() is the offset plus the 8 bytes of the double.
  if (f.writeAt(far, &marker, sizeof marker) == 1) {
    double read = 0;
    ASSERT_EQ(f.readAt(far, &read, sizeof read), 1) << f.errorText();
    EXPECT_EQ(read, marker);
    EXPECT_EQ(f.size(), far + 8);
  }

  // After truncate, an 8-byte read at offset 0 fails with the end-of-file text, and a negative
  // offset fails as well.
  ASSERT_EQ(f.truncate(), 1);
  EXPECT_EQ(f.size(), 0);
  double none = 0;
  EXPECT_EQ(f.readAt(0, &none, sizeof none), 0);
  EXPECT_NE(f.errorText().find("Unexpected end of the temporary file"), std::string::npos);
  EXPECT_EQ(f.readAt(-8, &none, sizeof none), 0);
}

TEST(TempFiles, UnusableDirectoryIsReported) {
  // A path below a regular file can never be a directory, also for root.
  TempFile plain;
  ASSERT_EQ(plain.create(), 1);
  // plain was created under the old directory before the override; the new TMPDIR lies below its
  // regular file.
  TmpdirOverride env(plain.path() + "/sub");
  TempFile f;
  EXPECT_EQ(f.create(), 0);
  EXPECT_FALSE(f.isOpen());
  EXPECT_NE(f.errorText().find("Cannot create the temporary directory in " + plain.path() + "/sub"),
            std::string::npos)
      << f.errorText();
}

TEST(TempFiles, UnwritableDirectoryIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  TempFile holder;
  ASSERT_EQ(holder.create(), 1);
  // holder's create() makes sure the process directory exists first. Mode 0500 lets the owner
  // enter the directory but not add entries, so create() fails with the system's Permission denied
  // text.
  const std::string dir = temporaryDirectory() + "/readonly";
  ASSERT_EQ(::mkdir(dir.c_str(), 0500), 0);
  {
    TmpdirOverride env(dir);
    TempFile f;
    EXPECT_EQ(f.create(), 0);
    EXPECT_NE(f.errorText().find("Permission denied"), std::string::npos) << f.errorText();
  }
  ::rmdir(dir.c_str());
}

TEST(TempFiles, WriteFailureIsReportedNotIgnored) {
  // A file size limit stands in for a full disk: the write must fail with a message.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    bool ok = false;
    {
      TempFile f;
      if (f.create() != 1) std::exit(2);
      // The limit is set after create(), so only the write meets it: 1 MiB exceeds 64 KiB. SIGXFSZ
      // is ignored above, so the write returns an error instead of ending the child.
      rlimit limit{65536, 65536};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      std::vector<char> block(1 << 20, 'x');
      ok = f.writeAt(0, block.data(), block.size()) == 0 &&
           f.errorText().find("Error writing the temporary file") != std::string::npos;
    }
    // Exit code 2 means create failed, 1 means the failure went unreported, and 0 means success;
    // std::exit runs the exit clean-up.
    std::exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(TempFiles, DirectoryIsRemovedAtNormalExitAndChildrenKeepTheirOwn) {
  TempFile parentFile;
  ASSERT_EQ(parentFile.create(), 1);
  const std::string parentDir = temporaryDirectory();
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    static TempFile childFile;  // still open at exit: the exit clean-up removes it with the directory
    if (childFile.create() != 1) ::_exit(2);
    const std::string dir = temporaryDirectory();
    if (::write(pipeFds[1], dir.data(), dir.size()) != static_cast<ssize_t>(dir.size())) ::_exit(3);
    ::close(pipeFds[1]);
    std::exit(0);
  }
  ::close(pipeFds[1]);
  // The loop ends at end of file, which needs every write end closed: the parent's just above and
  // the child's when it exits.
  std::string childDir;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) childDir.append(buffer, n);
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_FALSE(childDir.empty());
  // The child got its own directory, and its normal exit removed only that one: the parent's
  // directory and file remain.
  EXPECT_NE(childDir, parentDir);
  EXPECT_FALSE(exists(childDir));
  EXPECT_TRUE(exists(parentDir));
  EXPECT_TRUE(exists(parentFile.path()));
}

// A process that ends without its exit handlers leaves its directory behind; the next process
// to make a directory removes it, and only it.
TEST(TempFiles, DirectoriesOfEndedProcessesAreRemovedOthersKept) {
  TempFile scratchFile;
  ASSERT_EQ(scratchFile.create(), 1);
  const std::string base = temporaryDirectory() + "/base";
  ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
  const std::string elsewhere = temporaryDirectory() + "/elsewhere";
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  std::ofstream(elsewhere + "/keep") << "x";

  // A process that has ended: a child, reaped.
  std::fflush(nullptr);
  // A forked child that has exited and been reaped gives a process id known to have ended.
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  const std::string d = std::to_string(dead);
  // This name has the pyxtar-<pid>-<suffix> form with an ended pid, and it holds a file, so
  // removing it means removing its contents too.
  const std::string abandoned = base + "/pyxtar-" + d + "-abcdef";
  ASSERT_EQ(::mkdir(abandoned.c_str(), 0700), 0);
  std::ofstream(abandoned + "/sample_lines_1") << "data";
  const std::string alive = base + "/pyxtar-1-abcdef";  // process 1 never ends
  const std::string oldStyle = base + "/pyxtar-abcdef";
  const std::string notOurs = base + "/pyxtar-" + d + "-x";  // not a name we make
  for (const std::string& dir : {alive, oldStyle, notOurs}) ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  // A link named like an abandoned directory points at elsewhere: the link must stay, and so must
  // elsewhere/keep.
  const std::string link = base + "/pyxtar-" + d + "-linked";
  ASSERT_EQ(::symlink(elsewhere.c_str(), link.c_str()), 0);

  {
    // This create() runs the sweep of base and makes the new directory, named with this process's
    // id.
    TmpdirOverride env(base);
    TempFile f;
    ASSERT_EQ(f.create(), 1) << f.errorText();
    EXPECT_EQ(temporaryDirectory().rfind(base + "/pyxtar-" + std::to_string(::getpid()) + "-", 0), 0u)
        << temporaryDirectory();
  }
  EXPECT_FALSE(exists(abandoned));
  for (const std::string& kept : {alive, oldStyle, notOurs, link, elsewhere + "/keep"}) {
    EXPECT_TRUE(exists(kept)) << kept;
  }
  ::unlink(link.c_str());
  ::unlink((elsewhere + "/keep").c_str());
  // base comes last because rmdir removes only empty directories.
  for (const std::string& dir : {alive, oldStyle, notOurs, elsewhere, base}) ::rmdir(dir.c_str());
}

}  // namespace
}  // namespace pyxtar
