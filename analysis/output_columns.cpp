/*
 * Shared helpers for the design-based results: they describe factor lists, read one output column
 * with checks, build error texts and do arithmetic that keeps sums of extreme outputs in range.
 * Sums run in four fixed lanes, so their rounding depends only on the values. deviationsFromMean
 * rescales a series twice by powers of two. ScaledValue carries its own exponent, so products and
 * sums of such deviations become a double only at the end.
 */
#include "analysis/output_columns.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/sa_result.h"
#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/sample_values.h"

namespace pyxtar {

// A null factor gets an empty name, so names and types stay aligned with list positions.
// Stochastic takes precedence over constant.
void describeFactors(const FactorList& list, std::vector<std::string>& names, std::vector<int>& types) {
  names.clear();
  types.clear();
  for (int i = 0; i < list.size(); ++i) {
    const Factor* factor = list.getFactor(i);
    names.push_back(factor ? factor->getName() : std::string());
    types.push_back(list.isStochastic(i) ? kStochasticEntry : list.isConstant(i) ? kConstantEntry : kRelationEntry);
  }
}

double dotProduct(const double* a, const double* b, std::size_t n) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  std::size_t k = 0;
  // When the tail loop starts, k is a multiple of 4, so k & 3 continues the same lane assignment;
  // the grouping depends only on n.
  for (; k + 4 <= n; k += 4) {
    s0 += a[k] * b[k];
    s1 += a[k + 1] * b[k + 1];
    s2 += a[k + 2] * b[k + 2];
    s3 += a[k + 3] * b[k + 3];
  }
  double* lanes[4] = {&s0, &s1, &s2, &s3};
  for (; k < n; ++k) *lanes[k & 3] += a[k] * b[k];
  return (s0 + s1) + (s2 + s3);
}

double sumOf(const double* a, std::size_t n) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  std::size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    s0 += a[k];
    s1 += a[k + 1];
    s2 += a[k + 2];
    s3 += a[k + 3];
  }
  double* lanes[4] = {&s0, &s1, &s2, &s3};
  for (; k < n; ++k) *lanes[k & 3] += a[k];
  return (s0 + s1) + (s2 + s3);
}

void scaleByPowerOfTwo(double* v, std::size_t n, int e) {
  if (e == 0) return;
  // In this range 2^e is a normal double, so one exact factor serves every element. Outside it the
  // factor itself would overflow or underflow, so ldexp scales each value.
  if (e >= -1022 && e <= 1023) {
    const double factor = std::ldexp(1.0, e);
    for (std::size_t k = 0; k < n; ++k) v[k] *= factor;
  } else {
    for (std::size_t k = 0; k < n; ++k) v[k] = std::ldexp(v[k], e);
  }
}

bool deviationsFromMean(const double* y, std::size_t n, double* out, int& exponent) {
  exponent = 0;
  double largest = 0.0;
  bool spread = false;
  const double y0 = n > 0 ? y[0] : 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    largest = std::max(largest, std::fabs(y[k]));
    spread = spread || y[k] != y0;
  }
  if (!spread) {
    std::fill(out, out + n, 0.0);
    return false;
  }
  // Below 1: every value, their sum over n and any difference of two of them stay finite.
  int high = 0;
  // Example y = {3, 5}: 5 = 0.625 * 2^3, so high = 3. The scaled values are {0.375, 0.625}, the
  // mean is 0.5 and the deviations are {-0.125, 0.125}; the shift is 0.
  std::frexp(largest, &high);
  if (out != y) std::copy(y, y + n, out);
  scaleByPowerOfTwo(out, n, -high);
  const double count = static_cast<double>(n);
  const double mean = sumOf(out, n) / count;
  for (std::size_t k = 0; k < n; ++k) out[k] -= mean;
  const double shift = sumOf(out, n) / count;
  double deviation = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    out[k] -= shift;
    deviation = std::max(deviation, std::fabs(out[k]));
  }
  // Values that differ only in bits the first scaling dropped (some 2^-1074 below the largest):
  // nothing of them is left to analyse.
  if (deviation == 0.0) return false;
  int low = 0;
  // For {3, 5}: 0.125 = 0.5 * 2^-2, so low = -2, out becomes {-0.5, 0.5} and exponent = 1. Check:
  // (3 - 4) * 2^-1 = -0.5.
  std::frexp(deviation, &low);
  scaleByPowerOfTwo(out, n, -low);
  exponent = high + low;
  return true;
}

