#include "study/program_text.h"

#include "numerics/expression.h"

namespace pyxtar {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

}  // namespace

std::vector<IdentifierToken> identifierTokens(std::string_view text) {
  std::vector<IdentifierToken> tokens;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      const std::size_t end = text.find('\n', i + 2);
      i = end == std::string_view::npos ? n : end + 1;
    } else if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(text[i + 1]))) {
      // A number: digits, ".", digits, then an exponent; its letters are not names.
      while (i < n && isDigit(text[i])) ++i;
      if (i < n && text[i] == '.') ++i;
      while (i < n && isDigit(text[i])) ++i;
      if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        while (i < n && isDigit(text[i])) ++i;
      }
    } else if (isLetter(c)) {
      IdentifierToken token;
      token.begin = i;
      while (i < n && (isLetter(text[i]) || isDigit(text[i]))) ++i;
      token.length = i - token.begin;
      std::size_t j = i;
      while (j < n && isSpace(text[j])) ++j;
      token.function = j < n && text[j] == '(';
      tokens.push_back(token);
    } else {
      ++i;
    }
  }
  return tokens;
}

bool isIdentifier(std::string_view name) {
  if (name.empty() || !isLetter(name.front())) return false;
  for (char c : name) {
    if (!isLetter(c) && !isDigit(c)) return false;
  }
  return true;
}

bool textUsesName(std::string_view text, std::string_view name) {
  if (name.empty()) return false;
  for (const IdentifierToken& token : identifierTokens(text)) {
    if (!token.function && text.substr(token.begin, token.length) == name) return true;
  }
  return false;
}

std::string replaceName(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  result.reserve(text.size());
  std::size_t done = 0;
  for (const IdentifierToken& token : identifierTokens(text)) {
    if (token.function || text.substr(token.begin, token.length) != from) continue;
    result.append(text.substr(done, token.begin - done));
    result.append(to);
    done = token.begin + token.length;
  }
  result.append(text.substr(done));
  return result;
}

bool runProgramForResult(const std::string& program, double& result) {
  if (parseExpression(program) != 0) return false;
  return readResult(result);
}

std::vector<std::string> programSymbolNames() {
  const SymbolTable& table = symbolTable();
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(table.count()));
  for (int i = 0; i < table.count(); ++i) names.push_back(table.entry(i).name);
  return names;
}

}  // namespace pyxtar
