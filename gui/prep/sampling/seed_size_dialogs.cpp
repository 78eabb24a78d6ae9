/*
 * Constructors and handlers for the Latin Hypercube, Random, LpTau and Morris settings dialogs.
 * Each one supplies its help context and help hint; Latin and Random also pass their refusal texts
 * to the shared seed-and-size dialog. Morris checks its own seed on OK.
 */
#include "gui/prep/sampling/seed_size_dialogs.h"

namespace pyxtar {

LatinPanel::LatinPanel(const PanelArgs& args)
    : SeedSizeDialog(args, kHelpContext, "Incorrect value for Seed or Number of executions",
                     {"random", "Help - Latin HyperCube", "Pratictioner's Hint. Latin HyperCube"}) {}

RandomPanel::RandomPanel(const PanelArgs& args)
    : SeedSizeDialog(args, kHelpContext, "  Seed and Number of executions must be positive values",
                     {"random", "Help - Random", "Pratictioner's Hint. Random"},
                     "  Seed and Number of executions must be positive values of at most 2,147,483,647") {}

LpTauPanel::LpTauPanel(const PanelArgs& args) : DesignDialog(args, kHelpContext) {}

void LpTauPanel::help(QObject*) {
  showDesignHint(this, {"lptau", "Help - QuasiRandom LpTau", "Pratictioner's Hint. QuasiRandom LpTau"});
}

MorrisPanel::MorrisPanel(const PanelArgs& args) : DesignDialog(args, kHelpContext) {
  // Gives the Morris seed field the default integer bounds.
  setIntegerBounds(*this, "NSeed");
}

void MorrisPanel::ok(QObject*) {
  // A seed of 0 or below is refused, and the dialog stays open so it can be corrected.
  if (readIntegerField(*this, "NSeed") <= 0) {
    errorBox(this, kSeedRefusal, kWrongValuesTitle, Placement::Mouse);
    return;
  }
  finish(1);
}

void MorrisPanel::help(QObject*) {
  showDesignHint(this, {"morris", "Help - Morris", "Pratictioner's Hint. Morris", true});
}

}  // namespace pyxtar
