#include "numerics/moments.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace pyxtar {

namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// The centre is moved and the sums taken again when the mean deviation from it passes 1/1024 of
// the root mean square deviation: below that the binomial expansion loses nothing.
constexpr double kLargestKeptShift = 0x1p-20;  // squared, against the mean square deviation

// Four lanes of sums, two doubles a register: lane k holds the terms of the positions l with
// l mod 4 = k, and the lanes are added as (0 + 1) + (2 + 3).
using Pair = double __attribute__((vector_size(16)));

Pair loadPair(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

struct Lanes {
  Pair low = {0.0, 0.0}, high = {0.0, 0.0};  // lanes 0, 1 and 2, 3

  void addAt(std::size_t l, double term) {
    if ((l & 3) < 2)
      low[l & 1] += term;
    else
      high[l & 1] += term;
  }
  double total() const { return (low[0] + low[1]) + (high[0] + high[1]); }
};

}  // namespace

void ValueExtent::add(const double* values, std::size_t n) {
  if (n == 0) return;
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // The sum, the smallest and the largest value at once.
  Lanes sum;
  Pair lows[2] = {{kInfinity, kInfinity}, {kInfinity, kInfinity}};
  Pair highs[2] = {{-kInfinity, -kInfinity}, {-kInfinity, -kInfinity}};
  std::size_t l = 0;
  for (; l + 4 <= n; l += 4) {
    const Pair a = loadPair(values + l), b = loadPair(values + l + 2);
    sum.low += a;
    sum.high += b;
    lows[0] = a < lows[0] ? a : lows[0];
    lows[1] = b < lows[1] ? b : lows[1];
    highs[0] = a > highs[0] ? a : highs[0];
    highs[1] = b > highs[1] ? b : highs[1];
  }
  double low = std::min(std::min(lows[0][0], lows[0][1]), std::min(lows[1][0], lows[1][1]));
  double high = std::max(std::max(highs[0][0], highs[0][1]), std::max(highs[1][0], highs[1][1]));
  for (; l < n; ++l) {
    sum.addAt(l, values[l]);
    low = values[l] < low ? values[l] : low;
    high = values[l] > high ? values[l] : high;
  }
  ValueExtent block;
  block.sum = sum.total();
  if (std::isfinite(block.sum)) {
    // Every value is a finite number (an infinite or NaN one would have made the sum so).
    block.count = static_cast<std::int64_t>(n);
    block.min = low;
    block.max = high;
  } else {
    // Values that are not finite numbers are left out (or the sum passed the largest double:
    // the same sum again, value by value).
    sum = Lanes{};
    block.min = kInfinity;
    block.max = -kInfinity;
    for (l = 0; l < n; ++l) {
      const double v = values[l];
      if (!std::isfinite(v)) {
        block.nonFinite = true;
        continue;
      }
      ++block.count;
      sum.addAt(l, v);
      block.min = std::min(block.min, v);
      block.max = std::max(block.max, v);
    }
    block.sum = sum.total();
  }
  add(block);
}

void ValueExtent::add(const ValueExtent& later) {
  nonFinite = nonFinite || later.nonFinite;
  if (later.count == 0) return;
  min = count == 0 ? later.min : std::min(min, later.min);
  max = count == 0 ? later.max : std::max(max, later.max);
  sum = count == 0 ? later.sum : sum + later.sum;
  count += later.count;
}

MomentFrame::MomentFrame(const ValueExtent& extent) {
  if (extent.count <= 0) return;
  // A spread beyond the largest double: the values halved (exact, but for values some 1e308
  // times smaller than the spread, which lose a last bit).
  if (!std::isfinite(extent.max - extent.min)) half_ = 0.5;
  lowest_ = extent.min * half_;
  highest_ = extent.max * half_;
  const double mean = extent.sum / static_cast<double>(extent.count) * half_;
  centre_ = std::isfinite(mean) ? std::clamp(mean, lowest_, highest_) : lowest_ * 0.5 + highest_ * 0.5;
  const double spread = highest_ - lowest_;
  if (spread > 0.0) {
    // The spread times the scale lies in [1, 2); a spread below the smallest normal double keeps
    // the largest scale that is a double.
    exponent_ = std::max(std::ilogb(spread), -std::numeric_limits<double>::max_exponent + 1);
    scale_ = std::ldexp(1.0, -exponent_);
  }
}

void MomentFrame::deviations(const double* values, std::size_t n, double* out) const {
  const double half = half_, centre = centre_, scale = scale_;
  if (half == 1.0) {
    for (std::size_t l = 0; l < n; ++l) out[l] = (values[l] - centre) * scale;
  } else {
    for (std::size_t l = 0; l < n; ++l) out[l] = (values[l] * half - centre) * scale;
  }
}

