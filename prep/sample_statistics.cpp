#include "prep/sample_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <limits>
#include <ostream>

#include "platform/number_format.h"
#include "platform/worker_pool.h"
#include "prep/sample_values.h"

namespace pyxtar {

namespace {

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

// How the lines are summed. The sums are taken piece by piece (pieceRows lines whose centred
// values stay in the cache for the products of every pair of columns), pieces are added up in
// chunks (chunkRows lines: one task of a thread), and the chunks' sums are added up in chunk
// order. Inside a piece every sum runs in four lanes (line l in lane l mod 4). The order of every
// addition follows from the line and column counts alone: the statistics are the same, bit for
// bit, on any number of threads and whether the lines come from memory, from the files or from
// plain data. Against the one-line-after-the-other sums they differ by round-off only (and have
// less of it).
struct Layout {
  int columns = 0;
  int lines = 0;
  int pieceRows = 1;
  int chunkRows = 1;
  int chunks = 0;
  std::size_t pairs = 0;  // column pairs c < k

  Layout(int lineCount, int columnCount) : columns(columnCount), lines(lineCount) {
    pairs = static_cast<std::size_t>(columns) * static_cast<std::size_t>(columns - 1) / 2;
    pieceRows = std::clamp(16384 / columns, 8, 2048);
    // The chunks' sums are kept until they are added up: at most about 4 million values of them.
    const std::int64_t perChunk = 4 * std::int64_t{columns} + static_cast<std::int64_t>(pairs);
    const std::int64_t mostChunks = std::clamp<std::int64_t>((std::int64_t{1} << 22) / perChunk, 1, 4096);
    std::int64_t rows = std::max<std::int64_t>(std::int64_t{pieceRows} * 8, (lines + mostChunks - 1) / mostChunks);
    rows = (rows + pieceRows - 1) / pieceRows * pieceRows;
    chunkRows = static_cast<int>(std::min<std::int64_t>(rows, std::max(lines, 1)));
    chunks = static_cast<int>((std::int64_t{lines} + chunkRows - 1) / chunkRows);
  }
};

// The sum of term(0) .. term(count - 1) in four lanes.
template <typename Term>
double laneSum(int count, const Term& term) {
  double lane[4] = {0.0, 0.0, 0.0, 0.0};
  int l = 0;
  for (; l + 4 <= count; l += 4) {
    lane[0] += term(l);
    lane[1] += term(l + 1);
    lane[2] += term(l + 2);
    lane[3] += term(l + 3);
  }
  for (; l < count; ++l) lane[l - (count & ~3)] += term(l);
  return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}

// What a thread keeps between pieces: the lines read, their columns and the centred values.
struct Scratch {
  std::vector<double> lines;
  std::vector<double> columns;
  std::vector<const double*> pointers;
  std::vector<double> centred;
};

// Lines [first, first + count) given line after line, as `columns` pointers to their columns.
const double* const* columnsOfLines(const double* lines, int count, int columns, Scratch& scratch) {
  scratch.columns.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(columns));
  scratch.pointers.resize(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; ++c) {
    double* column = scratch.columns.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(count);
    for (int l = 0; l < count; ++l) column[l] = lines[static_cast<std::size_t>(l) * columns + c];
    scratch.pointers[static_cast<std::size_t>(c)] = column;
  }
  return scratch.pointers.data();
}

// Sums of the matrix, each column multiplied by its scale and centred on its mean.
struct Sums {
  std::vector<double> mean, m2, m3, m4;
  std::vector<double> cross;  // pairs c < k, row after row: (0,1) .. (0,n-1), (1,2) ..
};

// The lines of a matrix: fetch(first, count, scratch) gives the columns of lines first .. first +
// count - 1 (pointers valid until the next fetch with the same scratch); `parallel`: fetch may
// run on several threads at once.
struct Source {
  std::function<const double* const*(int first, int count, Scratch& scratch)> fetch;
  bool parallel = false;
};

// task(chunk, scratch) for every chunk: on the workers when the source allows it.
void forEachChunk(const Layout& layout, const Source& source, const std::function<void(int, Scratch&)>& task) {
  const auto run = [&task](int chunk) {
    thread_local Scratch scratch;
    task(chunk, scratch);
  };
  const int threads = source.parallel ? SampleValues::workerThreads() : 1;
  runOnWorkers(layout.chunks, threads, run);
}

// task(first, count, columns, scratch) for every piece of the chunk, in order.
template <typename Task>
void forEachPiece(const Layout& layout, const Source& source, int chunk, Scratch& scratch, const Task& task) {
  const int begin = chunk * layout.chunkRows;
  const int end = static_cast<int>(std::min<std::int64_t>(std::int64_t{begin} + layout.chunkRows, layout.lines));
  for (int first = begin; first < end; first += layout.pieceRows) {
    const int count = std::min(layout.pieceRows, end - first);
    task(count, source.fetch(first, count, scratch), scratch);
  }
}

// The sums with every column multiplied by its scale: the means first, then the sums of the
// centred values' powers and products.
Sums sumsOf(const Layout& layout, const Source& source, const std::vector<double>& scale) {
  const int n = layout.columns;
  const auto un = static_cast<std::size_t>(n);
  Sums sums;
  sums.mean.assign(un, 0.0);
  sums.m2.assign(un, 0.0);
  sums.m3.assign(un, 0.0);
  sums.m4.assign(un, 0.0);
  sums.cross.assign(layout.pairs, 0.0);
  const auto chunks = static_cast<std::size_t>(layout.chunks);
  std::vector<double> chunkSums(chunks * un, 0.0);
  forEachChunk(layout, source, [&](int chunk, Scratch& scratch) {
    double* total = chunkSums.data() + static_cast<std::size_t>(chunk) * un;
    forEachPiece(layout, source, chunk, scratch, [&](int count, const double* const* x, Scratch&) {
      for (int c = 0; c < n; ++c) {
        const double* column = x[c];
        const double s = scale[static_cast<std::size_t>(c)];
        total[c] += laneSum(count, [column, s](int l) { return column[l] * s; });
      }
    });
  });
  for (std::size_t k = 0; k < chunks; ++k)
    for (std::size_t c = 0; c < un; ++c) sums.mean[c] += chunkSums[k * un + c];
  for (double& m : sums.mean) m /= layout.lines;

  const std::size_t width = 4 * un + layout.pairs;  // m2, m3, m4, the deviations, the products
  chunkSums.assign(chunks * width, 0.0);
  forEachChunk(layout, source, [&](int chunk, Scratch& scratch) {
    double* total = chunkSums.data() + static_cast<std::size_t>(chunk) * width;
    forEachPiece(layout, source, chunk, scratch, [&](int count, const double* const* x, Scratch& own) {
      const auto rows = static_cast<std::size_t>(count);
      own.centred.resize(rows * un);
      for (int c = 0; c < n; ++c) {
        const double* column = x[c];
        double* d = own.centred.data() + static_cast<std::size_t>(c) * rows;
        const double s = scale[static_cast<std::size_t>(c)];
        const double mc = sums.mean[static_cast<std::size_t>(c)];
        for (int l = 0; l < count; ++l) d[l] = column[l] * s - mc;
        total[c] += laneSum(count, [d](int l) { return d[l] * d[l]; });
        total[un + c] += laneSum(count, [d](int l) { return d[l] * d[l] * d[l]; });
        total[2 * un + c] += laneSum(count, [d](int l) {
          const double d2 = d[l] * d[l];
          return d2 * d2;
        });
        total[3 * un + c] += laneSum(count, [d](int l) { return d[l]; });
      }
      double* products = total + 4 * un;
      for (int c = 0; c < n; ++c) {
        const double* dc = own.centred.data() + static_cast<std::size_t>(c) * rows;
        for (int k = c + 1; k < n; ++k) {
          const double* dk = own.centred.data() + static_cast<std::size_t>(k) * rows;
          *products++ += laneSum(count, [dc, dk](int l) { return dc[l] * dk[l]; });
        }
      }
    });
  });
  std::vector<double> deviations(un, 0.0);
  for (std::size_t k = 0; k < chunks; ++k) {
    const double* total = chunkSums.data() + k * width;
    for (std::size_t c = 0; c < un; ++c) {
      sums.m2[c] += total[c];
      sums.m3[c] += total[un + c];
      sums.m4[c] += total[2 * un + c];
      deviations[c] += total[3 * un + c];
    }
    for (std::size_t p = 0; p < layout.pairs; ++p) sums.cross[p] += total[4 * un + p];
  }
  // The mean is a rounded number: the values were centred on it, off the true mean by e = (sum of
  // the deviations) / N. Far from 0 (a mean of 1e9 and a spread of 1) that offset is what limits
  // the skewness, not the sums. The sums about the true mean from those about the rounded one
  // (sum of (d - e)^p expanded, with sum of d = N e):
  const double lines = layout.lines;
  std::vector<double> offset(un, 0.0);
  for (std::size_t c = 0; c < un; ++c) {
    const double e = deviations[c] / lines;
    if (!std::isfinite(e) || e == 0.0) continue;
    offset[c] = e;
    const double m2 = sums.m2[c], m3 = sums.m3[c];
    sums.m2[c] = m2 - lines * e * e;
    sums.m3[c] = m3 - 3.0 * e * m2 + 2.0 * lines * e * e * e;
    sums.m4[c] = sums.m4[c] - 4.0 * e * m3 + 6.0 * e * e * m2 - 3.0 * lines * e * e * e * e;
    sums.mean[c] += e;
  }
  std::size_t pair = 0;
  for (std::size_t c = 0; c < un; ++c)
    for (std::size_t k = c + 1; k < un; ++k, ++pair) sums.cross[pair] -= lines * offset[c] * offset[k];
  return sums;
}

// Per column: the largest finite magnitude, and whether a value is not a finite number.
void extremesOf(const Layout& layout, const Source& source, std::vector<double>& largest, std::vector<char>& valueless) {
  const auto un = static_cast<std::size_t>(layout.columns);
  const auto chunks = static_cast<std::size_t>(layout.chunks);
  std::vector<double> chunkLargest(chunks * un, 0.0);
  std::vector<char> chunkValueless(chunks * un, 0);
  forEachChunk(layout, source, [&](int chunk, Scratch& scratch) {
    double* most = chunkLargest.data() + static_cast<std::size_t>(chunk) * un;
    char* bad = chunkValueless.data() + static_cast<std::size_t>(chunk) * un;
    forEachPiece(layout, source, chunk, scratch, [&](int count, const double* const* x, Scratch&) {
      for (std::size_t c = 0; c < un; ++c)
        for (int l = 0; l < count; ++l) {
          if (!std::isfinite(x[c][l])) bad[c] = 1;
          else most[c] = std::max(most[c], std::fabs(x[c][l]));
        }
    });
  });
  largest.assign(un, 0.0);
  valueless.assign(un, 0);
  for (std::size_t k = 0; k < chunks; ++k)
    for (std::size_t c = 0; c < un; ++c) {
      largest[c] = std::max(largest[c], chunkLargest[k * un + c]);
      if (chunkValueless[k * un + c]) valueless[c] = 1;
    }
}

}  // namespace

