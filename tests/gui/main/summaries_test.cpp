// The texts of the two study summaries.

#include "gui/main/summaries.h"
#include "prep/factor_uniform.h"
#include "prep/prep_configuration.h"
#include "prep/random_sampling.h"
#include "study/model_link.h"

#include <gtest/gtest.h>

namespace pyxtar {
namespace {

// The same summary goes through each of the five writers; each writer picks its own heading, the
// wording of the count and file lines, and whether a line on the sample ordering closes the list.
TEST(Summaries, PreprocessorSummaryOfEachWriter) {
  // Four factors, correlation code 1 (the table below maps it to Iman Conover), 250 samples and
  // ordering by factor, so each field can be found again in the expected lines.
  PrepSummary prep{4, "Latin Hypercube", 1, 250, "/data/run.sam", true};
  struct Case {
    PrepSummaryWriter writer;
    std::vector<std::string> lines;
  };
  // The file name stands on a line of its own, indented by three spaces, under its label.
  const std::string tail = "   /data/run.sam";
  // Whole vectors are compared, so the line count is checked too: the imported samples' summary
  // has seven lines, with no ordering line, and the others have eight.
  const Case cases[] = {
      {PrepSummaryWriter::SavedConfiguration,
       {"Saved Configuration", "Total factors: 4", "Sampling method selected: Latin Hypercube",
        "Correlation method selected: Iman Conover", "Generated samples: 250", "Samples file:", tail,
        "Samples ordered by Factor"}},
      {PrepSummaryWriter::SampleFile,
       {"Saved Configuration", "Total factors: 4", "Sampling method selected: Latin Hypercube",
        "Correlation method selected: Iman Conover", "Generated sample size: 250", "Sample file:",
        tail, "Sample ordered by Factor"}},
      {PrepSummaryWriter::ExternalSamples,
       {"External Configuration", "Total factors: 4", "Sampling method selected: Latin Hypercube",
        "Correlation method selected: unknown", "Generated sample size: 250", "Sample file:", tail}},
      {PrepSummaryWriter::Configured,
       {"Internal Configuration", "Total factors: 4", "Sampling method selected: Latin Hypercube",
        "Correlation method selected: Iman Conover", "Samples to generate: 250", "Samples file:",
        tail, "Samples ordered by Factor"}},
      {PrepSummaryWriter::Demo,
       {"Demo Configuration", "Total factors: 4", "Sampling method selected: Latin Hypercube",
        "Correlation method selected: Iman Conover", "Samples to generate: 250", "Samples file:",
        tail, "Samples ordered by Factor"}},
  };
  for (const Case& c : cases) EXPECT_EQ(prepSummaryLines(prep, c.writer), c.lines);

  // Correlation codes 0 to 3 with the line each one gives.
  const std::pair<int, const char*> correlations[] = {
      {0, "Correlation method selected: Dependence tree"},
      {1, "Correlation method selected: Iman Conover"},
      {2, "Correlation method selected: None"},
      {3, "Correlation method selected: Stein reference sample"}};
  // Each pass changes the shared summary: it sets the code and clears the by-factor flag, so the
  // saved configuration's last line must turn to "by Run".
  for (auto [code, line] : correlations) {
    prep.correlationMethod = code;
    prep.storedByFactor = false;
    auto lines = prepSummaryLines(prep, PrepSummaryWriter::SavedConfiguration);
    // The fourth line (index 3) holds the correlation method in every writer's layout.
    EXPECT_EQ(lines[3], line);
    EXPECT_EQ(lines.back(), "Samples ordered by Run");
    // An import says "unknown" whatever the factor list holds.
    EXPECT_EQ(prepSummaryLines(prep, PrepSummaryWriter::ExternalSamples)[3],
              "Correlation method selected: unknown");
  }
}

// The model summary names the program and then the output file; which program line appears depends
// on both the kind and the program name.
TEST(Summaries, ModelSummaryByKind) {
  ModelLink model;
  model.setExcelFiles("/models/run.sh", "/out/model.dat", 0);
  // With this kind the program line reads "No model selected" even though a program path was set.
  model.setKind(ModelKind::OutputFile);  // only read: no program shown
  EXPECT_EQ(modelSummaryLines(model),
            (std::vector<std::string>{"External model executable:", "   No model selected", "",
                                      "Model output file:", "   /out/model.dat"}));
  EXPECT_EQ(modelSummaryStatus(model), "External model selection");
  model.setKind(ModelKind::External);
  EXPECT_EQ(modelSummaryLines(model)[1], "   /models/run.sh");
  // The program name "Excel Application" is shown as LibreOffice Calc.
  model.setExcelFiles("Excel Application", "/out/book.xls", 1);
  EXPECT_EQ(modelSummaryLines(model)[1], "   LibreOffice Calc");
  // A workbook whose outputs are only read is opened by the spreadsheet program all the same.
  model.setKind(ModelKind::OutputFile);
  EXPECT_EQ(modelSummaryLines(model),
            (std::vector<std::string>{"External model executable:", "   LibreOffice Calc", "",
                                      "Model output file:", "   /out/book.xls"}));

  auto internal = std::make_unique<InternalModel>();
  internal->setName("Pipe");
  for (const char* factor : {"a", "b"}) ASSERT_EQ(internal->addFactor(factor), 1);
  const char* expressions[][3] = {{"s", "a+b", "0"}, {"y1", "s*2", "1"}, {"t", "a-b", "0"},
                                  {"y2", "t*s", "1"},  {"y3", "a", "1"}};
  // The third column is a digit turned into an int ('1' - '0' gives 1); the three expressions with
  // 1 are exactly those listed under Output Variables below.
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(internal->addExpression(i, expressions[i][0], expressions[i][1],
                                      expressions[i][2][0] - '0'),
              1)
        << internal->getErrorText();
  model.setInternalModel(std::move(internal));
  // The count 5 covers every expression, but the output list keeps only y1, y2 and y3, in the
  // order they were added.
  EXPECT_EQ(modelSummaryLines(model),
            (std::vector<std::string>{"Internal model executable:", "   Pipe", "Number of equations: ",
                                      "   5", "Output Variables: ", "   y1", "   y2", "   y3"}));
  EXPECT_EQ(modelSummaryStatus(model), "Internal model selection");
}

// prepSummaryOf takes its sample count from the sampling method when its flag is false and from
// the rows held in the section when it is true.
TEST(Summaries, SummaryDataOfAPreprocessorSection) {
  PrepConfiguration prep;
  // A fresh section yields zero factors and an empty method name rather than failing.
  EXPECT_EQ(prepSummaryOf(prep, false).factorCount, 0u);  // a fresh section: nothing to show
  EXPECT_EQ(prepSummaryOf(prep, false).samplingMethodName, "");
  for (int i = 0; i < 2; ++i) ASSERT_EQ(prep.getFactors().addFactor(std::make_unique<UniformFactor>()), 1);
  prep.getFactors().setCorrelationMethod(1);
  RandomSampling random;
  ASSERT_EQ(random.setExecutions(50), 1);
  prep.setSamplingMethod(&random);
  prep.setSampleFileName("/data/run.sam");
  ASSERT_EQ(prep.getSamples().allocate(2), 1);
  ASSERT_EQ(prep.getSamples().setOrdering(kOrderingByFactor), 1);
  // Seven rows against 50 executions make the two count sources give different numbers, so each
  // mode's source is told apart.
  for (int row = 0; row < 7; ++row) ASSERT_EQ(prep.getSamples().appendLine(std::vector<double>{0.1, 0.2}), 1);

  PrepSummary toGenerate = prepSummaryOf(prep, false);
  EXPECT_EQ(toGenerate.factorCount, 2u);
  EXPECT_EQ(toGenerate.samplingMethodName, random.getName());
  EXPECT_EQ(toGenerate.correlationMethod, 1);
  EXPECT_EQ(toGenerate.sampleCount, 50u);
  EXPECT_EQ(toGenerate.sampleFileName, "/data/run.sam");
  EXPECT_TRUE(toGenerate.storedByFactor);
  // With the flag true the count is the seven rows appended, not the 50 executions.
  EXPECT_EQ(prepSummaryOf(prep, true).sampleCount, 7u);
}

}  // namespace
}  // namespace pyxtar
