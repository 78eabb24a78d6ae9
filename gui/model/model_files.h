#pragma once
// What the model windows share about files: the remembered model and model output directories as
// the file browsers use them, and the filters of internal model files.

#include "gui/framework/dialogs.h"

#include <vector>

namespace pyxtar {

const StageDirectory& modelStage();
const StageDirectory& modelOutputStage();
// "*.imd (internal model)" then "*.* (all files)".
const std::vector<FileFilter>& internalModelFilters();

}  // namespace pyxtar
