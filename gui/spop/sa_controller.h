#pragma once
// The sensitivity analysis of the selected outputs: builds the output matrix, computes the study's
// sensitivity result when it is missing or out of date, keeps which outputs and factors the result
// window shows (the component selection) and answers the window's questions.
//
// Getters return fresh vectors sized for every entry of the result and zero-filled; an empty
// vector where the method does not apply or the result refuses the request. Some operations carry
// other names in older notes; the map, for readers of both:
//   getStandardIndexes      = getIndexValues
//   getIndexKindName        = getIndexName
//   visualize               = showOutputPlots
//   getSobolFirstOrder      = getEntryFirstOrderIndexes
//   getSobolTotalOrder      = getEntryClosedIndexes
//   getAllTotalOrderIndexes = getFactorClosedIndexes
//   getRanks                = getIndexRanks            (single output)
//   getSignificanceFlags    = getIndexSignificance
//   getDetermination...     = getDeterminationRow...   (single output)

#include "gui/spop/component_choice.h"
#include "prep/sample_values.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace pyxtar {

class Configuration;
class Panel;
class SaResult;
class StandardResult;
class FastResult;
class ImportanceResult;
class MorrisResult;
class SobolResult;

// What an analysis ("uncertainty", "sensitivity") that cannot get its memory says: the runs and
// outputs asked for, and the memory their values alone take.
std::string analysisMemoryText(const std::string& analysis, int runs, int outputs);

class SaController {
 public:
  SaController(Configuration& study, QWidget* owner, int demoMode);
  ~SaController();
  SaController(const SaController&) = delete;
  SaController& operator=(const SaController&) = delete;

  // 1 when the result of the selected outputs is computed (or was reused).
  int isComputed() const { return computed_; }
  // The window 20 pixels from the left screen edge, vertically centred, shown modally; its result
  // (0 without a window).
  int showPanel();

  // ---- what the result windows ask ----
  // FAST: number of result entries (groups first on the design on groups); 0 otherwise.
  int getFactorCount() const;
  // FAST: name of entry i; none outside the entries or for other methods.
  std::optional<std::string> getFactorName(int i) const;
  std::vector<double> getFirstOrderIndexes(int output) const;   // FAST, Sobol
  std::vector<double> getTotalOrderIndexes(int output) const;   // FAST, Sobol (normalised)
  std::vector<double> getAllTotalOrderIndexes(int output) const;  // Sobol
  // FAST, Sobol: what normalising the total-order indexes of `outputs` over their first `count`
  // entries leaves out, as a warning: per output the entries whose index is not a number; "" when
  // every one is a number.
  std::string totalsLeftOutText(const std::vector<int>& outputs, int count) const;
  std::vector<double> getSobolFirstOrder(int output) const;
  std::vector<double> getSobolTotalOrder(int output) const;
  // Sobol: name of result entry i; none outside the entries.
  std::optional<std::string> getEntryName(int i) const;
  int getEntryMemberCount(int i) const;  // Sobol; -1 outside
  std::vector<double> getMu(int output) const;     // Morris
  std::vector<double> getSigma(int output) const;  // Morris
  std::vector<double> getImportanceValues(int output) const;  // replicated Latin
  // Standard methods (1, 2, 3, 5): the measure of `indexKind` / its significance flags.
  std::vector<double> getStandardIndexes(int output) const;
  std::vector<double> getSignificanceFlags(int output) const;
  // The standard measure `kind` (0..6) / its ranks / its flags for one output.
  std::vector<double> getStandardValues(int output, int kind, int part) const;
  // Standard methods: why the measure of `indexKind` of result entry `entry` is not available for
  // an output; "" when it is.
  std::string getStandardMissingReason(int output, int entry) const;
  static std::string getIndexKindName(int kind);
  // Stores kind 0..6 and answers 1; any other kind is refused (0).
  int setIndexKind(int kind);
  // Standard methods: the significance level in force (0 for others).
  float getAlpha() const;

  // Names of the selected outputs and of the factors of the factor list.
  std::vector<std::string> outputNames() const;
  std::string outputName(int i) const;
  int outputCount() const;
  std::string factorListName(int i) const;
  int factorListSize() const;
  // Factor type of result entry i (3 stochastic, 0 constant, 1 relation, 2 excluded); -1000
  // outside the entries.
  int getEntryType(int i) const;
  // The FAST mode of the study's design (0 classic, 1 extended, 2 on groups); -1 for others.
  int fastMode() const;

  // ---- what the result windows start ----
  // Standard methods: a new level; 1 when it changed the level and recomputed the flags.
  int setAlpha(float level);
  // The component choice of the window (first-order page for Sobol) / of the Sobol total-order
  // page; 1 when confirmed (the lists are rebuilt), 0 otherwise.
  int selectComponents();
  int selectSobolComponents();
  // The pages of a choice as the selection dialog receives them.
  ComponentChoice buildChoice(bool sobolTotal) const;
  // Rebuilds the shown lists of a page pair from a confirmed choice.
  void applyChoice(const ComponentChoice& choice, bool sobolTotal);
  void showSingleOutput(int output);
  void visualize();

  QWidget* window() const;
  SaResult* result() const;
  StandardResult* standardResult() const;
  FastResult* fastResult() const;
  ImportanceResult* importanceResult() const;
  MorrisResult* morrisResult() const;
  SobolResult* sobolResult() const;
  Configuration& study() const { return *configuration; }

  // ---- state the result windows read directly ----
  Configuration* configuration;
  int indexKind = 0;
  int demoMode = 0;
  std::vector<int> shownFactors;
  std::vector<int> totalShownFactors;
  std::vector<int> shownOutputs;
  std::vector<int> totalShownOutputs;
  std::vector<int> factorShown;
  std::vector<int> totalFactorShown;
  int methodCode = -1;
  SampleValues outputs;
  std::vector<int> outputShown;
  std::vector<int> totalOutputShown;
  std::unique_ptr<Panel> panel;

 private:
  int resultEntryCount() const;
  std::vector<double> valuesOf(const std::function<int(double*)>& get) const;
  std::string componentName(int entry, bool sobolEntryNames) const;
  QWidget* owner_;
  int computed_ = 0;
};

// ---- the result windows by method ----
struct SaWindowArgs {
  SaController& controller;
  std::string panelName;
  QWidget* owner;
};
using SaWindowCreator = std::function<std::unique_ptr<Panel>(const SaWindowArgs&)>;
struct SaWindowRow {
  int methodCode;
  int fastMode;  // FAST rows: 0 classic, 1 extended (modes 1 and 2); -1 for the other methods
  std::string panelName;
  SaWindowCreator create;  // empty: no window yet
};
// The table of result windows; the Morris and Sobol' rows are filled by their windows' install.
std::vector<SaWindowRow>& saWindowTable();
// The row for a method code and FAST mode; nullptr when there is none.
SaWindowRow* findSaWindowRow(int methodCode, int fastMode);

// The output plots of the selected outputs, opened by "visualSA" (the post-processor installs
// it); unset, one message line.
using SaOutputPlots = std::function<void(QWidget* owner, Configuration& study, SampleValues& outputs)>;
SaOutputPlots& saOutputPlots();

}  // namespace pyxtar
