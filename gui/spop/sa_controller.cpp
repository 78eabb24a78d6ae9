/*
 * Drives the sensitivity analysis of a study's selected outputs. The constructor evaluates the
 * output matrix, then computes the study's sensitivity result or reuses it. It then marks which
 * outputs and entries start shown and creates the result window that a table picks by method code
 * and FAST mode. The windows then call the controller's getters, which check the method code and
 * the result class and copy the result's arrays into zero-filled vectors through valuesOf. The
 * component choice is kept as flag vectors plus ordered index lists, and Sobol has a second such
 * pair for the total-order page; buildChoice turns these into dialog pages and applyChoice
 * rebuilds them. The component chooser and the output plots are process-wide function objects that
 * are tested for emptiness before each use.
 */
#include "gui/spop/sa_controller.h"

#include "analysis/analysis_math.h"
#include "analysis/fast_result.h"
#include "analysis/importance_result.h"
#include "analysis/morris_result.h"
#include "analysis/output_columns.h"
#include "analysis/sobol_result.h"
#include "analysis/spop_configuration.h"
#include "analysis/standard_result.h"
#include "gui/framework/message_output.h"
#include "gui/framework/panel.h"
#include "gui/spop/sa_index_panels.h"
#include "gui/spop/sa_random_panel.h"
#include "gui/spop/single_output.h"
#include "platform/number_format.h"
#include "platform/out_of_memory.h"
#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/fast_sampling.h"
#include "prep/prep_configuration.h"
#include "prep/sampling_method.h"
#include "prep/sobol_sampling.h"
#include "study/configuration.h"

#include <algorithm>
#include <cmath>

