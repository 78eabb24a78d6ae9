/*
 * Checks studentQuantile and ksCriticalValue against expected table values, each case in a loop
 * whose failure message names its inputs. A level is matched to a tabulated column through a
 * window around it, degrees between tabulated rows expect the mean of two neighbouring rows, and
 * above 120 degrees the normal quantiles come back. A result of -1.0 marks a level outside every
 * window, a NaN level, or a count of zero or less.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "numerics/tables.h"

namespace pyxtar {
namespace {

TEST(StudentQuantile, TableLookupWindowsAndAveragedRows) {
  struct Case {
    int degrees;
    float level;
    double expected;
  };
  const Case cases[] = {
      {10, 0.95f, 1.812},
      {12, 0.975f, 2.179},
      {1, 0.9995f, 636.619},
      {30, 0.75f, 0.683},
      {35, 0.95f, (1.697 + 1.684) / 2},
      {40, 0.95f, (1.697 + 1.684) / 2},  // row 40 alone is never returned
      {31, 0.99f, (2.457 + 2.423) / 2},
      {41, 0.90f, (1.303 + 1.296) / 2},
      {60, 0.995f, (2.704 + 2.660) / 2},
      {61, 0.975f, (2.000 + 1.980) / 2},
      {120, 0.9995f, (3.460 + 3.373) / 2},
      {121, 0.975f, 1.960},
      {1000, 0.975f, 1.960},
      {5, 0.9495f, 2.015},   // inside the window of 0.95
      {7, 0.9405f, 1.895},
      {3, 0.9950f, 5.841},
      {10, 0.96f, -1.0},     // the windows exclude their bounds (compared in single precision)
      {10, 0.94f, -1.0},
      {10, 0.98f, -1.0},
      {10, 0.5f, -1.0},
      {0, 0.95f, -1.0},
      {-3, 0.95f, -1.0},
      {10, std::numeric_limits<float>::quiet_NaN(), -1.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(studentQuantile(c.degrees, c.level), c.expected)
        << c.degrees << " degrees, level " << c.level;
}

TEST(StudentQuantile, AboveOneHundredTwentyGivesTheNormalQuantiles) {
  // The last row is the normal quantile to three decimals.
  const float levels[] = {0.75f, 0.90f, 0.95f, 0.975f, 0.99f, 0.995f, 0.9995f};
  const double normal[] = {0.6745, 1.2816, 1.6449, 1.9600, 2.3263, 2.5758, 3.2905};
  // A tolerance of 6e-4 covers rounding to three decimals, which is off by at most 5e-4: 0.6745
  // becomes 0.674 or 0.675, each 0.0005 away.
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(studentQuantile(500, levels[i]), normal[i], 6e-4);
}

TEST(KsCriticalValue, ConfidenceWindows) {
  struct Case {
    int n;
    double confidence;
    double expected;
  };
  // The case with n of 25 shows the form of the values: 1.63 over the square root of 25, which is
  // 5, gives 0.326.
  const Case cases[] = {
      {100, 0.95, 0.136},
      {100, 0.80, 0.107},
      {4, 0.90, 0.61},
      {1, 0.98, 1.52},
      {25, 0.99, 1.63 / 5},
      {100, 0.985, -1.0},  // between two windows, belongs to neither
      {100, 0.805, -1.0},
      {100, 0.5, -1.0},
      {100, std::nan(""), -1.0},
      {0, 0.95, -1.0},
      {-4, 0.95, -1.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ksCriticalValue(c.n, c.confidence), c.expected)
        << c.n << " values, confidence " << c.confidence;
}

}  // namespace
}  // namespace pyxtar
