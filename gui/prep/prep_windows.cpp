/*
 * Registers the pre-processor editor: it runs a main controller on the given configuration and
 * swaps the edited one back only when the run returns 1.
 */
#include "gui/prep/prep_windows.h"

#include "gui/main/gui_study_ui.h"
#include "gui/prep/main/prep_main_controller.h"

namespace pyxtar {

void installPrepWindows() {
  studyWindows().prepEditor = [](QWidget* owner, PrepConfiguration& copy, int demoMode) {
    PrepMainController controller(copy, owner, demoMode);
    const int result = controller.run();
    if (result == 1) copy.swap(controller.configuration());
    return result;
  };
}

}  // namespace pyxtar
