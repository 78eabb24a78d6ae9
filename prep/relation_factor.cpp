#include "prep/relation_factor.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

#include "numerics/expression.h"
#include "numerics/program_names.h"
#include "numerics/symbol_table.h"
#include "platform/text_lines.h"

namespace pyxtar {

namespace {

// The text as the checks run it: every division operator becomes a multiplication (same
// precedence and associativity, "/=" becomes "*="), so that no value can make the check fail with
// a division by zero. A blank keeps the new "*" from joining a "*" or "/" before it into "**" or
// "/*".
std::string withoutDivisions(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const ProgramPiece& piece : splitProgramText(text)) {
    const std::string_view part = text.substr(piece.begin, piece.length);
    if (piece.kind == ProgramPiece::Other && part == "/") {
      if (!out.empty() && (out.back() == '*' || out.back() == '/')) out.push_back(' ');
      out.push_back('*');
    } else {
      out.append(part);
    }
  }
  return out;
}

}  // namespace

RelationFactor::RelationFactor() {
  typeName_ = "Relation";
  name_ = "nonameRelat";
}

RelationFactor::RelationFactor(const RelationFactor& other)
    : Factor(other), expression_(other.expression_), referencedNames_(other.referencedNames_) {}

void RelationFactor::write(std::ostream& out) const {
  writeHead(out);
  out << '\n' << expression_ << '\n' << '\n';
}

void RelationFactor::read(std::istream& in) {
  std::string name, note;
  if (!readNameAndNote(in, name, note)) return;
  std::int32_t flag = 0;
  if (!(in >> flag)) return;
  skipLine(in);
  std::string expression;
  if (!readLine(in, expression)) {
    in.setstate(std::ios_base::failbit);
    return;
  }
  setIdentity(name, note, flag);
  setExpression(expression);
}

int RelationFactor::setExpression(std::string_view text) {
  // An expression is one line of the factor file.
  if (text.find_first_of("\r\n") != std::string_view::npos) {
    errorText_ = "The relation must be written on one line";
    return 0;
  }
  SymbolTable& table = symbolTable();
  table.clear();
  if (parseExpression(withoutDivisions(text)) != 0) {
    errorText_ = expressionErrorText();
    return 0;
  }
  expression_ = text;
  referencedNames_.clear();
  for (int i = 0; i < table.count(); ++i) referencedNames_.push_back(table.entry(i).name);
  return 1;
}

int RelationFactor::references(std::string_view factorName) const {
  return std::find(referencedNames_.begin(), referencedNames_.end(), factorName) != referencedNames_.end();
}

int RelationFactor::renameReference(std::string_view oldName, std::string_view newName) {
  if (!references(oldName)) return 0;
  const std::string previousExpression = expression_;
  const std::vector<std::string> previousNames = referencedNames_;
  if (!setExpression(replaceName(expression_, oldName, newName))) {
    expression_ = previousExpression;
    referencedNames_ = previousNames;
    return 0;
  }
  return 1;
}

int RelationFactor::buildProgram(int factorCount, const std::string* factorNames, const double* rowValues,
                                 std::string& program) {
  // Each known value goes in front of the text built so far, so the text starts with the last
  // referenced name and ends with the result statement.
  program = std::string(kResultName) + " = " + expression_;
  for (const std::string& name : referencedNames_) {
    int j = 0;
    while (j < factorCount && factorNames[j] != name) ++j;
    if (j == factorCount) {
      errorText_ = "The relation of factor " + name_ + " uses " + name + ", which is not a factor";
      return 0;
    }
    if (!prependProgramAssignment(program, name, rowValues[j])) {
      errorText_ = "The value of factor " + name + " used by the relation of factor " + name_ + " is not a number";
      return 0;
    }
  }
  return 1;
}

int RelationFactor::evaluate(int factorCount, const std::string* factorNames, const double* rowValues,
                             double& value) {
  std::string program;
  if (!buildProgram(factorCount, factorNames, rowValues, program)) return 0;
  symbolTable().clear();
  if (parseExpression(program) != 0) {
    errorText_ = "Error evaluating the relation of factor " + name_ + ": " + expressionErrorText();
    return 0;
  }
  double result = 0.0;
  if (!readResult(result)) {
    errorText_ = "The relation of factor " + name_ + " gives no result";
    return 0;
  }
  // Not a number (the logarithm of a negative value, ...) or beyond the range of doubles: no
  // sample row may hold it.
  if (!std::isfinite(result)) {
    errorText_ = "The relation " + expression_ + " of factor " + name_ + " gives no finite number";
    return 0;
  }
  value = result;
  return 1;
}

int RelationFactor::evaluate(const std::vector<std::string>& factorNames, const std::vector<double>& rowValues,
                             double& value) {
  const int count = static_cast<int>(std::min(factorNames.size(), rowValues.size()));
  return evaluate(count, factorNames.data(), rowValues.data(), value);
}

}  // namespace pyxtar
