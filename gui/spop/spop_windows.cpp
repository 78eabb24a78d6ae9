#include "gui/spop/spop_windows.h"

#include "gui/framework/dialogs.h"
#include "gui/framework/message_output.h"
#include "gui/main/gui_study_ui.h"
#include "gui/spop/output_plot_windows.h"
#include "gui/spop/output_plots.h"
#include "gui/spop/sa_controller.h"
#include "gui/spop/sa_morris_panel.h"
#include "gui/spop/sa_random_select_panel.h"
#include "gui/spop/sa_sobol_panel.h"
#include "gui/spop/spop_controller.h"
#include "gui/spop/ua_controllers.h"
#include "platform/remembered_dirs.h"

#include <string>

namespace pyxtar {

namespace {

void notAvailable(const char* what) { writeMessage(std::string(" ") + what + " is not available"); }

}  // namespace

SpopWindows& spopWindows() {
  static SpopWindows windows;
  return windows;
}

void openSensitivityWindows(Configuration& study, QWidget* owner, int demoMode) {
  if (auto& slot = spopWindows().sensitivity) return slot(study, owner, demoMode);
  notAvailable("The sensitivity analysis window");
}

void openUncertaintyWindows(UaResults& results, QWidget* owner, int demoMode) {
  if (auto& slot = spopWindows().uncertainty) return slot(results, owner, demoMode);
  notAvailable("The uncertainty analysis window");
}

void openOutputPlotsWindow(OutputPlotsController& controller, QWidget* owner) {
  if (auto& slot = spopWindows().outputPlots) return slot(controller, owner);
  notAvailable("The output plots window");
}

void openOutputCobwebsWindow(OutputCobwebsController& controller, QWidget* owner) {
  if (auto& slot = spopWindows().outputCobwebs) return slot(controller, owner);
  notAvailable("The output cobwebs plot");
}

void openOutputScatterWindow(OutputScatterController& controller, QWidget* owner) {
  if (auto& slot = spopWindows().outputScatter) return slot(controller, owner);
  notAvailable("The output scattergram");
}

const StageDirectory& spopStage() {
  static const StageDirectory stage{[] { return spopDirectory(); },
                                    [](const std::string& dir) { setSpopDirectory(dir); }};
  return stage;
}

void installSpopWindows() {
  // --- post-processor main window -------------------------------------------------------------
  studyWindows().postProcessor = [](QWidget* owner, Configuration& study, int demoMode) {
    SpopController controller(study, owner, demoMode);
    controller.run();
  };

  // --- uncertainty analysis -------------------------------------------------------------------
  // spopWindows().uncertainty: the uncertainty controller on the computed statistics.
  spopWindows().uncertainty = [](UaResults& results, QWidget* owner, int demoMode) {
    UaController controller(results, owner, demoMode);
    controller.run();
  };

  // --- sensitivity analysis: standard, single-output, FAST and importance windows and hooks ---
  // The controller computes when needed and picks the result window by method code (its table of
  // creators); "visualSA" of the standard window opens the output plots of the analysed outputs.
  spopWindows().sensitivity = [](Configuration& study, QWidget* owner, int demoMode) {
    SaController sa(study, owner, demoMode);
    if (sa.isComputed()) sa.showPanel();
  };
  saOutputPlots() = [](QWidget* owner, Configuration& study, SampleValues& outputs) {
    OutputPlotsController plots(study, outputs);
    plots.run(owner);
  };

  // --- Morris and Sobol' result windows ---------------------------------------------------------
  // The component selection dialog serves every result window's "visualize"; the Morris (code 4)
  // and Sobol' (code 7) rows of the controller's window table make their windows.
  componentChooser() = runComponentSelection;
  if (SaWindowRow* row = findSaWindowRow(4, -1))
    row->create = [](const SaWindowArgs& args) -> std::unique_ptr<Panel> {
      return std::make_unique<SaMorrisPanel>(args.controller,
                                             PanelArgs{args.panelName, "Sensitivity Analysis", std::nullopt, args.owner});
    };
  if (SaWindowRow* row = findSaWindowRow(7, -1))
    row->create = [](const SaWindowArgs& args) -> std::unique_ptr<Panel> {
      return std::make_unique<SaSobolPanel>(args.controller,
                                            PanelArgs{args.panelName, "Sensitivity Analysis", std::nullopt, args.owner});
    };

  // --- output plot windows (output plots, output cobwebs, output scattergram) ----------------
  // spopWindows().outputPlots / outputCobwebs / outputScatter.
  installOutputPlotWindows();
}

}  // namespace pyxtar
