#pragma once
// The post-processor main window: the model's output variables with their values, the names
// selected for analysis, the expression editor, and the commands that start the analyses and
// save the post-processor file. Every change goes straight into the study's post-processor
// section through the controller; the window only keeps its lists in line with it.

#include "ui_PSpopMain.h"

#include "gui/framework/panel.h"

#include <string>
#include <string_view>

namespace pyxtar {

class SpopController;

class PSpopMain : public Panel {
 public:
  explicit PSpopMain(const PanelArgs& args) : Panel(args, "PSpopMain") { buildForm(ui); }
  PYXTAR_CALLBACKS(selFunction, power, remove, operation, openPar, add, abortExpr, closePar,
                   addExpr, ua, removeAll, sa, addAll, save, dismiss)
 protected:
  Ui::PSpopMain ui;
};

class SpopMainPanel : public PSpopMain {
 public:
  // The selection list never shows fewer rows than this.
  static constexpr int kMinSelectedRows = 9;

  SpopMainPanel(SpopController& controller, const PanelArgs& args);

  void selFunction(QObject* gadget) override;
  void power(QObject* gadget) override;
  void remove(QObject* gadget) override;
  void operation(QObject* gadget) override;
  void openPar(QObject* gadget) override;
  void add(QObject* gadget) override;
  void abortExpr(QObject* gadget) override;
  void closePar(QObject* gadget) override;
  void addExpr(QObject* gadget) override;
  void ua(QObject* gadget) override;
  void removeAll(QObject* gadget) override;
  void sa(QObject* gadget) override;
  void addAll(QObject* gadget) override;
  void save(QObject* gadget) override;
  void dismiss(QObject* gadget) override;

  // Inserts `text` into the expression at the cursor and moves the cursor `length` characters
  // right of where it stood (on the same line); the expression field takes the keyboard focus.
  void insertExpressionText(std::string_view text, int length);
  // The eleven gadgets of the expression editor, all together.
  void setExpressionSensitive(bool sensitive);
  // A value cell the user has edited: a negative value is put back to the record's value, one
  // beyond the single-precision range too, with a message; any other is stored in the record.
  void valueEdited(int column, int row);

  // The value cells: shown with one decimal, edited on the record's exact value. commitValueText
  // is what confirming an edit of row `row` does with the typed text.
  std::string valueEditorText(int row) const;
  void commitValueText(int row, const std::string& text);

  bool busy() const { return busy_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class BusyScope;

  void fillVariables();
  void fillSelected();
  void appendSelectionRows(int from);
  void offerAnalyses();
  static bool fitsValue(double value);
  void refuseValue(int row);
  void addVariableOfRow(int row);
  void showValue(int row);

  SpopController& controller_;
  bool busy_ = false;
};

}  // namespace pyxtar
