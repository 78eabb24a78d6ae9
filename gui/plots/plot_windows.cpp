#include "gui/plots/plot_windows.h"

#include "gui/main/gui_study_ui.h"
#include "gui/plots/plot_sources.h"
#include "gui/plots/sample_plots.h"
#include "platform/remembered_dirs.h"

namespace pyxtar {

const StageDirectory& plotsPrepStage() {
  static const StageDirectory stage{[] { return prepDirectory(); },
                                    [](const std::string& dir) { setPrepDirectory(dir); }};
  return stage;
}

const StageDirectory& plotsSpopStage() {
  static const StageDirectory stage{[] { return spopDirectory(); },
                                    [](const std::string& dir) { setSpopDirectory(dir); }};
  return stage;
}

void installSamplePlots() {
  studyWindows().samplePlots = [](QWidget* owner, PrepConfiguration& prep) {
    SamplePlotsController plots(prep, owner);
    plots.run();
  };
}

}  // namespace pyxtar
