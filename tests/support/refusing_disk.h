#pragma once
// A disk that refuses what the saves flush, for a scope: the error the flush of a file and the
// flush of a folder give (0: the disk takes it).

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/safe_save.h"

namespace pyxtar::testing {

class RefusingDisk {
 public:
  RefusingDisk(int fileError, int folderError) {
    errors() = {fileError, folderError};
    replaceSaveFlushForTesting(&flush);
  }
  ~RefusingDisk() { replaceSaveFlushForTesting(nullptr); }
  RefusingDisk(const RefusingDisk&) = delete;
  RefusingDisk& operator=(const RefusingDisk&) = delete;

 private:
  struct Errors {
    int file = 0, folder = 0;
  };
  static Errors& errors() {
    static Errors current;
    return current;
  }
  static int flush(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    const int error = S_ISDIR(st.st_mode) ? errors().folder : errors().file;
    if (error == 0) return ::fsync(fd);
    errno = error;
    return -1;
  }
};

// The warning a save gives when the disk took its file but not its folder (`error`: the folder
// flush's).
inline std::string folderNotTakenWarning(const std::string& path, int error = EIO) {
  return "The file " + path + " is written, but the disk did not take its folder (" +
         std::strerror(error) + "): a power cut may lose it";
}

}  // namespace pyxtar::testing
