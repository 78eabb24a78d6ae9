#pragma once
// The model section of a study: which model is run and how (internal model, external executable,
// Excel workbook, or an existing model output file that is only read), and the results of the last
// run (output variable names, the time points of every run, all output values in the run data
// file). It also evaluates derived outputs, expressions over the model variables with time
// references such as "y[2.5]" or "y[max]", into a matrix with one line per run.
//
// Results are always built in fresh storage and take the place of the previous ones only when
// they are complete: a failed read, a failed evaluation or a stopped run leaves the results that
// were there before.

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "study/internal_model.h"
#include "study/model_output_file.h"
#include "study/run_results.h"
#include "study/spreadsheet_model.h"

namespace pyxtar {

class PrepConfiguration;
class SampleValues;

class ModelLink {
 public:
  ModelLink();
  // Deep copy with its own run data file. When the run data cannot be copied the copy holds no
  // results and its error text says why.
  ModelLink(const ModelLink& other);
  ModelLink& operator=(const ModelLink& other);
  ~ModelLink();

  // Clears everything, then copies `other`; 1, or 0 when the run data could not be copied (this
  // link is then left as it was, its error text saying why).
  int assign(const ModelLink& other);
  // Exchanges the two links whole, run data and a run in progress included; needs no memory.
  void swap(ModelLink& other) noexcept;

  // --- model choice ---
  // The model choice of `other` (programs, kind, internal model) with no results: what the model
  // selection window edits. Costs the same whatever the results' size; on an allocation failure
  // this link is left as it was.
  void copyChoiceFrom(const ModelLink& other);
  // Takes the model choice of `edited` (a copy made by copyChoiceFrom, edited since) and keeps this
  // link's results; `edited` is left with this link's former choice. Needs no memory.
  void takeChoice(ModelLink& edited) noexcept;

  // Paths are single lines: a path holding a line break is refused (0), everything else is kept.
  int setExecutable(std::string_view path);
  int setOutputFile(std::string_view path);
  int setExcelFiles(std::string_view executable, std::string_view outputFile, int excelFlag);
  const std::string& getExecutable() const { return executable_; }
  const std::string& getOutputFile() const { return outputFile_; }
  int getExcelMode() const { return excelMode_; }
  ModelKind getKind() const { return kind_; }
  void setKind(ModelKind kind) { kind_ = kind; }

  // Takes ownership of `model` (the one held before is deleted); kind becomes internal.
  void setInternalModel(std::unique_ptr<InternalModel> model);
  // Deletes the internal model; kind becomes external.
  void removeInternalModel();
  InternalModel* getInternalModel() { return internalModel_.get(); }
  const InternalModel* getInternalModel() const { return internalModel_.get(); }

  const std::string& getErrorText() const { return errorText_; }
  const std::string& getDataFileName() const { return results_.dataFilePath(); }

  // --- results ---
  int getRunCount() const { return results_.runCount(); }
  int getVariableCount() const { return results_.variableCount(); }
  const std::vector<std::string>& getVariableNames() const { return results_.variableNames(); }
  // nullptr when i is outside 0 .. variable count - 1.
  const char* getVariableName(int i) const;
  TimeMode getTimeMode() const { return results_.timeMode(); }
  const RunResults& getResults() const { return results_; }
  RunResults& getResults() { return results_; }
  // -1.0 without runs, 0.0 without time data; otherwise the largest time of all runs (never
  // below 0.0), respectively the smallest (never above 3.4e38 as a float).
  double getMaxTime() const;
  double getMinTime() const;

  // Drops the results (the internal model stays); clearAll also deletes the internal model.
  void clearResults();
  void clearAll();

  // Replaces the results by `results` (complete, e.g. from a workbook run).
  void installResults(RunResults&& results);

  // --- internal model run ---
  // Prepares a run of `runCount` rows of the internal model into fresh results: one variable per
  // output of the model, no time data. 0 without an internal model.
  int prepareInternalRun(int runCount);
  // Evaluates sample rows until `target` per cent of the rows are done and returns the
  // percentage reached (100 when the run is complete: the new results are then installed).
  // Returns -1 on failure with the message in the error text ("Error evaluating model" with the
  // sample row, or a sample with fewer rows or columns than the run needs); the previous results
  // stay.
  int runInternalUntil(SampleValues& samples, float target);
  // Drops a prepared or stopped internal run.
  void abandonInternalRun();
  float getRunProgress() const { return runProgress_; }

