/*
 * Formula text is split into consecutive pieces (comments, numbers, names, and single other
 * characters) that cover it without gaps, and the other routines work on those pieces rather than
 * on raw characters. identifierTokens keeps only the names, marking those followed by an opening
 * parenthesis as function names. textUsesName and replaceName then act on plain names alone.
 * extraStatementProblem scans the pieces for a second statement and builds the message shown for
 * it.
 */
#include "numerics/program_names.h"

namespace pyxtar {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

}  // namespace

std::vector<ProgramPiece> splitProgramText(std::string_view text) {
  std::vector<ProgramPiece> pieces;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    ProgramPiece piece;
    piece.begin = i;
    const char c = text[i];
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      // An unterminated block comment runs to the end of the text.
      i = end == std::string_view::npos ? n : end + 2;
      piece.kind = ProgramPiece::Comment;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      const std::size_t end = text.find('\n', i + 2);
      // A line comment takes its newline with it.
      i = end == std::string_view::npos ? n : end + 1;
      piece.kind = ProgramPiece::Comment;
    } else if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(text[i + 1]))) {
      // Digits, ".", digits, then an exponent "e", sign, digits.
      while (i < n && isDigit(text[i])) ++i;
      // At most one point is taken, so "1.2.3" gives the numbers "1.2" and ".3", while "1.5e-3" is
      // one piece.
      if (i < n && text[i] == '.') ++i;
      while (i < n && isDigit(text[i])) ++i;
      if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        while (i < n && isDigit(text[i])) ++i;
      }
      piece.kind = ProgramPiece::Number;
    } else if (isLetter(c)) {
      while (i < n && (isLetter(text[i]) || isDigit(text[i]))) ++i;
      std::size_t j = i;
      while (j < n && isSpace(text[j])) ++j;
      // Spaces between the name and "(" still make it a function name, as in "sin (x)"; those
      // spaces become pieces of their own.
      piece.kind = j < n && text[j] == '(' ? ProgramPiece::FunctionName : ProgramPiece::Name;
    } else {
      // Any other character, spaces and operators included, is a piece of length one.
      ++i;
      piece.kind = ProgramPiece::Other;
    }
    piece.length = i - piece.begin;
    pieces.push_back(piece);
  }
  return pieces;
}

std::vector<IdentifierToken> identifierTokens(std::string_view text) {
  std::vector<IdentifierToken> tokens;
  for (const ProgramPiece& piece : splitProgramText(text)) {
    if (piece.kind == ProgramPiece::Name || piece.kind == ProgramPiece::FunctionName)
      tokens.push_back({piece.begin, piece.length, piece.kind == ProgramPiece::FunctionName});
  }
  return tokens;
}

bool isIdentifier(std::string_view name) {
  // The first character must be a letter or underscore, the same rule splitProgramText uses, so a
  // name passing here is read as one Name piece.
  if (name.empty() || !isLetter(name.front())) return false;
  for (char c : name) {
    if (!isLetter(c) && !isDigit(c)) return false;
  }
  return true;
}

bool textUsesName(std::string_view text, std::string_view name) {
  if (name.empty()) return false;
  for (const IdentifierToken& token : identifierTokens(text)) {
    // A name used as a function, as in "x(2)", does not count as a use of x.
    if (!token.function && text.substr(token.begin, token.length) == name) return true;
  }
  return false;
}

std::string extraStatementProblem(std::string_view text) {
  const std::vector<ProgramPiece> pieces = splitProgramText(text);
  int depth = 0;
  std::size_t separator = pieces.size();  // the first separator outside parentheses
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const ProgramPiece& piece = pieces[k];
    if (piece.kind == ProgramPiece::Comment) continue;
    const char c = text[piece.begin];
    if (piece.kind == ProgramPiece::Other && isSpace(c)) continue;
    // A ";" separates at any depth, a comma only outside parentheses, so "f(a, b)" stays one
    // statement.
    const bool separates = piece.kind == ProgramPiece::Other && (c == ';' || (c == ',' && depth == 0));
    if (separator < pieces.size()) {
      // Further separators, as in "x;;", are skipped; only some other piece after the first
      // separator makes a second statement, so trailing separators pass.
      if (separates) continue;
      // Something follows the separator: a second statement.
      std::string message =
          "The formula holds more than one statement (\",\" and \";\" separate statements; a "
          "formula is one statement).\n Write decimal numbers with a point";
      const char sign = text[pieces[separator].begin];
      // "2,5": a comma between two numbers.
      if (sign == ',' && separator > 0 && pieces[separator - 1].kind == ProgramPiece::Number &&
          separator + 1 < pieces.size() && pieces[separator + 1].kind == ProgramPiece::Number) {
        const std::string_view whole = text.substr(pieces[separator - 1].begin, pieces[separator - 1].length);
        const std::string_view fraction = text.substr(pieces[separator + 1].begin, pieces[separator + 1].length);
        // For "2,5" this appends ": 2.5, not 2,5.".
        message += ": " + std::string(whole) + "." + std::string(fraction) + ", not " + std::string(whole) + "," +
                   std::string(fraction) + ".";
      } else {
        message += " (2.5, not 2,5).";
      }
      return message;
    }
    if (separates) {
      separator = k;
    } else if (piece.kind == ProgramPiece::Other && c == '(') {
      ++depth;
    } else if (piece.kind == ProgramPiece::Other && c == ')' && depth > 0) {
      --depth;
    }
  }
  return {};
}

std::string replaceName(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  result.reserve(text.size());
  std::size_t done = 0;
  for (const IdentifierToken& token : identifierTokens(text)) {
    // Function names are skipped, so replacing x by y in "x+f(x)" yields "y+f(y)", and a function
    // named x is left alone.
    if (token.function || text.substr(token.begin, token.length) != from) continue;
    result.append(text.substr(done, token.begin - done));
    result.append(to);
    done = token.begin + token.length;
  }
  // The text after the last replaced token is copied unchanged.
  result.append(text.substr(done));
  return result;
}

}  // namespace pyxtar
