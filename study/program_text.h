#pragma once
// Helpers shared by the internal model and the model link for working with texts of the expression
// language: finding the names a text uses (by the language's own identifier rules), renaming them,
// and running the assembled program texts.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pyxtar {

// One name in a text of the expression language: a letter or "_" followed by letters, digits and
// "_". Names inside comments and the letters of numbers ("1e5") are not names. `function` is true
// when the name stands before "(" (blanks allowed between): it then calls a function and is not a
// variable.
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
// ("x1" when renaming "x"), function names and comments are left alone.
std::string replaceName(std::string_view text, std::string_view from, std::string_view to);

// Runs a program of the expression language and reads back the result name "rEsUlTtOtAl".
// False when the language refuses the text or the result was not assigned.
bool runProgramForResult(const std::string& program, double& result);

// The names now in the language's symbol table, in table order.
std::vector<std::string> programSymbolNames();

}  // namespace pyxtar
