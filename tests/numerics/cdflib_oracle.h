#pragma once
// Shared helpers of the cumulative distribution tests: relative error against an oracle value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace cdftest {

// Relative difference, measured against max(|expected|, floor) so that values near 0 are compared
// absolutely at the floor.
inline double relDiff(double got, double expected, double floor = 1e-300) {
  if (got == expected) return 0.0;
  if (std::isnan(got) || std::isnan(expected)) return HUGE_VAL;
  return std::fabs(got - expected) / std::max(std::fabs(expected), floor);
}

// Far in a tail a probability is exp(-y) with a large y, and y's last-place rounding becomes a
// relative error of about y * 1e-16 in the value: the tolerance grows with |ln v| / 50 there.
inline double tailScaled(double relErr, double expected) {
  if (!(expected > 0)) return relErr;
  return relErr / (1.0 + std::fabs(std::log(expected)) / 50.0);
}

// Keeps the worst relative error of a comparison grid and where it occurred.
struct Worst {
  double err = 0.0;
  std::string where;
  bool tail = false;  // measure with tailScaled
  void add(double got, double expected, const std::string& at, double floor = 1e-300) {
    double e = relDiff(got, expected, floor);
    if (tail) e = tailScaled(e, std::max(std::fabs(expected), floor));
    if (e > err || std::isnan(e)) {
      err = e;
      where = at + " got " + std::to_string(got) + " expected " + std::to_string(expected);
    }
  }
};

}  // namespace cdftest
