/*
 * Builds the sample plots window over a PrepConfiguration's sample: a paged table of runs, a
 * correlation table of the stochastic factors, and two lists that move factor names between
 * available and selected. PlotsPanel keeps the current page and the button states, and it forwards
 * the selected names to SamplePlotsController. The controller owns the panel and maps names to
 * sample columns. It refuses any column holding a non-finite value with an error box, and
 * otherwise runs the cobweb, histogram or scatter controller modally on top of the panel. The
 * panel reads the configuration through the controller while it is being constructed, so prep_ is
 * set in the initialiser list before panel_ is created.
 */
#include "gui/plots/sample_plots.h"

#include "gui/framework/export.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/qt_text.h"
#include "gui/plots/cobwebs.h"
#include "gui/plots/histogram.h"
#include "gui/plots/plot_sources.h"
#include "gui/plots/run_tables.h"
#include "gui/plots/scatter.h"
#include "platform/number_format.h"
#include "prep/factor.h"
#include "prep/prep_configuration.h"

#include <QListWidget>
#include <cmath>
#include <QTabWidget>

namespace pyxtar {

// ---- PlotsPanel --------------------------------------------------------------------------------

PlotsPanel::PlotsPanel(const PanelArgs& args, SamplePlotsController& controller)
    : PPlots(args), controller_(controller) {
  // Closing the window with its close box takes the same path as the dismiss button, so the modal
  // result is 1 either way.
  setCloseBox([this] { dismiss(nullptr); });
  setMinimumPanelSize(480, 333);
  const FactorList& factors = controller_.prep().getFactors();
  // Constant factors are left out of the available list, so only varying factors can be chosen for
  // a plot; the sample table below still has a column for every factor.
  for (int i = 0; i < factors.size(); ++i)
    if (!factors.isConstant(i)) ui.SlAvailable->addItem(toQString(factors.getFactor(i)->getName()));
  // Nothing is selected yet, so moving left and every plot button start disabled;
  // updatePlotButtons enables the plot buttons as names are moved.
  for (const char* name : {"BLeft", "BHistogram", "BCobwebs", "BScatter"}) setSensitive(name, false);
  const int runs = controller_.prep().getSamples().getLineCount();
  // Next is enabled only when the sample has more runs than one page holds. For example, if
  // kRunsPerPage is 100, 250 runs enable it and exactly 100 runs do not.
  setSensitive("BNext", runs > kRunsPerPage);
  setSensitive("BPrevious", false);
  Matrix& table = *ui.MaSamples;
  // One column for the run number plus one per factor, constant ones included; fillRunPage sets
  // the rows for the current page.
  table.reinitialize(factors.size() + 1, 1);
  setHeaderCell(table, 0, 0, "Nr.");
  for (int i = 0; i < factors.size(); ++i) setHeaderCell(table, i + 1, 0, factors.getFactor(i)->getName());
  fillPage();
  fillCorrelations();
  ui.NoPlots->setCurrentIndex(0);
}

void PlotsPanel::fillPage() {
  const SampleValues& samples = controller_.prep().getSamples();
  const int columns = controller_.prep().getFactors().size();
  // The buffer holds at least one element, so it is never empty when the sample reports no
  // columns.
  std::vector<double> line(static_cast<size_t>(std::max(1, samples.getColumnCount())));
  // The first run shown is kRunsPerPage times the page number, so page 2 starts at run 200 when a
  // page holds 100; runsOnPage gives how many of the remaining runs fit.
  fillRunPage(
      *ui.MaSamples, kRunsPerPage * currentPage_,
      runsOnPage(samples.getLineCount(), currentPage_), columns,
      [&](int run, double* values) {
        samples.getLine(run, line.data());
        // Factors beyond the sample's column count show 0 instead of being read from the line
        // buffer.
        for (int c = 0; c < columns; ++c) values[c] = c < samples.getColumnCount() ? line[c] : 0;
      },
      [](int) { return QColor(); });
}

void PlotsPanel::fillCorrelations() {
  const FactorList& factors = controller_.prep().getFactors();
  // May be null; every cell then keeps kNoValue, and it is shown as kNotFiniteText whenever it is
  // not finite.
  const SampleStatistics* statistics = controller_.prep().getStatistics();
  std::vector<int> stochastic;
  // Only stochastic factors enter the correlation table. The vector keeps their factor indices, so
  // table position k maps back to factor stochastic[k - 1].
  for (int i = 0; i < factors.size(); ++i)
    if (factors.isStochastic(i)) stochastic.push_back(i);
  const int s = static_cast<int>(stochastic.size());
  Matrix& table = *ui.MaCorrelations;
  // Builds an (s+1)-square table whose row and column 0 hold the names; three stochastic factors
  // give a 4 by 4 table.
  table.reinitialize(s + 1, s + 1);
  setHeaderCell(table, 0, 0, "");
  for (int k = 1; k <= s; ++k) {
    const std::string& name = factors.getFactor(stochastic[k - 1])->getName();
    setHeaderCell(table, 0, k, name);
    setHeaderCell(table, k, 0, name);
  }
  for (int k = 1; k <= s; ++k)
    for (int l = 1; l <= s; ++l) {
      double value = SampleStatistics::kNoValue;
      if (statistics != nullptr) value = statistics->getCorrelation(stochastic[k - 1], stochastic[l - 1]);
      // Non-finite correlations are written as kNotFiniteText instead of a formatted number.
      table.setLabel(l, k, std::isfinite(value) ? formatNumber("%g", value) : std::string(kNotFiniteText));
      table.setCellEditable(l, k, false);
    }
  table.setTitleRow(true);
  table.setTitleColumn(true);
}

void PlotsPanel::updatePlotButtons() {
  const int c = ui.SlSelected->count();
  // The histogram takes one to ten factors, cobwebs need at least two, and the scattergram needs
  // exactly two.
  setSensitive("BHistogram", c >= 1 && c <= 10);
  setSensitive("BCobwebs", c >= 2);
  setSensitive("BScatter", c == 2);
}

void PlotsPanel::right(QObject*) {
  // Only highlighted items move; nothing changes when none is highlighted.
  std::vector<std::string> moved = selectedEntries(*ui.SlAvailable);
  if (moved.empty()) return;
  for (const std::string& name : moved) ui.SlSelected->addItem(toQString(name));
  // Items are added to the other list before they are removed here, because the names were read
  // from this list's selection.
  removeSelected(*ui.SlAvailable);
  updatePlotButtons();
  if (ui.SlAvailable->count() == 0) setSensitive("BRight", false);
  if (ui.SlSelected->count() > 0) setSensitive("BLeft", true);
}

void PlotsPanel::left(QObject*) {
  std::vector<std::string> moved = selectedEntries(*ui.SlSelected);
  if (moved.empty()) return;
  for (const std::string& name : moved) ui.SlAvailable->addItem(toQString(name));
  removeSelected(*ui.SlSelected);
  updatePlotButtons();
  if (ui.SlSelected->count() == 0) setSensitive("BLeft", false);
  if (ui.SlAvailable->count() > 0) setSensitive("BRight", true);
}

void PlotsPanel::next(QObject*) {
  const int runs = controller_.prep().getSamples().getLineCount();
  // Refuses to go past the last page. With 250 runs and 100 per page, page 2 is the last, since
  // 100 * 3 >= 250.
  if (kRunsPerPage * (currentPage_ + 1) >= runs) return;
  setSensitive("BPrevious", true);
  ++currentPage_;
  // Disables Next on reaching the last page. On page 2 with 250 runs, 50 runs remain, which fit on
  // one page.
  if (runs - kRunsPerPage * currentPage_ <= kRunsPerPage) setSensitive("BNext", false);
  fillPage();
}

void PlotsPanel::previous(QObject*) {
  if (currentPage_ == 0) return;
  setSensitive("BNext", true);
  --currentPage_;
  if (currentPage_ == 0) setSensitive("BPrevious", false);
  fillPage();
}

void PlotsPanel::cobwebs(QObject*) { controller_.showCobwebs(entries(*ui.SlSelected)); }

void PlotsPanel::histogram(QObject*) { controller_.showHistogram(entries(*ui.SlSelected)); }

void PlotsPanel::scatter(QObject*) {
  std::vector<std::string> chosen = entries(*ui.SlSelected);
  // Guards against fewer than two names; only the first two are plotted, as x and y.
  if (chosen.size() < 2) return;
  controller_.showScatter(chosen[0], chosen[1]);
}

void PlotsPanel::saveTable(QObject*) { exportTable(this, *ui.MaSamples, plotsPrepStage()); }

void PlotsPanel::saveCorrTable(QObject*) { exportTable(this, *ui.MaCorrelations, plotsPrepStage()); }

void PlotsPanel::dismiss(QObject*) {
  // Result 1 is what run() returns through showModal.
  setResult(1);
  hide();
}

// ---- SamplePlotsController ---------------------------------------------------------------------

SamplePlotsController::SamplePlotsController(const PrepConfiguration& prep, QWidget* parent)
    : prep_(prep) {
  // The panel gets *this and calls back into showCobwebs, showHistogram and showScatter; no
  // explicit rectangle is passed for its geometry.
  panel_ = std::make_unique<PlotsPanel>(PanelArgs{"Plots", "Plots", std::nullopt, parent}, *this);
}

SamplePlotsController::~SamplePlotsController() = default;

int SamplePlotsController::run() {
  // The panel is placed before the modal loop starts, and the call blocks until the panel hides.
  panel_->moveToScreen();
  return panel_->showModal();
}

int SamplePlotsController::columnOf(const std::string& name) const {
  const FactorList& factors = prep_.getFactors();
  // Searches linearly by name, and the first match wins, so duplicate names resolve to the lower
  // index.
  for (int i = 0; i < factors.size(); ++i)
    if (factors.getFactor(i)->getName() == name) return i;
  return -1;
}

std::vector<int> SamplePlotsController::columnsOf(const std::vector<std::string>& names) const {
  std::vector<int> columns;
  for (const std::string& name : names) columns.push_back(columnOf(name));
  return columns;
}

int SamplePlotsController::refusesNonFiniteValues(const std::vector<std::string>& names,
                                                  const std::vector<int>& columns) const {
  const SampleValues& samples = prep_.getSamples();
  const int width = samples.getColumnCount();
  std::vector<double> line(static_cast<size_t>(std::max(1, width)));
  // firstNonFiniteValue reads each run through the callback into one value per plotted column. It
  // reports the first position holding a non-finite value, or a negative run when there is none.
  const ValuePosition at = firstNonFiniteValue(
      samples.getLineCount(), static_cast<int>(columns.size()), [&](int run, double* values) {
        samples.getLine(run, line.data());
        // Slot k is filled from sample column columns[k], so at.column indexes names rather than
        // the sample's columns.
        for (size_t k = 0; k < columns.size(); ++k) values[k] = lineValue(line.data(), columns[k], width);
      });
  if (at.run < 0) return 0;
  errorBox(panel_.get(), nonFiniteValueText(names[static_cast<size_t>(at.column)], at.run), "Error",
           Placement::Mouse);
  // A nonzero return tells the caller to open no plot.
  return 1;
}

void SamplePlotsController::showCobwebs(const std::vector<std::string>& names) {
  // Cobwebs need at least two axes, so fewer names open nothing.
  if (names.size() < 2) return;
  const std::vector<int> columns = columnsOf(names);
  if (refusesNonFiniteValues(names, columns)) return;
  SampleCobwebsController plot(prep_, names, columns, panel_.get());
  plot.run();
}

void SamplePlotsController::showHistogram(const std::vector<std::string>& names) {
  if (names.empty()) return;
  const std::vector<int> columns = columnsOf(names);
  if (refusesNonFiniteValues(names, columns)) return;
  SampleHistogramController plot(prep_, names, columns, panel_.get());
  plot.run();
}

void SamplePlotsController::showScatter(const std::string& x, const std::string& y) {
  // The check runs before the scatter controller is built, so that controller never reads a
  // non-finite value in these two columns.
  if (refusesNonFiniteValues({x, y}, {columnOf(x), columnOf(y)})) return;
  SampleScatterController plot(prep_, columnOf(x), columnOf(y), panel_.get());
  // Names are set after construction, because the controller builds its panel in its constructor
  // with empty variable labels.
  plot.setVariableNames(x, y);
  // Blocks until the scattergram closes; the controller and its panel are destroyed on return.
  plot.run();
}

}  // namespace pyxtar
