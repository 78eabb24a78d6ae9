/*
 * Reads one output's sensitivity measures from the study's post-processor result, which counts
 * only when it is a StandardResult; otherwise the getters give an empty list, an empty text, 0 or
 * -1000. Values, ranks and significance flags share one fetch that picks a block of the result by
 * part and kind. forecastBars orders the index values by magnitude and keeps the stochastic
 * factors. Names come from the post-processor selection and the preparation's factor list, so the
 * controller reads the study live each time.
 */
#include "gui/spop/single_output.h"

#include "analysis/spop_configuration.h"
#include "analysis/standard_result.h"
#include "gui/framework/panel.h"
#include "gui/spop/sa_controller.h"
#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/prep_configuration.h"
#include "study/configuration.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pyxtar {

SingleOutputSaController::SingleOutputSaController(Configuration& study, int output, QWidget* owner)
    : configuration(&study), outputIndex(output), owner_(owner) {}

SingleOutputSaController::~SingleOutputSaController() { panel.reset(); }

// Null both when the post-processor holds no result and when it holds a result of another kind.
StandardResult* SingleOutputSaController::result() const {
  return dynamic_cast<StandardResult*>(configuration->getSpop().getResult());
}

std::vector<double> SingleOutputSaController::values(int kind, int part) const {
  const StandardResult* r = result();
  if (!r || kind < 0 || kind >= StandardResult::kMeasures) return {};
  // The buffer is as long as the largest count either side knows, and at least 1, so getValues has
  // room even when the result and the factor list disagree; entries past what the result writes
  // stay 0.
  const int n = std::max({r->getEntryCount(), r->getFactorCount(), factorCount(), 1});
  std::vector<double> out(static_cast<std::size_t>(n), 0.0);
  // Parts are blocks of kMeasures columns: the ranks of kind k are column kMeasures + k, its flags
  // column 2 kMeasures + k.
  if (!r->getValues(outputIndex, part * StandardResult::kMeasures + kind, out.data())) return {};
  return out;
}

std::vector<double> SingleOutputSaController::getIndexes(int kind) const { return values(kind, 0); }
std::vector<double> SingleOutputSaController::getRanks(int kind) const { return values(kind, 1); }
std::vector<double> SingleOutputSaController::getSignificanceFlags(int kind) const { return values(kind, 2); }

std::string SingleOutputSaController::getMissingReason(int kind, int i) const {
  const StandardResult* r = result();
  return r && kind >= 0 && kind < StandardResult::kMeasures ? r->getMissingReason(outputIndex, kind, i) : std::string();
}

std::string SingleOutputSaController::getIndexKindName(int kind) { return SaController::getIndexKindName(kind); }

double SingleOutputSaController::getDetermination() const {
  double raw = 0, ranks = 0;
  // Both values are fetched together; 0 stands for a refused call as well as for no result.
  return result() && result()->getDetermination(outputIndex, &raw, &ranks) ? raw : 0.0;
}
double SingleOutputSaController::getRankDetermination() const {
  double raw = 0, ranks = 0;
  return result() && result()->getDetermination(outputIndex, &raw, &ranks) ? ranks : 0.0;
}
double SingleOutputSaController::getAdjustedDetermination() const {
  double raw = 0, ranks = 0;
  return result() && result()->getAdjustedDetermination(outputIndex, &raw, &ranks) ? raw : 0.0;
}
double SingleOutputSaController::getRankAdjustedDetermination() const {
  double raw = 0, ranks = 0;
  return result() && result()->getAdjustedDetermination(outputIndex, &raw, &ranks) ? ranks : 0.0;
}

std::string SingleOutputSaController::outputName() const {
  const auto& selection = configuration->getSpop().getSelection();
  return outputIndex >= 0 && outputIndex < static_cast<int>(selection.size())
             ? selection[static_cast<std::size_t>(outputIndex)]
             : std::string();
}

int SingleOutputSaController::factorCount() const { return configuration->getPrep().getFactors().size(); }

std::string SingleOutputSaController::factorName(int i) const {
  const FactorList& factors = configuration->getPrep().getFactors();
  return i >= 0 && i < factors.size() ? factors.getFactor(i)->getName() : std::string();
}

int SingleOutputSaController::factorType(int i) const {
  const StandardResult* r = result();
  return r ? r->getEntryType(i) : -1000;
}

std::vector<ForecastBar> SingleOutputSaController::forecastBars(int kind) const {
  const std::vector<double> v = getIndexes(kind);
  if (v.empty()) return {};
  const int n = factorCount();
  // A measure that could not be computed (NaN), or that is no finite number in the bars' single
  // precision (a damaged file), has no magnitude: it gets no bar.
  std::vector<int> order;
  for (int f = 0; f < n && f < static_cast<int>(v.size()); ++f)
    if (std::fabs(v[static_cast<std::size_t>(f)]) <= std::numeric_limits<float>::max()) order.push_back(f);
  // Ascending magnitude, and stable, so equal magnitudes keep factor order; values -0.5 and 0.2
  // for factors 0 and 1 give the order 1, 0.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return std::fabs(v[static_cast<std::size_t>(a)]) < std::fabs(v[static_cast<std::size_t>(b)]);
  });
  std::vector<ForecastBar> bars;
  // Even when no factor qualifies, the list holds the two framing bars.
  bars.push_back({0.0f, ""});
  for (int f : order) {
    const double value = v[static_cast<std::size_t>(f)];
    // Only factors of type 3 get a bar; the filter runs after sorting, so other factors just drop
    // out of the order.
    if (factorType(f) != 3) continue;
    bars.push_back({static_cast<float>(value), factorName(f)});
  }
  bars.push_back({0.0f, ""});
  return bars;
}

// run and runForecast: with the windows (sa_single_panel.cpp).

}  // namespace pyxtar
