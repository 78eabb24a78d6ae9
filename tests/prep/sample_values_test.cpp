#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <locale>
#include <memory>
#include <random>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/number_format.h"
#include "platform/temp_files.h"
#include "prep/sample_statistics.h"
#include "prep/sample_values.h"
#include "tests/support/memory_budget.h"

namespace pyxtar {
namespace {

using testing::ScopedMemoryBudget;

double valueAt(int line, int column) { return line * 16.0 + column + 0.25; }

void appendLines(SampleValues& m, int lines) {
  std::vector<double> row(static_cast<std::size_t>(m.getColumnCount()));
  for (int i = 0; i < lines; ++i) {
    for (int c = 0; c < m.getColumnCount(); ++c) row[c] = valueAt(i, c);
    ASSERT_EQ(m.appendLine(row.data()), 1) << m.getErrorText();
  }
}

double readDoubleAt(const std::string& path, std::int64_t offset) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(offset);
  double v = std::numeric_limits<double>::quiet_NaN();
  in.read(reinterpret_cast<char*>(&v), sizeof v);
  return v;
}

// Where a matrix keeps its values: in memory (the default budget), in the temporary files
// (budget 0), or in memory until the lines pass a small budget and then in the files.
struct Storage {
  const char* name;
  std::int64_t budget;
};

void PrintTo(const Storage& storage, std::ostream* out) { *out << storage.name; }

class SampleValuesIn : public ::testing::TestWithParam<Storage> {
 protected:
  ScopedMemoryBudget budget_{GetParam().budget};
};

INSTANTIATE_TEST_SUITE_P(Storages, SampleValuesIn,
                         ::testing::Values(Storage{"Memory", SampleValues::kDefaultMemoryBudget}, Storage{"Files", 0},
                                           Storage{"MemoryThenFiles", 12}),
                         [](const ::testing::TestParamInfo<Storage>& info) { return std::string(info.param.name); });

TEST_P(SampleValuesIn, LinesPastTheCacheWindowReadBackByLineAndColumn) {
  SampleValues m(10);
  ASSERT_EQ(m.getLinesPerBlock(), 26215);
  appendLines(m, 26216);
  std::vector<double> line(10);
  ASSERT_EQ(m.getLine(0, line.data()), 1);
  EXPECT_EQ(line[9], valueAt(0, 9));
  ASSERT_EQ(m.getLine(26215, line.data()), 1);
  EXPECT_EQ(line[0], valueAt(26215, 0));
  for (int i = 0; i < m.getLineCount(); ++i) {
    double v = 0;
    ASSERT_EQ(m.getColumnElement(i, 3, v), 1);
    ASSERT_EQ(v, valueAt(i, 3)) << "line " << i;
  }
}

// Lines appended column by column are the lines appendLine adds: in pieces larger than the line
// window, on one thread or several, and when the matrix passes its budget on the way.
TEST_P(SampleValuesIn, LinesAppendedByColumnAreTheLinesAppendedOneByOne) {
  const int columns = 7;
  const int lines = 3 * (SampleValues::kCacheCapacity / columns) + 5;
  const auto from = [](int firstLine) {
    return [firstLine](int column, int first, int length, double* values) {
      for (int i = 0; i < length; ++i) values[i] = valueAt(firstLine + first + i, column);
    };
  };
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    SampleValues m(columns);
    m.reserveLines(lines);
    ASSERT_EQ(m.appendColumns(1, from(0), threads), 1) << m.getErrorText();
    ASSERT_EQ(m.appendColumns(0, from(1), threads), 1);
    ASSERT_EQ(m.appendColumns(lines - 1, from(1), threads), 1) << m.getErrorText();
    ASSERT_EQ(m.getLineCount(), lines);
    std::vector<double> line(columns);
    int wrong = 0;
    for (int i = 0; i < lines; ++i) {
      ASSERT_EQ(m.getLine(i, line.data()), 1);
      for (int c = 0; c < columns; ++c) wrong += line[c] != valueAt(i, c);
    }
    EXPECT_EQ(wrong, 0);
    double v = 0;
    ASSERT_EQ(m.getColumnElement(lines - 1, 6, v), 1);
    EXPECT_EQ(v, valueAt(lines - 1, 6));
    // A line appended after them follows them.
    appendLines(m, 1);
    ASSERT_EQ(m.getElement(lines, 3, v), 1);
    EXPECT_EQ(v, valueAt(0, 3));
  }
  SampleValues none;
  EXPECT_EQ(none.appendColumns(2, from(0)), 0);
  EXPECT_EQ(none.getErrorText(), "Invalid number of factors");
  EXPECT_EQ(none.getLineCount(), 0);
}

