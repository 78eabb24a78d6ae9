/*
 * Normal and log-normal factors: the setters validate each value and put a message in errorText_,
 * and the factor text carries the name and note, then mean, standard deviation and both
 * truncations. The normal cumulative goes through cdflib's cdfnor and returns -1 when it reports a
 * non-zero status. The log-normal class reuses the stored parameters as those of log x, deriving
 * its mean and spread from them.
 */
#include "prep/factor_normal.h"

#include <cmath>
#include <istream>
#include <numbers>
#include <ostream>

#include "numerics/cdflib.h"

namespace pyxtar {

namespace {
double normalCumulative(double x, double mean, double sd) {
  int status = 0;
  double p = 0, q = 0, bound = 0;
  // With which = 1, cdfnor computes p (and q = 1 - p) from x, mean and sd.
  cdfnor(1, p, q, x, mean, sd, status, bound);
  return status == 0 ? p : -1;
}
}  // namespace

NormalFactor::NormalFactor() {
  typeName_ = "Normal";
  name_ = "nonameNorm";
}

NormalFactor::NormalFactor(const NormalFactor& other)
    : TruncatedFactor(other), mean_(other.mean_), standardDeviation_(other.standardDeviation_) {}

void NormalFactor::write(std::ostream& out) const {
  writeHead(out);
  out << '\t' << mean_ << '\t' << standardDeviation_ << '\t' << leftTruncation_ << '\t'
      << rightTruncation_ << '\n';
}

void NormalFactor::read(std::istream& in) {
  std::string name, note;
  if (!readNameAndNote(in, name, note)) return;
  std::int32_t flag = 0;
  double mean = 0, sd = 0, left = 0, right = 0;
  // Every field is parsed into locals first, so a failed read leaves the factor unchanged.
  if (!(in >> flag >> mean >> sd >> left >> right)) return;
  setIdentity(name, note, flag);
  mean_ = mean;
  standardDeviation_ = sd;
  leftTruncation_ = left;
  rightTruncation_ = right;
}

double NormalFactor::cumulative(double x) const {
  return normalCumulative(x, mean_, standardDeviation_);
}

double NormalFactor::density(double x) const {
  const double s = standardDeviation_;
  // A zero or NaN standard deviation gives density 0 instead of a division by zero.
  if (!(s > 0)) return 0;
  const double d = x - mean_;
  return std::exp(-0.5 * d * d / (s * s)) / (std::sqrt(2 * std::numbers::pi) * s);
}

int NormalFactor::setMean(double value) {
  if (!std::isfinite(value)) {
    errorText_ = "Mean must be a finite number";
    return 0;
  }
  mean_ = value;
  return 1;
}

int NormalFactor::setStandardDeviation(double value) {
  if (!(value >= 0 && std::isfinite(value))) {
    errorText_ = "Standard deviation must be >= 0";
    return 0;
  }
  standardDeviation_ = value;
  return 1;
}

// The order of the checks picks the message. Example: left 0, right 0.9 passes the first two and
// fails with the third.
int NormalFactor::setTruncations(double left, double right) {
  if (!(left < right)) {
    errorText_ = "Left Truncation must be less than right truncation";
    return 0;
  }
  if (!(right < 1)) {
    errorText_ = "Right Truncation must be less than 1";
    return 0;
  }
  if (!(left > 0)) {
    errorText_ = "Left Truncation must be greater than 0";
    return 0;
  }
  leftTruncation_ = left;
  rightTruncation_ = right;
  return 1;
}

LogNormalFactor::LogNormalFactor() {
  typeName_ = "LogNormal";
  name_ = "nonameLogNorm";
}

double LogNormalFactor::getMean() const {
  const double s = standardDeviation_;
  // Example: mean_ 0 and standardDeviation_ 1 give exp(0.5), about 1.6487.
  return std::exp(mean_ + s * s / 2);
}

double LogNormalFactor::getStandardDeviation() const {
  const double m = mean_, s2 = standardDeviation_ * standardDeviation_;
  // Example: mean_ 0 and standardDeviation_ 1 give sqrt(e^2 - e), about sqrt(4.671), or 2.161.
  return std::sqrt(std::exp(2 * m + 2 * s2) - std::exp(2 * m + s2));
}

double LogNormalFactor::cumulative(double x) const {
  if (x < 0) return 0;
  // A zero or NaN spread returns the same -1 that a failed cdfnor call does.
  if (!(standardDeviation_ > 0)) return -1;
  return normalCumulative(std::log(x), mean_, standardDeviation_);  // log 0 = -inf gives 0
}

double LogNormalFactor::density(double x) const {
  const double s = standardDeviation_;
  if (!(x > 0) || !(s > 0)) return 0;  // the limit at 0 is 0
  const double d = std::log(x) - mean_;
  return std::exp(-d * d / (2 * s * s)) / (std::sqrt(2 * std::numbers::pi) * s * x);
}

}  // namespace pyxtar
