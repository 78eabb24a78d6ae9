#pragma once
// Factors defined by a list of weighted records: piecewise uniform (Uniform), piecewise uniform in
// the logarithm (LogUniform) and weighted values (Discrete, which uses the left bound as value).
// Record line in the factor file: left, TAB, right, TAB, weight.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "prep/factor.h"

namespace pyxtar {

class Interval {
 public:
  Interval() = default;
  Interval(double left, double right, double weight) : left_(left), right_(right), weight_(weight) {}
  // Copies the bounds and the weight; the copy's error text is empty.
  Interval(const Interval& other) : left_(other.left_), right_(other.right_), weight_(other.weight_) {}
  Interval& operator=(const Interval&) = default;
  virtual ~Interval() = default;
  virtual std::unique_ptr<Interval> clone() const { return std::make_unique<Interval>(*this); }

  // l >= r (or a bound that is not finite) is refused with "left bound >= of right bound".
  virtual int setBounds(double left, double right);
  // Refuses a weight that is not a finite number with "Weight must be a finite number".
  int setWeight(double weight);
  // All three values finite: a record that a file can hold.
  bool isFinite() const;
  void setErrorText(std::string_view text) { errorText_ = text; }
  double getLeft() const { return left_; }
  double getRight() const { return right_; }
  double getWeight() const { return weight_; }
  const std::string& getErrorText() const { return errorText_; }

 protected:
  double left_ = 0;
  double right_ = 1;
  double weight_ = 1;
  std::string errorText_;
};

class LogInterval : public Interval {
 public:
  LogInterval();
  LogInterval(const LogInterval& other) = default;
  std::unique_ptr<Interval> clone() const override { return std::make_unique<LogInterval>(*this); }
  // Also refuses l <= 0 with "left bound < 0".
  int setBounds(double left, double right) override;
};

// Reads left, right and weight without checks; writes the record line.
std::istream& operator>>(std::istream& in, Interval& record);
std::ostream& operator<<(std::ostream& out, const Interval& record);

class UniformFactor : public ContinuousFactor {
 public:
  static constexpr int kMaxRecords = 10001;

  UniformFactor();
  // Copies the records as they stand.
  UniformFactor(const UniformFactor& other);

  int getTypeId() const override { return kUniformFactor; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  std::unique_ptr<Factor> clone() const override { return std::make_unique<UniformFactor>(*this); }

  double getMean() const override;
  double getStandardDeviation() const override;
  // -1 when a record has no width (or, log-uniform, a bound <= 0).
  double cumulative(double x) const override;
  double density(double x) const override;
  // The inversion with the walk of the records inlined.
  void inverseCumulatives(double* values, int count) const override;

  // Appends a copy of the record; refused with "Too much intervals stored" or "Interval to insert
  // overloads previous intervals stored".
  int addInterval(const Interval& record);
  // 1 when the weights add up to 1 (within 1e-13), else "Sum of weights not equal to 1".
  int checkWeights();
  const Interval* getInterval(int i) const;
  Interval* getInterval(int i);
  int getIntervalCount() const { return static_cast<int>(intervals_.size()); }
  void clearIntervals() { intervals_.clear(); }
  void removeInterval(int i);

 protected:
  virtual bool hasValidRecords() const;
  // The walk of `cumulative` without the check of the records (done when the table is built).
  double tableCumulative(double x) const override;

  std::vector<std::unique_ptr<Interval>> intervals_;
};

class LogUniformFactor : public UniformFactor {
 public:
  LogUniformFactor();
  LogUniformFactor(const LogUniformFactor& other) = default;

  int getTypeId() const override { return kLogUniformFactor; }
  std::unique_ptr<Factor> clone() const override { return std::make_unique<LogUniformFactor>(*this); }

  double getMean() const override;
  double getStandardDeviation() const override;
  double cumulative(double x) const override;
  double density(double x) const override;
  void inverseCumulatives(double* values, int count) const override;

 protected:
  bool hasValidRecords() const override;
  double tableCumulative(double x) const override;
};

class DiscreteFactor : public ContinuousFactor {
 public:
  static constexpr int kMaxRecords = 10001;

  DiscreteFactor();
  DiscreteFactor(const DiscreteFactor& other);

  int getTypeId() const override { return kDiscreteFactor; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  std::unique_ptr<Factor> clone() const override { return std::make_unique<DiscreteFactor>(*this); }

  double getMean() const override;
  double getStandardDeviation() const override;
  // The distribution function: the weight of the points at or below x, whatever their order.
  double cumulative(double x) const override;
  double density(double x) const override;
  // The points taken in increasing order of value: the value of the first point whose running
  // weight sum exceeds p; the last value when none does.
  virtual double discreteInverseCumulative(double p) const;
  // discreteInverseCumulative of every value, the points ordered once.
  void inverseCumulatives(double* values, int count) const override;

  // One point in increasing order of value, with the weight of the points up to it.
  struct Step {
    double value;
    double sum;
  };

  // Refused with "Too much intervals stored" or "The new point already exists".
  int addPoint(const Interval& record);
  int checkWeights();
  const Interval* getPoint(int i) const;
  Interval* getPoint(int i);
  int getPointCount() const { return static_cast<int>(points_.size()); }
  void clearPoints() { points_.clear(); }
  void removePoint(int i);

 private:
  // The points sorted by value (equal values in stored order), with their running weight sums.
  std::vector<Step> ascendingSteps() const;

  std::vector<std::unique_ptr<Interval>> points_;
};

}  // namespace pyxtar
