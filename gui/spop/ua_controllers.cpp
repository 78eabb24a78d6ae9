/*
 * Turns the engine's 101-point frequency curves into shared chart data sets and maps the settings
 * dialog's levels to menu items and back. UaChartModel keeps one UaCurveSets per output, rebuilt
 * from the linear or logarithmic curves whenever the scale changes, plus the shown outputs as a
 * per-output flag vector and an ordered index list, which showOutputs keeps in step. UaController
 * owns the model and the graphics window; its settings and variable selection dialogs write their
 * OK results back into the model. SingleVariableUaController takes a copy of one output's sets on
 * the current scale, derives the per-class shares from them, and runs that output's window.
 */
#include "gui/spop/ua_controllers.h"

#include "gui/framework/gadgets.h"
#include "gui/framework/placement.h"
#include "gui/spop/ua_dialogs.h"
#include "gui/spop/ua_graphics_panel.h"
#include "gui/spop/ua_single_panel.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace pyxtar {
namespace {

// Every set holds this many points, so a non-null curve must hold at least this many entries.
constexpr int kPoints = UaResults::kCurvePoints;

// Returns the first index whose open window levels[i] ± halfWindows[i] holds the level; a level
// exactly on a window edge matches nothing. Example: the Kolmogorov level 0.955 lies in
// 0.94..0.96, so it gives item 1.
template <std::size_t N>
int itemOf(const double (&levels)[N], const double (&halfWindows)[N], double level) {
  for (std::size_t i = 0; i < N; ++i)
    if (level > levels[i] - halfWindows[i] && level < levels[i] + halfWindows[i]) return static_cast<int>(i);
  return -1;
}

// A -1 from itemOf, or any other index outside the table, gives no level.
template <std::size_t N>
std::optional<double> levelOf(const double (&levels)[N], int item) {
  if (item < 0 || item >= static_cast<int>(N)) return std::nullopt;
  return levels[item];
}

// The points go into a const vector behind a shared pointer, so the model, the single-output
// controller and the charts all share one data set.
UaDataSet makeSet(std::vector<QPointF> points) {
  return std::make_shared<const std::vector<QPointF>>(std::move(points));
}

// Default sets with null data pointers, returned by reference for a bad output index; the static
// lives for the whole program.
const UaCurveSets& emptySets() {
  static const UaCurveSets sets;
  return sets;
}

}  // namespace

// Example: with a total count of 4, a class whose running sum reaches 3 gets F = 0.75 in the
// cumulative set and 0.25 in the inverse set.
UaCurveSets makeUaCurveSets(const CurvePoint* curve, bool withoutSpread) {
  std::vector<QPointF> frequency(kPoints), cumulative(kPoints), inverse(kPoints);
  // The counts are shares of the values counted; values that were left out count for nothing.
  // The counts are whole numbers, so their running sums are exact: the last class's cumulative
  // share is exactly 1 and its complement exactly 0.
  double sum = 0.0;
  // A null curve leaves the sum at 0, so every point below falls back to x = 0.
  if (curve != nullptr)
    for (int j = 0; j < kPoints; ++j) sum += curve[j].count;
  // Values without spread sit at one point: the cumulative share rises to 1 there, and the
  // inverse one drops from 1 there, so its first point stands at 1. Whether the values spread is
  // theirs to tell: class points can coincide as doubles where the values differ.
  const bool onePoint = withoutSpread && curve != nullptr && sum > 0.0;
  double running = 0.0;
  for (int j = 0; j < kPoints; ++j) {
    // The class points keep their double values: a narrow range far from 0 keeps its classes apart.
    const double x = curve != nullptr ? curve[j].x : 0.0;
    const double c = curve != nullptr ? curve[j].count : 0.0;
    // The class's own count is added before dividing, so F_j includes class j.
    running += c;
    const bool counted = sum > 0.0;
    frequency[j] = QPointF(x, static_cast<float>(c));
    cumulative[j] = QPointF(x, counted ? static_cast<float>(running / sum) : 0.0f);
    // When the whole count lies in class 0, (sum - running) / sum is 0 at j = 0; forcing 1 there
    // keeps the drop visible. Without counts the inverse set is 1 everywhere.
    inverse[j] = QPointF(x, counted && !(onePoint && j == 0) ? static_cast<float>((sum - running) / sum) : 1.0f);
  }
  return {makeSet(std::move(frequency)), makeSet(std::move(cumulative)), makeSet(std::move(inverse)), onePoint};
}

