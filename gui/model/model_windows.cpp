#include "gui/model/model_windows.h"

#include "gui/main/gui_study_ui.h"

namespace pyxtar {

void installModelWindows() {}

}  // namespace pyxtar
