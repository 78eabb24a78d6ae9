#include "gui/framework/application.h"

#include "gui/framework/placement.h"

#include <clocale>

namespace pyxtar {

void useCNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }

void drainEvents() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

GuiApplication::GuiApplication(int& argc, char** argv) : QApplication(argc, argv) {
  useCNumericLocale();
  keepShownWindowsOnScreen();
}

}  // namespace pyxtar
