/*
 * Checks ModelLink, which holds a study's model (read from an output file, an external program or
 * an internal expression model), its installed run results and a data file of its own on disk.
 * Results come in through loadOutputFile, which calls setOutputFile and then readModelOutputFile,
 * through the prepareInternalRun and runInternalUntil steps, or through installResults. They leave
 * through computeSelectedOutputs, through the write and read section, and through copies. One rule
 * recurs across the tests: a read, run or assign that fails leaves the results installed before it
 * untouched.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/remembered_dirs.h"
#include "prep/sample_values.h"
#include "study/model_link.h"
#include "../platform/test_dir.h"

namespace pyxtar {
namespace {

using testing::ScratchDir;

// Gives `link` the results of a model output file with the given text.
void loadOutputFile(ModelLink& link, const ScratchDir& dir, const std::string& text) {
  // Every call writes the same out.dat, so each load replaces the previous file; an ASSERT here
  // returns only from this helper, not from the calling test.
  const std::string path = dir.file("out.dat");
  std::ofstream(path, std::ios::binary) << text;
  ASSERT_EQ(link.setOutputFile(path), 1);
  ASSERT_EQ(link.readModelOutputFile(), 1) << link.getErrorText();
}

// Collects column c over every line of m; each getElement is expected to return 1.
std::vector<double> column(SampleValues& m, int c) {
  std::vector<double> values;
  for (int i = 0; i < m.getLineCount(); ++i) {
    double v = 0;
    EXPECT_EQ(m.getElement(i, c, v), 1);
    values.push_back(v);
  }
  return values;
}

// For a time series, readRun gives the run's values point by point, each point holding one value
// per variable.
std::vector<double> runValues(ModelLink& link, int r) {
  std::vector<double> values;
  EXPECT_EQ(link.getResults().readRun(r, values), 1);
  return values;
}

TEST(ModelLink, NewLink) {
  ModelLink link;
  EXPECT_EQ(link.getKind(), ModelKind::OutputFile);
  EXPECT_EQ(link.getExecutable(), "");
  EXPECT_EQ(link.getOutputFile(), "");
  EXPECT_EQ(link.getExcelMode(), 0);
  EXPECT_EQ(link.getInternalModel(), nullptr);
  EXPECT_EQ(link.getRunCount(), 0);
  EXPECT_EQ(link.getVariableCount(), 0);
  EXPECT_EQ(link.getTimeMode(), TimeMode::None);
  EXPECT_EQ(link.getMaxTime(), -1.0);
  EXPECT_EQ(link.getMinTime(), -1.0);
  // A fresh link already owns its data file, which is still empty.
  const std::string path = link.getDataFileName();
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  {
    ModelLink other;
    EXPECT_NE(other.getDataFileName(), path);
  }
  EXPECT_TRUE(std::filesystem::exists(path));
  // The link takes ownership through the unique_ptr; the raw pointer serves only to compare
  // identity.
  auto* model = new InternalModel;
  link.setInternalModel(std::unique_ptr<InternalModel>(model));
  EXPECT_EQ(link.getKind(), ModelKind::Internal);
  EXPECT_EQ(link.getInternalModel(), model);
  // Removing the internal model switches the kind to External, not back to OutputFile.
  link.removeInternalModel();
  EXPECT_EQ(link.getKind(), ModelKind::External);
  // Mode 1 sets both the executable and the output file in one call.
  EXPECT_EQ(link.setExcelFiles("Excel Application", "C:\\book.xls", 1), 1);
  EXPECT_EQ(link.getExcelMode(), 1);
  EXPECT_EQ(link.getOutputFile(), "C:\\book.xls");
  // An executable name holding a line break is refused, and the earlier name stays.
  EXPECT_EQ(link.setExecutable("two\nlines"), 0);
  EXPECT_EQ(link.getExecutable(), "Excel Application");
}

TEST(ModelLink, DataFileIsRemovedWithTheLink) {
  std::string path;
  {
    ModelLink link;
    path = link.getDataFileName();
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

// With no time data both bounds are 0; with times, the range covers the times of every run.
TEST(ModelLink, TimeRange) {
  ScratchDir dir;
  ModelLink link;
  loadOutputFile(link, dir, "1\ny\ntime = no\n1\n5\n");
  EXPECT_EQ(link.getMaxTime(), 0.0);
  EXPECT_EQ(link.getMinTime(), 0.0);
  loadOutputFile(link, dir, "1\ny\ntime = yes\n2\nR 0\n2\n-5 1\n-3 1\nR 1\n1\n-4 1\n");
  EXPECT_EQ(link.getMaxTime(), 0.0);  // never below 0
  EXPECT_EQ(link.getMinTime(), -5.0);
  // The minimum of 3.5e38 does not come back exactly: the expected value is the one getMinTime
  // yields, while the maximum keeps 1e300 exactly.
  loadOutputFile(link, dir, "1\ny\ntime = yes\n1\nR 0\n2\n3.5e38 1\n1e300 1\n");
  EXPECT_EQ(link.getMinTime(), 3.3999999521443642e38);
  EXPECT_EQ(link.getMaxTime(), 1e300);
}

TEST(ModelLink, FailedOutputFileReadKeepsThePreviousResults) {
  ScratchDir dir;
  ModelLink link;
  // Three runs of one variable: Tremont = 0.5, 1.25, 2.
  loadOutputFile(link, dir, "1\nTremont\ntime = no\n3\n0.5\n1.25\n2\n");
  // Installing an internal model switches the kind, so it is set back to OutputFile before the
  // reread.
  link.setInternalModel(std::make_unique<InternalModel>());
  link.setKind(ModelKind::OutputFile);
  // This file declares 3 runs but holds only 2 values, so the read fails.
  std::ofstream(dir.file("out.dat"), std::ios::binary) << "1\ny\ntime = no\n3\n1\n2\n";
  EXPECT_EQ(link.readModelOutputFile(), 0);
  EXPECT_EQ(link.getErrorText(), "Error reading model output file");
  EXPECT_EQ(link.getRunCount(), 3);
  EXPECT_STREQ(link.getVariableName(0), "Tremont");
  // An index past the variable count gives nullptr, not an empty name.
  EXPECT_EQ(link.getVariableName(1), nullptr);
  EXPECT_EQ(runValues(link, 2), std::vector<double>{2});
  EXPECT_NE(link.getInternalModel(), nullptr);
  // setOutputFile accepts a path that does not exist; only the read that follows fails.
  ASSERT_EQ(link.setOutputFile(dir.file("missing.dat")), 1);
  EXPECT_EQ(link.readModelOutputFile(), 0);
  EXPECT_EQ(link.getRunCount(), 3);
  // Success replaces the results; the internal model (the user's, perhaps saved nowhere else)
  // stays.
  std::ofstream(dir.file("out.dat"), std::ios::binary) << "1\nz\ntime = no\n1\n9\n";
  ASSERT_EQ(link.setOutputFile(dir.file("out.dat")), 1);
  ASSERT_EQ(link.readModelOutputFile(), 1);
  EXPECT_EQ(link.getRunCount(), 1);
  EXPECT_NE(link.getInternalModel(), nullptr);
  EXPECT_EQ(link.getKind(), ModelKind::OutputFile);
}

TEST(ModelLink, TimeReferences) {
  ScratchDir dir;
  ModelLink link;
  // Run 0: y is 10 at time 2 and 20 at time 3; run 1: y is 1, 5, 3 at times 0, 1, 2.
  loadOutputFile(link, dir,
                 "2\ny\nz\ntime = yes\n2\nRUN 0\n2\n2 10 0\n3 20 1\nRUN 1\n3\n0 1 7\n1 5 8\n"
                 "2 3 9\n");
  // run0 and run1 are the expected values of the expression in each run; a negative run1 marks a
  // case checked on the single-run link below.
  struct Case {
    const char* expression;
    double run0;
    double run1;
  } cases[] = {
      {"y[2.5]", 15, -1},  // run 1 has no time 2.5: see below
      {"y[max]", 20, 5},
      {"2*y[max]", 40, 10},
      {"y[max] - y[2]", 10, 2},
      {"y[2] + z[ 2 ]", 10, 12},
      {"fabs(z[2]-y[max])", 20, 4},
  };
  // y[max] is the largest value of y over the run's times, not its value at the last time: run 1
  // gives 5 (at time 1), not 3. y[max] - y[2] is 20-10 in run 0 and 5-3 in run 1;
  // fabs(z[2]-y[max]) is |0-20| and |9-5|.
  for (const Case& c : cases) {
    // Run 1's times end at 2, so y[2.5] cannot be evaluated there; the call would fail for the
    // whole matrix.
    if (c.run1 < 0) continue;
    SCOPED_TRACE(c.expression);
    SampleValues m;
    // The first argument is the number of expressions; the result has one column per expression
    // and one line per run.
    ASSERT_EQ(link.computeSelectedOutputs(1, {c.expression}, m), 1) << link.getErrorText();
    EXPECT_EQ(column(m, 0), (std::vector<double>{c.run0, c.run1}));
  }
  SampleValues m;
  // Run 0 has no time 1.5, so the whole call fails, the valid y[max] included, and the matrix
  // stays 0 by 0.
  ASSERT_EQ(link.computeSelectedOutputs(2, {"y[max]", "z[1.5]*2"}, m), 0);  // run 0 starts at 2
  EXPECT_EQ(m.getLineCount(), 0);
  EXPECT_EQ(m.getColumnCount(), 0);
  EXPECT_NE(link.getErrorText().find("outside"), std::string::npos) << link.getErrorText();

  ModelLink single;
  // Times 2 and 3 only: y[2.5] interpolates linearly to 10 + 0.5*(20-10) = 15.
  loadOutputFile(single, dir, "1\ny\ntime = yes\n1\nRUN 0\n2\n2 10\n3 20\n");
  struct Interp {
    const char* expression;
    double value;  // NaN: refused
  } interp[] = {
      {"y[2.5]", 15},
      {"y[2]", 10},
      {"y[3]", 20},
      {"y[max]", 20},
      {"y[1]", std::nan("")},   // before the first time
      {"y[4]", std::nan("")},   // after the last time
      {"y", std::nan("")},      // no time reference
      {"y[]", std::nan("")},
      {"y[2", std::nan("")},
      {"[2]", std::nan("")},
      {"w[2]", std::nan("")},   // no such variable
      {"y[abc]", std::nan("")},
      {"y[2] + q", std::nan("")},  // q is not a value of the run
  };
  // Each refused case returns 0 and leaves the output matrix without lines.
  for (const Interp& c : interp) {
    SCOPED_TRACE(c.expression);
    SampleValues out;
    const int ok = single.computeSelectedOutputs(1, {c.expression}, out);
    if (std::isnan(c.value)) {
      EXPECT_EQ(ok, 0);
      EXPECT_EQ(out.getLineCount(), 0);
    } else {
      ASSERT_EQ(ok, 1) << single.getErrorText();
      EXPECT_EQ(column(out, 0), std::vector<double>{c.value});
    }
  }
}

TEST(ModelLink, DerivedOutputsWithoutTimeData) {
  ScratchDir dir;
  ModelLink link;
  // Two variables a, b over three runs: (1, 2), (3, 4), (0.1, 0.2).
  loadOutputFile(link, dir, "2\na\nb\ntime = no\n3\n1 2\n3 4\n0.1 0.2\n");
  SampleValues m;
  // a + b*10 is 1+20 = 21 and 3+40 = 43 in the first two runs.
  ASSERT_EQ(link.computeSelectedOutputs(2, {"a", "a + b*10"}, m), 1) << link.getErrorText();
  EXPECT_EQ(m.getColumnCount(), 2);
  EXPECT_EQ(column(m, 0), (std::vector<double>{1, 3, 0.1}));
  EXPECT_EQ(column(m, 1), (std::vector<double>{21, 43, 0.1 + 0.2 * 10}));
  // Unknown names, syntax errors and time references fail and leave the matrix empty.
  for (const char* bad : {"a + c", "a +", "a[1]"}) {
    SampleValues out;
    EXPECT_EQ(link.computeSelectedOutputs(1, {bad}, out), 0) << bad;
    EXPECT_EQ(out.getLineCount(), 0);
  }
  // A division by zero leaves the run without a number, as log(0) does.
  SampleValues divided;
  // The call itself succeeds; only the values are NaN.
  ASSERT_EQ(link.computeSelectedOutputs(1, {"1/(a-a)"}, divided), 1) << link.getErrorText();
  for (double v : column(divided, 0)) EXPECT_TRUE(std::isnan(v));
  SampleValues none;
  // An empty list of expressions is refused.
  EXPECT_EQ(link.computeSelectedOutputs(0, {}, none), 0);
}

// An internal model y = 2*x + k over a sample with the given x values.
struct InternalRun {
  ModelLink link;
  // Two columns per sample line: x and k.
  SampleValues sample{2};

  // Each sample line is (x, 0.5), so y = 2x + 0.5, and output r = 1/x fails on a line where x is
  // 0.
  explicit InternalRun(const std::vector<double>& xs) {
    auto model = std::make_unique<InternalModel>();
    EXPECT_EQ(model->addFactor("x"), 1);
    EXPECT_EQ(model->addFactor("k"), 1);
    EXPECT_EQ(model->addExpression(0, "y", "2*x + k", 1), 1);
    EXPECT_EQ(model->addExpression(1, "r", "1/x", 1), 1);
    model->setName("twice");
    link.setInternalModel(std::move(model));
    for (double x : xs) {
      const double row[2] = {x, 0.5};
      EXPECT_EQ(sample.appendLine(row), 1);
    }
  }
};

TEST(ModelLink, InternalRunInstallsResultsWhenComplete) {
  std::vector<double> xs;
  for (int i = 1; i <= 1000; ++i) xs.push_back(i);
  InternalRun run(xs);
  ASSERT_EQ(run.link.prepareInternalRun(1000), 1);
  int steps = 0;
  // The return value is the per cent done; 1000 rows give 10 rows per per cent.
  int p = run.link.runInternalUntil(run.sample, 1.0f);
  // The target rises by one per step. The first call reaches 1, the body then runs with p = 1 to
  // 99, and the call for 100 completes and installs the results, which makes 99 steps.
  for (float target = 1.0f; p < 100; p = run.link.runInternalUntil(run.sample, target)) {
    ASSERT_GT(p, 0);
    EXPECT_EQ(run.link.getRunCount(), 0);  // nothing installed before the end
    ++steps;
    target += 1.0f;
  }
  EXPECT_EQ(steps, 99);
  ASSERT_EQ(run.link.getRunCount(), 1000);
  EXPECT_EQ(run.link.getVariableNames(), (std::vector<std::string>{"y", "r"}));
  EXPECT_EQ(run.link.getTimeMode(), TimeMode::None);
  // Run 999 has x = 1000: y = 2*1000 + 0.5 = 2000.5 and r = 1/1000.
  EXPECT_EQ(runValues(run.link, 999), (std::vector<double>{2000.5, 1.0 / 1000}));
  // Without time data each run holds the single time 0.
  EXPECT_EQ(run.link.getResults().run(5).times, std::vector<double>{0.0});

  // 50 rows: every row is 2 %, so every second step evaluates one row.
  InternalRun small(std::vector<double>(50, 3.0));
  ASSERT_EQ(small.link.prepareInternalRun(50), 1);
  // Target 1 needs one row (0 % is below it), which gives 2 %; target 2 is already met, so no row
  // is evaluated; target 3 takes one more row, which gives 4 %.
  EXPECT_EQ(small.link.runInternalUntil(small.sample, 1.0f), 2);
  EXPECT_EQ(small.link.runInternalUntil(small.sample, 2.0f), 2);
  EXPECT_EQ(small.link.runInternalUntil(small.sample, 3.0f), 4);
}

TEST(ModelLink, StoppedOrFailedInternalRunKeepsThePreviousResults) {
  // The rows hold x = 1, 2, 0, 4.
  InternalRun run({1, 2, 0, 4});  // 1/x fails in the third row
  ScratchDir dir;
  {
    ModelLink previous;
    loadOutputFile(previous, dir, "1\nold\ntime = no\n1\n42\n");
    // The results of another link are moved in, so "old" is installed before the run.
    run.link.installResults(std::move(previous.getResults()));
  }
  ASSERT_EQ(run.link.prepareInternalRun(4), 1);
  // -1 reports a failed run; the row with x = 0 is index 2, named as run 2 and sample row 3,
  // counting rows from 1.
  EXPECT_EQ(run.link.runInternalUntil(run.sample, 100.0f), -1);
  EXPECT_EQ(run.link.getErrorText(), "Error evaluating model in run 2 (sample row 3)");
  EXPECT_EQ(run.link.getVariableNames(), std::vector<std::string>{"old"});
  EXPECT_EQ(runValues(run.link, 0), std::vector<double>{42});
  EXPECT_EQ(run.link.runInternalUntil(run.sample, 100.0f), -1);  // nothing prepared any more

  // A sample with fewer rows than runs is refused before anything is evaluated.
  ASSERT_EQ(run.link.prepareInternalRun(5), 1);
  // The sample has 4 rows, so preparing 5 runs succeeds but the first step fails.
  EXPECT_EQ(run.link.runInternalUntil(run.sample, 100.0f), -1);
  EXPECT_NE(run.link.getErrorText().find("Error evaluating model"), std::string::npos);
  EXPECT_EQ(run.link.getVariableNames(), std::vector<std::string>{"old"});

  // A run stopped half-way leaves the previous results too.
  ASSERT_EQ(run.link.prepareInternalRun(2), 1);
  // With 2 runs, one row is 50 %, so target 50 stops after the first row.
  EXPECT_EQ(run.link.runInternalUntil(run.sample, 50.0f), 50);
  run.link.abandonInternalRun();
  EXPECT_EQ(run.link.getVariableNames(), std::vector<std::string>{"old"});

  ModelLink noModel;
  // Preparing needs an internal model.
  EXPECT_EQ(noModel.prepareInternalRun(3), 0);
}

// A run is refused when a value is not a finite number (whatever the model writes for it) or its
// times do not increase, naming the run and the output; equal neighbouring times are allowed.
// The results held before stay.
TEST(ModelLink, OutputFileRunsThatCannotBeAnalysedAreRefusedNamingTheRun) {
  ScratchDir dir;
  ModelLink link;
  loadOutputFile(link, dir, "1\nold\ntime = no\n1\n42\n");
  // Two runs: run 0 is complete with times 0, 1, 2; run 1 declares 4 points, and each case appends
  // their lines.
  const std::string series = "1\ny\ntime = yes\n2\nRUN 0\n3\n0 0\n1 1\n2 4\nRUN 1\n4\n";
  // Three runs of out1 and out2; each case supplies run 1's out2 value and then run 2's values.
  const std::string scalar = "2\nout1\nout2\ntime = no\n3\n1 2\n3 ";
  struct Case {
    std::string text;
    std::string error;  // "" the file is read
  };
  // Runs are named as the file and the saved project label them, from 0: the second is run 1.
  const std::string notFinite = "Error reading model output file\nThe value of out2 in run 1 is not a finite number";
  // The first case holds times 0, 2, 1, 3, so 1 after 2 is reported.
  const std::vector<Case> cases = {
      {series + "0 0\n2 4\n1 1\n3 9\n",
       "Error reading model output file\nThe times of run 1 do not increase: 1 follows 2"},
      {series + "3 9\n2 4\n1 1\n0 0\n",
       "Error reading model output file\nThe times of run 1 do not increase: 2 follows 3"},
      {series + "0 0\n1 1\n1 1\n3 9\n", ""},
      {series + "0 0\n1 1\nnan 1\n3 9\n",
       "Error reading model output file\nThe time nan of run 1 is not a finite number"},
      {scalar + "inf\n5 6\n", notFinite},
      {scalar + "-inf\n5 6\n", notFinite},
      {scalar + "Infinity\n5 6\n", notFinite},
      {scalar + "nan\n5 6\n", notFinite},
      {scalar + "-nan(0x8000)\n5 6\n", notFinite},
      {scalar + "NaN\n5 6\n", notFinite},
      {scalar + "1e999\n5 6\n", notFinite},
      {scalar + "-1e400\n5 6\n", notFinite},
      {scalar + "4\n5 6\n", ""},
      {scalar + "banana\n5 6\n", "Error reading model output file"},
  };
  // Each case is read twice: by a fresh link, whose error text must be "No errors" on success, and
  // by a link holding "old", which must still hold 42 after a failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::ofstream(dir.file("bad.dat"), std::ios::binary) << c.text;
    ModelLink attempt;
    ASSERT_EQ(attempt.setOutputFile(dir.file("bad.dat")), 1);
    EXPECT_EQ(attempt.readModelOutputFile(), c.error.empty() ? 1 : 0);
    EXPECT_EQ(attempt.getErrorText(), c.error.empty() ? "No errors" : c.error);
    ASSERT_EQ(link.setOutputFile(dir.file("bad.dat")), 1);
    EXPECT_EQ(link.readModelOutputFile(), c.error.empty() ? 1 : 0);
    if (!c.error.empty()) {
      EXPECT_EQ(runValues(link, 0), std::vector<double>{42});
    }
    // Reinstalls "old" so that each case starts from the same results.
    loadOutputFile(link, dir, "1\nold\ntime = no\n1\n42\n");
  }
}

// The run count of the file against the sample, in words that fit the numbers.
TEST(ModelLink, TheRunCountMessageCountsInWords) {
  ScratchDir dir;
  const std::string path = dir.file("count.dat");
  struct Case {
    int runs, rows;
    const char* error;
  };
  for (const Case& c : std::vector<Case>{
           {1, 20, "Error reading model output file\nThe model output file holds 1 run for a sample of 20 rows"},
           {2, 1, "Error reading model output file\nThe model output file holds 2 runs for a sample of 1 row"},
           {3, 2, "Error reading model output file\nThe model output file holds 3 runs for a sample of 2 rows"},
           {2, 2, ""}}) {
    // One variable without time; run r holds the value r.
    std::string text = "1\ny\ntime = no\n" + std::to_string(c.runs) + "\n";
    for (int r = 0; r < c.runs; ++r) text += std::to_string(r) + "\n";
    std::ofstream(path, std::ios::binary) << text;
    ModelLink link;
    ASSERT_EQ(link.setOutputFile(path), 1);
    // The second argument is the sample's row count; a different number of runs fails, and "run"
    // and "row" are singular only for a count of 1.
    EXPECT_EQ(link.readModelOutputFile({}, c.rows), *c.error ? 0 : 1);
    if (*c.error) {
      EXPECT_EQ(link.getErrorText(), c.error);
    }
  }
}

// An internal model output that is not a finite number fails the run at its row, naming the
// output and the run, as a division by zero fails it; nothing is installed.
TEST(ModelLink, AnInternalOutputThatIsNotFiniteFailsTheRun) {
  ModelLink link;
  SampleValues sample{1};
  // exp(x*700) gives exp(350), exp(525) and exp(1050); only the last exceeds the double range
  // (above about exp(709.78)) and becomes infinite, so the third row fails.
  for (double x : {0.5, 0.75, 1.5, 2.0}) {
    const double row[1] = {x};
    ASSERT_EQ(sample.appendLine(row), 1);
  }
  auto model = std::make_unique<InternalModel>();
  ASSERT_EQ(model->addFactor("x"), 1);
  ASSERT_EQ(model->addExpression(0, "out1", "x", 1), 1);
  ASSERT_EQ(model->addExpression(1, "out2", "exp(x*700)", 1), 1);
  link.setInternalModel(std::move(model));
  ASSERT_EQ(link.prepareInternalRun(4), 1);
  EXPECT_EQ(link.runInternalUntil(sample, 100.0f), -1);
  EXPECT_EQ(link.getErrorText(),
            "Error evaluating model in run 2 (sample row 3)\nThe value of out2 in run 2 is not a finite number");
  EXPECT_EQ(link.getRunCount(), 0);
}

TEST(ModelLink, SectionRoundTripWithInternalModelAndTimeSeries) {
  // Clears the directories remembered by earlier tests so that the section holds none of them.
  resetRememberedDirectories();
  ScratchDir dir;
  ModelLink link;
  loadOutputFile(link, dir,
                 "2\na_rather_long_output_variable_name\nz\ntime = yes\n2\nRUN 0\n2\n"
                 "0 0.123456789 1e-300\n1.5 -2 3\nRUN 1\n1\n0.1 7 8\n");
  auto model = std::make_unique<InternalModel>();
  ASSERT_EQ(model->addFactor("x"), 1);
  ASSERT_EQ(model->addExpression(0, "y", "x*x", 1), 1);
  link.setInternalModel(std::move(model));
  // Mode 0, with blanks in both paths, which must come back whole.
  ASSERT_EQ(link.setExcelFiles("/opt/my model/run model", "/data/out file.dat", 0), 1);

  std::stringstream section;
  section << "7\n";  // the caller reads this with >>, which leaves the end of its line
  link.write(section);
  ASSERT_TRUE(section.good());
  // A time point is written as "t=" followed by its time and each value, each value followed by a
  // tab, at full precision.
  EXPECT_NE(section.str().find("t=0\t0.123456789\t1e-300\t\n"), std::string::npos) << section.str();

  int before = 0;
  section >> before;
  ModelLink back;
  ASSERT_EQ(back.read(section), 1) << back.getErrorText() << "\n" << section.str();
  EXPECT_FALSE(section.fail());
  EXPECT_EQ(back.getExecutable(), "/opt/my model/run model");
  EXPECT_EQ(back.getOutputFile(), "/data/out file.dat");
  // The kind and the internal model travel with the section, as well as the run results.
  EXPECT_EQ(back.getKind(), ModelKind::Internal);
  ASSERT_NE(back.getInternalModel(), nullptr);
  EXPECT_STREQ(back.getInternalModel()->getExpressionText(0), "x*x");
  EXPECT_EQ(back.getVariableNames(), link.getVariableNames());
  EXPECT_EQ(back.getTimeMode(), TimeMode::Varying);
  ASSERT_EQ(back.getRunCount(), 2);
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(back.getResults().run(r).times, link.getResults().run(r).times);
    EXPECT_EQ(runValues(back, r), runValues(link, r));
  }
}

TEST(ModelLink, SectionCarriesTheRememberedModelDirectories) {
  resetRememberedDirectories();
  const std::filesystem::path start = std::filesystem::current_path();
  ScratchDir dir;
  const std::string models = dir.file("models");
  const std::string outputs = dir.file("outputs");
  std::filesystem::create_directory(models);
  std::filesystem::create_directory(outputs);
  ASSERT_TRUE(setModelOutputDirectory(outputs));
  ASSERT_TRUE(setModelDirectory(models));
  ModelLink link;
  std::stringstream section;
  // The leading newline ends the caller's line that read expects to skip, as "7" does in the round
  // trip above.
  section << '\n';
  link.write(section);
  // The model directory and then the output directory are written as two lines.
  EXPECT_NE(section.str().find(models + "\n" + outputs + "\n"), std::string::npos);

  // After a reset, only read can bring the directories back.
  resetRememberedDirectories();
  ModelLink back;
  ASSERT_EQ(back.read(section), 1);
  EXPECT_EQ(modelDirectory(), models);
  EXPECT_EQ(modelOutputDirectory(), outputs);
  // Remembered only: the current directory stays where it was.
  EXPECT_EQ(std::filesystem::current_path(), start);
  // Restores the start directory and the remembered directories for the tests that follow.
  std::filesystem::current_path(start);
  resetRememberedDirectories();
}

TEST(ModelLink, SectionRoundTripKeepsEveryValue) {
  ModelLink link;
  RunResults results;
  results.setVariableNames({"y"});
  const double inf = std::numeric_limits<double>::infinity();
  // -0.0, the smallest denormal, both infinities and the largest double test that the written text
  // reads back bit for bit.
  const std::vector<double> values{0.1, 1.0 / 3.0, -0.0, 5e-324, inf, -inf, 1.7976931348623157e308};
  for (double v : values) {
    results.beginRun();
    ASSERT_EQ(results.addTimePoint(0.0, std::vector<double>{v}), 1);
  }
  // NaN is the last run and is checked apart, since NaN never compares equal.
  results.beginRun();
  ASSERT_EQ(results.addTimePoint(0.0, std::vector<double>{std::nan("")}), 1);
  ASSERT_EQ(results.finish(), 1);
  link.installResults(std::move(results));

  std::stringstream section;
  section << '\n';
  link.write(section);
  ModelLink back;
  ASSERT_EQ(back.read(section), 1);
  ASSERT_EQ(back.getRunCount(), static_cast<int>(values.size()) + 1);
  for (std::size_t r = 0; r < values.size(); ++r) {
    const double v = runValues(back, static_cast<int>(r))[0];
    EXPECT_EQ(v, values[r]);
    // -0.0 == 0.0 holds, so the sign bit is compared separately.
    EXPECT_EQ(std::signbit(v), std::signbit(values[r]));
  }
  EXPECT_TRUE(std::isnan(runValues(back, static_cast<int>(values.size()))[0]));
  // Results without an internal model load as kind OutputFile.
  EXPECT_EQ(back.getKind(), ModelKind::OutputFile);
  EXPECT_EQ(back.getInternalModel(), nullptr);
}

TEST(ModelLink, DamagedSectionsFail) {
  const std::string good =
      "\nexe\nout.dat\n2\n0\n2\n1\ny\n0\nRun 0\n1\nt=0\t1\t\nRun 1\n1\nt=0\t2\t\n\n\n";
  // The same text with CRLF line ends must read identically.
  for (bool crlf : {false, true}) {
    std::string text;
    for (char c : good) {
      if (crlf && c == '\n') text += '\r';
      text += c;
    }
    std::stringstream in(text);
    ModelLink link;
    ASSERT_EQ(link.read(in), 1) << link.getErrorText();
    EXPECT_EQ(link.getExecutable(), "exe");
    EXPECT_EQ(link.getOutputFile(), "out.dat");
    EXPECT_EQ(link.getVariableNames(), std::vector<std::string>{"y"});
    ASSERT_EQ(link.getRunCount(), 2);
    EXPECT_EQ(runValues(link, 1), std::vector<double>{2});
  }
  // Every cut before the directory lines fails.
  for (std::size_t cut = 0; cut + 2 < good.size(); ++cut) {
    std::stringstream in(good.substr(0, cut));
    ModelLink link;
    EXPECT_EQ(link.read(in), 0) << cut;
    EXPECT_TRUE(in.fail());
  }
  // Each of these texts is complete but holds a value that read rejects.
  for (const std::string bad : {
           "\nexe\nout\n7\n0\n0\n0\n0\n\n\n",                    // unknown kind
           "\nexe\nout\n2\n0\n-1\n0\n0\n\n\n",                   // negative run count
           "\nexe\nout\n2\n0\n1\n-1\n0\n\n\n",                   // negative variable count
           "\nexe\nout\n2\n0\n1\n1\ny\n0\nRun 0\n-1\n\n\n",      // negative time count
           "\nexe\nout\n2\n0\n1\n1\ny\n0\nRun 0\n1\nt=x\t1\t\n\n\n",
           "\nexe\nout\n0\n0\nm\n0\n\n1\ny\nq+1\n1\n0\nf\n0\n0\n0\n\n\n",  // bad internal model
       }) {
    std::stringstream in(bad);
    ModelLink link;
    EXPECT_EQ(link.read(in), 0) << bad;
  }
}

TEST(ModelLink, CopiesHaveTheirOwnRunData) {
  ScratchDir dir;
  ModelLink link;
  loadOutputFile(link, dir, "1\ny\ntime = yes\n2\nR 0\n2\n0 1\n1 2\nR 1\n1\n0 3\n");
  auto model = std::make_unique<InternalModel>();
  ASSERT_EQ(model->addFactor("x"), 1);
  link.setInternalModel(std::move(model));

  // A copy gets its own data file and its own copy of the internal model.
  ModelLink copy(link);
  EXPECT_NE(copy.getDataFileName(), link.getDataFileName());
  EXPECT_EQ(copy.getRunCount(), 2);
  EXPECT_EQ(copy.getTimeMode(), TimeMode::Varying);
  EXPECT_EQ(runValues(copy, 0), (std::vector<double>{1, 2}));
  EXPECT_EQ(runValues(copy, 1), std::vector<double>{3});
  ASSERT_NE(copy.getInternalModel(), nullptr);
  EXPECT_NE(copy.getInternalModel(), link.getInternalModel());

  ModelLink assigned;
  EXPECT_EQ(assigned.assign(link), 1);
  EXPECT_NE(assigned.getDataFileName(), link.getDataFileName());
  EXPECT_EQ(runValues(assigned, 1), std::vector<double>{3});

  // When the run data cannot be read the copy holds no results.
  std::filesystem::resize_file(link.getDataFileName(), 8);
  // A copy from an unreadable file still constructs, but without results.
  ModelLink broken(link);
  EXPECT_EQ(broken.getRunCount(), 0);
  EXPECT_EQ(broken.getVariableCount(), 0);
  ModelLink target;
  EXPECT_EQ(target.assign(link), 0);
  EXPECT_EQ(target.getRunCount(), 0);
  // A link that fails to take them over keeps what it held.
  const std::string heldFile = assigned.getDataFileName();
  EXPECT_EQ(assigned.assign(link), 0);
  EXPECT_NE(assigned.getErrorText(), "No errors");
  EXPECT_EQ(assigned.getDataFileName(), heldFile);
  EXPECT_EQ(assigned.getRunCount(), 2);
  EXPECT_EQ(runValues(assigned, 0), (std::vector<double>{1, 2}));
  ASSERT_NE(assigned.getInternalModel(), nullptr);
}

}  // namespace
}  // namespace pyxtar
