#pragma once
// The one QApplication of a GUI test program (offscreen platform), made on first use, and the
// pictures of windows that tests keep for a person to look at.

#include "gui/framework/application.h"

#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>

namespace pyxtar::testing {

inline QApplication& testApplication() {
  static int argc = 1;
  static char name[] = "tests_gui_framework";
  static char* argv[] = {name, nullptr};
  static GuiApplication* application = new GuiApplication(argc, argv);
  return *application;
}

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

}  // namespace pyxtar::testing
