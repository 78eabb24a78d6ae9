#include "analysis/output_columns.h"

#include <algorithm>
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

namespace {

// Multiplies every value by 2^-e, e the binary exponent of the largest magnitude (which then lies
// in [0.5, 1)); nothing for a column of zeros.
void scaleBelowOne(std::vector<double>& y) {
  double largest = 0.0;
  for (double v : y) largest = std::max(largest, std::fabs(v));
  if (largest == 0.0) return;
  int exponent = 0;
  std::frexp(largest, &exponent);
  if (exponent == 0) return;
  for (double& v : y) v = std::ldexp(v, -exponent);
}

}  // namespace

bool centreOnFirstValue(std::vector<double>& y) {
  if (y.empty()) return false;
  scaleBelowOne(y);
  const double c = y.front();
  bool spread = false;
  for (double& v : y) {
    v -= c;
    spread = spread || v != 0.0;
  }
  scaleBelowOne(y);
  return spread;
}

std::string constantOutputReason(const SaResult& result, int output,
                                 const std::function<int(const SaFactorEntry&)>& perOutput) {
  if (output < 0 || output >= result.getOutputCount() || !result.isComputed()) return {};
  for (int e = 0; e < result.getEntryCount(); ++e) {
    const SaFactorEntry& entry = *result.getEntry(e);
    if (entry.factorType != kStochasticEntry) continue;
    const std::size_t at = static_cast<std::size_t>(perOutput(entry)) * static_cast<std::size_t>(output);
    if (at < entry.values.size() && std::isnan(entry.values[at])) return kConstantOutputReason;
  }
  return {};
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
