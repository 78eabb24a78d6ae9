/*
 * Gives each process one private directory, made with mkdtemp under the first non-empty TMPDIR or
 * TEMP or else /tmp, and creates the TempFile files inside it. A single registry, used under its
 * mutex, holds the current directory, the process that made it, the directories made so far and
 * the file counter. currentDirectoryLocked makes the directory on first use. Before that it
 * sweeps, once, the directories of our processes that have died, and it registers the exit handler
 * the first time. Because the registry remembers its owner, a forked child starts afresh and
 * neither reuses nor removes the parent's directories. TempFile owns one descriptor and one path:
 * create, writeAt, readAt and truncate return 0 on failure, size returns -1, and each leaves its
 * message in errorText.
 */
#include "platform/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace pyxtar {

namespace {

struct DirectoryRegistry {
  std::mutex mutex;
  std::string current;        // the directory new files go to, "" until made
  // Compared with getpid(), so that state inherited through fork is recognised as the parent's.
  pid_t owner = 0;            // the process that made `current`
  // Directories still to remove at exit; resetTemporaryDirectory drops one only after rmdir
  // removed it.
  std::vector<std::string> made;  // every directory this process made
  bool exitHandlerSet = false;
  // True once this process has swept the base for abandoned directories; cleared on fork and on
  // reset.
  bool abandonedSwept = false;
  // Numbers the file names; it is raised under the mutex, so two files of one process never try
  // the same name.
  unsigned long long counter = 0;
};

DirectoryRegistry& registry() {
  // Never destroyed: files of static objects may still be removed after other statics are gone.
  static DirectoryRegistry* r = new DirectoryRegistry;
  return *r;
}

// Removes what is left in a directory of ours (only our own files live there) and the directory.
void removeDirectory(const std::string& dir) {
  // Only one level is emptied: unlink fails on a subdirectory, and rmdir then fails on the
  // non-empty directory; all failures are ignored.
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      ::unlink((dir + "/" + name).c_str());
    }
    closedir(d);
  }
  ::rmdir(dir.c_str());
}

void removeDirectoriesAtExit() {
  DirectoryRegistry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.owner != getpid()) return;  // a forked child leaves its parent's directories alone
  for (const std::string& dir : r.made) removeDirectory(dir);
  // Cleared so that a file made after removeTemporaryDirectories gets a new directory.
  r.made.clear();
  r.current.clear();
}

std::string systemError(int error) { return std::strerror(error); }

