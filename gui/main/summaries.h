#pragma once
// The two study summaries of the main window: the pre-processor summary (`TeConfiguration`) and the
// model summary (`TeExternalConf`), line by line, as each command writes them.

#include <string>
#include <vector>

namespace pyxtar {

class ModelLink;
class PrepConfiguration;

// What the pre-processor summary shows of a pre-processor section.
struct PrepSummary {
  unsigned factorCount = 0;
  std::string samplingMethodName;
  int correlationMethod = 2;  // 0 dependence tree, 1 Iman-Conover, 2 none, 3 Stein reference sample
  unsigned long sampleCount = 0;
  std::string sampleFileName;  // the file the model gets
  bool storedByFactor = false;  // the sample matrix is stored factor by factor
  // The section holds sample rows made for its factors and design: the summary of a confirmed
  // configuration shows the sample held instead of samples to generate.
  bool sampleHeld = false;
};

// The commands that write the pre-processor summary; each has its own header and wording.
enum class PrepSummaryWriter {
  SavedConfiguration,  // project or post-processor file loaded
  SampleFile,          // saved sample file loaded
  ExternalSamples,     // external samples imported
  Configured,          // pre-processor configuration confirmed
  Demo,                // demo entered
};

std::vector<std::string> prepSummaryLines(const PrepSummary& prep, PrepSummaryWriter writer);

// The summary data of an installed pre-processor section. `fromSamples`: the sample count is the
// number of sample rows (loaded samples) rather than the sampling method's count (samples to
// generate).
PrepSummary prepSummaryOf(const PrepConfiguration& prep, bool fromSamples);

// The model summary lines of a model section, and the status text that goes with them
// ("External model selection" / "Internal model selection").
std::vector<std::string> modelSummaryLines(const ModelLink& model);
std::string modelSummaryStatus(const ModelLink& model);

}  // namespace pyxtar
