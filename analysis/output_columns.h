#pragma once
// Reading the model outputs of the design-based results: one output column at a time, through the
// column form of the output matrix (the matrix keeps one whole column in memory in that form, so
// a column costs one pass over its file).

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace pyxtar {

class FactorList;
class SaResult;
class SampleValues;
struct SaFactorEntry;

// Names and entry types (3 stochastic, 0 constant, 1 relation) of the factors of a list, in list
// order.
void describeFactors(const FactorList& list, std::vector<std::string>& names, std::vector<int>& types);

// Lines 0 .. lines-1 of output column `column` into y. 0 with `error` set when the matrix cannot
// give them (too few lines, a bad column or an I/O failure of its temporary files) or when one of
// them is not a finite number (no index can be computed from such a value).
int readOutputColumn(const SampleValues& outputs, int column, int lines, std::vector<double>& y,
                     std::string& error);

// sum of a[k] b[k] and sum of a[k], k < n, in four interleaved partial sums (position k in sum
// k mod 4, added as (0 + 1) + (2 + 3)): the same result for the same values on every machine.
double dotProduct(const double* a, const double* b, std::size_t n);
double sumOf(const double* a, std::size_t n);

// v[k] * 2^e for k < n, each product rounded once (exact unless it falls below the smallest
// normal double).
void scaleByPowerOfTwo(double* v, std::size_t n, int e);

// The deviations of y[0 .. n-1] from their own mean, at a scale of their own:
// out[k] = (y[k] - mean) * 2^-exponent, the largest |out[k]| in [0.5, 1). Whatever the magnitude
// of the values (from the smallest double to the largest, of one sign or both), the deviations
// neither overflow nor vanish, and nothing outside the series takes part: a far-off value
// elsewhere in the column changes neither the centre nor the scale. The values are first brought
// below 1 by a power of two of their own (exact), so that y - mean cannot overflow; the mean is
// taken again from the first deviations (the second pass removes the round-off of the first
// mean, so values far from 0 with a narrow spread, 1e15 + u, keep their digits). False, with
// out all 0 and exponent 0, when every value equals the first (no spread). out may be y.
bool deviationsFromMean(const double* y, std::size_t n, double* out, int& exponent);

// A number mantissa * 2^exponent, the mantissa 0 or of magnitude in [0.5, 1): sums of products
// of deviations taken at scales of their own, combined without overflow or underflow. value()
// is the double it stands for: infinite when it passes the largest double (the number does not
// fit), 0 or subnormal below the smallest.
struct ScaledValue {
  double mantissa = 0.0;
  long long exponent = 0;

  ScaledValue() = default;
  ScaledValue(double m, long long e);  // normalised
  static ScaledValue of(double v) { return ScaledValue(v, 0); }

  double value() const;
  bool isZero() const { return mantissa == 0.0; }
  ScaledValue operator-() const;
  friend ScaledValue operator+(const ScaledValue& a, const ScaledValue& b);
  friend ScaledValue operator-(const ScaledValue& a, const ScaledValue& b) { return a + (-b); }
  friend ScaledValue operator*(const ScaledValue& a, const ScaledValue& b);
  friend ScaledValue operator/(const ScaledValue& a, const ScaledValue& b);
};

// The line of the value farthest from the mean of y[0 .. n-1] (the run a result names when a
// far-off value leaves an index beyond the range of doubles); 0 for an empty series.
std::size_t farthestFromMean(const double* y, std::size_t n);

// Why an index is not a number when it exceeds the largest double: "The output's value in run R
// lies so far from its other values that the index exceeds the largest double (1.8e308).", the
// run as the model output file labels it (from 0).
std::string indexBeyondRangeText(std::size_t line);
// The same without the run, for a result that no longer knows it (read from its block).
inline constexpr const char* kIndexBeyondRangeReason =
    "The output holds a value so far from its other values that the index exceeds the largest double (1.8e308).";

// The value of an index that is not available (not a number).
inline constexpr double kIndexNotAvailable = std::numeric_limits<double>::quiet_NaN();

// Why the indices of an output are not numbers when it takes the same value in every run.
inline constexpr const char* kConstantOutputReason =
    "The output takes the same value in every run: it has no variance to share between the factors.";

// kConstantOutputReason when the first value of output `output` of a stochastic entry of `result`
// is not a number (the results mark an output without spread so), "" otherwise; `perOutput` gives
// the values per output of an entry.
std::string constantOutputReason(const SaResult& result, int output,
                                 const std::function<int(const SaFactorEntry&)>& perOutput);

// "Not enough model outputs: N runs for the design's M" (the text every design result gives when
// the output matrix is shorter than its design).
std::string shortOutputsText(int available, int needed);

// "Run R holds a value of output C that is not a finite number." for line `line` and column
// `column` (both counted from 0, written from 1).
std::string nonFiniteOutputText(int line, int column);

// The first value of the output matrix (line by line, in column order) that is not a finite number,
// for the user: "The value of <name> in run <line> is not a finite number" with the output's name as
// the selection writes it (`names`, one per column) and the run as the model output file labels it
// (lines are runs, from 0). "" when every value is finite or the matrix cannot be read.
std::string firstNonFiniteOutputText(const SampleValues& outputs, const std::vector<std::string>& names);

}  // namespace pyxtar
