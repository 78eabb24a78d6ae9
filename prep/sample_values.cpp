/*
 * Holds a matrix of doubles, lines by columns, either in memory column by column while it fits the
 * process-wide value budget, or in two temporary files: a line-major file and a column file cut
 * into blocks of L lines. In the files a single cache serves either as a window of L consecutive
 * lines (representation 0) or as one whole column (representation 1). Switching flushes the
 * modified cache, and columns written in column form are marked stale and copied into the line
 * file before the next window loads. The getters and setters of elements, lines and columns go
 * through useLine or useColumn, which pick the representation and load the cache. A storage
 * failure is recorded once and blocks access until clear, and text is formatted in pieces on
 * worker threads while reading takes values as they arrive before sizing the matrix.
 */
#include "prep/sample_values.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <exception>
#include <istream>
#include <mutex>
#include <ostream>
#include <thread>

#include "platform/number_format.h"
#include "platform/text_lines.h"
#include "platform/worker_pool.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pyxtar {

namespace value_memory {

#if defined(__linux__)
namespace {
constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Rounds a byte count up to whole 4096-byte pages: 5000 bytes map 8192.
std::size_t mappedBytes(std::size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }
}  // namespace

void* allocateLarge(std::size_t bytes) {
  // A mapping one huge page longer, cut to start on a huge page boundary and to end right after
  // the block (a partial last huge page stays in small pages: no memory is used past the block).
  const std::size_t length = mappedBytes(bytes);
  void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // A failed mapping throws std::bad_alloc, the same exception as operator new in the other
  // branch.
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  char* const start = static_cast<char*>(mapped);
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  // Moves forward to the next huge page boundary. The outer modulo makes the offset 0 when the
  // mapping already starts on one; without it an aligned start would skip a whole huge page.
  // Example: a start 4096 bytes past a boundary moves on by 2 MiB - 4096.
  char* const block = start + ((kHugePage - address % kHugePage) % kHugePage);
  if (block > start) munmap(start, static_cast<std::size_t>(block - start));
  char* const end = block + length;
  // After the head trim the block plus its rounded length always fits in the mapping, so only the
  // tail past it is unmapped.
  if (end < start + length + kHugePage) munmap(end, static_cast<std::size_t>(start + length + kHugePage - end));
#if defined(MADV_HUGEPAGE)
  madvise(block, length, MADV_HUGEPAGE);  // advice only: without huge pages the block still works
#endif
  return block;
}

// Unmaps the same page-rounded length that allocateLarge kept, so `bytes` must be the count that
// was passed to it.
void releaseLarge(void* block, std::size_t bytes) noexcept {
  if (block) munmap(block, mappedBytes(bytes));
}
#else
// Off Linux the block comes from plain operator new, with no huge page alignment.
void* allocateLarge(std::size_t bytes) { return ::operator new(bytes); }
void releaseLarge(void* block, std::size_t) noexcept { ::operator delete(block); }
#endif

}  // namespace value_memory

namespace {
constexpr std::int64_t kDouble = sizeof(double);

// The budget is counted in values (doubles) and shared by every matrix. A matrix stays in memory
// only while its lines times its columns stay within it, and a budget of 0 sends matrices to the
// files at their next clear.
std::atomic<std::int64_t> gMemoryBudget{SampleValues::kDefaultMemoryBudget};
std::atomic<int> gWorkerThreads{0};  // 0: the default
// One counter for all matrices, so no two touches anywhere give the same revision number.
std::atomic<std::uint64_t> gLastRevision{0};
}  // namespace

// fetch_add keeps the numbers distinct even when matrices change on several threads.
void SampleValues::touch() { revision_ = gLastRevision.fetch_add(1) + 1; }

// A negative count restores the default budget; 0 is kept as it is.
void SampleValues::setMemoryBudget(std::int64_t values) {
  gMemoryBudget.store(values < 0 ? kDefaultMemoryBudget : values);
}

std::int64_t SampleValues::memoryBudget() { return gMemoryBudget.load(); }

// A count of 0 or less means the default, defaultWorkerCount().
void SampleValues::setWorkerThreads(int count) { gWorkerThreads.store(count > 0 ? count : 0); }

int SampleValues::workerThreads() {
  const int count = gWorkerThreads.load();
  if (count > 0) return count;
  return defaultWorkerCount();
}

SampleValues::SampleValues() {
  touch();
  // Without the memory store, the temporary files must exist before the first line arrives.
  if (!inMemory_) openFiles();
}

SampleValues::SampleValues(int columns) {
  touch();
  // Columns are set only once storage is ready; an invalid count leaves a matrix with no columns.
  if ((inMemory_ || openFiles()) && columns >= 1) allocate(columns);
}

SampleValues::SampleValues(const SampleValues& other) : ordering_(other.ordering_) {
  // When the files cannot be opened, the copy stays empty with the error recorded.
  if (!inMemory_ && !openFiles()) return;
  if (other.columnCount_ >= 1 && allocate(other.columnCount_)) copyLinesFrom(other);
  // The copy takes the source's revision rather than a new one.
  revision_ = other.revision_;
}

SampleValues& SampleValues::operator=(const SampleValues& other) {
  if (this == &other) return *this;
  // clear decides anew, from the current budget, between memory and files before the columns are
  // set.
  clear();
  ordering_ = other.ordering_;
  if (other.columnCount_ >= 1 && allocate(other.columnCount_)) copyLinesFrom(other);
  revision_ = other.revision_;
  return *this;
}

SampleValues::~SampleValues() = default;  // the temporary files remove themselves

