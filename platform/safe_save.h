#pragma once
// Saving a file without ever destroying the previous version: the content goes to a fresh file
// beside the target (same directory, so the final rename is atomic), the stream is checked after
// writing, after the disk has taken it and after closing, and only then is the file renamed over
// the target; the folder is then flushed too, so that the save survives a power cut (or the user
// is warned that it may not).

#include <functional>
#include <ostream>
#include <string>

namespace pyxtar {

// Calls `write` with a stream opened on a new temporary file next to `path` (C locale, "\n" line
// ends). `write` returns false to abandon the save. On success the temporary file replaces `path`
// and true is returned; on any failure the target is untouched, the temporary file is removed,
// false is returned and `error` holds the reason, the system's own when it gave one. A target that
// is a device, FIFO or kernel entry is refused untouched. A `write` that throws leaves neither the
// temporary file nor its descriptor behind.
// Once the temporary file has replaced the target the save is done, whatever follows: should the
// disk then refuse the folder's new entry, the target holds the new content all the same (the old
// one cannot come back) but a power cut may lose it. `warning` then says so, and the caller shows
// it to the user; it is empty otherwise.
bool saveFileSafely(const std::string& path, const std::function<bool(std::ostream&)>& write,
                    std::string& error, std::string& warning);

// For tests only: `flush` stands in for fsync in the saves that follow (on the temporary file and
// on its folder), so that a disk that refuses the data can be played; nullptr puts fsync back.
void replaceSaveFlushForTesting(int (*flush)(int fd));

}  // namespace pyxtar