TEST(SampleValues, BothFilesKeepTheirLayouts) {
  // In the files from the start, and moved there from memory by the line past the budget.
  for (const std::int64_t budget : {std::int64_t{0}, std::int64_t{30000}}) {
  ScopedMemoryBudget scoped(budget);
  SampleValues m(3);
  const int L = m.getLinesPerBlock();
  appendLines(m, L + 7);
  ASSERT_FALSE(m.isInMemory());
  ASSERT_EQ(m.setRepresentation(1), 1);  // flushes the window
  ASSERT_EQ(m.setRepresentation(0), 1);
  const int i = L + 5, c = 2;
  EXPECT_EQ(readDoubleAt(m.getLineFileName(), (std::int64_t{i} * 3 + c) * 8), valueAt(i, c));
  // Block 1, position 5.
  EXPECT_EQ(readDoubleAt(m.getColumnFileName(), ((1 * 3 + c) * std::int64_t{L} + 5) * 8), valueAt(i, c));
  }
}

TEST_P(SampleValuesIn, MatrixLargerThanTheCacheWrittenByLineReadByColumnAndBack) {
  const int columns = 3;
  SampleValues m(columns);
  const int lines = 3 * m.getLinesPerBlock() + 11;  // several windows and a partial block
  appendLines(m, lines);

  // Read every column, change column 1 through the column representation.
  for (int c = 0; c < columns; ++c) {
    for (int i = 0; i < lines; ++i) {
      double v = 0;
      ASSERT_EQ(m.getColumnElement(i, c, v), 1);
      ASSERT_EQ(v, valueAt(i, c));
    }
  }
  for (int i = 0; i < lines; ++i) ASSERT_EQ(m.setColumnElement(i, 1, -valueAt(i, 1)), 1);
  // Leave the column through another column, then go back to lines.
  double v = 0;
  ASSERT_EQ(m.getColumnElement(0, 2, v), 1);
  std::vector<double> row(columns);
  for (int i = 0; i < lines; ++i) {
    ASSERT_EQ(m.getLine(i, row.data()), 1);
    ASSERT_EQ(row[0], valueAt(i, 0));
    ASSERT_EQ(row[1], -valueAt(i, 1));
    ASSERT_EQ(row[2], valueAt(i, 2));
  }
  // Changes through lines show in the columns.
  ASSERT_EQ(m.setElement(lines - 1, 0, 99.5), 1);
  double* p = m.getLinePointer(2);
  ASSERT_NE(p, nullptr);
  p[2] = -7.0;
  ASSERT_EQ(m.getColumnElement(lines - 1, 0, v), 1);
  EXPECT_EQ(v, 99.5);
  ASSERT_EQ(m.getColumnElement(2, 2, v), 1);
  EXPECT_EQ(v, -7.0);
}

TEST_P(SampleValuesIn, ElementSetThroughColumnsShowsInTheLine) {
  SampleValues m(3);
  appendLines(m, 10);
  ASSERT_EQ(m.setColumnElement(5, 2, 123.0), 1);
  std::vector<double> line(3);
  ASSERT_EQ(m.getLine(5, line.data()), 1);
  EXPECT_EQ(line[2], 123.0);
  EXPECT_EQ(m.getRepresentation(), 0);
}

