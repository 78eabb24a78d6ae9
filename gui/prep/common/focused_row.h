#pragma once
// The factor tables mark one row for their commands (Modify, Inspect...): the selected one. The
// view also draws a focus frame round its current cell, which it sets by itself when the table
// takes the keyboard focus and moves with the arrow keys; a frame on a row that is not selected
// would show the user a factor that the commands do not see. Here the current row, from
// `firstRow` on, is always selected as well, and `selected` then runs (the window's own reading
// of the selection).
#include <functional>

namespace pyxtar {

class Matrix;

void selectFocusedRow(Matrix& table, int firstRow, std::function<void()> selected);

}  // namespace pyxtar