// Example: counts 1 and 3 give shares 0.25 and 0.75. A zero total gives 0 everywhere instead of
// dividing by zero.
UaDataSet makeUaStepData(const std::vector<QPointF>& counts) {
  double sum = 0.0;
  for (QPointF p : counts) sum += p.y();
  std::vector<QPointF> shares(counts.size());
  for (std::size_t k = 0; k < counts.size(); ++k)
    shares[k] = QPointF(counts[k].x(), sum > 0.0 ? static_cast<float>(counts[k].y() / sum) : 0.0f);
  return makeSet(std::move(shares));
}

// Each entry is paired with kTchebychevLevels by index; the template deduces one N from both
// arrays, so their lengths must match or the call does not compile.
int tchebychevItem(double level) {
  static constexpr double halfWindows[] = {0.01, 0.01, 0.01, 0.001, 0.001, 0.001, 0.0001};
  return itemOf(kTchebychevLevels, halfWindows, level);
}

// Paired by index with the four kKolmogorovLevels.
int kolmogorovItem(double level) {
  static constexpr double halfWindows[] = {0.01, 0.01, 0.001, 0.001};
  return itemOf(kKolmogorovLevels, halfWindows, level);
}

std::optional<double> tchebychevLevelOf(int item) { return levelOf(kTchebychevLevels, item); }
std::optional<double> kolmogorovLevelOf(int item) { return levelOf(kKolmogorovLevels, item); }

// ---- UaChartModel ------------------------------------------------------------------------------

UaChartModel::UaChartModel(UaResults& results) : results_(&results) {
  // One flag per output, with a negative count clamped to none; the first output is then shown by
  // default.
  outputShown_.assign(static_cast<std::size_t>(std::max(0, outputCount())), 0);
  // scale_ starts at 0, so the linear curves are built first.
  buildLinearChartData();
  if (outputCount() > 0) {
    outputShown_[0] = 1;
    shownOutputs_ = {0};
  }
}

bool UaChartModel::isShown(int output) const {
  return output >= 0 && output < static_cast<int>(outputShown_.size()) && outputShown_[output] != 0;
}

// sets_ holds one entry per output, in index order, as long as the last build ran.
const UaCurveSets& UaChartModel::curves(int output) const {
  if (output < 0 || output >= static_cast<int>(sets_.size())) return emptySets();
  return sets_[static_cast<std::size_t>(output)];
}

std::string UaChartModel::name(int output) const {
  const char* text = results_->getName(output);
  return text != nullptr ? std::string(text) : std::string();
}

// Clears first so that sets_[i] always belongs to output i.
void UaChartModel::buildLinearChartData() {
  releaseChartData();
  for (int i = 0; i < outputCount(); ++i) sets_.push_back(makeUaCurveSets(results_->getHistogram(i), withoutSpread(i)));
}

void UaChartModel::buildLogChartData() {
  releaseChartData();
  // The engine keeps an all-zero logarithmic curve for an output whose minimum is not above 0
  // (such an output cannot be shown on this scale: see scaleLocked).
  for (int i = 0; i < outputCount(); ++i) sets_.push_back(makeUaCurveSets(results_->getCumulative(i), withoutSpread(i)));
}

void UaChartModel::releaseChartData() { sets_.clear(); }

bool UaChartModel::withoutSpread(int output) const {
  return results_->getMin(output) == results_->getMax(output);
}

// Any value other than 0 builds the logarithmic sets.
void UaChartModel::setScale(int scale) {
  if (scale == scale_) return;
  scale_ = scale;
  if (scale_ == 0)
    buildLinearChartData();
  else
    buildLogChartData();
}

// The negated test also counts a NaN minimum as not positive. With no shown outputs the scale is
// never locked.
bool UaChartModel::scaleLocked() const {
  return std::any_of(shownOutputs_.begin(), shownOutputs_.end(),
                     [this](int i) { return !(results_->getMin(i) > 0.0); });
}

// On the logarithmic scale a hidden output whose minimum is not above 0 appears in neither list.
std::pair<std::vector<UaListEntry>, std::vector<UaListEntry>> UaChartModel::selectionLists() const {
  std::vector<UaListEntry> selected, available;
  for (int i = 0; i < outputCount(); ++i) {
    if (isShown(i))
      selected.push_back({name(i), i});
    else if (scale_ == 0 || results_->getMin(i) > 0.0)
      available.push_back({name(i), i});
  }
  return {std::move(selected), std::move(available)};
}

// A repeated index is listed twice in the display order but sets only one flag.
void UaChartModel::showOutputs(const std::vector<int>& outputs) {
  std::fill(outputShown_.begin(), outputShown_.end(), 0);
  shownOutputs_.clear();
  for (int i : outputs) {
    if (i < 0 || i >= static_cast<int>(outputShown_.size())) continue;
    outputShown_[static_cast<std::size_t>(i)] = 1;
    shownOutputs_.push_back(i);
  }
}

