#pragma once
// Beta and triangular factors (bounded, not truncated), the constant factor (never sampled) and
// the dummy factor (a column of an imported sample file, without a distribution).

#include "prep/factor.h"

namespace pyxtar {

// Beta(alfa, beta) stretched onto [a, b].
class BetaFactor : public ContinuousFactor {
 public:
  BetaFactor();
  BetaFactor(const BetaFactor& other);

  int getTypeId() const override { return kBetaFactor; }
  void write(std::ostream& out) const override;
  // Refuses (fail state, factor unchanged) shapes <= 0 and a >= b.
  void read(std::istream& in) override;
  std::unique_ptr<Factor> clone() const override { return std::make_unique<BetaFactor>(*this); }

  double getMean() const override;
  double getStandardDeviation() const override;
  // -1 when the parameters are invalid.
  double cumulative(double x) const override;
  double density(double x) const override;

  // The parameters are checked together by hasValidParameters (the editor sets them one at a
  // time); each setter refuses only a value that is not a finite number ("Alfa must be a finite
  // number", ...), which no file could hold. The derived range and beta function follow every
  // change.
  int setAlfa(double value);
  int setBeta(double value);
  int setA(double value);
  int setB(double value);
  int setParameters(double alfa, double beta, double a, double b);
  double getAlfa() const { return alfa_; }
  double getBeta() const { return beta_; }
  double getA() const { return a_; }
  double getB() const { return b_; }
  double getRange() const { return range_; }
  double getBetaFunction() const { return betaFunction_; }
  bool hasValidParameters() const;

 private:
  void updateDerived();

  double alfa_ = 2;
  double beta_ = 2;
  double a_ = 0;
  double b_ = 1;
  double range_ = 1;
  double betaFunction_ = 1.0 / 6.0;
};

// Triangular distribution on [a, b] with mode c; a < c < b.
class TriangularFactor : public ContinuousFactor {
 public:
  TriangularFactor();
  TriangularFactor(const TriangularFactor& other);

  int getTypeId() const override { return kTriangularFactor; }
  // The parameter line holds a, c, b in this order.
  void write(std::ostream& out) const override;
  // Refuses values that are not a < c < b: error text set, fail state set, factor unchanged.
  void read(std::istream& in) override;
  std::unique_ptr<Factor> clone() const override { return std::make_unique<TriangularFactor>(*this); }

  double getMean() const override;
  double getStandardDeviation() const override;
  // -1 when the parameters are invalid.
  double cumulative(double x) const override;
  double density(double x) const override;

  // Stores the three values when a < c < b (all finite) and recomputes the derived fields; otherwise sets the
  // error text "Wrong values assigned to the distribution definition interval: check alfa beta
  // and gamma" and returns 0.
  int setParameters(double a, double c, double b);
  double getA() const { return a_; }
  double getB() const { return b_; }
  double getC() const { return c_; }
  double getCumulativeAtMode() const { return cumulativeAtMode_; }
  double getPeakHeight() const { return peakHeight_; }
  bool hasValidParameters() const { return a_ < c_ && c_ < b_; }

 private:
  void updateDerived();

  double a_ = 0;
  double b_ = 2;
  double c_ = 1;
  double cumulativeAtMode_ = 0.5;
  double peakHeight_ = 1;
};

class ConstantFactor : public Factor {
 public:
  ConstantFactor();
  ConstantFactor(const ConstantFactor& other);

  int getTypeId() const override { return kConstantFactor; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  std::unique_ptr<Factor> clone() const override { return std::make_unique<ConstantFactor>(*this); }

  // Refuses a value that is not a finite number with "Value must be a finite number".
  int setValue(double value);
  double getValue() const { return value_; }

 private:
  double value_ = 1;
};

// Answers every numeric question with 0; its table is "built" without points.
class DummyFactor : public ContinuousFactor {
 public:
  DummyFactor();
  DummyFactor(const DummyFactor& other) = default;

  int getTypeId() const override { return kDummyFactor; }
  void write(std::ostream& out) const override;
  // Takes the whole name line as the name, without the name rules.
  void read(std::istream& in) override;
  std::unique_ptr<Factor> clone() const override { return std::make_unique<DummyFactor>(*this); }

  int buildCumulativeTable() override { return 1; }
  double getMean() const override { return 0; }
  double getStandardDeviation() const override { return 0; }
  double cumulative(double) const override { return 0; }
  double inverseCumulative(double) const override { return 0; }
  double density(double) const override { return 0; }
};

}  // namespace pyxtar
