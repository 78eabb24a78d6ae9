/*
 * Builds the Sobol' result window. The constructor takes the design from the prep method, or from
 * the stored result when there is no Sobol' method. It then removes pages from the notebook: the
 * cheap design keeps one chart page and a page of separate first- and total-order sheets, and the
 * full design keeps two chart pages and one combined sheet. The pointers of removed pages are set
 * to null, so chartArea and the ui members report those pages as absent. Each chart page has an
 * upper and a lower IndexGraph, a legend and two pies, rebuilt together from the controller's
 * shown entries and outputs for that page. The callbacks act on the chart page shown, and busy
 * keeps dismiss from closing the window while the chooser is open.
 */
#include "gui/spop/sa_sobol_panel.h"

#include "analysis/analysis_math.h"
#include "analysis/sobol_result.h"
#include "gui/framework/dialogs.h"
#include "gui/framework/export.h"
#include "gui/framework/gadgets.h"
#include "gui/spop/sa_controller.h"
#include "gui/spop/spop_windows.h"
#include "prep/factor_list.h"
#include "prep/prep_configuration.h"
#include "prep/sobol_sampling.h"
#include "study/configuration.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace pyxtar {

namespace {

constexpr const char* kDemoTitle = "Sensitivity Analysis (Demo mode)";
// Notebook positions as the form builds it: 0 and 1 are the chart pages, 2 is the combined sheet
// and 3 holds the first- and total-order sheets.
constexpr int kFirstTotalPage = 3;
constexpr int kIndexPage = 2;

IndexGraphStyle sobolStyle() {
  IndexGraphStyle style;
  style.paletteA = true;
  style.axisGap = 20;
  style.labelFormat = "%.4f";
  style.otherLabelFormat = "%5.3g";
  style.addLastFirst = true;
  style.range = sobolIndexRange;
  return style;
}

// A negative or out-of-range position gives NaN, which the sheets show as not available and the
// pies count as 0.
double valueAt(const std::vector<double>& values, int e) {
  return e >= 0 && e < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(e)] : std::nan("");
}

// A value of a pie: its share as far as it is a number.
double pieValue(double v) { return std::isfinite(v) ? v : 0.0; }

// A value's cell; one that is not a number says why in its tooltip.
SheetCell indexCell(double v, const char* background, const std::string& missingReason) {
  return indexValueCell(v, "%f", background, missingReason);
}

// Removes notebook page `index` and deletes it with its gadgets.
void deletePage(QTabWidget& notebook, int index) {
  // The tab is removed before its page is deleted, so the notebook is never left with a deleted
  // widget.
  QWidget* page = notebook.widget(index);
  notebook.removeTab(index);
  delete page;
}

}  // namespace

IndexRange sobolIndexRange(const std::vector<double>& values) {
  // smallest starts at 0, so it is never positive; largest starts very low so that any finite
  // value replaces it.
  double largest = -1e308, smallest = 0;
  bool any = false;
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    any = true;
    largest = std::max(largest, v);
    smallest = std::min(smallest, v);
  }
  // With no finite value, the range falls back to 0 to 1.
  if (!any) return {0.0, 1.0};
  // With a negative value or no positive one, the range is padded by 10% of the span: -0.2 and 0.6
  // give -0.28 to 0.68, all zeros give -0.1 to 0.1, and a single -0.3 gives -0.33 to -0.27.
  if (smallest < 0 || largest <= 0) {
    const double span = largest - smallest;
    if (span > 0) return {smallest - 0.1 * span, largest + 0.1 * span};
    const double margin = largest == 0 ? 0.1 : 0.1 * std::fabs(largest);
    return {largest - margin, largest + margin};
  }
  // Here smallest is 0, so the largest value L gives 1.21 L to -0.121 L; for example, L = 0.5
  // gives -0.0605 to 0.605.
  const double upper = 1.1 * largest + 0.1 * (1.1 * largest - 0.9 * smallest);
  const double lower = 0.9 * smallest - 0.1 * (upper - 0.9 * smallest);
  return {lower, upper};
}

