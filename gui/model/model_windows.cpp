/*
 * Puts the model selection and link factors runners into the study's window table, where the study
 * opens them.
 */
#include "gui/model/model_windows.h"

#include "gui/main/gui_study_ui.h"
#include "gui/model/link_factors.h"
#include "gui/model/model_selection.h"

namespace pyxtar {

void installModelWindows() {
  studyWindows().modelSelection = runModelSelection;
  studyWindows().linkFactors = runLinkFactors;
}

}  // namespace pyxtar
