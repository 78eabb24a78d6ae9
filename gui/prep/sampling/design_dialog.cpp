#include "gui/prep/sampling/design_dialog.h"

#include "gui/main/viewers.h"

namespace pyxtar {

int readIntegerField(const Panel& panel, std::string_view name) {
  auto* field = panel.gadget<NumberField>(name);
  if (field == nullptr) return 0;
  std::optional<long long> value = field->integerNumber();
  if (!value || *value < 0 || *value > kLargestCount) return 0;
  return static_cast<int>(*value);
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
  if (hint.sizedToPicture) {
    showPictureHelp(dialog, std::string("../help/") + hint.picture + ".png", hint.heading,
                    hint.windowTitle);
  } else {
    showHelpPage(dialog, hint.picture, hint.heading, hint.windowTitle);
  }
}

}  // namespace pyxtar