// Each file is created only when it is not open yet, so repeated calls create nothing twice.
int SampleValues::openFiles() const {
  if (!lineFile_.isOpen() && !lineFile_.create("sample_lines_")) return fileError(lineFile_);
  if (!columnFile_.isOpen() && !columnFile_.create("sample_columns_")) return fileError(columnFile_);
  return 1;
}

// The latest error text is always kept, but only the first failure becomes the storage error. Once
// storageFailed_ is set, switchTo refuses every access until clear.
int SampleValues::fileError(const TempFile& file) const {
  errorText_ = file.errorText();
  if (!storageFailed_) {
    storageFailed_ = true;
    storageError_ = errorText_;
  }
  return 0;
}

int SampleValues::copyLinesFrom(const SampleValues& other) {
  // When both matrices are in memory and the source fits the budget, the column vectors are copied
  // whole, after the source's handed-out line is settled into them. Otherwise the copy goes line
  // by line through appendLine, which may move this copy into the files.
  if (inMemory_ && other.inMemory_ &&
      std::int64_t{other.lineCount_} * other.columnCount_ <= memoryBudget()) {
    other.settleLine();
    columns_ = other.columns_;
    lineCount_ = other.lineCount_;
    return 1;
  }
  std::vector<double> line(static_cast<std::size_t>(columnCount_));
  for (int i = 0; i < other.lineCount_; ++i) {
    if (!other.getLine(i, line.data())) {
      errorText_ = other.errorText_;
      return 0;
    }
    if (!appendLine(line.data())) return 0;
  }
  return 1;
}

int SampleValues::clear() {
  touch();
  // Swapping with an empty vector releases the capacity, which clear() on the vector would keep.
  std::vector<Column>().swap(columns_);
  std::vector<double>().swap(lineBuffer_);
  bufferedLine_ = -1;
  std::vector<double>().swap(cache_);
  lineCount_ = 0;
  columnCount_ = 0;
  linesPerBlock_ = 0;
  firstCachedLine_ = 0;
  lastCachedLine_ = 0;
  representation_ = 0;
  cachedColumn_ = -1;
  modified_ = false;
  staleInLineFile_.clear();
  lineFileStale_ = false;
  errorText_ = "No errors";
  // Only clear resets a storage failure.
  storageFailed_ = false;
  storageError_.clear();
  // Files are emptied rather than closed. A file that cannot be truncated is removed, and
  // openFiles makes it again.
  for (TempFile* file : {&lineFile_, &columnFile_}) {
    if (file->isOpen() && !file->truncate()) file->remove();  // made again when needed
  }
  // At every clear the current budget decides whether the matrix starts in memory.
  inMemory_ = memoryBudget() > 0;
  return inMemory_ ? 1 : openFiles();
}

int SampleValues::allocate(int columns) {
  touch();
  // The columns are fixed once: a second allocate fails, so the caller must clear first to change
  // them.
  if (columnCount_ != 0) {
    errorText_ = "Column number already set. Can't allocate a new sampValues.";
    return 0;
  }
  if (columns < 1 || columns > kMaxColumns) {
    errorText_ = "Invalid number of factors";
    return 0;
  }
  if (!clear()) return 0;
  columnCount_ = columns;
  // L = kCacheCapacity / columns + 1 lines, at least 1, so that the window holds about the cache
  // capacity in values. L is also the block length of the column file.
  linesPerBlock_ = kCacheCapacity / columns + 1;
  if (inMemory_) {
    columns_.assign(static_cast<std::size_t>(columns), Column());
  } else {
    startFileCache();
  }
  return 1;
}

// The cache of a matrix in the files, empty, on the window of the first lines.
void SampleValues::startFileCache() {
  // L lines of `columnCount_` values each: the cache in line representation.
  cache_.assign(static_cast<std::size_t>(linesPerBlock_) * columnCount_, 0.0);
  staleInLineFile_.assign(static_cast<std::size_t>(columnCount_), 0);
  lineFileStale_ = false;
  firstCachedLine_ = 0;
  lastCachedLine_ = linesPerBlock_ - 1;
  representation_ = 0;
  cachedColumn_ = -1;
  modified_ = false;
}

int SampleValues::setOrdering(int ordering) {
  // Only the two known orderings are accepted; on failure the old ordering is kept.
  if (ordering != kOrderingByRun && ordering != kOrderingByFactor) return 0;
  ordering_ = ordering;
  return 1;
}

// Inside each block of L lines, each column is a run of L doubles. Example: with 3 columns and L =
// 4, block 1, column 2 starts at (1·3 + 2)·4·8 = 160 bytes.
std::int64_t SampleValues::columnOffset(std::int64_t block, int column) const {
  return (block * columnCount_ + column) * linesPerBlock_ * kDouble;
}

int SampleValues::loadWindow(int line) const {
  // Stale columns are copied into the line file first; without this the window would read values
  // older than those in the column file.
  if (!refreshLineFile()) {
    firstCachedLine_ = 0;  // nothing is cached
    lastCachedLine_ = -1;
    return 0;
  }
  const std::int64_t L = linesPerBlock_;
  firstCachedLine_ = line;
  // The window ends L - 1 lines on, clamped to INT_MAX. Rows of it past lineCount_ keep their
  // cache contents and are not read from the file.
  lastCachedLine_ = static_cast<int>(std::min<std::int64_t>(INT_MAX, line + L - 1));
  modified_ = false;
  const std::int64_t count = std::min<std::int64_t>(line + L, lineCount_) - line;
  if (count > 0 &&
      !lineFile_.readAt(std::int64_t{line} * columnCount_ * kDouble, cache_.data(),
                        static_cast<std::size_t>(count * columnCount_ * kDouble))) {
    firstCachedLine_ = 0;  // nothing is cached any more
    lastCachedLine_ = -1;
    return fileError(lineFile_);
  }
  return 1;
}

