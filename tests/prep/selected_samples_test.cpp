// The selected-samples file: some rows of a generated study written as a sample file of their
// own, read back as any sample file, with the study left exactly as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "numerics/random.h"
#include "platform/number_format.h"
#include "prep/fixed_sampling.h"
#include "prep/latin_sampling.h"
#include "prep/prep_configuration.h"
#include "prep/relation_factor.h"
#include "prep/selected_samples.h"
#include "prep/sobol_sampling.h"
#include "tests/prep/design_test_support.h"

namespace pyxtar {
namespace {

namespace fs = std::filesystem;
using design_test::addFactor;
using design_test::line;

// Serialises the whole configuration into a string under useClassicLocale, so the snapshot taken
// before a save and the one taken after it can be compared as plain text, byte for byte.
std::string text(const PrepConfiguration& prep) {
  std::ostringstream out;
  useClassicLocale(out);
  prep.write(out);
  return out.str();
}

// Runs prepareGeneration, then calls generateStep with targets 1, 2, … up to 100, stopping as soon
// as a step reports 100. A failed preparation or any negative step gives -1; otherwise the last
// value reached is returned. If the first step already reports 100, the loop ends after that
// single call.
int generate(PrepConfiguration& prep) {
  if (!prep.prepareGeneration()) return -1;
  int reached = 0;
  for (int target = 1; target <= 100 && reached < 100; ++target) {
    reached = prep.generateStep(target);
    if (reached < 0) return -1;
  }
  return reached;
}

// A study of four factors (a Constant and a Relation among them) generated with the design.
void makeStudy(PrepConfiguration& prep, int code) {
  // The uniform generator is reset first, so each call builds its study from the same random
  // state.
  resetUniformRandomForTesting();
  FactorList& list = prep.getFactors();
  addFactor(list, "Uniform", "a");
  addFactor(list, "Constant", "k", 4.0);
  addFactor(list, "Normal", "b");
  addFactor(list, "Relation", "r");
  // Index 3 is the Relation added just above, and the cast depends on that order. The expression
  // names the other three factors.
  ASSERT_EQ(static_cast<RelationFactor*>(list.getFactor(3))->setExpression("a * k + b"), 1);
  std::unique_ptr<SamplingMethod> method;
  if (code == kLatinSampling) {
    method = std::make_unique<LatinSampling>();
    method->setExecutions(40);
  } else if (code == kSobolSampling) {
    auto sobol = std::make_unique<SobolSampling>();
    sobol->setDesignKind(1);
    sobol->setBaseSize(8);
    sobol->setExecutions(48);
    method = std::move(sobol);
  } else {
    auto fixed = std::make_unique<FixedSampling>();
    fixed->setFactorCount(4);
    for (int i = 0; i < 12; ++i) {
      // Row i has 0.1·i in its first column, so a saved fixed row can be recognised by that value
      // later. The Relation's column is given as 0.0.
      double row[4] = {0.1 * i, 4.0, 1.0 - 0.05 * i, 0.0};
      fixed->addRow(row);
    }
    fixed->setExecutions(12);
    method = std::move(fixed);
  }
  prep.setSamplingMethod(method.get());
  // generate must report 100, the value its loop stops at; on failure the error text is printed.
  ASSERT_EQ(generate(prep), 100) << prep.getErrorText();
}

class SelectedSamplesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at once out of each other's
    // directories.
    dir = fs::temp_directory_path() / ("pyxtar_selected_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ignored;
    // Owner permissions are restored first, because the unwritable-directory test leaves the
    // directory read-only if it ends between its two permission calls. Both calls take an error
    // code, so TearDown itself does not throw.
    fs::permissions(dir, fs::perms::owner_all, ignored);
    fs::remove_all(dir, ignored);
  }
  fs::path dir;
};

TEST_F(SelectedSamplesTest, NoneSomeAndAllRowsOfThreeDesignsReadBack) {
  for (int code : {kLatinSampling, kFixedSampling, kSobolSampling}) {
    PrepConfiguration prep;
    makeStudy(prep, code);
    const int total = prep.getSamples().getLineCount();
    // More than five rows are needed so that row indices 1, 3 and 4 exist.
    ASSERT_GT(total, 5);
    // The text and the execution count are captured before any save, so every later iteration can
    // check that saving left the study untouched.
    const std::string before = text(prep);
    const int executionsBefore = prep.getMethod()->getExecutions();
    std::vector<int> all(total);
    for (int i = 0; i < total; ++i) all[i] = i;
    // Each design is saved three times to the same path, each save replacing the previous file:
    // with no rows, with rows 1, 3 and 4, and with every row.
    for (const std::vector<int>& rows : {std::vector<int>{}, std::vector<int>{1, 3, 4}, all}) {
      SCOPED_TRACE("design " + std::to_string(code) + ", rows " + std::to_string(rows.size()));
      const std::string path = (dir / "chosen.sam").string();
      std::string error, warning;
      ASSERT_EQ(saveSelectedSamples(prep, rows, path, error, warning), 1) << error;
      EXPECT_EQ(text(prep), before);
      EXPECT_EQ(prep.getMethod()->getExecutions(), executionsBefore);

      PrepConfiguration read;
      ASSERT_EQ(read.loadSampleFile(path), 1) << read.getErrorText();
      const int saved = static_cast<int>(rows.size());
      EXPECT_EQ(read.getSamplesFixed(), 0);
      ASSERT_EQ(read.getSamples().getLineCount(), saved);
      EXPECT_EQ(read.getSamples().getColumnCount(), 4);
      for (int i = 0; i < saved; ++i) {
        const std::vector<double> got = line(read.getSamples(), i);
        // Row i of the file must equal study row rows[i] exactly, so the selection is written in
        // the order given.
        const std::vector<double> want = line(prep.getSamples(), rows[i]);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(got[c], want[c]);
      }
      ASSERT_EQ(read.getFactors().size(), 4);
      EXPECT_EQ(read.getFactors().getFactor(3)->getName(), "r");
      ASSERT_NE(read.getMethod(), nullptr);
      EXPECT_EQ(read.getMethod()->getMethodCode(), code);
      // The read method's execution count follows the saved rows, not the study's 40, 12 or 48.
      EXPECT_EQ(read.getMethod()->getExecutions(), saved);
      if (code == kFixedSampling) {  // its rows are the selected ones
        auto* fixed = dynamic_cast<FixedSampling*>(read.getMethod());
        ASSERT_NE(fixed, nullptr);
        EXPECT_EQ(fixed->getRowCount(), saved);
        if (saved > 0) {
          // For rows {1, 3, 4}, the fixed design's last row must start with 0.1·4 = 0.4, the value
          // makeStudy put in study row 4.
          EXPECT_NEAR(fixed->getRow(saved - 1)[0], 0.1 * rows.back(), 1e-9);
        }
      }
      // The statistics are those of the saved rows.
      ASSERT_EQ(read.hasStatistics(), prep.hasStatistics());
      // Without statistics, the rest of the iteration is skipped, including the check of the
      // file's ending.
      if (!prep.hasStatistics()) continue;
      SampleStatistics expected;
      expected.recompute(read.getSamples());
      for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(read.getStatistics()->getMean(c), expected.getMean(c), 1e-8);
        EXPECT_NEAR(read.getStatistics()->getStandardDeviation(c), expected.getStandardDeviation(c), 1e-8);
        EXPECT_NEAR(read.getStatistics()->getCorrelation(0, c), expected.getCorrelation(0, c), 1e-8);
      }
      if (saved == 3) {
        // With three rows, the mean of column 0 must differ from the whole study's mean, so
        // statistics copied from the study would fail here.
        EXPECT_NE(read.getStatistics()->getMean(0), prep.getStatistics()->getMean(0));
      }
      // The file's last two lines: the empty directory line and the file's own path.
      std::ifstream in(path);
      std::string all_text((std::istreambuf_iterator<char>(in)), {});
      EXPECT_TRUE(all_text.ends_with("\n\n" + path + "\n")) << all_text.substr(all_text.size() - 80);
    }
  }
}

