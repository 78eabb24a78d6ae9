#pragma once
// The factor list editor of an internal model (add, delete, delete all, move, rename) and its
// factor name prompt. Every change goes to the model at once; ok or cancel only tell the internal
// model editor whether to show the model again.

#include "gui/framework/panel.h"
#include "ui_PIntModFacList.h"
#include "ui_PnewFactorName.h"

#include <string_view>

namespace pyxtar {

class IntModelEditorController;

// Generated panel class of PIntModFacList.ui: the callbacks in slot order.
class PIntModFacList : public Panel {
 public:
  explicit PIntModFacList(const PanelArgs& args) : Panel(args, "PIntModFacList") { buildForm(ui); }
  PYXTAR_CALLBACKS(addFactor, cancel, moveDown, moveUp, modify, textEdit, delAll, deleteFac, ok)
 protected:
  Ui::PIntModFacList ui;
};

class IntModFacListPanel : public PIntModFacList {
 public:
  IntModFacListPanel(IntModelEditorController& controller, const PanelArgs& args);

  void addFactor(QObject* gadget) override;
  void cancel(QObject* gadget) override;
  void moveDown(QObject* gadget) override;
  void moveUp(QObject* gadget) override;
  void modify(QObject* gadget) override;
  void textEdit(QObject* gadget) override;
  void delAll(QObject* gadget) override;
  void deleteFac(QObject* gadget) override;
  void ok(QObject* gadget) override;

 private:
  // The table from the model: one row per factor, one empty row without factors.
  void fillTable();
  // Takes row `row` out of the table (the only row is emptied instead).
  void removeRow(int row);
  int selectedRow() const;
  // Moves the selected factor by `step` rows (-1 up, +1 down).
  void move(int step);

  IntModelEditorController& controller_;
};

// Generated panel class of PnewFactorName.ui: the callbacks in slot order.
class PnewFactorName : public Panel {
 public:
  explicit PnewFactorName(const PanelArgs& args) : Panel(args, "PnewFactorName") { buildForm(ui); }
  PYXTAR_CALLBACKS(cancel, ok)
 protected:
  Ui::PnewFactorName ui;
};

class NewFactorNamePanel : public PnewFactorName {
 public:
  NewFactorNamePanel(IntModelEditorController& controller, std::string_view name, int factorIndex,
                     const PanelArgs& args);
  void cancel(QObject* gadget) override;
  void ok(QObject* gadget) override;

 private:
  IntModelEditorController& controller_;
  int factorIndex_;
};

}  // namespace pyxtar
