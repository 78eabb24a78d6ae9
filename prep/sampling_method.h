#pragma once
// The sampling designs. A design fills the sample matrix with one row per model run and one
// column per factor of the list: stochastic columns get probabilities in [0, 1] (mapped through
// the factors' inverse cumulatives by the generation of the pre-processor section), Constant
// columns the constant's value; Relation columns are left for the generation to evaluate.
//
// A design works in steps: each generate call continues where the previous one stopped, until its
// progress (0 to 50) reaches the caller's target; 50 means complete, -1 failure with the error
// text set.
//
// Method record in the sample file: the code and the name on lines of their own, then the
// design's fields, one decimal value a line.
#include <algorithm>
#include <cmath>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace pyxtar {

class FactorList;
class SampleValues;

enum SamplingMethodCode {
  kFastSampling = 0,
  kFixedSampling = 1,
  kLatinSampling = 2,
  kLpTauSampling = 3,
  kMorrisSampling = 4,
  kRandomSampling = 5,
  kRepLatinSampling = 6,
  kSobolSampling = 7,
};

class SamplingMethod {
 public:
  static constexpr int kDefaultSeed = 5648423;

  virtual ~SamplingMethod() = default;

  virtual float generate(float target, SampleValues& samples, FactorList& factors) = 0;
  virtual int setFactorCount(int n);
  virtual void resetGeneration();
  // A copy made by the copy constructor of the design's class.
  virtual std::unique_ptr<SamplingMethod> clone() const = 0;
  // Writes the method record (code, name, fields).
  virtual void write(std::ostream& out) const = 0;
  // Reads the record after its code line (name line first) and leaves the stream at the start of
  // the line after the record. A failed stream resets the design as the class's reader says.
  virtual int readRecord(std::istream& in) = 0;
  // Reads the record from the rest of its code line on.
  int read(std::istream& in);
  // Checks, before a generation, that the design can work on this factor list. 0 with the error
  // text set otherwise.
  virtual int checkFactors(const FactorList& factors);
  // After the design is complete: the earlier row whose design value the design copied into
  // (row, column), or -1 when the value is the row's own. The mapping through the inverse
  // cumulative then copies the mapped value instead of mapping the same value again. Asked in
  // increasing row order within a column.
  virtual int copiedFrom(int column, int row) {
    (void)column;
    (void)row;
    return -1;
  }
  // The same for rows row .. row + length - 1 at once: the source of `row` is returned, and
  // `length` (1 .. limit) counts the rows from `row` on that are all the design's own (-1), or
  // whose sources follow each other (source, source + 1, ...).
  virtual int copiedRun(int column, int row, int limit, int& length) {
    const int source = copiedFrom(column, row);
    length = 1;
    if (source < 0) {
      while (length < limit && copiedFrom(column, row + length) < 0) ++length;
    }
    return source;
  }

  // The number of runs asked for; 0 with the error text for a negative number.
  virtual int setExecutions(int n);
  // The rows the next generation makes from the present settings and this factor list: the
  // executions, unless the design fits its runs to its own layout.
  virtual int getPlannedExecutions(const FactorList& factors) const {
    (void)factors;
    return executions_;
  }
  int setSeed(int seed);
  void setName(const std::string& text) { name_ = text; }
  void setErrorText(const std::string& text) { errorText_ = text; }

  int getMethodCode() const { return methodCode_; }
  const std::string& getName() const { return name_; }
  const std::string& getErrorText() const { return errorText_; }
  int getExecutions() const { return executions_; }
  int getSeed() const { return seed_; }
  int getFactorCount() const { return factorCount_; }
  float getProgress() const { return progress_; }

 protected:
  SamplingMethod(int code, const std::string& name);
  SamplingMethod(const SamplingMethod& other);
  SamplingMethod& operator=(const SamplingMethod&) = delete;
  // What every design's assignment takes over: its name, executions, factor count and progress.
  void assignCommonFields(const SamplingMethod& other, const std::string& name);

  // The next value of the design's own stream.
  double nextUniform();
  // The next `count` values of the design's stream (as `count` calls of nextUniform).
  void nextUniforms(double* values, int count);
  // Reads the name line and executions, factorCount and (when withSeed) the seed.
  void readCommonFields(std::istream& in, bool withSeed);
  void writeCommonFields(std::ostream& out, bool withSeed) const;
  // Puts `value` at (row, factor): appends the row (zeros elsewhere) when `createRow` is set,
  // else writes through the column access.
  int storeValue(SampleValues& samples, int columns, int row, int factor, double value,
                 bool createRow);
  // The value of a Constant factor.
  static double constantValue(const FactorList& factors, int factor);

  int factorCount_ = 0;
  int methodCode_ = 0;
  std::string name_;
  std::string errorText_ = "No errors";
  int executions_ = 0;
  int seed_ = kDefaultSeed;
  int generatorState_ = -kDefaultSeed;
  float progress_ = 0.0f;
  int rowCounter_ = 0;
  int factorCounter_ = 0;
  std::vector<double> rowScratch_;
};

// The progress of a design that is not complete yet, from its value in double precision. Single
// precision rounds every value within 2^-19 of 50 up to 50, which says complete: the last units of
// a design of 50 * 2^19 units or more (of a closing phase that covers 5 points of progress: 5 *
// 2^19) would be left undone. Such a progress stays at the float just below 50; only a complete
// design reports 50.
inline float unfinishedProgress(double value) {
  return std::min(static_cast<float>(value), std::nextafter(50.0f, 0.0f));
}

// How far a generation call goes: from `first` units done, with the progress now at `current`,
// the first count in (first, last] whose progress reaches the target, or `last`. The progress
// must not decrease with the count, so a binary search finds the count that stepping one unit at
// a time would stop at. `reached` receives the progress at the returned count.
template <typename Value, typename Progress>
int advanceTo(int first, int last, Value current, Value target, Progress progress, Value& reached) {
  reached = current;
  if (first >= last || !(current < target)) return first;
  int below = first, at = last;  // the answer lies in (below, at]
  if (progress(at) < target) {
    reached = progress(at);
    return last;
  }
  while (at - below > 1) {
    const int middle = below + (at - below) / 2;
    if (progress(middle) >= target) {
      at = middle;
    } else {
      below = middle;
    }
  }
  reached = progress(at);
  return at;
}

// A new design of the class with that code, default-constructed; null with `errorText` set for
// a code that has no design (yet).
std::unique_ptr<SamplingMethod> createSamplingMethod(int code, std::string& errorText);
std::unique_ptr<SamplingMethod> createSamplingMethod(int code);

std::ostream& operator<<(std::ostream& out, const SamplingMethod& method);

}  // namespace pyxtar
