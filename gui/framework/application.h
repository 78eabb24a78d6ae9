#pragma once
// The application object of the windows. Qt may set the C library's numeric locale from the
// environment when the application is built; the program's files always use the C locale, so the
// application puts LC_NUMERIC back to "C" at once.

#include <QApplication>

namespace pyxtar {

// Sets LC_NUMERIC to "C". Call after any QApplication is constructed.
void useCNumericLocale();

// Lets the windows process every pending event (used between the steps of a long job that runs on
// the GUI thread).
void drainEvents();

// Delivers every event made until now, so that none is handled later than the state of the windows
// it was made in: the window system first hands over what it holds for the program (one round trip
// to it, which brings the clicks and keys made while the GUI thread was held up by a long step),
// then everything that waits is delivered, until nothing does. Input on a greyed gadget is dropped
// by the gadget as it arrives.
void deliverPendingEvents();

// The program's end, once asked for (a termination signal, or the main window closed while a job
// runs): every event loop is told to end, so that the boxes and modal windows open now return as
// cancelled, and the boxes and file browsers asked for from then on answer as cancelled without
// showing. A running job stops at its next step. Process-wide; resetEnding() forgets it (for
// tests).
void requestEnding();
// The same asked for from the main window during a job (its close box, where no modal window can
// be open): the job and the boxes answer as above, the event loops run on until the job returned.
void requestEndingAfterJob();
bool endingRequested();
void resetEnding();

class GuiApplication : public QApplication {
  Q_OBJECT
 public:
  GuiApplication(int& argc, char** argv);

  // Memory that runs out in an event handler that is no command of a window (the commands have
  // their own boundary, see commands.h) ends there: the event counts as not handled, a box says
  // that memory ran out once the handler has returned, and the program goes on. Nothing of it
  // unwinds through an event loop.
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace pyxtar
