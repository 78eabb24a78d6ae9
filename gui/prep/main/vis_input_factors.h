#pragma once
// The factor overview: the factors of the working list with their distribution and note, the
// default truncations, and the read-only inspector of a chosen factor. Nothing in the list
// changes.

#include "gui/framework/panel.h"
#include "gui/prep/factors/factor_editing.h"
#include "ui_PVisInputFactors.h"

#include <memory>

class QWidget;

namespace pyxtar {

class FactorList;
class VisInputFactorsPanel;

class VisInputFactorsController {
 public:
  VisInputFactorsController(FactorList* factors, QWidget* parent);
  ~VisInputFactorsController();
  VisInputFactorsController(const VisInputFactorsController&) = delete;
  VisInputFactorsController& operator=(const VisInputFactorsController&) = delete;

  // Fills the table and shows the window modally until it is closed.
  void run();
  // The inspector of factor `index`; always 1.
  int showFactor(int index);

  const FactorList& getFactors() const { return *factors_; }
  VisInputFactorsPanel& panel() { return *panel_; }

  // Replaceable for tests.
  FactorControllerFactory factorControllers = defaultFactorControllerFactory();

 private:
  FactorList* factors_;
  std::unique_ptr<VisInputFactorsPanel> panel_;
};

class PVisInputFactors : public Panel {
 public:
  explicit PVisInputFactors(const PanelArgs& args) : Panel(args, "PVisInputFactors") {
    buildForm(ui);
  }
  PYXTAR_CALLBACKS(selectItem, exit, visualize)
 protected:
  Ui::PVisInputFactors ui;
};

class VisInputFactorsPanel : public PVisInputFactors {
 public:
  VisInputFactorsPanel(VisInputFactorsController& controller, const PanelArgs& args);

  void selectItem(QObject* gadget) override;
  void exit(QObject* gadget) override;
  void visualize(QObject* gadget) override;

  void fillTable();
  // The factor shown as selected; -1 for none.
  int selectedRow() const { return selectedRow_; }

 private:
  VisInputFactorsController& controller_;
  int selectedRow_ = -1;
};

}  // namespace pyxtar
