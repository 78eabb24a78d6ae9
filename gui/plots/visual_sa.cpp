/*
 * Builds the output visualisation window. It shows a paged table that joins each run's factor
 * values with its output values, two lists of available factors and outputs, and a selected list.
 * Each selected entry carries an "F - " or "V - " prefix naming the list it came from. Moving
 * items adds or strips the prefix, and the plot buttons turn each selected entry into a PlotPick
 * for the OutputPlotsHost. Two free functions show the output cobweb and scatter panels modally;
 * the cobweb one first refuses data holding a non-finite value.
 */
#include "gui/plots/visual_sa.h"

#include "gui/framework/export.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/qt_text.h"
#include "gui/plots/cobwebs.h"
#include "gui/plots/run_tables.h"
#include "gui/plots/scatter.h"
#include "prep/factor.h"
#include "study/configuration.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <QTabWidget>

namespace pyxtar {

namespace {

const std::vector<std::string>& outputNames(const Configuration& study) {
  return study.getSpop().getSelection();
}

// Drops the four-character prefix, and a label shorter than four characters is returned unchanged.
std::string withoutPrefix(const std::string& label) { return label.size() >= 4 ? label.substr(4) : label; }

// A chosen item as the list it came from offered it: "F - " a factor, "V - " an output.
PlotPick pickOf(const std::string& label) {
  // Only the first character decides the list, so any entry not starting with F is taken as an
  // output.
  return {withoutPrefix(label), label.starts_with("F") ? PlotPick::From::Factors : PlotPick::From::Outputs};
}

}  // namespace

// ---- VisualSAPanel -----------------------------------------------------------------------------

VisualSAPanel::VisualSAPanel(const PanelArgs& args, OutputPlotsHost& host) : PVisualSA(args), host_(host) {
  setCloseBox([this] { dismiss(nullptr); });
  setMinimumPanelSize(480, 436);
  const FactorList& factors = host_.configuration().getPrep().getFactors();
  for (int i = 0; i < factors.size(); ++i)
    if (factors.getFactor(i)->getTypeName() != "Constant")
      ui.SlAvailFac->addItem(toQString(factors.getFactor(i)->getName()));
  for (const std::string& name : outputNames(host_.configuration())) ui.SlAvailVar->addItem(toQString(name));
  for (const char* name : {"BLeft", "BCobwebs", "BScatter"}) setSensitive(name, false);
  // Paging counts output runs, so the table length follows the outputs rather than the prep
  // sample.
  setSensitive("BNext", runCount() > kRunsPerPage);
  setSensitive("BPrevious", false);
  Matrix& table = *ui.MaSamples;
  const std::vector<std::string>& outputs = outputNames(host_.configuration());
  // The columns are the run number, every factor, then every selected output; 5 factors and 2
  // outputs give 8 columns.
  table.reinitialize(factors.size() + static_cast<int>(outputs.size()) + 1, 1);
  setHeaderCell(table, 0, 0, "Nr.");
  for (int i = 0; i < factors.size(); ++i) setHeaderCell(table, i + 1, 0, factors.getFactor(i)->getName());
  for (std::size_t v = 0; v < outputs.size(); ++v)
    setHeaderCell(table, factors.size() + 1 + static_cast<int>(v), 0, outputs[v]);
  fillPage();
  ui.NoData->setCurrentIndex(0);
}

int VisualSAPanel::runCount() const { return host_.outputs().getLineCount(); }

void VisualSAPanel::fillPage() {
  const SampleValues& inputs = host_.configuration().getPrep().getSamples();
  const SampleValues& outputs = host_.outputs();
  const int f = host_.configuration().getPrep().getFactors().size();
  const int v = static_cast<int>(outputNames(host_.configuration()).size());
  std::vector<double> in(static_cast<size_t>(std::max(1, inputs.getColumnCount())));
  std::vector<double> out(static_cast<size_t>(std::max(1, outputs.getColumnCount())));
  fillRunPage(
      *ui.MaSamples, kRunsPerPage * currentPage_, runsOnPage(runCount(), currentPage_), f + v,
      [&](int run, double* values) {
        // An input line is read only for runs the prep sample has. Output runs beyond it show 0
        // for every factor.
        const bool haveIn = run < inputs.getLineCount() && inputs.getLine(run, in.data());
        const bool haveOut = outputs.getLine(run, out.data());
        for (int c = 0; c < f; ++c) values[c] = haveIn && c < inputs.getColumnCount() ? in[c] : 0;
        for (int c = 0; c < v; ++c) values[f + c] = haveOut && c < outputs.getColumnCount() ? out[c] : 0;
      },
      [f](int column) { return x11Colour(column <= f ? "Pale Green" : "Pink"); });
}

void VisualSAPanel::updatePlotButtons() {
  // This window has no histogram: cobwebs need two or more entries and the scattergram exactly
  // two.
  const int n = ui.SlSelected->count();
  setSensitive("BCobwebs", n >= 2);
  setSensitive("BScatter", n == 2);
}

void VisualSAPanel::right(QObject*) {
  std::vector<std::string> factors = selectedEntries(*ui.SlAvailFac);
  std::vector<std::string> outputs = selectedEntries(*ui.SlAvailVar);
  // Selections from both available lists move in one step.
  if (factors.empty() && outputs.empty()) return;
  {
    // Emptying the available lists' selections must not run deSelect on the other list.
    QSignalBlocker blockFactors(ui.SlAvailFac), blockOutputs(ui.SlAvailVar);
    // The prefix records the source list, so left() and pickOf can send the entry back or read the
    // right data.
    for (const std::string& name : factors) ui.SlSelected->addItem(toQString("F - " + name));
    removeSelected(*ui.SlAvailFac);
    for (const std::string& name : outputs) ui.SlSelected->addItem(toQString("V - " + name));
    removeSelected(*ui.SlAvailVar);
  }
  updatePlotButtons();
  if (ui.SlAvailFac->count() == 0 && ui.SlAvailVar->count() == 0) setSensitive("BRight", false);
  if (ui.SlSelected->count() > 0) setSensitive("BLeft", true);
}

void VisualSAPanel::left(QObject*) {
  std::vector<std::string> moved = selectedEntries(*ui.SlSelected);
  if (moved.empty()) return;
  {
    // The same blocking as in right() applies while entries go back to the lists they came from.
    QSignalBlocker blockFactors(ui.SlAvailFac), blockOutputs(ui.SlAvailVar);
    for (const std::string& label : moved)
      (label.starts_with("F") ? ui.SlAvailFac : ui.SlAvailVar)->addItem(toQString(withoutPrefix(label)));
  }
  removeSelected(*ui.SlSelected);
  updatePlotButtons();
  if (ui.SlSelected->count() == 0) setSensitive("BLeft", false);
  if (ui.SlAvailFac->count() > 0 || ui.SlAvailVar->count() > 0) setSensitive("BRight", true);
}

void VisualSAPanel::deSelect(QObject* gadget) {
  // Only the two available lists pair up; any other gadget does nothing.
  QListWidget* other = gadget == ui.SlAvailFac ? ui.SlAvailVar : gadget == ui.SlAvailVar ? ui.SlAvailFac : nullptr;
  if (other == nullptr) return;
  // Only a list that gained a selection clears the other one.
  auto* changed = qobject_cast<QListWidget*>(gadget);
  if (changed == nullptr || changed->selectedItems().isEmpty()) return;
  // Blocked so that clearing the other list does not call deSelect back on this one.
  QSignalBlocker block(other);
  other->clearSelection();
  other->update();
}

void VisualSAPanel::cobwebs(QObject*) {
  std::vector<PlotPick> columns;
  for (const std::string& label : entries(*ui.SlSelected)) columns.push_back(pickOf(label));
  if (columns.size() < 2) return;
  // busy_ keeps dismiss from hiding this window while the cobweb call is running.
  busy_ = true;
  host_.showCobwebs(columns);
  busy_ = false;
}

void VisualSAPanel::scatter(QObject*) {
  std::vector<std::string> labels = entries(*ui.SlSelected);
  if (labels.size() < 2) return;
  // Only the first two entries are plotted, with x from the first and y from the second.
  host_.showScatter(pickOf(labels[0]), pickOf(labels[1]));
}

void VisualSAPanel::saveTable(QObject*) { exportTable(this, *ui.MaSamples, plotsSpopStage()); }

void VisualSAPanel::previous(QObject*) {
  if (currentPage_ == 0) return;
  setSensitive("BNext", true);
  --currentPage_;
  if (currentPage_ == 0) setSensitive("BPrevious", false);
  fillPage();
}

void VisualSAPanel::next(QObject*) {
  // Uses the same paging rule as the prep window, but counts output runs.
  if (kRunsPerPage * (currentPage_ + 1) >= runCount()) return;
  setSensitive("BPrevious", true);
  ++currentPage_;
  if (runCount() - kRunsPerPage * currentPage_ <= kRunsPerPage) setSensitive("BNext", false);
  fillPage();
}

void VisualSAPanel::dismiss(QObject*) {
  if (busy_) return;
  setResult(1);
  hide();
}

void showOutputCobwebs(QWidget* parent, const CobwebSource& source) {
  // Checks every run and column of the source before any window is built. The first non-finite
  // value names its column and run in the error box.
  const ValuePosition at = firstNonFiniteValue(source.runCount(), source.columnCount(), [&](int run, double* values) {
    for (int k = 0; k < source.columnCount(); ++k) values[k] = source.value(run, k);
  });
  if (at.run >= 0) {
    errorBox(parent, nonFiniteValueText(source.columnName(at.column), at.run), "Error", Placement::Mouse);
    return;
  }
  VisualSACobwebsPanel panel(PanelArgs{"Cobwebs", "Cobwebs plot", std::nullopt, parent}, source);
  // The panel is placed first, then laid out, then shown modally, and it lives only for this call.
  panel.moveToScreen();
  panel.drawCobwebs();
  panel.showModal();
}

void showOutputScatter(QWidget* parent, const ScatterSource& source, const std::string& x,
                       const std::string& y) {
  // The panel lives on the stack, so source must outlive the modal loop below.
  VisualSAScatterPanel panel(PanelArgs{"Scattergram", "Scattergram", std::nullopt, parent}, source);
  panel.setVariableNames(x, y);
  // showScatter places the panel and lays out the plot, so it has to come before showModal.
  panel.showScatter();
  panel.showModal();
}

}  // namespace pyxtar
