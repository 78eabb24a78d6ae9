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

// Centres a column once about one of its own values (the first), at a scale of its own, and
// tells whether it has any spread (false: every value equals the first, the column is all 0
// after it).
// The column is first multiplied by the power of two that brings its largest magnitude below 1,
// so that y - y[0] cannot overflow, even for values of both signs near the largest double; after
// the centring it is multiplied by the power of two that brings its largest deviation into
// [0.5, 1), so that the squares and sums of products the results take neither overflow nor vanish,
// for outputs from the smallest normal double to the largest. Multiplying by a power of two is
// exact (short of values that become subnormal, which lie some 2^-1021 below the largest
// deviation), and the indices are ratios of such sums: they are those of the unscaled column.
// The difference of two values of one magnitude is exact, so outputs far from 0 with a narrow
// spread (1e15 + u) keep their digits, and the means and sums of products the results take
// afterwards are those of small numbers, not differences of rounded means of large ones. Indices
// built from deviations depend neither on the centre nor on the scale.
bool centreOnFirstValue(std::vector<double>& y);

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
