#pragma once
// The FAST settings: sample size, seed, the variant (classic, extended, extended on groups) and
// the groups of factors with their members. Every edit goes to the controller's copy of the
// list's design; the list takes the copy back on OK.
#include "gui/prep/sampling/design_dialog.h"
#include "prep/fast_sampling.h"
#include "ui_PFast.h"
#include "ui_PGroupSelect.h"

#include <memory>
#include <string>

namespace pyxtar {

class FactorList;
class FastSamplingController;

class PFast : public Panel {
 public:
  explicit PFast(const PanelArgs& args) : Panel(args, "PFast") { buildForm(ui); }
  PYXTAR_CALLBACKS(settings, newGroup, delGroup, help, cancel, modify, ok)
 protected:
  Ui::PFast ui;
};

class PGroupSelect : public Panel {
 public:
  explicit PGroupSelect(const PanelArgs& args) : Panel(args, "PGroupSelect") { buildForm(ui); }
  PYXTAR_CALLBACKS(selectAvailable, selectSelected, right, left, cancel, ok)
 protected:
  Ui::PGroupSelect ui;
};

class FastPanel : public DesignDialog<PFast> {
 public:
  static constexpr int kHelpContext = 4;
  static constexpr const char* kInvalidName = "  Invalid name field.";

  FastPanel(const PanelArgs& args, FastSamplingController* controller);
  void settings(QObject*) override;
  void newGroup(QObject*) override;
  void delGroup(QObject*) override;
  void help(QObject*) override;
  void cancel(QObject*) override;
  void modify(QObject*) override;
  void ok(QObject*) override;

  // The design variant of an "OSettings" entry, and back.
  int modeOfEntry(int entry) const;
  int entryOfMode(int mode) const;
  // The group gadgets follow the variant: usable on groups only.
  void enableGroups(bool enable);
  bool isBusy() const { return busy_; }

 private:
  // A name a group may take: not blank, one line, not already a group.
  bool isValidGroupName(const std::string& name) const;

  FastSamplingController* controller_;
  bool busy_ = false;
  bool extendedOnly_ = false;
};

class GroupSelectPanel : public DesignDialog<PGroupSelect> {
 public:
  GroupSelectPanel(const PanelArgs& args, FastSamplingController* controller,
                   const std::string& group);
  void selectAvailable(QObject*) override { right(nullptr); }
  void selectSelected(QObject*) override { left(nullptr); }
  void right(QObject*) override;
  void left(QObject*) override;
  void cancel(QObject*) override { finish(0); }
  void ok(QObject*) override { finish(1); }

 private:
  void move(const char* source, const char* target);
  void updateButtons();
};

class FastSamplingController {
 public:
  // Classic FAST is defined up to this many stochastic factors.
  static constexpr int kClassicLimit = 50;

  FastSamplingController(const FastSampling* design, FactorList* factors, QWidget* parent);
  ~FastSamplingController();

  int run();
  // Lets the user choose the members of group g; on OK the group is rebuilt with them (and
  // moves to the end of the group list). Returns 1.
  int selectGroupMembers(const std::string& group);
  int getExecutions() const;
  int getSeed() const;

  FactorList& factors() const { return *factors_; }
  FastSampling& getCopy() { return copy_; }
  FastPanel& panel() { return *panel_; }

 private:
  FactorList* factors_;
  FastSampling copy_;
  std::unique_ptr<FastPanel> panel_;
};

}  // namespace pyxtar
