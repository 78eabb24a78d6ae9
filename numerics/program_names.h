#pragma once
// The names in a text of the expression language, found the way the language's reader finds them:
// a name is a letter or "_" followed by letters, digits and "_"; the letters of a number ("1e5")
// and everything inside a comment are not names; a name followed by "(" (blanks allowed between)
// calls a function and is not a variable.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pyxtar {

// One stretch of a program text.
struct ProgramPiece {
  enum Kind { Name, FunctionName, Number, Comment, Other };
  Kind kind = Other;
  std::size_t begin = 0;
  std::size_t length = 0;  // 1 for Other: every other character is a piece of its own
};

// The text cut into pieces that together cover it exactly, in order.
std::vector<ProgramPiece> splitProgramText(std::string_view text);

// One name in a text; `function` is true when the name calls a function.
struct IdentifierToken {
  std::size_t begin = 0;
  std::size_t length = 0;
  bool function = false;
};

std::vector<IdentifierToken> identifierTokens(std::string_view text);

// True when `name` is a whole name of the language (non-empty, no leading digit, only letters,
// digits and "_").
bool isIdentifier(std::string_view name);

// True when `text` reads or writes a variable called `name` (function calls do not count).
bool textUsesName(std::string_view text, std::string_view name);

// `text` with every variable `from` replaced by `to`; other names that merely contain `from`
// ("x1" when renaming "x"), function names, numbers and comments are left alone.
std::string replaceName(std::string_view text, std::string_view from, std::string_view to);

// Formulas (an internal model expression, a relation, a derived output) are single statements:
// the caller evaluates "rEsUlTtOtAl = <formula>", so a second statement would be computed and
// thrown away. "" when `text` holds at most one statement (separators, blanks and comments may
// follow it: "x + 1;" is one statement); otherwise the reason for the user, with a hint at the
// decimal point, since "2,5" reads as the two statements 2 and 5.
std::string extraStatementProblem(std::string_view text);

}  // namespace pyxtar
