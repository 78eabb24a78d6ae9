#pragma once
// Helpers shared by the internal model and the model link for running the program texts they
// assemble. Finding and renaming the names a text uses is in numerics/program_names.h.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/program_names.h"

namespace pyxtar {

// Runs a program of the expression language and reads back the result name "rEsUlTtOtAl".
// False when the language refuses the text or the result was not assigned.
bool runProgramForResult(const std::string& program, double& result);

// The names now in the language's symbol table, in table order.
std::vector<std::string> programSymbolNames();

}  // namespace pyxtar
