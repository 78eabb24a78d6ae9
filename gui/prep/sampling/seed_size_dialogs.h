#pragma once
// The dialogs of the designs that need only a seed and a sample size: Latin Hypercube, Random,
// quasi-random LP-tau and Morris. The sampling method list fills them before the modal show and
// reads them after OK.
#include "gui/prep/sampling/design_dialog.h"
#include "ui_PLatin.h"
#include "ui_PLpTau.h"
#include "ui_PMorris.h"
#include "ui_PRandom.h"

namespace pyxtar {

class PLatin : public Panel {
 public:
  explicit PLatin(const PanelArgs& args) : Panel(args, "PLatin") { buildForm(ui); }
  PYXTAR_CALLBACKS(cancel, ok, help)
 protected:
  Ui::PLatin ui;
};

class PRandom : public Panel {
 public:
  explicit PRandom(const PanelArgs& args) : Panel(args, "PRandom") { buildForm(ui); }
  PYXTAR_CALLBACKS(cancel, ok, help)
 protected:
  Ui::PRandom ui;
};

class PLpTau : public Panel {
 public:
  explicit PLpTau(const PanelArgs& args) : Panel(args, "PLpTau") { buildForm(ui); }
  PYXTAR_CALLBACKS(cancel, ok, help)
 protected:
  Ui::PLpTau ui;
};

class PMorris : public Panel {
 public:
  explicit PMorris(const PanelArgs& args) : Panel(args, "PMorris") { buildForm(ui); }
  PYXTAR_CALLBACKS(help, cancel, ok)
 protected:
  Ui::PMorris ui;
};

// Seed "NSeed" and executions "NExecution", both required above 0 by OK. A dialog may name the
// largest value allowed when an entry lies beyond it (`beyondRefusal`; else `refusal` serves).
template <class Generated>
class SeedSizeDialog : public DesignDialog<Generated> {
 public:
  SeedSizeDialog(const PanelArgs& args, int helpContext, const char* refusal, DesignHint hint,
                 const char* beyondRefusal = nullptr)
      : DesignDialog<Generated>(args, helpContext), refusal_(refusal), beyondRefusal_(beyondRefusal),
        hint_(hint) {
    setIntegerBounds(*this, "NSeed");
    setIntegerBounds(*this, "NExecution");
  }
  void ok(QObject*) override {
    if (readIntegerField(*this, "NSeed") > 0 && readIntegerField(*this, "NExecution") > 0) {
      this->finish(1);
      return;
    }
    const bool beyond = integerFieldBeyondLargest(*this, "NSeed") || integerFieldBeyondLargest(*this, "NExecution");
    errorBox(this, beyond && beyondRefusal_ != nullptr ? beyondRefusal_ : refusal_, kWrongValuesTitle,
             Placement::Mouse);
  }
  void cancel(QObject*) override { this->finish(0); }
  void help(QObject*) override { showDesignHint(this, hint_); }

 private:
  const char* refusal_;
  const char* beyondRefusal_;
  DesignHint hint_;
};

class LatinPanel : public SeedSizeDialog<PLatin> {
 public:
  static constexpr int kHelpContext = 6;
  explicit LatinPanel(const PanelArgs& args);
};

class RandomPanel : public SeedSizeDialog<PRandom> {
 public:
  static constexpr int kHelpContext = 9;
  explicit RandomPanel(const PanelArgs& args);
};

class LpTauPanel : public DesignDialog<PLpTau> {
 public:
  static constexpr int kHelpContext = 8;
  explicit LpTauPanel(const PanelArgs& args);
  void cancel(QObject*) override { finish(0); }
  void ok(QObject*) override { finish(1); }
  void help(QObject*) override;
};

// The seed is checked by OK: the sampler would keep its old seed without a word otherwise.
class MorrisPanel : public DesignDialog<PMorris> {
 public:
  static constexpr int kHelpContext = 7;
  explicit MorrisPanel(const PanelArgs& args);
  void cancel(QObject*) override { finish(0); }
  void ok(QObject*) override;
  void help(QObject*) override;
};

}  // namespace pyxtar
