/*
 * Builds the explanation for a typed text that a number cell refuses, and connects a table's
 * refusals to an error box that shows that explanation.
 */
#include "gui/prep/common/refused_numbers.h"

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "platform/number_format.h"

#include <QObject>

#include <algorithm>
#include <optional>

namespace pyxtar {
namespace {

constexpr const char* kTitle = "Error: Invalid value";

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  // A text of only blanks and tabs counts as an empty cell.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string refusedNumberText(std::string_view typed) {
  const std::string_view text = trimmed(typed);
  if (text.empty()) return "Invalid value: the cell is empty.\n Type a number, such as 2.5 or 1e-3.";
  // "2,5": a number written with a decimal comma.
  if (std::count(text.begin(), text.end(), ',') == 1 && text.find('.') == std::string_view::npos) {
    // With exactly one comma and no point, the comma becomes a point; "2,5" parses as 2.5, and the
    // hint quotes both spellings. A text that still does not parse, such as "a,b", falls through
    // to the general message below.
    std::string point(text);
    std::replace(point.begin(), point.end(), ',', '.');
    const std::optional<double> value = parseNumber(point);
    if (value && isFiniteNumber(*value))
      return "Invalid value: " + std::string(text) + "\n Write decimal numbers with a point: " + point +
             ", not " + std::string(text) + ".";
  }
  return "Invalid value: " + std::string(text) + "\n Type a number, such as 2.5 or 1e-3.";
}

void explainRefusedNumbers(Matrix& table, QWidget* owner) {
  // The row and column of the refused cell are ignored; the box only quotes the typed text.
  QObject::connect(&table, &Matrix::numberRefused, owner, [owner](int, int, const QString& typed) {
    errorBox(owner, refusedNumberText(typed.toStdString()), kTitle, Placement::Window);
  });
}

}  // namespace pyxtar
