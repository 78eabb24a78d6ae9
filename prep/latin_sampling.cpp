#include "prep/latin_sampling.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "numerics/sorting.h"
#include "platform/text_lines.h"
#include "prep/factor_list.h"
#include "prep/sample_values.h"

namespace pyxtar {

LatinSampling::LatinSampling() : SamplingMethod(kLatinSampling, kName) {
  setSeed(1);
  executions_ = 1;
}

LatinSampling::LatinSampling(const LatinSampling& other) : SamplingMethod(other) {
  name_ = kName;
  setSeed(other.seed_);
}

LatinSampling& LatinSampling::operator=(const LatinSampling& other) {
  if (this == &other) return *this;
  name_ = kName;
  executions_ = other.executions_;
  factorCount_ = other.factorCount_;
  progress_ = other.progress_;
  setSeed(other.seed_);
  resetGeneration();
  progress_ = other.progress_;
  return *this;
}

std::unique_ptr<SamplingMethod> LatinSampling::clone() const {
  return std::make_unique<LatinSampling>(*this);
}

void LatinSampling::resetGeneration() {
  SamplingMethod::resetGeneration();
  phase_ = 0;
  rankCorrelation_.reset();
  steinReorder_.reset();
  dependenceGenerator_.reset();
  columnBuffer_.clear();
  parentBuffer_.clear();
  bufferedColumn_ = -1;
}

void LatinSampling::write(std::ostream& out) const { writeCommonFields(out, true); }

int LatinSampling::readRecord(std::istream& in) {
  methodCode_ = kLatinSampling;
  readCommonFields(in, true);
  if (in.fail()) {
    name_ = kName;
    executions_ = 0;
    factorCount_ = 0;
    progress_ = 0.0f;
    setSeed(1);
    return 0;
  }
  if (in.good()) skipLine(in);
  return 1;
}

int LatinSampling::checkFactors(const FactorList& factors) {
  if (factors.getCorrelationMethod() != kSteinSample) return 1;
  const SampleValues& stein = factors.getSteinSample();
  if (stein.getLineCount() < executions_) {
    errorText_ = "The Stein reference sample holds " + std::to_string(stein.getLineCount()) +
                 " samples: a Latin Hypercube of " + std::to_string(executions_) +
                 " samples cannot be reordered by it";
    return 0;
  }
  if (stein.getColumnCount() < factors.getFactorCount()) {
    errorText_ = "The Stein reference sample holds " + std::to_string(stein.getColumnCount()) +
                 " factors, fewer than the " + std::to_string(factors.getFactorCount()) +
                 " stochastic factors of the study";
    return 0;
  }
  return 1;
}

double LatinSampling::stratified(int row) {
  const double u = nextUniform();
  const double count = static_cast<float>(executions_);
  return u / count + row / count;
}

float LatinSampling::generate(float target, SampleValues& samples, FactorList& factors) {
  factorCount_ = factors.size();
  // A fresh dependence generator for every call.
  dependenceGenerator_ = std::make_unique<DependenceGenerator>();
  const int method = factors.getCorrelationMethod();
  float result;
  if (method == kImanConover || method == kSteinSample)
    result = generateRanked(target, samples, factors);
  else
    result = generatePaired(target, samples, factors);
  dependenceGenerator_.reset();
  return result;
}

float LatinSampling::generateRanked(float target, SampleValues& samples, FactorList& factors) {
  const int n = factorCount_;
  const int rows = executions_;
  if (n <= 0 || rows <= 0) return progress_ = 50.0f;
  const double total = static_cast<double>(rows) * n;
  while (phase_ == 0 && progress_ < target) {
    const int j = factorCounter_;
    const int i = rowCounter_;
    const int f = factors.getOrderedFactor(j);
    const bool create = j == 0;
    if (factors.isStochastic(f) == 1)
      storeValue(samples, n, i, f, stratified(i), create);
    else if (factors.isConstant(f) == 1)
      storeValue(samples, n, i, f, constantValue(factors, f), create);
    else if (create)
      storeValue(samples, n, i, f, 0.0, true);
    if (++rowCounter_ >= rows) {
      rowCounter_ = 0;
      ++factorCounter_;
    }
    progress_ = static_cast<float>((static_cast<double>(rows) * factorCounter_ + rowCounter_) / total *
                                   25.0);
    if (factorCounter_ >= n) {
      progress_ = 25.0f;
      phase_ = 2;
      factorCounter_ = rowCounter_ = 0;
    }
  }
  while (phase_ == 2 && progress_ < target) {
    const int j = factorCounter_;
    const int i = rowCounter_;
    if (j == 0 && i == 0 && !rankCorrelation_ && !steinReorder_) {
      if (factors.getCorrelationMethod() == kImanConover) {
        rankCorrelation_ = std::make_unique<RankCorrelation>(factors, rows);
        if (!rankCorrelation_->isValid()) {
          errorText_ = rankCorrelation_->getErrorText() + ": generation aborted";
          rankCorrelation_.reset();
          return -1.0f;
        }
      } else {
        if (!checkFactors(factors)) return -1.0f;
        steinReorder_ = std::make_unique<SteinReorder>(factors, rows, rows, 1);
        if (!steinReorder_->isValid()) {
          errorText_ = steinReorder_->getErrorText();
          steinReorder_.reset();
          return -1.0f;
        }
      }
    }
    if (factors.isStochastic(j) == 1) {
      if (i == 0) {
        columnBuffer_.resize(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) samples.getColumnElement(r, j, columnBuffer_[r]);
        std::sort(columnBuffer_.begin(), columnBuffer_.end());  // values only: any sort gives the same column
        stochasticIndex_ = factors.getStochasticIndex(j);
      }
      const int rank = rankCorrelation_ ? rankCorrelation_->getRank(stochasticIndex_, i)
                                        : steinReorder_->getRank(stochasticIndex_, i);
      samples.setColumnElement(i, j, columnBuffer_[rank]);
      ++rowCounter_;
    } else {
      rowCounter_ = rows;
    }
    if (rowCounter_ >= rows) {
      rowCounter_ = 0;
      ++factorCounter_;
    }
    progress_ = static_cast<float>(
        ((static_cast<double>(rows) * factorCounter_ + rowCounter_) / total + 1.0) * 25.0);
    if (factorCounter_ >= n) {
      progress_ = 50.0f;
      phase_ = 3;
    }
  }
  if (phase_ == 3) {
    rankCorrelation_.reset();
    steinReorder_.reset();
    columnBuffer_.clear();
    columnBuffer_.shrink_to_fit();
  }
  return progress_;
}

float LatinSampling::generatePaired(float target, SampleValues& samples, FactorList& factors) {
  const int n = factorCount_;
  const int rows = executions_;
  const int m = factors.getFactorCount();
  if (n <= 0 || rows <= 0) return progress_ = 50.0f;
  const bool tree = factors.getCorrelationMethod() == kDependenceTree;
  auto hasParent = [&](int f) { return tree && factors.getParentIndex(f) >= 0; };
  if (phase_ == 0 && m == 0) {
    // Nothing to stratify or pair: only constants and relations.
    phase_ = 2;
    progress_ = 45.0f;
    factorCounter_ = rowCounter_ = 0;
  }
  // Phase 0: the stratified values of the factors without a parent, 0 to 25.
  const double stochasticTotal = static_cast<double>(rows) * m;
  while (phase_ == 0 && progress_ < target) {
    const int j = factorCounter_;
    const int f = factors.getOrderedFactor(j);
    if (hasParent(f) && j != 0) {
      rowCounter_ = rows;
    } else {
      const int i = rowCounter_;
      storeValue(samples, n, i, f, stratified(i), j == 0);
      ++rowCounter_;
    }
    if (rowCounter_ >= rows) {
      rowCounter_ = 0;
      ++factorCounter_;
    }
    progress_ = static_cast<float>(
        (static_cast<double>(rows) * factorCounter_ + rowCounter_) / stochasticTotal * 25.0);
    if (factorCounter_ >= m) {
      progress_ = 25.0f;
      phase_ = 1;
      factorCounter_ = rowCounter_ = 0;
    }
  }
  // Phase 1: random pairing by 2N transpositions per column, 25 to 45.
  const int swaps = 2 * rows;
  while (phase_ == 1 && progress_ < target) {
    const int j = factorCounter_;
    const int f = factors.getOrderedFactor(j);
    if (hasParent(f)) {
      rowCounter_ = swaps;
    } else {
      if (bufferedColumn_ != f) {
        columnBuffer_.resize(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) samples.getColumnElement(r, f, columnBuffer_[r]);
        bufferedColumn_ = f;
      }
      int a = static_cast<int>(nextUniform() * rows);
      int b = static_cast<int>(nextUniform() * rows);
      if (a >= rows) a = rows - 1;
      if (b >= rows) b = rows - 1;
      std::swap(columnBuffer_[a], columnBuffer_[b]);
      ++rowCounter_;
    }
    if (rowCounter_ >= swaps) {
      if (bufferedColumn_ == f) {
        for (int r = 0; r < rows; ++r) samples.setColumnElement(r, f, columnBuffer_[r]);
        bufferedColumn_ = -1;
      }
      rowCounter_ = 0;
      ++factorCounter_;
    }
    progress_ = static_cast<float>(
        (rowCounter_ + static_cast<double>(swaps) * factorCounter_) / (2.0 * m * rows) * 20.0 + 25.0);
    if (factorCounter_ >= m) {
      progress_ = 45.0f;
      phase_ = 2;
      factorCounter_ = rowCounter_ = 0;
      columnBuffer_.clear();
      columnBuffer_.shrink_to_fit();
    }
  }
  // Phase 2: children drawn from their parents, constants, 45 to 50.
  const double total = static_cast<double>(rows) * n;
  while (phase_ == 2 && progress_ < target) {
    const int j = factorCounter_;
    const int i = rowCounter_;
    const int f = factors.getOrderedFactor(j);
    const bool create = m == 0 && j == 0;
    if (factors.isStochastic(f) == 1 && hasParent(f)) {
      if (i == 0) {
        const int parent = factors.getParentIndex(f);
        parentBuffer_.resize(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) samples.getColumnElement(r, parent, parentBuffer_[r]);
      }
      dependenceGenerator_->setCorrelation(factors.getNode(f)->value);
      storeValue(samples, n, i, f, dependenceGenerator_->draw(parentBuffer_[i]), false);
      ++rowCounter_;
    } else if (factors.isConstant(f) == 1) {
      storeValue(samples, n, i, f, constantValue(factors, f), create);
      ++rowCounter_;
    } else if (create) {
      storeValue(samples, n, i, f, 0.0, true);
      ++rowCounter_;
    } else {
      rowCounter_ = rows;
    }
    if (rowCounter_ >= rows) {
      rowCounter_ = 0;
      ++factorCounter_;
    }
    progress_ = static_cast<float>(
        (static_cast<double>(rows) * factorCounter_ + rowCounter_) / total * 5.0 + 45.0);
    if (factorCounter_ >= n) {
      progress_ = 50.0f;
      phase_ = 3;
      parentBuffer_.clear();
      parentBuffer_.shrink_to_fit();
    }
  }
  return progress_;
}

}  // namespace pyxtar
