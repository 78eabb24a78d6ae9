#pragma once
// The tables where the user types numbers (the editors' intervals and points, the fixed samples)
// refuse a text that is no number as the correlation matrix does: a box says why, and the cell
// shows its value again.
#include <string>
#include <string_view>

class QWidget;

namespace pyxtar {

class Matrix;

// Why a typed text is no value of a number cell: a decimal comma gets the text with a point.
std::string refusedNumberText(std::string_view typed);

// Every refused text typed into a number cell of `table` gets the box over `owner`.
void explainRefusedNumbers(Matrix& table, QWidget* owner);

}  // namespace pyxtar
