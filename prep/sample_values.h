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

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/temp_files.h"

namespace pyxtar {

// Ordering of the text form: one text line per sample (run) or one per column (factor).
enum SampleOrdering { kOrderingByRun = 0, kOrderingByFactor = 1 };

class SampleValues {
 public:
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

  // Text form: line count, column count, ordering, then the values by line or by column, written
  // with 10 significant digits (the precision stays set on the stream). An I/O failure of the
  // temporary files sets the stream's fail state. Blocks of the text are formatted on workerThreads()
  // threads and written in order.
  int write(std::ostream& out) const;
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

  // In memory: the values column by column, and the copy of the line handed out by
  // getLinePointer (bufferedLine_, -1 when none is out).
  bool inMemory_ = memoryBudget() > 0;
  mutable std::vector<std::vector<double>> columns_;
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
};

std::ostream& operator<<(std::ostream& out, const SampleValues& values);
std::istream& operator>>(std::istream& in, SampleValues& values);

}  // namespace pyxtar
