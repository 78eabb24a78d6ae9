#pragma once
// Statistical tables: a Student t quantile looked up in a fixed three-decimal table and the
// Kolmogorov-Smirnov critical value.

namespace pyxtar {

// Upper quantile t with P(T <= t) = level for Student's t with the given degrees of freedom,
// from the table of the levels 0.75, 0.90, 0.95, 0.975, 0.99, 0.995 and 0.9995 (each accepts a
// small window around it, compared in single precision). Degrees of freedom between the
// tabulated rows 30, 40, 60 and 120 take the mean of the neighbouring rows; above 120 the
// normal quantiles. Answers -1.0 when the table has no such value.
double studentQuantile(int degreesOfFreedom, float level);

// Kolmogorov-Smirnov critical value c / sqrt(n) for the confidences 0.80, 0.90, 0.95, 0.98 and
// 0.99 (each within +-0.005, bounds excluded); -1.0 for any other confidence or n < 1.
double ksCriticalValue(int n, double confidence);

}  // namespace pyxtar
