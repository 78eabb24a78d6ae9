#include "prep/sample_statistics.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>

#include "platform/worker_pool.h"
#include "prep/sample_values.h"

namespace pyxtar {

namespace {

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

// The sums of compute from the columns themselves, column by column on several threads: every
// sum takes its terms in line order, as the line by line loop does, so the results are the same.
void columnSums(const std::vector<const double*>& columns, int lines, std::vector<double>& mean, std::vector<double>& m2,
                std::vector<double>& m3, std::vector<double>& m4, std::vector<double>& cross) {
  const int n = static_cast<int>(columns.size());
  const int threads = std::min(SampleValues::workerThreads(), std::max(1, static_cast<int>(std::int64_t{lines} * n / 65536)));
  runOnWorkers(n, threads, [&](int c) {
    const double* x = columns[static_cast<size_t>(c)];
    double sum = 0.0;
    for (int l = 0; l < lines; ++l) sum += x[l];
    mean[static_cast<size_t>(c)] = sum / lines;
  });
  // Column c owns its moments and the products with the columns after it; c and n - 1 - c go
  // together so that the tasks are of about the same size.
  runOnWorkers((n + 1) / 2, threads, [&](int task) {
    const int owned[2] = {task, n - 1 - task};
    for (int i = 0; i < (owned[1] == task ? 1 : 2); ++i) {
      const int c = owned[i];
      const double* x = columns[static_cast<size_t>(c)];
      const double mc = mean[static_cast<size_t>(c)];
      double s2 = 0.0, s3 = 0.0, s4 = 0.0;
      // Summed apart from the other tasks' rows (no cache line shared while summing).
      std::vector<double> row(static_cast<size_t>(n), 0.0);
      for (int l = 0; l < lines; ++l) {
        const double d = x[l] - mc;
        const double d2 = d * d;
        s2 += d2;
        s3 += d2 * d;
        s4 += d2 * d2;
        for (int k = c + 1; k < n; ++k) {
          row[k] += d * (columns[static_cast<size_t>(k)][l] - mean[static_cast<size_t>(k)]);
        }
      }
      std::copy(row.begin() + c + 1, row.end(), cross.begin() + static_cast<std::ptrdiff_t>(c) * n + c + 1);
      m2[static_cast<size_t>(c)] = s2;
      m3[static_cast<size_t>(c)] = s3;
      m4[static_cast<size_t>(c)] = s4;
    }
  });
}

}  // namespace

SampleStatistics::SampleStatistics(const SampleValues& samples) { recompute(samples); }

SampleStatistics::SampleStatistics(const double* values, int lines, int columns) {
  compute(lines, columns, lines, [&](int first, int, std::vector<double>&) {
    return values + static_cast<size_t>(first) * static_cast<size_t>(columns);
  });
}

void SampleStatistics::recompute(const SampleValues& samples) {
  const int columns = samples.getColumnCount();
  std::vector<const double*> inMemory;
  for (int c = 0; c < columns && samples.isInMemory() && samples.getLineCount() > 0; ++c) {
    inMemory.push_back(samples.memoryColumn(c));
  }
  compute(samples.getLineCount(), columns, columns > 0 ? std::max(1, 8192 / columns) : 1,
          [&](int first, int count, std::vector<double>& block) {
            block.resize(static_cast<size_t>(count) * static_cast<size_t>(columns));
            samples.getLines(first, count, block.data());
            return static_cast<const double*>(block.data());
          },
          static_cast<int>(inMemory.size()) == columns ? &inMemory : nullptr);
}

// The lines come `blockLines` at a time: readBlock(first, count, scratch) gives lines first ..
// first + count - 1, one after the other.
template <typename BlockReader>
void SampleStatistics::compute(int lines, int columns, int blockLines, BlockReader readBlock,
                               const std::vector<const double*>* columnData) {
  columnCount_ = columns > 0 ? columns : 0;
  const int n = columnCount_;
  correlations_.assign(static_cast<size_t>(n) * n, 0.0);
  moments_.assign(static_cast<size_t>(n) * 4, 0.0);
  for (int c = 0; c < n; ++c) correlations_[static_cast<size_t>(c) * n + c] = 1.0;
  if (n == 0 || lines <= 0) return;
  std::vector<double> scratch;
  // Each line of the matrix in order, as f(line values).
  const auto forEachLine = [&](auto f) {
    for (int first = 0; first < lines; first += blockLines) {
      const int count = std::min(blockLines, lines - first);
      const double* block = readBlock(first, count, scratch);
      for (int l = 0; l < count; ++l) f(block + static_cast<size_t>(l) * static_cast<size_t>(n));
    }
  };
  std::vector<double> mean(static_cast<size_t>(n), 0.0);
  std::vector<double> m2(n, 0.0), m3(n, 0.0), m4(n, 0.0), d(n);
  std::vector<double> cross(static_cast<size_t>(n) * n, 0.0);
  // The sums of the lines, each column multiplied by its scale (a power of two: exact for every
  // value that stays a normal number once scaled).
  std::vector<double> scale(static_cast<size_t>(n), 1.0);
  const auto lineSums = [&] {
    std::fill(mean.begin(), mean.end(), 0.0);
    std::fill(m2.begin(), m2.end(), 0.0);
    std::fill(m3.begin(), m3.end(), 0.0);
    std::fill(m4.begin(), m4.end(), 0.0);
    std::fill(cross.begin(), cross.end(), 0.0);
    forEachLine([&](const double* line) {
      for (int c = 0; c < n; ++c) mean[c] += line[c] * scale[c];
    });
    for (int c = 0; c < n; ++c) mean[c] /= lines;
    forEachLine([&](const double* line) {
      for (int c = 0; c < n; ++c) {
        d[c] = line[c] * scale[c] - mean[c];
        const double d2 = d[c] * d[c];
        m2[c] += d2;
        m3[c] += d2 * d[c];
        m4[c] += d2 * d2;
      }
      for (int c = 0; c < n; ++c) {
        double* row = cross.data() + static_cast<size_t>(c) * n;
        for (int k = c + 1; k < n; ++k) row[k] += d[c] * d[k];
      }
    });
  };
  if (columnData) {
    columnSums(*columnData, lines, mean, m2, m3, m4, cross);
  } else {
    lineSums();
  }
  // Sums beyond the range of doubles (values from about 1e77 on: the fourth powers), or values
  // that are not finite numbers: the sums again, each column scaled by a power of two that brings
  // its largest magnitude near 1. The scaling is exact for every value that stays a normal number
  // once scaled; only a value some 1e308 times smaller than its column's largest falls below that
  // and loses low bits, far less than the moments can show. A column holding a value that is not
  // a finite number has no moments and no correlations.
  std::vector<char> valueless(static_cast<size_t>(n), 0);
  bool rescale = false;
  for (int c = 0; c < n && !rescale; ++c) {
    rescale = !std::isfinite(mean[c]) || !std::isfinite(m2[c]) || !std::isfinite(m3[c]) || !std::isfinite(m4[c]);
    for (int k = c + 1; k < n && !rescale; ++k) rescale = !std::isfinite(cross[static_cast<size_t>(c) * n + k]);
  }
  if (rescale) {
    std::vector<double> largest(static_cast<size_t>(n), 0.0);
    forEachLine([&](const double* line) {
      for (int c = 0; c < n; ++c) {
        if (!std::isfinite(line[c])) valueless[c] = 1;
        else largest[c] = std::max(largest[c], std::fabs(line[c]));
      }
    });
    for (int c = 0; c < n; ++c)
      if (!valueless[c] && largest[c] > 1.0) scale[c] = std::ldexp(1.0, -std::ilogb(largest[c]));
    lineSums();
  }
  // What a single line cannot define is 0; what is beyond the range of doubles, or belongs to a
  // column that holds a value that is not a finite number, has no value.
  const auto stored = [lines](double v, bool noValue) {
    if (noValue) return std::numeric_limits<double>::quiet_NaN();
    if (lines < 2) return finiteOrZero(v);
    return std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN();
  };
  const double dof = static_cast<double>(lines) - 1.0;
  std::vector<double> sd(n);  // of the scaled values
  for (int c = 0; c < n; ++c) {
    sd[c] = finiteOrZero(std::sqrt(m2[c] / dof));
    double* mo = moments_.data() + static_cast<size_t>(c) * 4;
    const bool noValue = valueless[c] != 0;
    mo[0] = stored(mean[c] / scale[c], noValue);
    mo[1] = stored(sd[c] / scale[c], noValue);
    mo[2] = stored(0.0, noValue);
    mo[3] = stored(0.0, noValue);
    if (sd[c] > 0.0) {
      mo[2] = stored(m3[c] / (dof * sd[c] * sd[c] * sd[c]), noValue);
      mo[3] = stored(m4[c] / (dof * sd[c] * sd[c] * sd[c] * sd[c]) - 3.0, noValue);
    }
  }
  for (int c = 0; c < n; ++c)
    for (int k = c + 1; k < n; ++k) {
      double v = 0.0;
      if (sd[c] != 0.0 && sd[k] != 0.0) v = cross[static_cast<size_t>(c) * n + k] / (dof * sd[c] * sd[k]);
      v = stored(v, valueless[c] != 0 || valueless[k] != 0);
      correlations_[static_cast<size_t>(c) * n + k] = v;
      correlations_[static_cast<size_t>(k) * n + c] = v;
    }
}

double SampleStatistics::getCorrelation(int i, int j) const {
  if (i < 0 || j < 0 || i >= columnCount_ || j >= columnCount_ || correlations_.empty())
    return kNoValue;
  return correlations_[static_cast<size_t>(i) * columnCount_ + j];
}

double SampleStatistics::moment(int i, int k) const {
  if (i < 0 || i >= columnCount_ || moments_.empty()) return kNoValue;
  return moments_[static_cast<size_t>(i) * 4 + k];
}

int SampleStatistics::write(std::ostream& out) const {
  const int n = columnCount_;
  out << n << '\n';
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) out << finiteOrZero(getCorrelation(i, j)) << '\t';
    out << '\n';
  }
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 4; ++k) out << finiteOrZero(moment(i, k)) << '\t';
    out << '\n';
  }
  return out.good() ? 1 : 0;
}

