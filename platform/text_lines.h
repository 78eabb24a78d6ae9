#pragma once
// Reading text files line by line, whatever their origin: lines of any length, "\n" or "\r\n"
// endings, a last line without a line break.

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

namespace pyxtar {

// Reads one whole line into `line` without its line break; a trailing "\r" is removed.
// Returns false only when nothing at all could be read (end of file or a failed stream). A line
// that cannot get its memory throws std::bad_alloc (as skipLine does), for the caller's boundary
// to say so: it is no end of the file.
bool readLine(std::istream& in, std::string& line);

// Skips the rest of the current line (all of it, whatever its length). Returns false at end of file
// when there was nothing left to skip.
bool skipLine(std::istream& in);

// Reads a line and keeps at most `limit` characters of it, as a bounded read does. The rest of the
// line is consumed. `truncated` tells whether characters were dropped, so callers never cut silently.
bool readLineBounded(std::istream& in, std::string& line, std::size_t limit, bool* truncated = nullptr);

// Runs `read` (a reader of `in` returning 1 or 0) so that memory that runs out inside the stream's
// own operations (a number's extraction, a line) leaves it as std::bad_alloc for the caller's
// boundary, where the stream would take it for a failure of the file. A failure of the file
// itself (a read error) stays a failed read: 0, the stream failed.
template <typename Read>
int readPassingMemoryFailures(std::istream& in, Read&& read) {
  const std::ios::iostate mask = in.exceptions();
  if (in.bad() || (mask & std::ios::badbit) != 0) return read();
  in.exceptions(mask | std::ios::badbit);
  int result = 0;
  try {
    result = read();
  } catch (const std::ios_base::failure&) {
    in.exceptions(mask);
    in.setstate(std::ios::badbit);
    return 0;
  } catch (...) {
    in.exceptions(mask);
    throw;
  }
  in.exceptions(mask);
  return result;
}

// White space at both ends removed (blank, tab, "\r", "\n", "\f", "\v").
std::string_view trim(std::string_view text);

// The first white-space separated word of `text` ("" when there is none).
std::string_view firstWord(std::string_view text);

// True when `text` holds "\n" or "\r": such a text cannot be one line of a file.
inline bool hasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace pyxtar
