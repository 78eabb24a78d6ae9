/*
 * Carries out the pre-processor main panel's commands on the working copy. Each command opens its
 * own window or dialog, and only an accepted result is written back into the copy. Factor edits
 * and loads replace the contents of the copy's list object rather than the object itself. A
 * reordering also moves the values in Fixed samples rows so they follow their factors.
 * suitableMethods decides which sampling designs the panel offers for a list.
 */
#include "gui/prep/main/prep_main_controller.h"

#include "gui/framework/placement.h"
#include "gui/prep/factors/input_factors_controller.h"
#include "gui/prep/main/output_selection.h"
#include "gui/prep/main/prep_main_panel.h"
#include "gui/prep/main/vis_input_factors.h"
#include "gui/prep/sampling/sampling_method_list.h"
#include "prep/factor.h"
#include "prep/fast_sampling.h"
#include "prep/fixed_sampling.h"
#include "platform/plain_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace pyxtar {

std::vector<std::string> suitableMethods(int stochastic, int correlationMethod) {
  std::vector<std::string> names;
  // Zero or negative stochastic factors get no designs, so the panel's list stays empty.
  if (stochastic <= 0) return names;
  const int n = stochastic, k = correlationMethod;
  if (k != kSteinSample) names.push_back("Random");
  names.push_back("Latin Hypercube");
  // Example: with 3 factors and no correlation, the list is Random, Latin Hypercube, Fixed
  // samples, Morris, Fast, QuasiRandom LpTau and Sobol, sorted to Fast, Fixed samples, Latin
  // Hypercube, Morris, QuasiRandom LpTau, Random, Sobol. With 371 factors, LpTau and Sobol drop
  // out.
  if ((k == kImanConover || k == kSteinSample) && n > 1) names.push_back("Replicated Latin Hypercube");
  if (k != kSteinSample) names.push_back("Fixed samples");
  if (k == kNoCorrelation) {
    names.push_back("Morris");
    if (n > 1) names.push_back("Fast");
    if (n <= 370) names.push_back("QuasiRandom LpTau");
    if (n <= 370 && n > 1) names.push_back("Sobol");
  }
  std::sort(names.begin(), names.end());  // byte order, whatever the locale
  return names;
}

PrepMainController::PrepMainController(const PrepConfiguration& current, QWidget* parent,
                                       int demoMode)
    : demoMode_(demoMode), configuration_(std::make_unique<PrepConfiguration>(current)) {
  panel_ = std::make_unique<PrepMainPanel>(
      *this, PanelArgs{"Prep", "Statistical Pre Processor - Main Panel", std::nullopt, parent});
  // The design list is built on the working copy and parented to the panel, so it is created after
  // the panel.
  methods_ = std::make_unique<SamplingMethodList>(*configuration_, panel_.get());
}

PrepMainController::~PrepMainController() {
  // The panel and the design list refer to the working copy, so the copy is released last.
  panel_.reset();
  methods_.reset();
  configuration_.reset();
}

int PrepMainController::run() {
  panel_->moveToScreen();
  return panel_->showModal();
}

int PrepMainController::editFactors(const FactorList* source, int demo) {
  std::unique_ptr<InputFactorsController> editor =
      source != nullptr ? std::make_unique<InputFactorsController>(*source, panel_.get(), demo)
                        : std::make_unique<InputFactorsController>(panel_.get(), demo);
  editor->factorControllers = factorControllers;
  editor->correlationWindow = correlationWindow;
  const int result = editor->run();
  // Assigned into the same list object: the sampling designs keep a pointer to it.
  if (result == 1) configuration_->getFactors() = editor->getFactors();
  return result;
}

int PrepMainController::create() { return editFactors(nullptr, 0); }

int PrepMainController::modify() { return editFactors(&configuration_->getFactors(), demoMode_); }

int PrepMainController::inputSelection(const std::string& path) {
  FactorList loaded;
  std::string error;
  // The file is read into a separate list first, so a failed read leaves the working copy as it
  // was.
  if (loadFactorFile(path, loaded, error) != 1) return 0;
  configuration_->getFactors() = loaded;
  return 1;
}

int PrepMainController::outputSelection(const std::string& path) {
  std::error_code error;
  // A directory opens for reading but can never hold the samples.
  // A device or FIFO can never hold them either, and opening it may block.
  if (path.empty() || std::filesystem::is_directory(path, error) || isSpecialFile(path)) return 0;
  // A readable file is accepted as it stands; otherwise the path must pass the write probe.
  if (!canReadPlainFile(path) && !probePlainFileForWriting(path)) return 0;
  configuration_->setSampleFileName(path);
  return 1;
}