namespace pyxtar {

namespace {

// Method codes compared with the sampling method's getMethodCode.
constexpr int kFastCode = 0;
constexpr int kMorrisCode = 4;
constexpr int kRepLatinCode = 6;
constexpr int kSobolCode = 7;

// Codes 1, 2, 3 and 5 share StandardResult and the random-sampling window (the StdSA rows of the
// table).
bool isStandardCode(int code) { return code == 1 || code == 2 || code == 3 || code == 5; }

}  // namespace

// One process-wide chooser, empty until something assigns it; chooseComponents tests it before
// every call.
ComponentChooser& componentChooser() {
  static ComponentChooser chooser;
  return chooser;
}

// Returns the chooser's answer, where 1 is what the select methods treat as confirmed, or 0 plus a
// message line when no chooser is set, so callers leave their choice untouched.
int chooseComponents(QWidget* owner, ComponentChoice& choice) {
  if (!componentChooser()) {
    writeMessage("The component selection is not available\n");
    return 0;
  }
  return componentChooser()(owner, choice);
}

// Process-wide hook for the output plots; visualize tests it before calling.
SaOutputPlots& saOutputPlots() {
  static SaOutputPlots plots;
  return plots;
}

namespace {
// A result window of this folder, titled "Sensitivity Analysis" and owned by the creator's window.
template <class Window>
std::unique_ptr<Panel> makeWindow(const SaWindowArgs& args) {
  // The window receives the controller by reference, so it must not outlive it; the controller's
  // destructor releases the window first.
  return std::make_unique<Window>(args.controller, PanelArgs{args.panelName, "Sensitivity Analysis", std::nullopt, args.owner});
}
}  // namespace

// Function-local static built once on first use; it can be changed through the returned reference.
// A row with an empty creator means no window, which the constructor reports as a message. The
// Morris and Sobol rows start with empty creators.
std::vector<SaWindowRow>& saWindowTable() {
  static std::vector<SaWindowRow> table = {
      {kFastCode, 0, "FastSA", makeWindow<SaFastPanel>},
      {kFastCode, 1, "FastSATO", makeWindow<SaFastTOPanel>},
      {1, -1, "StdSA", makeWindow<SaRandomPanel>},
      {2, -1, "StdSA", makeWindow<SaRandomPanel>},
      {3, -1, "StdSA", makeWindow<SaRandomPanel>},
      {5, -1, "StdSA", makeWindow<SaRandomPanel>},
      {kMorrisCode, -1, "MorrisSA", {}},
      {kRepLatinCode, -1, "Importance Measures", makeWindow<SaImpMeasuresPanel>},
      {kSobolCode, -1, "Sobol Indices", {}},
  };
  return table;
}

SaWindowRow* findSaWindowRow(int methodCode, int fastMode) {
  // FAST collapses to two rows: mode 0 picks the classic row, and any other value (1, 2, or -1
  // when the design is not FastSampling) picks the extended row. Other methods look for fastMode
  // -1. Example: method 0 with mode 2 finds the FastSATO row.
  const int mode = methodCode == kFastCode ? (fastMode == 0 ? 0 : 1) : -1;
  for (SaWindowRow& row : saWindowTable())
    if (row.methodCode == methodCode && row.fastMode == mode) return &row;
  return nullptr;
}

// Assumes 8 bytes per value and multiplies in double: 1000 runs of 3 outputs give 24000 bytes for
// memoryAmountText. The singular noun is used only for exactly one run or one output.
std::string analysisMemoryText(const std::string& analysis, int runs, int outputs) {
  return "Not enough memory for the " + analysis + " analysis of " + std::to_string(runs) +
         (runs == 1 ? " run" : " runs") + " of " + std::to_string(outputs) +
         (outputs == 1 ? " output" : " outputs") + "\n(their values alone take " +
         memoryAmountText(8.0 * static_cast<double>(runs) * outputs) + ")";
}

// Every early return leaves computed_ at 0 and panel empty, so isComputed answers 0 and showPanel
// returns 0 without showing anything.
SaController::SaController(Configuration& study, QWidget* owner, int demo)
    : configuration(&study), demoMode(demo), owner_(owner) {
  PrepConfiguration& prep = study.getPrep();
  SpopConfiguration& spop = study.getSpop();
  if (prep.getMethod() == nullptr) {
    errorBox(owner_, "   No sampling method in this study", "Error");
    return;
  }
  methodCode = prep.getMethod()->getMethodCode();
  const int selected = spop.getSelectionCount();
  // Nothing selected: nothing to analyse (the main window keeps "sa" greyed then).
  if (selected == 0) return;
  // Flags start at 0 and are set to 1 only after the result is known to be usable.
  outputShown.assign(static_cast<std::size_t>(selected), 0);
  if (methodCode == kSobolCode) totalOutputShown.assign(static_cast<std::size_t>(selected), 0);

  // The output matrix. A selection that cannot be evaluated must not reach the analysis: the
  // result would be computed over an empty matrix.
  const std::vector<std::string> names = spop.getSelection();
  // Built before the evaluation from the model's run count and the selection size, e.g. "Not
  // enough memory for the sensitivity analysis of 500 runs of 2 outputs".
  const std::string noMemory = analysisMemoryText("sensitivity", study.getModel().getRunCount(), selected);
  int evaluated = 0;
  // When the guarded evaluation reports running out of memory, the partly filled matrix is cleared
  // before the error box.
  if (ranOutOfMemory([&] { evaluated = study.getModel().computeSelectedOutputs(selected, names, outputs); })) {
    outputs.clear();
    errorBox(owner_, noMemory, "Error");
    return;
  }
  // A zero answer from computeSelectedOutputs is a failure whose text the model holds.
  if (!evaluated) {
    errorBox(owner_, study.getModel().getErrorText(), "Error");
    return;
  }

  // A result already held by the study is reused; one is created only when there is none, and
  // creation fails for methods that have no analysis.
  if (spop.getResult() == nullptr && !spop.createResult(methodCode)) {
    errorBox(owner_, "   No sensitivity analysis is available for this sampling method", "Error");
    return;
  }
  SaResult* r = spop.getResult();
  // Recomputes only when the result was never computed or the study changed since; otherwise the
  // stored result is used as it is.
  if (!r->isComputed() || spop.isModified()) {
    // The output count is set before the finiteness check and the computation.
    r->setOutputCount(selected);
    // Every method needs a number from every run: name the output and the run that has none.
    if (const std::string missing = firstNonFiniteOutputText(outputs, names); !missing.empty()) {
      errorBox(owner_, missing + ":\n no sensitivity analysis can use it.", "Error");
      return;
    }
    // An analysis that cannot get its memory leaves the result held before.
    std::unique_ptr<SaResult> before;
    int done = 0;
    // The clone is taken inside the guarded call. If the computation runs out of memory, setResult
    // writes the clone back so the study keeps its previous values; if the clone itself failed,
    // before is null and nothing is restored.
    if (ranOutOfMemory([&] {
          before = r->clone();
          done = r->compute(&prep, &outputs);
        })) {
      outputs.clear();
      if (before) spop.setResult(before.get());
      before.reset();
      errorBox(owner_, noMemory, "Error");
      return;
    }
    // The clone only serves the failure path, so it is released once compute has returned.
    before.reset();
    if (!done) {
      errorBox(owner_, r->getErrorText(), "Error");
      return;
    }
    // Clearing the modified flag lets the next controller for this study reuse the result.
    spop.setModified(0);
  }
  computed_ = 1;

  // Counted only now that a result exists: FAST and Sobol count result entries, and the other
  // methods count the factor list.
  const int entries = resultEntryCount();
  factorShown.assign(static_cast<std::size_t>(entries), 0);
  if (methodCode == kSobolCode) totalFactorShown.assign(static_cast<std::size_t>(entries), 0);
  // Every selected output starts shown, in selection order.
  for (int i = 0; i < selected; ++i) {
    outputShown[static_cast<std::size_t>(i)] = 1;
    shownOutputs.push_back(i);
  }
  // Sobol shows every entry on both pages whatever its type. The other methods start with only
  // stochastic entries shown, so constant, relation and excluded factors begin hidden.
  if (methodCode == kSobolCode) {
    for (int i = 0; i < selected; ++i) {
      totalOutputShown[static_cast<std::size_t>(i)] = 1;
      totalShownOutputs.push_back(i);
    }
    for (int e = 0; e < entries; ++e) {
      factorShown[static_cast<std::size_t>(e)] = totalFactorShown[static_cast<std::size_t>(e)] = 1;
      shownFactors.push_back(e);
      totalShownFactors.push_back(e);
    }
  } else {
    for (int e = 0; e < entries; ++e) {
      if (getEntryType(e) != kStochasticEntry) continue;
      factorShown[static_cast<std::size_t>(e)] = 1;
      shownFactors.push_back(e);
    }
  }

  // Without a row, or with a row whose creator is empty, no panel is made and showPanel later
  // returns 0.
  SaWindowRow* row = findSaWindowRow(methodCode, fastMode());
  if (row == nullptr || !row->create) {
    writeMessage("No result window for sampling method " + std::to_string(methodCode) + "\n");
    return;
  }
  // Created last because the window's constructor draws from the shown lists filled above.
  panel = row->create(SaWindowArgs{*this, row->panelName, owner_});
}

// Destroys the window first, while every member it may read through its controller reference still
// exists.
SaController::~SaController() { panel.reset(); }

// Places the window 20 pixels from the left screen edge before the modal run and returns the
// window's result, or 0 when the constructor made no window.
int SaController::showPanel() {
  if (!panel) return 0;
  moveToScreenEdge(panel.get(), Qt::AlignLeft, 20, 0);
  return panel->showModal();
}

// Dialogs opened from the controller are parented to the result window when one exists, otherwise
// to the creator's window.
QWidget* SaController::window() const { return panel ? static_cast<QWidget*>(panel.get()) : owner_; }

// Asks the study each time, so a result replaced through setResult is seen at once. The typed
// accessors below give null when the result is of another class.
SaResult* SaController::result() const { return configuration->getSpop().getResult(); }
StandardResult* SaController::standardResult() const { return dynamic_cast<StandardResult*>(result()); }
FastResult* SaController::fastResult() const { return dynamic_cast<FastResult*>(result()); }
ImportanceResult* SaController::importanceResult() const {
  return dynamic_cast<ImportanceResult*>(result());
}
MorrisResult* SaController::morrisResult() const { return dynamic_cast<MorrisResult*>(result()); }
SobolResult* SaController::sobolResult() const { return dynamic_cast<SobolResult*>(result()); }

// 0 without a result. Otherwise this is the length of the shown-flag vectors: result entries for
// FAST and Sobol, the factor list for the rest.
int SaController::resultEntryCount() const {
  const SaResult* r = result();
  if (r == nullptr) return 0;
  if (methodCode == kFastCode || methodCode == kSobolCode) return r->getEntryCount();
  return factorListSize();
}

int SaController::fastMode() const {
  // -1 when the study's sampling method is not a FastSampling, including when there is no method
  // at all.
  const auto* fast = dynamic_cast<const FastSampling*>(configuration->getPrep().getMethod());
  return fast ? fast->getMode() : -1;
}

// Calls get with a zeroed buffer as long as the largest of the entry count, the result's factor
// count and the factor-list size, and at least 1. A zero answer from get gives an empty vector.
// Example: 4 entries, 3 result factors and 5 listed factors give 5 doubles.
std::vector<double> SaController::valuesOf(const std::function<int(double*)>& get) const {
  const SaResult* r = result();
  if (r == nullptr) return {};
  // Room for every entry, every factor of the result and every factor of the list: the engine
  // writes some arrays at entry positions, others per factor.
  const int n = std::max({r->getEntryCount(), r->getFactorCount(), factorListSize(), 1});
  std::vector<double> values(static_cast<std::size_t>(n), 0.0);
  if (!get(values.data())) return {};
  return values;
}

int SaController::getFactorCount() const {
  // Only FAST answers; every other method reports 0, which makes the windows' loops over
  // getFactorCount run zero times.
  return methodCode == kFastCode && result() ? result()->getEntryCount() : 0;
}

std::optional<std::string> SaController::getFactorName(int i) const {
  if (methodCode != kFastCode || i < 0) return std::nullopt;
  const auto* fast = dynamic_cast<const FastSampling*>(configuration->getPrep().getMethod());
  const FactorList& factors = configuration->getPrep().getFactors();
  if (fast == nullptr) return std::nullopt;
  // Outside mode 2, entry i names factor i of the list. The bound is the design's factor count
  // when it is positive, otherwise the list size, and never more than the list size.
  if (fast->getMode() != 2) {
    if (i < std::min(fast->getFactorCount() > 0 ? fast->getFactorCount() : factors.size(), factors.size()))
      return factors.getFactor(i)->getName();
    return std::nullopt;
  }
  // In mode 2 the groups come first, then the listed factors that belong to no group, in list
  // order. Example: 2 groups and factors A, B, C with B grouped make entries 2 and 3 name A and C.
  const int groups = fast->getGroupCount();
  if (i < groups) return *fast->getGroupName(i);
  int k = i - groups;
  for (int f = 0; f < factors.size(); ++f) {
    const std::string& name = factors.getFactor(f)->getName();
    if (fast->isGroupMember(name)) continue;
    // k counts down over the ungrouped factors; the factor reached when it hits zero is entry i.
    if (k-- == 0) return name;
  }
  return std::nullopt;
}

std::vector<double> SaController::getFirstOrderIndexes(int output) const {
  // The method code is checked as well as the result class, so a stored result of another kind
  // gives an empty vector. Sobol takes its first order from the all-entries array here.
  if (const FastResult* r = fastResult(); r && methodCode == kFastCode)
    return valuesOf([&](double* out) { return r->getFirstOrder(output, out); });
  if (const SobolResult* r = sobolResult(); r && methodCode == kSobolCode)
    return valuesOf([&](double* out) { return r->getFirstOrderAll(output, out); });
  return {};
}

std::vector<double> SaController::getTotalOrderIndexes(int output) const {
  // Sobol answers with its normalised total-order array; getSobolTotalOrder and
  // getAllTotalOrderIndexes return the other two arrays.
  if (const FastResult* r = fastResult(); r && methodCode == kFastCode)
    return valuesOf([&](double* out) { return r->getTotalOrder(output, out); });
  if (const SobolResult* r = sobolResult(); r && methodCode == kSobolCode)
    return valuesOf([&](double* out) { return r->getTotalOrderNormal(output, out); });
  return {};
}

// For each output, normalisedBySum reports which of the first count entries it left out. Each
// output with any gets one line of their names, taken with Sobol entry names not forced. Example:
// output Y leaving out entries named a and b adds "   Y: a, b".
std::string SaController::totalsLeftOutText(const std::vector<int>& outputs, int count) const {
  std::string lines;
  for (int o : outputs) {
    const SumNormalised normalised = normalisedBySum(getTotalOrderIndexes(o), count);
    if (normalised.leftOut.empty()) continue;
    lines += "\n   " + outputName(o) + ":";
    for (std::size_t k = 0; k < normalised.leftOut.size(); ++k)
      lines += (k == 0 ? " " : ", ") + componentName(normalised.leftOut[k], false);
  }
  if (lines.empty()) return {};
  return "   Total order indexes that are not numbers are left out of\n   the normalisation and not drawn:" +
         lines;
}

std::vector<double> SaController::getAllTotalOrderIndexes(int output) const {
  // Sobol only: the total-order array over all entries.
  const SobolResult* r = methodCode == kSobolCode ? sobolResult() : nullptr;
  if (!r) return {};
  return valuesOf([&](double* out) { return r->getTotalOrderAll(output, out); });
}

std::vector<double> SaController::getSobolFirstOrder(int output) const {
  // Sobol only: first order per result entry.
  const SobolResult* r = methodCode == kSobolCode ? sobolResult() : nullptr;
  if (!r) return {};
  return valuesOf([&](double* out) { return r->getFirstOrder(output, out); });
}

std::vector<double> SaController::getSobolTotalOrder(int output) const {
  // Sobol only: total order per result entry, as the result's getTotalOrder gives it.
  const SobolResult* r = methodCode == kSobolCode ? sobolResult() : nullptr;
  if (!r) return {};
  return valuesOf([&](double* out) { return r->getTotalOrder(output, out); });
}

std::optional<std::string> SaController::getEntryName(int i) const {
  const SaResult* r = methodCode == kSobolCode ? result() : nullptr;
  // getEntry is reached only with 0 <= i < entry count.
  if (!r || i < 0 || i >= r->getEntryCount()) return std::nullopt;
  return r->getEntry(i)->name;
}

int SaController::getEntryMemberCount(int i) const {
  // -1 when the method is not Sobol or the result is not a SobolResult; otherwise i is passed to
  // getMemberCount as given.
  const SobolResult* r = methodCode == kSobolCode ? sobolResult() : nullptr;
  return r ? r->getMemberCount(i) : -1;
}

std::vector<double> SaController::getMu(int output) const {
  // Morris only: mu per entry for one output.
  const MorrisResult* r = methodCode == kMorrisCode ? morrisResult() : nullptr;
  if (!r) return {};
  return valuesOf([&](double* out) { return r->getMu(output, out); });
}

std::vector<double> SaController::getSigma(int output) const {
  // Morris only: sigma per entry for one output.
  const MorrisResult* r = methodCode == kMorrisCode ? morrisResult() : nullptr;
  if (!r) return {};
  return valuesOf([&](double* out) { return r->getSigma(output, out); });
}

std::vector<double> SaController::getImportanceValues(int output) const {
  // Replicated Latin only: importance values per factor.
  const ImportanceResult* r = methodCode == kRepLatinCode ? importanceResult() : nullptr;
  if (!r) return {};
  return valuesOf([&](double* out) { return r->getValues(output, out); });
}

// The result stores three parts per measure kind, flattened as part * kMeasures + kind: values,
// ranks and significance flags. Example: kind 3 with part 2 reads array 2 * kMeasures + 3. A kind
// or part out of range gives an empty vector.
std::vector<double> SaController::getStandardValues(int output, int kind, int part) const {
  const StandardResult* r = isStandardCode(methodCode) ? standardResult() : nullptr;
  if (!r || kind < 0 || kind >= StandardResult::kMeasures || part < 0 || part > 2) return {};
  return valuesOf([&](double* out) { return r->getValues(output, part * StandardResult::kMeasures + kind, out); });
}

std::vector<double> SaController::getStandardIndexes(int output) const {
  // Part 0 (the values) of the kind chosen through setIndexKind.
  return getStandardValues(output, indexKind, 0);
}

std::vector<double> SaController::getSignificanceFlags(int output) const {
  // Part 2 (the significance flags) of the kind chosen through setIndexKind.
  return getStandardValues(output, indexKind, 2);
}

std::string SaController::getStandardMissingReason(int output, int entry) const {
  const StandardResult* r = isStandardCode(methodCode) ? standardResult() : nullptr;
  // Empty for non-standard methods; otherwise the reason is asked for the current indexKind.
  return r ? r->getMissingReason(output, indexKind, entry) : std::string();
}

std::string SaController::getIndexKindName(int kind) {
  static const char* const names[] = {"PEAR", "SPEA", "PCC", "PRCC", "SRC", "SRRC", "Smirnov"};
  // Kinds outside 0..6 give "ERROR" rather than reading past the seven names.
  return kind >= 0 && kind < 7 ? names[kind] : "ERROR";
}

int SaController::setIndexKind(int kind) {
  // An out-of-range kind leaves indexKind unchanged.
  if (kind < 0 || kind > 6) return 0;
  indexKind = kind;
  return 1;
}

float SaController::getAlpha() const {
  const StandardResult* r = isStandardCode(methodCode) ? standardResult() : nullptr;
  // 0 when the method is not a standard one or no StandardResult is held.
  return r ? static_cast<float>(r->getAlpha()) : 0.0f;
}

int SaController::setAlpha(float level) {
  StandardResult* r = isStandardCode(methodCode) ? standardResult() : nullptr;
  // Refused (0) for non-standard methods, a result not yet computed, an unchanged level, or a
  // level the result's setAlpha rejects.
  if (!r || !r->isComputed()) return 0;
  // The level is a single-precision number of the result: levels equal in single precision are
  // the same level.
  if (static_cast<float>(r->getAlpha()) == level) return 0;
  // The decimal level the user chose (0.95, not 0.949999988).
  const double decimal = parseNumber(formatNumber("%.7g", level)).value_or(level);
  if (!r->setAlpha(decimal)) return 0;
  // The flags are recomputed from the prep samples and the stored output matrix, so outputs must
  // still hold the matrix built in the constructor.
  r->computeSignificance(configuration->getPrep().getSamples(), outputs);
  return 1;
}

// Read from the study on every call, so the names follow the current selection.
std::vector<std::string> SaController::outputNames() const { return configuration->getSpop().getSelection(); }

std::string SaController::outputName(int i) const {
  const auto& selection = configuration->getSpop().getSelection();
  // An index outside the selection gives an empty name.
  return i >= 0 && i < static_cast<int>(selection.size()) ? selection[static_cast<std::size_t>(i)] : std::string();
}

int SaController::outputCount() const { return configuration->getSpop().getSelectionCount(); }

std::string SaController::factorListName(int i) const {
  const FactorList& factors = configuration->getPrep().getFactors();
  // An index outside the factor list gives an empty name.
  return i >= 0 && i < factors.size() ? factors.getFactor(i)->getName() : std::string();
}

int SaController::factorListSize() const { return configuration->getPrep().getFactors().size(); }

int SaController::getEntryType(int i) const {
  const SaResult* r = result();
  // -1000 when there is no result; other indexes are passed to the result as given.
  if (r == nullptr) return -1000;
  return r->getEntryType(i);
}

std::string SaController::componentName(int entry, bool sobolEntryNames) const {
  // FAST names come from the design, with groups first in mode 2. Sobol names come from the result
  // entries, except on the first-order page of a cheap design, where entries below the factor-list
  // size take the factor names. Other methods use the factor list.
  if (methodCode == kFastCode) return getFactorName(entry).value_or(std::string());
  if (methodCode == kSobolCode) {
    const auto* sobol = dynamic_cast<const SobolSampling*>(configuration->getPrep().getMethod());
    const bool cheap = sobol && sobol->getDesignKind() == SobolResult::kCheapDesign;
    if (!sobolEntryNames && cheap && entry < factorListSize()) return factorListName(entry);
    return getEntryName(entry).value_or(std::string());
  }
  return factorListName(entry);
}

// Outputs go to selected or available according to their shown flags. Entries flagged shown are
// selected, and unshown stochastic entries are offered. Entries of any other type appear on
// neither list and cannot be chosen. Each item keeps its index for applyChoice.
ComponentChoice SaController::buildChoice(bool sobolTotal) const {
  ComponentChoice choice;
  const std::vector<int>& outFlags = sobolTotal ? totalOutputShown : outputShown;
  const std::vector<int>& facFlags = sobolTotal ? totalFactorShown : factorShown;
  const std::vector<std::string> names = outputNames();
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    // The size check covers a flag vector shorter than the selection, such as the Sobol total
    // flags, which stay empty for other methods.
    const bool shown = i < static_cast<int>(outFlags.size()) && outFlags[static_cast<std::size_t>(i)];
    (shown ? choice.outputs.selected : choice.outputs.available).push_back({names[static_cast<std::size_t>(i)], i});
  }
  for (int e = 0; e < static_cast<int>(facFlags.size()); ++e) {
    ComponentItem item{componentName(e, sobolTotal), e};
    if (facFlags[static_cast<std::size_t>(e)])
      choice.factors.selected.push_back(item);
    else if (getEntryType(e) == kStochasticEntry)
      choice.factors.available.push_back(item);
  }
  return choice;
}

