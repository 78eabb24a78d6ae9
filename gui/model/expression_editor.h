#pragma once
// The expression editor: one expression of an internal model (name, output or internal variable,
// text), written by typing or by inserting operators, parentheses, functions, factor names and the
// names of earlier expressions at the caret. The model checks what the editor hands it.

#include "gui/framework/panel.h"
#include "ui_PNewExpression.h"

#include <string>
#include <string_view>
#include <vector>

namespace pyxtar {

class IntModelEditorController;

// Generated panel class of PNewExpression.ui: the callbacks in slot order.
class PNewExpression : public Panel {
 public:
  explicit PNewExpression(const PanelArgs& args) : Panel(args, "PNewExpression") { buildForm(ui); }
  PYXTAR_CALLBACKS(add, changeResultType, operation, selResCalc, cancel, power, openPar, closePar,
                   selFunction, selFactors)
 protected:
  Ui::PNewExpression ui;
};

// The entries of the function menu: one per function of the expression language, "name()".
const std::vector<std::string>& expressionFunctionEntries();

class NewExpressionPanel : public PNewExpression {
 public:
  // `position`: where a new expression goes (add mode), or the expression changed (modify mode).
  NewExpressionPanel(IntModelEditorController& controller, int position, const PanelArgs& args);

  // Modify mode: the kind, name and text of expression `index`; the button reads "Modify".
  void showExpression(int index);
  // Inserts the first `length` characters of `text` at the caret of the text field; the caret
  // stays in front of the inserted text.
  void insertText(std::string_view text, int length);
  int position() const { return position_; }

  void add(QObject* gadget) override;
  void changeResultType(QObject* gadget) override;
  void operation(QObject* gadget) override;
  void selResCalc(QObject* gadget) override;
  void cancel(QObject* gadget) override;
  void power(QObject* gadget) override;
  void openPar(QObject* gadget) override;
  void closePar(QObject* gadget) override;
  void selFunction(QObject* gadget) override;
  void selFactors(QObject* gadget) override;

 private:
  void colourName();
  void insertFrom(QObject* gadget, std::string_view text);

  IntModelEditorController& controller_;
  int position_;
};

}  // namespace pyxtar
