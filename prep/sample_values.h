#pragma once
// The matrix of doubles of a study: lines are sample runs, columns are factors (or output
// variables).
//
// A matrix of at most memoryBudget() values lives in memory, column by column: a column is one
// array, a line is gathered from the columns (getLinePointer hands out a copy of the line, which
// goes back into the columns at the next operation on the matrix). The line that takes a matrix
// past the budget moves it into the temporary files, where it stays until it is cleared.
//
// Past the budget the values live in two binary temporary files, one in line order and one in
// column order; memory holds a bounded cache: a window of consecutive lines, or one whole column.
//
// Line file: value (i, c) at byte (i * columnCount + c) * 8.
// Column file: lines grouped in blocks of L = cacheCapacity / columnCount + 1 lines; for
// i = q * L + r the value (i, c) is at byte ((q * columnCount + c) * L + r) * 8.
//
// A column changed through the column representation goes back to the column file only; the
// line file takes the changed columns all at once, block by block, when the matrix returns to
// lines. Filling a matrix column by column thus costs I/O in proportion to its size.
//
// Every operation that touches the files checks the I/O: a failure (disk full, ...) makes the
// operation fail with the error text set instead of leaving wrong samples behind.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/temp_files.h"

namespace pyxtar {

// Ordering of the text form: one text line per sample (run) or one per column (factor).
enum SampleOrdering { kOrderingByRun = 0, kOrderingByFactor = 1 };

// Memory of large value arrays: blocks of at least kLargeBlockBytes are mapped on their own,
// aligned to 2 MiB and marked for huge pages where the system offers them, so that a large column
// costs a few page faults instead of one per 4 KiB when it is first written. Medium blocks (from
// kMediumBlockBytes) are cut from shared regions of such pages, so that the columns of a matrix
// of some ten thousand lines share a few huge pages (prep/value_regions.cpp). Failure: bad_alloc,
// as from operator new, which the job that asked for the values (a generation, a run, a load)
// turns into its own failure (platform/out_of_memory.h).
namespace value_memory {
inline constexpr std::size_t kLargeBlockBytes = std::size_t{2} << 20;
inline constexpr std::size_t kMediumBlockBytes = std::size_t{128} << 10;
void* allocateLarge(std::size_t bytes);
void releaseLarge(void* block, std::size_t bytes) noexcept;
void* allocateMedium(std::size_t bytes);
void releaseMedium(void* block, std::size_t bytes) noexcept;
}  // namespace value_memory

// Allocator of the column arrays: a column that grows leaves its new values unset until the
// matrix writes them, so that every value is written once (no zero-fill before the real values);
// large arrays take their memory from value_memory.
template <typename T>
struct ColumnAllocator {
  using value_type = T;
  ColumnAllocator() = default;
  template <typename U>
  ColumnAllocator(const ColumnAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n >= value_memory::kLargeBlockBytes / sizeof(T)) {
      if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
      return static_cast<T*>(value_memory::allocateLarge(n * sizeof(T)));
    }
    if (n >= value_memory::kMediumBlockBytes / sizeof(T)) return static_cast<T*>(value_memory::allocateMedium(n * sizeof(T)));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* block, std::size_t n) noexcept {
    if (n >= value_memory::kLargeBlockBytes / sizeof(T)) {
      value_memory::releaseLarge(block, n * sizeof(T));
      return;
    }
    if (n >= value_memory::kMediumBlockBytes / sizeof(T)) {
      value_memory::releaseMedium(block, n * sizeof(T));
      return;
    }
    std::allocator<T>().deallocate(block, n);
  }
  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const ColumnAllocator<U>&) const noexcept {
    return true;
  }
};

// An array of values as the matrix keeps a column.
using ValueArray = std::vector<double, ColumnAllocator<double>>;

class SampleValues {
 public:
  // Fills values[0 .. length - 1] with the values of one column for the new lines first ..
  // first + length - 1 (0 is the first line added); see appendColumns.
  using ColumnFill = std::function<void(int column, int first, int length, double* values)>;

  static constexpr int kCacheCapacity = 262144;  // values of the line window
  static constexpr int kMaxColumns = 1000000;    // sanity limit for column counts
  static constexpr std::int64_t kDefaultMemoryBudget = std::int64_t{1} << 27;  // 1 GiB of values

  // Values a matrix may hold in memory before it moves to the temporary files; process-wide,
  // taken by each matrix when it is cleared or allocated and checked at every new line. 0 keeps
  // every matrix in the files; a negative count restores the default.
  static void setMemoryBudget(std::int64_t values);
  static std::int64_t memoryBudget();
  // Threads that format the text form and compute the statistics of a matrix in memory (0 or a
  // negative count: the machine's hardware threads, at most 8). No result depends on it.
  static void setWorkerThreads(int count);
  static int workerThreads();

  SampleValues();
  explicit SampleValues(int columns);
  SampleValues(const SampleValues& other);
  SampleValues& operator=(const SampleValues& other);
  ~SampleValues();

  // Empties the matrix and both files (the files are created again when they were missing);
  // the ordering is kept. 0 when the temporary files cannot be made.
  int clear();
  // Sets the column count of an empty matrix.
  int allocate(int columns);
  int setOrdering(int ordering);

