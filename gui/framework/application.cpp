#include "gui/framework/application.h"

#include <clocale>

namespace pyxtar {

void useCNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }

void drainEvents() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

GuiApplication::GuiApplication(int& argc, char** argv) : QApplication(argc, argv) {
  useCNumericLocale();
}

}  // namespace pyxtar