SaSobolPanel::SaSobolPanel(SaController& controller, const PanelArgs& args)
    : PSaSobol(args), controller_(controller) {
  setCloseBox([this] { runCallback("dismiss"); });
  setHelpContext(35);
  setMinimumPanelSize(695, 580);
  const auto* method = dynamic_cast<const SobolSampling*>(controller_.study().getPrep().getMethod());
  const SobolResult* result = controller_.sobolResult();
  // The prep method takes precedence; the stored result decides only when the method is not Sobol'
  // sampling.
  cheap_ = method != nullptr ? method->getDesignKind() == SobolResult::kCheapDesign
                             : result != nullptr && result->getDesignKind() == SobolResult::kCheapDesign;

  setUpChartPage(0);
  if (cheap_) {
    // The chart page and the page of the first- and total-order sheets.
    deletePage(*ui.NoIndexes, kIndexPage);
    deletePage(*ui.NoIndexes, 1);
    // Null pointers let chartArea, the destructor and the callbacks treat the removed page and
    // sheet as absent.
    ui.SecondPage = nullptr;
    ui.ShIndexes = nullptr;
    ui.NoIndexes->setTabText(0, "Graphs");
    ui.FFirst->setTitle("First Order");
    ui.FTotal->setTitle("Total Order ");
  } else {
    // Page 1's upper graph shows closed indices, so its label is changed before the page is set
    // up.
    chartPages[1].FRUp->setText("Closed indices");
    setUpChartPage(1);
    deletePage(*ui.NoIndexes, kFirstTotalPage);
    ui.ShFirst = ui.ShTotal = nullptr;
    ui.FFirst = ui.FTotal = nullptr;
  }
  fillIndexSheets();
  // In demo mode the window title says so.
  if (controller_.demoMode) setWindowTitle(kDemoTitle);
}

SaSobolPanel::~SaSobolPanel() {
  for (int page = 0; page < 2; ++page) {
    // In the cheap design page 1 has no area and is skipped.
    if (chartArea(page) == nullptr) continue;
    clearGraphs(page);
    clearLegend(page);
  }
}

// ---- pages -------------------------------------------------------------------------------------

ChartArea* SaSobolPanel::chartArea(int page) const {
  if (page == 0) return ui.FirstPage;
  if (page == 1) return ui.SecondPage;
  return nullptr;
}

const Ui::PSaSobolTOPage1* SaSobolPanel::chartForm(int page) const {
  return chartArea(page) != nullptr ? &chartPages[static_cast<std::size_t>(page)] : nullptr;
}

IndexGraph* SaSobolPanel::upperGraph(int page) const {
  // Any page other than 0 or 1 gives null.
  return page == 0 || page == 1 ? pages_[static_cast<std::size_t>(page)].upper.get() : nullptr;
}

IndexGraph* SaSobolPanel::lowerGraph(int page) const {
  return page == 0 || page == 1 ? pages_[static_cast<std::size_t>(page)].lower.get() : nullptr;
}

int SaSobolPanel::shownChartPage() const {
  QWidget* shown = ui.NoIndexes->currentWidget();
  // A sheet page gives -1, which every callback takes as nothing to do.
  if (shown != nullptr && shown == ui.FirstPage) return 0;
  if (shown != nullptr && shown == ui.SecondPage) return 1;
  return -1;
}

const std::vector<int>& SaSobolPanel::shownEntries(int page) const {
  // Page 0 uses the plain shown lists and page 1 the total lists; the same split applies to the
  // outputs and flags below.
  return page == 0 ? controller_.shownFactors : controller_.totalShownFactors;
}

const std::vector<int>& SaSobolPanel::shownOutputs(int page) const {
  return page == 0 ? controller_.shownOutputs : controller_.totalShownOutputs;
}

const std::vector<int>& SaSobolPanel::entryFlags(int page) const {
  return page == 0 ? controller_.factorShown : controller_.totalFactorShown;
}

// First chart page: first-order indices of the entries; second: their closed indices.
std::vector<double> SaSobolPanel::upperValues(int page, int output) const {
  // The cheap design takes the first-order values from getFirstOrderIndexes, and the full design
  // from getSobolFirstOrder.
  if (page == 0) return cheap_ ? controller_.getFirstOrderIndexes(output) : controller_.getSobolFirstOrder(output);
  return controller_.getSobolTotalOrder(output);
}

