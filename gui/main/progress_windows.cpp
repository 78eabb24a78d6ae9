/*
 * Tracks the progress windows that exist and drives their two displays. Each window adds itself to
 * a shared list when it is built and removes itself when it is destroyed, so `stopProgressWindows`
 * and `progressWindowActive` only ever see live windows. The percentage window writes truncated
 * text and sets a gauge scaled by `kGaugeSteps`. The animation window loads its frames once and
 * rotates them across its icons. Both stop handlers clear `running` and hide the window, and the
 * study checks `running`.
 */
#include "gui/main/progress_windows.h"

#include "gui/framework/resources.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace pyxtar {
namespace {

// The progress windows that exist, so that the program can stop their jobs when it is asked to end.
std::vector<Panel*>& activeWindows() {
  // A function-local static is built on first use, so registering from any constructor never
  // depends on static initialisation order.
  static std::vector<Panel*> windows;
  return windows;
}

void forget(Panel* window) {
  auto& windows = activeWindows();
  // Erase-remove drops every copy of the pointer; a window that is not listed leaves the list
  // unchanged.
  windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

// The gauge counts hundredths of a percent.
constexpr int kGaugeSteps = 100;

}  // namespace

GeneratePanel::GeneratePanel(const PanelArgs& args) : PGenerate(args) {
  ui.RgPercentage->setValue(0);
  setCloseBox([] {});
  activeWindows().push_back(this);
}

GeneratePanel::~GeneratePanel() { forget(this); }

void GeneratePanel::setPercentage(float p) {
  // Every comparison with NaN is false, so the negated range test returns for NaN as well as for
  // values outside the range.
  if (!(p >= 0.0f && p <= 100.0f)) return;  // below 0, above 100 and NaN are ignored
  char text[16];
  // The cast truncates, so 99.7 shows as "99%".
  std::snprintf(text, sizeof text, "%d%%", static_cast<int>(p));
  ui.MlPercentage->setText(text);
  // 42.5 becomes 4250 gauge steps.
  ui.RgPercentage->setValue(static_cast<int>(std::lround(static_cast<double>(p) * kGaugeSteps)));
  // `repaint` paints at once, without waiting for the event loop to run.
  ui.MlPercentage->repaint();
  ui.RgPercentage->repaint();
}

double GeneratePanel::gaugeValue() const {
  // Reverses the scaling, so 4250 gives back 42.5.
  return static_cast<double>(ui.RgPercentage->value()) / kGaugeSteps;
}

void GeneratePanel::stop(QObject*) {
  running = 0;
  hide();
}

ExternalModelPanel::ExternalModelPanel(const PanelArgs& args)
    : PExternalModel(PanelArgs{args.name, args.title, QRect(0, 0, 430, 220), args.transientFor}) {
  setCloseBox([] {});
  for (int i = 0; i < kFrameCount; ++i) {
    char name[32];
    // Loads task1.png to task14.png, in order, into slots 0 to 13.
    std::snprintf(name, sizeof name, "../bitmaps/task%d.png", i + 1);
    frames_[static_cast<std::size_t>(i)] = loadPicture(name);
  }
  activeWindows().push_back(this);
}

ExternalModelPanel::~ExternalModelPanel() { forget(this); }

void ExternalModelPanel::animateTask() {
  frame = frame >= kFrameCount - 1 ? 0 : frame + 1;
  for (int k = 1; k <= kIconCount; ++k) {
    // With frame 13, icon 2 shows (13 + 1) % 14 = 0.
    int shown = (frame + k - 1) % kFrameCount;
    shown_[static_cast<std::size_t>(k - 1)] = shown;
    // An icon missing from the form is skipped, but `shown_` is still updated for it.
    if (auto* icon = gadget<QLabel>("icon" + std::to_string(k))) {
      icon->setPixmap(frames_[static_cast<std::size_t>(shown)]);
      icon->repaint();
    }
  }
}

int ExternalModelPanel::iconFrame(int icon) const {
  // An out-of-range icon gives the same -1 as an icon that has not been shown yet.
  if (icon < 1 || icon > kIconCount) return -1;
  return shown_[static_cast<std::size_t>(icon - 1)];
}

void ExternalModelPanel::stop(QObject*) {
  running = 0;
  hide();
}

void stopProgressWindows() {
  // The loop works on a copy, so a stop callback that changes the registry cannot upset the
  // iteration.
  std::vector<Panel*> windows = activeWindows();
  for (Panel* window : windows) window->runCallback("stop");
}

bool progressWindowActive() { return !activeWindows().empty(); }

}  // namespace pyxtar