// Writes the window to both files so that they hold the same values: the line file in one piece,
// the column file column by column.
int SampleValues::flushWindow() const {
  if (columnCount_ == 0 || linesPerBlock_ == 0) {
    modified_ = false;
    return 1;
  }
  const std::int64_t L = linesPerBlock_;
  // The whole window, also the rows past the last line.
  if (!lineFile_.writeAt(std::int64_t{firstCachedLine_} * columnCount_ * kDouble, cache_.data(),
                         static_cast<std::size_t>(L * columnCount_ * kDouble))) {
    return fileError(lineFile_);
  }
  const std::int64_t q = firstCachedLine_ / L;
  const std::int64_t r = firstCachedLine_ % L;
  std::vector<double> column(static_cast<std::size_t>(L));
  for (int c = 0; c < columnCount_; ++c) {
    // Gathers column c out of the line-major window.
    for (std::int64_t k = 0; k < L; ++k) column[k] = cache_[k * columnCount_ + c];
    if (r == 0) {
      if (!columnFile_.writeAt(columnOffset(q, c), column.data(), L * kDouble)) {
        return fileError(columnFile_);
      }
    } else {
      if (!columnFile_.writeAt(columnOffset(q, c) + r * kDouble, column.data(), (L - r) * kDouble) ||
          !columnFile_.writeAt(columnOffset(q + 1, c), column.data() + (L - r), r * kDouble)) {
        return fileError(columnFile_);
      }
    }
  }
  modified_ = false;
  return 1;
}

int SampleValues::loadColumn(int column) const {
  const std::int64_t L = linesPerBlock_;
  // In every block the column's run sits at columnOffset. The full blocks and the partial last one
  // are read back to back, so cache_[i] holds line i.
  const std::int64_t fullBlocks = lineCount_ / L;
  const std::int64_t rest = lineCount_ % L;
  // No column counts as cached until every read has succeeded.
  cachedColumn_ = -1;
  modified_ = false;
  for (std::int64_t q = 0; q < fullBlocks; ++q) {
    if (!columnFile_.readAt(columnOffset(q, column), cache_.data() + q * L, L * kDouble)) {
      return fileError(columnFile_);
    }
  }
  if (rest > 0 &&
      !columnFile_.readAt(columnOffset(fullBlocks, column), cache_.data() + fullBlocks * L, rest * kDouble)) {
    return fileError(columnFile_);
  }
  cachedColumn_ = column;
  return 1;
}

int SampleValues::flushColumn() const {
  const int c = cachedColumn_;
  // Nothing to write while no column is loaded.
  if (c < 0) {
    modified_ = false;
    return 1;
  }
  const std::int64_t L = linesPerBlock_;
  const std::int64_t fullBlocks = lineCount_ / L;
  const std::int64_t rest = lineCount_ % L;
  for (std::int64_t q = 0; q < fullBlocks; ++q) {
    if (!columnFile_.writeAt(columnOffset(q, c), cache_.data() + q * L, L * kDouble)) {
      return fileError(columnFile_);
    }
  }
  if (rest > 0 &&
      !columnFile_.writeAt(columnOffset(fullBlocks, c), cache_.data() + fullBlocks * L, rest * kDouble)) {
    return fileError(columnFile_);
  }
  // The line file takes the column when the matrix returns to lines.
  staleInLineFile_[static_cast<std::size_t>(c)] = 1;
  lineFileStale_ = true;
  modified_ = false;
  return 1;
}

// Copies the stale columns from the column file into the line file, one block of L lines at a
// time through the line cache (called with the line cache allocated, before loading a window).
int SampleValues::refreshLineFile() const {
  // This runs on every window load, so it returns at once when no column was written in column
  // form since the last refresh.
  if (!lineFileStale_) return 1;
  const std::int64_t L = linesPerBlock_;
  const int columns = columnCount_;
  // When every column is stale, all of a block's values in the line file get replaced, so the
  // block is not read first.
  const bool allStale = std::all_of(staleInLineFile_.begin(), staleInLineFile_.end(), [](char s) { return s != 0; });
  std::vector<double> run(static_cast<std::size_t>(L));
  // The line cache serves as the block buffer; it holds L × columns values in line representation,
  // enough for one block.
  double* lines = cache_.data();
  for (std::int64_t first = 0, q = 0; first < lineCount_; first += L, ++q) {
    const std::int64_t count = std::min<std::int64_t>(L, lineCount_ - first);
    const std::int64_t offset = first * columns * kDouble;
    const std::size_t bytes = static_cast<std::size_t>(count * columns * kDouble);
    if (!allStale && !lineFile_.readAt(offset, lines, bytes)) return fileError(lineFile_);
    for (int c = 0; c < columns; ++c) {
      if (!staleInLineFile_[static_cast<std::size_t>(c)]) continue;
      if (!columnFile_.readAt(columnOffset(q, c), run.data(), static_cast<std::size_t>(count * kDouble))) {
        return fileError(columnFile_);
      }
      for (std::int64_t j = 0; j < count; ++j) lines[j * columns + c] = run[static_cast<std::size_t>(j)];
    }
    if (!lineFile_.writeAt(offset, lines, bytes)) return fileError(lineFile_);
  }
  std::fill(staleInLineFile_.begin(), staleInLineFile_.end(), 0);
  lineFileStale_ = false;
  return 1;
}

