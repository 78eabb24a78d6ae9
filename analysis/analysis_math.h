#pragma once
// Small statistical tools shared by the uncertainty and sensitivity results: the two-sided
// Student-t quantile, the Kolmogorov-Smirnov coefficient, sort orders and mid-ranks, a read-only
// view of a rows x columns table of doubles, and the number reading of the result blocks.

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace pyxtar {

class SampleValues;

// A rows x columns table of doubles stored line by line (row-major), not owned.
struct ValueTable {
  const double* values = nullptr;
  int rows = 0;
  int columns = 0;

  double at(int row, int column) const {
    return values[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                  static_cast<std::size_t>(column)];
  }
  const double* line(int row) const {
    return values + static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
  }
};

// Copies a sample matrix into `storage` line by line and answers a view of the copy (the
// computations read every column many times; the matrix itself lives in temporary files).
// An empty view when a line cannot be read.
ValueTable loadTable(const SampleValues& values, std::vector<double>& storage);

// The quantile t of Student's t with `degreesOfFreedom` for the two-sided interval at `level`:
// P(|T| <= t) = level, i.e. the quantile at (1 + level) / 2. -1.0 when there is none
// (degrees of freedom below 1, level outside (0, 1), or a failure of the distribution routine).
double studentTwoSidedQuantile(double level, double degreesOfFreedom);

// The coefficient c of the Kolmogorov-Smirnov critical value c / sqrt(n) at a confidence level:
// the tabulated constants where the table has the level, else the asymptotic Kolmogorov value
// sqrt(-ln((1 - level) / 2) / 2). -1.0 for a level outside (0, 1).
double ksCoefficient(double level);

// The permutation that sorts values[0 .. n-1] ascending; equal values keep their index order.
void sortOrder(const double* values, int n, std::vector<int>& order);

// Ranks 1 .. n of values[0 .. n-1] with ties given the mean of their positions (mid-ranks).
// `order` is the ascending sort order of the values (from sortOrder).
void midRanks(const double* values, int n, const std::vector<int>& order, double* ranks);
void midRanks(const double* values, int n, double* ranks);

// Index values divided by their sum: the sum of the first `count` values that are finite numbers
// divides every finite value (the later ones too). A value that is not a finite number is neither
// summed nor divided; `leftOut` lists such positions among the first `count`. A sum of 0, or one
// beyond the largest double, divides nothing.
struct SumNormalised {
  std::vector<double> values;
  std::vector<int> leftOut;
};
SumNormalised normalisedBySum(std::vector<double> values, int count);

// Runs task(i) for i = 0 .. count-1, spread over a few threads (the calling thread among them).
// Tasks must write to separate places; the call returns when every task has run.
void parallelFor(int count, const std::function<void(int)>& task);

// Number reading for the result blocks: one white-space separated word parsed in the C locale
// ("nan" is accepted: it marks values that are not available). On failure the stream is put into
// the failed state and false is returned.
bool readNumber(std::istream& in, double& value);
bool readCount(std::istream& in, int& value);

}  // namespace pyxtar
