#pragma once
// The Sobol' settings: which indices the design serves (first and total order, or every subset
// up to an order) and the sample size, chosen among eight offers N x B (N = 16 .. 2048, B blocks).
// Works on a copy of the list's design.
#include "gui/prep/sampling/design_dialog.h"
#include "prep/sobol_sampling.h"
#include "ui_PSobol.h"

#include <memory>

namespace pyxtar {

class FactorList;
class SobolSamplingController;

class PSobol : public Panel {
 public:
  explicit PSobol(const PanelArgs& args) : Panel(args, "PSobol") { buildForm(ui); }
  PYXTAR_CALLBACKS(minimize, orderIns, ok, cancel, help, changeSel)
 protected:
  Ui::PSobol ui;
};

class SobolPanel : public DesignDialog<PSobol> {
 public:
  SobolPanel(const PanelArgs& args, SobolSamplingController* controller);
  void minimize(QObject*) override;
  void orderIns(QObject*) override;
  void ok(QObject*) override;
  void cancel(QObject*) override { finish(0); }
  void help(QObject*) override;
  void changeSel(QObject*) override;

 private:
  // The order field's text changed: the offers of a readable order.
  void orderTyped();

  SobolSamplingController* controller_;
};

class SobolSamplingController {
 public:
  static constexpr int kOffers = 8;
  static constexpr const char* kOrderTooBig = "  Incorrect order number, order too big.";

  SobolSamplingController(const SobolSampling* design, FactorList* factors, QWidget* parent);
  ~SobolSamplingController();

  int run();
  // Labels the offers from the dialog's choices: 1, or 0 when the order exceeds k (the offers
  // then count the blocks of order 1).
  int fillExecutionChoices();
  // Blocks B of the design for k stochastic factors: 2k + 2 for first and total order indices;
  // else 2 + C(k,1) + ... + C(k,o) with o = order (order - 1 when it equals k; at most k / 2 for
  // the cheap design). Saturated far above any sample that fits an int.
  static long long blockCount(int k, bool upToOrder, int order, bool cheap, bool& orderTooBig);
  // Offer i: 2^(i + 4) x B of the last labelling.
  long long offer(int i) const;

  const SobolSampling& getCopy() const { return copy_; }
  SobolPanel& panel() { return *panel_; }

 private:
  FactorList* factors_;
  SobolSampling copy_;
  long long blocks_ = 0;
  std::unique_ptr<SobolPanel> panel_;
};

}  // namespace pyxtar
