#pragma once
// Exponential, Gamma and Weibull factors: support from the location b on, so only the right end of
// the sampled probability range is truncated (the left truncation is 0).

#include "prep/factor.h"

namespace pyxtar {

class ExponentialFactor : public TruncatedFactor {
 public:
  ExponentialFactor();
  ExponentialFactor(const ExponentialFactor& other);

  int getTypeId() const override { return kExponentialFactor; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  std::unique_ptr<Factor> clone() const override { return std::make_unique<ExponentialFactor>(*this); }

  double getMean() const override;
  double getStandardDeviation() const override;
  double cumulative(double x) const override;
  double density(double x) const override;

  int setLambda(double value);  // "Lambda must be > 0"
  int setB(double value);       // "b must be >= 0"
  // 0 < v < 1, else "Truncation must be between 0 and 1".
  int setRightTruncation(double value) override;
  double getLambda() const { return lambda_; }
  double getB() const { return b_; }

 private:
  double lambda_ = 1;
  double b_ = 0;
};

class GammaFactor : public TruncatedFactor {
 public:
  GammaFactor();
  GammaFactor(const GammaFactor& other);

  int getTypeId() const override { return kGammaFactor; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  std::unique_ptr<Factor> clone() const override { return std::make_unique<GammaFactor>(*this); }

  double getMean() const override;
  double getStandardDeviation() const override;
  double cumulative(double x) const override;
  double density(double x) const override;

  int setR(double value);       // "r must be > 0"
  int setLambda(double value);  // "Lambda must be >= 0" (refuses 0 all the same)
  int setB(double value);       // "b must be >= 0"
  int setRightTruncation(double value) override;
  double getR() const { return r_; }
  double getLambda() const { return lambda_; }
  double getB() const { return b_; }
  double getGammaOfR() const { return gammaOfR_; }

 private:
  void refreshGammaOfR();

  double r_ = 1;
  double lambda_ = 1;
  double b_ = 0;
  double gammaOfR_ = 1;
};

class WeibullFactor : public TruncatedFactor {
 public:
  WeibullFactor();
  WeibullFactor(const WeibullFactor& other);

  int getTypeId() const override { return kWeibullFactor; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  std::unique_ptr<Factor> clone() const override { return std::make_unique<WeibullFactor>(*this); }

  double getMean() const override;
  double getStandardDeviation() const override;
  double cumulative(double x) const override;
  double density(double x) const override;

  int setBeta(double value);  // shape, "Beta must be > 0"
  int setN(double value);     // scale, "n must be > 0"
  int setB(double value);     // location, "b must be >= 0"
  // A right truncation must lie above the left one (0) and below 1, else "Right truncation cannot
  // be less than left truncation or greater than 0.999" (0 would make every sample equal b).
  int setRightTruncation(double value) override;
  double getBeta() const { return beta_; }
  double getN() const { return n_; }
  double getB() const { return b_; }

 private:
  double beta_ = 1;
  double n_ = 1;
  double b_ = 0;
};

}  // namespace pyxtar