std::vector<double> SaSobolPanel::lowerValues(int page, int output) const {
  std::vector<double> values = controller_.getTotalOrderIndexes(output);
  // In raw mode the total-order values are used as they come; otherwise they are normalised.
  if (pages_[static_cast<std::size_t>(page)].raw) return values;
  // Normalised over every single factor whose total-order index is a number (the others are said).
  return normalisedBySum(std::move(values), singleFactorCount()).values;
}

void SaSobolPanel::sayTotalsLeftOut(int page) {
  // Raw values are not normalised, so there is nothing to warn about.
  if (pages_[static_cast<std::size_t>(page)].raw) return;
  const std::string text = controller_.totalsLeftOutText(shownOutputs(page), singleFactorCount());
  if (!text.empty()) warningBox(this, text, "Warning", Placement::Mouse);
}

// The single factors of the result: every factor of the list in the cheap design, the
// stochastic ones in the full design.
int SaSobolPanel::singleFactorCount() const {
  const FactorList& factors = controller_.study().getPrep().getFactors();
  // factors.size() counts every factor of the list, while getFactorCount counts the stochastic
  // ones.
  return cheap_ ? factors.size() : factors.getFactorCount();
}

int SaSobolPanel::chosenOutput(int page) const {
  const Ui::PSaSobolTOPage1* form = chartForm(page);
  const int index = form != nullptr ? form->ScPieName->currentIndex() : 0;
  // An index out of range, such as -1 from an empty chooser, falls back to output 0.
  return index >= 0 && index < controller_.outputCount() ? index : 0;
}

void SaSobolPanel::setUpChartPage(int page) {
  ChartArea* area = chartArea(page);
  const Ui::PSaSobolTOPage1& form = chartPages[static_cast<std::size_t>(page)];
  ChartPage& state = pages_[static_cast<std::size_t>(page)];
  // The output chooser is filled first, so chosenOutput reads a valid index once the page is laid
  // out.
  fillOutputChooser(*form.ScPieName, controller_.outputNames());
  state.upper = std::make_unique<IndexGraph>(area, form.RsXFO, form.RsYFO, form.MaLabels, sobolStyle());
  state.upper->setTopBound(form.TeBack1FO);
  state.lower = std::make_unique<IndexGraph>(area, form.RsXTO, form.RsYTO, form.MaLabels, sobolStyle());
  state.lower->setTopBound(form.TeBack1TO);
  buildGraphs(page);
  fillLegend(page);
  // The pies start on output 0, which is the chooser's first item.
  buildPies(page, 0);
  // Every resize of the area lays out the graphs again and rebuilds the pies for the output
  // chosen.
  onResize(area, [this, page] { layoutPage(page); });
}

// ---- graphs, legend, pies ----------------------------------------------------------------------

void SaSobolPanel::buildGraphs(int page) {
  ChartPage& state = pages_[static_cast<std::size_t>(page)];
  const std::vector<int>& entries = shownEntries(page);
  const std::vector<int>& outputs = shownOutputs(page);
  std::vector<std::vector<double>> upper(entries.size());
  std::vector<std::vector<double>> lower;
  std::vector<int> looks;  // the shown position of each single factor of the lower graph
  for (std::size_t p = 0; p < entries.size(); ++p) {
    // Only entries with exactly one member reach the lower graph. looks keeps their shown
    // positions for setSeriesLooks: shown entries [factor, group, factor] give looks [0, 2].
    if (controller_.getEntryMemberCount(entries[p]) != 1) continue;
    looks.push_back(static_cast<int>(p));
  }
  lower.resize(looks.size());
  // Each series belongs to one entry and has one point per shown output, in the order of the shown
  // outputs.
  for (int o : outputs) {
    const std::vector<double> a = upperValues(page, o);
    const std::vector<double> t = lowerValues(page, o);
    for (std::size_t p = 0; p < entries.size(); ++p) upper[p].push_back(valueAt(a, entries[p]));
    for (std::size_t k = 0; k < looks.size(); ++k)
      lower[k].push_back(valueAt(t, entries[static_cast<std::size_t>(looks[k])]));
  }
  std::vector<std::string> names;
  for (int o : outputs) names.push_back(controller_.outputName(o));
  state.upper->setOutputLabels(names);
  state.lower->setOutputLabels(names);
  state.upper->build(upper);
  state.lower->setSeriesLooks(looks);
  state.lower->build(lower);
}

