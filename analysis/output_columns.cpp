#include "analysis/output_columns.h"

#include <cmath>

#include "analysis/sa_result.h"
#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/sample_values.h"

namespace pyxtar {

void describeFactors(const FactorList& list, std::vector<std::string>& names, std::vector<int>& types) {
  names.clear();
  types.clear();
  for (int i = 0; i < list.size(); ++i) {
    const Factor* factor = list.getFactor(i);
    names.push_back(factor ? factor->getName() : std::string());
    types.push_back(list.isStochastic(i) ? kStochasticEntry : list.isConstant(i) ? kConstantEntry : kRelationEntry);
  }
}

void centreOnFirstValue(std::vector<double>& y) {
  if (y.empty()) return;
  const double c = y.front();
  for (double& v : y) v -= c;
}

std::string shortOutputsText(int available, int needed) {
  return "Not enough model outputs: " + std::to_string(available) + " runs for the design's " +
         std::to_string(needed);
}

std::string nonFiniteOutputText(int line, int column) {
  return "Run " + std::to_string(line + 1) + " holds a value of output " + std::to_string(column + 1) +
         " that is not a finite number.";
}

std::string firstNonFiniteOutputText(const SampleValues& outputs, const std::vector<std::string>& names) {
  const int columns = outputs.getColumnCount();
  if (columns <= 0) return {};
  std::vector<double> line(static_cast<std::size_t>(columns));
  for (int r = 0; r < outputs.getLineCount(); ++r) {
    if (!outputs.getLine(r, line.data())) return {};
    for (int k = 0; k < columns; ++k) {
      if (std::isfinite(line[static_cast<std::size_t>(k)])) continue;
      const std::string name = static_cast<std::size_t>(k) < names.size() ? names[static_cast<std::size_t>(k)]
                                                                           : "output " + std::to_string(k + 1);
      return "The value of " + name + " in run " + std::to_string(r) + " is not a finite number";
    }
  }
  return {};
}

int readOutputColumn(const SampleValues& outputs, int column, int lines, std::vector<double>& y,
                     std::string& error) {
  y.clear();
  if (lines < 0 || outputs.getLineCount() < lines) {
    error = shortOutputsText(outputs.getLineCount(), lines);
    return 0;
  }
  if (column < 0 || column >= outputs.getColumnCount()) {
    error = "Output variable " + std::to_string(column + 1) + " does not exist";
    return 0;
  }
  y.resize(static_cast<std::size_t>(lines));
  for (int i = 0; i < lines; ++i) {
    double& value = y[static_cast<std::size_t>(i)];
    if (!outputs.getColumnElement(i, column, value)) {
      error = outputs.getErrorText();
      y.clear();
      return 0;
    }
    if (!std::isfinite(value)) {
      error = nonFiniteOutputText(i, column);
      y.clear();
      return 0;
    }
  }
  return 1;
}

}  // namespace pyxtar
