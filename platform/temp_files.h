#pragma once
// Temporary files of the running program.
//
// Every process keeps its temporary files in one private directory (mode 0700) made with mkdtemp
// under $TMPDIR, else $TEMP, else the system temporary directory (the first of these that is set
// decides). Files are created there exclusively (O_EXCL, mode 0600, close-on-exec), so two files
// never share a name and nobody else can guess or replace them. A TempFile removes its file when it
// is destroyed; the directory is removed when the program ends normally. The directory's name
// carries the process id: the first process to make its directory removes those of our processes
// that ended without removing theirs (killed, aborted).
//
// All offsets are 64-bit. Every read and write is checked: a short read, a full disk or any other
// I/O failure makes the operation return 0 and leaves a message in errorText().

#include <cstddef>
#include <cstdint>
#include <string>

namespace pyxtar {

class TempFile {
 public:
  TempFile() = default;
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;

  // Creates a new empty file in the process's temporary directory, its name starting with
  // `prefix`. Any file this object held before is removed first. 1 on success, 0 on failure.
  int create(const std::string& prefix = "tmp");

  // Closes and deletes the file (nothing happens when none is open).
  void remove();

  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  const std::string& errorText() const { return errorText_; }

  // Writes `bytes` bytes at `offset`; the file grows as needed. 1 on success, 0 on failure.
  int writeAt(std::int64_t offset, const void* data, std::size_t bytes);
  // Reads exactly `bytes` bytes at `offset`; reading past the end of the file is a failure.
  int readAt(std::int64_t offset, void* data, std::size_t bytes);
  // Cuts the file to 0 bytes.
  int truncate();
  // The file size in bytes, -1 on failure.
  std::int64_t size();

 private:
  int fail(const std::string& what, int error);

  int fd_ = -1;
  std::string path_;
  std::string errorText_;
};

// The process's private temporary directory, made on first use. Returns "" and puts a message in
// `errorText` when it cannot be made.
std::string temporaryDirectory(std::string* errorText = nullptr);

// Removes the process's temporary directories with every file in them now, for an end that runs
// no exit handlers (a program ended from another thread while its main thread is blocked). Files
// made afterwards go to a new directory.
void removeTemporaryDirectories();

// Forgets the current temporary directory (removing it when it is empty) so that the next file is
// made in a new directory chosen again from the environment. For tests that change TMPDIR.
void resetTemporaryDirectory();

}  // namespace pyxtar