int SampleValues::switchTo(int representation) const {
  // After a storage failure every access is refused until clear.
  if (storageFailed_) return 0;
  if (inMemory_) {
    // In memory both representations read the same columns; only the buffered line needs to be
    // settled.
    settleLine();
    representation_ = representation;
    return 1;
  }
  if (representation == representation_) return 1;
  if (representation == 1) {
    // Going from lines to a column: the modified window is flushed to both files, the cache is
    // resized to a whole column, and column 0 is loaded.
    if (modified_ && !flushWindow()) return 0;
    // The old buffer is released before the new one is taken, so the two never take memory at the
    // same time.
    std::vector<double>().swap(cache_);
    cache_.assign(static_cast<std::size_t>(lineCount_), 0.0);
    representation_ = 1;
    cachedColumn_ = -1;
    if (columnCount_ > 0) return loadColumn(0);
    return 1;
  }
  if (modified_ && !flushColumn()) return 0;
  std::vector<double>().swap(cache_);
  cache_.assign(static_cast<std::size_t>(linesPerBlock_) * columnCount_, 0.0);
  representation_ = 0;
  cachedColumn_ = -1;
  return loadWindow(0);
}

int SampleValues::setRepresentation(int representation) const {
  // Only 0 (lines) and 1 (columns) are valid.
  if (representation != 0 && representation != 1) return 0;
  return switchTo(representation);
}

int SampleValues::useLine(int line) const {
  if (!switchTo(0)) return 0;
  if (inMemory_) return 1;
  // A line inside the window needs no file access. Otherwise the modified window is flushed before
  // the next window is read.
  if (firstCachedLine_ <= line && line <= lastCachedLine_) return 1;
  if (modified_ && !flushWindow()) return 0;
  return loadWindow(line);
}

int SampleValues::useColumn(int column) const {
  if (!switchTo(1)) return 0;
  if (inMemory_) return 1;
  // The same for columns: a modified column is written before another column is loaded.
  if (cachedColumn_ == column) return 1;
  if (modified_ && !flushColumn()) return 0;
  return loadColumn(column);
}

int SampleValues::appendLine(const double* values) {
  touch();
  if (columnCount_ < 1) {
    errorText_ = "Invalid number of factors";
    return 0;
  }
  // lineCount_ is an int, so INT_MAX lines is the limit.
  if (lineCount_ == INT_MAX) {
    errorText_ = "Too many lines";
    return 0;
  }
  if (!switchTo(0)) return 0;  // also after a storage failure
  if (inMemory_) {
    // The budget is checked against the size after the append. The first line that would pass it
    // moves the matrix to the files, where it stays until clear.
    if ((std::int64_t{lineCount_} + 1) * columnCount_ <= memoryBudget()) {
      for (int c = 0; c < columnCount_; ++c) columns_[static_cast<std::size_t>(c)].push_back(values[c]);
      ++lineCount_;
      return 1;
    }
    if (!moveToFiles()) return 0;
  }
  return appendToFiles(values);
}

// fill(c, first, length, target) writes column c's values for new lines first .. first + length -
// 1, counted from the first appended line, into target. Columns are filled on `threads` workers at
// once, so fill must accept calls for different columns at the same time.
int SampleValues::appendColumns(int count, const ColumnFill& fill, int threads) {
  touch();
  if (count <= 0) return 1;
  if (columnCount_ < 1) {
    errorText_ = "Invalid number of factors";
    return 0;
  }
  // count > INT_MAX - lineCount_ is the form of lineCount_ + count > INT_MAX that cannot overflow.
  if (count > INT_MAX - lineCount_) {
    errorText_ = "Too many lines";
    return 0;
  }
  if (!switchTo(0)) return 0;  // also after a storage failure
  const int columns = columnCount_;
  const auto fillColumns = [&](int first, int length, const auto& target) {
    runOnWorkers(columns, threads, [&](int c) { fill(c, first, length, target(c)); });
  };
  const std::int64_t lines = std::int64_t{lineCount_} + count;
  // Within the budget the columns grow in place and are filled directly from the old line count
  // on.
  if (inMemory_ && lines * columns <= memoryBudget()) {
    const auto start = static_cast<std::size_t>(lineCount_);
    for (Column& column : columns_) column.resize(static_cast<std::size_t>(lines));
    fillColumns(0, count, [&](int c) { return columns_[static_cast<std::size_t>(c)].data() + start; });
    lineCount_ = static_cast<int>(lines);
    return 1;
  }
  // Past the budget (or on the way there): pieces of lines, column by column, then line by line.
  const int piece = std::max(1, std::min(count, kCacheCapacity / columns));
  std::vector<double> byColumn(static_cast<std::size_t>(piece) * columns);
  std::vector<double> line(static_cast<std::size_t>(columns));
  for (int first = 0; first < count; first += piece) {
    const int length = std::min(piece, count - first);
    fillColumns(first, length, [&](int c) { return byColumn.data() + static_cast<std::size_t>(c) * length; });
    for (int i = 0; i < length; ++i) {
      for (int c = 0; c < columns; ++c) line[static_cast<std::size_t>(c)] = byColumn[static_cast<std::size_t>(c) * length + i];
      if (!appendLine(line.data())) return 0;
    }
  }
  return 1;
}

