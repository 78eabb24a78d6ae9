#pragma once
// The output plot windows of gui/plots on the post-processor's output plot controllers.

namespace pyxtar {

// Fills spopWindows().outputPlots, outputCobwebs and outputScatter.
void installOutputPlotWindows();

}  // namespace pyxtar