TEST_P(SampleValuesIn, RefusedCallsAndTheirMessages) {
  SampleValues m;
  EXPECT_EQ(m.getErrorText(), "No errors");
  EXPECT_EQ(m.allocate(0), 0);
  EXPECT_EQ(m.getErrorText(), "Invalid number of factors");
  ASSERT_EQ(m.allocate(3), 1);
  EXPECT_EQ(m.allocate(3), 0);
  EXPECT_EQ(m.getErrorText(), "Column number already set. Can't allocate a new sampValues.");
  appendLines(m, 2);

  double v = 0;
  std::vector<double> line(3);
  struct Case {
    const char* what;
    std::function<int()> call;
    const char* message;
  };
  const Case cases[] = {
      {"getElement(-1, 0)", [&] { return m.getElement(-1, 0, v); }, "Wrong element position."},
      {"getElement(2, 0)", [&] { return m.getElement(2, 0, v); }, "Wrong element position."},
      {"setElement(0, 7)", [&] { return m.setElement(0, 7, 1.0); }, "Wrong element position to modify"},
      {"setElement(0, -1)", [&] { return m.setElement(0, -1, 1.0); }, "Wrong element position to modify"},
      {"getLine(2)", [&] { return m.getLine(2, line.data()); }, "Wrong line position."},
      {"setLine(-1)", [&] { return m.setLine(-1, line.data()); }, "Wrong line position."},
      {"getLinePointer(5)", [&] { return int(m.getLinePointer(5) != nullptr); }, "Wrong line position."},
      {"getColumnElement(0, 3)", [&] { return m.getColumnElement(0, 3, v); }, "Wrong element position."},
      {"setColumnElement(9, 0)", [&] { return m.setColumnElement(9, 0, 1.0); }, "Wrong element position."},
  };
  for (const Case& c : cases) {
    m.setErrorText("No errors");
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_EQ(m.getErrorText(), c.message) << c.what;
  }
  EXPECT_EQ(m.setOrdering(2), 0);
  EXPECT_EQ(m.getOrdering(), 0);
  EXPECT_EQ(m.getLineCount(), 2);
  ASSERT_EQ(m.getElement(1, 2, v), 1);
  EXPECT_EQ(v, valueAt(1, 2));
}

struct TextCase {
  int ordering;
  const char* text;
};

TEST_P(SampleValuesIn, TextFormInBothOrderings) {
  const TextCase cases[] = {
      {0, "2\n2\n0\n1\t2\t\n3\t4\t\n"},
      {1, "2\n2\n1\n1\t3\t\n2\t4\t\n"},
  };
  for (const TextCase& c : cases) {
    SampleValues m(2);
    ASSERT_EQ(m.setOrdering(c.ordering), 1);
    const double a[] = {1, 2}, b[] = {3, 4};
    m.appendLine(a);
    m.appendLine(b);
    std::ostringstream out;
    out << m;
    EXPECT_EQ(out.str(), c.text);

    std::istringstream in(c.text);
    SampleValues back;
    in >> back;
    ASSERT_TRUE(in) << c.text;
    EXPECT_EQ(back.getOrdering(), c.ordering);
    ASSERT_EQ(back.getLineCount(), 2);
    ASSERT_EQ(back.getColumnCount(), 2);
    double v = 0;
    back.getElement(1, 0, v);
    EXPECT_EQ(v, 3);
    back.getElement(0, 1, v);
    EXPECT_EQ(v, 2);
  }
}

// The values keep every digit they need; what the caller writes next on the stream has ten.
TEST_P(SampleValuesIn, TextKeepsEveryDigitAndLeavesTenDigitsOnTheStream) {
  SampleValues m(1);
  const double x = 1.234567890123;
  m.appendLine(&x);
  std::ostringstream out;
  out << m << 0.1234567890123;
  EXPECT_EQ(out.str(), "1\n1\n0\n1.234567890123\t\n0.123456789");
}

