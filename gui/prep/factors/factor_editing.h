#pragma once
// How the pre-processor windows reach the factor editors and the correlation window: through
// replaceable functions, so that a window test can put stand-ins in their place.

#include "gui/prep/factor_editors/factor_controller.h"

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace pyxtar {

struct CorrelationNode;
class FactorList;

// Makes the editor of a type id 0-11; null for a factor that has no editor (a placeholder of an
// imported sample).
using FactorControllerFactory =
    std::function<std::unique_ptr<FactorController>(int typeId, const FactorControllerArgs& args)>;
// The program's editors (createFactorController).
FactorControllerFactory defaultFactorControllerFactory();

// What the correlation window hands back when the user confirms it: the method it ended with,
// its copy of the node at each list position (linked among the copies), the list position of a
// copy, and the matrix element over stochastic indices.
struct CorrelationResult {
  int method = 2;
  std::vector<const CorrelationNode*> nodes;
  std::function<int(const CorrelationNode*)> positionOf;
  std::function<double(int, int)> value;
};

// Installs a confirmed correlation in the list: the dependence tree (method 0) rewires the list's
// own nodes after the copies by position (values, stochastic flags, parents and children); the
// rank correlation (1) takes every matrix element; none (2) and the Stein sample (3) change
// nothing but the method. The list's correlation method becomes the result's.
void installCorrelation(FactorList& list, const CorrelationResult& result);

// Runs the correlation window on the list, with `parent` as its owner; on OK hands the result to
// `accept` (before the window's copies go). Returns the window's result (1 OK, 0 cancel).
using CorrelationWindow = std::function<int(
    FactorList& list, QWidget* parent, const std::function<void(const CorrelationResult&)>& accept)>;
// The program's correlation window (CorrelationController).
CorrelationWindow defaultCorrelationWindow();

}  // namespace pyxtar
