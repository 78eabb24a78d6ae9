#include "gui/plots/plot_windows.h"

#include "gui/main/gui_study_ui.h"

namespace pyxtar {

void installSamplePlots() {}

}  // namespace pyxtar
