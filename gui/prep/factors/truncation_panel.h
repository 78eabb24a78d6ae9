#pragma once
// The dialog of the class-wide default truncations of the truncated distributions.

#include "gui/framework/panel.h"
#include "ui_PTruncation.h"

namespace pyxtar {

class PTruncation : public Panel {
 public:
  explicit PTruncation(const PanelArgs& args) : Panel(args, "PTruncation") { buildForm(ui); }
  PYXTAR_CALLBACKS(cancel, ok, help)
 protected:
  Ui::PTruncation ui;
};

// Result 1 after an accepted OK (0 < left < right < 1), else 0.
class TruncationPanel : public PTruncation {
 public:
  explicit TruncationPanel(const PanelArgs& args);
  void setTruncations(double left, double right);
  double getLeftTruncation() const;
  double getRightTruncation() const;

  void cancel(QObject* gadget) override;
  void ok(QObject* gadget) override;
  void help(QObject* gadget) override;
};

}  // namespace pyxtar
