#pragma once
// Reading the model outputs of the design-based results: one output column at a time, through the
// column form of the output matrix (the matrix keeps one whole column in memory in that form, so
// a column costs one pass over its file).

#include <string>
#include <vector>

namespace pyxtar {

class FactorList;
class SampleValues;

// Names and entry types (3 stochastic, 0 constant, 1 relation) of the factors of a list, in list
// order.
void describeFactors(const FactorList& list, std::vector<std::string>& names, std::vector<int>& types);

// Lines 0 .. lines-1 of output column `column` into y. 0 with `error` set when the matrix cannot
// give them (too few lines, a bad column or an I/O failure of its temporary files) or when one of
// them is not a finite number (no index can be computed from such a value).
int readOutputColumn(const SampleValues& outputs, int column, int lines, std::vector<double>& y,
                     std::string& error);

// Centres a column once about one of its own values (the first): y[i] - y[0]. The difference of
// two values of one magnitude is exact, so outputs far from 0 with a narrow spread (1e15 + u) keep
// their digits, and the means and sums of products the results take afterwards are those of small
// numbers, not differences of rounded means of large ones. Indices built from deviations do not
// depend on the centre.
void centreOnFirstValue(std::vector<double>& y);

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
