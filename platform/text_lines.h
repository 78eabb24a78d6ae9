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

// White space at both ends removed (blank, tab, "\r", "\n", "\f", "\v").
std::string_view trim(std::string_view text);

// The first white-space separated word of `text` ("" when there is none).
std::string_view firstWord(std::string_view text);

// True when `text` holds "\n" or "\r": such a text cannot be one line of a file.
inline bool hasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace pyxtar