int SampleValues::appendToFiles(const double* values) {
  const int n = lineCount_;
  if (n > lastCachedLine_ || n < firstCachedLine_) {
    if (modified_ && !flushWindow()) return 0;
    firstCachedLine_ = n;
    lastCachedLine_ = static_cast<int>(std::min<std::int64_t>(INT_MAX, std::int64_t{n} + linesPerBlock_ - 1));
  }
  // n - firstCachedLine_ is below L, so the line lands inside the cache.
  std::copy(values, values + columnCount_,
            cache_.begin() + static_cast<std::ptrdiff_t>(n - firstCachedLine_) * columnCount_);
  modified_ = true;
  lineCount_ = n + 1;
  return 1;
}

// Moves the lines held in memory into the temporary files (the matrix stays there until it is
// cleared). A failure is a storage failure: the matrix refuses every access until it is cleared.
int SampleValues::moveToFiles() {
  // The buffered line goes back into the columns before they are taken away.
  settleLine();
  std::vector<Column> columns;
  columns.swap(columns_);
  std::vector<double>().swap(lineBuffer_);
  const int lines = lineCount_;
  inMemory_ = false;
  lineCount_ = 0;
  startFileCache();
  if (!openFiles()) return 0;
  std::vector<double> row(static_cast<std::size_t>(columnCount_));
  for (int i = 0; i < lines; ++i) {
    for (int c = 0; c < columnCount_; ++c) {
      row[static_cast<std::size_t>(c)] = columns[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)];
    }
    if (!appendToFiles(row.data())) return 0;
  }
  return 1;
}

// The line handed out by getLinePointer goes back into the columns.
void SampleValues::settleLine() const {
  // Nothing to do when no in-memory line is handed out.
  if (bufferedLine_ < 0) return;
  const auto i = static_cast<std::size_t>(bufferedLine_);
  for (std::size_t c = 0; c < columns_.size(); ++c) columns_[c][i] = lineBuffer_[c];
  bufferedLine_ = -1;
}

int SampleValues::appendLine(const std::vector<double>& values) {
  // Values beyond the column count are ignored; a vector with too few values is refused.
  if (static_cast<std::int64_t>(values.size()) < columnCount_) {
    errorText_ = "Wrong line position.";
    return 0;
  }
  return appendLine(values.data());
}

int SampleValues::setElement(int line, int column, double value) {
  touch();
  if (line < 0 || line >= lineCount_ || column < 0 || column >= columnCount_) {
    errorText_ = "Wrong element position to modify";
    return 0;
  }
  // useLine settles a buffered line and, in the files, loads the window that holds the line.
  if (!useLine(line)) return 0;
  if (inMemory_) {
    columns_[static_cast<std::size_t>(column)][static_cast<std::size_t>(line)] = value;
    return 1;
  }
  // The value goes into row line - firstCachedLine_ of the line-major window; it reaches the files
  // when the window is flushed.
  cache_[static_cast<std::size_t>(line - firstCachedLine_) * columnCount_ + column] = value;
  modified_ = true;
  return 1;
}

int SampleValues::getElement(int line, int column, double& value) const {
  if (line < 0 || line >= lineCount_ || column < 0 || column >= columnCount_) {
    errorText_ = "Wrong element position.";
    return 0;
  }
  if (!useLine(line)) return 0;
  if (inMemory_) {
    value = columns_[static_cast<std::size_t>(column)][static_cast<std::size_t>(line)];
    return 1;
  }
  value = cache_[static_cast<std::size_t>(line - firstCachedLine_) * columnCount_ + column];
  return 1;
}

int SampleValues::setLine(int line, const double* values) {
  touch();
  if (line < 0 || line >= lineCount_) {
    errorText_ = "Wrong line position.";
    return 0;
  }
  if (!useLine(line)) return 0;
  if (inMemory_) {
    for (int c = 0; c < columnCount_; ++c) {
      columns_[static_cast<std::size_t>(c)][static_cast<std::size_t>(line)] = values[c];
    }
    return 1;
  }
  std::copy(values, values + columnCount_,
            cache_.begin() + static_cast<std::ptrdiff_t>(line - firstCachedLine_) * columnCount_);
  modified_ = true;
  return 1;
}

int SampleValues::getLine(int line, double* values) const {
  if (line < 0 || line >= lineCount_) {
    errorText_ = "Wrong line position.";
    return 0;
  }
  if (!useLine(line)) return 0;
  if (inMemory_) {
    for (int c = 0; c < columnCount_; ++c) {
      values[c] = columns_[static_cast<std::size_t>(c)][static_cast<std::size_t>(line)];
    }
    return 1;
  }
  const auto begin = cache_.begin() + static_cast<std::ptrdiff_t>(line - firstCachedLine_) * columnCount_;
  std::copy(begin, begin + columnCount_, values);
  return 1;
}

int SampleValues::getLines(int first, int count, double* values) const {
  if (count <= 0) return 1;
  // first > lineCount_ - count is the check on first + count that cannot overflow.
  if (first < 0 || first > lineCount_ - count) {
    errorText_ = "Wrong line position.";
    return 0;
  }
  // From the files the lines come one by one through the window, which loads each block of L lines
  // once.
  if (!inMemory_) {
    for (int i = 0; i < count; ++i) {
      if (!getLine(first + i, values + static_cast<std::size_t>(i) * columnCount_)) return 0;
    }
    return 1;
  }
  // In memory, useLine here only settles a buffered line and refuses access after a storage
  // failure.
  if (!useLine(first)) return 0;
  const auto columns = static_cast<std::size_t>(columnCount_);
  for (std::size_t c = 0; c < columns; ++c) {
    const double* column = columns_[c].data() + first;
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) values[i * columns + c] = column[i];
  }
  return 1;
}

