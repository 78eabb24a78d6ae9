#pragma once
// The remembered post-processor directory as the file browsers of the uncertainty windows use it.

#include "gui/framework/dialogs.h"
#include "platform/remembered_dirs.h"

namespace pyxtar {

inline const StageDirectory& uaStage() {
  static const StageDirectory stage{[] { return spopDirectory(); },
                                    [](const std::string& dir) { setSpopDirectory(dir); }};
  return stage;
}

}  // namespace pyxtar
