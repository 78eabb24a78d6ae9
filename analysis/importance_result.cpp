/*
 * Computes a variance-based importance measure for each factor and output from a replicated Latin
 * hypercube sample. For each stochastic factor, the design's replicate index lists split the runs
 * into m levels of r replicates. The spread of an output's level means, less the part expected
 * from sampling alone, is divided by the output's variance. compute collects the design from the
 * study's sampling method and passes it to computeFromDesign, which checks the lists and the
 * number of output lines before reading any output. Each factor holds one value per output, at
 * position j of its values, and read and write go through the shared factor-entry block.
 */
#include "analysis/importance_result.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "analysis/output_columns.h"
#include "numerics/moments.h"
#include "prep/prep_configuration.h"
#include "prep/rep_latin_sampling.h"
#include "prep/sample_values.h"

namespace pyxtar {

ImportanceResult::ImportanceResult() { kind_ = kImportanceResultKind; }

ImportanceResult::~ImportanceResult() = default;

void ImportanceResult::clear() { clearEntries(); }

std::unique_ptr<SaResult> ImportanceResult::clone() const { return std::make_unique<ImportanceResult>(*this); }

int ImportanceResult::compute(PrepConfiguration* prep, SampleValues* outputs) {
  clear();
  if (prep == nullptr || outputs == nullptr) return fail("There is no sample or no output to analyse.");
  const auto* method = dynamic_cast<const RepLatinSampling*>(prep->getMethod());
  if (method == nullptr) return fail("The sample was not made by the replicated Latin hypercube design");
  ReplicatedLatinDesign design;
  design.runCount = method->getExecutions();
  design.baseSize = method->getBaseDesignSize();
  design.replications = method->getReplications();
  design.choice = method->getChoice();
  const ReplicateIndex& table = method->getReplicateIndexTable();
  // The table is copied only when its dimensions match the design. Otherwise replicateIndex stays
  // empty, and computeFromDesign fails at the first stochastic factor.
  if (!table.empty() && table.getValues() == design.baseSize && table.getReplicates() == design.replications) {
    design.replicateIndex.resize(static_cast<std::size_t>(table.getFactors()));
    for (int f = 0; f < table.getFactors(); ++f) {
      std::vector<int>& runs = design.replicateIndex[static_cast<std::size_t>(f)];
      for (int q = 0; q < table.getValues(); ++q) {
        const int* rows = table.get(f, q);
        // A missing level stops the copy, which leaves the factor's list shorter than m * r, so
        // the length check below rejects it.
        if (rows == nullptr) break;
        // The r run numbers of level q are appended in level order, so level l occupies positions
        // l * r .. l * r + r - 1 of the flat list.
        runs.insert(runs.end(), rows, rows + table.getReplicates());
      }
    }
  }
  std::vector<std::string> names;
  std::vector<int> types;
  describeFactors(prep->getFactors(), names, types);
  return computeFromDesign(names, types, design, *outputs);
}

int ImportanceResult::computeFromDesign(const std::vector<std::string>& factorNames,
                                        const std::vector<int>& factorTypes,
                                        const ReplicatedLatinDesign& design, const SampleValues& outputs) {
  clear();
  errorText_ = "No errors";
  if (factorNames.size() != factorTypes.size()) return fail("Factor names and types do not match");
  const int factors = static_cast<int>(factorNames.size());
  const int outputsCount = outputs.getColumnCount();
  setFactorCount(factors);
  setOutputCount(outputsCount);
  for (int i = 0; i < factors; ++i) {
    SaFactorEntry entry;
    entry.name = factorNames[static_cast<std::size_t>(i)];
    entry.factorType = factorTypes[static_cast<std::size_t>(i)];
    entry.values.assign(static_cast<std::size_t>(outputsCount) * kValuesPerOutput, 0.0);
    entries_.push_back(std::move(entry));
  }
  // This path leaves computed_ unset, so getValues answers 0 for every output.
  if (design.choice != 0) return 1;  // nothing generated: the entries stay without values

  const int n = design.runCount;
  const int m = design.baseSize;
  const int r = design.replications;
  if (n < 1 || m < 1 || r < 1) return fail("The replicated Latin hypercube design holds no runs");
  const std::size_t listLength = static_cast<std::size_t>(m) * static_cast<std::size_t>(r);
  for (int i = 0; i < factors; ++i) {
    if (factorTypes[static_cast<std::size_t>(i)] != kStochasticEntry) continue;
    const std::string& name = factorNames[static_cast<std::size_t>(i)];
    if (static_cast<std::size_t>(i) >= design.replicateIndex.size() ||
        design.replicateIndex[static_cast<std::size_t>(i)].size() < listLength) {
      return fail("The design holds no replicate index lists for " + name + ": generate the sample again");
    }
    // Every run is checked before any output is read, so the loop below can index y by these
    // numbers without further tests.
    for (std::size_t k = 0; k < listLength; ++k) {
      const int run = design.replicateIndex[static_cast<std::size_t>(i)][k];
      if (run < 0 || run >= n) {
        return fail("Invalid replicate index list of " + name + ": run " + std::to_string(run + 1) +
                    " outside the " + std::to_string(n) + " runs");
      }
    }
  }
  if (outputs.getLineCount() < n) return fail(shortOutputsText(outputs.getLineCount(), n));

  std::vector<double> y, group(static_cast<std::size_t>(r));
  std::string error;
  for (int j = 0; j < outputsCount; ++j) {
    if (!readOutputColumn(outputs, j, n, y, error)) return fail(error);
    // The deviations from the mean at the output's own scale: the level means and the mean are
    // those of numbers below 1, the digits of outputs far from 0 with a narrow spread are kept,
    // and the squares neither overflow nor vanish whatever the magnitude of the output.
    int exponent = 0;
    // The deviations overwrite y in place. Every level mean and the overall mean are then taken at
    // the same scale 2^-exponent, and that scale cancels in the ratio to vy.
    if (!deviationsFromMean(y.data(), y.size(), y.data(), exponent)) {
      // The same value in every run: no variance to explain, no measure of it is a number.
      for (SaFactorEntry& entry : entries_) {
        // The value for output j sits at index j, the same place getValues reads.
        if (entry.factorType == kStochasticEntry) entry.values[static_cast<std::size_t>(j)] = kIndexNotAvailable;
      }
      continue;
    }
    const CentralMoments output = momentsOf(y.data(), y.size());
    const double mean = output.mean();
    const double vy = output.variance(n);
    for (int i = 0; i < factors; ++i) {
      SaFactorEntry& entry = entries_[static_cast<std::size_t>(i)];
      double value = 0.0;
      if (entry.factorType == kStochasticEntry) {
        const std::vector<int>& runs = design.replicateIndex[static_cast<std::size_t>(i)];
        double between = 0.0, within = 0.0;
        for (int l = 0; l < m; ++l) {
          // The level's outputs: their mean, and their squared deviations from it.
          const int* list = runs.data() + static_cast<std::size_t>(l) * r;
          // The level's r outputs are gathered into the group buffer, which is reused for every
          // level and factor.
          for (int q = 0; q < r; ++q) group[static_cast<std::size_t>(q)] = y[static_cast<std::size_t>(list[q])];
          const CentralMoments level = momentsOf(group.data(), group.size());
          const double levelMean = level.mean();
          between += (levelMean - mean) * (levelMean - mean);
          // With the argument 1.0 this adds the level's squared deviations from its own mean, as
          // the comment above says.
          within += level.variance(1.0);
        }
        between /= m;
        // within / (r * r * m) averages, over the m levels, each level's sum of squares divided by
        // r twice: the sampling variance of a mean of r values, which is subtracted from the
        // spread of the means. For example, with m = 2, r = 2 and level outputs {1, 3} and {-1,
        // -3}, the mean is 0, between = (4 + 4) / 2 = 4, within = 2 + 2 = 4, and the numerator is
        // 4 - 4 / 8 = 3.5.
        value = (between - within / (static_cast<double>(r) * r * m)) / vy;
      }
      entry.values[static_cast<std::size_t>(j)] = value;
    }
  }
  computed_ = 1;
  return 1;
}

int ImportanceResult::getValues(int output, double* out) const {
  if (output < 0 || output >= outputCount_ || !computed_) return 0;
  // Nothing is written to out when there are no factors, but the call still succeeds.
  if (factorCount_ < 1) return 1;
  const int n = std::min(factorCount_, getEntryCount());
  for (int i = 0; i < n; ++i) {
    const std::vector<double>& v = entries_[static_cast<std::size_t>(i)].values;
    // An entry too short for the output answers 0 instead of reading past its values.
    out[i] = static_cast<std::size_t>(output) < v.size() ? v[static_cast<std::size_t>(output)] : 0.0;
  }
  return 1;
}

std::string ImportanceResult::getMissingReason(int output) const {
  return constantOutputReason(*this, output, [](const SaFactorEntry&) { return kValuesPerOutput; });
}

void ImportanceResult::write(std::ostream& out) const { writeFactorEntriesBlock(out); }

void ImportanceResult::read(std::istream& in) { readFactorEntriesBlock(in, kValuesPerOutput); }

}  // namespace pyxtar
