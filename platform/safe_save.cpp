#include "platform/safe_save.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ios>
#include <ostream>
#include <streambuf>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/number_format.h"
#include "platform/out_of_memory.h"
#include "platform/plain_files.h"

namespace pyxtar {

namespace {

std::string directoryOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a save must replace: a symbolic link stays a link and its target gets the new content
// (a dangling link gets its target made). Links are followed as the system would, at most 40 deep.
std::string resolveLinks(const std::string& path) {
  std::string target = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string link(4096, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) break;
    link.resize(static_cast<std::size_t>(n));
    target = link.front() == '/' ? link : directoryOf(target) + "/" + link;
  }
  return target;
}

// Writes to a file in large blocks and has the system start putting what is written on the disk
// while the writing goes on, so that the wait for the disk before the rename is for the last
// blocks only.
class DiskWriteBuffer : public std::streambuf {
 public:
  explicit DiskWriteBuffer(int fd) : fd_(fd), buffer_(kBufferBytes) { resetBuffer(); }
  DiskWriteBuffer(const DiskWriteBuffer&) = delete;
  DiskWriteBuffer& operator=(const DiskWriteBuffer&) = delete;

  // Writes what is buffered; false when a write failed (now or before).
  bool finish() { return flushBuffer() && !failed_; }
  // The system's error of the write that failed, 0 when none did (or it gave none).
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!flushBuffer()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (count <= epptr() - pptr()) {
      std::memcpy(pptr(), text, static_cast<std::size_t>(count));
      pbump(static_cast<int>(count));
      return count;
    }
    // More than the buffer holds: what is buffered, then the text itself.
    if (!flushBuffer() || !writeAll(text, static_cast<std::size_t>(count))) return 0;
    return count;
  }

  int sync() override { return flushBuffer() ? 0 : -1; }

 private:
  static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
  // Written bytes handed to the disk at a time.
  static constexpr off_t kWritebackBytes = off_t{8} << 20;

  void resetBuffer() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

  bool flushBuffer() {
    if (failed_) return false;
    const std::size_t count = static_cast<std::size_t>(pptr() - pbase());
    resetBuffer();
    return count == 0 || writeAll(buffer_.data(), count);
  }

  bool writeAll(const char* text, std::size_t count) {
    while (count > 0) {
      const ssize_t done = ::write(fd_, text, count);
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) {
        failed_ = true;
        error_ = done < 0 ? errno : ENOSPC;
        return false;
      }
      text += done;
      count -= static_cast<std::size_t>(done);
      written_ += done;
    }
    if (written_ - handedOver_ >= kWritebackBytes) {
      ::sync_file_range(fd_, handedOver_, written_ - handedOver_, SYNC_FILE_RANGE_WRITE);
      handedOver_ = written_;
    }
    return true;
  }

  int fd_;
  std::vector<char> buffer_;
  off_t written_ = 0;
  off_t handedOver_ = 0;  // bytes the disk has been asked to take
  bool failed_ = false;
  int error_ = 0;
};

int (*flushCall)(int) = nullptr;  // a test's stand-in for fsync

// Has the disk take what was written to `fd`: 0 when taken, or when the file system keeps no such
// record (there is nothing more to be done); otherwise the system's error.
int flushToDisk(int fd) {
  while ((flushCall != nullptr ? flushCall(fd) : ::fsync(fd)) != 0) {
    if (errno == EINTR) continue;
    return errno == EINVAL || errno == EROFS || errno == ENOTSUP ? 0 : errno;
  }
  return 0;
}

// Has the disk take the folder's entries, so that a rename done in it survives a power cut: 0 when
// taken (or when the folder cannot be opened for it), else the system's error.
int flushFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  const int error = flushToDisk(fd);
  ::close(fd);
  return error;
}

