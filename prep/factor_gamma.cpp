/*
 * Implements the exponential, gamma and Weibull factors, each shifted to start at a location b and
 * truncated on the right only; constructors and copy constructors set the left truncation to 0.
 * write puts the parameters and the right truncation after writeHead. read parses them back in the
 * same order after a flag and stores them without the setters' range checks. Setters refuse an
 * out-of-range value with a message in errorText_ and keep the old value. The gamma factor caches
 * Γ(r), refreshed wherever r changes, and its density divides by that cached value.
 */
#include "prep/factor_gamma.h"

#include <cmath>
#include <istream>
#include <limits>
#include <ostream>

#include "numerics/cdflib.h"

namespace pyxtar {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// gamln gives the logarithm of the gamma function, so exp of it is Γ(z), e.g. Γ(3) = 2; z <= 0
// gives NaN.
double gammaFunction(double z) { return z > 0 ? std::exp(gamln(z)) : kNaN; }

// Shared by the setters: records the message and returns the refusal value 0.
int refuse(std::string& errorText, const char* message) {
  errorText = message;
  return 0;
}
}  // namespace

// ---------------------------------------------------------------- Exponential

ExponentialFactor::ExponentialFactor() {
  typeName_ = "Exponential";
  name_ = "nonameExpo";
  leftTruncation_ = 0;
}

ExponentialFactor::ExponentialFactor(const ExponentialFactor& other)
    : TruncatedFactor(other), lambda_(other.lambda_), b_(other.b_) {
  // The copied left truncation is reset to 0, as in the default constructor.
  leftTruncation_ = 0;
}

void ExponentialFactor::write(std::ostream& out) const {
  writeHead(out);
  // The left truncation is not written, since it is 0 by construction.
  out << '\t' << lambda_ << '\t' << b_ << '\t' << rightTruncation_ << '\n';
}

void ExponentialFactor::read(std::istream& in) {
  std::string name, note;
  if (!readNameAndNote(in, name, note)) return;
  std::int32_t flag = 0;
  double lambda = 0, b = 0, right = 0;
  // On a parse failure the stream fails and the factor is unchanged.
  if (!(in >> flag >> lambda >> b >> right)) return;
  setIdentity(name, note, flag);
  lambda_ = lambda;
  b_ = b;
  rightTruncation_ = right;
}

// Example: lambda = 2, b = 1 gives 0.5 + 1 = 1.5; the shift leaves the standard deviation at
// 1/lambda.
double ExponentialFactor::getMean() const { return 1 / lambda_ + b_; }
double ExponentialFactor::getStandardDeviation() const { return 1 / lambda_; }

double ExponentialFactor::cumulative(double x) const {
  // The negated test also treats a NaN lambda as invalid.
  if (!(lambda_ > 0)) return -1;
  // Also gives 0 for a NaN x.
  if (!(x >= b_)) return 0;
  // Example: lambda = 2, b = 1, x = 1.5 gives 1 − e^(−1) ≈ 0.632.
  return 1 - std::exp(-(x - b_) * lambda_);
}

double ExponentialFactor::density(double x) const {
  if (!(lambda_ > 0) || !(x >= b_)) return 0;
  return lambda_ * std::exp(-(x - b_) * lambda_);
}

int ExponentialFactor::setLambda(double value) {
  // NaN fails value > 0, and isfinite refuses infinity.
  if (!(value > 0 && std::isfinite(value))) return refuse(errorText_, "Lambda must be > 0");
  lambda_ = value;
  return 1;
}

int ExponentialFactor::setB(double value) {
  if (!(value >= 0 && std::isfinite(value))) return refuse(errorText_, "b must be >= 0");
  b_ = value;
  return 1;
}

int ExponentialFactor::setRightTruncation(double value) {
  // Both ends are excluded.
  if (!(value > 0 && value < 1)) return refuse(errorText_, "Truncation must be between 0 and 1");
  rightTruncation_ = value;
  return 1;
}

// ---------------------------------------------------------------- Gamma

GammaFactor::GammaFactor() {
  typeName_ = "Gamma";
  name_ = "nonameGamma";
  leftTruncation_ = 0;
  refreshGammaOfR();
}

GammaFactor::GammaFactor(const GammaFactor& other)
    : TruncatedFactor(other), r_(other.r_), lambda_(other.lambda_), b_(other.b_) {
  leftTruncation_ = 0;
  // Γ(r) must follow the copied r.
  refreshGammaOfR();
}

void GammaFactor::refreshGammaOfR() { gammaOfR_ = gammaFunction(r_); }

void GammaFactor::write(std::ostream& out) const {
  writeHead(out);
  // The order r, lambda, b, right truncation is the one read expects after the flag.
  out << '\t' << r_ << '\t' << lambda_ << '\t' << b_ << '\t' << rightTruncation_ << '\n';
}

void GammaFactor::read(std::istream& in) {
  std::string name, note;
  if (!readNameAndNote(in, name, note)) return;
  std::int32_t flag = 0;
  double r = 0, lambda = 0, b = 0, right = 0;
  if (!(in >> flag >> r >> lambda >> b >> right)) return;
  setIdentity(name, note, flag);
  r_ = r;
  lambda_ = lambda;
  b_ = b;
  rightTruncation_ = right;
  // read bypasses setR, so the cached Γ(r) is refreshed here.
  refreshGammaOfR();
}

double GammaFactor::getMean() const { return r_ / lambda_ + b_; }
// This is √r/λ; r = 4, λ = 2 gives standard deviation 1 and mean 2 + b.
double GammaFactor::getStandardDeviation() const { return std::sqrt(r_ / (lambda_ * lambda_)); }