int SampleStatistics::read(std::istream& in) {
  columnCount_ = 0;
  correlations_.clear();
  moments_.clear();
  int n = 0;
  in >> n;
  if (!in.good() && !in.eof()) return 0;
  if (in.fail()) return 0;
  // A count beyond what a sample can hold is damage, not a request for gigabytes of memory.
  if (n < 1 || n > 100000) {
    in.setstate(std::ios::failbit);
    return 0;
  }
  // The values are taken as they arrive: a block that claims more columns than it holds fails at
  // the end of its text, having cost memory in proportion to what it holds.
  std::vector<double> correlations, moments;
  const size_t correlationCount = static_cast<size_t>(n) * n, momentCount = static_cast<size_t>(n) * 4;
  double v = 0;
  while (correlations.size() < correlationCount && in >> v) correlations.push_back(v);
  while (!in.fail() && moments.size() < momentCount && in >> v) moments.push_back(v);
  if (in.fail() || correlations.size() < correlationCount || moments.size() < momentCount) {
    in.setstate(std::ios::failbit);
    return 0;
  }
  columnCount_ = n;
  correlations_ = std::move(correlations);
  moments_ = std::move(moments);
  return 1;
}

std::ostream& operator<<(std::ostream& out, const SampleStatistics& statistics) {
  statistics.write(out);
  return out;
}

std::istream& operator>>(std::istream& in, SampleStatistics& statistics) {
  statistics.read(in);
  return in;
}

}  // namespace pyxtar