void UaChartModel::applySettings(int scaleChoice, double tchebychevLevel, double kolmogorovLevel) {
  // Any other choice, such as -1 for no selection, keeps the current scale and its sets; both
  // levels are stored either way.
  if (scaleChoice == 0 || scaleChoice == 1) setScale(scaleChoice);
  results_->setKolmogorovLevel(kolmogorovLevel);
  results_->setTchebychevLevel(tchebychevLevel);
}

// ---- UaController ------------------------------------------------------------------------------

UaController::UaController(UaResults& results, QWidget* owner, int demoMode)
    : model_(results), demoMode_(demoMode) {
  // model_ is declared before panel_, so it is already built when the panel receives *this.
  panel_ = std::make_unique<GraphicsPanel>(*this, PanelArgs{"SelVar", "Uncertainty analysis", std::nullopt, owner});
}

// Defined here, where GraphicsPanel is a complete type, as unique_ptr requires; the panel goes
// before model_.
UaController::~UaController() { panel_.reset(); }

int UaController::run() {
  moveToScreenEdge(panel_.get(), Qt::AlignLeft, 20);
  return panel_->showModal();
}

int UaController::runSettingsDialog() {
  UaSettingPanel dialog(PanelArgs{"SetWin", "Settings for UA", std::nullopt, panel_.get()});
  // Disabling both scale gadgets keeps the logarithmic scale from being chosen while a shown
  // output cannot go on it.
  if (model_.scaleLocked()) {
    dialog.setSensitive("SelScale", false);
    dialog.setSensitive("MlScale", false);
  }
  dialog.setLevels(model_.results().getTchebychevLevel(), model_.results().getKolmogorovLevel());
  dialog.selectItemsOfLevels();
  if (auto* selector = dialog.gadget<Selector>("SelScale")) selector->setSelected(model_.scale());
  moveToScreenEdge(&dialog, Qt::AlignRight, 20);
  const int result = dialog.showModal();
  if (result == 1) {
    const auto* selector = dialog.gadget<Selector>("SelScale");
    // Without the selector the current scale is passed, so applySettings leaves the sets alone.
    const int choice = selector != nullptr ? selector->whichSelected() : model_.scale();
    model_.applySettings(choice, dialog.tchebychevLevel, dialog.kolmogorovLevel);
  }
  return result;
}

int UaController::runVariableSelection() {
  UaSelectPanel dialog(PanelArgs{"SelWin", "Variable selection", std::nullopt, panel_.get()});
  auto [selected, available] = model_.selectionLists();
  // fill takes the available list first, the reverse of the pair's order.
  dialog.fill(std::move(available), std::move(selected));
  moveToScreenEdge(&dialog, Qt::AlignRight, 20);
  const int result = dialog.showModal();
  // Cancel leaves the shown outputs as they were.
  if (result != 1) return result;
  model_.showOutputs(dialog.selectedOutputs());
  return 1;
}

void UaController::showSingleVariable(int output, const QColor& colour) {
  // An index outside the outputs opens nothing.
  if (output < 0 || output >= model_.outputCount()) return;
  SingleVariableUaController single(output, model_.scale(), model_.results(), model_.curves(output), panel_.get());
  single.panel()->setCurveColor(colour);
  single.run();
}

// ---- SingleVariableUaController ----------------------------------------------------------------

SingleVariableUaController::SingleVariableUaController(int output, int scale, const UaResults& results,
                                                       const UaCurveSets& sets, QWidget* owner)
    : scale_(scale), sets_(sets), results_(&results), outputIndex_(output) {
  // A bad index gives the null empty sets; 101 zero points replace them so the step data below has
  // points to read.
  if (!sets_.frequency) sets_ = makeUaCurveSets(nullptr, false);
  stepData_ = makeUaStepData(*sets_.frequency);
  const char* name = results.getName(output);
  const std::string title = std::string("Single variable analysis for ") + (name != nullptr ? name : "");
  panel_ = std::make_unique<UaSinglePanel>(*this, PanelArgs{"UaSingle", title, std::nullopt, owner});
}

SingleVariableUaController::~SingleVariableUaController() { panel_.reset(); }

int SingleVariableUaController::run() {
  moveToScreenEdge(panel_.get(), Qt::AlignRight, 20);
  // The window's result is discarded; run always returns 1.
  panel_->showModal();
  return 1;
}

double SingleVariableUaController::probabilityBetween(double lower, double upper) const {
  const double p = results_->probabilityBetween(lower, upper, outputIndex_, scale_);
  // Only the upper end is clamped; a value below 0 is returned unchanged.
  return p <= 1.0 ? p : 1.0;
}

}  // namespace pyxtar
