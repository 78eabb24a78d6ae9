#pragma once
// The pre-processor as the study opens it ("Configure").

namespace pyxtar {

// Fills studyWindows().prepEditor (the program and window tests call it).
void installPrepWindows();

}  // namespace pyxtar
