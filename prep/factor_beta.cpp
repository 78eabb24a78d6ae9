/*
 * Implements the beta, triangular, constant and dummy factors. Each one writes its parameters
 * after writeHead, and read parses them back in the same order after a flag. The continuous
 * factors answer mean, standard deviation, density and cumulative. Beta and triangular keep
 * derived fields that updateDerived recomputes after every accepted parameter change, so density
 * and cumulative read these fields instead of recomputing them. Their read parses into locals and
 * refuses a bad shape by setting the stream's fail state before anything is stored; only after
 * that do setIdentity and setParameters change the factor.
 */
#include "prep/factor_beta.h"

#include <cmath>
#include <string>
#include <utility>
#include <istream>
#include <limits>
#include <ostream>

#include "numerics/cdflib.h"

namespace pyxtar {

namespace {
// Stands for the beta function when a shape is not positive; density and cumulative check
// hasValidParameters first, so they never use it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr char kTriangularMessage[] =
    "Wrong values assigned to the distribution definition interval: check alfa beta and gamma";
}  // namespace

// ---------------------------------------------------------------- Beta

BetaFactor::BetaFactor() {
  typeName_ = "Beta";
  name_ = "nonameBeta";
  // From the defaults alfa = beta = 2 on [0, 1] this gives range 1 and B(2, 2) = Γ(2)Γ(2)/Γ(4) =
  // 1/6, the values the fields start with.
  updateDerived();
}

BetaFactor::BetaFactor(const BetaFactor& other)
    : ContinuousFactor(other), alfa_(other.alfa_), beta_(other.beta_), a_(other.a_), b_(other.b_) {
  // The derived fields are recomputed from the copied parameters rather than copied, which gives
  // the same values.
  updateDerived();
}

// The setters accept any finite value one at a time, so only this check judges the whole set; for
// example, a = 3 with b = 1 is stored but reported invalid.
bool BetaFactor::hasValidParameters() const { return alfa_ > 0 && beta_ > 0 && a_ < b_; }

void BetaFactor::updateDerived() {
  range_ = b_ - a_;
  // The beta function is exp of the logarithm that betaln returns.
  betaFunction_ = alfa_ > 0 && beta_ > 0 ? std::exp(betaln(alfa_, beta_)) : kNaN;
}

namespace {

// Stores `value` into `field` when it is a finite number, else names the parameter in `error`.
int setFinite(double& field, double value, const char* name, std::string& error) {
  // std::isfinite refuses NaN and both infinities; on refusal the field keeps its old value.
  if (!std::isfinite(value)) {
    error = std::string(name) + " must be a finite number";
    return 0;
  }
  field = value;
  return 1;
}

}  // namespace

int BetaFactor::setAlfa(double value) {
  if (!setFinite(alfa_, value, "Alfa", errorText_)) return 0;
  updateDerived();
  return 1;
}
int BetaFactor::setBeta(double value) {
  if (!setFinite(beta_, value, "Beta", errorText_)) return 0;
  updateDerived();
  return 1;
}
int BetaFactor::setA(double value) {
  if (!setFinite(a_, value, "a", errorText_)) return 0;
  updateDerived();
  return 1;
}
int BetaFactor::setB(double value) {
  if (!setFinite(b_, value, "b", errorText_)) return 0;
  updateDerived();
  return 1;
}
int BetaFactor::setParameters(double alfa, double beta, double a, double b) {
  // All four values are checked before any is stored, so one non-finite value leaves the factor
  // unchanged; the error names the first failing one in the order Alfa, Beta, a, b.
  for (auto [value, name] : {std::pair{alfa, "Alfa"}, {beta, "Beta"}, {a, "a"}, {b, "b"}}) {
    double unused = 0;
    if (!setFinite(unused, value, name, errorText_)) return 0;
  }
  alfa_ = alfa;
  beta_ = beta;
  a_ = a;
  b_ = b;
  updateDerived();
  return 1;
}

int ConstantFactor::setValue(double value) {
  if (!std::isfinite(value)) {
    errorText_ = "Value must be a finite number";
    return 0;
  }
  value_ = value;
  return 1;
}

void BetaFactor::write(std::ostream& out) const {
  writeHead(out);
  out << '\t' << alfa_ << '\t' << beta_ << '\t' << a_ << '\t' << b_ << '\n';
}

void BetaFactor::read(std::istream& in) {
  std::string name, note;
  if (!readNameAndNote(in, name, note)) return;
  std::int32_t flag = 0;
  double alfa = 0, beta = 0, a = 0, b = 0;
  // A value that does not parse leaves the stream failed and the factor unchanged.
  if (!(in >> flag >> alfa >> beta >> a >> b)) return;
  // The negated form also refuses a NaN, which fails every comparison.
  if (!(alfa > 0 && beta > 0 && a < b)) {
    in.setstate(std::ios_base::failbit);
    return;
  }
  setIdentity(name, note, flag);
  setParameters(alfa, beta, a, b);
}

// Example: alfa = beta = 2 on [0, 1] gives 0 + 1·2/4 = 0.5.
double BetaFactor::getMean() const { return a_ + (b_ - a_) * alfa_ / (alfa_ + beta_); }

double BetaFactor::getStandardDeviation() const {
  const double s = alfa_ + beta_;
  // Variance (b − a)²·alfa·beta/((s + 1)s²); for alfa = beta = 2 on [0, 1] that is 4/(5·16) =
  // 0.05, so about 0.2236.
  return std::sqrt((b_ - a_) * (beta_ * alfa_ * (b_ - a_)) / ((s + 1) * s * s));
}

double BetaFactor::cumulative(double x) const {
  if (!hasValidParameters()) return -1;
  if (x > b_) return 1;
  if (x < a_) return 0;
  // t maps x onto [0, 1]. cdfbet takes both t and y = 1 − t, and with which = 1 it computes p from
  // them. The shapes are copied because cdfbet takes its arguments by reference. Example: alfa =
  // beta = 2, x = 0.5 on [0, 1] gives p = 0.5.
  double t = (x - a_) / range_;
  double y = 1 - t;
  double alfa = alfa_, beta = beta_;
  int status = 0;
  double p = 0, q = 0, bound = 0;
  cdfbet(1, p, q, t, y, alfa, beta, status, bound);
  // A nonzero status is reported as -1, the same as invalid parameters.
  return status == 0 ? p : -1;
}

double BetaFactor::density(double x) const {
  if (!hasValidParameters() || x > b_ || x < a_) return 0;
  const double t = (x - a_) / range_;
  // For alfa = beta = 2 on [0, 1] at x = 0.5: 0.5·0.5/(1/6) = 1.5.
  return std::pow(t, alfa_ - 1) * std::pow(1 - t, beta_ - 1) / (betaFunction_ * range_);
}

// ---------------------------------------------------------------- Triangular

TriangularFactor::TriangularFactor() {
  typeName_ = "Triangular";
  // No updateDerived call here: the initializers already hold the derived values for a = 0, c = 1,
  // b = 2 (peak 2/2 = 1, cumulative at mode 1·1/2 = 0.5).
  name_ = "nonameTriang";
}

TriangularFactor::TriangularFactor(const TriangularFactor& other)
    : ContinuousFactor(other), a_(other.a_), b_(other.b_), c_(other.c_) {
  updateDerived();
}

void TriangularFactor::updateDerived() {
  // The density at the mode must be 2/(b − a) so that the triangle's area is 1.
  peakHeight_ = 2 / (b_ - a_);
  // Area of the left triangle, which is the cumulative at c; for 0, 1, 2 it is 0.5.
  cumulativeAtMode_ = (c_ - a_) * peakHeight_ / 2;
}

int TriangularFactor::setParameters(double a, double c, double b) {
  // c lies strictly between a and b, so a finite a and b make c finite too; a NaN anywhere fails a
  // comparison.
  if (!(a < c && c < b && std::isfinite(a) && std::isfinite(b))) {
    errorText_ = kTriangularMessage;
    return 0;
  }
  a_ = a;
  c_ = c;
  b_ = b;
  updateDerived();
  return 1;
}

void TriangularFactor::write(std::ostream& out) const {
  writeHead(out);
  // The order a, c, b matches setParameters, not the field order.
  out << '\t' << a_ << '\t' << c_ << '\t' << b_ << '\n';
}

void TriangularFactor::read(std::istream& in) {
  std::string name, note;
  if (!readNameAndNote(in, name, note)) return;
  std::int32_t flag = 0;
  double a = 0, c = 0, b = 0;
  if (!(in >> flag >> a >> c >> b)) return;
  // Checked before setIdentity, so a refused factor also keeps its name and note.
  if (!(a < c && c < b && std::isfinite(a) && std::isfinite(b))) {
    errorText_ = kTriangularMessage;
    in.setstate(std::ios_base::failbit);
    return;
  }
  setIdentity(name, note, flag);
  setParameters(a, c, b);
}

double TriangularFactor::density(double x) const {
  if (!hasValidParameters() || x > b_ || x < a_) return 0;
  // Rises linearly from 0 at a to 2/(b − a) at c, then falls to 0 at b; for 0, 1, 2 at x = 0.5:
  // 2·0.5/(1·2) = 0.5.
  if (x <= c_) return 2 * (x - a_) / ((c_ - a_) * (b_ - a_));
  return 2 * (b_ - x) / ((b_ - c_) * (b_ - a_));
}

double TriangularFactor::cumulative(double x) const {
  if (!hasValidParameters()) return -1;
  if (x > b_) return 1;
  if (x < a_) return 0;
  // Left of the mode the area is a triangle with height density(x) and base x − a.
  if (x <= c_) return density(x) * (x - a_) / 2;
  // Right of the mode it is the cumulative at c plus the trapezoid from c to x; for 0, 1, 2 at x =
  // 1.5: 0.5 + (0.5 + 1)·0.5/2 = 0.875, which is 1 − 0.5²/2.
  return cumulativeAtMode_ + (density(x) + peakHeight_) * (x - c_) / 2;
}

double TriangularFactor::getMean() const { return (a_ + b_ + c_) / 3; }

double TriangularFactor::getStandardDeviation() const {
  // (a^2 + b^2 + c^2 - ab - ac - bc) / 18 from the differences, which keep their digits far from 0.
  const double ab = a_ - b_, ac = a_ - c_, bc = b_ - c_;
  // The three squared differences sum to twice that numerator, hence 36; for 0, 1, 2: (4 + 1 +
  // 1)/36 = 1/6, about 0.408.
  return std::sqrt((ab * ab + ac * ac + bc * bc) / 36);
}

// ---------------------------------------------------------------- Constant

ConstantFactor::ConstantFactor() {
  typeName_ = "Constant";
  name_ = "nonameConst";
}

ConstantFactor::ConstantFactor(const ConstantFactor& other) : Factor(other), value_(other.value_) {}

void ConstantFactor::write(std::ostream& out) const {
  writeHead(out);
  out << '\t' << value_ << '\n';
}

void ConstantFactor::read(std::istream& in) {
  std::string name, note;
  if (!readNameAndNote(in, name, note)) return;
  std::int32_t flag = 0;
  double value = 0;
  // The parsed value is stored directly, without going through setValue.
  if (!(in >> flag >> value)) return;
  setIdentity(name, note, flag);
  value_ = value;
}

// ---------------------------------------------------------------- Dummy

DummyFactor::DummyFactor() {
  typeName_ = "Dummy";
  name_ = "nonameDummy";
}

void DummyFactor::write(std::ostream& out) const {
  writeHead(out);
  out << '\n';
}

void DummyFactor::read(std::istream& in) {
  std::string name, note;
  if (!readRawNameAndNote(in, name, note)) return;
  std::int32_t flag = 0;
  // Only the flag follows the raw name and note.
  if (!(in >> flag)) return;
  setIdentity(name, note, flag);
}

}  // namespace pyxtar
