/*
 * Builds the result windows for FAST (first order alone, or first and total order) and for
 * importance measures. Each window reads the controller through IndexWindowData. The controller's
 * shown output and entry lists select the series drawn in IndexGraph bar charts, pies show one
 * chosen output, and a sheet lists every output and entry. The visualize handlers open the
 * component choice and redraw only when it is confirmed; busy is raised meanwhile, so dismiss does
 * nothing. Saving exports either the sheet text with its not-available notes or a printable copy
 * of the graph page.
 */
#include "gui/spop/sa_index_panels.h"

#include "analysis/analysis_math.h"
#include "analysis/fast_result.h"
#include "analysis/importance_result.h"
#include "gui/framework/dialogs.h"
#include "gui/framework/export.h"
#include "gui/framework/gadgets.h"
#include "gui/spop/sa_controller.h"
#include "gui/spop/spop_windows.h"
#include "platform/number_format.h"

#include <QComboBox>
#include <QTabWidget>

#include <cmath>

namespace pyxtar {

namespace {

constexpr const char* kDemoTitle = "Sensitivity Analysis (Demo mode)";

// Shared by both FAST windows; the total-order graph starts from it with widen turned off.
IndexGraphStyle fastStyle() {
  IndexGraphStyle style;
  style.paletteA = true;
  style.axisGap = 20;
  style.rule = NegativeMinimum::Formula;
  style.labelFormat = "%.4f";
  style.otherLabelFormat = "%5.3g";
  style.addLastFirst = true;
  return style;
}

}  // namespace

// ---- shared data -------------------------------------------------------------------------------

std::vector<std::vector<double>> IndexWindowData::shownSeries(
    const std::function<std::vector<double>(int)>& values) const {
  // One series per shown entry, each with one value per shown output in shownOutputs order. An
  // entry index past the returned vector, including an empty vector from a refused request,
  // becomes NaN. Example: shown entries 1 and 4 with outputs 0 and 2 give two series of two
  // values.
  std::vector<std::vector<double>> series(controller_.shownFactors.size());
  for (int o : controller_.shownOutputs) {
    const std::vector<double> v = values(o);
    for (std::size_t p = 0; p < series.size(); ++p) {
      const auto f = static_cast<std::size_t>(controller_.shownFactors[p]);
      series[p].push_back(f < v.size() ? v[f] : std::nan(""));
    }
  }
  return series;
}

std::vector<std::string> IndexWindowData::shownOutputNames() const {
  std::vector<std::string> names;
  // Names in shownOutputs order, matching the order of each series.
  for (int o : controller_.shownOutputs) names.push_back(controller_.outputName(o));
  return names;
}

std::vector<std::string> IndexWindowData::shownEntryNames(const std::function<std::string(int)>& name) const {
  std::vector<std::string> names;
  // Names in shownFactors order, matching the series order.
  for (int f : controller_.shownFactors) names.push_back(name(f));
  return names;
}

std::string IndexWindowData::missingReason(int output) const {
  // A FAST result is asked first, then an importance result; any other result type gives an empty
  // reason.
  if (const FastResult* r = controller_.fastResult()) return r->getMissingReason(output);
  if (const ImportanceResult* r = controller_.importanceResult()) return r->getMissingReason(output);
  return {};
}

std::vector<double> IndexWindowData::firstOrderSlices(int output) const {
  // pieSlices gives one slice per shown entry followed by a last slice for the rest; for an output
  // with a missing reason that last slice is forced to 0.
  std::vector<double> slices = pieSlices(controller_.getFirstOrderIndexes(output), controller_.shownFactors);
  // An output without indices has no share to leave to the entries not shown either.
  if (!missingReason(output).empty()) slices.back() = 0.0;
  return slices;
}

int IndexWindowData::chosenOutput(const QComboBox& chooser) const {
  const int i = chooser.currentIndex();
  // Falls back to output 0 when the chooser has no current item (-1) or its index lies past the
  // selection.
  return i >= 0 && i < controller_.outputCount() ? i : 0;
}

// ---- FAST first order --------------------------------------------------------------------------

SaFastPanel::SaFastPanel(SaController& controller, const PanelArgs& args)
    : PSaFast(args), IndexWindowData(controller) {
  // The close box goes through the dismiss callback, so it respects busy.
  setCloseBox([this] { runCallback("dismiss"); });
  setHelpContext(22);
  setMinimumPanelSize(695, 369);
  shownFactorCount = static_cast<int>(controller_.shownFactors.size());
  fillOutputChooser(*ui.ScPieName, controller_.outputNames());
  graph_ = std::make_unique<IndexGraph>(ui.GraphPage, ui.RsX, ui.RsY, ui.MaLabels, fastStyle());
  drawGraph();
  // The pie starts on the first shown output, or output 0 when none is shown.
  drawPie(controller_.shownOutputs.empty() ? 0 : controller_.shownOutputs.front());
  // On resize the bars are laid out again and the pie is rebuilt for the chooser's output, since
  // the pie's box is taken from the page geometry.
  onResize(ui.GraphPage, [this] {
    graph_->layout();
    drawPie(chosenOutput(*ui.ScPieName));
  });

  // The sheet covers every FAST entry and every selected output, not only the shown ones. Value
  // cells take their tooltip from the output's missing reason.
  EntrySheetSource source;
  source.outputs = controller_.outputNames();
  for (int e = 0; e < controller_.getFactorCount(); ++e) source.entries.push_back(entryName(e));
  source.type = [this](int e) { return controller_.getEntryType(e); };
  source.values = [this](int o) { return controller_.getFirstOrderIndexes(o); };
  source.valueCell = [this](double v, int o, int) { return indexValueCell(v, "%.4f", "white", missingReason(o)); };
  fillSheet(*ui.ShIndexes, entrySheet(source));
  if (controller_.demoMode) setWindowTitle(kDemoTitle);
}

// Releases the graph before the rest of the window is torn down.
SaFastPanel::~SaFastPanel() { graph_.reset(); }

std::string SaFastPanel::entryName(int entry) const { return controller_.getFactorName(entry).value_or(""); }

void SaFastPanel::drawGraph() {
  graph_->setOutputLabels(shownOutputNames());
  // Bars use the current shown lists; visualize clears the graph and legend before calling this
  // again.
  graph_->build(shownSeries([this](int o) { return controller_.getFirstOrderIndexes(o); }));
  graph_->fillLegend(shownEntryNames([this](int e) { return entryName(e); }));
}

std::unique_ptr<PieChart> SaFastPanel::makePie(int output) const {
  // Built fresh on every call, so the same code serves the on-screen pie and the printable copy.
  return indexPie(firstOrderSlices(output), boxInPage(ui.TeBack2, ui.GraphPage), true, "FastPie");
}

void SaFastPanel::drawPie(int output) { replacePie(ui.GraphPage, "FastPie", makePie(output)); }

void SaFastPanel::saveTable(QObject*) {
  exportText(this, tableText(*ui.ShIndexes, {"Fast first order indexes"}) + notAvailableNotes({ui.ShIndexes}),
             spopStage());
}

// The printable copy holds the bar graph, a pie for the output now chosen and the chooser's text
// placed where the chooser sits.
void SaFastPanel::saveImg(QObject*) {
  dumpChartPage(this, ui.GraphPage, [this](GraphicSet& set) {
    graph_->addPrintableCopy(set);
    set.add(makePie(chosenOutput(*ui.ScPieName)));
    set.add(textAt(ui.ScPieName, ui.GraphPage, ui.ScPieName->currentText().toStdString()));
  }, spopStage());
}

void SaFastPanel::visualize(QObject*) {
  // busy stays 1 while the choice dialog is open. On confirmation the graph and legend are cleared
  // before redrawing from the new shown lists.
  busy = 1;
  if (controller_.selectComponents() == 1) {
    graph_->clear();
    graph_->clearLegend();
    shownFactorCount = static_cast<int>(controller_.shownFactors.size());
    drawGraph();
    drawPie(chosenOutput(*ui.ScPieName));
  }
  busy = 0;
}

void SaFastPanel::changePie(QObject*) { drawPie(chosenOutput(*ui.ScPieName)); }

void SaFastPanel::dismiss(QObject*) {
  // Ignored while a component choice is open; otherwise the modal run ends with result 0.
  if (busy) return;
  setResult(0);
  hide();
}

// ---- FAST first and total order ----------------------------------------------------------------

SaFastTOPanel::SaFastTOPanel(SaController& controller, const PanelArgs& args)
    : PSaFastTO(args), IndexWindowData(controller) {
  // The close box goes through dismiss, so it respects busy.
  setCloseBox([this] { runCallback("dismiss"); });
  setHelpContext(22);
  setMinimumPanelSize(695, 580);
  fillOutputChooser(*ui.ScPieNameFO, controller_.outputNames());
  fillOutputChooser(*ui.ScPieNameTO, controller_.outputNames());
  // Both graphs share one page and one label area; each is bounded above by its own background
  // gadget.
  first_ = std::make_unique<IndexGraph>(ui.GraphPage, ui.RsXFO, ui.RsYFO, ui.MaLabels, fastStyle());
  first_->setTopBound(ui.TeBack1FO);
  IndexGraphStyle totalStyle = fastStyle();
  totalStyle.widen = false;
  total_ = std::make_unique<IndexGraph>(ui.GraphPage, ui.RsXTO, ui.RsYTO, ui.MaLabels, totalStyle);
  total_->setTopBound(ui.TeBack1TO);
  drawGraphs();
  drawPies(controller_.shownOutputs.empty() ? 0 : controller_.shownOutputs.front());
  onResize(ui.GraphPage, [this] {
    first_->layout();
    total_->layout();
    drawPies(chosenOutput(*ui.ScPieNameFO));
  });
  // In mode 2 the entries are groups first, so the frame titles say so.
  if (controller_.fastMode() == 2) {
    ui.FFirst->setTitle("First Order (on groups)");
    ui.FTotal->setTitle("Total Order (on groups)");
  }

  // One source fills both sheets; only the values and the cell format change, and the total sheet
  // uses "%f".
  EntrySheetSource source;
  source.outputs = controller_.outputNames();
  for (int e = 0; e < controller_.getFactorCount(); ++e) source.entries.push_back(entryName(e));
  source.type = [this](int e) { return controller_.getEntryType(e); };
  source.values = [this](int o) { return controller_.getFirstOrderIndexes(o); };
  source.valueCell = [this](double v, int o, int) { return indexValueCell(v, "%.4f", "White", missingReason(o)); };
  fillSheet(*ui.ShFirst, entrySheet(source));
  source.values = [this](int o) { return controller_.getTotalOrderIndexes(o); };
  source.valueCell = [this](double v, int o, int) { return indexValueCell(v, "%f", "White", missingReason(o)); };
  fillSheet(*ui.ShTotal, entrySheet(source));
  if (controller_.demoMode) setWindowTitle(kDemoTitle);
}

// Releases both graphs before the rest of the window is torn down.
SaFastTOPanel::~SaFastTOPanel() {
  first_.reset();
  total_.reset();
}

std::string SaFastTOPanel::entryName(int entry) const { return controller_.getFactorName(entry).value_or(""); }

// Only the first-order graph fills the legend shared by the page.
void SaFastTOPanel::drawGraphs() {
  const std::vector<std::string> outputs = shownOutputNames();
  first_->setOutputLabels(outputs);
  total_->setOutputLabels(outputs);
  first_->build(shownSeries([this](int o) { return controller_.getFirstOrderIndexes(o); }));
  total_->build(shownSeries([this](int o) {
    std::vector<double> values = controller_.getTotalOrderIndexes(o);
    // Normalised over every entry whose total-order index is a number (the others are said).
    return rawTotals ? values : normalisedBySum(std::move(values), controller_.getFactorCount()).values;
  }));
  first_->fillLegend(shownEntryNames([this](int e) { return entryName(e); }));
}

// The first-order pie keeps a zero rest slice for outputs without indexes.
std::unique_ptr<PieChart> SaFastTOPanel::makePie(int output, bool total) const {
  if (!total)
    return indexPie(firstOrderSlices(output), boxInPage(ui.TeBack2FO, ui.GraphPage), true, "FastPieFirst");
  // The total-order pie: the shown entries, then the entries not shown together.
  const std::vector<double> values = controller_.getTotalOrderIndexes(output);
  std::vector<double> slices = pieSlices(values, controller_.shownFactors);
  // The rest slice sums the finite total-order indexes of the entries that are not shown. Example:
  // hidden entries holding 0.2, NaN and 0.1 give 0.3.
  double hidden = 0;
  for (int e = 0; e < controller_.getFactorCount() && e < static_cast<int>(values.size()); ++e)
    if (!controller_.factorShown[static_cast<std::size_t>(e)] && std::isfinite(values[static_cast<std::size_t>(e)]))
      hidden += values[static_cast<std::size_t>(e)];
  slices.back() = hidden;
  return indexPie(slices, boxInPage(ui.TeBack2TO, ui.GraphPage), true, "FastPieTotal");
}

void SaFastTOPanel::drawPies(int output) {
  // Both pies always show the same output.
  replacePie(ui.GraphPage, "FastPieFirst", makePie(output, false));
  replacePie(ui.GraphPage, "FastPieTotal", makePie(output, true));
}

void SaFastTOPanel::saveTable(QObject*) {
  exportText(this,
             tableText(*ui.ShFirst, {"Fast first order indexes"}) +
                 tableText(*ui.ShTotal, {"", "Fast total order Indexes"}) + notAvailableNotes({ui.ShFirst, ui.ShTotal}),
             spopStage());
}

void SaFastTOPanel::saveImg(QObject*) {
  dumpChartPage(this, ui.GraphPage, [this](GraphicSet& set) {
    first_->addPrintableCopy(set);
    total_->addPrintableCopy(set);
    // Both pies are printed for the first-order chooser's output, which changePie keeps equal to
    // the other chooser.
    const int output = chosenOutput(*ui.ScPieNameFO);
    set.add(makePie(output, false));
    set.add(makePie(output, true));
    set.add(textAt(ui.ScPieNameFO, ui.GraphPage, ui.ScPieNameFO->currentText().toStdString()));
    set.add(textAt(ui.ScPieNameTO, ui.GraphPage, ui.ScPieNameTO->currentText().toStdString()));
    set.add(textAt(ui.FRUp, ui.GraphPage, "First orders"));
    set.add(textAt(ui.FRDown, ui.GraphPage, "Total orders"));
  }, spopStage());
}

void SaFastTOPanel::visualize(QObject*) {
  // After a confirmed choice the normalisation warning is repeated while the totals are
  // normalised, because the shown outputs may have changed.
  busy = 1;
  if (controller_.selectComponents() == 1) {
    first_->clear();
    total_->clear();
    first_->clearLegend();
    drawGraphs();
    drawPies(chosenOutput(*ui.ScPieNameFO));
    if (rawTotals == 0) sayTotalsLeftOut();
  }
  busy = 0;
}

void SaFastTOPanel::changePie(QObject* gadget) {
  // Both choosers follow the one that fired.
  auto* fired = qobject_cast<QComboBox*>(gadget);
  // A gadget that is not a combo box counts as the first-order chooser.
  if (fired == nullptr) fired = ui.ScPieNameFO;
  QComboBox* other = fired == ui.ScPieNameFO ? ui.ScPieNameTO : ui.ScPieNameFO;
  other->setCurrentIndex(fired->currentIndex());
  drawPies(chosenOutput(*fired));
}

void SaFastTOPanel::dismiss(QObject*) {
  if (busy) return;
  setResult(0);
  hide();
}

void SaFastTOPanel::switchNorm(QObject*) {
  // Toggles between raw (1) and normalised (0) totals. Only the graphs are rebuilt; pies and
  // sheets stay as they are. Switching to normalised repeats the warning.
  rawTotals = 1 - rawTotals;
  first_->clear();
  total_->clear();
  drawGraphs();
  if (rawTotals == 0) sayTotalsLeftOut();
}

void SaFastTOPanel::sayTotalsLeftOut() {
  // Covers only the shown outputs, over all FAST entries; no box appears when nothing is left out.
  const std::string text = controller_.totalsLeftOutText(controller_.shownOutputs, controller_.getFactorCount());
  if (!text.empty()) warningBox(this, text, "Warning", Placement::Mouse);
}

// ---- importance measures -----------------------------------------------------------------------

SaImpMeasuresPanel::SaImpMeasuresPanel(SaController& controller, const PanelArgs& args)
    : PSaImpMeasures(args), IndexWindowData(controller) {
  // Unlike FAST, the rows here are the factor list. A NaN value shows the not-available text with
  // the output's missing reason as tooltip, and excluded factors are labelled as correlated.
  setCloseBox([this] { runCallback("dismiss"); });
  setHelpContext(23);
  setMinimumPanelSize(550, 423);
  ui.MlTitle->setText("Importance Indicators");
  IndexGraphStyle style;
  style.paletteA = false;
  style.axisGap = 10;
  style.rule = NegativeMinimum::Formula;
  style.labelFormat = "%.3f";
  // Without the other label format, only labelFormat is set for labels.
  style.otherLabelFormat = nullptr;
  style.addLastFirst = true;
  graph_ = std::make_unique<IndexGraph>(ui.GraphPage, ui.RsX, ui.RsY, ui.MaLabels, style);
  drawGraph();
  onResize(ui.GraphPage, [this] { graph_->layout(); });

  EntrySheetSource source;
  source.outputs = controller_.outputNames();
  for (int f = 0; f < controller_.factorListSize(); ++f) source.entries.push_back(controller_.factorListName(f));
  source.type = [this](int f) { return controller_.getEntryType(f); };
  source.values = [this](int o) { return controller_.getImportanceValues(o); };
  source.valueCell = [this](double v, int o, int) {
    SheetCell cell;
    cell.text = std::isnan(v) ? std::string(kIndexNotAvailableText) : formatNumber("%f", v);
    if (std::isnan(v)) cell.toolTip = missingReason(o);
    return cell;
  };
  source.excludedText = "Correlated factor";
  fillSheet(*ui.ShIndexes, entrySheet(source));
  if (controller_.demoMode) setWindowTitle(kDemoTitle);
}

SaImpMeasuresPanel::~SaImpMeasuresPanel() { graph_.reset(); }

void SaImpMeasuresPanel::drawGraph() {
  graph_->setOutputLabels(shownOutputNames());
  graph_->build(shownSeries([this](int o) { return controller_.getImportanceValues(o); }));
  // Legend names come from the factor list, since importance entries are the listed factors.
  graph_->fillLegend(shownEntryNames([this](int f) { return controller_.factorListName(f); }));
}

void SaImpMeasuresPanel::saveTable(QObject*) {
  exportText(this, tableText(*ui.ShIndexes, {"Importance indicators"}) + notAvailableNotes({ui.ShIndexes}),
             spopStage());
}

void SaImpMeasuresPanel::saveImg(QObject*) {
  // Only the bar graph is printed; this window has no pie.
  dumpChartPage(this, ui.GraphPage, [this](GraphicSet& set) { graph_->addPrintableCopy(set); }, spopStage());
}

void SaImpMeasuresPanel::visualize(QObject*) {
  // busy keeps dismiss inert while the choice dialog is open; only a confirmed choice redraws.
  busy = 1;
  if (controller_.selectComponents() == 1) {
    graph_->clear();
    graph_->clearLegend();
    drawGraph();
  }
  busy = 0;
}

void SaImpMeasuresPanel::dismiss(QObject*) {
  // Ignored while a component choice is open; otherwise the modal run ends with result 0.
  if (busy) return;
  setResult(0);
  hide();
}

// A double click in the sheet does nothing here.
void SaImpMeasuresPanel::doppioClick(QObject*) {}

}  // namespace pyxtar