namespace {

// For each column of the reordered list, the column its factor had before (names are unique).
std::vector<int> previousColumns(const FactorList& before, const FactorList& after) {
  std::vector<int> columns;
  for (int j = 0; j < after.size(); ++j) {
    int previous = -1;
    // The scan stops at the first name match. A factor whose name is not in the old list gets -1.
    for (int i = 0; i < before.size() && previous < 0; ++i)
      if (before.getFactor(i)->getName() == after.getFactor(j)->getName()) previous = i;
    columns.push_back(previous);
  }
  return columns;
}

// Fixed rows hold one value per factor in list order: they follow their factors to the new order.
void reorderFixedRows(SamplingMethod* method, const std::vector<int>& previous) {
  auto* fixed = dynamic_cast<FixedSampling*>(method);
  const int n = static_cast<int>(previous.size());
  // The rows are left as they are when the design is not Fixed samples or its column count differs
  // from the list.
  if (fixed == nullptr || fixed->getFixedSamples().getColumnCount() != n) return;
  for (int column : previous)
    if (column < 0 || column >= n) return;
  std::vector<std::vector<double>> rows;
  for (int r = 0; r < fixed->getRowCount(); ++r) {
    std::unique_ptr<double[]> row = fixed->getRow(r);
    // All rows are read before any is cleared, so a failed read here also leaves the rows
    // untouched.
    if (!row) return;
    std::vector<double> moved(static_cast<size_t>(n));
    // Example: old order A,B,C and new order B,A,C give previous {1,0,2}, and row {1,2,3} becomes
    // {2,1,3}.
    for (int j = 0; j < n; ++j) moved[static_cast<size_t>(j)] = row[static_cast<size_t>(previous[j])];
    rows.push_back(std::move(moved));
  }
  fixed->clearRows();
  for (const std::vector<double>& row : rows) fixed->addRow(row.data());
}

}  // namespace

int PrepMainController::setting() {
  OutputSelectionController ordering(configuration_->getFactors(),
                                     configuration_->getSamples().getOrdering(), panel_.get());
  const int result = ordering.run();
  if (result == 1) {
    if (ordering.isChanged()) {
      // The old columns must be worked out before the list is replaced, because the old names are
      // needed for the match.
      const std::vector<int> previous =
          previousColumns(configuration_->getFactors(), ordering.getFactors());
      configuration_->getFactors() = ordering.getFactors();
      if (const SamplingMethod* method = configuration_->getMethod();
          method != nullptr && method->getMethodCode() == kFixedSampling) {
        // The installed design is only reachable as const, so a clone is reordered and installed
        // in its place.
        std::unique_ptr<SamplingMethod> moved = method->clone();
        reorderFixedRows(moved.get(), previous);
        configuration_->setSamplingMethod(moved.get());
      }
      // The design list's own Fixed samples entry is reordered too, so a later Specify installs
      // rows in the new order.
      reorderFixedRows(methods_->getMethod(kFixedSampling), previous);
    }
    // The ordering toggle is taken on every OK, whether or not a factor moved.
    configuration_->getSamples().setOrdering(ordering.selectedOrdering());
  }
  return result;
}

int PrepMainController::specify(const std::string& methodName) {
  const int i = methods_->indexOf(methodName);
  // An unknown name gives 0 without opening any dialog.
  const int result = i < 0 ? 0 : methods_->edit(i);
  if (result != 1) return result;
  SamplingMethod* method = methods_->getMethod(i);
  const FactorList& factors = configuration_->getFactors();
  // setFactorCount gets the whole list size, while the Fast design additionally gets only the
  // stochastic count.
  method->setFactorCount(factors.size());
  if (auto* fast = dynamic_cast<FastSampling*>(method))
    fast->setStochasticCount(factors.getFactorCount());
  configuration_->setSamplingMethod(method);
  return 1;
}

void PrepMainController::visualize() {
  // The overview reads the working copy's list in place, using the same factor controller factory
  // as the editors.
  VisInputFactorsController overview(&configuration_->getFactors(), panel_.get());
  overview.factorControllers = factorControllers;
  overview.run();
}

}  // namespace pyxtar