bool MomentFrame::moveCentre(double shift) {
  if (!std::isfinite(shift)) return false;
  const double moved = std::clamp(centre_ + std::ldexp(shift, exponent_), lowest_, highest_);
  if (moved == centre_) return false;
  centre_ = moved;
  return true;
}

double MomentFrame::inValueUnits(double d) const { return std::ldexp(d, exponent_) / half_; }

double MomentFrame::valueAt(double d) const { return (centre_ + std::ldexp(d, exponent_)) / half_; }

void DeviationSums::add(const double* d, std::size_t n) {
  Lanes s1, s2, s3, s4;
  std::size_t l = 0;
  for (; l + 4 <= n; l += 4) {
    const Pair a = loadPair(d + l), b = loadPair(d + l + 2);
    const Pair a2 = a * a, b2 = b * b;
    s1.low += a;
    s1.high += b;
    s2.low += a2;
    s2.high += b2;
    s3.low += a2 * a;
    s3.high += b2 * b;
    s4.low += a2 * a2;
    s4.high += b2 * b2;
  }
  for (; l < n; ++l) {
    const double v = d[l], v2 = v * v;
    s1.addAt(l, v);
    s2.addAt(l, v2);
    s3.addAt(l, v2 * v);
    s4.addAt(l, v2 * v2);
  }
  d1 += s1.total();
  d2 += s2.total();
  d3 += s3.total();
  d4 += s4.total();
}

void DeviationSums::add(const DeviationSums& later) {
  d1 += later.d1;
  d2 += later.d2;
  d3 += later.d3;
  d4 += later.d4;
}

CentralMoments::CentralMoments(const MomentFrame& frame, std::int64_t count, const DeviationSums& sums)
    : frame_(frame), count_(count > 0 ? count : 0) {
  if (count_ == 0) return;
  // The centre is a rounded number, off the mean by e = (sum of the deviations) / n. The sums
  // about the mean from those about the centre (sum of (d - e)^p expanded, with n e = sum of d):
  const double e = sums.d1 / static_cast<double>(count_);
  shift_ = e;
  rawSquares_ = sums.d2;
  m2_ = sums.d2 - e * sums.d1;
  m3_ = sums.d3 - 3.0 * e * sums.d2 + 2.0 * e * e * sums.d1;
  m4_ = sums.d4 - 4.0 * e * sums.d3 + 6.0 * e * e * sums.d2 - 3.0 * e * e * e * sums.d1;
  if (m2_ < 0.0) m2_ = 0.0;  // round-off of values that barely differ
}

double CentralMoments::mean() const { return count_ > 0 ? frame_.valueAt(shift_) : kNotANumber; }

double CentralMoments::standardDeviation(double divisor) const {
  if (!(divisor > 0.0)) return kNotANumber;
  return frame_.inValueUnits(std::sqrt(m2_ / divisor));
}

double CentralMoments::variance(double divisor) const {
  const double s = standardDeviation(divisor);
  return s * s;
}

double CentralMoments::skewness(double divisor, double deviationDivisor) const {
  if (!hasSpread() || !(divisor > 0.0) || !(deviationDivisor > 0.0)) return kNotANumber;
  const double s = std::sqrt(m2_ / deviationDivisor);
  return m3_ / (divisor * s * s * s);
}

double CentralMoments::excessKurtosis(double divisor, double deviationDivisor) const {
  if (!hasSpread() || !(divisor > 0.0) || !(deviationDivisor > 0.0)) return kNotANumber;
  const double s2 = m2_ / deviationDivisor;
  return m4_ / (divisor * s2 * s2) - 3.0;
}

bool CentralMoments::wantsRecentring() const {
  return std::isfinite(shift_) && shift_ * shift_ * static_cast<double>(count_) > rawSquares_ * kLargestKeptShift;
}

CentralMoments momentsOf(const double* values, std::size_t n, ValueExtent* extentOut) {
  ValueExtent extent;
  extent.add(values, n);
  if (extentOut != nullptr) *extentOut = extent;
  std::vector<double> finite;
  if (extent.nonFinite) {
    for (std::size_t l = 0; l < n; ++l)
      if (std::isfinite(values[l])) finite.push_back(values[l]);
    values = finite.data();
    n = finite.size();
  }
  MomentFrame frame(extent);
  CentralMoments moments;
  // Once about the first centre, and again (rarely) about the mean when that pays.
  for (int round = 0; round < 3; ++round) {
    DeviationSums sums;
    constexpr std::size_t kBlock = 256;
    double d[kBlock];
    for (std::size_t first = 0; first < n; first += kBlock) {
      const std::size_t count = std::min(kBlock, n - first);
      frame.deviations(values + first, count, d);
      sums.add(d, count);
    }
    moments = CentralMoments(frame, extent.count, sums);
    if (!moments.wantsRecentring() || !frame.moveCentre(moments.shift())) break;
  }
  return moments;
}

}  // namespace pyxtar
