#include "platform/text_lines.h"

namespace pyxtar {

namespace {
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
}  // namespace

bool readLine(std::istream& in, std::string& line) {
  line.clear();
  if (!std::getline(in, line)) {
    // getline sets failbit when it extracted nothing; a last line without "\n" still succeeds.
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool skipLine(std::istream& in) {
  std::string rest;
  return static_cast<bool>(std::getline(in, rest));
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