// The pointer leads straight into the column in memory; in the files it is null. An append may
// reallocate the column vector and move it.
const double* SampleValues::memoryColumn(int column) const {
  if (!inMemory_ || column < 0 || column >= columnCount_) return nullptr;
  settleLine();
  return columns_[static_cast<std::size_t>(column)].data();
}

void SampleValues::reserveLines(int lines) {
  // Reserves only in memory and only up to the budget; beyond it, appends move the matrix to the
  // files anyway.
  if (!inMemory_ || lines <= lineCount_ || std::int64_t{lines} * columnCount_ > memoryBudget()) return;
  for (Column& column : columns_) column.reserve(static_cast<std::size_t>(lines));
}

double* SampleValues::getLinePointer(int line) {
  touch();
  if (line < 0 || line >= lineCount_) {
    errorText_ = "Wrong line position.";
    return nullptr;
  }
  if (!useLine(line)) return nullptr;
  if (inMemory_) {
    // In memory the caller gets a copy of the line in lineBuffer_. Its writes reach the columns
    // when the next operation settles it.
    lineBuffer_.resize(static_cast<std::size_t>(columnCount_));
    getLine(line, lineBuffer_.data());
    bufferedLine_ = line;  // goes back into the columns at the next operation
    return lineBuffer_.data();
  }
  modified_ = true;  // the caller may write through the pointer
  // The pointer stays valid only while this window remains loaded.
  return cache_.data() + static_cast<std::size_t>(line - firstCachedLine_) * columnCount_;
}

int SampleValues::setColumnElement(int line, int column, double value) {
  touch();
  if (line < 0 || line >= lineCount_ || column < 0 || column >= columnCount_) {
    errorText_ = "Wrong element position.";
    return 0;
  }
  // In the files useColumn loads the whole column into the cache, so cache_ is indexed by the line
  // alone.
  if (!useColumn(column)) return 0;
  if (inMemory_) {
    columns_[static_cast<std::size_t>(column)][static_cast<std::size_t>(line)] = value;
    return 1;
  }
  cache_[static_cast<std::size_t>(line)] = value;
  modified_ = true;
  return 1;
}

int SampleValues::getColumnElement(int line, int column, double& value) const {
  if (line < 0 || line >= lineCount_ || column < 0 || column >= columnCount_) {
    errorText_ = "Wrong element position.";
    return 0;
  }
  if (!useColumn(column)) return 0;
  value = inMemory_ ? columns_[static_cast<std::size_t>(column)][static_cast<std::size_t>(line)]
                    : cache_[static_cast<std::size_t>(line)];
  return 1;
}

double* SampleValues::getColumnPointer(int column) {
  touch();
  // Checking and loading are shared with getColumnValues.
  const double* values = getColumnValues(column);
  if (!values) return nullptr;
  if (inMemory_) return columns_[static_cast<std::size_t>(column)].data();
  modified_ = true;  // the caller may write through the pointer
  return cache_.data();
}

const double* SampleValues::getColumnValues(int column) const {
  // An empty matrix has no column to point at, so at least one line is needed.
  if (column < 0 || column >= columnCount_ || lineCount_ < 1) {
    errorText_ = "Wrong element position.";
    return nullptr;
  }
  if (!useColumn(column)) return nullptr;
  // In the files the pointer leads into the column cache and holds until another column or the
  // line representation is loaded.
  return inMemory_ ? columns_[static_cast<std::size_t>(column)].data() : cache_.data();
}

namespace {

// The text of a piece: every value as the shortest text that reads back as the same double, in
// the general form (formatShortest), each followed by a tab, and line ends. Room for the longest
// text is made once, the text is cut to its length at the end.
class PieceText {
 public:
  static constexpr std::size_t kValueRoom = kShortestTextRoom;

  // The string is enlarged to the worst case once, so formatting never reallocates; the destructor
  // cuts it back to what was written.
  PieceText(std::string& text, std::size_t values, std::size_t lines) : text_(text) {
    const std::size_t start = text.size();
    text.resize(start + values * kValueRoom + lines);
    cursor_ = text.data() + start;
  }
  ~PieceText() { text_.resize(static_cast<std::size_t>(cursor_ - text_.data())); }
  PieceText(const PieceText&) = delete;
  PieceText& operator=(const PieceText&) = delete;

  void value(double value) {
    cursor_ = formatShortest(cursor_, value);
    *cursor_++ = '\t';
  }
  void lineEnd() { *cursor_++ = '\n'; }

