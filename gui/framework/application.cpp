#include "gui/framework/application.h"

#include "gui/framework/commands.h"
#include "gui/framework/placement.h"
#include "platform/termination_signals.h"

#include <clocale>

namespace pyxtar {

namespace {
bool ending = false;
}  // namespace

void useCNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }

void drainEvents() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void deliverPendingEvents() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
  QGuiApplication::sync();
  // Events that bring others (a key that opens a menu, a menu that then takes the next key) are
  // followed to the end; the bound only keeps a window that redraws without end from holding the
  // caller here.
  constexpr int kLongestDelivery = 2000;  // milliseconds
  QCoreApplication::processEvents(QEventLoop::AllEvents, kLongestDelivery);
}

void requestEnding() {
  ending = true;
  if (QCoreApplication::instance() != nullptr) QCoreApplication::exit(0);
}

void requestEndingAfterJob() { ending = true; }

bool endingRequested() { return ending; }

void resetEnding() { ending = false; }

GuiApplication::GuiApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // A file-size limit fails a save (or the sample's temporary files) with its message: it never
  // ends the program with the study unsaved.
  failWritesPastTheFileSizeLimit();
  useCNumericLocale();
  keepShownWindowsOnScreen();
}

bool GuiApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  if (ranOutOfMemory([&] { handled = QApplication::notify(receiver, event); })) {
    reportOutOfMemoryLater();
    return false;
  }
  return handled;
}

}  // namespace pyxtar
