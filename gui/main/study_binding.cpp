// The study of the program as the main window sees it: the study controller.

#include "gui/main/controller_study.h"

namespace pyxtar {

ControllerStudy::ControllerStudy(QWidget* window, const std::string& mainDirectory)
    : ui_(window), controller_(ui_, mainDirectory) {}

std::optional<PrepSummary> ControllerStudy::prepSummary() const {
  const Configuration& study = controller_.getConfiguration();
  if (!study.hasPrep()) return std::nullopt;
  PrepSummary summary = prepSummaryOf(study.getPrep(), false);
  summary.sampleFileName = summarySampleFile();
  const long rows = study.getPrep().getSamples().getLineCount();
  if (rows > 0 && study.sampleFitsFactors()) {
    summary.sampleHeld = true;
    summary.sampleCount = static_cast<unsigned long>(rows);
  }
  return summary;
}

std::string ControllerStudy::summarySampleFile() const {
  const PrepConfiguration& prep = controller_.getConfiguration().getPrep();
  // Imported samples are named by the file they came from (the model gets a copy of them); other
  // samples by the file the model gets.
  if (prep.getSamplesFixed() == 1) return prep.getSampleFileName();
  return controller_.sampleFileForModel();
}

std::string ControllerStudy::analysisProblem() const {
  const Configuration& study = controller_.getConfiguration();
  if (!study.hasModel() || study.getModel().getRunCount() <= 0) return {};
  return study.resultsProblem();
}

std::optional<PrepSummary> ControllerStudy::loadedSampleSummary() const {
  const Configuration& study = controller_.getConfiguration();
  if (!study.hasPrep()) return std::nullopt;
  PrepSummary summary = prepSummaryOf(study.getPrep(), true);
  summary.sampleFileName = summarySampleFile();
  return summary;
}

bool ControllerStudy::hasImportedSamples() const {
  const Configuration& study = controller_.getConfiguration();
  return study.hasPrep() && study.getPrep().getSamplesFixed() == 1;
}

const ModelLink* ControllerStudy::model() const {
  const Configuration& study = controller_.getConfiguration();
  return study.hasModel() ? &study.getModel() : nullptr;
}

std::unique_ptr<MainStudy> makeMainStudy(QWidget* window, const std::string& mainDirectory) {
  return std::make_unique<ControllerStudy>(window, mainDirectory);
}

}  // namespace pyxtar
