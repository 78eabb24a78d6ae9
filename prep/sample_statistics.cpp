#include "prep/sample_statistics.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "prep/sample_values.h"

namespace pyxtar {

namespace {

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

SampleStatistics::SampleStatistics(const SampleValues& samples) { recompute(samples); }

SampleStatistics::SampleStatistics(const double* values, int lines, int columns) {
  compute(lines, columns, [&](int l, double* out) {
    for (int c = 0; c < columns; ++c) out[c] = values[static_cast<size_t>(l) * columns + c];
  });
}

void SampleStatistics::recompute(const SampleValues& samples) {
  compute(samples.getLineCount(), samples.getColumnCount(),
          [&](int l, double* out) { samples.getLine(l, out); });
}

template <typename LineReader>
void SampleStatistics::compute(int lines, int columns, LineReader readLine) {
  columnCount_ = columns > 0 ? columns : 0;
  const int n = columnCount_;
  correlations_.assign(static_cast<size_t>(n) * n, 0.0);
  moments_.assign(static_cast<size_t>(n) * 4, 0.0);
  for (int c = 0; c < n; ++c) correlations_[static_cast<size_t>(c) * n + c] = 1.0;
  if (n == 0 || lines <= 0) return;
  std::vector<double> line(static_cast<size_t>(n));
  std::vector<double> mean(static_cast<size_t>(n), 0.0);
  for (int l = 0; l < lines; ++l) {
    readLine(l, line.data());
    for (int c = 0; c < n; ++c) mean[c] += line[c];
  }
  for (int c = 0; c < n; ++c) mean[c] /= lines;
  std::vector<double> m2(n, 0.0), m3(n, 0.0), m4(n, 0.0), d(n);
  std::vector<double> cross(static_cast<size_t>(n) * n, 0.0);
  for (int l = 0; l < lines; ++l) {
    readLine(l, line.data());
    for (int c = 0; c < n; ++c) {
      d[c] = line[c] - mean[c];
      const double d2 = d[c] * d[c];
      m2[c] += d2;
      m3[c] += d2 * d[c];
      m4[c] += d2 * d2;
    }
    for (int c = 0; c < n; ++c) {
      double* row = cross.data() + static_cast<size_t>(c) * n;
      for (int k = c + 1; k < n; ++k) row[k] += d[c] * d[k];
    }
  }
  const double dof = static_cast<double>(lines) - 1.0;
  std::vector<double> sd(n);
  for (int c = 0; c < n; ++c) {
    sd[c] = finiteOrZero(std::sqrt(m2[c] / dof));
    double* mo = moments_.data() + static_cast<size_t>(c) * 4;
    mo[0] = finiteOrZero(mean[c]);
    mo[1] = sd[c];
    if (sd[c] > 0.0) {
      mo[2] = finiteOrZero(m3[c] / (dof * sd[c] * sd[c] * sd[c]));
      mo[3] = finiteOrZero(m4[c] / (dof * sd[c] * sd[c] * sd[c] * sd[c]) - 3.0);
    }
  }
  for (int c = 0; c < n; ++c)
    for (int k = c + 1; k < n; ++k) {
      double v = 0.0;
      if (sd[c] != 0.0 && sd[k] != 0.0)
        v = finiteOrZero(cross[static_cast<size_t>(c) * n + k] / (dof * sd[c] * sd[k]));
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
