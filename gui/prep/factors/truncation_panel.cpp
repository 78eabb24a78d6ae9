#include "gui/prep/factors/truncation_panel.h"

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/message_output.h"
#include "gui/main/viewers.h"

namespace pyxtar {

TruncationPanel::TruncationPanel(const PanelArgs& args) : PTruncation(args) {
  setMinimumPanelSize(347, 184);
  // Enough digits to show every stored default as it is.
  ui.NLeftTrunc->setFormat("%.10g");
  ui.NRightTrunc->setFormat("%.10g");
  // Closing the dialog is a cancel.
  setCloseBox([this] { cancel(nullptr); });
}

void TruncationPanel::setTruncations(double left, double right) {
  ui.NLeftTrunc->setValue(left);
  ui.NRightTrunc->setValue(right);
}

double TruncationPanel::getLeftTruncation() const { return ui.NLeftTrunc->number().value_or(0.0); }

double TruncationPanel::getRightTruncation() const {
  return ui.NRightTrunc->number().value_or(0.0);
}

void TruncationPanel::ok(QObject*) {
  std::optional<double> left = ui.NLeftTrunc->number();
  std::optional<double> right = ui.NRightTrunc->number();
  if (left && right && *left > 0.0 && *right < 1.0 && *right > *left) {
    setResult(1);
    hide();
    return;
  }
  // The message output alone would leave the user without a reason.
  writeMessage("Error setting default truncations");
  errorBox(this, "Error setting default truncations", "Error", Placement::Mouse);
}

void TruncationPanel::cancel(QObject*) {
  setResult(0);
  hide();
}

void TruncationPanel::help(QObject*) {
  showHelpPage(this, "truncation", "Pratictioner's Hint. Default Truncation",
               "Help - Default Truncation");
}

}  // namespace pyxtar