  int appendLine(const double* values);
  int appendLine(const std::vector<double>& values);
  // Appends `count` lines given column by column through `fill`: the same lines as `count`
  // appendLine calls would add. In memory and within the budget every column grows in place (into
  // the room reserveLines made) and is written once, by `fill`; with `threads` > 1 the columns are
  // filled on up to that many threads, so `fill` must then be safe to call for different columns at
  // once. Otherwise the lines go through appendLine in pieces. 0 with the error text set when the
  // lines cannot be appended (the lines of the pieces appended before stay).
  int appendColumns(int count, const ColumnFill& fill, int threads = 1);
  int setElement(int line, int column, double value);
  int getElement(int line, int column, double& value) const;
  int setLine(int line, const double* values);
  int getLine(int line, double* values) const;
  // Lines first .. first + count - 1, one after the other, into values[0 .. count * columns - 1].
  int getLines(int first, int count, double* values) const;
  // In memory: column `column`'s values (lineCount values), valid while the matrix is not changed;
  // null in the files. Read-only, and safe to read from several threads at once.
  const double* memoryColumn(int column) const;
  // Room for this many lines, when they fit in the memory budget (a matrix about to be filled).
  void reserveLines(int lines);
  // Pointer to the line inside the cache (columnCount values, readable and writable); valid until
  // the next operation on the matrix. Null with the error text set when out of range.
  double* getLinePointer(int line);
  int setColumnElement(int line, int column, double value);
  int getColumnElement(int line, int column, double& value) const;
  // The whole column inside the cache (lineCount values, readable and writable), valid until the
  // next operation on the matrix; the column counts as changed. Null with "Wrong element
  // position." for a column out of range or a matrix without lines.
  double* getColumnPointer(int column);
  // The same for reading only: the column does not count as changed.
  const double* getColumnValues(int column) const;
  // 0: the cache holds a window of lines; 1: it holds one column.
  int setRepresentation(int representation) const;

  // Text form: line count, column count, ordering, then the values by line or by column, each
  // followed by a TAB, written as the shortest texts that read back as the same doubles (in the
  // general form; a value that ten digits hold keeps its ten-digit text). The stream's precision
  // is left at 10 significant digits. An I/O failure of the temporary files sets the stream's
  // fail state. Blocks of the text are formatted on workerThreads() threads and written in order.
  int write(std::ostream& out) const;
  // The text form of a matrix without lines or columns in `ordering` (as write gives it for a
  // cleared matrix), the stream left as write leaves it.
  static int writeEmpty(std::ostream& out, int ordering);
  // Reads the text form; a failed read leaves an empty matrix and the stream's fail state.
  int read(std::istream& in);

  int getLineCount() const { return lineCount_; }
  int getColumnCount() const { return columnCount_; }
  int getOrdering() const { return ordering_; }
  int getRepresentation() const { return representation_; }
  int getLinesPerBlock() const { return linesPerBlock_; }
  // 1 while the values are in memory, 0 once they are in the temporary files.
  bool isInMemory() const { return inMemory_; }
  const std::string& getErrorText() const { return errorText_; }
  void setErrorText(const std::string& text) { errorText_ = text; }
  // After a failed read or write of the temporary files (a full disk) every access fails until the
  // matrix is cleared; the first failure's text says why.
  bool hasStorageFailed() const { return storageFailed_; }
  const std::string& getStorageError() const { return storageError_; }
  const std::string& getLineFileName() const { return lineFile_.path(); }
  const std::string& getColumnFileName() const { return columnFile_.path(); }

  // Names the values the matrix holds: a number of its own, new whenever a value, a line or a
  // column is changed, added or taken away (a writable pointer handed out counts as a change),
  // and the same in a copy. Two matrices with one revision hold the same values; the check costs
  // nothing whatever the size.
  std::uint64_t getRevision() const { return revision_; }

 private:
  int openFiles() const;
  int fileError(const TempFile& file) const;
  int switchTo(int representation) const;
  int useLine(int line) const;
  int useColumn(int column) const;
  int loadWindow(int line) const;
  int flushWindow() const;
  int loadColumn(int column) const;
  int flushColumn() const;
  int refreshLineFile() const;
  int copyLinesFrom(const SampleValues& other);
  int appendToFiles(const double* values);
  int moveToFiles();
  void startFileCache();
  void settleLine() const;
  int writeByRun(std::ostream& out) const;
  int writeByFactor(std::ostream& out) const;
  std::int64_t columnOffset(std::int64_t block, int column) const;
  // A new revision: the values changed.
  void touch();

  // In memory: the values column by column, and the copy of the line handed out by
  // getLinePointer (bufferedLine_, -1 when none is out).
  bool inMemory_ = memoryBudget() > 0;
  using Column = ValueArray;
  mutable std::vector<Column> columns_;
  mutable std::vector<double> lineBuffer_;
  mutable int bufferedLine_ = -1;

  mutable TempFile lineFile_;
  mutable TempFile columnFile_;
  int lineCount_ = 0;
  int columnCount_ = 0;
  int linesPerBlock_ = 0;
  int ordering_ = kOrderingByRun;
  mutable int firstCachedLine_ = 0;
  mutable int lastCachedLine_ = 0;
  mutable std::vector<double> cache_;
  mutable std::string errorText_ = "No errors";
  mutable bool modified_ = false;
  // Set by the first failed read or write of the temporary files (a full disk): every later access
  // fails at once, without further I/O, and the failure's text is kept.
  mutable bool storageFailed_ = false;
  mutable std::string storageError_;
  mutable int representation_ = 0;
  mutable int cachedColumn_ = -1;
  // Columns whose values in the line file are out of date (the column file holds them).
  mutable std::vector<char> staleInLineFile_;
  mutable bool lineFileStale_ = false;
  std::uint64_t revision_ = 0;
};

std::ostream& operator<<(std::ostream& out, const SampleValues& values);
std::istream& operator>>(std::istream& in, SampleValues& values);

}  // namespace pyxtar
