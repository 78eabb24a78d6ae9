#include "platform/text_lines.h"

#include <exception>
#include <new>
#include <stdexcept>

namespace pyxtar {

namespace {
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// While it lives, memory that runs out in a read of `in` leaves the read as std::bad_alloc: the
// stream would otherwise take it for a failure of its own (badbit), and the reader would take the
// file for one cut short or malformed. A stream that is bad already is left as it is.
class MemoryFailuresLeave {
 public:
  explicit MemoryFailuresLeave(std::istream& in) : in_(in), mask_(in.exceptions()) {
    changed_ = !in.bad() && (mask_ & std::ios::badbit) == 0;
    if (changed_) in.exceptions(mask_ | std::ios::badbit);
  }
  // The mask put back has no bit the stream now holds that it did not hold before: no throw.
  ~MemoryFailuresLeave() {
    if (changed_) in_.exceptions(mask_);
  }
  MemoryFailuresLeave(const MemoryFailuresLeave&) = delete;
  MemoryFailuresLeave& operator=(const MemoryFailuresLeave&) = delete;

 private:
  std::istream& in_;
  std::ios::iostate mask_;
  bool changed_ = false;
};

// getline on `in` into `text`; only a failure for want of memory leaves it (std::bad_alloc,
// std::length_error). Another failure the stream caught (a read error of the file) stays the
// stream's, as without the mask: the stream is bad and the read fails.
bool getLine(std::istream& in, std::string& text) {
  MemoryFailuresLeave failures(in);
  try {
    return static_cast<bool>(std::getline(in, text));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::length_error&) {
    throw;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool readLine(std::istream& in, std::string& line) {
  line.clear();
  if (!getLine(in, line)) {
    // getline sets failbit when it extracted nothing; a last line without "\n" still succeeds.
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool skipLine(std::istream& in) {
  std::string rest;
  return getLine(in, rest);
}

bool readLineBounded(std::istream& in, std::string& line, std::size_t limit, bool* truncated) {
  if (!readLine(in, line)) {
    if (truncated) *truncated = false;
    return false;
  }
  const bool cut = line.size() > limit;
  if (cut) line.resize(limit);
  if (truncated) *truncated = cut;
  return true;
}

std::string_view trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && isBlank(text[b])) ++b;
  while (e > b && isBlank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

std::string_view firstWord(std::string_view text) {
  std::size_t b = 0;
  while (b < text.size() && isBlank(text[b])) ++b;
  std::size_t e = b;
  while (e < text.size() && !isBlank(text[e])) ++e;
  return text.substr(b, e - b);
}

}  // namespace pyxtar
