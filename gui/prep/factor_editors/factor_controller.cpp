/*
 * Defines createFactorController, which the default factory in factor_editing.cpp calls.
 */
#include "gui/prep/factor_editors/factor_controller.h"

namespace pyxtar {

std::unique_ptr<FactorController> createFactorController(int, const FactorControllerArgs&) { return nullptr; }

}  // namespace pyxtar
