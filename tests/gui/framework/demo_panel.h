#pragma once
// The framework tests' panel on the PDemo form: the generated class, its callbacks in slot order.

#include "gui/framework/panel.h"
#include "ui_PDemo.h"

namespace pyxtar {

class PDemo : public Panel {
 public:
  explicit PDemo(const PanelArgs& args) : Panel(args, "PDemo") { buildForm(ui); }
  PYXTAR_CALLBACKS(apply, cancel, loadCfg, alfa, switchModel, alpha, editCell)
 protected:
  Ui::PDemo ui;
};

}  // namespace pyxtar
