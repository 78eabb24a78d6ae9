#pragma once
// The result window of the Sobol' design. The cheap design (first- and total-order index of every
// factor) shows one chart page and the page of the sheets "ShFirst" and "ShTotal"; the full design
// (single factors and factor groups) two chart pages, first-order and closed indices over the
// total-order indices, and the sheet "ShIndexes". A chart page carries an upper and a lower index
// graph over its shown outputs, a legend of its shown entries and two pies of one chosen output.

#include "gui/framework/panel.h"
#include "gui/spop/index_charts.h"
#include "ui_PSaSobol.h"
#include "ui_PSaSobolTOPage1.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace pyxtar {

class SaController;

// The two chart pages are made of one page form and repeat its gadget names.
class PSaSobol : public Panel {
 public:
  explicit PSaSobol(const PanelArgs& args) : Panel(args, "PSaSobol") {
    buildForm(ui);
    chartPages[0].setupUi(ui.FirstPage);
    chartPages[1].setupUi(ui.SecondPage);
    bindPage(ui.FirstPage);
    bindPage(ui.SecondPage);
  }
  PYXTAR_CALLBACKS(saveImg, dismiss, saveTable, doppioClick, visualize, changePie, switchNorm)

 protected:
  Ui::PSaSobol ui;
  std::array<Ui::PSaSobolTOPage1, 2> chartPages;
};

// The vertical range of a Sobol' index graph: the minimum starts at 0, so every range holds 0;
// with no negative value U = 1.21 M and L = -0.121 M (M the largest value); with a negative
// value a tenth of the span on each side; all values 0: -0.1 .. 0.1; nothing plotted: 0 .. 1.
IndexRange sobolIndexRange(const std::vector<double>& values);

class SaSobolPanel : public PSaSobol {
 public:
  SaSobolPanel(SaController& controller, const PanelArgs& args);
  ~SaSobolPanel() override;

  void saveImg(QObject* gadget) override;
  void dismiss(QObject* gadget) override;
  void saveTable(QObject* gadget) override;
  void visualize(QObject* gadget) override;
  void changePie(QObject* gadget) override;
  void switchNorm(QObject* gadget) override;

  bool cheapDesign() const { return cheap_; }
  // The chart page (0 first, 1 second) that the notebook shows; -1 for a sheet page.
  int shownChartPage() const;
  // Chart page p: its notebook page, its gadgets, its graphs; null for the second page of the
  // cheap design.
  ChartArea* chartArea(int page) const;
  const Ui::PSaSobolTOPage1* chartForm(int page) const;
  IndexGraph* upperGraph(int page) const;
  IndexGraph* lowerGraph(int page) const;
  // 1: the lower graph shows the total-order indices as computed; 0: divided by their sum.
  int rawFlag(int page) const { return pages_[static_cast<std::size_t>(page)].raw; }

  void buildGraphs(int page);
  void clearGraphs(int page);
  void fillLegend(int page);
  void clearLegend(int page);
  // The pies of output o on the chart page.
  void buildPies(int page, int output);
  std::unique_ptr<PieChart> makePie(int page, int output, bool lower) const;
  void layoutPage(int page);
  // The text of "Save table".
  std::string tableText() const;
  // The printable copy of a chart page.
  void addPrintableCopy(int page, GraphicSet& set) const;

  int busy = 0;

 private:
  struct ChartPage {
    std::unique_ptr<IndexGraph> upper;
    std::unique_ptr<IndexGraph> lower;
    std::vector<std::string> legendNames;
    int raw = 1;
  };
  const std::vector<int>& shownEntries(int page) const;
  const std::vector<int>& shownOutputs(int page) const;
  const std::vector<int>& entryFlags(int page) const;
  std::vector<double> upperValues(int page, int output) const;
  std::vector<double> lowerValues(int page, int output) const;
  int singleFactorCount() const;
  // On a page that shows normalised totals: warns of the indexes the normalisation leaves out.
  void sayTotalsLeftOut(int page);
  int chosenOutput(int page) const;
  void setUpChartPage(int page);
  void fillIndexSheets();
  // Why the indices of an output are not numbers (the tooltip of its "n/a" cells).
  std::string missingReason(int output) const;

  SaController& controller_;
  bool cheap_ = true;
  std::array<ChartPage, 2> pages_;
};

}  // namespace pyxtar
