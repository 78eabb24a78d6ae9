/*
 * Implements factors built from weighted records: piecewise uniform, piecewise log-uniform and
 * discrete, each owning its records as Interval copies. The uniform and log-uniform walks go
 * through the records in stored order. They add the full weight of each record below x and a share
 * of the first record that reaches x. Their inverse runs a numeric inversion over that walk, gated
 * on the factor's table having its full size. The discrete factor uses each record's left bound as
 * a point value, and its inverse sorts a copy of the points once into running weight sums. Reading
 * parses into a local list and changes the factor only after the whole record parsed.
 */
#include "prep/factor_uniform.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <numbers>
#include <ostream>

namespace pyxtar {

namespace {

using Records = std::vector<std::unique_ptr<Interval>>;

// Copies through the virtual clone, so a LogInterval stays a LogInterval in a copied factor.
Records copyRecords(const Records& from) {
  Records to;
  to.reserve(from.size());
  for (const auto& record : from) to.push_back(record->clone());
  return to;
}

// The count line starts with a TAB, and each record then writes its own line through operator<<.
void writeRecords(std::ostream& out, const Records& records) {
  out << '\t' << records.size() << '\n';
  for (const auto& record : records) out << *record;
}

// Reads flag, count and the records; the records are taken as they stand. Fails on a count
// below 1 or a missing number.
bool readRecords(std::istream& in, std::int32_t& flag, Records& records) {
  long count = 0;
  if (!(in >> flag >> count)) return false;
  if (count < 1) {
    in.setstate(std::ios_base::failbit);
    return false;
  }
  for (long i = 0; i < count; ++i) {
    auto record = std::make_unique<Interval>();
    // A short or malformed record line stops the read; records already pushed stay in the caller's
    // local list and are dropped with it.
    if (!(in >> *record)) return false;
    records.push_back(std::move(record));
  }
  return true;
}

// inverseCumulative for each value, with the class's own walk as the cumulative.
template <typename Cumulative>
void invertAll(const std::vector<CumulativePoint>& table, double* values, int count, const Cumulative& invert) {
  for (int i = 0; i < count; ++i) {
    double p = values[i];
    // A table that does not hold kTablePoints points makes every value 0, without calling the
    // inversion.
    if (table.size() != ContinuousFactor::kTablePoints) {
      values[i] = 0;
      continue;
    }
    // Clamps p into [0, 1] before inverting: -0.2 becomes 0 and 1.5 becomes 1.
    if (!(p >= 0)) p = 0;  // also NaN
    if (p > 1) p = 1;
    values[i] = invert(p);
  }
}

int sumIsOne(const Records& records, std::string& errorText) {
  double sum = 0;
  for (const auto& record : records) sum += record->getWeight();
  // The tolerance is absolute: weights 0.5 and 0.5 pass, while a sum off by 1e-12 fails and leaves
  // the message in errorText.
  if (std::fabs(sum - 1) < 1e-13) return 1;
  errorText = "Sum of weights not equal to 1";
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- records

int Interval::setWeight(double weight) {
  // On refusal the old weight stays.
  if (!std::isfinite(weight)) {
    errorText_ = "Weight must be a finite number";
    return 0;
  }
  weight_ = weight;
  return 1;
}

bool Interval::isFinite() const {
  return std::isfinite(left_) && std::isfinite(right_) && std::isfinite(weight_);
}

int Interval::setBounds(double left, double right) {
  // The negated test also refuses a NaN bound, which fails every comparison; on refusal both
  // bounds stay unchanged.
  if (!(left < right && std::isfinite(left) && std::isfinite(right))) {
    errorText_ = "left bound >= of right bound";
    return 0;
  }
  left_ = left;
  right_ = right;
  return 1;
}

// The default record [1, e] with weight 1, whose logarithm spans exactly one unit.
LogInterval::LogInterval() : Interval(1, std::numbers::e, 1) {}

int LogInterval::setBounds(double left, double right) {
  // The negated test also refuses NaN; the order and finiteness checks are left to
  // Interval::setBounds.
  if (!(left > 0)) {
    errorText_ = "left bound < 0";
    return 0;
  }
  return Interval::setBounds(left, right);
}

std::istream& operator>>(std::istream& in, Interval& record) {
  double left = 0, right = 0, weight = 0;
  if (in >> left >> right >> weight) {
    // Stored as they stand, without the bound checks.
    record = Interval(left, right, weight);
  }
  return in;
}

std::ostream& operator<<(std::ostream& out, const Interval& record) {
  return out << record.getLeft() << '\t' << record.getRight() << '\t' << record.getWeight() << '\n';
}

// ---------------------------------------------------------------- Uniform

UniformFactor::UniformFactor() {
  typeName_ = "Uniform";
  name_ = "nonameUnif";
  // One record [0, 1] of weight 1, so a new factor already has valid records and weights summing
  // to 1.
  intervals_.push_back(std::make_unique<Interval>(0, 1, 1));
}

UniformFactor::UniformFactor(const UniformFactor& other)
    : ContinuousFactor(other), intervals_(copyRecords(other.intervals_)) {}

void UniformFactor::write(std::ostream& out) const {
  writeHead(out);
  writeRecords(out, intervals_);
}

void UniformFactor::read(std::istream& in) {
  std::string name, note;
  // If any part fails, nothing changes: name, note and flag are set only after all records parsed,
  // and then the records are replaced as a whole.
  if (!readNameAndNote(in, name, note)) return;
  std::int32_t flag = 0;
  Records records;
  if (!readRecords(in, flag, records)) return;
  setIdentity(name, note, flag);
  intervals_ = std::move(records);
}

bool UniformFactor::hasValidRecords() const {
  for (const auto& r : intervals_) {
    // Any record with left >= right makes the list invalid, and so does an empty list; cumulative
    // then gives -1.
    if (!(r->getLeft() < r->getRight())) return false;
  }
  return !intervals_.empty();
}

double UniformFactor::getMean() const {
  double mean = 0;
  // Each record adds its weight times its midpoint: [0, 1] with weight 0.5 and [2, 4] with weight
  // 0.5 give 0.25 + 1.5 = 1.75.
  for (const auto& r : intervals_) mean += r->getWeight() * (r->getLeft() + r->getRight()) / 2;
  return mean;
}

double UniformFactor::getStandardDeviation() const {
  // The moments about the mean: far from 0 the raw second moment and the squared mean agree in
  // every digit and their difference would be lost.
  const double mean = getMean();
  double variance = 0;
  for (const auto& r : intervals_) {
    const double l = r->getLeft() - mean, h = r->getRight() - mean;
    // For a uniform on [l, h] with bounds shifted by the mean, the second moment is (h² + hl + l²)
    // / 3; the single record [0, 1] gives l = -0.5, h = 0.5, variance 1/12 and deviation about
    // 0.2887.
    variance += r->getWeight() * (h * h + h * l + l * l) / 3;
  }
  return std::sqrt(variance);
}

double UniformFactor::cumulative(double x) const {
  if (!hasValidRecords()) return -1;
  return tableCumulative(x);
}

double UniformFactor::tableCumulative(double x) const {
  double sum = 0;
  for (const auto& r : intervals_) {
    // With [0, 1] at weight 0.5 and [2, 4] at weight 0.5, x = 3 gives 0.5 + 0.5 * 1/2 = 0.75; x =
    // 1.5 stops at the second record and gives 0.5.
    if (r->getRight() < x) {
      sum += r->getWeight();
      continue;
    }
    if (r->getLeft() <= x) sum += r->getWeight() * (x - r->getLeft()) / (r->getRight() - r->getLeft());
    break;
  }
  return sum;
}

void UniformFactor::inverseCumulatives(double* values, int count) const {
  invertAll(table_, values, count, [this](double p) {
    // The qualified call always runs this class's walk, without the record check that cumulative
    // repeats on each call.
    return invertInSegmentWith([this](double x) { return UniformFactor::tableCumulative(x); }, p, 1e-11, 1002, true);
  });
}

double UniformFactor::density(double x) const {
  // The first record whose right bound reaches x decides, so x on a shared bound takes the lower
  // record's density; x in a gap or past the last record gives 0.
  for (const auto& r : intervals_) {
    if (r->getLeft() > x) return 0;
    if (x <= r->getRight()) {
      return r->getRight() > r->getLeft() ? r->getWeight() / (r->getRight() - r->getLeft()) : 0;
    }
  }
  return 0;
}

int UniformFactor::addInterval(const Interval& record) {
  // Refused once 10001 records are stored, which matches kMaxRecords.
  if (intervals_.size() > 10000) {
    errorText_ = "Too much intervals stored";
    return 0;
  }
  if (!record.isFinite()) {
    errorText_ = "Interval bounds and weight must be finite numbers";
    return 0;
  }
  // A new record must start at or after the last right bound, which keeps the increasing order the
  // walks rely on; touching bounds are allowed.
  if (!intervals_.empty() && record.getLeft() < intervals_.back()->getRight()) {
    errorText_ = "Interval to insert overloads previous intervals stored";
    return 0;
  }
  intervals_.push_back(record.clone());
  return 1;
}

int UniformFactor::checkWeights() { return sumIsOne(intervals_, errorText_); }

const Interval* UniformFactor::getInterval(int i) const {
  return i >= 0 && i < getIntervalCount() ? intervals_[static_cast<std::size_t>(i)].get() : nullptr;
}

Interval* UniformFactor::getInterval(int i) {
  return i >= 0 && i < getIntervalCount() ? intervals_[static_cast<std::size_t>(i)].get() : nullptr;
}

void UniformFactor::removeInterval(int i) {
  if (i >= 0 && i < getIntervalCount()) intervals_.erase(intervals_.begin() + i);
}

// ---------------------------------------------------------------- LogUniform

LogUniformFactor::LogUniformFactor() {
  typeName_ = "LogUniform";
  name_ = "nonameLogUnif";
  // Replaces the [0, 1] record that the base constructor stored.
  intervals_.clear();
  intervals_.push_back(std::make_unique<LogInterval>());
}

bool LogUniformFactor::hasValidRecords() const {
  for (const auto& r : intervals_) {
    if (!(r->getLeft() > 0 && r->getLeft() < r->getRight())) return false;
  }
  return !intervals_.empty();
}

double LogUniformFactor::getMean() const {
  double mean = 0;
  for (const auto& r : intervals_) {
    const double l = r->getLeft(), h = r->getRight();
    // The mean of a log-uniform on [l, h] is (h - l) / ln(h / l); the default record [1, e] gives
    // e - 1, about 1.718.
    mean += r->getWeight() * (h - l) / (std::log(h) - std::log(l));
  }
  return mean;
}

double LogUniformFactor::getStandardDeviation() const {
  double e2 = 0;
  for (const auto& r : intervals_) {
    const double l = r->getLeft(), h = r->getRight();
    e2 += r->getWeight() * (h * h - l * l) / (2 * (std::log(h) - std::log(l)));
  }
  const double mean = getMean();
  return std::sqrt(e2 - mean * mean);
}

double LogUniformFactor::cumulative(double x) const {
  if (!hasValidRecords()) return -1;
  return tableCumulative(x);
}

double LogUniformFactor::tableCumulative(double x) const {
  double sum = 0;
  for (const auto& r : intervals_) {
    if (r->getRight() < x) {
      sum += r->getWeight();
      continue;
    }
    if (r->getLeft() <= x) {
      // The share is linear in ln x: x = e^0.5 inside [1, e] adds half the record's weight.
      sum += r->getWeight() * (std::log(x) - std::log(r->getLeft())) /
             (std::log(r->getRight()) - std::log(r->getLeft()));
    }
    break;
  }
  return sum;
}

void LogUniformFactor::inverseCumulatives(double* values, int count) const {
  invertAll(table_, values, count, [this](double p) {
    return invertInSegmentWith([this](double x) { return LogUniformFactor::tableCumulative(x); }, p, 1e-11, 1002,
                               true);
  });
}

double LogUniformFactor::density(double x) const {
  for (const auto& r : intervals_) {
    if (r->getLeft() > x) return 0;
    if (x <= r->getRight()) {
      const double l = r->getLeft(), h = r->getRight();
      // Within the record the density is w / (x ln(h / l)); a non-positive x or bound gives 0.
      return l > 0 && h > l && x > 0 ? r->getWeight() / (x * (std::log(h) - std::log(l))) : 0;
    }
  }
  return 0;
}

// ---------------------------------------------------------------- Discrete

DiscreteFactor::DiscreteFactor() {
  typeName_ = "Discrete";
  name_ = "nonameDisc";
  // Values 0 and 1 at weight 0.5 each; only left bounds serve as values, and right bounds are only
  // written out with the record.
  points_.push_back(std::make_unique<Interval>(0, 1, 0.5));
  points_.push_back(std::make_unique<Interval>(1, 2, 0.5));
}

DiscreteFactor::DiscreteFactor(const DiscreteFactor& other)
    : ContinuousFactor(other), points_(copyRecords(other.points_)) {}

void DiscreteFactor::write(std::ostream& out) const {
  writeHead(out);
  writeRecords(out, points_);
}

void DiscreteFactor::read(std::istream& in) {
  std::string name, note;
  if (!readNameAndNote(in, name, note)) return;
  std::int32_t flag = 0;
  Records records;
  if (!readRecords(in, flag, records)) return;
  setIdentity(name, note, flag);
  points_ = std::move(records);
}

double DiscreteFactor::getMean() const {
  double mean = 0;
  for (const auto& p : points_) mean += p->getWeight() * p->getLeft();
  return mean;
}

double DiscreteFactor::getStandardDeviation() const {
  double e2 = 0;
  // E[x²] minus the squared mean: the default points give 0.5 - 0.25 and a deviation of 0.5.
  for (const auto& p : points_) e2 += p->getWeight() * p->getLeft() * p->getLeft();
  const double mean = getMean();
  return std::sqrt(e2 - mean * mean);
}

// The rows stay as the user typed them; the distribution function and its inversion take the
// values in increasing order.
double DiscreteFactor::cumulative(double x) const {
  double sum = 0;
  for (const auto& p : points_) {
    if (p->getLeft() <= x) sum += p->getWeight();
  }
  return sum;
}

double DiscreteFactor::density(double x) const {
  for (const auto& p : points_) {
    // Exact equality; the result is the first matching point's mass, not a density.
    if (p->getLeft() == x) return p->getWeight();
  }
  return 0;
}

std::vector<DiscreteFactor::Step> DiscreteFactor::ascendingSteps() const {
  std::vector<Step> steps;
  steps.reserve(points_.size());
  for (const auto& p : points_) steps.push_back({p->getLeft(), p->getWeight()});
  // Points 3 (0.2), 1 (0.5) and 2 (0.3) become 1, 2, 3 with running sums 0.5, 0.8, 1.0; sum holds
  // each weight until this loop accumulates it.
  std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.value < b.value; });
  double acc = 0;
  for (Step& step : steps) step.sum = acc += step.sum;
  return steps;
}

namespace {

// The value of the first step whose running weight sum exceeds p; the last value when none does.
double inverseOfSteps(const std::vector<DiscreteFactor::Step>& steps, bool increasing, double p) {
  std::size_t i = 0;
  if (increasing) {
    // upper_bound finds the first sum strictly above p. With sums 0.5, 0.8, 1.0 over values 1, 2,
    // 3, p = 0.5 gives 2, p = 0.1 gives 1, and p = 1 gives the last value 3.
    const auto found = std::upper_bound(steps.begin(), steps.end(), p,
                                        [](double q, const DiscreteFactor::Step& s) { return q < s.sum; });
    i = found == steps.end() ? steps.size() - 1 : static_cast<std::size_t>(found - steps.begin());
  } else {
    while (p >= steps[i].sum && i + 1 < steps.size()) ++i;
  }
  return steps[i].value;
}

bool sumsIncrease(const std::vector<DiscreteFactor::Step>& steps) {
  for (std::size_t i = 1; i < steps.size(); ++i)
    if (steps[i].sum < steps[i - 1].sum) return false;  // a negative weight
  return true;
}

}  // namespace

double DiscreteFactor::discreteInverseCumulative(double p) const {
  // The steps are rebuilt on every call and walked linearly.
  if (points_.empty()) return 0;
  const std::vector<Step> steps = ascendingSteps();
  return inverseOfSteps(steps, false, p);
}

void DiscreteFactor::inverseCumulatives(double* values, int count) const {
  if (points_.empty()) {
    // max keeps a negative count from filling anything.
    std::fill(values, values + std::max(count, 0), 0.0);
    return;
  }
  const std::vector<Step> steps = ascendingSteps();
  // Binary search is chosen only when no negative weight makes the running sums drop.
  const bool increasing = sumsIncrease(steps);
  for (int i = 0; i < count; ++i) values[i] = inverseOfSteps(steps, increasing, values[i]);
}

int DiscreteFactor::addPoint(const Interval& record) {
  if (points_.size() > 10000) {
    errorText_ = "Too much intervals stored";
    return 0;
  }
  if (!record.isFinite()) {
    errorText_ = "Point value and weight must be finite numbers";
    return 0;
  }
  for (const auto& p : points_) {
    // Values are compared exactly, and points may arrive in any order.
    if (p->getLeft() == record.getLeft()) {
      errorText_ = "The new point already exists";
      return 0;
    }
  }
  points_.push_back(record.clone());
  return 1;
}

int DiscreteFactor::checkWeights() { return sumIsOne(points_, errorText_); }

const Interval* DiscreteFactor::getPoint(int i) const {
  return i >= 0 && i < getPointCount() ? points_[static_cast<std::size_t>(i)].get() : nullptr;
}

Interval* DiscreteFactor::getPoint(int i) {
  return i >= 0 && i < getPointCount() ? points_[static_cast<std::size_t>(i)].get() : nullptr;
}

void DiscreteFactor::removePoint(int i) {
  if (i >= 0 && i < getPointCount()) points_.erase(points_.begin() + i);
}

}  // namespace pyxtar
