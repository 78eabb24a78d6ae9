#pragma once
// The tabulated values file of the table editors (Uniform, LogUniform: lower, upper, weight;
// Discrete: value, weight): a row-count line, then the numbers separated by TAB, Uniform one row
// per line, Discrete all pairs on one line each number followed by a TAB. Numbers are written in
// shortest round-trip form; any white space separates them on reading.
#include <iosfwd>
#include <string>
#include <vector>

namespace pyxtar {

inline constexpr int kMaxTableRows = 65535;

// Writes the rows (each of `columns` numbers); false when the stream failed.
bool writeTabulatedValues(std::ostream& out, const std::vector<std::vector<double>>& rows, int columns);

// Reads a whole table of `columns` numbers a row. False (and `rows` untouched) when the count is
// missing, not a whole number, not above 0 or above kMaxTableRows, or fewer numbers than
// announced can be read.
bool readTabulatedValues(std::istream& in, int columns, std::vector<std::vector<double>>& rows);

}  // namespace pyxtar
