#pragma once
// The one QApplication of a GUI test program (offscreen platform), made on first use.

#include "gui/framework/application.h"

#include <QApplication>

namespace pyxtar::testing {

inline QApplication& testApplication() {
  static int argc = 1;
  static char name[] = "tests_gui_framework";
  static char* argv[] = {name, nullptr};
  static GuiApplication* application = new GuiApplication(argc, argv);
  return *application;
}

}  // namespace pyxtar::testing
