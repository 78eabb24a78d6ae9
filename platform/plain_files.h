#pragma once
// Telling plain data files from special ones. A FIFO blocks its opening until a writer comes, a
// device or an entry of the kernel's pseudo file systems (/proc, /sys, ...) may block every read
// or never end, and a save that renames a new file over a device replaces the device. Files that
// the user names are therefore checked before they are opened or replaced.

#include <fstream>
#include <string>

namespace pyxtar {

// True when `path` exists and is anything but a plain file or a directory on a real file system:
// a FIFO, socket, character or block device, or any entry of a kernel pseudo file system.
// Symbolic links are followed. A path that does not exist is not special.
bool isSpecialFile(const std::string& path);

// True when `path` is a plain file (through links) that may be read as data.
bool isPlainFile(const std::string& path);

// Opens `path` for binary reading. Anything but a plain file (a missing file, a directory, a FIFO,
// a device, a kernel entry) gives a failed stream, without ever opening it.
std::ifstream openPlainFile(const std::string& path);

}  // namespace pyxtar
