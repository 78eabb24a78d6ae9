/*
 * Keeps a matrix of factor values typed or imported by the user and hands it out as the sample.
 * generate copies the matrix after checking its width against the factor list, then overwrites
 * each Constant column with the constant's current value. followFactors moves the typed columns by
 * factor name when the list changes and computes the Relation columns again, row by row.
 * setFactorCount and clearRows keep the matrix allocated with factorCount_ columns, which addRow
 * needs before it accepts a row.
 */
#include "prep/fixed_sampling.h"

#include <istream>
#include <ostream>

#include "prep/factor.h"
#include "prep/factor_beta.h"
#include "prep/factor_list.h"
#include "prep/relation_factor.h"

#include <vector>

namespace pyxtar {

FixedSampling::FixedSampling() : SamplingMethod(kFixedSampling, kName) { executions_ = 0; }

// The base copy brings over the shared fields; the name is then set to kName again.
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
  // The matrix is rebuilt only when the width changes, so rows of the same width survive, while
  // any change of width drops every row.
  if (fixedSamples_.getColumnCount() != n) {
    fixedSamples_.clear();
    if (n > 0) fixedSamples_.allocate(n);
  }
  return n;
}

int FixedSampling::addRow(const double* row) {
  // With no allocated columns (a factor count of 0 or never set) every row is refused with 0.
  if (!row || fixedSamples_.getColumnCount() <= 0) return 0;
  return fixedSamples_.appendLine(row);
}

void FixedSampling::clearRows() {
  fixedSamples_.clear();
  if (factorCount_ > 0) fixedSamples_.allocate(factorCount_);
}

std::unique_ptr<double[]> FixedSampling::getRow(int i) const {
  // A row is returned only while the matrix width equals factorCount_, so the buffer of
  // factorCount_ values is exactly filled by getLine.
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
  // A line count that differs after the assignment is taken as a failed copy, reported with the
  // copy's error text.
  if (samples.getLineCount() != fixedSamples_.getLineCount()) {
    errorText_ = samples.getErrorText();
    return -1.0f;
  }
  // The constants as they are now; the Relation columns are computed by the generation step.
  for (int i = 0; i < factors.size(); ++i) {
    // Only Constant columns are overwritten here; stochastic columns keep their typed values.
    if (factors.isConstant(i) != 1) continue;
    const double value = static_cast<const ConstantFactor*>(factors.getFactor(i))->getValue();
    for (int r = 0; r < samples.getLineCount(); ++r) {
      if (!samples.setElement(r, i, value)) {
        errorText_ = samples.getErrorText();
        return -1.0f;
      }
    }
  }
  factorCount_ = factors.size();
  return progress_ = 50.0f;
}

int FixedSampling::followFactors(const FactorList& before, const FactorList& after,
                                 std::string& message) {
  message.clear();
  const int n = after.size();
  const int rows = getRowCount();
  auto drop = [&](const std::string& reason) {
    message = reason;
    setFactorCount(n);
    clearRows();
    setExecutions(0);
    return 0;
  };
  // With no rows nothing can be lost: only the width follows the new list and the answer is 1.
  if (rows == 0) {
    setFactorCount(n);
    clearRows();
    return 1;
  }
  // drop resets width, rows and executions to 0, so the method never keeps rows of the wrong
  // width.
  if (fixedSamples_.getColumnCount() != before.size())
    return drop("The fixed samples were typed for another list of factors: they are dropped, "
                "enter them again");
  // For each factor of the new list, the column of its typed values (by name), -1 for none.
  std::vector<int> sources(static_cast<size_t>(n), -1);
  for (int j = 0; j < n; ++j) {
    const std::string& name = after.getFactor(j)->getName();
    for (int i = 0; i < before.size(); ++i)
      if (before.getFactor(i)->getName() == name) sources[static_cast<size_t>(j)] = i;
    const int source = sources[static_cast<size_t>(j)];
    if (after.isStochastic(j) == 1 && (source < 0 || before.isStochastic(source) != 1))
      return drop("The fixed samples hold no values for factor " + name +
                  ": they are dropped, enter them again");
  }
  std::vector<std::string> names;
  for (const Factor* factor : after.getFactors()) names.push_back(factor->getName());
  std::vector<std::vector<double>> moved;
  std::vector<double> old(static_cast<size_t>(before.size()));
  for (int r = 0; r < rows; ++r) {
    if (!fixedSamples_.getLine(r, old.data()))
      return drop("The fixed samples cannot be read back: they are dropped, enter them again");
    std::vector<double> row(static_cast<size_t>(n), 0.0);
    for (int j = 0; j < n; ++j) {
      // Factors that are neither Constant nor stochastic start at 0 and are filled below if they
      // are Relations.
      if (after.isConstant(j) == 1)
        row[static_cast<size_t>(j)] = static_cast<const ConstantFactor*>(after.getFactor(j))->getValue();
      else if (after.isStochastic(j) == 1)
        row[static_cast<size_t>(j)] = old[static_cast<size_t>(sources[static_cast<size_t>(j)])];
    }
    // Relations are computed only after every constant and stochastic value of the row is set; a
    // Relation that reads a later Relation column still sees 0 there.
    for (int j = 0; j < n; ++j) {
      if (after.isRelation(j) != 1) continue;
      // A Relation that cannot be computed keeps 0: the generation says why.
      double value = 0.0;
      if (static_cast<RelationFactor*>(after.getFactor(j))->evaluate(names, row, value))
        row[static_cast<size_t>(j)] = value;
    }
    moved.push_back(std::move(row));
  }
  // Every row is moved before clearRows, because clearRows wipes the matrix being read.
  setFactorCount(n);
  clearRows();
  for (const std::vector<double>& row : moved) addRow(row.data());
  return 1;
}

void FixedSampling::write(std::ostream& out) const {
  writeCommonFields(out, false);
  fixedSamples_.write(out);
}

int FixedSampling::readRecord(std::istream& in) {
  methodCode_ = kFixedSampling;
  readCommonFields(in, false);
  // The matrix is read only when the common fields were read without failure.
  if (!in.fail()) {
    fixedSamples_.clear();
    fixedSamples_.read(in);
  }
  // Any failure, in the common fields or the matrix, leaves an empty method with 0 executions and
  // answers 0.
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