TEST_F(SelectedSamplesTest, AFailedWriteKeepsTheOldFileAndSaysWhy) {
  PrepConfiguration prep;
  makeStudy(prep, kLatinSampling);
  std::string error, warning;
  // The first save aims into a directory that does not exist. The second names row 40 while the
  // Latin study has 40 rows (indices 0 to 39), and it must fail with that exact message without
  // creating the file.
  EXPECT_EQ(saveSelectedSamples(prep, {0}, (dir / "missing" / "x.sam").string(), error, warning), 0);
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_EQ(saveSelectedSamples(prep, {0, 40}, (dir / "x.sam").string(), error, warning), 0);
  EXPECT_EQ(error, "Sample row 40 does not exist");
  EXPECT_FALSE(fs::exists(dir / "x.sam"));
}

TEST_F(SelectedSamplesTest, APathHoldingALineBreakIsRefused) {
  // The path is written as a line of the file: a line break would load back as another path.
  PrepConfiguration prep;
  makeStudy(prep, kLatinSampling);
  // A line feed in the middle, a carriage return and a trailing line feed are each refused with
  // the same message, and no file of that name appears.
  for (const std::string name : {"a\nb.sam", "a\rb.sam", "a.sam\n"}) {
    std::string error, warning;
    EXPECT_EQ(saveSelectedSamples(prep, {0}, (dir / name).string(), error, warning), 0) << name;
    EXPECT_EQ(error, "Incorrect file name");
    EXPECT_FALSE(fs::exists(dir / name));
  }
}

TEST_F(SelectedSamplesTest, AnUnwritableDirectoryKeepsTheOldFile) {
  PrepConfiguration prep;
  makeStudy(prep, kLatinSampling);
  std::string error, warning;
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  const fs::path old = dir / "old.sam";
  std::ofstream(old) << "old contents\n";
  // Only the directory loses write permission; old.sam itself stays writable. The expected failure
  // therefore means the save needs a new entry in the directory rather than an in-place overwrite.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(saveSelectedSamples(prep, {0}, old.string(), error, warning), 0);
  fs::permissions(dir, fs::perms::owner_all);
  std::ifstream in(old);
  std::string contents((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(contents, "old contents\n");
}

TEST_F(SelectedSamplesTest, AStudyWithoutStatisticsOrMethodWritesNeither) {
  PrepConfiguration prep;
  FactorList& list = prep.getFactors();
  addFactor(list, "Uniform", "a");
  // A single row is appended by hand, with no sampling method and no generation, so the study has
  // neither statistics nor a method to write.
  prep.getSamples().allocate(1);
  prep.getSamples().appendLine(std::vector<double>{0.25});
  const std::string path = (dir / "plain.sam").string();
  std::string error, warning;
  ASSERT_EQ(saveSelectedSamples(prep, {0}, path, error, warning), 1) << error;
  PrepConfiguration read;
  ASSERT_EQ(read.loadSampleFile(path), 1) << read.getErrorText();
  EXPECT_EQ(read.hasStatistics(), 0);
  EXPECT_EQ(read.getMethod(), nullptr);
  EXPECT_EQ(read.getSamples().getLineCount(), 1);
}

}  // namespace
}  // namespace pyxtar