 private:
  std::string& text_;
  char* cursor_;
};

// Values formatted per piece of text (a piece is formatted by one thread).
constexpr std::int64_t kValuesPerPiece = 1 << 16;

// Formats items [0, count) in pieces of `piece` items, `threads` pieces a round, each piece on a
// thread of its own, and writes the text in order: the text of a round is written while the next
// round is formatted. `prepare(begin, end)`, called on the calling thread before a round, makes
// items [begin, end) readable (0 stops the writing); `format(begin, end, text)` appends their text
// and may run on any thread.
template <typename Prepare, typename Format>
int writeInPieces(std::ostream& out, std::int64_t count, std::int64_t piece, int threads, Prepare prepare,
                  Format format) {
  // A piece of 0 items would never advance.
  piece = std::max<std::int64_t>(piece, 1);
  // There are no more threads than pieces. Example: 100 000 items in pieces of 65 536 make 2
  // pieces, so 8 requested threads become 2 and one round of 131 072 items.
  threads = static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(threads, (count + piece - 1) / piece)));
  const std::int64_t round = piece * threads;
  // Two sets of texts: one round is formatted into one set while the previous round's text, in the
  // other set, is written.
  std::vector<std::string> texts[2] = {std::vector<std::string>(static_cast<std::size_t>(threads)),
                                       std::vector<std::string>(static_cast<std::size_t>(threads))};
  const auto writeRound = [&out](std::vector<std::string>& round) {
    for (std::string& text : round) {
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      text.clear();
    }
  };
  std::vector<std::thread> workers;
  int index = 0;
  // index switches between the two sets every round.
  for (std::int64_t first = 0; first < count; first += round, index ^= 1) {
    const std::int64_t last = std::min(count, first + round);
    // prepare runs after the previous round's threads have been joined, so it may refill buffers
    // that format reads.
    if (!prepare(first, last)) {
      // The rounds already formatted are written before giving up, so the output holds every round
      // before the failing one.
      writeRound(texts[index ^ 1]);
      return 0;
    }
    std::vector<std::string>& current = texts[index];
    // A piece whose text cannot get its memory fails the writing once every thread has ended;
    // a piece that gets no thread of its own (no memory for its stack) is formatted here.
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto run = [&current, &format, &failure, &failureLock, first, last, piece](int t) {
      try {
        const std::int64_t begin = first + t * piece;
        format(begin, std::min(last, begin + piece), current[static_cast<std::size_t>(t)]);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failureLock);
        if (!failure) failure = std::current_exception();
      }
    };
    const int pieces = static_cast<int>((last - first + piece - 1) / piece);
    // With one thread each round is a single piece, formatted on this thread.
    if (threads == 1) {
      run(0);
    } else {
      for (int t = 0; t < pieces; ++t) {
        try {
          workers.emplace_back(run, t);
        } catch (...) {
          run(t);
        }
      }
    }
    try {
      writeRound(texts[index ^ 1]);  // the round before, meanwhile
    } catch (...) {  // a stream into memory that cannot grow: the threads are waited for first
      const std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
    }
    // All threads are joined before any failure is rethrown, so no thread outlives the locals it
    // uses.
    for (std::thread& worker : workers) worker.join();
    workers.clear();
    if (failure) std::rethrow_exception(failure);
  }
  // After the loop index has switched once more, so index ^ 1 names the last round formatted.
  writeRound(texts[index ^ 1]);
  return 1;
}

}  // namespace

namespace {

// The head of the text form. The values take the digits they need; the stream is left at ten
// significant digits for what its caller writes next, as it always was.
void writeHead(std::ostream& out, int lines, int columns, int ordering) {
  useClassicLocale(out);
  out.precision(10);
  out.unsetf(std::ios_base::floatfield);
  out << lines << '\n' << columns << '\n' << ordering << '\n';
}

}  // namespace

// Writes the head alone: zero lines and zero columns with the given ordering.
int SampleValues::writeEmpty(std::ostream& out, int ordering) {
  writeHead(out, 0, 0, ordering);
  return out ? 1 : 0;
}

int SampleValues::write(std::ostream& out) const {
  writeHead(out, lineCount_, columnCount_, ordering_);
  const int ok = ordering_ == kOrderingByFactor ? writeByFactor(out) : writeByRun(out);
  // A failed access to the values marks the stream failed, even when its own state is good.
  if (!ok) {
    out.setstate(std::ios_base::failbit);
    return 0;
  }
  return out ? 1 : 0;
}

int SampleValues::writeByFactor(std::ostream& out) const {
  for (int c = 0; c < columnCount_; ++c) {
    // In the files, getColumnValues switches to the column representation and loads each column in
    // turn.
    const double* values = lineCount_ > 0 ? getColumnValues(c) : nullptr;
    if (lineCount_ > 0 && !values) return 0;
    const auto none = [](std::int64_t, std::int64_t) { return 1; };
    const auto format = [values](std::int64_t begin, std::int64_t end, std::string& text) {
      PieceText piece(text, static_cast<std::size_t>(end - begin), 0);
      for (std::int64_t i = begin; i < end; ++i) piece.value(values[i]);
    };
    // Each column becomes one text line of lineCount_ values.
    writeInPieces(out, lineCount_, kValuesPerPiece, workerThreads(), none, format);
    out.put('\n');
  }
  return 1;
}

int SampleValues::writeByRun(std::ostream& out) const {
  if (columnCount_ < 1) {
    // Without columns, each line is written as an empty text line.
    for (int i = 0; i < lineCount_; ++i) out.put('\n');
    return 1;
  }
  // Pieces hold about 65 536 values; with 10 columns that is 6 553 lines.
  const std::int64_t piece = std::max<std::int64_t>(1, kValuesPerPiece / columnCount_);
  const auto columns = static_cast<std::size_t>(columnCount_);
  if (inMemory_) {
    settleLine();
    const auto none = [](std::int64_t, std::int64_t) { return 1; };
    const auto format = [this, columns](std::int64_t begin, std::int64_t end, std::string& text) {
      const auto lines = static_cast<std::size_t>(end - begin);
      PieceText piece(text, lines * columns, lines);
      for (std::int64_t i = begin; i < end; ++i) {
        for (std::size_t c = 0; c < columns; ++c) piece.value(columns_[c][static_cast<std::size_t>(i)]);
        piece.lineEnd();
      }
    };
    return writeInPieces(out, lineCount_, piece, workerThreads(), none, format);
  }
  // From the files: the lines of a round are read into memory on this thread first.
  std::vector<double> lines;
  std::int64_t firstLine = 0;
  // Runs on the calling thread before each round and reads through the line window, which is not
  // shared with the workers. `lines` holds the round's lines, starting at firstLine.
  const auto read = [&](std::int64_t begin, std::int64_t end) {
    lines.resize(static_cast<std::size_t>(end - begin) * columns);
    firstLine = begin;
    for (std::int64_t i = begin; i < end; ++i) {
      if (!getLine(static_cast<int>(i), lines.data() + static_cast<std::size_t>(i - begin) * columns)) return 0;
    }
    return 1;
  };
  const auto format = [&lines, &firstLine, columns](std::int64_t begin, std::int64_t end, std::string& text) {
    const auto count = static_cast<std::size_t>(end - begin);
    PieceText piece(text, count * columns, count);
    for (std::int64_t i = begin; i < end; ++i) {
      const double* line = lines.data() + static_cast<std::size_t>(i - firstLine) * columns;
      for (std::size_t c = 0; c < columns; ++c) piece.value(line[c]);
      piece.lineEnd();
    }
  };
  return writeInPieces(out, lineCount_, piece, workerThreads(), read, format);
}

