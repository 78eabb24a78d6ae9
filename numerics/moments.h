#pragma once
// Moments of a set of values (mean, spread, skewness, kurtosis), computed the stable way for any
// finite data: far from 0, narrow, tiny or huge.
//
// First pass (ValueExtent): how many values are finite numbers, the smallest and the largest of
// them and their sum. Second pass: the deviations are taken from a centre inside [smallest,
// largest] (the rounded mean) and multiplied by the power of two that brings the spread (largest -
// smallest) between 1 and 2 (MomentFrame), so that no power of a deviation up to the fourth
// overflows or vanishes, and values of one magnitude subtract exactly; the sums of the deviations
// and of their powers (DeviationSums) are then moved from the centre to the mean by the binomial
// expansion (CentralMoments). The centre is off the mean by the round-off of the first sum: while
// that offset is small against the spread, the expansion loses nothing; when it is not, the sums
// are taken again about the moved centre (MomentFrame::moveCentre, momentsOf does it).
//
// Sums run in four lanes (the value at position l of a block in lane l mod 4) and blocks are added
// in the order the caller gives them: the result depends on the values and that order alone.
// Equal values have no spread: their deviations are exactly 0, whatever their magnitude.

#include <cstddef>
#include <cstdint>

namespace pyxtar {

// First pass: the finite values, their extremes and their sum.
struct ValueExtent {
  std::int64_t count = 0;  // values that are finite numbers
  double min = 0.0;        // smallest and largest of them (meaningless while count is 0)
  double max = 0.0;
  double sum = 0.0;        // their sum (beyond the largest double for values near it)
  bool nonFinite = false;  // a value that is not a finite number was seen (and left out)

  // Adds values[0 .. n - 1].
  void add(const double* values, std::size_t n);
  // Adds the extent of later values.
  void add(const ValueExtent& later);
};

// Where the deviations are taken from and their scale: a value x deviates by
// (x * half - centre) * scale, half 0.5 only when the spread passes the largest double.
class MomentFrame {
 public:
  MomentFrame() = default;
  explicit MomentFrame(const ValueExtent& extent);

  double deviation(double x) const { return (x * half_ - centre_) * scale_; }
  // out[l] = deviation(values[l]), l = 0 .. n - 1.
  void deviations(const double* values, std::size_t n, double* out) const;

  // Moves the centre by `shift` (a deviation), kept inside the values' range; false when the
  // centre stays where it is.
  bool moveCentre(double shift);

  // A deviation d in the values' units (may pass the largest double).
  double inValueUnits(double d) const;
  // The value at deviation d from the centre.
  double valueAt(double d) const;

 private:
  double centre_ = 0.0;  // in units of x * half
  double half_ = 1.0;
  double scale_ = 1.0;   // 2^-exponent_
  int exponent_ = 0;
  double lowest_ = 0.0, highest_ = 0.0;  // the range of the centre, in units of x * half
};

// Second pass: sums of the deviations and of their second, third and fourth powers.
struct DeviationSums {
  double d1 = 0.0, d2 = 0.0, d3 = 0.0, d4 = 0.0;

  // Adds the deviations d[0 .. n - 1].
  void add(const double* d, std::size_t n);
  void add(const DeviationSums& later);
};

// The sums of the powers of the deviations from the mean, moved there from the frame's centre.
class CentralMoments {
 public:
  CentralMoments() = default;
  CentralMoments(const MomentFrame& frame, std::int64_t count, const DeviationSums& sums);

  std::int64_t count() const { return count_; }
  // NaN without values.
  double mean() const;
  // The values are not all equal (two values at least, and a sum of squared deviations above 0).
  bool hasSpread() const { return m2_ > 0.0; }

  // sqrt(sum of squared deviations / divisor) and its square, in the values' units (beyond the
  // largest double they are infinite); NaN for a divisor that is not above 0.
  double standardDeviation(double divisor) const;
  double variance(double divisor) const;
  // sum d^3 / (divisor s^3) and sum d^4 / (divisor s^4) - 3, s the standard deviation with
  // divisor `deviationDivisor`; NaN (0 / 0) without spread.
  double skewness(double divisor, double deviationDivisor) const;
  double excessKurtosis(double divisor, double deviationDivisor) const;

  // The mean deviation from the frame's centre, and whether it is so large against the spread
  // that sums taken again about the moved centre would be more accurate.
  double shift() const { return shift_; }
  bool wantsRecentring() const;
  // Sum of squared deviations from the mean, in the frame's scale (for ratios such as
  // correlations, where the scale cancels).
  double scaledSquares() const { return m2_; }

 private:
  MomentFrame frame_;
  std::int64_t count_ = 0;
  double shift_ = 0.0;
  double m2_ = 0.0, m3_ = 0.0, m4_ = 0.0;  // in the frame's scale
  double rawSquares_ = 0.0;                // sum of squared deviations from the centre
};

// Both passes over the finite values among values[0 .. n - 1] (and the sums again about a moved
// centre when that is more accurate); the first pass's extent into `extent` when it is given.
CentralMoments momentsOf(const double* values, std::size_t n, ValueExtent* extent = nullptr);

}  // namespace pyxtar
