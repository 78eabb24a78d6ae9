#include "platform/plain_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace pyxtar {
namespace {

// File systems whose entries the kernel makes up on reading (their sizes mean nothing and reads
// may block): proc, sysfs, debugfs, tracefs, securityfs, configfs, cgroup, cgroup2, pstore,
// efivarfs, bpf.
bool isPseudoFileSystem(const struct statfs& info) {
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0x9fa0UL:      // proc
    case 0x62656572UL:  // sysfs
    case 0x64626720UL:  // debugfs
    case 0x74726163UL:  // tracefs
    case 0x73636673UL:  // securityfs
    case 0x62656570UL:  // configfs
    case 0x27e0ebUL:    // cgroup
    case 0x63677270UL:  // cgroup2
    case 0x6165676cUL:  // pstore
    case 0xde5e81e4UL:  // efivarfs
    case 0xcafe4a11UL:  // bpf
      return true;
    default:
      return false;
  }
}

bool onPseudoFileSystem(const std::string& path) {
  struct statfs info {};
  return ::statfs(path.c_str(), &info) == 0 && isPseudoFileSystem(info);
}

// The opened descriptor is a plain file on a real file system.
bool isPlainDescriptor(int fd) {
  struct stat st {};
  struct statfs info {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fstatfs(fd, &info) == 0 &&
         !isPseudoFileSystem(info);
}

// Opens `path` with `flags` without waiting for a partner of a FIFO, and keeps the descriptor only
// when it is a plain file (then in blocking mode again). -1 otherwise.
int openPlainDescriptor(const std::string& path, int flags, mode_t mode = 0) {
  // A path that names no plain file now is not opened at all (opening some devices does things);
  // the descriptor check below closes the gap between this look and the open.
  struct stat st {};
  if (path.empty() || (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) return -1;
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  if (!isPlainDescriptor(fd)) {
    ::close(fd);
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status != -1) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

}  // namespace

bool isSpecialFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return true;
  return onPseudoFileSystem(path);
}

bool isPlainFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return !onPseudoFileSystem(path);
}

PlainFileStream::PlainFileStream(const std::string& path) : std::istream(nullptr) {
  const int fd = openPlainDescriptor(path, O_RDONLY);
  if (fd < 0) {
    setstate(std::ios::failbit);
    return;
  }
  // The buffer owns the descriptor from here on and closes it.
  buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::in | std::ios::binary);
  rdbuf(buffer_.get());
  clear();
}

PlainFileStream::~PlainFileStream() { rdbuf(nullptr); }

void PlainFileStream::close() {
  if (buffer_ != nullptr) buffer_->close();
  setstate(std::ios::failbit);
}

PlainFileStream openPlainFile(const std::string& path) { return PlainFileStream(path); }

bool canReadPlainFile(const std::string& path) {
  const int fd = openPlainDescriptor(path, O_RDONLY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool probePlainFileForWriting(const std::string& path, bool* created) {
  if (created != nullptr) *created = false;
  // A new file is made exclusively, so that a file that appears meanwhile is never taken for ours.
  int fd = openPlainDescriptor(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd >= 0) {
    if (created != nullptr) *created = true;
    // A probe leaves nothing behind: the file is made by the write that follows, if any.
    ::close(fd);
    ::unlink(path.c_str());
    return true;
  } else if (errno == EEXIST || ::access(path.c_str(), F_OK) == 0) {
    fd = openPlainDescriptor(path, O_WRONLY | O_APPEND);
  }
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace pyxtar
