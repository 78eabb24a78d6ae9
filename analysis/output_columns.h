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
// give them (too few lines, a bad column or an I/O failure of its temporary files).
int readOutputColumn(const SampleValues& outputs, int column, int lines, std::vector<double>& y,
                     std::string& error);

// "Not enough model outputs: N runs for the design's M" (the text every design result gives when
// the output matrix is shorter than its design).
std::string shortOutputsText(int available, int needed);

}  // namespace pyxtar
