/*
 * Runs the window of the sampling index results. It holds an IndexGraph of the chosen index kind
 * over the shown outputs (one series per shown factor, crossed where a significance flag is 0.0),
 * its legend, and a sheet of that index for every factor and output, coloured by significance. The
 * index kind and alpha level live in the controller. A change to either is asked of the controller
 * first and is drawn only when accepted: the kind refills the whole sheet, while the alpha only
 * recolours it. visualize rebuilds the graph after a new component choice, and busy keeps dismiss
 * from hiding the window while a controller action started here runs.
 */
#include "gui/spop/sa_random_panel.h"

#include "gui/framework/gadgets.h"
#include "gui/spop/sa_controller.h"
#include "gui/spop/spop_windows.h"
#include "platform/number_format.h"

#include <cmath>

namespace pyxtar {

namespace {
// Item i of the alpha chooser stands for level i; alphaItem compares levels exactly, so the
// controller's alpha is found only if it equals one of these float values.
constexpr float kAlphaLevels[] = {0.75f, 0.90f, 0.95f, 0.975f, 0.99f, 0.995f, 0.9995f};
// PCC, PRCC and Smirnov are shown without significance colours.
bool colouredKind(int kind) { return kind != 2 && kind != 3 && kind != 6; }
std::string graphTitle(int kind) { return "Value of the " + SaController::getIndexKindName(kind) + "s vs. selected factors"; }
}  // namespace

// Items outside 0..6 give 0.
float SaRandomPanel::alphaLevel(int item) { return item >= 0 && item < 7 ? kAlphaLevels[item] : 0.0f; }

int SaRandomPanel::alphaItem(float level) {
  for (int i = 0; i < 7; ++i)
    if (kAlphaLevels[i] == level) return i;
  // A result of -1 leaves the chooser with no current item.
  return -1;
}

SaRandomPanel::SaRandomPanel(SaController& controller, const PanelArgs& args)
    : PSaRandom(args), controller_(controller) {
  setCloseBox([this] { runCallback("dismiss"); });
  setHelpContext(20);
  setMinimumPanelSize(550, 423);
  // The choosers start from the controller's state, so a reopened window shows the last choice.
  ui.OIndex->setCurrentIndex(controller_.indexKind);
  ui.OAlpha->setCurrentIndex(alphaItem(controller_.getAlpha()));
  ui.MlTitle->setText(QString::fromStdString(graphTitle(controller_.indexKind)));
  IndexGraphStyle style;
  style.paletteA = false;
  style.axisGap = 10;
  style.rule = NegativeMinimum::TenthOfSpan;
  style.otherLabelFormat = "%5.3e";
  style.addLastFirst = false;
  graph_ = std::make_unique<IndexGraph>(ui.GraphPage, ui.RsX, ui.RsY, ui.MaLabels, style);
  onResize(ui.GraphPage, [this] { graph_->layout(); });
  buildGraph();
  // The first fill passes %7.3g as indexText's second format; indexChanged refills with %5.3e.
  fillIndexSheet("%7.3g");
  if (controller_.demoMode) setWindowTitle("Sensitivity Analysis (Demo mode)");
}

SaRandomPanel::~SaRandomPanel() { graph_.reset(); }

void SaRandomPanel::buildGraph() {
  std::vector<std::string> outputNames;
  for (int o : controller_.shownOutputs) outputNames.push_back(controller_.outputName(o));
  graph_->setOutputLabels(outputNames);
  const std::size_t factors = controller_.shownFactors.size();
  // series[p][q] holds shown factor p for shown output q; for example, 2 factors and 3 outputs
  // give two series of three values each.
  std::vector<std::vector<double>> series(factors);
  std::vector<std::vector<bool>> crosses(factors);
  for (int o : controller_.shownOutputs) {
    const std::vector<double> values = controller_.getStandardIndexes(o);
    const std::vector<double> flags = controller_.getSignificanceFlags(o);
    for (std::size_t p = 0; p < factors; ++p) {
      const auto f = static_cast<std::size_t>(controller_.shownFactors[p]);
      // A factor beyond the returned values gets NaN.
      series[p].push_back(f < values.size() ? values[f] : std::nan(""));
      // A point is crossed only where its flag is exactly 0.0; a missing flag crosses nothing.
      crosses[p].push_back(f < flags.size() && flags[f] == 0.0);
    }
  }
  graph_->build(series, crosses);
  std::vector<std::string> names;
  for (int f : controller_.shownFactors) names.push_back(controller_.factorListName(f));
  graph_->fillLegend(names);
}

std::string SaRandomPanel::significanceColour(double flag) const {
  if (!colouredKind(controller_.indexKind)) return "White";
  // Flags are truncated to int, so 1.7 counts as 1, and any other value, 0 included, gives red.
  return static_cast<int>(flag) == 1 ? "Pale Green" : "Indian Red";
}

std::string SaRandomPanel::cellColour(double value, double flag) const {
  // A value that is not available has no test to pass or fail.
  return std::isnan(value) ? "White" : significanceColour(flag);
}

void SaRandomPanel::fillIndexSheet(const char* otherFormat) {
  EntrySheetSource source;
  source.outputs = controller_.outputNames();
  for (int f = 0; f < controller_.factorListSize(); ++f) source.entries.push_back(controller_.factorListName(f));
  source.type = [this](int f) { return controller_.getEntryType(f); };
  source.values = [this](int o) { return controller_.getStandardIndexes(o); };
  source.excludedText = "Correlated factor";
  std::vector<std::vector<double>> flags;
  for (int o = 0; o < controller_.outputCount(); ++o) flags.push_back(controller_.getSignificanceFlags(o));
  // The lambda captures flags and this by reference, so source must not be used after this method
  // returns.
  source.valueCell = [&](double v, int o, int f) {
    SheetCell cell;
    cell.text = indexText(v, "%.4f", otherFormat);
    const auto& outputFlags = flags[static_cast<std::size_t>(o)];
    // A missing flag counts as 0.0, which colours a present value red.
    cell.background = cellColour(v, f < static_cast<int>(outputFlags.size()) ? outputFlags[static_cast<std::size_t>(f)] : 0.0);
    cell.toolTip = controller_.getStandardMissingReason(o, f);
    return cell;
  };
  fillSheet(*ui.ShIndexes, entrySheet(source));
  // The output headings stay selectable: a double click on one opens that output's window.
}

// Recolours the cells in place and keeps their text. Column o+1 and row f+1 step past the heading
// column and row, and factors that are not stochastic get Gray.
void SaRandomPanel::colourSheet() {
  Matrix& sheet = *ui.ShIndexes;
  for (int o = 0; o < controller_.outputCount(); ++o) {
    const std::vector<double> values = controller_.getStandardIndexes(o);
    const std::vector<double> flags = controller_.getSignificanceFlags(o);
    for (int f = 0; f < controller_.factorListSize(); ++f) {
      const bool stochastic = controller_.getEntryType(f) == 3;
      const double flag = f < static_cast<int>(flags.size()) ? flags[static_cast<std::size_t>(f)] : 0.0;
      // Here a missing value reads as 0.0, not NaN, so its colour comes from its flag rather than
      // being white.
      const double value = f < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(f)] : 0.0;
      sheet.setCellColours(o + 1, f + 1, x11Colour(stochastic ? cellColour(value, flag) : "Gray"), QColor());
    }
  }
  sheet.viewport()->update();
}

