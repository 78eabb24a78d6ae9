#pragma once
// The results of the model runs of a study: the output variable names, the time points of every
// run and all output values. The values live in a private temporary file of raw doubles (the run
// data file), so that large runs do not stay in memory: for each run in order, for each of its
// time points in order, the values of all variables in variable order.
//
// Readers and runs fill a fresh RunResults and the model link takes it over only when it is
// complete, so a failed read or a stopped run never damages the results held before.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/temp_files.h"

namespace pyxtar {

// 0 internal model, 1 external executable or Excel workbook run by the program, 2 an existing
// model output file (or workbook) that is only read.
enum class ModelKind : int { Internal = 0, External = 1, OutputFile = 2 };

// 0 no time data; 1 only while a time-dependent output file is being read; 2 time data whose time
// points differ between runs; 3 the same time points in every run.
enum class TimeMode : int { None = 0, Reading = 1, Varying = 2, Shared = 3 };

// How every message names a run: as the model output file ("RUN 2") and the saved project
// ("Run 2") label it, counting from 0. runName(2) is "run 2"; with `capital` "Run 2" (a message
// that starts with it).
std::string runName(std::int64_t index, bool capital = false);

struct ModelRun {
  std::vector<double> times;  // one time point 0.0 for runs without time data
  std::int64_t firstPoint = 0;  // number of time points of all runs before this one
  int timeCount() const { return static_cast<int>(times.size()); }
};

class RunResults {
 public:
  // Makes the empty run data file. When that fails isUsable() is false and errorText() says why.
  RunResults();
  RunResults(const RunResults&) = delete;
  RunResults& operator=(const RunResults&) = delete;
  RunResults(RunResults&&) noexcept = default;
  RunResults& operator=(RunResults&&) noexcept = default;

  bool isUsable() const { return data_.isOpen(); }
  const std::string& errorText() const { return errorText_; }
  const std::string& dataFilePath() const { return data_.path(); }

  // Forgets everything and empties the data file (the file itself stays).
  int clear();

  // Copies names, runs, time mode and every value of `other` into this object (its data file
  // rewritten). On failure this object is left empty.
  int copyFrom(const RunResults& other);

  // --- building ---
  void setVariableNames(std::vector<std::string> names) { names_ = std::move(names); }
  void setTimeMode(TimeMode mode) { timeMode_ = mode; }
  // Starts the next run (its time points follow with addTimePoint).
  void beginRun();
  // Adds a time point to the current run with the values of all variables (variableCount()).
  // A value that is not a finite number, or a time that is not one or does not follow the run's
  // previous time (equal neighbouring times are allowed), is stored all the same, and the first
  // such point is described by problem(): a model run whose results have a problem fails with it.
  int addTimePoint(double time, std::span<const double> values);
  // "" while every point added since the last clear is sound; else, naming the run (runName) and
  // the variable, e.g. "The value of y in run 2 is not a finite number" for the third run.
  const std::string& problem() const { return problem_; }
  // Records a problem a reader found in the values it was given (the first one stays).
  void reportProblem(const std::string& text) {
    if (problem_.empty()) problem_ = text;
  }
  // Writes what is still buffered; the results are complete when this returns 1.
  int finish();

  // --- reading ---
  int variableCount() const { return static_cast<int>(names_.size()); }
  int runCount() const { return static_cast<int>(runs_.size()); }
  TimeMode timeMode() const { return timeMode_; }
  const std::vector<std::string>& variableNames() const { return names_; }
  const std::vector<ModelRun>& runs() const { return runs_; }
  const ModelRun& run(int r) const { return runs_[static_cast<std::size_t>(r)]; }
  // Values of all variables at one time point of a run (variableCount() values).
  int readTimePoint(int run, int timePoint, std::span<double> values);
  // All values of a run: timeCount * variableCount values, time point by time point.
  int readRun(int run, std::vector<double>& values);

 private:
  int fail(const std::string& message);
  int flush();

  mutable TempFile data_;  // reads at an offset do not change the object
  std::string errorText_;
  std::vector<std::string> names_;
  std::vector<ModelRun> runs_;
  TimeMode timeMode_ = TimeMode::None;
  std::int64_t storedValues_ = 0;   // values already in the file
  std::vector<double> pending_;     // values appended but not yet written
  std::int64_t totalPoints_ = 0;    // time points of all runs so far
  std::string problem_;
};

}  // namespace pyxtar
