#pragma once
// The output ordering window: the order of the factors in the sample file (their records and
// sample columns) and whether the samples are written run by run or factor by factor. The
// controller works on its own copy of the list.

#include "gui/framework/panel.h"
#include "prep/factor_list.h"
#include "ui_POutputSelection.h"

#include <memory>

class QWidget;

namespace pyxtar {

class OutputSelectionPanel;

class OutputSelectionController {
 public:
  // `ordering` 1: by factor, anything else by run.
  OutputSelectionController(const FactorList& factors, int ordering, QWidget* parent);
  ~OutputSelectionController();
  OutputSelectionController(const OutputSelectionController&) = delete;
  OutputSelectionController& operator=(const OutputSelectionController&) = delete;

  // Moves a factor with its node and its correlation row and column: 1 moved, 0 refused.
  int moveFactor(int from, int to);
  // Shows the window modally: 1 OK, 0 cancel.
  int run();

  const FactorList& getFactors() const { return *factors_; }
  bool isChanged() const { return changed_; }
  int getOrdering() const { return ordering_; }
  // The toggle selected in the window (0 by run, 1 by factor).
  int selectedOrdering() const;
  OutputSelectionPanel& panel() { return *panel_; }

 private:
  std::unique_ptr<FactorList> factors_;
  bool changed_ = false;
  int ordering_;
  std::unique_ptr<OutputSelectionPanel> panel_;
};

class POutputSelection : public Panel {
 public:
  explicit POutputSelection(const PanelArgs& args) : Panel(args, "POutputSelection") {
    buildForm(ui);
  }
  PYXTAR_CALLBACKS(cancel, selectFactor, scrollDown, scrollUp, ok)
 protected:
  Ui::POutputSelection ui;
};

class OutputSelectionPanel : public POutputSelection {
 public:
  OutputSelectionPanel(OutputSelectionController& controller, const PanelArgs& args);

  void cancel(QObject* gadget) override;
  void selectFactor(QObject* gadget) override;
  void scrollDown(QObject* gadget) override;
  void scrollUp(QObject* gadget) override;
  void ok(QObject* gadget) override;

  int selectedOrdering() const;

 private:
  void move(int step);

  OutputSelectionController& controller_;
};

}  // namespace pyxtar
