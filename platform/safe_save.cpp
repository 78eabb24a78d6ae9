#include "platform/safe_save.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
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
  ::close(fd);

  std::string reason;
  bool ok = false;
  {
    std::ofstream out(tmpl, std::ios::binary | std::ios::trunc);
    useClassicLocale(out);
    if (!out) {
      reason = std::strerror(errno);
    } else if (!write(out)) {
      reason = error.empty() ? "the content could not be written" : error;
    } else {
      out.flush();
      out.close();
      if (out.fail())
        reason = "write error (disk full?)";
      else
        ok = true;
    }
  }
  if (ok) {
    // Make the data durable before the rename publishes it.
    int sync = ::open(tmpl.c_str(), O_RDONLY | O_CLOEXEC);
    if (sync >= 0) {
      ::fsync(sync);
      ::close(sync);
    }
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
