#pragma once
// Saving a file without ever destroying the previous version: the content goes to a fresh file
// beside the target (same directory, so the final rename is atomic), the stream is checked after
// writing and after closing, and only then is the file renamed over the target.

#include <functional>
#include <ostream>
#include <string>

namespace pyxtar {

// Calls `write` with a stream opened on a new temporary file next to `path` (C locale, "\n" line
// ends). `write` returns false to abandon the save. On success the temporary file replaces `path`
// and true is returned; on any failure the target is untouched, the temporary file is removed and
// `error` holds the reason. A target that is a device, FIFO or kernel entry is refused untouched.
bool saveFileSafely(const std::string& path, const std::function<bool(std::ostream&)>& write,
                    std::string& error);

}  // namespace pyxtar
