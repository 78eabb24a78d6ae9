#include "platform/safe_save.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <streambuf>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/number_format.h"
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
};

}  // namespace

bool saveFileSafely(const std::string& path, const std::function<bool(std::ostream&)>& write,
                    std::string& error) {
  const std::string target = resolveLinks(path);
  // A device, FIFO or kernel entry is never replaced by a file (nor written through).
  if (isSpecialFile(target)) {
    error = "Cannot write " + path + ": it is no plain file (a device, a FIFO or a kernel entry)";
    return false;
  }
  std::string tmpl = directoryOf(target) + "/.pyxtar-save-XXXXXX";
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "Cannot create a file in " + directoryOf(target) + ": " + std::strerror(errno);
    return false;
  }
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

  std::string reason;
  bool ok = false;
  {
    DiskWriteBuffer buffer(fd);
    std::ostream out(&buffer);
    useClassicLocale(out);
    if (!write(out)) {
      reason = error.empty() ? "the content could not be written" : error;
    } else if (!out || !buffer.finish()) {
      reason = "write error (disk full?)";
    } else {
      ok = true;
    }
  }
  // The data are made durable before the rename publishes them.
  if (ok) ::fsync(fd);
  if (::close(fd) != 0 && ok) {
    reason = "write error (disk full?)";
    ok = false;
  }
  if (ok) {
    if (std::rename(tmpl.c_str(), target.c_str()) != 0) {
      reason = std::strerror(errno);
      ok = false;
    }
  }
  if (!ok) {
    ::unlink(tmpl.c_str());
    error = "Cannot write " + path + ": " + reason;
  }
  return ok;
}

}  // namespace pyxtar