void SaSobolPanel::clearGraphs(int page) {
  ChartPage& state = pages_[static_cast<std::size_t>(page)];
  if (state.upper) state.upper->clear();
  if (state.lower) state.lower->clear();
}

void SaSobolPanel::fillLegend(int page) {
  ChartPage& state = pages_[static_cast<std::size_t>(page)];
  state.legendNames.clear();
  // An entry without a name gets an empty legend label.
  for (int e : shownEntries(page)) state.legendNames.push_back(controller_.getEntryName(e).value_or(""));
  // The second page's legend has two columns and an empty last row.
  fillSeriesLegend(*chartPages[static_cast<std::size_t>(page)].MaLabels, state.legendNames, true, page == 0 ? 4 : 2,
                   page == 0 ? 0 : 1);
}

void SaSobolPanel::clearLegend(int page) {
  pages_[static_cast<std::size_t>(page)].legendNames.clear();
  // The legend matrix is shrunk to a single cell.
  chartPages[static_cast<std::size_t>(page)].MaLabels->reinitialize(1, 1);
}

std::unique_ptr<PieChart> SaSobolPanel::makePie(int page, int output, bool lower) const {
  const Ui::PSaSobolTOPage1& form = chartPages[static_cast<std::size_t>(page)];
  const std::vector<int>& entries = shownEntries(page);
  const std::vector<int>& flags = entryFlags(page);
  // An entry counts as hidden when it lies beyond the flags or its flag is 0.
  const auto hidden = [&flags](int e) { return e >= static_cast<int>(flags.size()) || !flags[static_cast<std::size_t>(e)]; };
  std::vector<double> slices;
  std::vector<QColor> colours;
  double rest = 0;
  if (!lower) {
    // A slice per shown entry, then the entries not shown together.
    const std::vector<double> values = upperValues(page, output);
    for (std::size_t j = 0; j < entries.size(); ++j) {
      slices.push_back(static_cast<float>(pieValue(valueAt(values, entries[j]))));
      // Colours repeat every 10 shown positions, so the 11th shown entry reuses colour 0.
      colours.push_back(chartColorA(static_cast<int>(j % 10)));
    }
    // The rest adds up the first-order share of every hidden entry.
    for (int e = 0; e < static_cast<int>(flags.size()); ++e)
      if (hidden(e)) rest += pieValue(valueAt(values, e));
  } else {
    // A slice per shown single factor in the colour of its shown position, then the single
    // factors not shown together.
    const std::vector<double> values = controller_.getTotalOrderIndexes(output);
    for (std::size_t j = 0; j < entries.size(); ++j) {
      // Groups have no total-order slice, but j still counts them, so a factor keeps its
      // shown-position colour.
      if (controller_.getEntryMemberCount(entries[j]) != 1) continue;
      slices.push_back(static_cast<float>(pieValue(valueAt(values, entries[j]))));
      colours.push_back(chartColorA(static_cast<int>(j % 10)));
    }
    const SobolResult* result = controller_.sobolResult();
    // The rest adds hidden positions 0 to countEntries(1) - 1; with no result, the rest stays 0.
    const int singles = result != nullptr ? result->countEntries(1) : 0;
    for (int e = 0; e < singles; ++e)
      if (hidden(e)) rest += pieValue(valueAt(values, e));
  }
  // The rest is always the last slice, and Light Gray is appended last, so colours and slices stay
  // aligned.
  slices.push_back(static_cast<float>(rest));
  ChartArea* area = chartArea(page);
  auto pie = indexPie(slices, boxInPage(lower ? form.TeBack2TO : form.TeBack2FO, area), true,
                      lower ? "FastPieTotal" : "FastPieFirst");
  colours.push_back(x11Colour("Light Gray"));
  pie->colours = colours;
  return pie;
}

void SaSobolPanel::buildPies(int page, int output) {
  ChartArea* area = chartArea(page);
  // Each pie replaces the earlier pie of the same name in the area.
  replacePie(area, "FastPieFirst", makePie(page, output, false));
  replacePie(area, "FastPieTotal", makePie(page, output, true));
}

