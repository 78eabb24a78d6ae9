#pragma once
// What every sampling design dialog shares: the close box runs "cancel", F1 opens the dialog's
// help page, OK and Cancel store the result word and hide the window, integer fields read as 0
// when they cannot be parsed or lie outside their bounds, and the help button shows the
// practitioner's hint of the design.
#include "gui/framework/gadgets.h"
#include "gui/framework/panel.h"

#include <string>
#include <string_view>

namespace pyxtar {

inline constexpr int kLargestCount = 2147483647;
inline constexpr const char* kWrongValuesTitle = "Error: wrong values";
// The designs' own words for a seed they refuse.
inline constexpr const char* kSeedRefusal =
    "Seed must be a value greater than 0 and less than 2,147,483,647";

// The integer of a number field: 0 when it is empty, unreadable or out of its bounds.
int readIntegerField(const Panel& panel, std::string_view name);
// Bounds 0 .. maximum for integer fields (run-time bounds such as the size of a Stein sample).
void setIntegerBounds(Panel& panel, std::string_view name, long long maximum = kLargestCount);
// The integer field holds a whole number (digits alone) above its upper bound, however long.
bool integerFieldBeyondLargest(const Panel& panel, std::string_view name);
void writeIntegerField(Panel& panel, std::string_view name, long long value);

// The hint of a design: its picture (resources/help/<picture>.png) in a help window.
struct DesignHint {
  const char* picture;
  const char* windowTitle;
  const char* heading;
  bool sizedToPicture = false;
};
void showDesignHint(QWidget* dialog, const DesignHint& hint);

template <class Generated>
class DesignDialog : public Generated {
 public:
  // helpContext < 0: F1 does nothing.
  DesignDialog(const PanelArgs& args, int helpContext) : Generated(args) {
    this->setCloseBox([this] { this->runCallback("cancel"); });
    if (helpContext >= 0) this->setHelpContext(helpContext);
  }

 protected:
  void finish(int word) {
    this->setResult(word);
    this->hide();
  }
};

}  // namespace pyxtar