SampleStatistics::SampleStatistics(const SampleValues& samples) { recompute(samples); }

SampleStatistics::SampleStatistics(const double* values, int lines, int columns) {
  Source source;
  source.parallel = true;
  source.fetch = [values, columns](int first, int count, Scratch& scratch) {
    return columnsOfLines(values + static_cast<std::size_t>(first) * static_cast<std::size_t>(columns), count,
                          columns, scratch);
  };
  compute(lines, columns, source);
}

void SampleStatistics::recompute(const SampleValues& samples) {
  const int columns = samples.getColumnCount();
  Source source;
  std::vector<const double*> inMemory;
  for (int c = 0; c < columns && samples.isInMemory() && samples.getLineCount() > 0; ++c) {
    inMemory.push_back(samples.memoryColumn(c));
  }
  if (columns > 0 && static_cast<int>(inMemory.size()) == columns) {
    // The columns themselves, read by any number of threads.
    source.parallel = true;
    source.fetch = [&inMemory, columns](int first, int, Scratch& scratch) {
      scratch.pointers.resize(static_cast<std::size_t>(columns));
      for (int c = 0; c < columns; ++c) scratch.pointers[static_cast<std::size_t>(c)] = inMemory[static_cast<std::size_t>(c)] + first;
      return static_cast<const double* const*>(scratch.pointers.data());
    };
  } else {
    // Through the matrix's line window: one thread.
    source.fetch = [&samples, columns](int first, int count, Scratch& scratch) {
      scratch.lines.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(columns));
      samples.getLines(first, count, scratch.lines.data());
      return columnsOfLines(scratch.lines.data(), count, columns, scratch);
    };
  }
  compute(samples.getLineCount(), columns, source);
}