void SaSobolPanel::layoutPage(int page) {
  ChartPage& state = pages_[static_cast<std::size_t>(page)];
  state.upper->layout();
  state.lower->layout();
  buildPies(page, chosenOutput(page));
}

// ---- sheets ------------------------------------------------------------------------------------

std::string SaSobolPanel::missingReason(int output) const {
  const SobolResult* result = controller_.sobolResult();
  // Without a result there is no reason to show.
  return result != nullptr ? result->getMissingReason(output) : std::string();
}

void SaSobolPanel::fillIndexSheets() {
  const std::vector<std::string> outputs = controller_.outputNames();
  const int m = static_cast<int>(outputs.size());
  // The cheap design gets two entry sheets built from one source; only the values function changes
  // between them.
  if (cheap_) {
    EntrySheetSource source;
    source.outputs = outputs;
    for (int j = 0; j < controller_.factorListSize(); ++j)
      source.entries.push_back(controller_.getEntryName(j).value_or(controller_.factorListName(j)));
    source.type = [this](int j) { return controller_.getEntryType(j); };
    source.valueCell = [this](double v, int o, int) { return indexCell(v, "White", missingReason(o)); };
    source.values = [this](int o) { return controller_.getFirstOrderIndexes(o); };
    fillSheet(*ui.ShFirst, entrySheet(source));
    source.values = [this](int o) { return controller_.getTotalOrderIndexes(o); };
    fillSheet(*ui.ShTotal, entrySheet(source));
    // The top-left title cell cannot be selected.
    ui.ShFirst->setCellSensitive(0, 0, false);
    ui.ShTotal->setCellSensitive(0, 0, false);
    return;
  }
  // Full design: first-order and closed index of every entry, then the total-order index of
  // every single factor ("Total <name>").
  const SobolResult* result = controller_.sobolResult();
  const int e = result != nullptr ? result->getEntryCount() : 0;
  const int s = singleFactorCount();
  // For example, 3 outputs, 4 entries and 2 single factors give 7 rows and 7 columns.
  SheetGrid grid(static_cast<std::size_t>(s + e + 1), std::vector<SheetCell>(static_cast<std::size_t>(2 * m + 1)));
  for (int i = 0; i < m; ++i) {
    const std::string& name = outputs[static_cast<std::size_t>(i)];
    // Output i takes columns 2i + 1 (first order) and 2i + 2 (closed).
    grid[0][static_cast<std::size_t>(2 * i + 1)] = sheetHeaderCell(name);
    grid[0][static_cast<std::size_t>(2 * i + 2)] = sheetHeaderCell(name + "-Closed");
  }
  auto rowTitle = [](const std::string& text) {
    SheetCell cell = sheetHeaderCell(text);
    cell.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    return cell;
  };
  for (int r = 0; r < e; ++r) grid[static_cast<std::size_t>(r + 1)][0] = rowTitle(controller_.getEntryName(r).value_or(""));
  // The total-order rows follow the entry rows, one per single factor.
  for (int k = 0; k < s; ++k)
    grid[static_cast<std::size_t>(e + k + 1)][0] = rowTitle("Total " + controller_.getEntryName(k).value_or(""));
  for (int i = 0; i < m; ++i) {
    const std::vector<double> first = controller_.getSobolFirstOrder(i);
    const std::vector<double> closed = controller_.getSobolTotalOrder(i);
    const std::vector<double> total = controller_.getTotalOrderIndexes(i);
    // One reason per output serves all of that output's cells.
    const std::string reason = missingReason(i);
    for (int r = 0; r < e; ++r) {
      grid[static_cast<std::size_t>(r + 1)][static_cast<std::size_t>(2 * i + 1)] =
          indexCell(valueAt(first, r), "white", reason);
      grid[static_cast<std::size_t>(r + 1)][static_cast<std::size_t>(2 * i + 2)] =
          indexCell(valueAt(closed, r), "white", reason);
    }
    for (int k = 0; k < s; ++k) {
      grid[static_cast<std::size_t>(e + k + 1)][static_cast<std::size_t>(2 * i + 1)] =
          indexCell(valueAt(total, k), "white", reason);
      // Total-order rows have no closed value, so their second column holds a single space.
      SheetCell blank;
      blank.text = " ";
      grid[static_cast<std::size_t>(e + k + 1)][static_cast<std::size_t>(2 * i + 2)] = blank;
    }
  }
  fillSheet(*ui.ShIndexes, grid);
  ui.ShIndexes->setCellSensitive(0, 0, false);
}

