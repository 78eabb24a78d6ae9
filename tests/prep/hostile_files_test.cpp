// Files whose counts claim far more than they hold: each reader fails with its message, in memory
// and temporary-file space proportional to the file, within a child process with hard limits.

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "prep/prep_configuration.h"
#include "prep/sample_statistics.h"
#include "prep/sample_values.h"
#include "tests/support/bounded_child.h"

namespace pyxtar {
namespace {

using testing::ChildLimits;
using testing::runBoundedChild;

// Exit codes of the children: 0 the reader refused the text as it should.
constexpr int kRefused = 0, kAccepted = 2;

struct ClaimCase {
  const char* what;
  std::string text;
};

TEST(HostileFiles, StatisticsBlockClaimingManyColumnsIsRefusedCheaply) {
  const ClaimCase cases[] = {
      {"100000 columns, no values", "100000\n"},
      {"30000 columns, a few values", "30000\n1 0 0 1\n"},
      {"3 columns, correlations cut short", "3\n1 0 0 0 1 0 0 0\n"},
      {"2 columns, moments cut short", "2\n1 0 0 1\n1 2 3 4 5 6 7\n"},
  };
  for (const ClaimCase& c : cases) {
    const int status = runBoundedChild([&] {
      std::istringstream in(c.text);
      SampleStatistics statistics;
      return statistics.read(in) == 0 && in.fail() && statistics.getColumnCount() == 0 ? kRefused
                                                                                          : kAccepted;
    });
    EXPECT_EQ(status, kRefused) << c.what;
  }
}

TEST(HostileFiles, SampleValuesClaimingMoreThanTheyHoldAreRefusedCheaply) {
  const ClaimCase cases[] = {
      {"by column, 1000000 columns, a few values", "5 1000000 1\n1 2 3 4 5\n6 7 8\n"},
      {"by column, 2e9 lines", "2000000000 10 1\n1 2 3\n"},
      {"by run, 2e9 lines of 1000000 columns", "2000000000 1000000 0\n1 2 3\n"},
      {"by column, one value short", "2 2 1\n1 2\n3\n"},
  };
  for (const ClaimCase& c : cases) {
    // A few megabytes of temporary file at the most: the claims would need gigabytes.
    const int status = runBoundedChild(
        [&] {
          std::istringstream in(c.text);
          SampleValues values;
          return values.read(in) == 0 && values.getLineCount() == 0 ? kRefused : kAccepted;
        },
        ChildLimits{rlim_t{1} << 30, rlim_t{16} << 20, 20});
    EXPECT_EQ(status, kRefused) << c.what;
  }
}

TEST(HostileFiles, ByColumnSampleTextReadsBackAsWritten) {
  SampleValues written;
  ASSERT_EQ(written.allocate(3), 1);
  for (int i = 0; i < 4; ++i) {
    const double row[3] = {i + 0.5, -i * 2.0, 1e-300 * i};
    ASSERT_EQ(written.appendLine(row), 1);
  }
  ASSERT_EQ(written.setOrdering(kOrderingByFactor), 1);
  std::ostringstream text;
  written.write(text);
  std::istringstream in(text.str());
  SampleValues read;
  ASSERT_EQ(read.read(in), 1) << text.str();
  ASSERT_EQ(read.getLineCount(), 4);
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 3; ++c) {
      double a = 0, b = 1;
      ASSERT_EQ(written.getElement(i, c, a), 1);
      ASSERT_EQ(read.getElement(i, c, b), 1);
      EXPECT_EQ(a, b) << i << ", " << c;
    }
  }
}

TEST(HostileFiles, SampleFileOfSeventeenBytesClaimingHugeStatisticsFailsToLoad) {
  const std::string path = std::string(::testing::TempDir()) + "/hostile_statistics.sam";
  {
    std::ofstream out(path, std::ios::binary);
    out << "0\n0 1 0\n1\n100000\n";
  }
  const int status = runBoundedChild([&] {
    PrepConfiguration study;
    return study.loadSampleFile(path) == 0 && study.getErrorText() == "Error reading sample file"
               ? kRefused
               : kAccepted;
  });
  EXPECT_EQ(status, kRefused);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace pyxtar
