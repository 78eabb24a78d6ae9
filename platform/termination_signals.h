#pragma once
// Ending the program on SIGTERM, SIGINT and SIGHUP. The handler does nothing but count the signal
// and wake the watchdog thread (a semaphore: no descriptor is needed); the watchdog hands the
// signals to the event loop through `notify`, and the event loop ends the program its own way (a
// running job stopped, the study written), first calling terminationAnswered().
// A main thread that is blocked (a read that never returns) never answers; the watchdog then
// ends the program once `grace` has passed without an answer: it removes the temporary
// directories and lets the signal's default action end the process.
//
// Process-wide; uninstallTerminationSignals() puts the default actions back (for tests).

#include <chrono>
#include <functional>
#include <string>

namespace pyxtar {

// Installs the handlers and starts the watchdog. `notify` runs on the watchdog's thread (never
// inside a signal handler) whenever signals came that the event loop has not answered yet; it
// hands them to the event loop (a queued call, for example). Returns 1; 0 when the watchdog cannot
// be started, with the reason in `error`: the handlers are then installed all the same and only
// count the signals, which the event loop has to look for itself (terminationSignalsReceived).
// Installing again only changes `notify` and `grace`.
int installTerminationSignals(std::function<void()> notify, std::chrono::milliseconds grace,
                              std::string* error = nullptr);

// The termination signals received since the process started.
long long terminationSignalsReceived();

// Called by the event loop when it takes up the signals received so far.
void terminationAnswered();

// The program is ending by itself: the watchdog ends at once, whatever it was waiting for, and a
// termination signal that comes from now on is ignored, so that the ending goes on and ends
// normally.
void ignoreTerminationSignals();

// The default actions come back and the watchdog ends.
void uninstallTerminationSignals();

// A write past the file-size limit (ulimit -f, as shared machines and batch systems set it) fails
// with EFBIG ("File too large") instead of ending the program on SIGXFSZ: every writer then reports
// it as the failed write it is, and the study stays open. Called once at start-up; programs the
// program starts get the default action back.
void failWritesPastTheFileSizeLimit();

}  // namespace pyxtar
