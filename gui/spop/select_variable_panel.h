#pragma once
// The dialog that decides what happens to one output variable of the post-processor main window:
// added to the selection at its maximum over time, at one time or at a range of times, or sent into
// the expression being composed. The dialog checks the user's entries against the time range of
// the runs; its controller turns them into names afterwards.

#include "ui_PSelectVariable.h"

#include "gui/framework/panel.h"

#include <memory>
#include <optional>
#include <string>

namespace pyxtar {

class Configuration;
class VariableSelectController;

class PSelectVariable : public Panel {
 public:
  explicit PSelectVariable(const PanelArgs& args) : Panel(args, "PSelectVariable") { buildForm(ui); }
  PYXTAR_CALLBACKS(changeSel, cancel, newExpr, newVar)
 protected:
  Ui::PSelectVariable ui;
};

class SelectVariablePanel : public PSelectVariable {
 public:
  // Results: 0 cancelled (close box too), 1 add to the selection, 2 insert into the expression.
  SelectVariablePanel(VariableSelectController& controller, const PanelArgs& args);

  void changeSel(QObject* gadget) override;
  void cancel(QObject* gadget) override;
  void newExpr(QObject* gadget) override;
  void newVar(QObject* gadget) override;

  // Rows the time list shows at once (0: there is nothing to choose from).
  int timeListRows() const { return timeListRows_; }

 private:
  // The time typed or picked, when it passes: within the runs' time range (an empty or unreadable
  // text passes as 0 only for outputs without time).
  bool singleTimeAccepted() const;
  bool rangeAccepted();

  VariableSelectController& controller_;
  int timeListRows_ = 0;
};

class VariableSelectController {
 public:
  // The dialog ("SelVar", "Select variable for analysis") for output `outputName`, owned by
  // `owner`; `expressionMode` 1 lets it only insert into the expression.
  VariableSelectController(Configuration& study, int expressionMode, QWidget* owner,
                           std::string outputName);
  ~VariableSelectController();
  VariableSelectController(const VariableSelectController&) = delete;
  VariableSelectController& operator=(const VariableSelectController&) = delete;

  // Titles the dialog "Adding variable <name>", centres it and shows it modally; its result.
  int run();

  // What the dialog holds after run(): the time choice (-1 for none) and the number fields
  // (-1 when a field does not read as a number); the time of the list, -1 when none or outside the
  // runs' time range.
  int timeChoice() const;
  double readLowerBound() const;
  double readUpperBound() const;
  double readStep() const;
  double readSelectedTime() const;
  // The selected time as the dialog's check reads it; none for an empty or unreadable text.
  std::optional<double> typedTime() const;

  int expressionMode() const { return expressionMode_; }
  Configuration& study() const { return *study_; }
  const std::string& outputName() const { return outputName_; }
  SelectVariablePanel& panel() const { return *panel_; }

 private:
  int expressionMode_;
  Configuration* study_;
  std::string outputName_;
  std::unique_ptr<SelectVariablePanel> panel_;
};

// A time as the dialog labels show it: "%g" from 0.001 to below 1000, "%7.3g" otherwise.
std::string timeLabelText(double time);

}  // namespace pyxtar
