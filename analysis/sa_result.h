#pragma once
// The sensitivity-analysis result shared by every analysis method: for each input factor (or
// group) of a study and each selected output variable the values one method computes, the
// result kinds, the factory that picks the result class from the study's sampling method, and
// the frame of the result block in the post-processor section.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace pyxtar {

class PrepConfiguration;
class SampleValues;

// Result kinds, as stored in the result block.
enum SaKind : int {
  kStandardResultKind = 0,
  kMorrisResultKind = 1,
  kFastResultKind = 2,
  kImportanceResultKind = 3,
  kSobolResultKind = 4,
};

// Factor types of an entry.
enum SaFactorType : int {
  kConstantEntry = 0,
  kRelationEntry = 1,
  kExcludedEntry = 2,
  kStochasticEntry = 3,
};

// One factor, group or subset of a sensitivity result.
struct SaFactorEntry {
  std::string name;
  int factorType = kStochasticEntry;
  // Values per output, the block of output j starting at j * (values per output of the class).
  std::vector<double> values;
  // Group members (Sobol groups only).
  std::vector<std::string> memberNames;
  int memberCount() const { return static_cast<int>(memberNames.size()); }
};

class SaResult {
 public:
  SaResult();
  SaResult(int outputCount, int factorCount);
  virtual ~SaResult();

  // Computes the values from the study's pre-processor configuration (factor list and input
  // sample) and the outputs (one line per model run in sample order, one column per selected
  // output). 1 on success; 0 with the error text set, the result then empty and not computed.
  virtual int compute(PrepConfiguration* prep, SampleValues* outputs) = 0;
  // Frees every entry and resets the computed flag (each class adds its own resets).
  virtual void clear() = 0;
  // A copy of the same class (the configuration copies its result by kind).
  virtual std::unique_ptr<SaResult> clone() const = 0;
  // The result block; the class writer puts the kind on the first line. A malformed block leaves
  // the stream failed; the kind line has already been read by the caller.
  virtual void write(std::ostream& out) const = 0;
  virtual void read(std::istream& in) = 0;

  // Negative counts are stored as 0.
  void setOutputCount(int n) { outputCount_ = n < 0 ? 0 : n; }
  void setFactorCount(int n) { factorCount_ = n < 0 ? 0 : n; }
  int getOutputCount() const { return outputCount_; }
  int getFactorCount() const { return factorCount_; }

  void setErrorText(const std::string& text) { errorText_ = text; }
  const std::string& getErrorText() const { return errorText_; }

  int getKind() const { return kind_; }
  int isComputed() const { return computed_; }
  int getEntryCount() const { return static_cast<int>(entries_.size()); }
  const SaFactorEntry* getEntry(int i) const;
  // Factor type of entry i; -1000 when i is no entry.
  int getEntryType(int i) const;

 protected:
  // Copies take counts, kind, error text and entries; a copy is computed when it holds entries.
  SaResult(const SaResult& other);
  SaResult& operator=(const SaResult& other);

  // Drops the entries and the computed flag (what every class's clear does first).
  void clearEntries();
  // Clears the result (the class's own clear) and keeps `text` as the error text; returns 0.
  int fail(const std::string& text);

  // Frame of the result block: the kind, factor count and output count lines.
  void writeFrameStart(std::ostream& out) const;
  // "indexes = yes" and the entries (type, then `typeSeparator`, then every value followed by
  // TAB, blank, TAB), or the line "indexes = no" when there are none.
  void writeEntries(std::ostream& out, const char* typeSeparator) const;
  // Reads the factor and output counts. False (stream failed) on a malformed value.
  bool readCounts(std::istream& in);
  // Reads the end of the last header line and the marker line: 1 for "indexes = yes", 0 for any
  // other marker (the result stays empty, the stream good), -1 when the stream failed.
  int readMarker(std::istream& in);
  // Reads one entry per factor with `valuesPerOutput` values per output. False, with the stream
  // failed, on a malformed entry.
  bool readEntries(std::istream& in, int valuesPerOutput);

  // The whole block of a class whose entries are the factors with `valuesPerOutput` values per
  // output each (frame, marker, entries): a malformed block leaves the result empty.
  void writeFactorEntriesBlock(std::ostream& out) const;
  void readFactorEntriesBlock(std::istream& in, int valuesPerOutput);

  int outputCount_ = 0;
  int factorCount_ = 0;
  std::vector<SaFactorEntry> entries_;
  int computed_ = 0;
  int kind_ = kStandardResultKind;
  std::string errorText_ = "No errors";
};

// The empty result for a study's sampling method code: FAST (0), Morris (4), replicated Latin
// hypercube (6) and Sobol (7) have their own result classes, every other code gets the standard
// result. Null for a method whose result class is not available.
std::unique_ptr<SaResult> createResultForSamplingMethod(int samplingMethodCode);

// The empty result of a block kind (0 .. 4); null for any other kind or an unavailable class.
std::unique_ptr<SaResult> createResultOfKind(int kind);

}  // namespace pyxtar
