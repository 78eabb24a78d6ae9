#pragma once
// The Replicated Latin Hypercube settings: seed, base design size m, replications r (the sample
// size is always m x r), the sampling choice and the ticked stochastic factors. Works on a copy
// of the list's design whose per-factor entries follow the factor list of the moment.
#include "gui/prep/sampling/design_dialog.h"
#include "prep/rep_latin_sampling.h"
#include "ui_PRepLatin.h"

#include <memory>

namespace pyxtar {

class FactorList;
class RepLatinSamplingController;

class PRepLatin : public Panel {
 public:
  explicit PRepLatin(const PanelArgs& args) : Panel(args, "PRepLatin") { buildForm(ui); }
  PYXTAR_CALLBACKS(changeSampling, changeSize, cancel, ok, clickMatrix, help)
 protected:
  Ui::PRepLatin ui;
};

class RepLatinPanel : public DesignDialog<PRepLatin> {
 public:
  static constexpr int kHelpContext = 10;
  RepLatinPanel(const PanelArgs& args, RepLatinSamplingController* controller);
  void changeSampling(QObject*) override;
  void changeSize(QObject*) override;
  void cancel(QObject*) override { finish(0); }
  void ok(QObject*) override;
  void clickMatrix(QObject*) override;
  void help(QObject*) override;

 private:
  RepLatinSamplingController* controller_;
};

class RepLatinSamplingController {
 public:
  RepLatinSamplingController(const RepLatinSampling* design, FactorList* factors, QWidget* parent);
  ~RepLatinSamplingController();

  int run();
  // Flips the tick of the factor shown in that row of the factor table.
  void toggleEntry(int row);
  void setChoice(int choice) { copy_.setChoice(choice); }
  // m x r of the dialog's fields (64 bits: it may exceed any sample size).
  long long computeSampleSize() const;
  // The Stein reference sample's size with that correlation method, else 2147483647.
  long long getMaxSampleSize() const;

  const RepLatinSampling& getCopy() const { return copy_; }
  RepLatinPanel& panel() { return *panel_; }

 private:
  void alignEntries();

  FactorList* factors_;
  RepLatinSampling copy_;
  std::unique_ptr<RepLatinPanel> panel_;
};

}  // namespace pyxtar
