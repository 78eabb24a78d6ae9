// The study of the program as the main window sees it: the study controller.

#include "gui/main/controller_study.h"

namespace pyxtar {

ControllerStudy::ControllerStudy(QWidget* window, const std::string& mainDirectory)
    : ui_(window), controller_(ui_, mainDirectory) {}

std::optional<PrepSummary> ControllerStudy::prepSummary() const {
  const Configuration& study = controller_.getConfiguration();
  if (!study.hasPrep()) return std::nullopt;
  PrepSummary summary = prepSummaryOf(study.getPrep(), false);
  summary.sampleFileName = controller_.sampleFileForModel();  // the file the model gets
  return summary;
}

std::optional<PrepSummary> ControllerStudy::loadedSampleSummary() const {
  const Configuration& study = controller_.getConfiguration();
  if (!study.hasPrep()) return std::nullopt;
  PrepSummary summary = prepSummaryOf(study.getPrep(), true);
  summary.sampleFileName = controller_.sampleFileForModel();  // the file the model gets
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
