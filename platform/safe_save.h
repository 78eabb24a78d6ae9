#pragma once
// Saving a file without ever destroying the previous version: the content goes to a fresh file
// beside the target (same directory, so the final rename is atomic), the stream is checked after
// writing, after the disk has taken it and after closing, and only then is the file renamed over
// the target; the folder is then flushed too, so that a save reported done survives a power cut.

#include <functional>
#include <ostream>
#include <string>

namespace pyxtar {

// Calls `write` with a stream opened on a new temporary file next to `path` (C locale, "\n" line
// ends). `write` returns false to abandon the save. On success the temporary file replaces `path`
// and true is returned; on any failure the target is untouched, the temporary file is removed and
// `error` holds the reason. A target that is a device, FIFO or kernel entry is refused untouched.
// One failure comes after the target was replaced: the disk refusing the folder's new entry (the
// content is in place, but might not survive a power cut); it is reported as a failed save all the
// same. A `write` that throws leaves neither the temporary file nor its descriptor behind.
bool saveFileSafely(const std::string& path, const std::function<bool(std::ostream&)>& write,
                    std::string& error);

// For tests only: `flush` stands in for fsync in the saves that follow (on the temporary file and
// on its folder), so that a disk that refuses the data can be played; nullptr puts fsync back.
void replaceSaveFlushForTesting(int (*flush)(int fd));

}  // namespace pyxtar
