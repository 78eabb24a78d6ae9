/*
 * Helpers that the sampling design dialogs share for reading, bounding and writing integer number
 * fields, and for showing a design's hint either as a picture or as a help page.
 */
#include "gui/prep/sampling/design_dialog.h"

#include "gui/main/viewers.h"
#include "platform/number_format.h"

#include <string>

namespace pyxtar {

int readIntegerField(const Panel& panel, std::string_view name) {
  auto* field = panel.gadget<NumberField>(name);
  // A field that is missing reads as 0, the same as an empty or invalid one, so callers treat 0 as
  // "no usable value".
  if (field == nullptr) return 0;
  std::optional<long long> value = field->integerNumber();
  // E.g. -5 and 3000000000 both read as 0; the upper limit keeps the cast to int exact.
  if (!value || *value < 0 || *value > kLargestCount) return 0;
  return static_cast<int>(*value);
}

bool integerFieldBeyondLargest(const Panel& panel, std::string_view name) {
  auto* field = panel.gadget<NumberField>(name);
  // A field without bounds is never reported as beyond them.
  if (field == nullptr || !field->bounds()) return false;
  std::string text = field->text().trimmed().toStdString();
  if (!text.empty() && text.front() == '+') text.erase(0, 1);
  // After dropping one leading '+', anything but digits, such as "-1", "1.5" or inner spaces, is
  // not counted as beyond; "+99999999999" goes on to be parsed.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const std::optional<long long> value = parseInteger(text);
  // Digits too many for any integer are beyond every bound.
  return !value || static_cast<double>(*value) > field->bounds()->second;
}

void setIntegerBounds(Panel& panel, std::string_view name, long long maximum) {
  if (auto* field = panel.gadget<NumberField>(name)) {
    field->setInteger(true);
    field->setBounds(0, static_cast<double>(maximum));
  }
}

void writeIntegerField(Panel& panel, std::string_view name, long long value) {
  if (auto* field = panel.gadget<NumberField>(name)) field->setIntValue(value);
}

void showDesignHint(QWidget* dialog, const DesignHint& hint) {
  // With sizedToPicture the name becomes a file path under ../help/; otherwise it goes to the help
  // page viewer as given.
  if (hint.sizedToPicture) {
    showPictureHelp(dialog, std::string("../help/") + hint.picture + ".png", hint.heading,
                    hint.windowTitle);
  } else {
    showHelpPage(dialog, hint.picture, hint.heading, hint.windowTitle);
  }
}

}  // namespace pyxtar
