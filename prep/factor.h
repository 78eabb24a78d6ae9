#pragma once
// Input factors: the root class, the continuous factors with their cumulative table, and the
// truncated factors with the class-wide default truncations.
//
// Type ids (also the index of the distribution menus of the editors):
//   0 Normal, 1 LogNormal, 2 Uniform, 3 LogUniform, 4 Weibull, 5 Constant, 6 Exponential,
//   7 Gamma, 8 Beta, 9 Triangular, 10 Relation, 11 Discrete, 100 Dummy.
//
// The factor record, written by `write` and read back by the stream extraction operator (after the
// type-name line, which the caller reads to choose the class):
//   type name
//   name
//   note (possibly empty)
//   flag, then the parameters each preceded by a TAB (class-specific lines follow for some classes)

#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

namespace pyxtar {

enum FactorTypeId : int {
  kNormalFactor = 0,
  kLogNormalFactor = 1,
  kUniformFactor = 2,
  kLogUniformFactor = 3,
  kWeibullFactor = 4,
  kConstantFactor = 5,
  kExponentialFactor = 6,
  kGammaFactor = 7,
  kBetaFactor = 8,
  kTriangularFactor = 9,
  kRelationFactor = 10,
  kDiscreteFactor = 11,
  kDummyFactor = 100,
};

// Longest factor name, in characters.
inline constexpr int kMaxFactorNameLength = 19;

// The name rules shared by the factor file, generation and the editors: one word of at most 19
// characters (UTF-8 code points) that does not begin with a decimal digit and contains none of
// the characters  | \ ! " £ $ % & / ( ) = ? ' ^ ì è é [ ] + * ç ò @ à ° # ù § ; , : . _ -  nor a
// space. Text that is not valid UTF-8 is refused.
bool isValidFactorName(std::string_view word);

// True when the first character of `word` is a decimal digit or one of the punctuation characters
// above (the test the Stein reference sample file applies to its names).
bool startsWithForbiddenCharacter(std::string_view word);

class Factor {
 public:
  virtual ~Factor() = default;
  virtual int getTypeId() const = 0;
  // Writes the factor record; numbers with the precision set on the stream.
  virtual void write(std::ostream& out) const = 0;
  // Reads the record after its type-name line. A bad record sets the stream's fail state; the
  // factor then keeps what it had.
  virtual void read(std::istream& in) = 0;
  // A copy made by the class's copy constructor.
  virtual std::unique_ptr<Factor> clone() const = 0;

  void setErrorText(std::string_view text) { errorText_ = text; }
  void setTypeName(std::string_view text) { typeName_ = text; }
  // Refuses a name that breaks the name rules (isValidFactorName) with "Invalid factor name":
  // the factor file could not read it back. The factor keeps its name.
  int setName(std::string_view text);
  // Refuses a note holding a line break with "A note is one line of text" (the factor file keeps
  // it on one line). The factor keeps its note.
  int setNote(std::string_view text);
  void setFlag(std::int32_t flag) { flag_ = flag; }
  const std::string& getErrorText() const { return errorText_; }
  const std::string& getTypeName() const { return typeName_; }
  const std::string& getName() const { return name_; }
  const std::string& getNote() const { return note_; }
  std::int32_t getFlag() const { return flag_; }

 protected:
  Factor() = default;
  // Copies name and note; the copy starts with "No errors" and flag 1.
  Factor(const Factor& other);
  Factor& operator=(const Factor&) = delete;

  // The three identity lines and the flag, without line break after the flag.
  void writeHead(std::ostream& out) const;
  // Reads the name line (name rules applied to its first word) and the note line. Nothing is
  // stored and the stream's fail state is set when the name is refused or a line is missing.
  bool readNameAndNote(std::istream& in, std::string& name, std::string& note);
  // Reads the name line as it stands (no rules) and the note line.
  bool readRawNameAndNote(std::istream& in, std::string& name, std::string& note);
  // Installs the identity lines of a record once the whole record was read (a failed record
  // leaves the factor as it was).
  void setIdentity(std::string name, std::string note, std::int32_t flag) {
    name_ = std::move(name);
    note_ = std::move(note);
    flag_ = flag;
  }

  std::string errorText_ = "No errors";
  std::string typeName_ = "Factor";
  std::int32_t flag_ = 1;
  std::string name_ = "Noname";
  std::string note_;
};

std::ostream& operator<<(std::ostream& out, const Factor& factor);
std::istream& operator>>(std::istream& in, Factor& factor);

// One point of the cumulative table: F is the cumulative distribution at x.
struct CumulativePoint {
  double x = 0;
  double F = 0;
};

class ContinuousFactor : public Factor {
 public:
  static constexpr int kTablePoints = 101;

  // Appends the 101 points of the cumulative table (call it on an empty table). 0 when a walk,
  // search or bisection needs more steps than allowed (the points appended so far stay).
  virtual int buildCumulativeTable();
  virtual double getMean() const = 0;
  virtual double getStandardDeviation() const = 0;
  // The untruncated distribution function and density.
  virtual double cumulative(double x) const = 0;
  // The value whose cumulative is p (0 <= p <= 1), from the built table and a bracketed search
  // inside one table interval that ends as a bisection would (the interval spans a relative
  // 1e-11 in probability). 0 without a built table.
  virtual double inverseCumulative(double p) const;
  // Replaces each of `count` probabilities by its inverseCumulative.
  virtual void inverseCumulatives(double* values, int count) const;
  virtual double density(double x) const = 0;

