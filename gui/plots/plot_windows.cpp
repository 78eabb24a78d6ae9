/*
 * Supplies the stage directories used by the plot windows' exports, the browser for saving
 * selected samples, the white plot background box, and the hook through which the study opens the
 * sample plots window.
 */
#include "gui/plots/plot_windows.h"

#include "gui/framework/chart.h"
#include "gui/main/gui_study_ui.h"
#include "gui/plots/plot_sources.h"
#include "gui/plots/sample_plots.h"
#include "platform/remembered_dirs.h"

namespace pyxtar {

const StageDirectory& plotsPrepStage() {
  // The function-local static is built once on first call. Its lambdas read and store the
  // pre-processor directory, so the browser starts there and remembers the directory chosen.
  static const StageDirectory stage{[] { return prepDirectory(); },
                                    [](const std::string& dir) { setPrepDirectory(dir); }};
  return stage;
}

const StageDirectory& plotsSpopStage() {
  static const StageDirectory stage{[] { return spopDirectory(); },
                                    [](const std::string& dir) { setSpopDirectory(dir); }};
  return stage;
}

std::optional<std::string> chooseSelectedSamplesFile(QWidget* window, const StageDirectory& stage) {
  FileBrowserRequest request;
  request.owner = window;
  request.title = "Save selected samples";
  request.save = true;
  request.filters = {{"*.sam", "*.sam (sample files)"}, {"*.*", "*.* (all files)"}};
  request.placement = Placement::Screen;
  return chooseFile(request, &stage);
}

RectGraphic* addPlotBackground(ChartArea& area) {
  // The area takes the window colour, so the white box stands out as the plot.
  area.setBackground(area.palette().color(QPalette::Window));
  auto background = std::make_unique<RectGraphic>();
  background->name = "TeBackground";
  background->fill = Qt::white;
  background->colour = Qt::gray;
  // The set takes the box by unique_ptr, so the returned pointer does not own it.
  return area.graphics().add(std::move(background));
}

void installSamplePlots() {
  studyWindows().samplePlots = [](QWidget* owner, PrepConfiguration& prep) {
    // The controller is local, so it and its window last only until run returns.
    SamplePlotsController plots(prep, owner);
    plots.run();
  };
}

}  // namespace pyxtar
