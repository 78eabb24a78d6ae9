#pragma once
// The post-processor as the study opens it ("Analyse"), and the windows it opens in turn.

namespace pyxtar {

// Fills studyWindows().postProcessor and the post-processor's own window slots, one block per
// family of windows (the program and window tests call it).
void installSpopWindows();

}  // namespace pyxtar
