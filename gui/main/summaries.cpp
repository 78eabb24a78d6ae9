/*
 * Turns the study's pre-processor and model sections into summary lines. `prepSummaryOf` copies
 * the counts and names of a `PrepConfiguration` into a `PrepSummary`. `prepSummaryLines` formats
 * that summary, and the writer picks the header, the count wording, the file label and whether an
 * ordering line appears. `modelSummaryLines` and `modelSummaryStatus` use the same test, so the
 * status text always matches the lines shown.
 */
#include "gui/main/summaries.h"

#include "platform/spreadsheet.h"
#include "prep/prep_configuration.h"
#include "study/model_link.h"

#include <cstdio>

namespace pyxtar {
namespace {

// The program that runs a workbook, named as the model selection window names it.
constexpr const char* kSpreadsheetProgram = kSpreadsheetProgramName;

// The format must take exactly one `%lu`; text longer than 63 characters is cut off by `snprintf`.
std::string withNumber(const char* format, unsigned long value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The codes follow `PrepSummary::correlationMethod`; any other value reads "unknown".
std::string correlationLine(int code) {
  switch (code) {
    case 0: return "Correlation method selected: Dependence tree";
    case 1: return "Correlation method selected: Iman Conover";
    case 2: return "Correlation method selected: None";
    case 3: return "Correlation method selected: Stein reference sample";
    default: return "Correlation method selected: unknown";
  }
}

}  // namespace

std::vector<std::string> prepSummaryLines(const PrepSummary& prep, PrepSummaryWriter writer) {
  using W = PrepSummaryWriter;
  const char* header = "Saved Configuration";
  const char* countFormat = "Generated samples: %lu";
  const char* fileLine = "Samples file:";
  // These defaults give the SavedConfiguration wording; the switch only overrides them for the
  // other writers.
  bool singular = false;  // "Sample ordered by ..." after a sample file load
  bool ordering = true;
  switch (writer) {
    case W::SavedConfiguration: break;
    case W::SampleFile:
      countFormat = "Generated sample size: %lu";
      fileLine = "Sample file:";
      singular = true;
      break;
    case W::ExternalSamples:
      header = "External Configuration";
      countFormat = "Generated sample size: %lu";
      fileLine = "Sample file:";
      ordering = false;
      break;
    case W::Configured:
      header = "Internal Configuration";
      countFormat = "Samples to generate: %lu";
      break;
    case W::Demo:
      header = "Demo Configuration";
      countFormat = "Samples to generate: %lu";
      break;
  }
  // A sample held is never announced as one still to generate.
  if (prep.sampleHeld && writer == W::Configured)
    countFormat = "Generated samples: %lu";
  // The order is fixed: header, factors, sampling method, correlation, count, file label, file
  // name, then the ordering line when present.
  std::vector<std::string> lines;
  lines.push_back(header);
  lines.push_back(withNumber("Total factors: %lu", prep.factorCount));
  lines.push_back("Sampling method selected: " + prep.samplingMethodName);
  // Imported external samples always report an unknown correlation, whatever the summary holds.
  lines.push_back(writer == W::ExternalSamples ? "Correlation method selected: unknown"
                                               : correlationLine(prep.correlationMethod));
  // A confirmed configuration holding 200 samples reads "Generated samples: 200", while Demo keeps
  // "Samples to generate".
  lines.push_back(withNumber(countFormat, prep.sampleCount));
  lines.push_back(fileLine);
  lines.push_back("   " + prep.sampleFileName);
  // Only ExternalSamples leaves out the ordering line.
  if (ordering) {
    std::string word = singular ? "Sample" : "Samples";
    // After a sample file load stored by factor, this gives "Sample ordered by Factor".
    lines.push_back(word + (prep.storedByFactor ? " ordered by Factor" : " ordered by Run"));
  }
  return lines;
}

PrepSummary prepSummaryOf(const PrepConfiguration& prep, bool fromSamples) {
  PrepSummary summary;
  // The factor count is narrowed to `unsigned`.
  summary.factorCount = static_cast<unsigned>(prep.getFactors().size());
  summary.correlationMethod = prep.getFactors().getCorrelationMethod();
  const SamplingMethod* method = prep.getMethod();
  if (method != nullptr) summary.samplingMethodName = method->getName();
  if (fromSamples) {
    long rows = prep.getSamples().getLineCount();
    // A negative row count is shown as 0.
    summary.sampleCount = rows > 0 ? static_cast<unsigned long>(rows) : 0;
  } else if (method != nullptr && method->getPlannedExecutions(prep.getFactors()) > 0) {
    // A planned count of zero or below leaves `sampleCount` at 0.
    summary.sampleCount = static_cast<unsigned long>(method->getPlannedExecutions(prep.getFactors()));
  }
  // `ControllerStudy` replaces this name after the call with the file it wants shown.
  summary.sampleFileName = prep.getSampleFileName();
  // Any ordering other than `kOrderingByFactor` is reported as ordered by run.
  summary.storedByFactor = prep.getSamples().getOrdering() == kOrderingByFactor;
  return summary;
}

std::vector<std::string> modelSummaryLines(const ModelLink& model) {
  std::vector<std::string> lines;
  const InternalModel* internal = model.getInternalModel();
  // A section marked Internal but without an internal model falls through to the external wording.
  if (model.getKind() == ModelKind::Internal && internal != nullptr) {
    lines.push_back("Internal model executable:");
    lines.push_back("   " + internal->getName());
    lines.push_back("Number of equations: ");
    lines.push_back("   " + std::to_string(internal->getExpressionCount()));
    lines.push_back("Output Variables: ");
    InternalModel names(*internal);  // the name lookups keep an error text
    for (int i = 0; i < names.getOutputCount(); ++i) {
      // A null output name still gives an indented, empty line, so each output keeps its own line.
      const char* name = names.getOutputName(i);
      lines.push_back(std::string("   ") + (name != nullptr ? name : ""));
    }
    return lines;
  }
  lines.push_back("External model executable:");
  // A workbook is opened by the spreadsheet program also when its outputs are only read; only a
  // model output file that is read as it is has no program.
  if (model.getExcelMode() != 0)
    lines.push_back(std::string("   ") + kSpreadsheetProgram);
  else if (model.getKind() == ModelKind::OutputFile)
    lines.push_back("   No model selected");
  else
    lines.push_back("   " + model.getExecutable());
  // The empty line separates the executable from the output file.
  lines.push_back("");
  lines.push_back("Model output file:");
  lines.push_back("   " + model.getOutputFile());
  return lines;
}

// This is the same test as in `modelSummaryLines`, so the status agrees with the lines.
std::string modelSummaryStatus(const ModelLink& model) {
  return model.getKind() == ModelKind::Internal && model.getInternalModel() != nullptr
             ? "Internal model selection"
             : "External model selection";
}

}  // namespace pyxtar
