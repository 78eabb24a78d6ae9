#pragma once
// The one QApplication of a GUI test program (offscreen platform), made on first use, the
// pictures of windows that tests keep for a person to look at, a guard against steps that never
// return, and what the user sees of a tooltip.

#include "gui/framework/application.h"

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QString>
#include <QToolTip>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace pyxtar::testing {

inline QApplication& testApplication() {
  static int argc = 1;
  static char name[] = "tests_gui_framework";
  static char* argv[] = {name, nullptr};
  static GuiApplication* application = new GuiApplication(argc, argv);
  return *application;
}

// Ends the test program when a step never returns, so that a regression fails the run instead of
// hanging it. The limit is far beyond what any of these steps needs.
class HangGuard {
 public:
  explicit HangGuard(const char* what) : what_(what), thread_([this] { watch(); }) {}
  ~HangGuard() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  void watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!wake_.wait_for(lock, std::chrono::minutes(2), [this] { return done_; })) {
      std::fprintf(stderr, "%s never returned (a read that blocks for good?)\n", what_);
      std::_Exit(1);
    }
  }
  const char* what_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

// Tests write only inside their own temporary folders. Pictures for a person to look at are kept
// only when PYXTAR_GRAB_DIR names a folder: in its subfolder `group` (made when missing).
// That folder, or "" when no pictures are asked for.
inline QString grabFolder(const QString& group) {
  const QString root = qEnvironmentVariable("PYXTAR_GRAB_DIR");
  if (root.isEmpty()) return {};
  const QString folder = group.isEmpty() ? root : root + "/" + group;
  QDir().mkpath(folder);
  return folder;
}

// Keeps a picture of `window` as <group>/<name>.png when pictures are asked for; whether it did.
inline bool saveGrab(QWidget& window, const QString& group, const QString& name) {
  const QString folder = grabFolder(group);
  return !folder.isEmpty() && window.grab().save(folder + "/" + name + ".png");
}

// Where a test writes a picture it looks at itself (a page rendered from a dump): among the kept
// pictures when they are asked for, else in the test's own temporary folder `scratch`.
inline QString picturePath(const QString& group, const QString& scratch, const QString& file) {
  const QString folder = grabFolder(group);
  return (folder.isEmpty() ? scratch : folder) + "/" + file;
}

// The tooltip the user sees when the pointer rests on `widget`; "" when none.
inline QString restingTooltip(QWidget* widget) {
  QToolTip::hideText();
  const QPoint inside = widget->rect().center();
  QHelpEvent help(QEvent::ToolTip, inside, widget->mapToGlobal(inside));
  QApplication::sendEvent(widget, &help);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace pyxtar::testing
