#pragma once
// Saving a file without ever destroying the previous version: the content goes to a fresh file
// beside the target (same directory, so the final rename is atomic), the stream is checked after
// writing, after the disk has taken it and after closing, and only then is the file renamed over
// the target; the folder is then flushed too, so that the save survives a power cut (or the user
// is warned that it may not).

#include <memory>
#include <ostream>
#include <string>
#include <type_traits>

namespace pyxtar {

// The writer of a save: a reference to the caller's function object, made without asking for
// memory (a std::function holding a lambda with its captures would ask for it before the save
// could turn the failure into a failed save). Lives as long as the call it is made for.
class SaveWriter {
 public:
  template <typename Write, typename = std::enable_if_t<!std::is_same_v<std::decay_t<Write>, SaveWriter>>>
  SaveWriter(Write&& write)  // NOLINT: made implicitly from any writer
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(write)))),
        call_([](void* object, std::ostream& out) {
          return static_cast<bool>((*static_cast<std::remove_reference_t<Write>*>(object))(out));
        }) {}
  bool operator()(std::ostream& out) const { return call_(object_, out); }

 private:
  void* object_;
  bool (*call_)(void*, std::ostream&);
};

// Calls `write` with a stream opened on a new temporary file next to `path` (C locale, "\n" line
// ends). `write` returns false to abandon the save. On success the temporary file replaces `path`
// and true is returned; on any failure the target is untouched, the temporary file is removed,
// false is returned and `error` holds the reason, the system's own when it gave one. A target that
// is a device, FIFO or kernel entry is refused untouched. A `write` that throws leaves neither the
// temporary file nor its descriptor behind.
// A save that cannot get its memory (std::bad_alloc or std::length_error, in the writer or in the
// save's own work) is a failed save like any other: `error` is "Not enough memory to save <path>"
// and `*outOfMemory`, when given, is set (it is cleared otherwise), so that the caller can say
// what ran out in its own words.
// Once the temporary file has replaced the target the save is done, whatever follows: should the
// disk then refuse the folder's new entry, the target holds the new content all the same (the old
// one cannot come back) but a power cut may lose it. `warning` then says so, and the caller shows
// it to the user; it is empty otherwise.
bool saveFileSafely(const std::string& path, SaveWriter write,
                    std::string& error, std::string& warning, bool* outOfMemory = nullptr);

// For tests only: `flush` stands in for fsync in the saves that follow (on the temporary file and
// on its folder), so that a disk that refuses the data can be played; nullptr puts fsync back.
void replaceSaveFlushForTesting(int (*flush)(int fd));

}  // namespace pyxtar
