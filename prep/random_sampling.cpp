/*
 * Fills the method's half of the generation progress (0 to 50) with uniform values and constants,
 * resuming where the last call stopped: phase_, factorCounter_ and rowCounter_ keep the place
 * between calls to generate with rising targets. Under Iman-Conover, uniforms are written first (0
 * to 25), then each stochastic column is reordered by ranks (25 to 50). Under any other method a
 * single pass writes the columns in generation order, drawing dependence-tree children from their
 * parent's finished column. Helper objects and buffers are freed once 50 is reached.
 */
#include "prep/random_sampling.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "numerics/sorting.h"
#include "platform/text_lines.h"
#include "prep/factor_list.h"
#include "prep/sample_values.h"

namespace pyxtar {

// A new method starts from seed 1 with one execution.
RandomSampling::RandomSampling() : SamplingMethod(kRandomSampling, kName) {
  setSeed(1);
  executions_ = 1;
}

// The dependence generator, rank correlation and buffers of a running generation are not taken
// over; the copy starts with none.
RandomSampling::RandomSampling(const RandomSampling& other) : SamplingMethod(other) {
  name_ = kName;
  setSeed(other.seed_);
}

RandomSampling& RandomSampling::operator=(const RandomSampling& other) {
  if (this == &other) return *this;
  assignCommonFields(other, kName);
  setSeed(other.seed_);
  // Helpers left from an earlier generation are dropped, so none survives with the new settings.
  dependenceGenerator_.reset();
  rankCorrelation_.reset();
  columnBuffer_.clear();
  parentBuffer_.clear();
  return *this;
}

std::unique_ptr<SamplingMethod> RandomSampling::clone() const {
  return std::make_unique<RandomSampling>(*this);
}

void RandomSampling::resetGeneration() {
  SamplingMethod::resetGeneration();
  dependenceGenerator_.reset();
  rankCorrelation_.reset();
  columnBuffer_.clear();
  parentBuffer_.clear();
  // Back to phase 0, so the next rank-correlated generation starts with the uniforms.
  phase_ = 0;
}

void RandomSampling::write(std::ostream& out) const { writeCommonFields(out, true); }

int RandomSampling::readRecord(std::istream& in) {
  methodCode_ = kRandomSampling;
  readCommonFields(in, true);
  // A failed read leaves a blank method (no executions, no factors, seed 1) and returns 0.
  if (in.fail()) {
    name_ = kName;
    executions_ = 0;
    factorCount_ = 0;
    progress_ = 0.0f;
    setSeed(1);
    return 0;
  }
  // The rest of the line is skipped only on a good stream, so the end of the file does not become
  // a failure.
  if (in.good()) skipLine(in);
  return 1;
}

float RandomSampling::generate(float target, SampleValues& samples, FactorList& factors) {
  factorCount_ = factors.size();
  // Only Iman-Conover takes the two-phase path; every other method, dependence tree included,
  // takes the single pass.
  const bool ranked = factors.getCorrelationMethod() == kImanConover;
  return ranked ? generateRankCorrelated(target, samples, factors)
                : generateIndependent(target, samples, factors);
}

float RandomSampling::generateIndependent(float target, SampleValues& samples,
                                          FactorList& factors) {
  const int n = factorCount_;
  const int rows = executions_;
  // With no factors or no rows there is nothing to draw, so the design is done at once.
  if (n <= 0 || rows <= 0) return progress_ = 50.0f;
  const bool tree = factors.getCorrelationMethod() == kDependenceTree;
  // Created only at the very start; resumed calls reuse it.
  if (factorCounter_ == 0 && rowCounter_ == 0 && !dependenceGenerator_)
    dependenceGenerator_ = std::make_unique<DependenceGenerator>();
  const double total = static_cast<double>(rows) * n;
  while (factorCounter_ < n && progress_ < target) {
    const int j = factorCounter_;
    const int f = factors.getOrderedFactor(j);
    // The first factor in generation order creates each row; later columns are written into rows
    // that exist.
    const bool create = j == 0;
    const bool stochastic = factors.isStochastic(f) == 1;
    const bool constant = factors.isConstant(f) == 1;
    const int parent = stochastic && tree ? factors.getParentIndex(f) : -1;
    const double constantEntry = constant ? constantValue(factors, f) : 0.0;
    // Loaded only at row 0, so a call resuming mid-column keeps the buffer it filled before.
    if (parent >= 0 && rowCounter_ == 0) {
      // The parent's column was completed earlier in the generation order.
      parentBuffer_.resize(static_cast<size_t>(rows));
      for (int r = 0; r < rows; ++r) samples.getColumnElement(r, parent, parentBuffer_[r]);
    }
    const double done = static_cast<double>(rows) * j;
    int i = rowCounter_;
    for (; i < rows && progress_ < target; ++i) {
      if (stochastic) {
        double value;
        if (parent >= 0) {
          dependenceGenerator_->setCorrelation(factors.getNode(f)->value);
          value = dependenceGenerator_->draw(parentBuffer_[i]);
        } else {
          value = nextUniform();
        }
        storeValue(samples, n, i, f, value, create);
      } else if (constant || create) {
        storeValue(samples, n, i, f, constantEntry, create);
      }
      // With rows = 4 and n = 2, row i = 1 of ordered column j = 1 gives (4 + 2) / 8 * 50 = 37.5.
      progress_ = unfinishedProgress((done + i + 1) / total * 50.0);
    }
    // Keeps the place when the target is reached in the middle of a column.
    rowCounter_ = i;
    if (rowCounter_ >= rows) {
      rowCounter_ = 0;
      ++factorCounter_;
    }
  }
  if (factorCounter_ >= n) {
    progress_ = 50.0f;
    dependenceGenerator_.reset();
    parentBuffer_.clear();
    parentBuffer_.shrink_to_fit();
  }
  return progress_;
}

float RandomSampling::generateRankCorrelated(float target, SampleValues& samples,
                                             FactorList& factors) {
  const int n = factorCount_;
  const int rows = executions_;
  if (n <= 0 || rows <= 0) return progress_ = 50.0f;
  const double total = static_cast<double>(rows) * n;
  // Phase 0: independent uniforms, 0 to 25.
  while (phase_ == 0 && progress_ < target) {
    const int j = factorCounter_;
    const int i = rowCounter_;
    const int f = factors.getOrderedFactor(j);
    const bool create = j == 0;
    if (factors.isStochastic(f) == 1)
      storeValue(samples, n, i, f, nextUniform(), create);
    else if (factors.isConstant(f) == 1)
      storeValue(samples, n, i, f, constantValue(factors, f), create);
    else if (create)
      storeValue(samples, n, i, f, 0.0, true);
    if (++rowCounter_ >= rows) {
      rowCounter_ = 0;
      ++factorCounter_;
    }
    // With rows = 4 and n = 2, after factor 0 and row 2 of factor 1: (4 + 2) / 8 * 25 = 18.75.
    progress_ = unfinishedProgress((static_cast<double>(rows) * factorCounter_ + rowCounter_) / total *
                                   25.0);
    if (factorCounter_ >= n) {
      progress_ = 25.0f;
      phase_ = 1;
      factorCounter_ = rowCounter_ = 0;
    }
  }
  // Phase 1: reorder each stochastic column by the ranks, factors in list order, 25 to 50.
  while (phase_ == 1 && progress_ < target) {
    const int j = factorCounter_;
    const int i = rowCounter_;
    // The rank table is built once, at the start of phase 1; an invalid one ends the generation
    // with -1.
    if (j == 0 && i == 0 && !rankCorrelation_) {
      rankCorrelation_ = std::make_unique<RankCorrelation>(factors, rows);
      if (!rankCorrelation_->isValid()) {
        errorText_ = rankCorrelation_->getErrorText() + ": generation aborted";
        rankCorrelation_.reset();
        return -1.0f;
      }
    }
    // Here j indexes the factor list directly, not the generation order.
    if (factors.isStochastic(j) == 1) {
      if (i == 0) {
        columnBuffer_.resize(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) samples.getColumnElement(r, j, columnBuffer_[r]);
        std::sort(columnBuffer_.begin(), columnBuffer_.end());  // values only: any sort gives the same column
        stochasticIndex_ = factors.getStochasticIndex(j);
      }
      // Row i takes the value whose rank the table gives, so the column keeps its values and only
      // their order changes.
      samples.setColumnElement(i, j, columnBuffer_[rankCorrelation_->getRank(stochasticIndex_, i)]);
      ++rowCounter_;
    } else {
      rowCounter_ = rows;  // nothing to reorder in this column
    }
    if (rowCounter_ >= rows) {
      rowCounter_ = 0;
      ++factorCounter_;
    }
    progress_ = unfinishedProgress(
        ((static_cast<double>(rows) * factorCounter_ + rowCounter_) / total + 1.0) * 25.0);
    if (factorCounter_ >= n) {
      progress_ = 50.0f;
      phase_ = 2;
    }
  }
  if (phase_ == 2) {
    // Freed once the design is complete.
    rankCorrelation_.reset();
    columnBuffer_.clear();
    columnBuffer_.shrink_to_fit();
  }
  return progress_;
}

}  // namespace pyxtar
