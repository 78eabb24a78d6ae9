#pragma once
// The link factors window: before an internal model runs, the user puts each model input beside
// the sample factor that feeds it (input i takes column i of the sample). The link is nothing but
// the order of the model's inputs; the window reorders the copy of the model it is given. Inputs
// named as the sample's factors open beside their namesakes, and OK says which rows pair two
// different names before the model computes with them.

#include "gui/framework/panel.h"
#include "ui_PLinkFactors.h"

#include <string>
#include <string_view>
#include <vector>

namespace pyxtar {

class InternalModel;
class PrepConfiguration;

// Generated panel class of PLinkFactors.ui: the callbacks in slot order.
class PLinkFactors : public Panel {
 public:
  explicit PLinkFactors(const PanelArgs& args) : Panel(args, "PLinkFactors") { buildForm(ui); }
  PYXTAR_CALLBACKS(scrollDown, scrollUp, ok, cancel, selectElem)
 protected:
  Ui::PLinkFactors ui;
};

class LinkFactorsPanel : public PLinkFactors {
 public:
  LinkFactorsPanel(const PrepConfiguration& prep, InternalModel& model, const PanelArgs& args);

  void scrollDown(QObject* gadget) override;
  void scrollUp(QObject* gadget) override;
  void ok(QObject* gadget) override;
  void cancel(QObject* gadget) override;
  void selectElem(QObject* gadget) override;

 private:
  // Moves the selected input by `step` rows (-1 up, +1 down) within the model's inputs.
  void move(int step);

  InternalModel& model_;
  std::vector<std::string> sampleFactors_;  // the sample's factor names, in column order
};

// What the study opens: the window on `model`, owned by `owner`; 1 ok, 0 cancel.
int runLinkFactors(QWidget* owner, const PrepConfiguration& prep, InternalModel& model,
                   std::string_view title);

}  // namespace pyxtar
