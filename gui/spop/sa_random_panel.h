#pragma once
// The result window of the standard sensitivity measures (Fixed samples, Latin Hypercube, LP-tau
// and Random designs): one measure at a time over the shown outputs, one series per shown factor
// with crosses where the measure is not significant, and the sheet of the measure for every output
// and factor coloured by significance.

#include "gui/framework/panel.h"
#include "gui/spop/index_charts.h"
#include "ui_PSaRandom.h"

#include <memory>

namespace pyxtar {

class SaController;

class PSaRandom : public Panel {
 public:
  explicit PSaRandom(const PanelArgs& args) : Panel(args, "PSaRandom") { buildForm(ui); }
  PYXTAR_CALLBACKS(alphaChanged, saveImg, dismiss, visualize, doppioClick, visualSA, indexChanged)

 protected:
  Ui::PSaRandom ui;
};

class SaRandomPanel : public PSaRandom {
 public:
  SaRandomPanel(SaController& controller, const PanelArgs& args);
  ~SaRandomPanel() override;

  void alphaChanged(QObject* gadget) override;
  void saveImg(QObject* gadget) override;
  void dismiss(QObject* gadget) override;
  void visualize(QObject* gadget) override;
  void doppioClick(QObject* gadget) override;
  void visualSA(QObject* gadget) override;
  void indexChanged(QObject* gadget) override;

  // The levels of the "OAlpha" items; the item of a level (single precision), -1 for none.
  static float alphaLevel(int item);
  static int alphaItem(float level);

  IndexGraph& graph() { return *graph_; }
  int busy = 0;

 private:
  void buildGraph();
  void fillIndexSheet(const char* otherFormat);
  void colourSheet();
  std::string significanceColour(double flag) const;
  // The background of a value cell: its significance colour, "White" for a value not available.
  std::string cellColour(double value, double flag) const;
  SaController& controller_;
  std::unique_ptr<IndexGraph> graph_;
};

}  // namespace pyxtar
