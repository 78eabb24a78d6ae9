#include "prep/factor.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>

#include "platform/text_lines.h"
#include "prep/factor_beta.h"
#include "prep/factor_gamma.h"
#include "prep/factor_normal.h"
#include "prep/factor_uniform.h"
#include "prep/relation_factor.h"

namespace pyxtar {

namespace {

// Decodes the next UTF-8 code point at `i`; -1 for a malformed sequence.
long nextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int extra;
  long cp;
  long minimum;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, minimum = 0x10000;
  } else {
    return -1;
  }
  for (int k = 1; k <= extra; ++k) {
    if (i + k >= text.size()) return -1;
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

bool isForbiddenCharacter(long cp) {
  static constexpr char ascii[] = "|\\!\"$%&/()=?'^[]+*@#;,:._- ";
  if (cp < 0x80) {
    for (const char* c = ascii; *c; ++c) {
      if (cp == static_cast<unsigned char>(*c)) return true;
    }
    return false;
  }
  switch (cp) {
    case 0x00A3:  // £
    case 0x00EC:  // ì
    case 0x00E8:  // è
    case 0x00E9:  // é
    case 0x00E7:  // ç
    case 0x00F2:  // ò
    case 0x00E0:  // à
    case 0x00B0:  // °
    case 0x00F9:  // ù
    case 0x00A7:  // §
      return true;
    default:
      return false;
  }
}

double defaultLeft = 0.001;
double defaultRight = 0.999;

// Loop bounds of the table construction.
constexpr int kMaxSteps = 1001;
constexpr double kTiny = 1e-11;

}  // namespace

bool startsWithForbiddenCharacter(std::string_view word) {
  if (word.empty()) return true;
  if (word[0] >= '0' && word[0] <= '9') return true;
  std::size_t i = 0;
  const long cp = nextCodePoint(word, i);
  return cp < 0 || isForbiddenCharacter(cp);
}

bool isValidFactorName(std::string_view word) {
  if (word.empty() || (word[0] >= '0' && word[0] <= '9')) return false;
  int length = 0;
  for (std::size_t i = 0; i < word.size();) {
    const long cp = nextCodePoint(word, i);
    if (cp < 0 || isForbiddenCharacter(cp)) return false;
    if (cp == '\t' || cp == '\n' || cp == '\r' || cp == '\f' || cp == '\v') return false;
    if (++length > kMaxFactorNameLength) return false;
  }
  return true;
}

// ---------------------------------------------------------------- Factor

int Factor::setName(std::string_view text) {
  if (!isValidFactorName(text)) {
    errorText_ = "Invalid factor name";
    return 0;
  }
  name_ = text;
  return 1;
}

int Factor::setNote(std::string_view text) {
  if (hasLineBreak(text)) {
    errorText_ = "A note is one line of text";
    return 0;
  }
  note_ = text;
  return 1;
}

Factor::Factor(const Factor& other) : typeName_(other.typeName_), name_(other.name_), note_(other.note_) {}

void Factor::writeHead(std::ostream& out) const {
  out << typeName_ << '\n' << name_ << '\n' << note_ << '\n' << flag_;
}

bool Factor::readNameAndNote(std::istream& in, std::string& name, std::string& note) {
  std::string line;
  if (!readLine(in, line)) {
    in.setstate(std::ios_base::failbit);
    return false;
  }
  const std::string_view word = firstWord(line);
  if (!isValidFactorName(word)) {
    in.setstate(std::ios_base::failbit);
    return false;
  }
  name.assign(word);
  if (!readLine(in, note)) {
    in.setstate(std::ios_base::failbit);
    return false;
  }
  return true;
}

bool Factor::readRawNameAndNote(std::istream& in, std::string& name, std::string& note) {
  if (!readLine(in, name) || !readLine(in, note)) {
    in.setstate(std::ios_base::failbit);
    return false;
  }
  return true;
}

std::ostream& operator<<(std::ostream& out, const Factor& factor) {
  factor.write(out);
  return out;
}

std::istream& operator>>(std::istream& in, Factor& factor) {
  factor.read(in);
  return in;
}

// ---------------------------------------------------------------- ContinuousFactor

int ContinuousFactor::buildCumulativeTable() {
  const double m = getMean();
  const double s = getStandardDeviation();
  if (!std::isfinite(m) || !std::isfinite(s) || s <= 0) return 0;
  // A cumulative that answers -1 (invalid parameters) or not-a-number can give no table.
  bool invalid = false;
  const auto F = [this, &invalid](double x) {
    const double value = cumulative(x);
    if (!(value >= 0)) invalid = true;
    return value;
  };

  // 1. Lower walk, 2. upper walk: steps of one standard deviation; a tail that reaches further
  // (heavy tails: log-normal with a large log deviation, Weibull or Gamma with a small shape) is
  // reached by doubling steps from there on, so the ends of every other table stay where the
  // plain walk puts them.
  const auto walkStep = [s](int it) {
    return it < kMaxSteps ? s : std::ldexp(s, std::min(it - kMaxSteps + 1, 1000));
  };
  double xlo = m - s;
  for (int it = 0; F(xlo) > kTiny; ++it) {
    if (it >= 2 * kMaxSteps || !std::isfinite(xlo)) return 0;
    xlo -= walkStep(it);
  }
  double xhi = m + s;
  for (int it = 0; F(xhi) < 0.99999999999; ++it) {
    if (it >= 2 * kMaxSteps || !std::isfinite(xhi)) return 0;
    xhi += walkStep(it);
  }
  if (invalid) return 0;
  // 3. Bottom point: a point with 0 < F <= 1e-11 (or F <= 1e-11 at once).
  double x = xlo + s;
  double step = (xlo + s) - xlo;
  if (F(x) > kTiny) {
    // An infinite density at the lower end (a Gamma or Beta shape far below 1) puts the point
    // hundreds of halvings below the start; the halvings end with the doubles.
    for (int pass = 0;; ++pass) {
      if (pass >= 4 * kMaxSteps) return 0;
      double fx = F(x);
      bool atZero = false;
      for (int halving = 0; fx <= 0; ++halving) {
        if (halving >= kMaxSteps) return 0;
        if (x + step == x) {
          // The cumulative jumps from 0 to above 1e-11 between two neighbouring doubles (an
          // infinite density at the lower end): the last point with F = 0 is the bottom point.
          atZero = true;
          break;
        }
        x += step;
        step /= 2;
        fx = F(x);
      }
      if (atZero || fx <= kTiny) break;
      if (x - step == x) {
        // The step no longer moves x: take the double just below, if its F is small enough.
        const double below = std::nextafter(x, -std::numeric_limits<double>::infinity());
        if (!(F(below) <= kTiny)) return 0;
        x = below;
        break;
      }
      x -= step;
    }
  }
  const double x0 = x;
  table_.push_back({x, F(x)});

  // 4. The 99 targets 0.01 ... 0.99.
  const double dx = 0.001 * (xhi - x0);
  x = x0 + dx;
  double xprev = x0;
  double fprev = 0;
  double t = 0.01;
  for (; t < 1; t += 0.01) {
    step = dx;
    double fx = F(x);
    for (int it = 0; fx < t; ++it) {
      if (it >= kMaxSteps) return 0;
      const double slope = (fx - fprev) / (x - xprev);
      // A step too small to move x (a distribution narrower than the doubles' spacing around
      // it) grows until it does.
      if (slope < 0.1 || x + step == x) step *= 2;
      xprev = x;
      fprev = fx;
      x += step;
      fx = F(x);
    }
    for (int it = 0; std::fabs(fx - fprev) > kTiny; ++it) {
      if (it >= kMaxSteps) return 0;
      const double xm = (xprev + x) / 2;
      // Where the cumulative moves by more than the tolerance between two neighbouring doubles
      // (a narrow distribution far from 0, a steep end) the bracket ends as two neighbours: x is
      // the first double at or above the target.
      if (xm == xprev || xm == x) break;
      const double fm = F(xm);
      if (t <= fm) {
        x = xm;
        fx = fm;
      } else {
        xprev = xm;
        fprev = fm;
      }
    }
    table_.push_back({x, fx});
  }
  if (table_.size() != kTablePoints - 1) return 0;

  // 5. Top point: F within 1e-11 of the running target just past 1.
  step = 0.1 * (xhi - x);
  if (std::fabs(F(x) - t) > kTiny) {
    for (int pass = 0;; ++pass) {
      if (pass >= kMaxSteps) return 0;
      double fx = F(x);
      for (int halving = 0; fx >= 1; ++halving) {
        const double next = x - step;
        // Ends when the step no longer moves x; F = 1 is then taken (it is within 1e-11 of 1).
        if (next == x) break;
        if (halving >= 4 * kMaxSteps) return 0;
        x = next;
        step /= 2;
        fx = F(x);
      }
      if (std::fabs(fx - t) <= kTiny) break;
      if (x + step == x) {
        // The step no longer moves x: take the double just above, if its F is close enough to 1.
        const double above = std::nextafter(x, std::numeric_limits<double>::infinity());
        if (!(std::fabs(F(above) - t) <= kTiny)) return 0;
        x = above;
        break;
      }
      x += step;
    }
  }
  table_.push_back({x, F(x)});
  return invalid ? 0 : 1;
}

double ContinuousFactor::invertInSegment(double p, double relativeTolerance, int maxIterations,
                                         bool earlyReturn) const {
  return invertInSegmentWith([this](double x) { return tableCumulative(x); }, p, relativeTolerance, maxIterations,
                             earlyReturn);
}

double ContinuousFactor::inverseCumulative(double p) const {
  if (table_.size() != kTablePoints) return 0;
  if (!(p >= 0)) p = 0;  // also NaN
  if (p > 1) p = 1;
  return invertInSegment(p, 1e-11, 1002, true);
}

void ContinuousFactor::inverseCumulatives(double* values, int count) const {
  for (int i = 0; i < count; ++i) values[i] = inverseCumulative(values[i]);
}

// ---------------------------------------------------------------- TruncatedFactor

TruncatedFactor::TruncatedFactor() : leftTruncation_(defaultLeft), rightTruncation_(defaultRight) {}

int TruncatedFactor::setLeftTruncation(double value) {
  if (!(value > 0 && value <= rightTruncation_)) {
    errorText_ = "Left truncation cannot be less than 0.001 or greater than right truncation";
    return 0;
  }
  leftTruncation_ = value;
  return 1;
}

int TruncatedFactor::setRightTruncation(double value) {
  if (!(value >= leftTruncation_ && value < 1)) {
    errorText_ = "Right truncation cannot be less than left truncation or greater than 0.999";
    return 0;
  }
  rightTruncation_ = value;
  return 1;
}

double TruncatedFactor::inverseCumulative(double p) const {
  if (table_.size() != kTablePoints) return 0;
  if (!(p >= 0)) p = 0;
  if (p > 1) p = 1;
  const double mapped = leftTruncation_ + (rightTruncation_ - leftTruncation_) * p;
  // Without an iteration limit of its own: ends when the bracket cannot shrink (a few thousand
  // halvings at most for doubles).
  return invertInSegment(mapped, 1e-6, 1 << 16, false);
}

int TruncatedFactor::setDefaultLeftTruncation(double value) {
  if (!(value > 0 && value <= defaultRight)) return 0;
  defaultLeft = value;
  return 1;
}

int TruncatedFactor::setDefaultRightTruncation(double value) {
  if (!(value >= defaultLeft && value < 1)) return 0;
  defaultRight = value;
  return 1;
}

int TruncatedFactor::setDefaultTruncations(double left, double right) {
  if (!(left > 0 && right < 1 && left < right)) return 0;
  defaultLeft = left;
  defaultRight = right;
  return 1;
}

double TruncatedFactor::getDefaultLeftTruncation() { return defaultLeft; }
double TruncatedFactor::getDefaultRightTruncation() { return defaultRight; }

void TruncatedFactor::restoreDefaultTruncations(double left, double right) {
  defaultLeft = left;
  defaultRight = right;
}

void TruncatedFactor::resetDefaultTruncations() {
  defaultLeft = 0.001;
  defaultRight = 0.999;
}

// ---------------------------------------------------------------- factory

std::unique_ptr<Factor> createFactor(std::string_view typeName) {
  if (typeName == "Normal") return std::make_unique<NormalFactor>();
  if (typeName == "LogNormal") return std::make_unique<LogNormalFactor>();
  if (typeName == "Uniform") return std::make_unique<UniformFactor>();
  if (typeName == "LogUniform") return std::make_unique<LogUniformFactor>();
  if (typeName == "Weibull") return std::make_unique<WeibullFactor>();
  if (typeName == "Constant") return std::make_unique<ConstantFactor>();
  if (typeName == "Exponential") return std::make_unique<ExponentialFactor>();
  if (typeName == "Gamma") return std::make_unique<GammaFactor>();
  if (typeName == "Beta") return std::make_unique<BetaFactor>();
  if (typeName == "Triangular") return std::make_unique<TriangularFactor>();
  if (typeName == "Relation") return std::make_unique<RelationFactor>();
  if (typeName == "Discrete") return std::make_unique<DiscreteFactor>();
  if (typeName == "Dummy") return std::make_unique<DummyFactor>();
  return nullptr;
}

}  // namespace pyxtar
