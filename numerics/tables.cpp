/*
 * Looks up statistical critical values. studentQuantile picks a column by testing the level
 * against narrow open windows, then picks a row by degrees of freedom, averaging the two
 * neighbouring rows between 30 and 120. ksCriticalValue picks a coefficient from a confidence
 * window and divides it by sqrt(n). Both answer -1.0 for a level or confidence outside every
 * window, and for too few degrees of freedom or observations.
 */
#include "numerics/tables.h"

#include <cmath>

namespace pyxtar {
namespace {

constexpr int kLevelCount = 7;

// Levels 0.75, 0.90, 0.95, 0.975, 0.99, 0.995, 0.9995 and the open windows that select them.
constexpr float kLevelLow[kLevelCount] = {0.74f, 0.89f, 0.94f, 0.97f, 0.989f, 0.9949f, 0.9994f};
// The windows do not overlap, so at most one column matches. For example, 0.95f lies in (0.94f,
// 0.96f) and selects column 2, while 0.925f matches no window.
constexpr float kLevelHigh[kLevelCount] = {0.76f, 0.91f, 0.96f, 0.98f, 0.991f, 0.9951f, 0.9996f};

// Rows 1..30, then 40, 60, 120 and the normal quantiles (above 120).
constexpr int kRowCount = 34;
// Row r for r < 30 holds r + 1 degrees of freedom, so studentQuantile indexes it with
// degreesOfFreedom - 1.
constexpr double kStudentTable[kRowCount][kLevelCount] = {
    {1.000, 3.078, 6.314, 12.706, 31.821, 63.657, 636.619},
    {0.816, 1.886, 2.920, 4.303, 6.965, 9.925, 31.598},
    {0.765, 1.638, 2.353, 3.182, 4.541, 5.841, 12.941},
    {0.741, 1.533, 2.132, 2.776, 3.747, 4.604, 8.610},
    {0.727, 1.476, 2.015, 2.571, 3.365, 4.032, 6.859},
    {0.718, 1.440, 1.943, 2.447, 3.143, 3.707, 5.959},
    {0.711, 1.415, 1.895, 2.365, 2.998, 3.499, 5.405},
    {0.706, 1.397, 1.860, 2.306, 2.896, 3.355, 5.041},
    {0.703, 1.383, 1.833, 2.262, 2.821, 3.250, 4.781},
    {0.700, 1.372, 1.812, 2.228, 2.764, 3.169, 4.587},
    {0.697, 1.363, 1.796, 2.201, 2.718, 3.106, 4.437},
    {0.695, 1.356, 1.782, 2.179, 2.681, 3.055, 4.318},
    {0.694, 1.350, 1.771, 2.160, 2.650, 3.012, 4.221},
    {0.692, 1.345, 1.761, 2.145, 2.624, 2.977, 4.140},
    {0.691, 1.341, 1.753, 2.131, 2.602, 2.947, 4.073},
    {0.690, 1.337, 1.746, 2.120, 2.583, 2.921, 4.015},
    {0.689, 1.333, 1.740, 2.110, 2.567, 2.898, 3.965},
    {0.688, 1.330, 1.734, 2.101, 2.552, 2.878, 3.922},
    {0.688, 1.328, 1.729, 2.093, 2.539, 2.861, 3.883},
    {0.687, 1.325, 1.725, 2.086, 2.528, 2.845, 3.850},
    {0.686, 1.323, 1.721, 2.080, 2.518, 2.831, 3.819},
    {0.686, 1.321, 1.717, 2.074, 2.508, 2.819, 3.792},
    {0.685, 1.319, 1.714, 2.069, 2.500, 2.807, 3.767},
    {0.685, 1.318, 1.711, 2.064, 2.492, 2.797, 3.745},
    {0.684, 1.316, 1.708, 2.060, 2.485, 2.787, 3.725},
    {0.684, 1.315, 1.706, 2.056, 2.479, 2.779, 3.707},
    {0.684, 1.314, 1.703, 2.052, 2.473, 2.771, 3.690},
    {0.683, 1.313, 1.701, 2.048, 2.467, 2.763, 3.674},
    {0.683, 1.311, 1.699, 2.045, 2.462, 2.756, 3.659},
    {0.683, 1.310, 1.697, 2.042, 2.457, 2.750, 3.646},
    {0.681, 1.303, 1.684, 2.021, 2.423, 2.704, 3.551},
    {0.679, 1.296, 1.671, 2.000, 2.390, 2.660, 3.460},
    {0.677, 1.289, 1.658, 1.980, 2.358, 2.617, 3.373},
    {0.674, 1.282, 1.645, 1.960, 2.326, 2.576, 3.291},
};
constexpr int kRow30 = 29;
constexpr int kRow40 = 30;
constexpr int kRow60 = 31;
constexpr int kRow120 = 32;
constexpr int kRowNormal = 33;

// For example, 50 degrees of freedom at level 0.95 falls in 41..60 and gives (1.684 + 1.671) / 2 =
// 1.6775.
double rowMean(int row1, int row2, int column) {
  return (kStudentTable[row1][column] + kStudentTable[row2][column]) / 2.0;
}

}  // namespace

double studentQuantile(int degreesOfFreedom, float level) {
  int column = -1;
  for (int c = 0; c < kLevelCount; ++c) {
    if (level > kLevelLow[c] && level < kLevelHigh[c]) {
      column = c;
      break;
    }
  }
  // The column is searched before degrees of freedom are checked, but either failure gives the
  // same -1.0.
  if (column < 0 || degreesOfFreedom < 1) return -1.0;
  if (degreesOfFreedom <= 30) return kStudentTable[degreesOfFreedom - 1][column];
  if (degreesOfFreedom <= 40) return rowMean(kRow30, kRow40, column);
  if (degreesOfFreedom <= 60) return rowMean(kRow40, kRow60, column);
  if (degreesOfFreedom <= 120) return rowMean(kRow60, kRow120, column);
  // Above 120 degrees of freedom, the last row's normal quantiles are used, for example 1.645 at
  // level 0.95.
  return kStudentTable[kRowNormal][column];
}

double ksCriticalValue(int n, double confidence) {
  if (n < 1) return -1.0;
  double c;
  if (confidence > 0.795 && confidence < 0.805) {
    c = 1.07;
  } else if (confidence > 0.895 && confidence < 0.905) {
    c = 1.22;
  } else if (confidence > 0.945 && confidence < 0.955) {
    c = 1.36;
  } else if (confidence > 0.975 && confidence < 0.985) {
    c = 1.52;
  } else if (confidence > 0.985 && confidence < 0.995) {
    c = 1.63;
  } else {
    return -1.0;
  }
  // For example, n = 25 at confidence 0.95 gives 1.36 / 5 = 0.272.
  return c / std::sqrt(static_cast<double>(n));
}

}  // namespace pyxtar
