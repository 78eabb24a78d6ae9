#pragma once
// The component choice of the sensitivity result windows: which outputs (page 0) and which
// factors or result entries (page 1) a window shows, in display order. The controller builds both
// pages, a chooser window lets the user move items between the lists, and the controller rebuilds
// its shown lists from the indexes left in the selected lists, in their order.

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace pyxtar {

struct ComponentItem {
  std::string label;
  int index = -1;  // the output or entry the item stands for
  bool operator==(const ComponentItem&) const = default;
};

struct ComponentPage {
  std::vector<ComponentItem> selected;
  std::vector<ComponentItem> available;
};

struct ComponentChoice {
  ComponentPage outputs;  // page 0
  ComponentPage factors;  // page 1
};

// The chooser window: edits the choice in place; 1 OK, 0 cancel. The dialog of the component
// selection installs itself here; while none is installed the chooser writes one message line and
// answers 0.
using ComponentChooser = std::function<int(QWidget* owner, ComponentChoice& choice)>;
ComponentChooser& componentChooser();
// Runs the installed chooser (or the placeholder above).
int chooseComponents(QWidget* owner, ComponentChoice& choice);

}  // namespace pyxtar
