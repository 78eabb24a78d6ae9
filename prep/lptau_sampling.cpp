/*
 * Appends one design line per LP-tau point, starting at point 1 and resuming at rowCounter_, until
 * the progress target or all executions are reached. Progress runs from 0 to 50, and -1 reports an
 * error with errorText_ set.
 */
#include "prep/lptau_sampling.h"

#include <istream>
#include <ostream>
#include <string>

#include "platform/text_lines.h"
#include "prep/factor_list.h"
#include "prep/lptau.h"
#include "prep/sample_values.h"

namespace pyxtar {

LpTauSampling::LpTauSampling() : SamplingMethod(kLpTauSampling, kName) { executions_ = 0; }

LpTauSampling::LpTauSampling(const LpTauSampling& other) : SamplingMethod(other) {
  name_ = kName;
}

LpTauSampling& LpTauSampling::operator=(const LpTauSampling& other) {
  if (this == &other) return *this;
  assignCommonFields(other, kName);
  return *this;
}

std::unique_ptr<SamplingMethod> LpTauSampling::clone() const {
  return std::make_unique<LpTauSampling>(*this);
}

float LpTauSampling::generate(float target, SampleValues& samples, FactorList& factors) {
  const int n = factors.size();
  const int m = factors.getFactorCount();
  factorCount_ = m;
  // The generation order is built on demand, before the loop reads it through getOrderedFactor.
  if (!factors.hasGenerationOrder()) factors.buildGenerationOrder();
  const int rows = executions_;
  while (rowCounter_ < rows && progress_ < target) {
    // Point 0 (the origin) is skipped.
    if (!lpTauPoint(rowCounter_ + 1, m, point_)) {
      errorText_ = "Sample number " + std::to_string(rowCounter_ + 1) + ": generation failed";
      return -1.0f;
    }
    // The row is cleared to 0 each time, so factors that are neither stochastic nor constant hold
    // 0.
    row_.assign(static_cast<size_t>(n), 0.0);
    int q = 0;
    for (int k = 0; k < n; ++k) {
      const int f = factors.getOrderedFactor(k);
      if (factors.isStochastic(f) == 1)
        row_[f] = point_[q++];
      else if (factors.isConstant(f) == 1)
        row_[f] = constantValue(factors, f);
    }
    if (!samples.appendLine(row_.data())) {
      errorText_ = samples.getErrorText();
      return -1.0f;
    }
    ++rowCounter_;
    // For example, 50 of 200 rows gives 12.5 before unfinishedProgress.
    progress_ = unfinishedProgress(static_cast<double>(rowCounter_) / rows * 50.0);
  }
  // This is also reached with zero executions, so an empty design reports 50.
  if (rowCounter_ >= rows) progress_ = 50.0f;
  return progress_;
}

void LpTauSampling::write(std::ostream& out) const { writeCommonFields(out, false); }

int LpTauSampling::readRecord(std::istream& in) {
  methodCode_ = kLpTauSampling;
  readCommonFields(in, false);
  if (in.fail()) {
    name_ = kName;
    executions_ = 0;
    factorCount_ = 0;
    progress_ = 0.0f;
    return 0;
  }
  if (in.good()) skipLine(in);
  return 1;
}

}  // namespace pyxtar
