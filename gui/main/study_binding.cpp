// The study of the program as the main window sees it: the study controller.

#include "gui/framework/dialogs.h"
#include "gui/main/controller_study.h"

namespace pyxtar {
namespace {

// The Monte Carlo run of the controller, once the controller has one.
template <class Controller>
int runMonteCarloOf(Controller& controller, int skipGeneration, QWidget* window) {
  if constexpr (requires { controller.runMonteCarlo(skipGeneration); }) {
    return controller.runMonteCarlo(skipGeneration);
  } else {
    (void)controller;
    (void)skipGeneration;
    errorBox(window, "The model cannot be run yet: the Monte Carlo execution is not part of the program");
    return 0;
  }
}

}  // namespace

ControllerStudy::ControllerStudy(QWidget* window, const std::string& mainDirectory)
    : window_(window), ui_(window), controller_(ui_, mainDirectory) {}

int ControllerStudy::runMonteCarlo(int skipGeneration) {
  return runMonteCarloOf(controller_, skipGeneration, window_);
}

std::optional<PrepSummary> ControllerStudy::prepSummary() const {
  const Configuration& study = controller_.getConfiguration();
  if (!study.hasPrep()) return std::nullopt;
  return prepSummaryOf(study.getPrep(), false);
}

const ModelLink* ControllerStudy::model() const {
  const Configuration& study = controller_.getConfiguration();
  return study.hasModel() ? &study.getModel() : nullptr;
}

std::unique_ptr<MainStudy> makeMainStudy(QWidget* window, const std::string& mainDirectory) {
  return std::make_unique<ControllerStudy>(window, mainDirectory);
}

}  // namespace pyxtar