// The text of every value is the shortest text that reads back as the same double, in the general
// form, also for the values where the exponent form and special values are at stake, in both
// orderings and across the write buffer (more than a megabyte of text).
TEST_P(SampleValuesIn, TextIsTheShortestGeneralFormOfEveryValue) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.1, 1.0 / 3.0, 2.0 / 3.0, 1e-5, 1e-4, 9.9999999995e-5,
                                0.00012345678905, 123456.78905, 1e9, 9999999999.0, 9999999999.5, 1e10, 1e15,
                                1.5e300, 1e308, -1.7976931348623157e308, 4.9e-324, 2.2250738585072014e-308,
                                123456789012.0, 0.5, 2.5, 1e-300, inf, -inf, std::nan(""), -std::nan("")};
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  while (values.size() < 240000) values.push_back(std::ldexp(uniform(random), exponent(random)));
  const int columns = 6;
  // Several rounds of pieces on several threads, and one thread.
  for (int threads : {1, 3, 8})
  for (int ordering : {0, 1}) {
    SampleValues::setWorkerThreads(threads);
    SampleValues m(columns);
    ASSERT_EQ(m.setOrdering(ordering), 1);
    const int lines = static_cast<int>(values.size()) / columns;
    for (int i = 0; i < lines; ++i) ASSERT_EQ(m.appendLine(values.data() + static_cast<std::size_t>(i) * columns), 1);
    std::string expected = std::to_string(lines) + '\n' + std::to_string(columns) + '\n' + std::to_string(ordering) + '\n';
    for (int a = 0; a < (ordering == 0 ? lines : columns); ++a) {
      for (int b = 0; b < (ordering == 0 ? columns : lines); ++b) {
        const int line = ordering == 0 ? a : b, column = ordering == 0 ? b : a;
        char text[kShortestTextRoom];
        expected.append(text, formatShortest(text, values[static_cast<std::size_t>(line) * columns + static_cast<std::size_t>(column)]));
        expected += '\t';
      }
      expected += '\n';
    }
    std::ostringstream out;
    out << m;
    SampleValues::setWorkerThreads(0);
    ASSERT_EQ(out.str().size(), expected.size()) << ordering << " on " << threads;
    EXPECT_TRUE(out.str() == expected) << ordering << " on " << threads;
  }
}

// Written and read back, a matrix holds the same doubles to the bit, in both orderings: values of
// narrow ranges far from zero (which ten digits merge), all bit patterns, both zeros. Texts of
// older files, with ten digits, read as they always did.
TEST_P(SampleValuesIn, TextReadsBackToTheSameDoubles) {
  std::vector<double> values = {0.0, -0.0, 5e-324, std::numeric_limits<double>::max(), -1e-300};
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 3000; ++i) {
    values.push_back(1e9 + unit(random));
    values.push_back(101325.0 + 0.2 * unit(random));
    values.push_back(1e12 + 4096.0 * unit(random));
    double v = 0;
    do {
      const std::uint64_t bits = random();
      std::memcpy(&v, &bits, sizeof v);
    } while (!std::isfinite(v));
    values.push_back(v);
  }
  const int columns = 4;
  values.resize(values.size() / columns * columns);
  const int lines = static_cast<int>(values.size()) / columns;
  for (int ordering : {0, 1}) {
    SampleValues m(columns);
    ASSERT_EQ(m.setOrdering(ordering), 1);
    for (int i = 0; i < lines; ++i) ASSERT_EQ(m.appendLine(values.data() + static_cast<std::size_t>(i) * columns), 1);
    std::stringstream text;
    text << m;
    SampleValues back;
    ASSERT_TRUE(text >> back) << ordering;
    ASSERT_EQ(back.getLineCount(), lines);
    std::vector<double> read(values.size());
    ASSERT_EQ(back.getLines(0, lines, read.data()), 1);
    EXPECT_EQ(std::memcmp(read.data(), values.data(), values.size() * sizeof(double)), 0) << ordering;
  }
  std::istringstream older("2\n2\n0\n1000000000\t0.1234567891\t\n1.797693134e+308\t-4.940656458e-324\t\n");
  SampleValues back;
  ASSERT_TRUE(older >> back);
  double v = 0;
  const double expected[] = {1e9, 0.1234567891, 1.797693134e+308, -4.940656458e-324};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(back.getElement(i / 2, i % 2, v), 1);
    EXPECT_EQ(v, expected[i]) << i;
  }
}

