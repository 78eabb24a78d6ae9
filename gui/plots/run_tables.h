#pragma once
// What the sample plots window and the output plots window share: the paged table of runs and
// the moves between an available list and a chosen list.

#include <QColor>

#include <functional>
#include <string>
#include <vector>

class QListWidget;

namespace pyxtar {

class Matrix;

inline constexpr int kRunsPerPage = 100;

// A header cell: raised, read-only, white with red text.
void setHeaderCell(Matrix& table, int column, int row, const std::string& text);
// Sizes the table to the header row and `count` runs from `first` (0-based), keeps the header
// row, freezes row 0 and column 0 (70 pixels wide) and fills each row: the 1-based run number,
// then the run's values ("%g") on the background of their column.
void fillRunPage(Matrix& table, int first, int count, int valueColumns,
                 const std::function<void(int run, double* values)>& readRun,
                 const std::function<QColor(int column)>& background);
// The runs on page `page` of `runs`: min(100, what is left).
int runsOnPage(int runs, int page);

// The selected entries of a list, in list order.
std::vector<std::string> selectedEntries(const QListWidget& list);
// Removes the selected entries of a list.
void removeSelected(QListWidget& list);
std::vector<std::string> entries(const QListWidget& list);

}  // namespace pyxtar
