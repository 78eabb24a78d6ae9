/*
 * Implements the expression editor dialog. The constructor fills three menus: factor names, the
 * names of earlier expressions and the function entries. Every insert button goes through
 * insertFrom into insertText, which splices text in at the caret of the formula field. add checks
 * that both fields hold text and passes name, text and kind to the controller, which picks between
 * adding and modifying. Only a success sets result 1 and hides the panel. cancel sets 0. The name
 * field's colour follows the output type selector through colourName.
 */
#include "gui/model/expression_editor.h"

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/model/internal_model_editor.h"
#include "study/internal_model.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPalette>

#include <limits>

namespace pyxtar {

const std::vector<std::string>& expressionFunctionEntries() {
  // A function-local static is built once, on the first call, so the returned reference stays
  // valid for the rest of the program.
  static const std::vector<std::string> entries = {
      "acos()", "asin()", "atan()", "atan2()", "cos()", "cosh()",  "exp()",  "fabs()",
      "fmod()", "log()",  "log10()", "sin()",  "sinh()", "sqrt()", "tan()", "tanh()"};
  return entries;
}

NewExpressionPanel::NewExpressionPanel(IntModelEditorController& controller, int position,
                                       const PanelArgs& args)
    : PNewExpression(args), controller_(controller), position_(position) {
  // Closing the window with its close box acts like Cancel and leaves result 0.
  setCloseBox([this] { cancel(nullptr); });
  // A formula is as long as the user wrote it: the fields never cut what they are given.
  for (QLineEdit* field : {ui.TExprName, ui.TExpr})
    field->setMaxLength(std::numeric_limits<int>::max());
  colourName();
  InternalModel& model = controller_.model();
  for (int i = 0; i < model.getFactorCount(); ++i)
    ui.OInFactors->addItem(QString::fromStdString(model.getFactorName(i)));
  // Only expressions before `position` are offered. With position 2 and five expressions the menu
  // holds expressions 0 and 1. The second bound keeps a position past the end from reading beyond
  // the model.
  for (int i = 0; i < position_ && i < model.getExpressionCount(); ++i)
    ui.OCalcAc->addItem(QString::fromStdString(model.getExpressionName(i)));
  for (const std::string& entry : expressionFunctionEntries())
    ui.OFunctions->addItem(QString::fromStdString(entry));
}

void NewExpressionPanel::showExpression(int index) {
  InternalModel& model = controller_.model();
  const int kind = model.getExpressionKind(index);
  // Kind 0 selects the first choice and any other kind the second. colourName then draws the name
  // red or blue to match.
  ui.SeOutType->setSelected(kind == 0 ? 0 : 1);
  ui.TExprName->setText(QString::fromStdString(model.getExpressionName(index)));
  ui.TExpr->setText(QString::fromStdString(model.getExpressionText(index)));
  colourName();
  // applyExpression reads this button label to choose modify over add, so modify mode depends on
  // this call.
  setLabel("BAdd", "Modify");
}

void NewExpressionPanel::colourName() {
  QPalette palette = ui.TExprName->palette();
  // Choice 0 draws red and anything else blue, the same colours the model table uses for the two
  // kinds.
  palette.setColor(QPalette::Text, x11Colour(ui.SeOutType->whichSelected() == 0 ? "red" : "blue"));
  palette.setColor(QPalette::Base, x11Colour("white"));
  ui.TExprName->setPalette(palette);
  ui.TExprName->update();
}

void NewExpressionPanel::insertText(std::string_view text, int length) {
  QLineEdit& field = *ui.TExpr;
  const QString current = field.text();
  const int caret = field.cursorPosition();
  // A negative length is clamped to 0, and substr cuts a length past the end down to the text's
  // size. For example, "sqrt(" with length 3 inserts "sqr".
  const QString inserted =
      QString::fromStdString(std::string(text.substr(0, std::max(0, length))));
  // Splices the text in at the caret. With "a+b" and the caret at 2, inserting "c" gives "a+cb".
  field.setText(current.left(caret) + inserted + current.mid(caret));
  // The caret stays where the text went in, in front of it.
  field.setCursorPosition(caret);
  field.update();
}

void NewExpressionPanel::insertFrom(QObject* gadget, std::string_view text) {
  insertText(text, static_cast<int>(text.size()));
  // A null gadget, or one that is not a widget, skips this, so programmatic calls still insert.
  if (auto* widget = qobject_cast<QWidget*>(gadget)) {
    widget->setFocus();
    widget->update();
  }
}

void NewExpressionPanel::operation(QObject* gadget) {
  // A null gadget gives an empty name, which matches no button and inserts nothing.
  const QString name = gadget != nullptr ? gadget->objectName() : QString();
  if (name == "BPlus") insertFrom(gadget, "+");
  else if (name == "BMinus") insertFrom(gadget, "-");
  else if (name == "BDivided") insertFrom(gadget, "/");
  else if (name == "BMultiply") insertFrom(gadget, "*");
}

void NewExpressionPanel::power(QObject* gadget) { insertFrom(gadget, "**"); }
void NewExpressionPanel::openPar(QObject* gadget) { insertFrom(gadget, "("); }
void NewExpressionPanel::closePar(QObject* gadget) { insertFrom(gadget, ")"); }

void NewExpressionPanel::selFactors(QObject* gadget) {
  // An empty menu has no current text, so nothing is inserted.
  if (ui.OInFactors->count() == 0) return;
  insertFrom(gadget, ui.OInFactors->currentText().toStdString());
}

void NewExpressionPanel::selResCalc(QObject* gadget) {
  if (ui.OCalcAc->count() == 0) return;
  insertFrom(gadget, ui.OCalcAc->currentText().toStdString());
}

void NewExpressionPanel::selFunction(QObject* gadget) {
  // The entry without its last character: "sqrt()" goes in as "sqrt(".
  const std::string entry = ui.OFunctions->currentText().toStdString();
  // The empty check keeps size() - 1 from wrapping around. For example, "atan2()" goes in as
  // "atan2(".
  if (!entry.empty()) insertFrom(gadget, std::string_view(entry).substr(0, entry.size() - 1));
}

void NewExpressionPanel::changeResultType(QObject*) { colourName(); }

void NewExpressionPanel::add(QObject*) {
  const std::string name = ui.TExprName->text().toStdString();
  const std::string text = ui.TExpr->text().toStdString();
  // The name is checked before the text, so only the first missing field is reported.
  if (name.empty()) {
    errorBox(this, "Expression name field empty");
    return;
  }
  if (text.empty()) {
    errorBox(this, "Expression field empty");
    return;
  }
  const int kind = ui.SeOutType->whichSelected();
  // On refusal the dialog stays open with its fields intact, and the controller's copy of the
  // model's reason is shown.
  if (controller_.applyExpression(position_, name, text, kind) == 0) {
    errorBox(this, controller_.errorText());
    return;
  }
  // Result 1 is what tells the model window that the model changed and its table needs redrawing.
  setResult(1);
  hide();
}

void NewExpressionPanel::cancel(QObject*) {
  setResult(0);
  hide();
}

}  // namespace pyxtar
