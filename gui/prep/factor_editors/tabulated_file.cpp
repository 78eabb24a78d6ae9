/*
 * Writes and reads the tabulated values file of the table editors as a row count followed by the
 * numbers. Writing pads short rows with 0 and lays out two-column tables on one line. Reading
 * takes the count as a whole number and replaces the caller's rows only after every number has
 * been read.
 */
#include "gui/prep/factor_editors/tabulated_file.h"

#include <istream>
#include <locale>
#include <optional>
#include <ostream>

#include "platform/number_format.h"

namespace pyxtar {

bool writeTabulatedValues(std::ostream& out, const std::vector<std::vector<double>>& rows, int columns) {
  out << rows.size() << '\n';
  if (!out) return false;
  // Example with two rows: 3 columns give "2" and then one line per row with TAB between; 2
  // columns give "2" and then one line holding all four values, each followed by a TAB, with no
  // final line break.
  const bool onOneLine = columns == 2;
  for (const std::vector<double>& row : rows) {
    for (int c = 0; c < columns; ++c) {
      // Missing entries of a short row are written as 0; entries beyond columns are dropped.
      const double value = c < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(c)] : 0.0;
      out << formatRoundTrip(value);
      if (onOneLine || c + 1 < columns) out << '\t';
    }
    if (!onOneLine) out << '\n';
    if (!out) return false;
  }
  return static_cast<bool>(out);
}

bool readTabulatedValues(std::istream& in, int columns, std::vector<std::vector<double>>& rows) {
  // The classic locale makes '.' the decimal mark whatever the global locale is.
  in.imbue(std::locale::classic());
  // The count is a whole number on its own: "3.5" is no count of 3 rows followed by a value .5.
  std::string countText;
  if (!(in >> countText)) return false;
  const std::optional<long long> count = parseInteger(countText);
  if (!count || *count <= 0 || *count > kMaxTableRows) return false;
  std::vector<std::vector<double>> read;
  read.reserve(static_cast<std::size_t>(*count));
  for (long long i = 0; i < *count; ++i) {
    std::vector<double> row(static_cast<std::size_t>(columns));
    for (double& value : row)
      if (!(in >> value)) return false;
    read.push_back(std::move(row));
  }
  rows = std::move(read);
  return true;
}

}  // namespace pyxtar