  // --- model output file ---
  // Reads the file named by the output file path. On success the results are replaced (the
  // internal model stays); on failure nothing changes and the error text is "Error reading model output
  // file". `message` shows the "Error" and "Warning" boxes of the reader. With `expectedRuns` >= 0
  // a file holding another number of runs is refused too (the error text then says how many it
  // holds): results are only ever paired with the sample they were computed from.
  int readModelOutputFile(const ModelMessageFn& message = {}, int expectedRuns = -1);
  // "" when `runs` results fit a sample of `expectedRuns` rows (or `expectedRuns` is below 0), else
  // "The model output file holds 1 run for a sample of 20 rows".
  static std::string runCountProblem(int runs, int expectedRuns);

  // --- workbook model ---
  // Runs the workbook named by the output file path through LibreOffice Calc
  // (study/spreadsheet_model.h): with kind External the sample (`factorNames`, one column of
  // `samples` each) goes into its "Inputs" sheet and the user computes and saves it in Calc;
  // with every kind the results are then read from its "Outputs" sheet. On success the results
  // are replaced (the internal model stays); on failure nothing changes and the error text holds
  // the reason, which the caller shows after "Error in the LibreOffice Calc model execution".
  // With a sample of rows, an "Outputs" sheet of another number of runs fails, saying how many
  // runs the sheet holds; a value that is not a finite number fails naming it.
  int runExcel(const std::vector<std::string>& factorNames, const SampleValues& samples,
               const SpreadsheetModelHooks& hooks = {});
  // The same run with its results given in `results` instead of put in place: the model link
  // stays as it is (its error text aside), so that the caller can make what goes with the
  // results before they replace the link's.
  int runExcelInto(const std::vector<std::string>& factorNames, const SampleValues& samples,
                   const SpreadsheetModelHooks& hooks, RunResults& results);
  // The same with the factor names of the study's factor list (all factors, in list order) and
  // its sample matrix; the Monte Carlo run calls this one.
  int runExcel(const PrepConfiguration& prep, const SpreadsheetModelHooks& hooks = {});

  // --- derived outputs ---
  // One column per expression, one line per run. Without time data an expression uses the output
  // variables by name; with time data every variable is referenced with a time in brackets
  // ("y[2.5]", linearly interpolated between the run's time points) or as "y[max]" (the largest
  // value of the run). A value that is not a finite number is stored as it comes, and a division
  // by zero gives not-a-number in the same way: the analyses decide what to do with such a run.
  // On failure `matrix` is left empty and the error text says why.
  int computeSelectedOutputs(int count, const std::vector<std::string>& expressions,
                             SampleValues& matrix);
  // Each expression is compiled once per call and run on every run's values; with false every
  // value is computed by running the expression's program text through the interpreter (the
  // reference the compiled form is checked against). Process-wide; true at start-up.
  static void setCompiledOutputs(bool compiled);

  // --- model section ---
  // Writes the section; the caller judges success by the stream. Values are written so that they
  // read back exactly. The last two lines are the remembered model and model output directories.
  void write(std::ostream& out);
  // The same text as a copy of this section without its results writes (what a project file
  // keeps of a model whose results no longer belong to the study), made without that copy.
  void writeChoice(std::ostream& out);
  // Reads a section (starting after the rest of the current line); its two directory lines go to
  // setModelDirectory and setModelOutputDirectory (remembered when they exist). Failure
  // leaves the stream's fail state; 1 / 0.
  int read(std::istream& in);

 private:
  int fail(std::string message);
  int copyFrom(const ModelLink& other);
  // The section's text, with the results or as a link without results.
  void writeSection(std::ostream& out, bool withResults);

  std::string executable_;
  std::string outputFile_;
  std::unique_ptr<InternalModel> internalModel_;
  ModelKind kind_ = ModelKind::OutputFile;
  float runProgress_ = 0.0f;
  int nextRow_ = 0;
  int excelMode_ = 0;
  RunResults results_;
  std::string errorText_ = "No errors";

  // The internal run in progress.
  std::unique_ptr<RunResults> pending_;
  int pendingRunCount_ = 0;
};

}  // namespace pyxtar
