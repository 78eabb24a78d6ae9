#include "gui/spop/spop_windows.h"

#include "gui/main/gui_study_ui.h"

namespace pyxtar {

void installSpopWindows() {}

}  // namespace pyxtar