std::string SaSobolPanel::tableText() const {
  // The cheap design writes both sheets with a blank line between them, then the notes for both.
  if (cheap_)
    return pyxtar::tableText(*ui.ShFirst, {"Sobol First order indexes"}) +
           pyxtar::tableText(*ui.ShTotal, {"", "Sobol total order Indexes"}) +
           notAvailableNotes({ui.ShFirst, ui.ShTotal});
  return pyxtar::tableText(*ui.ShIndexes, {"Sobol indexes"}) + notAvailableNotes({ui.ShIndexes});
}

// ---- output ------------------------------------------------------------------------------------

void SaSobolPanel::addPrintableCopy(int page, GraphicSet& set) const {
  const ChartPage& state = pages_[static_cast<std::size_t>(page)];
  const Ui::PSaSobolTOPage1& form = chartPages[static_cast<std::size_t>(page)];
  ChartArea* area = chartArea(page);
  // The printable copy is built in the window's order: graphs, zero lines, legend, pies, then
  // titles.
  state.upper->addPrintableCopy(set);
  state.lower->addPrintableCopy(set);
  // The zero lines where the window draws them: where 0 lies inside a graph's range.
  for (const IndexGraph* graph : {state.upper.get(), state.lower.get()})
    if (graph->zeroLine() != nullptr && graph->range().minimum < 0 && graph->range().maximum > 0)
      set.add(std::make_unique<LineGraphic>(*graph->zeroLine()));
  addLegendCopy(set, *form.MaLabels, area, state.legendNames, true);
  // The pies use the output chosen on the page, as the window shows them.
  const int output = chosenOutput(page);
  set.add(makePie(page, output, false));
  set.add(makePie(page, output, true));
  set.add(textAt(form.ScPieName, area, form.ScPieName->currentText().toStdString()));
  set.add(textAt(form.FRUp, area, "First orders"));
  set.add(textAt(form.FRDown, area, "Total orders"));
}

// ---- callbacks ---------------------------------------------------------------------------------

void SaSobolPanel::saveImg(QObject*) {
  const int page = shownChartPage();
  if (page < 0) return;
  dumpChartPage(this, chartArea(page), [this, page](GraphicSet& set) { addPrintableCopy(page, set); }, spopStage());
}

void SaSobolPanel::saveTable(QObject*) { exportText(this, tableText(), spopStage()); }

void SaSobolPanel::visualize(QObject*) {
  const int page = shownChartPage();
  if (page < 0) return;
  // busy stays 1 while the modal chooser runs, so dismiss is ignored meanwhile.
  busy = 1;
  // Page 0 uses the general chooser and page 1 the Sobol' chooser, which edit the plain and total
  // lists.
  const int answer = page == 0 ? controller_.selectComponents() : controller_.selectSobolComponents();
  // Only a confirmed choice rebuilds the page; the pies follow the output currently chosen.
  if (answer == 1) {
    clearGraphs(page);
    clearLegend(page);
    buildGraphs(page);
    fillLegend(page);
    buildPies(page, chosenOutput(page));
    chartArea(page)->update();
    sayTotalsLeftOut(page);
  }
  busy = 0;
}

void SaSobolPanel::changePie(QObject*) {
  const int page = shownChartPage();
  if (page >= 0) buildPies(page, chosenOutput(page));
}

void SaSobolPanel::switchNorm(QObject*) {
  const int page = shownChartPage();
  if (page < 0) return;
  ChartPage& state = pages_[static_cast<std::size_t>(page)];
  // raw toggles between 0 and 1. lowerValues alone reads it, so the legend and pies are kept as
  // they are.
  state.raw = 1 - state.raw;
  clearGraphs(page);
  buildGraphs(page);
  chartArea(page)->update();
  sayTotalsLeftOut(page);
}

void SaSobolPanel::dismiss(QObject*) {
  // While the chooser is open, the close box and Dismiss do nothing.
  if (busy) return;
  setResult(0);
  hide();
}

}  // namespace pyxtar