TEST_P(SampleValuesIn, ReadingBadTextsLeavesAnEmptyMatrixAndAFailedStream) {
  const char* bad[] = {
      "",                        // nothing at all
      "-1\n2\n0\n",              // negative line count
      "2\n-2\n0\n",              // negative column count
      "3\n2\n0\n1 2\n3 4\n5",    // truncated by run
      "2\n2\n1\n1 3\n2",         // truncated by column
      "2\n2\n0\n1 x\n3 4\n",     // garbage value
      "2000000000\n2\n1\n1 2 3\n",  // claims far more lines than it holds
      "99999999999\n1\n0\n",     // line count beyond the matrix's range
  };
  for (const char* text : bad) {
    SampleValues m(2);
    const double row[] = {5, 6};
    m.appendLine(row);
    std::istringstream in(text);
    in >> m;
    EXPECT_TRUE(in.fail()) << text;
    EXPECT_EQ(m.getLineCount(), 0) << text;
    EXPECT_EQ(m.getColumnCount(), 0) << text;
  }
}

TEST_P(SampleValuesIn, ReadingGoodEdgeTexts) {
  struct Case {
    const char* text;
    int lines, columns;
  };
  const Case cases[] = {
      {"0\n0\n0\n", 0, 0},
      {"0\n0\n0", 0, 0},
      {"1\n2\n0\n1.5\t2.5", 1, 2},         // no line break after the last value
      {"1\r\n2\r\n0\r\n1.5\t2.5\t\r\n", 1, 2},
      {"2\n1\n5\n1.5 2.5\n", 2, 1},        // any ordering but 0 is by column
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    SampleValues m;
    EXPECT_EQ(m.read(in), 1) << c.text;
    EXPECT_FALSE(in.fail()) << c.text;
    EXPECT_EQ(m.getLineCount(), c.lines) << c.text;
    EXPECT_EQ(m.getColumnCount(), c.columns) << c.text;
  }
  std::istringstream in("1\n2\n0\n1.5 2.5\nnext");
  SampleValues m;
  in >> m;
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "next");
}

TEST(SampleValues, TwoMatricesNeverShareAFile) {
  ScopedMemoryBudget files(0);
  SampleValues a(2), b(2);
  const std::set<std::string> names{a.getLineFileName(), a.getColumnFileName(), b.getLineFileName(),
                                    b.getColumnFileName()};
  EXPECT_EQ(names.size(), 4u);
  appendLines(a, 5);
  SampleValues copy(a);
  EXPECT_NE(copy.getLineFileName(), a.getLineFileName());
}

TEST(SampleValues, MatricesInMemoryMakeNoFile) {
  SampleValues m(2);
  appendLines(m, 5);
  EXPECT_TRUE(m.isInMemory());
  EXPECT_EQ(m.getLineFileName(), "");
  EXPECT_EQ(m.getColumnFileName(), "");
}

TEST_P(SampleValuesIn, CopiesHaveTheirOwnValues) {
  SampleValues a(2), b(2);
  appendLines(a, 5);
  a.setOrdering(1);
  SampleValues copy(a);
  EXPECT_EQ(copy.getOrdering(), 1);
  ASSERT_EQ(copy.getLineCount(), 5);
  b = a;
  ASSERT_EQ(b.getLineCount(), 5);
  ASSERT_EQ(copy.setElement(4, 1, -1.0), 1);
  double v = 0;
  ASSERT_EQ(a.getElement(4, 1, v), 1);
  EXPECT_EQ(v, valueAt(4, 1));
  ASSERT_EQ(b.getElement(4, 1, v), 1);
  EXPECT_EQ(v, valueAt(4, 1));
}

TEST(SampleValues, FullDiskFailsTheOperationWithAMessage) {
  // In the files from the start, and moved there from memory.
  for (const std::int64_t budget : {std::int64_t{0}, std::int64_t{100000}}) {
  ScopedMemoryBudget scoped(budget);
  // A file size limit stands in for a full disk (in a child process, which reports by exit code).
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    bool ok = false;
    {
      SampleValues m(4);
      rlimit limit{1 << 20, 1 << 20};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      const double row[] = {1, 2, 3, 4};
      int result = 1;
      for (int i = 0; i < 200000 && result == 1; ++i) result = m.appendLine(row);
      ok = result == 0 && m.getErrorText().find("Error writing the temporary file") != std::string::npos;
    }
    std::exit(ok ? 0 : 1);  // normal exit: the temporary directory goes too
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "budget " << budget;
  }
}

