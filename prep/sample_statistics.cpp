#include "prep/sample_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <limits>
#include <memory>
#include <mutex>
#include <ostream>

#include "numerics/moments.h"
#include "platform/number_format.h"
#include "platform/worker_pool.h"
#include "prep/sample_values.h"

namespace pyxtar {

namespace {

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

// How the lines are summed. The sums are taken piece by piece (pieceRows lines whose deviations
// stay in the cache for the products of every pair of columns), pieces are added up in chunks
// (chunkRows lines: one task of a thread), and the chunks' sums are added up in chunk order. Inside
// a piece every sum runs in four lanes (numerics/moments). The order of every addition follows
// from the line and column counts alone: the statistics are the same, bit for bit, on any number
// of threads and whether the lines come from memory, from the files or from plain data.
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

// What a thread keeps between pieces: the lines read, their columns and the deviations.
struct Scratch {
  std::vector<double> lines;
  std::vector<double> columns;
  std::vector<const double*> pointers;
  std::vector<double> deviations;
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

// The lines of a matrix: fetch(first, count, scratch) gives the columns of lines first .. first +
// count - 1 (pointers valid until the next fetch with the same scratch); `parallel`: fetch may
// run on several threads at once.
struct Source {
  std::function<const double* const*(int first, int count, Scratch& scratch)> fetch;
  bool parallel = false;
};

// task(chunk, scratch) for every chunk: on the workers when the source allows it. The scratch
// belongs to the call: a chunk takes one from the shelf and puts it back when done, so no more
// are made than chunks run at once, and none outlives the call.
void forEachChunk(const Layout& layout, const Source& source, const std::function<void(int, Scratch&)>& task) {
  std::mutex shelfLock;
  std::vector<std::unique_ptr<Scratch>> shelf;
  const auto run = [&](int chunk) {
    std::unique_ptr<Scratch> scratch;
    {
      const std::lock_guard<std::mutex> hold(shelfLock);
      if (!shelf.empty()) {
        scratch = std::move(shelf.back());
        shelf.pop_back();
      }
    }
    if (!scratch) scratch = std::make_unique<Scratch>();
    task(chunk, *scratch);
    const std::lock_guard<std::mutex> hold(shelfLock);
    shelf.push_back(std::move(scratch));
  };
  const int threads = source.parallel ? SampleValues::workerThreads() : 1;
  runOnWorkers(layout.chunks, threads, run);
}

// task(count, columns, scratch) for every piece of the chunk, in order.
template <typename Task>
void forEachPiece(const Layout& layout, const Source& source, int chunk, Scratch& scratch, const Task& task) {
  const int begin = chunk * layout.chunkRows;
  const int end = static_cast<int>(std::min<std::int64_t>(std::int64_t{begin} + layout.chunkRows, layout.lines));
  for (int first = begin; first < end; first += layout.pieceRows) {
    const int count = std::min(layout.pieceRows, end - first);
    task(count, source.fetch(first, count, scratch), scratch);
  }
}

// First pass: the extent of every column (finite values, extremes, sum).
std::vector<ValueExtent> extentsOf(const Layout& layout, const Source& source) {
  const auto un = static_cast<std::size_t>(layout.columns);
  const auto chunks = static_cast<std::size_t>(layout.chunks);
  std::vector<ValueExtent> chunkExtents(chunks * un);
  forEachChunk(layout, source, [&](int chunk, Scratch& scratch) {
    ValueExtent* extent = chunkExtents.data() + static_cast<std::size_t>(chunk) * un;
    forEachPiece(layout, source, chunk, scratch, [&](int count, const double* const* x, Scratch&) {
      for (std::size_t c = 0; c < un; ++c) extent[c].add(x[c], static_cast<std::size_t>(count));
    });
  });
  std::vector<ValueExtent> extents(un);
  for (std::size_t k = 0; k < chunks; ++k)
    for (std::size_t c = 0; c < un; ++c) extents[c].add(chunkExtents[k * un + c]);
  return extents;
}

// Second pass: per column the sums of the powers of its deviations in its frame, and per pair
// c < k (row after row: (0,1) .. (0,n-1), (1,2) ..) the sum of the products of their deviations.
struct Sums {
  std::vector<DeviationSums> powers;
  std::vector<double> cross;
};

Sums sumsOf(const Layout& layout, const Source& source, const std::vector<MomentFrame>& frames) {
  const int n = layout.columns;
  const auto un = static_cast<std::size_t>(n);
  const auto chunks = static_cast<std::size_t>(layout.chunks);
  std::vector<DeviationSums> chunkPowers(chunks * un);
  std::vector<double> chunkCross(chunks * layout.pairs, 0.0);
  forEachChunk(layout, source, [&](int chunk, Scratch& scratch) {
    DeviationSums* powers = chunkPowers.data() + static_cast<std::size_t>(chunk) * un;
    double* cross = chunkCross.data() + static_cast<std::size_t>(chunk) * layout.pairs;
    forEachPiece(layout, source, chunk, scratch, [&](int count, const double* const* x, Scratch& own) {
      const auto rows = static_cast<std::size_t>(count);
      own.deviations.resize(rows * un);
      for (std::size_t c = 0; c < un; ++c) {
        double* d = own.deviations.data() + c * rows;
        frames[c].deviations(x[c], rows, d);
        powers[c].add(d, rows);
      }
      double* products = cross;
      for (std::size_t c = 0; c < un; ++c) {
        const double* dc = own.deviations.data() + c * rows;
        for (std::size_t k = c + 1; k < un; ++k) {
          const double* dk = own.deviations.data() + k * rows;
          *products++ += laneSum(count, [dc, dk](int l) { return dc[l] * dk[l]; });
        }
      }
    });
  });
  Sums sums;
  sums.powers.assign(un, DeviationSums{});
  sums.cross.assign(layout.pairs, 0.0);
  for (std::size_t k = 0; k < chunks; ++k) {
    for (std::size_t c = 0; c < un; ++c) sums.powers[c].add(chunkPowers[k * un + c]);
    for (std::size_t p = 0; p < layout.pairs; ++p) sums.cross[p] += chunkCross[k * layout.pairs + p];
  }
  return sums;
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
  const auto un = static_cast<std::size_t>(n);
  // The deviations of each column are taken from its rounded mean and scaled by the power of two
  // that brings its spread near 1: any finite column has finite moments, whatever the magnitude
  // and the spread of its values. A column holding a value that is not a finite number has no
  // moments and no correlations.
  const std::vector<ValueExtent> extents = extentsOf(layout, source);
  std::vector<MomentFrame> frames(un);
  std::vector<char> valueless(un, 0);
  for (std::size_t c = 0; c < un; ++c) {
    valueless[c] = extents[c].nonFinite ? 1 : 0;
    if (!valueless[c]) frames[c] = MomentFrame(extents[c]);
  }
  Sums sums;
  std::vector<CentralMoments> central(un);
  // Once about the rounded means, and again about the moved centres in the rare case where a
  // rounded mean lies too far from the mean for the sums to be moved to it.
  for (int round = 0; round < 3; ++round) {
    sums = sumsOf(layout, source, frames);
    bool moved = false;
    for (std::size_t c = 0; c < un; ++c) {
      central[c] = CentralMoments(frames[c], lines, sums.powers[c]);
      if (!valueless[c] && central[c].wantsRecentring() && frames[c].moveCentre(central[c].shift())) moved = true;
    }
    if (!moved) break;
  }
  // What a single line or a column without spread cannot define is 0; what is beyond the range
  // of doubles, or belongs to a column that holds a value that is not a finite number, has no
  // value.
  const auto stored = [lines](double v, bool noValue) {
    if (noValue) return std::numeric_limits<double>::quiet_NaN();
    if (lines < 2) return finiteOrZero(v);
    return std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN();
  };
  const double dof = static_cast<double>(lines) - 1.0;
  for (std::size_t c = 0; c < un; ++c) {
    double* mo = moments_.data() + c * 4;
    const bool noValue = valueless[c] != 0;
    const CentralMoments& m = central[c];
    mo[0] = stored(m.mean(), noValue);
    mo[1] = stored(lines < 2 ? 0.0 : m.standardDeviation(dof), noValue);
    mo[2] = stored(0.0, noValue);
    mo[3] = stored(0.0, noValue);
    if (lines >= 2 && m.hasSpread()) {
      mo[2] = stored(m.skewness(dof, dof), noValue);
      mo[3] = stored(m.excessKurtosis(dof, dof), noValue);
    }
  }
  // Correlations: the products of the deviations from the centres moved to the means (sum of
  // (dc - ec)(dk - ek) = sum of dc dk - n ec ek), over the root of the squares' sums; the scales
  // cancel.
  std::size_t pair = 0;
  for (std::size_t c = 0; c < un; ++c)
    for (std::size_t k = c + 1; k < un; ++k, ++pair) {
      double v = 0.0;
      if (central[c].hasSpread() && central[k].hasSpread() && lines >= 2) {
        const double products = sums.cross[pair] - static_cast<double>(lines) * central[c].shift() * central[k].shift();
        v = products / (std::sqrt(central[c].scaledSquares()) * std::sqrt(central[k].scaledSquares()));
      }
      v = stored(v, valueless[c] != 0 || valueless[k] != 0);
      correlations_[c * un + k] = v;
      correlations_[k * un + c] = v;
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