  void clearCumulativeTable() { std::vector<CumulativePoint>().swap(table_); }
  const std::vector<CumulativePoint>& getCumulativeTable() const { return table_; }

 protected:
  ContinuousFactor() = default;
  ContinuousFactor(const ContinuousFactor& other) : Factor(other) {}  // the table is not copied
  // The search between table points k and k + 1 for probability p: the bracket shrinks until
  // its ends differ by at most relativeTolerance x |F(lo)| in probability, or cannot shrink.
  double invertInSegment(double p, double relativeTolerance, int maxIterations, bool earlyReturn) const;
  // The same search with the cumulative given as a callable (a class may pass its own function
  // for the compiler to inline it).
  template <typename Cumulative>
  double invertInSegmentWith(const Cumulative& cumulativeAt, double p, double relativeTolerance, int maxIterations,
                             bool earlyReturn) const;
  // The cumulative as the inversion evaluates it, once the table is built: classes whose
  // `cumulative` checks its parameters on every call skip the check here (table building has
  // done it).
  virtual double tableCumulative(double x) const { return cumulative(x); }

  std::vector<CumulativePoint> table_;
};

class TruncatedFactor : public ContinuousFactor {
 public:
  int setLeftTruncation(double value);
  virtual int setRightTruncation(double value);
  double getLeftTruncation() const { return leftTruncation_; }
  double getRightTruncation() const { return rightTruncation_; }
  // Draws from the probability range [left, right]: p is mapped to left + (right - left) p.
  double inverseCumulative(double p) const override;

  // Class-wide defaults, taken by factors constructed afterwards. 1 when stored, 0 when refused.
  static int setDefaultLeftTruncation(double value);
  static int setDefaultRightTruncation(double value);
  static int setDefaultTruncations(double left, double right);
  static double getDefaultLeftTruncation();
  static double getDefaultRightTruncation();
  // Back to 0.001 and 0.999. For tests.
  static void resetDefaultTruncations();
  // Puts back defaults read before with the getters (a reader that refused its file).
  static void restoreDefaultTruncations(double left, double right);

 protected:
  TruncatedFactor();
  TruncatedFactor(const TruncatedFactor& other) = default;

  double leftTruncation_;
  double rightTruncation_;
};

template <typename Cumulative>
double ContinuousFactor::invertInSegmentWith(const Cumulative& cumulativeAt, double p, double relativeTolerance,
                                             int maxIterations, bool earlyReturn) const {
  if (!(p >= 0)) p = 0;  // also not-a-number, e.g. from truncations read from a damaged file
  if (p > 1) p = 1;
  int k = static_cast<int>(100 * p);
  if (k >= 100) return table_[100].x;
  if (k < 0) k = 0;
  CumulativePoint lo = table_[static_cast<std::size_t>(k)];
  CumulativePoint hi = table_[static_cast<std::size_t>(k) + 1];
  const double tol = std::fabs(lo.F) * relativeTolerance;
  if (earlyReturn && std::fabs(lo.F - p) < tol) return lo.x;
  if (std::fabs(lo.F - hi.F) <= tol) return (lo.x + hi.x) / 2;

  // The bracket [lo, hi] shrinks as in a bisection (a point with F <= p becomes lo, any other
  // hi) and the loop ends on the bisection's own condition, but the points come from regula
  // falsi with the Illinois rule: a few evaluations instead of about thirty. The aim alternates a
  // quarter of the tolerance above and below p, so that once the root is found the next point
  // lands just beyond it and both ends close in. After kInterpolations points the rest is
  // plain halving, which bounds the work for any cumulative.
  constexpr int kInterpolations = 8;
  double loResidual = lo.F - p;  // the Illinois rule halves the residual of an end that stays
  double hiResidual = hi.F - p;
  int lastMoved = 0;  // -1: lo moved last, +1: hi moved last
  for (int it = 0; it < maxIterations; ++it) {
    const double mid = (lo.x + hi.x) / 2;
    double xm = mid;
    if (it < kInterpolations && loResidual <= 0 && hiResidual > 0) {
      const double quarter = 0.25 * std::fabs(lo.F) * relativeTolerance;
      const double aim = lastMoved < 0 ? quarter : lastMoved > 0 ? -quarter : 0.0;
      const double t = (aim - loResidual) / (hiResidual - loResidual);
      const double xi = lo.x + (hi.x - lo.x) * t;
      if (xi > lo.x && xi < hi.x) xm = xi;
    }
    if (xm == lo.x || xm == hi.x) break;  // the bracket cannot shrink any more
    const double fm = cumulativeAt(xm);
    if (fm <= p) {
      lo = {xm, fm};
      loResidual = fm - p;
      if (lastMoved < 0) hiResidual /= 2;
      lastMoved = -1;
    } else {
      hi = {xm, fm};
      hiResidual = fm - p;
      if (lastMoved > 0) loResidual /= 2;
      lastMoved = 1;
    }
    if (!(std::fabs(lo.F - hi.F) > std::fabs(lo.F) * relativeTolerance)) break;
  }
  return (lo.x + hi.x) / 2;
}

// A new factor of the class with that type name ("Normal", ..., "Dummy"), default-constructed;
// null for an unknown type name.
std::unique_ptr<Factor> createFactor(std::string_view typeName);

}  // namespace pyxtar