double GammaFactor::cumulative(double x) const {
  if (x < b_) return 0;
  int status = 0;
  double p = 0, q = 0, bound = 0;
  // Shifted value and copies of the parameters, because cdfgam takes its arguments by reference;
  // with which = 1 it computes p from y.
  double y = x - b_, shape = r_, scale = lambda_;
  cdfgam(1, p, q, y, shape, scale, status, bound);
  // A nonzero status becomes -1.
  return status == 0 ? p : -1;
}

double GammaFactor::density(double x) const {
  if (!(x >= b_) || !(r_ > 0) || !(lambda_ > 0)) return 0;
  const double y = lambda_ * (x - b_);
  // λ·y^(r−1)·e^(−y)/Γ(r) with y = λ(x − b); for r = 1 this reduces to λe^(−λ(x − b)), the
  // exponential density.
  return std::pow(y, r_ - 1) * std::exp(-y) * lambda_ / gammaOfR_;
}

int GammaFactor::setR(double value) {
  if (!(value > 0 && std::isfinite(value))) return refuse(errorText_, "r must be > 0");
  r_ = value;
  // Keeps gammaOfR_ in step for density.
  refreshGammaOfR();
  return 1;
}

int GammaFactor::setLambda(double value) {
  if (!(value > 0 && std::isfinite(value))) return refuse(errorText_, "Lambda must be >= 0");
  lambda_ = value;
  return 1;
}

int GammaFactor::setB(double value) {
  if (!(value >= 0 && std::isfinite(value))) return refuse(errorText_, "b must be >= 0");
  b_ = value;
  return 1;
}

int GammaFactor::setRightTruncation(double value) {
  if (!(value > 0 && value < 1)) return refuse(errorText_, "Truncation must be between 0 and 1");
  rightTruncation_ = value;
  return 1;
}

// ---------------------------------------------------------------- Weibull

WeibullFactor::WeibullFactor() {
  typeName_ = "Weibull";
  name_ = "nonameWeib";
  leftTruncation_ = 0;
}

WeibullFactor::WeibullFactor(const WeibullFactor& other)
    : TruncatedFactor(other), beta_(other.beta_), n_(other.n_), b_(other.b_) {
  leftTruncation_ = 0;
}

void WeibullFactor::write(std::ostream& out) const {
  writeHead(out);
  out << '\t' << beta_ << '\t' << n_ << '\t' << b_ << '\t' << rightTruncation_ << '\n';
}

void WeibullFactor::read(std::istream& in) {
  std::string name, note;
  if (!readNameAndNote(in, name, note)) return;
  std::int32_t flag = 0;
  double beta = 0, n = 0, b = 0, right = 0;
  if (!(in >> flag >> beta >> n >> b >> right)) return;
  setIdentity(name, note, flag);
  beta_ = beta;
  n_ = n;
  b_ = b;
  rightTruncation_ = right;
}

double WeibullFactor::getMean() const {
  // A β that is not positive, or NaN, gives NaN.
  if (!(beta_ > 0)) return kNaN;
  // n·Γ(1 + 1/β) + b; β = 1 gives n + b, the exponential case.
  return n_ * gammaFunction(1 + 1 / beta_) + b_;
}

double WeibullFactor::getStandardDeviation() const {
  if (!(beta_ > 0)) return kNaN;
  const double g1 = gammaFunction(1 + 1 / beta_);
  // n·√(Γ(1 + 2/β) − Γ(1 + 1/β)²); β = 1 gives n·√(2 − 1) = n.
  return n_ * std::sqrt(gammaFunction(1 + 2 / beta_) - g1 * g1);
}

double WeibullFactor::cumulative(double x) const {
  if (!(beta_ > 0) || !(n_ > 0)) return -1;
  if (!(x > b_)) return 0;
  // 1 − exp(−((x − b)/n)^β); β = 1, n = 2, b = 0, x = 2 gives 1 − e^(−1) ≈ 0.632.
  return 1 - std::exp(-(std::pow(x - b_, beta_) / std::pow(n_, beta_)));
}

double WeibullFactor::density(double x) const {
  if (!(beta_ > 0) || !(n_ > 0) || !(x >= b_)) return 0;
  const double y = x - b_;
  // (β/n)(y/n)^(β−1)·exp(−(y/n)^β), the derivative of cumulative.
  return std::pow(y / n_, beta_ - 1) * std::exp(-(std::pow(y, beta_) / std::pow(n_, beta_))) * beta_ / n_;
}

int WeibullFactor::setBeta(double value) {
  if (!(value > 0 && std::isfinite(value))) return refuse(errorText_, "Beta must be > 0");
  beta_ = value;
  return 1;
}

int WeibullFactor::setN(double value) {
  if (!(value > 0 && std::isfinite(value))) return refuse(errorText_, "n must be > 0");
  n_ = value;
  return 1;
}

int WeibullFactor::setB(double value) {
  if (!(value >= 0 && std::isfinite(value))) return refuse(errorText_, "b must be >= 0");
  b_ = value;
  return 1;
}

int WeibullFactor::setRightTruncation(double value) {
  // The lower bound is the left truncation, which the constructors set to 0, so the value must lie
  // strictly between it and 1.
  if (!(value > leftTruncation_ && value < 1))
    return refuse(errorText_, "Right truncation cannot be less than left truncation or greater than 0.999");
  rightTruncation_ = value;
  return 1;
}

}  // namespace pyxtar