// Clears the page's flags and lists, then rebuilds them in the order of the chosen items. Indexes
// out of range and repeats are skipped, so a list never holds an index twice. Example: chosen
// indexes 2, 0, 2 give the list 2, 0.
void SaController::applyChoice(const ComponentChoice& choice, bool sobolTotal) {
  std::vector<int>& outFlags = sobolTotal ? totalOutputShown : outputShown;
  std::vector<int>& facFlags = sobolTotal ? totalFactorShown : factorShown;
  std::vector<int>& outList = sobolTotal ? totalShownOutputs : shownOutputs;
  std::vector<int>& facList = sobolTotal ? totalShownFactors : shownFactors;
  std::fill(outFlags.begin(), outFlags.end(), 0);
  std::fill(facFlags.begin(), facFlags.end(), 0);
  outList.clear();
  facList.clear();
  // Indexes, not names, identify the items: two equal names stay two items.
  for (const ComponentItem& item : choice.outputs.selected) {
    if (item.index < 0 || item.index >= static_cast<int>(outFlags.size())) continue;
    if (outFlags[static_cast<std::size_t>(item.index)]) continue;
    outFlags[static_cast<std::size_t>(item.index)] = 1;
    outList.push_back(item.index);
  }
  for (const ComponentItem& item : choice.factors.selected) {
    if (item.index < 0 || item.index >= static_cast<int>(facFlags.size())) continue;
    if (facFlags[static_cast<std::size_t>(item.index)]) continue;
    facFlags[static_cast<std::size_t>(item.index)] = 1;
    facList.push_back(item.index);
  }
}

int SaController::selectComponents() {
  ComponentChoice choice = buildChoice(false);
  const int answer = chooseComponents(window(), choice);
  // Only a confirmed answer (1) changes the first-order page; any other answer is returned with
  // the shown lists kept as they were.
  if (answer == 1) applyChoice(choice, false);
  return answer;
}

int SaController::selectSobolComponents() {
  // Returns 0 without a dialog for methods other than Sobol.
  if (methodCode != kSobolCode) return 0;
  ComponentChoice choice = buildChoice(true);
  const int answer = chooseComponents(window(), choice);
  if (answer == 1) applyChoice(choice, true);
  return answer;
}

void SaController::showSingleOutput(int output) {
  // Standard methods and valid output indexes only. The single-output controller is local, so it
  // lasts just for its run call.
  if (!isStandardCode(methodCode) || output < 0 || output >= outputCount()) return;
  SingleOutputSaController single(*configuration, output, window());
  single.run();
}

void SaController::visualize() {
  // Without installed plots only a message line is written.
  if (!saOutputPlots()) {
    writeMessage("The output plots are not available\n");
    return;
  }
  saOutputPlots()(window(), *configuration, outputs);
}

}  // namespace pyxtar
