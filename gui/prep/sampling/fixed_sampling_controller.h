#pragma once
// Fixed samples: the user types the sample rows into a table with one column per factor of the
// list; "add" appends a row prefilled with the medians, the constants and the relations computed
// from the row. The list's design takes the rows on OK.
#include "gui/prep/sampling/design_dialog.h"
#include "ui_PFixed.h"

#include <memory>

namespace pyxtar {

class FactorList;
class FixedSampling;
class FixedSamplingController;

class PFixed : public Panel {
 public:
  explicit PFixed(const PanelArgs& args) : Panel(args, "PFixed") { buildForm(ui); }
  PYXTAR_CALLBACKS(add, cancel, scrollTitle, ok, help, remove)
 protected:
  Ui::PFixed ui;
};

class FixedPanel : public DesignDialog<PFixed> {
 public:
  static constexpr int kHelpContext = 5;
  FixedPanel(const PanelArgs& args, FixedSamplingController* controller);
  void add(QObject*) override;
  void cancel(QObject*) override { finish(0); }
  void scrollTitle(QObject*) override;
  void ok(QObject*) override { finish(1); }
  void help(QObject*) override;
  void remove(QObject*) override;

 private:
  Matrix& table();
  void clearInformation();
  // A number typed into a cell (the table refuses other text): the row's relations follow it; when
  // they cannot be computed the cell gets its previous value back.
  void cellEdited(int column, int row, double previous);
  // Computes the Relation cells of a row from its other cells; 0 with a message on failure.
  int evaluateRelations(int row);
  void showValue(int column, int row, double value);

  FixedSamplingController* controller_;
  bool filling_ = false;
};

class FixedSamplingController {
 public:
  FixedSamplingController(FixedSampling* design, FactorList* factors, QWidget* parent);
  ~FixedSamplingController();

  // On OK the design's rows become the table's rows (executions: their number).
  int run();

  FactorList& factors() const { return *factors_; }
  FixedSampling& design() const { return *design_; }
  FixedPanel& panel() { return *panel_; }

 private:
  FixedSampling* design_;
  FactorList* factors_;
  std::unique_ptr<FixedPanel> panel_;
};

}  // namespace pyxtar
