#pragma once
// A relation factor is not sampled: its value in a sample row is computed from the other factors'
// values of the same row by an expression of the expression language.

#include <string>
#include <string_view>
#include <vector>

#include "prep/factor.h"

namespace pyxtar {

class RelationFactor : public Factor {
 public:
  RelationFactor();
  // Copies the expression and the name list as they stand (the parser is not run).
  RelationFactor(const RelationFactor& other);

  int getTypeId() const override { return kRelationFactor; }
  // flag alone on its line, the expression line, an empty line.
  void write(std::ostream& out) const override;
  // The expression line is passed to setExpression; a refused expression leaves the previous one.
  void read(std::istream& in) override;
  std::unique_ptr<Factor> clone() const override { return std::make_unique<RelationFactor>(*this); }

  // Checks the syntax and the function names of the text and records the variable names it uses
  // (in symbol-table order: sorted by name, each once). A division whose divisor would be zero
  // for some values does not make the text invalid. 1 when accepted; 0 with the language's
  // message in the error text when refused (nothing changes then). Leaves the process-wide symbol
  // table holding the names of the text.
  int setExpression(std::string_view text);
  const std::string& getExpression() const { return expression_; }
  const std::vector<std::string>& getReferencedNames() const { return referencedNames_; }

  // 1 when the expression uses the name (exact, case-sensitive).
  int references(std::string_view factorName) const;
  // Replaces every use of oldName as a whole variable name by newName and checks the new text.
  // 0 when oldName is not used or the rewritten text is refused (nothing changes then).
  int renameReference(std::string_view oldName, std::string_view newName);

  // The relation's value for one sample row: factorNames and rowValues hold the names and the
  // values of the row's factors in list order (factorCount of each). 1 with the value stored;
  // 0 with the error text set when a referenced name is not among the factors, a value is not
  // finite, the expression language refuses the program or the result is not a finite number.
  int evaluate(int factorCount, const std::string* factorNames, const double* rowValues, double& value);
  // The program text that evaluate runs: one "name = value;" line per referenced name, the last
  // referenced name first, values with round-trip precision, then "rEsUlTtOtAl = <expression>".
  int buildProgram(int factorCount, const std::string* factorNames, const double* rowValues,
                   std::string& program);
  int evaluate(const std::vector<std::string>& factorNames, const std::vector<double>& rowValues,
               double& value);

 private:
  std::string expression_;
  std::vector<std::string> referencedNames_;
};

}  // namespace pyxtar
