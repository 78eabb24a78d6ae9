#pragma once
// The pre-processor main panel: where the factors come from, the sampling designs that suit them,
// the chosen design and the sample file, and the commands of the pre-processor main controller.
// A small non-modal quick-help window beside it shows a picture about the selected design.

#include "gui/framework/panel.h"
#include "ui_PPrepMain.h"
#include "ui_PQuickHelp.h"

#include <QPixmap>

#include <memory>
#include <string>

namespace pyxtar {

class PrepMainController;

class PPrepMain : public Panel {
 public:
  explicit PPrepMain(const PanelArgs& args) : Panel(args, "PPrepMain") { buildForm(ui); }
  PYXTAR_CALLBACKS(modify, inputSelection, cancel, select, visualize, setting, create,
                   outputSelection, ok, specify)
 protected:
  Ui::PPrepMain ui;
};

class PQuickHelp : public Panel {
 public:
  explicit PQuickHelp(const PanelArgs& args) : Panel(args, "PQuickHelp") { buildForm(ui); }
 protected:
  Ui::PQuickHelp ui;
};

class PrepMainPanel : public PPrepMain {
 public:
  // The quick-help picture of each design, by method code.
  static const char* quickHelpPicture(int methodCode);

  PrepMainPanel(PrepMainController& controller, const PanelArgs& args);
  ~PrepMainPanel() override;

  void modify(QObject* gadget) override;
  void inputSelection(QObject* gadget) override;
  void cancel(QObject* gadget) override;
  void select(QObject* gadget) override;
  void visualize(QObject* gadget) override;
  void setting(QObject* gadget) override;
  void create(QObject* gadget) override;
  void outputSelection(QObject* gadget) override;
  void ok(QObject* gadget) override;
  void specify(QObject* gadget) override;

  void fillMethodList();
  void setMethodGadgetsSensitive(bool sensitive);

  Panel& quickHelp() { return *quickHelp_; }
  bool isBusy() const { return busy_ > 0; }
  bool isMethodSet() const { return methodSet_; }
  bool isOutputSet() const { return outputSet_; }

 private:
  // The steps after create or modify.
  void factorsEdited(int result);
  // Greys specify and OK and shows "No Method" until a design is chosen again.
  void forgetMethod();
  // The design in use shows selected in the method list, so that specify opens its settings.
  void selectCurrentMethod();
  // A box with what the last change of the factors did to the typed Fixed samples, if anything.
  void showFixedSamplesNotice();
  void updateOk();
  std::string selectedMethod() const;

  PrepMainController& controller_;
  int busy_ = 0;
  QPixmap quickHelpPicture_;
  QPixmap demoFace_;
  std::unique_ptr<PQuickHelp> quickHelp_;
  bool methodSet_ = false;
  bool outputSet_ = false;
};

}  // namespace pyxtar
