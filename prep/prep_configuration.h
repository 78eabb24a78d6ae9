#pragma once
// The pre-processor section of a study: the factor list, the sampling method, the generated sample
// matrix with its statistics and the sample file name. Its text form is the sample file (".sam"),
// also the first section of project and post-processor files.
//
// Generation: prepareGeneration, then generateStep with targets 1, 2, ... until 100 is returned;
// 0 to 50 % is the method's design, 50 to 100 % maps every stochastic column through its factor's
// inverse cumulative (generation order), keeps the constants and evaluates the relations last.
// A step that returns -1 failed with the error text set; the caller then calls cancelGeneration.
//
// Sample file: samplesFixed / the sample matrix text / hasStatistics / [statistics] / the factor
// file text / [method record] / remembered pre-processor directory / sample file name / empty line.
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "prep/factor_list.h"
#include "prep/sample_statistics.h"
#include "prep/sample_values.h"
#include "prep/sampling_method.h"

namespace pyxtar {

// Threads that map one factor's design values through its inverse cumulative distribution during
// generation. Every value is mapped on its own, so the count never changes a result. Process-wide;
// 0 (or a negative count) restores the default: the machine's hardware threads, at most 8.
void setMappingThreads(int count);
int mappingThreads();

class PrepConfiguration {
 public:
  PrepConfiguration();
  PrepConfiguration(const PrepConfiguration& other);
  PrepConfiguration& operator=(const PrepConfiguration& other);
  ~PrepConfiguration();

  FactorList& getFactors() { return *factors_; }
  const FactorList& getFactors() const { return *factors_; }
  SampleValues& getSamples() { return *samples_; }
  const SampleValues& getSamples() const { return *samples_; }
  SamplingMethod* getMethod() const { return method_.get(); }
  const SampleStatistics* getStatistics() const { return statistics_.get(); }
  int hasStatistics() const { return statistics_ ? 1 : 0; }
  int getSamplesFixed() const { return samplesFixed_; }
  const std::string& getSampleFileName() const { return sampleFileName_; }
  // The last refusal or failure of a generation (the method's error text when it has one).
  const std::string& getErrorText() const { return errorText_; }

  // Installs a copy of the method (none for null or a code without a design).
  void setSamplingMethod(const SamplingMethod* method);
  // A name holding a line break is refused with "Incorrect file name" (the sample file name is a
  // line of the project and sample files).
  int setSampleFileName(const std::string& name);

  // 1 when the generation can start; 0 with the error text set (no method, no factors, no
  // executions, or a design that cannot work on these factors).
  int prepareGeneration();
  // Advances to at least `target` percent; the percentage reached, or -1.
  int generateStep(int target);
  void cancelGeneration();

  // Gives `other` a copy of this section whose sample matrix is this section's own, handed over
  // (a copy of the matrix would need twice a large sample's memory, or its temporary files
  // copied); this section keeps an empty matrix stored in the same order.
  void handOverTo(PrepConfiguration& other);
  // Exchanges the two sections whole, sample matrices included; needs no memory.
  void swap(PrepConfiguration& other) noexcept;

  // The definition of a section, what the pre-processor window edits: the factors, the design,
  // the sample file name, the ordering of the sample's text form and the fixed flag. The copy
  // holds no sample rows nor statistics, so it costs the same whatever the sample's size; on an
  // allocation failure this section is left as it was.
  void copyDefinitionFrom(const PrepConfiguration& other);
  // Takes the definition of `edited` (a copy made by copyDefinitionFrom, edited since) and keeps
  // this section's sample rows, statistics and fixed flag; `edited` is left with this section's
  // former definition. Needs no memory.
  void takeDefinition(PrepConfiguration& edited) noexcept;

  // Writes the sample file text; 1 when the stream is still good.
  int write(std::ostream& out) const;
  // The same text as a copy of this section without its sample rows and statistics writes (what a
  // project file keeps of a section whose rows no longer belong to it), made without that copy.
  int writeDefinition(std::ostream& out) const;
  // Reads the sample file text; callers judge success by the stream state.
  int read(std::istream& in);
  // Imports an external samples file into a fresh configuration; 1 when the whole file was read.
  int readExternalSamples(const std::string& path);

  // File helpers: read or save (through a temporary beside the file) a ".sam" file.
  int loadSampleFile(const std::string& path);
  // A save done that the disk may lose in a power cut leaves the warning to show in
  // getSaveWarning().
  int saveSampleFile(const std::string& path);
  const std::string& getSaveWarning() const { return saveWarning_; }

 private:
  void copyFrom(const PrepConfiguration& other);
  // The text after the sample matrix: the statistics flag (and `statistics`), the factors, the
  // method record, the pre-processor directory and the sample file name.
  int writeDefinitionTail(std::ostream& out, const SampleStatistics* statistics) const;
  int fail(const std::string& message);
  // "\n" and the sample storage's own error text (a full temporary disk), or "" when it has none.
  std::string storageReason() const;

  std::unique_ptr<FactorList> factors_;
  std::unique_ptr<SamplingMethod> method_;
  std::unique_ptr<SampleValues> samples_;
  std::string sampleFileName_;
  std::unique_ptr<SampleStatistics> statistics_;
  int samplesFixed_ = 0;
  std::vector<std::string> factorNames_;
  int currentFactor_ = -1;
  int currentSample_ = -1;
  bool prepared_ = false;
  std::string errorText_ = "No errors";
  std::string saveWarning_;  // of the last saveSampleFile that went through
};

std::ostream& operator<<(std::ostream& out, const PrepConfiguration& configuration);
std::istream& operator>>(std::istream& in, PrepConfiguration& configuration);

}  // namespace pyxtar
