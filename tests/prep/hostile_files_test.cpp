// Hostile input: files whose counts claim far more than they hold (each reader fails with its
// message, in memory and temporary-file space proportional to the file, within a child process
// with hard limits), and texts or numbers that no saved file could read back.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "prep/factor_beta.h"
#include "prep/factor_gamma.h"
#include "prep/factor_list.h"
#include "prep/factor_normal.h"
#include "prep/factor_uniform.h"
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

// A sample text that declares a million columns and holds a few values costs memory for what it
// holds, not for what it declares: the reader refuses it within a few megabytes more than the
// process had (the declared columns alone would take over 30).
TEST(HostileFiles, SampleTextDeclaringAMillionColumnsCostsWhatItHolds) {
  const ClaimCase cases[] = {
      {"sample file, by run, no values", "0\n5 1000000 0\n"},
      {"sample file, by run, a few values", "0\n5 1000000 0\n1 2 3 4 5\n"},
      {"sample file, by column, a few values", "0\n5 1000000 1\n1 2 3 4 5\n"},
  };
  for (const ClaimCase& c : cases) {
    const int status = runBoundedChild([&] {
#if !defined(__SANITIZE_ADDRESS__)
      // The address space may grow by 8 MiB from where it stands.
      long pages = 0;
      if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
      }
      if (pages <= 0) return kAccepted;
      const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{8} << 20);
      rlimit memory{limit, limit};
      ::setrlimit(RLIMIT_AS, &memory);
#endif
      std::istringstream in(c.text);
      PrepConfiguration study;
      return study.read(in) == 0 && study.getSamples().getColumnCount() == 0 ? kRefused : kAccepted;
    });
    EXPECT_EQ(status, kRefused) << c.what;
  }
}


// Every text or number that would make a saved file unreadable is refused where it enters, with
// a message, and the object keeps what it had. Each row: what is set, the call, the text expected.
// The largest doubles round up to 1.797693135e+308 at ten digits, beyond the range: a sample
// holding them is saved with a text that loads again, the values to the bit.
TEST(HostileFiles, ASampleOfTheLargestValuesLoadsAgain) {
  const double max = std::numeric_limits<double>::max();
  PrepConfiguration study;
  auto factor = std::make_unique<UniformFactor>();
  factor->setName("x");
  ASSERT_EQ(study.getFactors().addFactor(std::move(factor)), 1);
  ASSERT_EQ(study.getSamples().allocate(1), 1);
  const std::vector<double> values = {max, -max, 1.7976931345e308, 1.5};
  for (const double v : values) ASSERT_EQ(study.getSamples().appendLine(&v), 1);
  const std::string path = std::string(::testing::TempDir()) + "/largest_values.sam";
  ASSERT_EQ(study.saveSampleFile(path), 1) << study.getErrorText();
  PrepConfiguration back;
  ASSERT_EQ(back.loadSampleFile(path), 1) << back.getErrorText();
  ASSERT_EQ(back.getSamples().getLineCount(), 4);
  for (int i = 0; i < 4; ++i) {
    double v = 0;
    ASSERT_EQ(back.getSamples().getElement(i, 0, v), 1);
    EXPECT_EQ(v, values[static_cast<size_t>(i)]) << i;
  }
  std::remove(path.c_str());
}

