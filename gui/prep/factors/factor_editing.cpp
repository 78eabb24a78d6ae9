/*
 * Connects the factor windows to the factor editors and to the correlation window, and copies a
 * confirmed correlation back into the FactorList. defaultCorrelationWindow runs a
 * CorrelationController. On result 1 it hands accept a CorrelationResult whose nodes, positionOf
 * and value all refer to that controller. installCorrelation then either rebuilds the list's
 * dependence tree from those node copies or copies the Iman-Conover matrix. It records the method
 * in every case.
 */
#include "gui/prep/factors/factor_editing.h"

#include "gui/prep/correlation/correlation_controller.h"
#include "prep/factor_list.h"

namespace pyxtar {

FactorControllerFactory defaultFactorControllerFactory() {
  return [](int typeId, const FactorControllerArgs& args) {
    return createFactorController(typeId, args);
  };
}

void installCorrelation(FactorList& list, const CorrelationResult& result) {
  const int n = list.size();
  if (result.method == kDependenceTree) {
    auto position = [&](const CorrelationNode* copy) {
      // A copy maps to a list position only when positionOf exists and gives 0..n-1; with n 5, a
      // position of 7 gives -1.
      if (copy == nullptr || !result.positionOf) return -1;
      const int k = result.positionOf(copy);
      return k >= 0 && k < n ? k : -1;
    };
    // Every node is unlinked and zeroed first, so a node without a copy ends up as a root with
    // value 0.
    for (int k = 0; k < n; ++k) {
      CorrelationNode* node = list.getNode(k);
      node->parent = nullptr;
      node->children.clear();
      node->value = 0.0;
    }
    auto copyAt = [&](int k) -> const CorrelationNode* {
      return k < static_cast<int>(result.nodes.size()) ? result.nodes[static_cast<std::size_t>(k)]
                                                       : nullptr;
    };
    for (int k = 0; k < n; ++k) {
      const CorrelationNode* copy = copyAt(k);
      if (copy == nullptr) continue;
      CorrelationNode* node = list.getNode(k);
      node->value = copy->value;
      node->stochastic = copy->stochastic;
      const int parent = position(copy->parent);
      // A parent outside the list, or the node itself, leaves the node a root, and a root's value
      // is forced to 0.
      if (parent >= 0 && parent != k)
        node->parent = list.getNode(parent);
      else
        node->value = 0.0;
    }
    // Children in the order of the copies; every linked node is listed exactly once among its
    // parent's children, also when the copies were not consistent.
    auto listChild = [](CorrelationNode* parent, CorrelationNode* child) {
      for (const CorrelationNode* existing : parent->children)
        if (existing == child) return;
      parent->children.push_back(child);
    };
    // A child is listed under a node only if its own parent link already points there, so the
    // children lists agree with the parent links.
    for (int k = 0; k < n; ++k) {
      CorrelationNode* node = list.getNode(k);
      if (const CorrelationNode* copy = copyAt(k))
        for (const CorrelationNode* child : copy->children) {
          const int c = position(child);
          if (c >= 0 && list.getNode(c)->parent == node) listChild(node, list.getNode(c));
        }
    }
    // Linked nodes that the copies did not list as children are appended after the listed ones.
    for (int k = 0; k < n; ++k) {
      CorrelationNode* node = list.getNode(k);
      if (node->parent != nullptr) listChild(node->parent, node);
    }
    list.clearGenerationOrder();
  } else if (result.method == kImanConover && result.value) {
    const int m = list.getFactorCount();
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j) list.setCorrelation(i, j, result.value(i, j));
  }
  list.setCorrelationMethod(result.method);
}

CorrelationWindow defaultCorrelationWindow() {
  return [](FactorList& list, QWidget* parent,
            const std::function<void(const CorrelationResult&)>& accept) {
    CorrelationController controller(&list, parent);
    const int result = controller.run();
    if (result == 1) {
      CorrelationResult confirmed;
      confirmed.method = controller.getMethod();
      for (int k = 0; k < list.size(); ++k) confirmed.nodes.push_back(controller.getNode(k));
      // Both callbacks capture the local controller by reference, so they are valid only during
      // the call to accept.
      confirmed.positionOf = [&controller](const CorrelationNode* node) {
        return controller.nodePosition(node);
      };
      confirmed.value = [&controller](int i, int j) {
        return static_cast<double>(controller.getValue(i, j));
      };
      accept(confirmed);
    }
    // The controller's result code is returned unchanged, including when accept was not called.
    return result;
  };
}

}  // namespace pyxtar
