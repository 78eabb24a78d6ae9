#include "prep/fixed_sampling.h"

#include <istream>
#include <ostream>

#include "prep/factor_list.h"

namespace pyxtar {

FixedSampling::FixedSampling() : SamplingMethod(kFixedSampling, kName) { executions_ = 0; }

FixedSampling::FixedSampling(const FixedSampling& other)
    : SamplingMethod(other), fixedSamples_(other.fixedSamples_) {
  name_ = kName;
}

FixedSampling& FixedSampling::operator=(const FixedSampling& other) {
  if (this == &other) return *this;
  assignCommonFields(other, kName);
  fixedSamples_ = other.fixedSamples_;
  return *this;
}

std::unique_ptr<SamplingMethod> FixedSampling::clone() const {
  return std::make_unique<FixedSampling>(*this);
}

int FixedSampling::setFactorCount(int n) {
  factorCount_ = n;
  if (fixedSamples_.getColumnCount() != n) {
    fixedSamples_.clear();
    if (n > 0) fixedSamples_.allocate(n);
  }
  return n;
}

int FixedSampling::addRow(const double* row) {
  if (!row || fixedSamples_.getColumnCount() <= 0) return 0;
  return fixedSamples_.appendLine(row);
}

void FixedSampling::clearRows() {
  fixedSamples_.clear();
  if (factorCount_ > 0) fixedSamples_.allocate(factorCount_);
}

std::unique_ptr<double[]> FixedSampling::getRow(int i) const {
  if (i < 0 || i >= fixedSamples_.getLineCount() || factorCount_ <= 0 ||
      fixedSamples_.getColumnCount() != factorCount_)
    return nullptr;
  auto row = std::make_unique<double[]>(static_cast<size_t>(factorCount_));
  if (!fixedSamples_.getLine(i, row.get())) return nullptr;
  return row;
}

int FixedSampling::checkFactors(const FactorList& factors) {
  if (fixedSamples_.getColumnCount() != factors.size()) {
    errorText_ = "The fixed samples have " + std::to_string(fixedSamples_.getColumnCount()) +
                 " values a row but the study has " + std::to_string(factors.size()) +
                 " factors: enter the samples again";
    return 0;
  }
  return 1;
}

float FixedSampling::generate(float, SampleValues& samples, FactorList& factors) {
  if (!checkFactors(factors)) return -1.0f;
  samples = fixedSamples_;
  if (samples.getLineCount() != fixedSamples_.getLineCount()) {
    errorText_ = samples.getErrorText();
    return -1.0f;
  }
  factorCount_ = factors.size();
  return progress_ = 50.0f;
}

void FixedSampling::write(std::ostream& out) const {
  writeCommonFields(out, false);
  fixedSamples_.write(out);
}

int FixedSampling::readRecord(std::istream& in) {
  methodCode_ = kFixedSampling;
  readCommonFields(in, false);
  if (!in.fail()) {
    fixedSamples_.clear();
    fixedSamples_.read(in);
  }
  if (in.fail()) {
    name_ = kName;
    executions_ = 0;
    factorCount_ = 0;
    progress_ = 0.0f;
    fixedSamples_.clear();
    return 0;
  }
  return 1;
}

}  // namespace pyxtar