TEST(SampleValues, UnusableTemporaryDirectoryIsAnError) {
  ScopedMemoryBudget budget(4);
  TempFile plain;
  ASSERT_EQ(plain.create(), 1);
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", (plain.path() + "/sub").c_str(), 1);
  resetTemporaryDirectory();
  {
    SampleValues::setMemoryBudget(0);
    SampleValues m;
    EXPECT_NE(m.getErrorText().find("Cannot create the temporary directory"), std::string::npos)
        << m.getErrorText();
    EXPECT_EQ(m.allocate(2), 0);
    EXPECT_NE(m.getErrorText().find("Cannot create the temporary directory"), std::string::npos);
    EXPECT_EQ(m.appendLine(std::vector<double>{1, 2}), 0);
  }
  {
    // In memory the matrix works until the line that would take it to the files.
    SampleValues::setMemoryBudget(4);
    SampleValues m(2);
    EXPECT_EQ(m.appendLine(std::vector<double>{1, 2}), 1);
    EXPECT_EQ(m.appendLine(std::vector<double>{3, 4}), 1);
    EXPECT_EQ(m.appendLine(std::vector<double>{5, 6}), 0);
    EXPECT_NE(m.getErrorText().find("Cannot create the temporary directory"), std::string::npos)
        << m.getErrorText();
    EXPECT_TRUE(m.hasStorageFailed());
    double v = 0;
    EXPECT_EQ(m.getElement(0, 0, v), 0);
    EXPECT_EQ(m.clear(), 1);  // back in memory
    EXPECT_TRUE(m.isInMemory());
  }
  if (old) ::setenv("TMPDIR", saved.c_str(), 1);
  else ::unsetenv("TMPDIR");
  resetTemporaryDirectory();
}

// One script of operations through every access path, run in memory, in the files, and across the
// budget (in memory, then moved to the files midway, or at the first line): every value read, every
// answer and both text forms must be the same.
std::string runScript() {
  std::mt19937 random(11);
  const int columns = 4;
  SampleValues m(columns);
  std::ostringstream trace;
  trace.precision(17);
  std::vector<double> row(columns);
  auto draw = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  int next = 0;  // the values written are distinct
  auto fresh = [&next] { return ++next * 0.5; };
  for (int i = 0; i < 70000; ++i) {
    for (int c = 0; c < columns; ++c) row[c] = fresh();
    if (!m.appendLine(row.data())) return "append failed: " + m.getErrorText();
  }
  for (int phase = 0; phase < 60; ++phase) {
    const int lines = m.getLineCount();
    const int base = draw(lines);
    const bool byColumn = phase % 2 == 1;
    const int column = draw(columns);
    for (int op = 0; op < 12; ++op) {
      const int line = std::min(lines - 1, base + draw(50));
      double v = 0;
      int r = 0;
      switch (byColumn ? 6 + draw(5) : draw(6)) {
        case 0: r = m.setElement(line, draw(columns), fresh()); break;
        case 1: r = m.getElement(line, draw(columns), v); break;
        case 2:
          for (double& x : row) x = fresh();
          r = m.setLine(line, row.data());
          break;
        case 3:
          r = m.getLine(line, row.data());
          for (double x : row) trace << x << ' ';
          break;
        case 4: {
          double* p = m.getLinePointer(line);
          r = p != nullptr;
          if (p) p[draw(columns)] = fresh();
          break;
        }
        case 5:
          for (double& x : row) x = fresh();
          r = m.appendLine(row.data());
          break;
        case 6: r = m.setColumnElement(line, column, fresh()); break;
        case 7: r = m.getColumnElement(line, column, v); break;
        case 8: {
          double* p = m.getColumnPointer(column);
          r = p != nullptr;
          if (p) p[line] = fresh();
          break;
        }
        case 9: {
          const double* p = m.getColumnValues(column);
          r = p != nullptr;
          if (p) v = p[line] + p[0] + p[lines - 1];
          break;
        }
        default: r = m.getColumnElement(lines + draw(3), column, v); break;  // refused
      }
      trace << r << ' ' << v << ' ' << m.getErrorText() << '\n';
    }
  }
  for (int ordering : {0, 1}) {
    m.setOrdering(ordering);
    trace << m;
  }
  SampleValues copy(m);
  trace << copy << m.getLineCount();
  return trace.str();
}