// Example: m = 3, e = 2 gives 0.75 * 2^4 = 12. Zero, infinities and NaN keep exponent 0.
ScaledValue::ScaledValue(double m, long long e) {
  if (m == 0.0 || !std::isfinite(m)) {
    mantissa = m;
    exponent = 0;
    return;
  }
  int own = 0;
  mantissa = std::frexp(m, &own);
  exponent = e + own;
}

double ScaledValue::value() const {
  if (mantissa == 0.0 || !std::isfinite(mantissa)) return mantissa;
  // Beyond 4096 either way no double can represent the value, and the cast to int is avoided.
  // Multiplying by infinity or 0.0 keeps the mantissa's sign.
  constexpr long long kBeyond = 4096;
  if (exponent > kBeyond) return mantissa * std::numeric_limits<double>::infinity();
  if (exponent < -kBeyond) return mantissa * 0.0;
  return std::ldexp(mantissa, static_cast<int>(exponent));
}

ScaledValue ScaledValue::operator-() const {
  ScaledValue r = *this;
  r.mantissa = -r.mantissa;
  return r;
}

ScaledValue operator+(const ScaledValue& a, const ScaledValue& b) {
  if (a.mantissa == 0.0) return b;
  if (b.mantissa == 0.0) return a;
  const ScaledValue& big = a.exponent >= b.exponent ? a : b;
  const ScaledValue& small = a.exponent >= b.exponent ? b : a;
  const long long gap = big.exponent - small.exponent;
  // Beyond 60 binary places the smaller one is below the larger one's rounding.
  const double aligned = gap > 60 ? 0.0 : std::ldexp(small.mantissa, -static_cast<int>(gap));
  // The aligned sum lies below 2 in magnitude or cancels, and the constructor renormalises it. An
  // exact cancellation gives a zero with exponent 0.
  return ScaledValue(big.mantissa + aligned, big.exponent);
}

ScaledValue operator*(const ScaledValue& a, const ScaledValue& b) {
  return ScaledValue(a.mantissa * b.mantissa, a.exponent + b.exponent);
}

ScaledValue operator/(const ScaledValue& a, const ScaledValue& b) {
  return ScaledValue(a.mantissa / b.mantissa, a.exponent - b.exponent);
}

std::size_t farthestFromMean(const double* y, std::size_t n) {
  if (n == 0) return 0;
  double largest = 0.0;
  for (std::size_t k = 0; k < n; ++k) largest = std::max(largest, std::fabs(y[k]));
  // Scaling by 2^-high keeps the sum finite. The strict comparison keeps the first of equally
  // distant values.
  int high = 0;
  std::frexp(largest, &high);
  double sum = 0.0;
  for (std::size_t k = 0; k < n; ++k) sum += std::ldexp(y[k], -high);
  const double mean = sum / static_cast<double>(n);
  std::size_t farthest = 0;
  double distance = -1.0;
  for (std::size_t k = 0; k < n; ++k) {
    const double d = std::fabs(std::ldexp(y[k], -high) - mean);
    if (d > distance) {
      distance = d;
      farthest = k;
    }
  }
  return farthest;
}

std::string indexBeyondRangeText(std::size_t line) {
  return "The output's value in run " + std::to_string(line) +
         " lies so far from its other values that the index exceeds the largest double (1.8e308).";
}

std::string constantOutputReason(const SaResult& result, int output,
                                 const std::function<int(const SaFactorEntry&)>& perOutput) {
  if (output < 0 || output >= result.getOutputCount() || !result.isComputed()) return {};
  for (int e = 0; e < result.getEntryCount(); ++e) {
    const SaFactorEntry& entry = *result.getEntry(e);
    if (entry.factorType != kStochasticEntry) continue;
    // The offset perOutput(entry) * output is the first value of this output; a NaN there marks an
    // output without spread.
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
    // An unreadable line ends the search with the same empty text as an all-finite matrix.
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
  // Every failure leaves y empty, and reading stops at the first line that cannot be read or is
  // not finite.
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
