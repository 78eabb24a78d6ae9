#include "prep/relation_factor.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "numerics/expression.h"
#include "numerics/symbol_table.h"
#include "platform/text_lines.h"

namespace pyxtar {

namespace {

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

// Walks the text token by token, the way the language reads it, and calls `onName` for every
// variable name (with its position) and `onOther` for every other stretch of text.
template <typename OnName, typename OnOther>
void scanText(std::string_view text, OnName onName, OnOther onOther) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const std::size_t start = i;
    const char c = text[i];
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
      onOther(text.substr(start, i - start));
    } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      const std::size_t end = text.find('\n', i + 2);
      i = end == std::string_view::npos ? n : end + 1;
      onOther(text.substr(start, i - start));
    } else if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(text[i + 1]))) {
      // A number: digits, ".", digits, then an exponent "e", sign, digits.
      while (i < n && isDigit(text[i])) ++i;
      if (i < n && text[i] == '.') ++i;
      while (i < n && isDigit(text[i])) ++i;
      if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        while (i < n && isDigit(text[i])) ++i;
      }
      onOther(text.substr(start, i - start));
    } else if (isNameStart(c)) {
      while (i < n && isNameChar(text[i])) ++i;
      std::size_t next = i;
      while (next < n && isSpace(text[next])) ++next;
      const bool isFunction = next < n && text[next] == '(';
      if (isFunction) {
        onOther(text.substr(start, i - start));
      } else {
        onName(text.substr(start, i - start));
      }
    } else {
      ++i;
      onOther(text.substr(start, 1));
    }
  }
}

// The text as the checks run it: every division operator becomes a multiplication (same
// precedence and associativity, "/=" becomes "*="), so that no value can make the check fail with
// a division by zero. A blank keeps the new "*" from joining a "*" or "/" before it into "**" or
// "/*".
std::string withoutDivisions(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  scanText(
      text, [&](std::string_view name) { out.append(name); },
      [&](std::string_view other) {
        if (other == "/") {
          if (!out.empty() && (out.back() == '*' || out.back() == '/')) out.push_back(' ');
          out.push_back('*');
        } else {
          out.append(other);
        }
      });
  return out;
}

}  // namespace

std::string renameVariable(std::string_view text, std::string_view oldName, std::string_view newName) {
  std::string out;
  out.reserve(text.size());
  scanText(
      text, [&](std::string_view name) { out.append(name == oldName ? newName : name); },
      [&](std::string_view other) { out.append(other); });
  return out;
}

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
  name_ = name;
  note_ = note;
  flag_ = flag;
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
  if (!setExpression(renameVariable(expression_, oldName, newName))) {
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
  if (!readResult(value)) {
    errorText_ = "The relation of factor " + name_ + " gives no result";
    return 0;
  }
  return 1;
}

int RelationFactor::evaluate(const std::vector<std::string>& factorNames, const std::vector<double>& rowValues,
                             double& value) {
  const int count = static_cast<int>(std::min(factorNames.size(), rowValues.size()));
  return evaluate(count, factorNames.data(), rowValues.data(), value);
}

}  // namespace pyxtar