// The process that made a directory named "pyxtar-<pid>-XXXXXX", or 0 for any other name.
pid_t ownerOf(const std::string& name) {
  static const std::string prefix = "pyxtar-";
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  // Example: "pyxtar-4242-a1b2c3" has its second dash at 11 and is 18 = 11 + 7 characters long
  // (the dash plus six mkdtemp characters), so it gives 4242.
  const std::size_t dash = name.find('-', prefix.size());
  // The pid part must have 1 to 10 characters and be followed by exactly a dash and six
  // characters.
  if (dash == std::string::npos || dash == prefix.size() || dash > prefix.size() + 10 ||
      name.size() != dash + 7) {
    return 0;
  }
  long long pid = 0;
  for (std::size_t i = prefix.size(); i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  // Ten digits can exceed pid_t, and such a number gives 0 rather than a wrapped pid.
  return pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporary directories a process of ours left behind when it ended without its exit
// handlers (killed, aborted): ours by name and owner, their process gone.
void removeAbandonedDirectories(const std::string& base) {
  DIR* d = opendir(base.c_str());
  if (!d) return;
  std::vector<std::string> abandoned;
  while (dirent* entry = readdir(d)) {
    const std::string name = entry->d_name;
    const pid_t pid = ownerOf(name);
    // Our own pid is skipped, since a directory carrying it may be this process's current one.
    if (pid <= 0 || pid == getpid()) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // alive (or not ours to ask)
    struct stat st {};
    const std::string path = base + "/" + name;
    // lstat does not follow a symbolic link with a matching name; only real directories of the
    // current user are taken.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
    abandoned.push_back(path);
  }
  closedir(d);
  // Removal waits until the listing is closed, so the directory being read is not changed under
  // readdir.
  for (const std::string& path : abandoned) removeDirectory(path);
}

std::string baseDirectory() {
  // An empty variable counts as unset.
  for (const char* variable : {"TMPDIR", "TEMP"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return "/tmp";
}

// Needs the registry lock.
std::string currentDirectoryLocked(DirectoryRegistry& r, std::string* errorText) {
  const pid_t self = getpid();
  // Reused only when this very process made it.
  if (!r.current.empty() && r.owner == self) return r.current;
  if (r.owner != self) {
    // First use, or a forked child: the child makes a directory of its own.
    r.made.clear();
    r.current.clear();
    r.owner = self;
    r.abandonedSwept = false;
  }
  // Trailing slashes are dropped, so "/tmp/" becomes "/tmp", while a lone "/" is kept.
  std::string base = baseDirectory();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (!r.abandonedSwept) {
    r.abandonedSwept = true;
    removeAbandonedDirectories(base);
  }
  // The name carries our process id, so that a later process can tell a directory left behind.
  std::string pattern = base + "/pyxtar-" + std::to_string(self) + "-XXXXXX";
  // mkdtemp rewrites the XXXXXX in place and so needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) {
    if (errorText) {
      *errorText = "Cannot create the temporary directory in " + base + ": " + systemError(errno);
    }
    // current stays empty, so the next call tries again.
    return "";
  }
  r.current = buffer.data();
  r.made.push_back(r.current);
  if (!r.exitHandlerSet) {
    // Registered once; a forked child inherits the registration, and removeDirectoriesAtExit tells
    // it apart by owner.
    std::atexit(removeDirectoriesAtExit);
    r.exitHandlerSet = true;
  }
  return r.current;
}

}  // namespace

std::string temporaryDirectory(std::string* errorText) {
  DirectoryRegistry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return currentDirectoryLocked(r, errorText);
}

void resetTemporaryDirectory() {
  DirectoryRegistry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.abandonedSwept = false;  // the next directory may be made under another base
  if (r.current.empty()) return;
  // rmdir succeeds only on an empty directory; one still holding files stays in made and is
  // removed at exit.
  if (::rmdir(r.current.c_str()) == 0) {
    for (auto it = r.made.begin(); it != r.made.end(); ++it) {
      if (*it == r.current) {
        r.made.erase(it);
        break;
      }
    }
  }
  r.current.clear();
}

void removeTemporaryDirectories() { removeDirectoriesAtExit(); }

TempFile::~TempFile() { remove(); }

TempFile::TempFile(TempFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      errorText_(std::move(other.errorText_)) {
  // A moved-from string need not be empty; clearing it keeps other's destructor from unlinking the
  // file now held here.
  other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    remove();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    other.path_.clear();
    errorText_ = std::move(other.errorText_);
  }
  return *this;
}

int TempFile::fail(const std::string& what, int error) {
  errorText_ = what + " " + path_ + ": " + systemError(error);
  // Returns 0, so callers can write return fail(...).
  return 0;
}

int TempFile::create(const std::string& prefix) {
  remove();
  // A '/' would put the file outside the directory and a '\0' would cut the name short, so both
  // become '_'.
  std::string safePrefix = prefix;
  for (char& c : safePrefix) {
    if (c == '/' || c == '\0') c = '_';
  }
  DirectoryRegistry& r = registry();
  // The lock is held through the open loop, so the directory and the counter stay consistent
  // between threads.
  std::lock_guard<std::mutex> lock(r.mutex);
  std::string dir = currentDirectoryLocked(r, &errorText_);
  if (dir.empty()) return 0;
  int lastError = 0;
  // Only EEXIST leads to another try, with the next counter value; any other error ends the loop
  // at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate =
        dir + "/" + safePrefix + std::to_string(getpid()) + "_" + std::to_string(++r.counter) + ".data";
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      fd_ = fd;
      path_ = candidate;
      return 1;
    }
    lastError = errno;
    if (lastError != EEXIST) break;
  }
  errorText_ = "Cannot create a temporary file in " + dir + ": " + systemError(lastError);
  return 0;
}

void TempFile::remove() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!path_.empty()) {
    ::unlink(path_.c_str());
    path_.clear();
  }
}

namespace {
bool offsetFits(std::int64_t offset, std::size_t bytes) {
  // With limit L, offset L-10 and 20 bytes fail because L-10 > L-20; written this way, offset +
  // bytes is never computed and cannot overflow.
  if (offset < 0) return false;
  const auto limit = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  return bytes <= limit && static_cast<std::uint64_t>(offset) <= limit - bytes;
}
}  // namespace

int TempFile::writeAt(std::int64_t offset, const void* data, std::size_t bytes) {
  if (fd_ < 0) return fail("Error writing the temporary file", EBADF);
  if (!offsetFits(offset, bytes)) return fail("Error writing the temporary file", EOVERFLOW);
  const char* p = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < bytes) {
    // pwrite may write less than asked, so the loop goes on at offset + done.
    const ssize_t n = ::pwrite(fd_, p + done, bytes - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("Error writing the temporary file", errno);
    }
    // A write of 0 bytes would make the loop spin forever, so it is reported as a full disk.
    if (n == 0) return fail("Error writing the temporary file", ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return 1;
}

int TempFile::readAt(std::int64_t offset, void* data, std::size_t bytes) {
  if (fd_ < 0) return fail("Error reading the temporary file", EBADF);
  if (!offsetFits(offset, bytes)) return fail("Error reading the temporary file", EOVERFLOW);
  char* p = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::pread(fd_, p + done, bytes - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("Error reading the temporary file", errno);
    }
    // End of file before all the bytes arrived is a failure, not a short success.
    if (n == 0) {
      errorText_ = "Unexpected end of the temporary file " + path_;
      return 0;
    }
    done += static_cast<std::size_t>(n);
  }
  return 1;
}

int TempFile::truncate() {
  if (fd_ < 0) return fail("Error emptying the temporary file", EBADF);
  // Retried while a signal interrupts it.
  while (::ftruncate(fd_, 0) != 0) {
    if (errno != EINTR) return fail("Error emptying the temporary file", errno);
  }
  return 1;
}

std::int64_t TempFile::size() {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
    fail("Error reading the temporary file", fd_ < 0 ? EBADF : errno);
    return -1;
  }
  return static_cast<std::int64_t>(info.st_size);
}

}  // namespace pyxtar
