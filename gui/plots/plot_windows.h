#pragma once
// The sample plots window as the study opens it ("Visualize").

namespace pyxtar {

// Fills studyWindows().samplePlots (the program and window tests call it).
void installSamplePlots();

}  // namespace pyxtar