TEST(SampleValues, EveryAccessPathGivesTheSameInMemoryAndInTheFiles) {
  std::string inMemory;
  {
    ScopedMemoryBudget budget(SampleValues::kDefaultMemoryBudget);
    inMemory = runScript();
  }
  ASSERT_GT(inMemory.size(), 1000000u);
  for (const std::int64_t budget : {std::int64_t{0}, std::int64_t{1}, std::int64_t{40000 * 4}, std::int64_t{70002 * 4}}) {
    ScopedMemoryBudget scoped(budget);
    const std::string other = runScript();
    ASSERT_EQ(other.size(), inMemory.size()) << "budget " << budget;
    EXPECT_TRUE(other == inMemory) << "budget " << budget;
  }
}

TEST(SampleValues, TheBudgetIsTheLastLineKeptInMemory) {
  ScopedMemoryBudget budget(6);
  SampleValues m(3);
  double* line = nullptr;
  appendLines(m, 2);
  EXPECT_TRUE(m.isInMemory());
  // A line handed out before the move keeps what was written through it.
  ASSERT_NE(line = m.getLinePointer(1), nullptr);
  line[2] = -3.5;
  appendLines(m, 1);  // the third line is past the budget
  EXPECT_FALSE(m.isInMemory());
  EXPECT_NE(m.getLineFileName(), "");
  ASSERT_EQ(m.getLineCount(), 3);
  double v = 0;
  ASSERT_EQ(m.getElement(1, 2, v), 1);
  EXPECT_EQ(v, -3.5);
  ASSERT_EQ(m.getColumnElement(2, 1, v), 1);
  EXPECT_EQ(v, valueAt(0, 1));  // appendLines starts again at line 0's values
  // Cleared, the matrix holds memory again.
  ASSERT_EQ(m.clear(), 1);
  EXPECT_TRUE(m.isInMemory());
}

// The statistics of a matrix in memory are summed column by column on threads; they must equal,
// bit for bit, the line by line sums over the same matrix in the files and over plain data.
TEST(SampleValues, StatisticsAreTheSameInMemoryOnAnyThreadsAndInTheFiles) {
  std::mt19937_64 random(5);
  std::lognormal_distribution<double> skewed(0.0, 1.5);
  for (const int columns : {1, 2, 7, 8}) {
    const int lines = 30011;
    std::vector<double> data(static_cast<std::size_t>(lines) * columns);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = skewed(random) * (i % 3 == 0 ? -1e3 : 1.0);
    for (int l = 0; l < lines; ++l) data[static_cast<std::size_t>(l) * columns] = 0.25;  // a constant column
    const SampleStatistics plain(data.data(), lines, columns);
    auto matrix = [&](std::int64_t budget) {
      ScopedMemoryBudget scoped(budget);
      auto m = std::make_unique<SampleValues>(columns);
      for (int l = 0; l < lines; ++l) m->appendLine(data.data() + static_cast<std::size_t>(l) * columns);
      return m;
    };
    const auto inFiles = matrix(0);
    const auto inMemory = matrix(SampleValues::kDefaultMemoryBudget);
    ASSERT_FALSE(inFiles->isInMemory());
    ASSERT_TRUE(inMemory->isInMemory());
    for (int threads : {1, 3, 8}) {
      SampleValues::setWorkerThreads(threads);
      const SampleStatistics fromMemory(*inMemory), fromFiles(*inFiles);
      SampleValues::setWorkerThreads(0);
      std::ostringstream a, b, c;
      a.precision(17);
      b.precision(17);
      c.precision(17);
      a << plain;
      b << fromMemory;
      c << fromFiles;
      EXPECT_EQ(b.str(), a.str()) << columns << " columns on " << threads << " threads";
      EXPECT_EQ(c.str(), a.str()) << columns << " columns";
    }
  }
}

}  // namespace
}  // namespace pyxtar
