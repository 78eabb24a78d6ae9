#pragma once
// Telling plain data files from special ones. A FIFO blocks its opening until a writer comes, a
// device or an entry of the kernel's pseudo file systems (/proc, /sys, ...) may block every read
// or never end, and a save that renames a new file over a device replaces the device. Files that
// the user or a file names are therefore opened only through openPlainFile (reading) and
// probePlainFileForWriting (writing): the path is opened without waiting (a FIFO without a partner
// does not hold the open), and it is the opened descriptor that is checked, so that a file swapped
// for a FIFO between a check and the open cannot block the program.

#include <ext/stdio_filebuf.h>

#include <istream>
#include <memory>
#include <string>

namespace pyxtar {

// True when `path` exists and is anything but a plain file or a directory on a real file system:
// a FIFO, socket, character or block device, or any entry of a kernel pseudo file system.
// Symbolic links are followed. A path that does not exist is not special.
bool isSpecialFile(const std::string& path);

// True when `path` is a plain file (through links) that may be read as data.
bool isPlainFile(const std::string& path);

// A stream reading one plain file opened by openPlainFile. A stream whose opening was refused is
// failed from the start.
class PlainFileStream : public std::istream {
 public:
  explicit PlainFileStream(const std::string& path);
  PlainFileStream(const PlainFileStream&) = delete;
  PlainFileStream& operator=(const PlainFileStream&) = delete;
  ~PlainFileStream() override;

  bool is_open() const { return buffer_ != nullptr && buffer_->is_open(); }
  // Closes the file (the stream stays failed).
  void close();

 private:
  std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> buffer_;
};

// Opens `path` for binary reading. Anything but a plain file (a missing file, a directory, a FIFO,
// a device, a kernel entry) gives a failed stream; the program never waits on the opening.
PlainFileStream openPlainFile(const std::string& path);

// True when `path` is a plain file that opens for reading (openPlainFile succeeds).
bool canReadPlainFile(const std::string& path);

// Checks that `path` may be written as a plain file without writing anything: an existing file is
// opened for appending and its descriptor checked; a missing one is created and removed again at
// once, so that no empty file is left when the write does not follow (`created` tells that the file
// was missing). A FIFO, device, kernel entry or directory is refused, and the program never waits
// on the opening.
bool probePlainFileForWriting(const std::string& path, bool* created = nullptr);

}  // namespace pyxtar
