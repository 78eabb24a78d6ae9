#pragma once
// The model windows as the study opens them: model selection and the link factors window.

namespace pyxtar {

// Fills studyWindows().modelSelection and .linkFactors (the program and window tests call it).
void installModelWindows();

}  // namespace pyxtar
