#include "gui/prep/prep_windows.h"

#include "gui/main/gui_study_ui.h"

namespace pyxtar {

void installPrepWindows() {}

}  // namespace pyxtar
