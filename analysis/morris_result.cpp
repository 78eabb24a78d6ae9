/*
 * Turns a Morris design and the outputs of its runs into mu and sigma per factor and output.
 * compute takes the levels, trajectories, run count and moved-factor list from the study's
 * MorrisSampling method and passes them, with the factor names and types, to computeFromDesign.
 * That method checks the list against the runs and the stochastic factors and creates one entry
 * per factor with two values per output. It then reads one output column at a time, fills an
 * effects matrix (rows are stochastic factors, columns are trajectories) and reduces each row to
 * mu and sigma. getMu and getSigma read the values back through getValue.
 */
#include "analysis/morris_result.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

#include "analysis/output_columns.h"
#include "numerics/moments.h"
#include "prep/morris_sampling.h"
#include "prep/prep_configuration.h"
#include "prep/sample_values.h"

namespace pyxtar {

MorrisResult::MorrisResult() { kind_ = kMorrisResultKind; }

MorrisResult::~MorrisResult() = default;

void MorrisResult::clear() { clearEntries(); }

std::unique_ptr<SaResult> MorrisResult::clone() const { return std::make_unique<MorrisResult>(*this); }

// Integer division floors p / 2 before dividing by p: p = 4 gives 2 / 4 = 0.5 and p = 5 gives 2 /
// 5 = 0.4. Below 2 levels the step is 0, which computeFromDesign rejects.
double MorrisResult::stepSize(int levels) {
  if (levels < 2) return 0.0;
  return static_cast<double>(levels / 2) / static_cast<double>(levels);
}

// If the method has no elementary-effects list, movedFactors stays empty, and computeFromDesign
// reports a design that must be generated again.
int MorrisResult::compute(PrepConfiguration* prep, SampleValues* outputs) {
  clear();
  if (prep == nullptr || outputs == nullptr) return fail("There is no sample or no output to analyse.");
  const auto* method = dynamic_cast<const MorrisSampling*>(prep->getMethod());
  if (method == nullptr) return fail("The sample was not made by the Morris design");
  MorrisDesign design;
  design.levels = method->getLevels();
  design.trajectories = method->getTrajectories();
  design.runCount = method->getExecutions();
  if (const std::vector<int>* list = method->getElementaryEffects()) design.movedFactors = *list;
  std::vector<std::string> names;
  std::vector<int> types;
  describeFactors(prep->getFactors(), names, types);
  return computeFromDesign(names, types, design, *outputs);
}

int MorrisResult::computeFromDesign(const std::vector<std::string>& factorNames,
                                    const std::vector<int>& factorTypes, const MorrisDesign& design,
                                    const SampleValues& outputs) {
  clear();
  errorText_ = "No errors";
  if (factorNames.size() != factorTypes.size()) return fail("Factor names and types do not match");
  const int factors = static_cast<int>(factorNames.size());
  const int outputsCount = outputs.getColumnCount();
  setFactorCount(factors);
  setOutputCount(outputsCount);

  int stochastic = 0;
  // Only stochastic factors get effects rows, and the design's factor numbers count them in list
  // order, skipping constant and relation factors.
  for (int t : factorTypes) stochastic += t == kStochasticEntry ? 1 : 0;

  // The moved-factor list must describe trajectories of these factors.
  const int runs = design.runCount;
  const int r = design.trajectories;
  const double delta = stepSize(design.levels);
  if (design.levels < 2) return fail("Num level must be at least 2");
  if (r < 1) return fail("Num trajectories must be a positive value");
  if (design.movedFactors.empty() || runs < 1) {
    return fail("The Morris design holds no elementary effects: generate the sample again");
  }
  if (static_cast<int>(design.movedFactors.size()) != runs) {
    return fail("The elementary effects list holds " + std::to_string(design.movedFactors.size()) +
                " runs instead of " + std::to_string(runs));
  }
  // Each trajectory must open with a negative marker; a move at run 0 would need the output of a
  // run before it.
  if (design.movedFactors[0] >= 0) {
    return fail("Invalid elementary effects list: the first run does not start a trajectory");
  }
  // Fewer than r starts is accepted, and only those trajectories become columns; more than r is
  // rejected. Each non-negative entry must name a stochastic row.
  int starts = 0;
  for (int t = 0; t < runs; ++t) {
    const int f = design.movedFactors[static_cast<std::size_t>(t)];
    if (f < 0) {
      if (++starts > r) {
        return fail("Invalid elementary effects list: more than " + std::to_string(r) + " trajectories");
      }
    } else if (f >= stochastic) {
      return fail("Invalid elementary effects list: run " + std::to_string(t + 1) + " moves factor " +
                  std::to_string(f + 1) + " of " + std::to_string(stochastic));
    }
  }
  if (outputs.getLineCount() < runs) return fail(shortOutputsText(outputs.getLineCount(), runs));

  for (int i = 0; i < factors; ++i) {
    SaFactorEntry entry;
    entry.name = factorNames[static_cast<std::size_t>(i)];
    entry.factorType = factorTypes[static_cast<std::size_t>(i)];
    // Constant and relation factors keep zeros for both values; only stochastic entries are
    // overwritten below.
    entry.values.assign(static_cast<std::size_t>(outputsCount) * kValuesPerOutput, 0.0);
    entries_.push_back(std::move(entry));
  }

  // Effects of one output: one row per stochastic factor, one column per trajectory that the list
  // starts (all r of them for a generated design). A row with an effect past the largest double
  // (outputs near it: |y_t - y_(t-1)| / step reaches 6 times it) takes its effects from the outputs
  // times 2^-3 and its mean and spread are scaled back: what fits in a double comes out as that
  // number.
  constexpr int kScaleExponent = 3;
  const std::size_t columns = static_cast<std::size_t>(starts);
  std::vector<double> effects(static_cast<std::size_t>(stochastic) * columns);
  std::vector<char> scaled(static_cast<std::size_t>(stochastic));
  std::vector<double> y;
  std::string error;
  // The first pass computes every effect unscaled and flags each row that got an infinite effect.
  // The second pass revisits only flagged rows and recomputes all of their effects from outputs
  // multiplied by 2^-3 before subtracting. Unflagged rows keep their first-pass effects.
  auto fillEffects = [&](bool scaledRows) {
    const double scale = scaledRows ? std::ldexp(1.0, -kScaleExponent) : 1.0;
    std::size_t c = 0;
    for (int t = 0; t < runs; ++t) {
      const int f = design.movedFactors[static_cast<std::size_t>(t)];
      if (f < 0) {
        // Run 0 opens column 0, and each later start moves to the next column; moves in between
        // write into the current column.
        c = t == 0 ? 0 : c + 1;
        continue;
      }
      const std::size_t row = static_cast<std::size_t>(f);
      if (scaledRows && !scaled[row]) continue;
      const double change =
          y[static_cast<std::size_t>(t)] * scale - y[static_cast<std::size_t>(t - 1)] * scale;
      const double effect = std::fabs(change / delta);
      effects[row * columns + c] = effect;
      if (!std::isfinite(effect)) scaled[row] = 1;
    }
  };
  for (int j = 0; j < outputsCount; ++j) {
    if (!readOutputColumn(outputs, j, runs, y, error)) return fail(error);
    std::fill(effects.begin(), effects.end(), 0.0);
    std::fill(scaled.begin(), scaled.end(), 0);
    fillEffects(false);
    if (std::find(scaled.begin(), scaled.end(), 1) != scaled.end()) fillEffects(true);
    const double n = static_cast<double>(columns);
    int p = 0;
    for (SaFactorEntry& entry : entries_) {
      double mu = 0.0, sigma = 0.0;
      if (entry.factorType == kStochasticEntry) {
        // The mean of the effects and their spread about it (divisor r - 1), from the deviations:
        // effects far larger than their spread keep it.
        const CentralMoments moments = momentsOf(effects.data() + static_cast<std::size_t>(p) * columns, columns);
        const int exponent = scaled[static_cast<std::size_t>(p)] ? kScaleExponent : 0;
        // A flagged row's moments come from effects 2^-3 too small, so an exponent of 3 restores
        // mu and sigma.
        mu = std::ldexp(std::fabs(moments.mean()), exponent);
        // With one trajectory the divisor n - 1 would be 0, so sigma stays 0.
        if (columns > 1) sigma = std::ldexp(moments.standardDeviation(n - 1.0), exponent);
        // p advances only on stochastic entries, so it stays aligned with the effects rows.
        ++p;
      }
      entry.values[static_cast<std::size_t>(j) * kValuesPerOutput] = mu;
      entry.values[static_cast<std::size_t>(j) * kValuesPerOutput + 1] = sigma;
    }
  }
  computed_ = 1;
  return 1;
}

// index 0 reads mu and 1 reads sigma. Positions past the entry count are left unwritten, and a
// value missing from an entry is written as 0.
int MorrisResult::getValue(int output, int index, double* out) const {
  if (output < 0 || output >= outputCount_ || !computed_) return 0;
  if (factorCount_ < 1) return 1;
  const int n = std::min(factorCount_, getEntryCount());
  for (int i = 0; i < n; ++i) {
    const std::vector<double>& v = entries_[static_cast<std::size_t>(i)].values;
    const std::size_t at = static_cast<std::size_t>(output) * kValuesPerOutput + static_cast<std::size_t>(index);
    out[i] = at < v.size() ? v[at] : 0.0;
  }
  return 1;
}

void MorrisResult::write(std::ostream& out) const { writeFactorEntriesBlock(out); }

void MorrisResult::read(std::istream& in) { readFactorEntriesBlock(in, kValuesPerOutput); }

}  // namespace pyxtar