void SaRandomPanel::alphaChanged(QObject*) {
  const int item = ui.OAlpha->currentIndex();
  // Nothing changes unless the controller accepts the level with 1. The graph is then rebuilt for
  // its new crosses, and the sheet keeps its text but gets new colours.
  if (item < 0 || controller_.setAlpha(alphaLevel(item)) != 1) return;
  graph_->clear();
  buildGraph();
  colourSheet();
}

void SaRandomPanel::indexChanged(QObject*) {
  if (!controller_.setIndexKind(ui.OIndex->currentIndex())) return;
  // The title, the graph and the whole sheet change with the kind, since every shown value comes
  // from it.
  ui.MlTitle->setText(QString::fromStdString(graphTitle(controller_.indexKind)));
  graph_->clear();
  buildGraph();
  fillIndexSheet("%5.3e");
}

void SaRandomPanel::saveImg(QObject*) {
  dumpChartPage(this, ui.GraphPage, [this](GraphicSet& set) { graph_->addPrintableCopy(set); }, spopStage());
}

void SaRandomPanel::dismiss(QObject*) {
  if (busy) return;
  setResult(0);
  hide();
}

void SaRandomPanel::visualize(QObject*) {
  busy = 1;
  if (controller_.selectComponents() == 1) {
    graph_->clear();
    // The legend is cleared too, because buildGraph fills it again for the new shown factors.
    graph_->clearLegend();
    buildGraph();
  }
  busy = 0;
}

void SaRandomPanel::doppioClick(QObject*) {
  const auto cell = ui.ShIndexes->firstSelectedCell();
  ui.ShIndexes->clearSelection();
  // The cell is (column, row): only a row-0 heading of an output column opens a window, and the
  // selection is cleared first in every case.
  if (!cell || cell->second != 0 || cell->first == 0) return;
  busy = 1;
  // Column 1 is output 0, because column 0 holds the factor names.
  controller_.showSingleOutput(cell->first - 1);
  busy = 0;
}

void SaRandomPanel::visualSA(QObject*) {
  // busy keeps dismiss from hiding the window while the controller's visualization runs.
  busy = 1;
  controller_.visualize();
  busy = 0;
}

}  // namespace pyxtar
