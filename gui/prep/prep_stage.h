#pragma once
// The remembered pre-processor directory as the pre-processor's file browsers use it.

#include "gui/framework/dialogs.h"
#include "platform/remembered_dirs.h"

namespace pyxtar {

inline const StageDirectory& prepStage() {
  static const StageDirectory stage{[] { return prepDirectory(); },
                                    [](const std::string& dir) { setPrepDirectory(dir); }};
  return stage;
}

}  // namespace pyxtar