// The temporary file of a save, until it is renamed over the target: its descriptor is closed and
// the file removed whatever way the save ends (a writer that throws included). The file is made
// by the object itself, so that nothing can fail between the file's creation and its owner's.
class TemporaryFile {
 public:
  // A file to be made in `folder` (create() makes it).
  explicit TemporaryFile(const std::string& folder) : path_(folder + "/.pyxtar-save-XXXXXX") {}
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (made_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Makes the file (its name now complete); false, with errno set, when it cannot be made.
  bool create() {
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    made_ = fd_ >= 0;
    return made_;
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Closes the descriptor; the system's error when the close failed, else 0.
  int close() {
    const int result = ::close(std::exchange(fd_, -1));
    return result != 0 && errno != EINTR ? errno : 0;
  }
  // The file is the target now: it stays.
  void release() { made_ = false; }

 private:
  std::string path_;
  int fd_ = -1;
  bool made_ = false;
};

constexpr char kMemoryText[] = "Not enough memory to save ";

// The save itself; saveFileSafely turns its allocation failures into a failed save.
bool saveThroughTemporaryFile(const std::string& path, SaveWriter write,
                              std::string& error, std::string& warning) {
  const std::string target = resolveLinks(path);
  // A device, FIFO or kernel entry is never replaced by a file (nor written through).
  if (isSpecialFile(target)) {
    error = "Cannot write " + path + ": it is no plain file (a device, a FIFO or a kernel entry)";
    return false;
  }
  const std::string folder = directoryOf(target);
  TemporaryFile file(folder);
  if (!file.create()) {
    error = "Cannot create a file in " + folder + ": " + std::strerror(errno);
    return false;
  }
  const int fd = file.fd();
  // Keep the permissions of the file being replaced; a new file gets 0666 less the umask.
  struct stat st {};
  mode_t mode = 0666;
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  ::fchmod(fd, mode);

  const auto fail = [&](const std::string& reason) {
    error = "Cannot write " + path + ": " + reason;
    return false;
  };
  {
    DiskWriteBuffer buffer(fd);
    std::ostream out(&buffer);
    useClassicLocale(out);
    // A stream keeps to itself what fails inside its operations (memory for a number's formatting,
    // a write the system refused) and goes bad: it is made to pass the failure on, so that memory
    // that ran out is told as such.
    out.exceptions(std::ios_base::badbit);
    // A write the system refused while the writer was at work (its content beyond the buffer)
    // fails the stream, and so the writer: the system's reason is the one to give.
    bool written = false;
    try {
      written = write(out);
    } catch (const std::ios_base::failure&) {
      written = false;
    }
    out.exceptions(std::ios_base::goodbit);
    if (buffer.error() != 0) return fail(std::strerror(buffer.error()));
    if (!written) return fail(error.empty() ? "the content could not be written" : error);
    if (!out || !buffer.finish())
      return fail(buffer.error() != 0 ? std::strerror(buffer.error()) : "write error (disk full?)");
  }
  // The data are made durable before the rename publishes them: a file the disk did not take
  // never replaces the target.
  if (const int flushError = flushToDisk(fd); flushError != 0) return fail(std::strerror(flushError));
  if (const int closeError = file.close(); closeError != 0) return fail(std::strerror(closeError));
  // Room for the warning below is made while the save can still fail: once the file is in place
  // nothing may fail for want of memory.
  warning.reserve(path.size() + 160);
  if (std::rename(file.path().c_str(), target.c_str()) != 0) return fail(std::strerror(errno));
  file.release();
  // The rename itself is made durable too. Should the disk refuse it, the new content is in place
  // all the same (the old file cannot come back): the save is done, and the user is told that a
  // power cut may lose it.
  if (const int folderError = flushFolder(folder); folderError != 0)
    warning.assign("The file ")
        .append(path)
        .append(" is written, but the disk did not take its folder (")
        .append(std::strerror(folderError))
        .append("): a power cut may lose it");
  return true;
}

}  // namespace

void replaceSaveFlushForTesting(int (*flush)(int fd)) { flushCall = flush; }

bool saveFileSafely(const std::string& path, SaveWriter write,
                    std::string& error, std::string& warning, bool* outOfMemory) {
  if (outOfMemory != nullptr) *outOfMemory = false;
  warning.clear();
  bool saved = false;
  const bool noMemory = ranOutOfMemory([&] {
    // Room for the text of a save that runs out of memory, made while there is some.
    error.reserve(sizeof kMemoryText + path.size());
    saved = saveThroughTemporaryFile(path, write, error, warning);
  });
  if (!noMemory) return saved;
  // The temporary file went as the failure unwound the save: the target is as it was.
  warning.clear();
  if (outOfMemory != nullptr) *outOfMemory = true;
  if (error.capacity() >= sizeof kMemoryText + path.size())
    error.assign(kMemoryText).append(path);
  else if (ranOutOfMemory([&] { error = kMemoryText + path; }))
    error.clear();
  return false;
}

}  // namespace pyxtar
