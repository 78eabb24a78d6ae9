#pragma once
// Whether the windows can be shown at all, checked before the application object is made: Qt ends
// the process with an abort when its display connection fails, so the program looks first and
// says clearly what is missing.

#include <string>

namespace pyxtar {

// The environment of a display check (the process environment by default).
struct DisplayEnvironment {
  std::string qpaPlatform;     // QT_QPA_PLATFORM
  std::string x11Display;      // DISPLAY
  std::string waylandDisplay;  // WAYLAND_DISPLAY
};
DisplayEnvironment currentDisplayEnvironment();

// True when a display is there. Otherwise `why` tells the user what is missing. A local X display
// (":0", "unix:0") must answer on its socket; a remote one is trusted.
bool displayAvailable(const DisplayEnvironment& environment, std::string& why);

// From now until the application object is built, a fatal error of the window system ends the
// process with `why` on standard error and status 1 instead of an abort.
void catchDisplayFailure();
void releaseDisplayFailure();

}  // namespace pyxtar
