/*
 * Function-local statics, built on first call, give every model window the same StageDirectory
 * objects, whose get and set lambdas forward to the remembered model and model output directories,
 * and the same list of internal model filters.
 */
#include "gui/model/model_files.h"

#include "platform/remembered_dirs.h"

namespace pyxtar {

const StageDirectory& modelStage() {
  static const StageDirectory stage{[] { return modelDirectory(); },
                                    [](const std::string& dir) { setModelDirectory(dir); }};
  return stage;
}

const StageDirectory& modelOutputStage() {
  static const StageDirectory stage{[] { return modelOutputDirectory(); },
                                    [](const std::string& dir) { setModelOutputDirectory(dir); }};
  return stage;
}

const std::vector<FileFilter>& internalModelFilters() {
  static const std::vector<FileFilter> filters = {{"*.imd", "*.imd (internal model)"},
                                                  {"*.*", "*.* (all files)"}};
  return filters;
}

}  // namespace pyxtar