template <typename LineSource>
void SampleStatistics::compute(int lines, int columns, const LineSource& source) {
  columnCount_ = columns > 0 ? columns : 0;
  const int n = columnCount_;
  correlations_.assign(static_cast<size_t>(n) * n, 0.0);
  moments_.assign(static_cast<size_t>(n) * 4, 0.0);
  for (int c = 0; c < n; ++c) correlations_[static_cast<size_t>(c) * n + c] = 1.0;
  if (n == 0 || lines <= 0) return;
  const Layout layout(lines, n);
  // Each column multiplied by its scale (a power of two: exact for every value that stays a
  // normal number once scaled).
  std::vector<double> scale(static_cast<size_t>(n), 1.0);
  Sums sums = sumsOf(layout, source, scale);
  // Sums beyond the range of doubles (values from about 1e77 on: the fourth powers), or values
  // that are not finite numbers: the sums again, each column scaled by a power of two that brings
  // its largest magnitude near 1. The scaling is exact for every value that stays a normal number
  // once scaled; only a value some 1e308 times smaller than its column's largest falls below that
  // and loses low bits, far less than the moments can show. A column holding a value that is not
  // a finite number has no moments and no correlations.
  std::vector<char> valueless(static_cast<size_t>(n), 0);
  bool rescale = false;
  for (int c = 0; c < n && !rescale; ++c)
    rescale = !std::isfinite(sums.mean[c]) || !std::isfinite(sums.m2[c]) || !std::isfinite(sums.m3[c]) ||
              !std::isfinite(sums.m4[c]);
  for (std::size_t p = 0; p < layout.pairs && !rescale; ++p) rescale = !std::isfinite(sums.cross[p]);
  if (rescale) {
    std::vector<double> largest;
    extremesOf(layout, source, largest, valueless);
    for (int c = 0; c < n; ++c)
      if (!valueless[c] && largest[c] > 1.0) scale[c] = std::ldexp(1.0, -std::ilogb(largest[c]));
    sums = sumsOf(layout, source, scale);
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
    sd[c] = finiteOrZero(std::sqrt(sums.m2[c] / dof));
    double* mo = moments_.data() + static_cast<size_t>(c) * 4;
    const bool noValue = valueless[c] != 0;
    mo[0] = stored(sums.mean[c] / scale[c], noValue);
    mo[1] = stored(sd[c] / scale[c], noValue);
    mo[2] = stored(0.0, noValue);
    mo[3] = stored(0.0, noValue);
    if (sd[c] > 0.0) {
      mo[2] = stored(sums.m3[c] / (dof * sd[c] * sd[c] * sd[c]), noValue);
      mo[3] = stored(sums.m4[c] / (dof * sd[c] * sd[c] * sd[c] * sd[c]) - 3.0, noValue);
    }
  }
  std::size_t pair = 0;
  for (int c = 0; c < n; ++c)
    for (int k = c + 1; k < n; ++k, ++pair) {
      double v = 0.0;
      if (sd[c] != 0.0 && sd[k] != 0.0) v = sums.cross[pair] / (dof * sd[c] * sd[k]);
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
  // Each value as the shortest text that reads back as the same double, followed by a TAB.
  char text[kShortestTextRoom + 1];
  const auto put = [&](double v) {
    char* end = formatShortest(text, finiteOrZero(v));
    *end++ = '\t';
    out.write(text, end - text);
  };
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) put(getCorrelation(i, j));
    out << '\n';
  }
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 4; ++k) put(moment(i, k));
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
