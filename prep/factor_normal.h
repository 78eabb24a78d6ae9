#pragma once
// Normal and log-normal factors. Both sample from the probability range [left, right] of their
// truncations; `cumulative` and `density` are those of the untruncated distribution.

#include "prep/factor.h"

namespace pyxtar {

class NormalFactor : public TruncatedFactor {
 public:
  NormalFactor();
  NormalFactor(const NormalFactor& other);

  int getTypeId() const override { return kNormalFactor; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  std::unique_ptr<Factor> clone() const override { return std::make_unique<NormalFactor>(*this); }

  double getMean() const override { return mean_; }
  double getStandardDeviation() const override { return standardDeviation_; }
  double cumulative(double x) const override;
  double density(double x) const override;

  // Refuses a mean that is not a finite number with "Mean must be a finite number".
  int setMean(double value);
  double getMeanParameter() const { return mean_; }
  double getStandardDeviationParameter() const { return standardDeviation_; }
  // Refuses v < 0 (and a value that is not finite) with "Standard deviation must be >= 0".
  int setStandardDeviation(double value);
  // Checks left < right, right < 1 and left > 0, in this order.
  int setTruncations(double left, double right);

 protected:
  double mean_ = 0;
  double standardDeviation_ = 1;
};

// mean and standardDeviation are those of the natural logarithm of the factor.
class LogNormalFactor : public NormalFactor {
 public:
  LogNormalFactor();
  LogNormalFactor(const LogNormalFactor& other) = default;

  int getTypeId() const override { return kLogNormalFactor; }
  std::unique_ptr<Factor> clone() const override { return std::make_unique<LogNormalFactor>(*this); }

  double getMean() const override;
  double getStandardDeviation() const override;
  double cumulative(double x) const override;
  double density(double x) const override;
};

}  // namespace pyxtar
