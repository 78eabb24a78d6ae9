// The files that hold a sample (the sample file, a selected-samples file) and the statistics
// written with it read back to the same doubles, to the bit: a factor with a narrow range far
// from zero keeps every distinct value of its sample. The correlations of the factor list read
// back to the same single-precision values.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/number_format.h"
#include "prep/factor_uniform.h"
#include "prep/latin_sampling.h"
#include "prep/prep_configuration.h"
#include "prep/sample_statistics.h"
#include "prep/selected_samples.h"
#include "tests/prep/design_test_support.h"

namespace pyxtar {
namespace {

namespace fs = std::filesystem;

// Uniform factors over [left, right], one per range, and a Latin Hypercube of `runs` runs.
struct Range {
  double left, right;
};

void makeStudy(PrepConfiguration& prep, const std::vector<Range>& ranges, int runs) {
  FactorList& list = prep.getFactors();
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    auto factor = std::make_unique<UniformFactor>();
    factor->setName("u" + std::to_string(i + 1));
    factor->clearIntervals();
    ASSERT_EQ(factor->addInterval(Interval(ranges[i].left, ranges[i].right, 1.0)), 1);
    ASSERT_EQ(list.addFactor(std::move(factor)), 1);
  }
  LatinSampling latin;
  latin.setSeed(5);
  latin.setExecutions(runs);
  prep.setSamplingMethod(&latin);
  ASSERT_EQ(prep.prepareGeneration(), 1);
  int reached = 0;
  for (int target = 1; target <= 100 && reached < 100; ++target) reached = prep.generateStep(target);
  ASSERT_EQ(reached, 100) << prep.getErrorText();
}

std::vector<double> valuesOf(const SampleValues& samples) {
  std::vector<double> values(static_cast<std::size_t>(samples.getLineCount()) * samples.getColumnCount());
  if (!values.empty()) samples.getLines(0, samples.getLineCount(), values.data());
  return values;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Every number of the statistics block, in its order.
std::vector<double> statisticsOf(const SampleStatistics& s) {
  std::vector<double> numbers;
  const int n = s.getColumnCount();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) numbers.push_back(s.getCorrelation(i, j));
  for (int i = 0; i < n; ++i)
    for (double v : {s.getMean(i), s.getStandardDeviation(i), s.getSkewness(i), s.getKurtosis(i)}) numbers.push_back(v);
  return numbers;
}

// The distinct value texts of a column in the sample rows of a sample file (one row per line).
std::size_t distinctTexts(const std::string& path, int column) {
  std::ifstream in(path);
  std::string line;
  int fixed = 0, lines = 0, columns = 0, ordering = 0;
  in >> fixed >> lines >> columns >> ordering;
  std::getline(in, line);
  std::set<std::string> texts;
  for (int i = 0; i < lines && std::getline(in, line); ++i) {
    std::istringstream row(line);
    std::string text;
    for (int c = 0; c <= column; ++c) row >> text;
    texts.insert(text);
  }
  return texts.size();
}

class SampleFileDigitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("pyxtar_digits_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path dir;
};

// Ranges whose width is small beside their distance from zero: ten digits leave 2, about 780 and
// 5 distinct values of 1000 in the file, and the mean of the first as 1000000000.
TEST_F(SampleFileDigitsTest, NarrowRangesFarFromZeroReadBackToTheBit) {
  PrepConfiguration prep;
  ASSERT_NO_FATAL_FAILURE(makeStudy(prep, {{1e9, 1e9 + 1}, {101325.0, 101325.2}, {1e12, 1e12 + 4096}, {0, 1}}, 1000));
  ASSERT_NE(prep.getStatistics(), nullptr);
  const std::vector<double> sample = valuesOf(prep.getSamples());
  const std::vector<double> statistics = statisticsOf(*prep.getStatistics());

  const std::string path = (dir / "narrow.sam").string();
  ASSERT_EQ(prep.saveSampleFile(path), 1) << prep.getErrorText();
  for (int c = 0; c < 4; ++c) EXPECT_EQ(distinctTexts(path, c), 1000u) << "column " << c;
  PrepConfiguration back;
  ASSERT_EQ(back.loadSampleFile(path), 1) << back.getErrorText();
  EXPECT_TRUE(sameBits(valuesOf(back.getSamples()), sample));
  ASSERT_NE(back.getStatistics(), nullptr);
  EXPECT_TRUE(sameBits(statisticsOf(*back.getStatistics()), statistics));
  EXPECT_EQ(back.getStatistics()->getMean(0), prep.getStatistics()->getMean(0));

  // Some rows as a selected-samples file: the rows and their own statistics, to the bit.
  const std::vector<int> rows = {999, 0, 500, 17, 18};
  const std::string selected = (dir / "selected.sam").string();
  std::string error, warning;
  ASSERT_EQ(saveSelectedSamples(prep, rows, selected, error, warning), 1) << error;
  PrepConfiguration chosen;
  ASSERT_EQ(chosen.loadSampleFile(selected), 1) << chosen.getErrorText();
  ASSERT_EQ(chosen.getSamples().getLineCount(), 5);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(design_test::line(chosen.getSamples(), static_cast<int>(r)), design_test::line(prep.getSamples(), rows[r]))
        << "row " << rows[r];
  }
  ASSERT_NE(chosen.getStatistics(), nullptr);
  SampleStatistics own;
  own.recompute(chosen.getSamples());
  EXPECT_TRUE(sameBits(statisticsOf(*chosen.getStatistics()), statisticsOf(own)));
}

// The correlations of the factor list are single-precision: each reads back as the same float,
// and a value that six digits hold keeps its six-digit text.
TEST_F(SampleFileDigitsTest, CorrelationsReadBackToTheSameFloats) {
  FactorList list;
  for (int i = 0; i < 3; ++i) design_test::addFactor(list, "Uniform", "x" + std::to_string(i));
  list.setCorrelation(0, 1, 0.123456789);
  list.setCorrelation(0, 2, 0.8);
  list.setCorrelation(1, 2, -0.3333333333);
  std::ostringstream out;
  useClassicLocale(out);
  list.write(out);
  EXPECT_NE(out.str().find("1\t0.12345679\t0.8\t\n"), std::string::npos) << out.str();
  std::istringstream in(out.str());
  FactorList back;
  ASSERT_EQ(back.read(in), 1);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(back.getCorrelation(i, j), list.getCorrelation(i, j)) << i << ", " << j;
}

}  // namespace
}  // namespace pyxtar
