/*
 * Runs an expression-language program and reads back its result, and lists the names held in the
 * language's symbol table.
 */
#include "study/program_text.h"

#include "numerics/expression.h"

namespace pyxtar {

bool runProgramForResult(const std::string& program, double& result) {
  // A nonzero parse status means the text was refused, and `result` is left untouched.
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