TEST(HostileFiles, SettersRefuseWhatNoFileCouldReadBack) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  NormalFactor normal;
  LogNormalFactor logNormal;
  BetaFactor beta;
  TriangularFactor triangular;
  ConstantFactor constant;
  ExponentialFactor exponential;
  GammaFactor gamma;
  WeibullFactor weibull;
  UniformFactor uniform;
  DiscreteFactor discrete;
  Interval interval;
  struct Row {
    const char* what;
    std::function<int()> set;
    const Factor* factor;  // whose error text is checked (null: none)
    const char* message;
  };
  const Row rows[] = {
      {"name with a blank", [&] { return normal.setName("x 1"); }, &normal, "Invalid factor name"},
      {"name with a tab", [&] { return normal.setName("x\t1"); }, &normal, "Invalid factor name"},
      {"name with a line break", [&] { return normal.setName("x\n"); }, &normal, "Invalid factor name"},
      {"name of 20 characters", [&] { return normal.setName("abcdefghijklmnopqrst"); }, &normal,
       "Invalid factor name"},
      {"note with a line break", [&] { return normal.setNote("one\ntwo"); }, &normal,
       "A note is one line of text"},
      {"note with a carriage return", [&] { return normal.setNote("one\rtwo"); }, &normal,
       "A note is one line of text"},
      {"Normal mean inf", [&] { return normal.setMean(inf); }, &normal, "Mean must be a finite number"},
      {"LogNormal mean nan", [&] { return logNormal.setMean(nan); }, &logNormal,
       "Mean must be a finite number"},
      {"Normal deviation inf", [&] { return normal.setStandardDeviation(inf); }, &normal,
       "Standard deviation must be >= 0"},
      {"Beta alfa inf", [&] { return beta.setAlfa(inf); }, &beta, "Alfa must be a finite number"},
      {"Beta b nan", [&] { return beta.setB(nan); }, &beta, "b must be a finite number"},
      {"Beta parameters", [&] { return beta.setParameters(2, 2, -inf, 1); }, &beta,
       "a must be a finite number"},
      {"Triangular b inf", [&] { return triangular.setParameters(0, 1, inf); }, &triangular,
       "Wrong values assigned to the distribution definition interval: check alfa beta and gamma"},
      {"Constant nan", [&] { return constant.setValue(nan); }, &constant, "Value must be a finite number"},
      {"Exponential lambda inf", [&] { return exponential.setLambda(inf); }, &exponential,
       "Lambda must be > 0"},
      {"Exponential b inf", [&] { return exponential.setB(inf); }, &exponential, "b must be >= 0"},
      {"Gamma r inf", [&] { return gamma.setR(inf); }, &gamma, "r must be > 0"},
      {"Weibull n inf", [&] { return weibull.setN(inf); }, &weibull, "n must be > 0"},
      {"interval bound inf", [&] { return interval.setBounds(0, inf); }, nullptr, nullptr},
      {"interval weight nan", [&] { return interval.setWeight(nan); }, nullptr, nullptr},
      {"Uniform interval inf", [&] { return uniform.addInterval(Interval(0, inf, 1)); }, &uniform,
       "Interval bounds and weight must be finite numbers"},
      {"Discrete point nan", [&] { return discrete.addPoint(Interval(nan, nan, 1)); }, &discrete,
       "Point value and weight must be finite numbers"},
  };
  std::ostringstream before;
  for (const Factor* f : std::initializer_list<const Factor*>{&normal, &logNormal, &beta, &triangular,
                                                              &constant, &exponential, &gamma, &weibull,
                                                              &uniform, &discrete}) {
    f->write(before);
  }
  for (const Row& row : rows) {
    EXPECT_EQ(row.set(), 0) << row.what;
    if (row.factor) {
      EXPECT_EQ(row.factor->getErrorText(), row.message) << row.what;
    }
  }
  std::ostringstream after;
  for (const Factor* f : std::initializer_list<const Factor*>{&normal, &logNormal, &beta, &triangular,
                                                              &constant, &exponential, &gamma, &weibull,
                                                              &uniform, &discrete}) {
    f->write(after);
  }
  EXPECT_EQ(after.str(), before.str()) << "a refused value changed a factor";
  EXPECT_EQ(interval.getRight(), 1);
  EXPECT_EQ(interval.getWeight(), 1);

  // File names that become lines of the study's files.
  PrepConfiguration study;
  EXPECT_EQ(study.setSampleFileName("a\nb.sam"), 0);
  EXPECT_EQ(study.getErrorText(), "Incorrect file name");
  FactorList list;
  EXPECT_EQ(list.setSteinFileName("stein\n.txt"), 0);
  EXPECT_EQ(list.setSourceLabel("factors\r.fac"), 0);
  std::string error;
  EXPECT_EQ(list.loadStein("stein\n.txt", 1, error), 0);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(loadFactorFile("factors\n.fac", list, error), 0);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace pyxtar
