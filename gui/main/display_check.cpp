/*
 * Decides, before Qt starts, whether a window system can be reached, and replaces Qt's fatal
 * display abort meanwhile. displayAvailable reads the platform, X11 and Wayland variables. It
 * accepts platforms that need no display and a set Wayland display outright, and for a local X
 * display it connects to the server's socket. catchDisplayFailure installs a handler that turns a
 * fatal Qt message into a text on standard error and exit status 1. releaseDisplayFailure puts the
 * earlier handler back, so the two calls bracket Qt's start-up.
 */
#include "gui/main/display_check.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pyxtar {
namespace {

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Connects to a Unix socket; `abstractName` uses the Linux abstract namespace.
bool socketAnswers(const std::string& path, bool abstractName) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // For an abstract name the first byte of sun_path stays zero and the name follows it.
  std::size_t offset = abstractName ? 1 : 0;
  if (path.size() + offset >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The length counts only the name's bytes and no terminating zero, so an abstract name is
  // exactly the path's bytes.
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
  bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  ::close(fd);
  return answered;
}

// A local X display ":N" or ":N.S" (also "unix:N"): its server listens on /tmp/.X11-unix/XN.
bool localX11Answers(std::string_view display, bool& local) {
  local = false;
  // Only four characters go, so "unix:0" becomes ":0" and passes the colon test below.
  if (display.starts_with("unix:")) display.remove_prefix(4);
  if (!display.starts_with(":")) return true;  // a remote display: trusted
  display.remove_prefix(1);
  std::string number;
  // Only the leading digits form the number: ":12.0" gives "12", and the screen part is ignored.
  for (char c : display) {
    if (c < '0' || c > '9') break;
    number += c;
  }
  if (number.empty()) return false;
  local = true;
  std::string socketPath = "/tmp/.X11-unix/X" + number;
  // The abstract socket is tried first, then the file under /tmp.
  return socketAnswers(socketPath, true) || socketAnswers(socketPath, false);
}

QtMessageHandler previousHandler = nullptr;

void displayFailureHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr,
                 "Pyxtar: the display cannot be opened, so no window can be shown: %s\n"
                 "The program terminates.\n",
                 text.toLocal8Bit().constData());
    std::fflush(stderr);
    // _Exit ends the process at once, without running exit handlers or destructors.
    std::_Exit(1);
  }
  // Messages that are not fatal go on to the handler that was active before, if there was one.
  if (previousHandler != nullptr) previousHandler(type, context, text);
}

}  // namespace

DisplayEnvironment currentDisplayEnvironment() {
  return {environmentValue("QT_QPA_PLATFORM"), environmentValue("DISPLAY"),
          environmentValue("WAYLAND_DISPLAY")};
}

bool displayAvailable(const DisplayEnvironment& environment, std::string& why) {
  std::string platform = environment.qpaPlatform;
  // "xcb:option" and "wayland;xcb" lists: the first entry decides.
  platform = platform.substr(0, platform.find_first_of(":;"));
  bool windowSystem = platform.empty() || platform == "xcb" || platform.starts_with("wayland");
  if (!windowSystem) return true;  // offscreen, vnc, linuxfb and the like need no display
  // With no platform given, a set WAYLAND_DISPLAY is enough; an unset one falls through to the X11
  // checks.
  if (platform.starts_with("wayland") || (platform.empty() && !environment.waylandDisplay.empty())) {
    if (!environment.waylandDisplay.empty()) return true;
    if (platform.starts_with("wayland")) {
      why = "no Wayland display is set (WAYLAND_DISPLAY is empty)";
      return false;
    }
  }
  if (environment.x11Display.empty()) {
    why = "no display is set (DISPLAY is empty). Start Pyxtar from a desktop session, or under "
          "Xvfb (xvfb-run ./run)";
    return false;
  }
  bool local = false;
  if (!localX11Answers(environment.x11Display, local)) {
    why = "the display \"" + environment.x11Display + "\" does not answer";
    return false;
  }
  return true;
}

void catchDisplayFailure() { previousHandler = qInstallMessageHandler(displayFailureHandler); }

void releaseDisplayFailure() {
  qInstallMessageHandler(previousHandler);
  previousHandler = nullptr;
}

}  // namespace pyxtar
