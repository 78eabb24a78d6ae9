#pragma once
// Ending the program on SIGTERM, SIGINT and SIGHUP. The handler does nothing but wake the program:
// one byte goes to `notifyFd`, a socket the event loop watches, and the event loop ends the program
// its own way (a running job stopped, the study written), first calling terminationAnswered().
// A main thread that is blocked (a read that never returns) never answers; a watchdog thread then
// ends the program once `grace` has passed without an answer: it removes the temporary
// directories and lets the signal's default action end the process.
//
// Process-wide; uninstallTerminationSignals() puts the default actions back (for tests).

#include <chrono>

namespace pyxtar {

// Installs the handlers and starts the watchdog. Returns 0 (with nothing installed) when the
// watchdog cannot be started, 1 otherwise. Installing again only changes `notifyFd` and `grace`.
int installTerminationSignals(int notifyFd, std::chrono::milliseconds grace);

// Called by the event loop when it takes up the signals received so far.
void terminationAnswered();

// The default actions come back and the watchdog ends.
void uninstallTerminationSignals();

}  // namespace pyxtar
