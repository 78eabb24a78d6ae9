#pragma once
// The result windows of the FAST designs (first order; first and total order) and of the
// replicated Latin hypercube (importance measures): index graphs over the shown outputs, one
// series per shown entry, a legend, the pies of one chosen output (FAST) and the sheets of every
// output and entry.

#include "gui/framework/panel.h"
#include "gui/spop/index_charts.h"
#include "ui_PSaFast.h"
#include "ui_PSaFastTO.h"
#include "ui_PSaImpMeasures.h"

#include <memory>
#include <string>
#include <vector>

class QComboBox;

namespace pyxtar {

class SaController;

class PSaFast : public Panel {
 public:
  explicit PSaFast(const PanelArgs& args) : Panel(args, "PSaFast") { buildForm(ui); }
  PYXTAR_CALLBACKS(saveTable, saveImg, visualize, changePie, dismiss, doppioClick)

 protected:
  Ui::PSaFast ui;
};

class PSaFastTO : public Panel {
 public:
  explicit PSaFastTO(const PanelArgs& args) : Panel(args, "PSaFastTO") { buildForm(ui); }
  PYXTAR_CALLBACKS(saveTable, saveImg, visualize, changePie, dismiss, switchNorm)

 protected:
  Ui::PSaFastTO ui;
};

class PSaImpMeasures : public Panel {
 public:
  explicit PSaImpMeasures(const PanelArgs& args) : Panel(args, "PSaImpMeasures") { buildForm(ui); }
  PYXTAR_CALLBACKS(saveTable, saveImg, visualize, dismiss, doppioClick)

 protected:
  Ui::PSaImpMeasures ui;
};

// What the three windows share: the shown series of an index getter, the entry names and the
// component choice that rebuilds the graphs.
class IndexWindowData {
 public:
  explicit IndexWindowData(SaController& controller) : controller_(controller) {}
  // series[p][q]: value of shown entry p for shown output q.
  std::vector<std::vector<double>> shownSeries(
      const std::function<std::vector<double>(int output)>& values) const;
  std::vector<std::string> shownOutputNames() const;
  std::vector<std::string> shownEntryNames(const std::function<std::string(int)>& name) const;
  // The index of the output a chooser names (its current item).
  int chosenOutput(const QComboBox& chooser) const;
  // Why the values of an output are not numbers (the tooltip of its "n/a" cells); "" when they are.
  std::string missingReason(int output) const;
  // The first-order pie of an output: a slice per shown entry, then the rest 1 - their sum (none
  // when the output's indices are not numbers).
  std::vector<double> firstOrderSlices(int output) const;

 protected:
  SaController& controller_;
};

class SaFastPanel : public PSaFast, private IndexWindowData {
 public:
  SaFastPanel(SaController& controller, const PanelArgs& args);
  ~SaFastPanel() override;

  void saveTable(QObject* gadget) override;
  void saveImg(QObject* gadget) override;
  void visualize(QObject* gadget) override;
  void changePie(QObject* gadget) override;
  void dismiss(QObject* gadget) override;

  IndexGraph& graph() { return *graph_; }
  int busy = 0;
  int shownFactorCount = 0;

 private:
  void drawGraph();
  void drawPie(int output);
  std::unique_ptr<PieChart> makePie(int output) const;
  std::string entryName(int entry) const;
  std::unique_ptr<IndexGraph> graph_;
};

class SaFastTOPanel : public PSaFastTO, private IndexWindowData {
 public:
  SaFastTOPanel(SaController& controller, const PanelArgs& args);
  ~SaFastTOPanel() override;

  void saveTable(QObject* gadget) override;
  void saveImg(QObject* gadget) override;
  void visualize(QObject* gadget) override;
  void changePie(QObject* gadget) override;
  void dismiss(QObject* gadget) override;
  void switchNorm(QObject* gadget) override;

  IndexGraph& firstGraph() { return *first_; }
  IndexGraph& totalGraph() { return *total_; }
  int busy = 0;
  int rawTotals = 1;

 private:
  void drawGraphs();
  // Warns of total-order indexes of the shown outputs that the normalisation leaves out.
  void sayTotalsLeftOut();
  void drawPies(int output);
  std::unique_ptr<PieChart> makePie(int output, bool total) const;
  std::string entryName(int entry) const;
  std::unique_ptr<IndexGraph> first_;
  std::unique_ptr<IndexGraph> total_;
};

class SaImpMeasuresPanel : public PSaImpMeasures, private IndexWindowData {
 public:
  SaImpMeasuresPanel(SaController& controller, const PanelArgs& args);
  ~SaImpMeasuresPanel() override;

  void saveTable(QObject* gadget) override;
  void saveImg(QObject* gadget) override;
  void visualize(QObject* gadget) override;
  void dismiss(QObject* gadget) override;
  void doppioClick(QObject* gadget) override;

  IndexGraph& graph() { return *graph_; }
  int busy = 0;

 private:
  void drawGraph();
  std::unique_ptr<IndexGraph> graph_;
};

}  // namespace pyxtar