int SampleValues::read(std::istream& in) {
  touch();
  // A read always starts from an empty matrix.
  clear();
  useClassicLocale(in);
  long lines = 0;
  int columns = 0;
  long ordering = 0;
  // The line count is read as a long, so a count above INT_MAX or below 0 fails the stream instead
  // of wrapping.
  if (in >> lines && (lines < 0 || lines > INT_MAX)) in.setstate(std::ios_base::failbit);
  if (in >> columns && (columns < 0 || columns > kMaxColumns)) in.setstate(std::ios_base::failbit);
  in >> ordering;
  if (!in) return 0;

  // Any ordering but 0 is read column by column; keep it as 1 so that it is written the same way.
  ordering_ = ordering == 0 ? kOrderingByRun : kOrderingByFactor;
  // The matrix takes its columns once the text has shown values for them: a text that claims more
  // lines or columns than it holds fails at its end, having cost memory and time in proportion to
  // what it holds (and nothing in the temporary files).
  if (columns >= 1 && lines == 0) {
    // A head with columns but no lines still fixes the column count.
    if (!allocate(columns)) in.setstate(std::ios_base::failbit);
  } else if (columns >= 1 && ordering_ == kOrderingByRun) {
    // The first line, then the matrix, then the other lines one by one.
    std::vector<double> row;
    // row keeps its size across lines; each later line is read into it in place.
    double v = 0;
    while (row.size() < static_cast<std::size_t>(columns) && extractNumber(in, v)) row.push_back(v);
    if (in && !allocate(columns)) in.setstate(std::ios_base::failbit);
    for (long i = 0; i < lines && in; ++i) {
      if (i > 0) {
        // A value that cannot be read fails the stream, and the check that follows then skips the
        // append.
        for (double& value : row) extractNumber(in, value);
      }
      if (in && !appendLine(row.data())) in.setstate(std::ios_base::failbit);
    }
  } else if (columns >= 1) {
    // Every value of the text, then the matrix.
    const std::uint64_t total = static_cast<std::uint64_t>(lines) * static_cast<std::uint64_t>(columns);
    // byColumn grows as values arrive, up to lines × columns values, with column c, line i at c ·
    // lines + i.
    std::vector<double> byColumn;
    double v = 0;
    while (byColumn.size() < total && extractNumber(in, v)) byColumn.push_back(v);
    if (byColumn.size() < total) in.setstate(std::ios_base::failbit);
    if (in && !allocate(columns)) in.setstate(std::ios_base::failbit);
    // Within the budget the columns are taken straight from byColumn. Otherwise the lines are
    // appended one by one, which moves the matrix to the files at the budget.
    if (in && inMemory_ && static_cast<std::int64_t>(total) <= memoryBudget()) {
      for (int c = 0; c < columns; ++c) {
        const auto first = byColumn.begin() + static_cast<std::ptrdiff_t>(c) * lines;
        columns_[static_cast<std::size_t>(c)].assign(first, first + lines);
      }
      lineCount_ = static_cast<int>(lines);
    }
    // row is sized only when lines remain to be appended.
    std::vector<double> row(in && lineCount_ < lines ? static_cast<std::size_t>(columns) : 0);
    for (long i = lineCount_; i < lines && in; ++i) {
      for (int c = 0; c < columns; ++c) {
        row[static_cast<std::size_t>(c)] = byColumn[static_cast<std::size_t>(c) * lines + i];
      }
      if (!appendLine(row.data())) in.setstate(std::ios_base::failbit);
    }
  }
  // The rest of the last line; a text that ends right after its last value is complete too.
  if (in.good() && in.peek() != std::char_traits<char>::eof()) skipLine(in);
  if (in.fail() || in.bad()) {
    // The reason of a storage failure (a full temporary disk) outlives the clearing.
    const bool storageFailed = storageFailed_;
    const std::string reason = storageFailed_ ? storageError_ : errorText_;
    // clear resets the error text and the storage state, so both are put back after it.
    clear();
    errorText_ = reason;
    if (storageFailed) {
      storageFailed_ = true;
      storageError_ = reason;
    }
    return 0;
  }
  return 1;
}

std::ostream& operator<<(std::ostream& out, const SampleValues& values) {
  // The result of write is carried by the stream's fail state.
  values.write(out);
  return out;
}

std::istream& operator>>(std::istream& in, SampleValues& values) {
  values.read(in);
  return in;
}

}  // namespace pyxtar
