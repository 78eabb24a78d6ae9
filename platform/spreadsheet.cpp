#include "platform/spreadsheet.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <glob.h>
#include <iterator>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/number_format.h"
#include "platform/plain_files.h"
#include "platform/process.h"

namespace pyxtar {

extern const char* const kSpreadsheetBridgeScript;

namespace {

using Clock = std::chrono::steady_clock;

// Waits follow what the processes report (an answer, an end), never a guess of how long a start
// takes on a busy machine: the event pump is the way to give up. Only an instance of someone
// else's, which we cannot watch, is given a bounded time to answer.
constexpr int kPumpMs = 50;
constexpr int kAttachSeconds = 90;
// Ending has a limit of its own (it runs from destructors, also without a pump): an instance that
// stops answering, or agrees to end and never does, is stopped after this long.
constexpr int kShutdownSeconds = 120;
// An instance whose connection ended without announcing its end (a crash) is seen to end within
// moments; one that does not end in this time no longer answers, and is stopped.
constexpr int kLostSeconds = 10;

constexpr const char* kCalcRestarted =
    "LibreOffice Calc restarted itself while it showed the workbook (as it does after some changes "
    "of its options), and the restarted Calc does not show it";

std::string escapeField(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::vector<std::string> splitReply(const std::string& line) {
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      char d = line[++i];
      fields.back() += d == 't' ? '\t' : d == 'n' ? '\n' : d == 'r' ? '\r' : d;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

bool isExecutable(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

std::string searchPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string all = path;
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string dir = all.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + name;
      if (isExecutable(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

std::vector<std::string> globPaths(const char* pattern) {
  std::vector<std::string> out;
  glob_t g{};
  if (::glob(pattern, 0, nullptr, &g) == 0) {
    for (std::size_t i = 0; i < g.gl_pathc; ++i) out.emplace_back(g.gl_pathv[i]);
  }
  ::globfree(&g);
  return out;
}

// A file URL for a local path (absolute), with every byte outside the unreserved set encoded.
std::string fileUrl(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
        c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

// Settings of the private profile: no first-start dialogs and tips, and no question whether to
// keep the Excel format when the user saves an .xlsx.
const char* kProfileSettings =
    "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"ShowTipOfTheDay\" "
    "oor:op=\"fuse\"><value>false</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" "
    "oor:op=\"fuse\"><value>false</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Save/Document\"><prop "
    "oor:name=\"WarnAlienFormat\" oor:op=\"fuse\"><value>false</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Recovery/AutoSave\"><prop oor:name=\"Enabled\" "
    "oor:op=\"fuse\"><value>false</value></prop></item>\n";

// A shown instance recomputes every workbook it loads (Calc's "Recalculation on File Load":
// always), also one it loads again through File > Reload: what the person sees and saves is then
// what Calc computes, never the values the file kept of an earlier computation (an .xlsx keeps 15
// significant digits), nor results computed from such kept values.
const char* kShownProfileSettings =
    "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop "
    "oor:name=\"OOXMLRecalcMode\" oor:op=\"fuse\"><value>0</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop "
    "oor:name=\"ODFRecalcMode\" oor:op=\"fuse\"><value>0</value></prop></item>\n";

std::string profileSettings(SpreadsheetOffice::Mode mode) {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
             "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n") +
         kProfileSettings + (mode == SpreadsheetOffice::Mode::Visible ? kShownProfileSettings : "") +
         "</oor:items>\n";
}

// The program started in place of the located LibreOffice (tests).
std::string& officeProgramOverride() {
  static std::string path;
  return path;
}

std::string cellKind(SpreadsheetCell::Kind kind) {
  switch (kind) {
    case SpreadsheetCell::Number: return "N";
    case SpreadsheetCell::Text: return "T";
    default: return "E";
  }
}

}  // namespace

struct SpreadsheetOffice::Impl {
  std::string dir;  // private directory: profile, bridge script, socket
  bool ownOffice = false;
  Mode mode = Mode::Hidden;
  ChildProcess office;
  ChildProcess bridge;
  int listenFd = -1;
  int fd = -1;
  std::string buffer;  // bytes read beyond the last reply line
  bool busy = false;
  std::string officeEnd;  // how our own instance ended, when a request found it gone
  std::vector<std::string> edited;  // workbooks our instance opened for editing (absolute paths)

  ~Impl() { closeFds(); }
  void closeFds() {
    if (fd >= 0) ::close(fd);
    if (listenFd >= 0) ::close(listenFd);
    fd = listenFd = -1;
  }
};

int SpreadsheetOffice::locate(std::string& office, std::string& python, std::string& reason) {
  return locate(office, python, reason, nullptr);
}

int SpreadsheetOffice::locate(std::string& office, std::string& python, std::string& reason,
                              const std::function<bool()>& pump) {
  // The answer does not change while we run; look once.
  static int found = -1;
  static std::string foundOffice, foundPython, foundReason;
  if (found < 0) {
    std::vector<std::string> offices = {"/usr/lib/libreoffice/program/soffice"};
    for (const auto& p : globPaths("/opt/libreoffice*/program/soffice")) offices.push_back(p);
    for (const char* name : {"soffice", "libreoffice"}) {
      std::string p = searchPath(name);
      if (!p.empty()) offices.push_back(p);
    }
    for (const auto& p : offices) {
      if (isExecutable(p)) {
        foundOffice = p;
        break;
      }
    }
    std::vector<std::string> pythons;
    if (!foundOffice.empty()) {
      std::error_code ec;
      auto real = std::filesystem::canonical(foundOffice, ec);
      if (!ec) pythons.push_back((real.parent_path() / "python").string());  // bundled Python
    }
    pythons.push_back("/usr/bin/python3");
    pythons.push_back("/usr/local/bin/python3");
    if (std::string p = searchPath("python3"); !p.empty()) pythons.push_back(p);
    for (const auto& p : pythons) {
      if (!isExecutable(p)) continue;
      // An interpreter may take its time, or hang: the wait pumps events and can be stopped.
      ChildProcess probe;
      if (!probe.start({p, "-c", "import uno"}, "")) continue;
      bool stopped = false;
      const ChildProcess::State state = probe.waitPumping([&pump, &stopped] {
        stopped = pump && !pump();
        return !stopped;
      }, kPumpMs);
      if (stopped) {
        foundOffice.clear();
        reason = "Stopped while looking for a Python with the LibreOffice UNO module";
        return 0;
      }
      if (state == ChildProcess::State::Exited && probe.exitCode() == 0) {
        foundPython = p;
        break;
      }
    }
    if (foundOffice.empty()) {
      foundReason = "LibreOffice is not installed (no soffice program found)";
    } else if (foundPython.empty()) {
      foundReason = "no Python with the LibreOffice UNO module (python3-uno) is installed";
    }
    found = foundReason.empty() ? 1 : 0;
  }
  office = foundOffice;
  python = foundPython;
  reason = foundReason;
  return found;
}

SpreadsheetOffice::SpreadsheetOffice() : impl_(std::make_unique<Impl>()) {}

SpreadsheetOffice::~SpreadsheetOffice() { shutdown(); }

int SpreadsheetOffice::fail(std::string text) {
  errorText_ = std::move(text);
  return 0;
}

bool SpreadsheetOffice::isRunning() const { return impl_->fd >= 0; }

std::string spreadsheetColumnName(int column) {
  std::string name;
  for (int c = column; c > 0; c = (c - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
  return name;
}

std::string spreadsheetCellName(int row, int column) {
  return spreadsheetColumnName(column) + std::to_string(row);
}

void SpreadsheetOffice::setOfficeProgram(const std::string& path) { officeProgramOverride() = path; }

void SpreadsheetOffice::notice(const std::string& text) {
  if (notice_) {
    notice_(text);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
  }
}

int SpreadsheetOffice::start(Mode mode) {
  std::string endedAtStart;
  if (launch(mode, true, {}, &endedAtStart)) return 1;
  if (endedAtStart.empty()) return 0;
  // Under load LibreOffice sometimes aborts while it starts; a second start in a new profile (the
  // first one may be half made) usually goes through.
  notice("LibreOffice Calc ended at its start before it answered (" + endedAtStart +
         "): it is started once more with a fresh profile");
  if (launch(mode, true, {}, &endedAtStart)) return 1;
  if (!endedAtStart.empty()) {
    return fail("LibreOffice Calc ended at its start before it answered (" + endedAtStart +
                "), also when started a second time with a fresh profile");
  }
  return 0;
}

int SpreadsheetOffice::attach(const std::string& connectName) {
  if (connectName.empty() || connectName.find_first_of(",;\t\n\r ") != std::string::npos) {
    return fail("Not a LibreOffice connection name: " + connectName);
  }
  return launch(Mode::Hidden, false, connectName, nullptr);
}

int SpreadsheetOffice::launch(Mode mode, bool ownOffice, const std::string& connectName,
                              std::string* endedAtStart) {
  if (endedAtStart) endedAtStart->clear();
  if (impl_->fd >= 0 || impl_->bridge.state() == ChildProcess::State::Running) {
    return fail("LibreOffice is already running for this object");
  }
  std::string officePath, python, reason;
  if (!locate(officePath, python, reason, pump_)) return fail(reason);
  if (!officeProgramOverride().empty()) officePath = officeProgramOverride();
  if (ownOffice && mode == Mode::Visible && !std::getenv("DISPLAY") &&
      !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SAL_USE_VCLPLUGIN")) {
    return fail("There is no display to show LibreOffice Calc on");
  }

  // The private directory: under the temporary directory, unless its path is too long for a
  // socket address.
  std::error_code ec;
  std::string base = std::filesystem::temp_directory_path(ec).string();
  if (ec || base.empty() || base.size() > 60) base = "/tmp";
  std::string tmpl = base + "/pyxtar-calc-XXXXXX";
  if (!::mkdtemp(tmpl.data())) {
    return fail(std::string("A private directory for LibreOffice cannot be made: ") +
                std::strerror(errno));
  }
  Impl& im = *impl_;
  im.dir = tmpl;
  im.ownOffice = ownOffice;
  im.mode = mode;
  im.buffer.clear();
  im.officeEnd.clear();
  auto abandon = [this](std::string text) {
    shutdown();
    return fail(std::move(text));
  };

  const std::string script = im.dir + "/bridge.py";
  if (!writeFile(script, kSpreadsheetBridgeScript)) {
    return abandon("The LibreOffice bridge cannot be written to " + im.dir);
  }
  const std::string socketPath = im.dir + "/bridge.sock";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof(addr.sun_path)) return abandon("Socket path too long: " + socketPath);
  std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
  im.listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (im.listenFd < 0 || ::bind(im.listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(im.listenFd, 1) != 0) {
    return abandon(std::string("The LibreOffice bridge socket cannot be made: ") + std::strerror(errno));
  }

  if (ownOffice) {
    std::string suffix = im.dir.substr(im.dir.size() - 6);
    connectName_ = "pyxtar_calc_" + std::to_string(::getpid()) + "_" + suffix;
    const std::string profile = im.dir + "/profile";
    std::filesystem::create_directories(profile + "/user", ec);
    if (ec || !writeFile(profile + "/user/registrymodifications.xcu", profileSettings(mode))) {
      return abandon("The private LibreOffice profile cannot be made in " + im.dir);
    }
    std::vector<std::string> argv = {officePath,
                                     "-env:UserInstallation=" + fileUrl(profile),
                                     "--accept=pipe,name=" + connectName_ + ";urp;StarOffice.ComponentContext",
                                     "--norestore", "--nologo", "--nodefault", "--nolockcheck"};
    if (mode == Mode::Hidden) {
      argv.push_back("--headless");
      argv.push_back("--invisible");
    }
    if (!im.office.start(argv, im.dir)) {
      return abandon("LibreOffice cannot be started (" + officePath + "): " + im.office.errorText());
    }
  } else {
    connectName_ = connectName;
  }

  const std::string officePid = ownOffice ? std::to_string(im.office.pid()) : "0";
  if (!im.bridge.start({python, script, socketPath, connectName_, officePid, im.dir}, im.dir)) {
    return abandon("The LibreOffice bridge cannot be started (" + python + "): " + im.bridge.errorText());
  }

  // The bridge connects to our socket first (however long its start takes; it is watched).
  while (im.fd < 0) {
    pollfd p{im.listenFd, POLLIN, 0};
    int r = ::poll(&p, 1, kPumpMs);
    if (r > 0) {
      im.fd = ::accept4(im.listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (im.fd >= 0) break;
    }
    if (im.bridge.poll() != ChildProcess::State::Running) {
      return abandon("The LibreOffice bridge ended at start (" + im.bridge.describeEnd() + ")");
    }
    if (pump_ && !pump_()) return abandon("Stopped while LibreOffice was starting");
  }
  ::close(im.listenFd);
  im.listenFd = -1;
  ::unlink(socketPath.c_str());

  std::vector<std::string> reply;
  // Our own instance is watched while it starts (its end fails the request); 0: no time limit.
  const int connectSeconds = ownOffice ? 0 : kAttachSeconds;
  if (!request({"hello"}, reply) || !request({"connect", std::to_string(connectSeconds)}, reply)) {
    if (endedAtStart && ownOffice) *endedAtStart = im.officeEnd;
    return abandon(errorText_);
  }
  return 1;
}

int SpreadsheetOffice::request(const std::vector<std::string>& fields) {
  std::vector<std::string> reply;
  return request(fields, reply);
}

// Sends one request (or, for "hello", only reads the bridge's greeting) and waits for its reply,
// watching the bridge and the instance and pumping events meanwhile.
int SpreadsheetOffice::drop(std::string text) {
  impl_->closeFds();
  impl_->buffer.clear();
  return fail(std::move(text));
}

int SpreadsheetOffice::request(const std::vector<std::string>& fields, std::vector<std::string>& reply) {
  Impl& im = *impl_;
  reply.clear();
  if (im.fd < 0) return fail("LibreOffice is not running");
  if (im.busy) return fail("LibreOffice is busy with another request");
  struct Busy {
    bool& flag;
    explicit Busy(bool& f) : flag(f) { flag = true; }
    ~Busy() { flag = false; }
  } busy(im.busy);

  if (fields.empty() || fields[0] != "hello") {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) line += '\t';
      line += escapeField(fields[i]);
    }
    line += '\n';
    std::size_t sent = 0;
    while (sent < line.size()) {
      ssize_t n = ::send(im.fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return drop("Lost connection to the LibreOffice bridge");
      sent += static_cast<std::size_t>(n);
    }
  }

  std::size_t scanned = 0;  // the buffer holds no line end before this
  while (true) {
    std::size_t eol = im.buffer.find('\n', scanned);
    scanned = im.buffer.size();
    if (eol != std::string::npos) {
      std::string line = im.buffer.substr(0, eol);
      im.buffer.erase(0, eol + 1);
      std::vector<std::string> parts = splitReply(line);
      if (parts[0] == "ok") {
        reply.assign(parts.begin() + 1, parts.end());
        return 1;
      }
      return fail(parts.size() > 1 ? parts[1] : "LibreOffice request failed");
    }
    pollfd p{im.fd, POLLIN, 0};
    int r = ::poll(&p, 1, kPumpMs);
    if (r > 0) {
      char chunk[65536];
      ssize_t n = ::recv(im.fd, chunk, sizeof(chunk), 0);
      if (n > 0) {
        im.buffer.append(chunk, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      im.bridge.wait(2000);
      return drop("The LibreOffice bridge ended (" + im.bridge.describeEnd() + ")");
    }
    if (im.ownOffice && !withoutOffice_ && im.office.poll() != ChildProcess::State::Running) {
      im.officeEnd = im.office.describeEnd();
      return drop("LibreOffice ended unexpectedly (" + im.office.describeEnd() + ")");
    }
    if (im.bridge.poll() != ChildProcess::State::Running) {
      return drop("The LibreOffice bridge ended (" + im.bridge.describeEnd() + ")");
    }
    if (pump_ && !pump_()) return drop("Stopped while waiting for LibreOffice");
  }
}

int SpreadsheetOffice::shutdown() {
  Impl& im = *impl_;
  int clean = 1;
  // Without a connection nobody can ask the instance to end: it is stopped at once. Asked, it
  // says whether it agreed to end; it is then left to end by itself, else it is stopped. The
  // waits keep the events coming through the pump; a stop answer, or the time limit, stops the
  // instance at once.
  const auto giveUp = Clock::now() + std::chrono::seconds(kShutdownSeconds);
  const std::function<bool()> pump = pump_;
  bool stopped = false;
  const auto keepWaiting = [&pump, &stopped, giveUp] {
    stopped = stopped || (pump && !pump()) || Clock::now() >= giveUp;
    return !stopped;
  };
  bool agreed = false;
  if (im.fd >= 0 && !im.busy) {
    auto own = std::move(pump_);
    pump_ = keepWaiting;
    std::vector<std::string> reply;
    agreed = request({"quit"}, reply) && !reply.empty() && reply[0] == "1";
    pump_ = std::move(own);
  }
  im.closeFds();
  im.buffer.clear();
  if (im.ownOffice && im.office.state() == ChildProcess::State::Running) {
    if (agreed && !stopped) im.office.waitPumping(keepWaiting, kPumpMs);  // stops it on a stop answer
    if (stopped || im.office.state() == ChildProcess::State::Running) {
      im.office.stop(2000);
      clean = 0;
    }
  }
  // The bridge ends once the instance is gone.
  if (im.bridge.state() == ChildProcess::State::Running) {
    const auto bridgeLimit = Clock::now() + std::chrono::seconds(3);
    im.bridge.waitPumping([&] { return keepWaiting() && Clock::now() < bridgeLimit; }, kPumpMs);
  }
  if (!im.dir.empty()) {
    std::error_code ec;
    // An instance that was killed leaves its lock files beside the workbooks it had open, and the
    // next instance would take them as another's edit: those that name our profile go.
    if (im.ownOffice) {
      const std::string profile = std::filesystem::path(im.dir).filename().string() + "/profile;";
      for (const auto& workbook : im.edited) {
        const std::filesystem::path path(workbook);
        const std::filesystem::path lock =
            path.parent_path() / (".~lock." + path.filename().string() + "#");
        PlainFileStream in(lock.string());
        const std::string holder((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        if (holder.find(profile) != std::string::npos) std::filesystem::remove(lock, ec);
      }
    }
    std::filesystem::remove_all(im.dir, ec);
    im.dir.clear();
  }
  im.edited.clear();
  connectName_.clear();
  return clean;
}

// --- workbooks ---

namespace {
int toHandle(const std::vector<std::string>& reply, int& out) {
  if (reply.empty()) return 0;
  auto v = parseInteger(reply[0]);
  if (!v) return 0;
  out = static_cast<int>(*v);
  return 1;
}
std::string absolutePath(const std::string& path) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(path, ec);
  return ec ? path : abs.lexically_normal().string();
}
}  // namespace

int SpreadsheetOffice::openWorkbook(const std::string& path, bool readOnly, int& book) {
  std::vector<std::string> reply;
  const std::string hidden = impl_->mode == Mode::Visible ? "0" : "1";
  const std::string absolute = absolutePath(path);
  // Its lock file comes while it opens (also when the wait for the answer is stopped).
  if (!readOnly) impl_->edited.push_back(absolute);
  if (!request({"open", absolute, hidden, readOnly ? "1" : "0"}, reply)) return 0;
  return toHandle(reply, book) ? 1 : fail("Bad answer from LibreOffice");
}

int SpreadsheetOffice::createWorkbook(int& book) {
  std::vector<std::string> reply;
  if (!request({"create"}, reply)) return 0;
  return toHandle(reply, book) ? 1 : fail("Bad answer from LibreOffice");
}

int SpreadsheetOffice::attachWorkbook(const std::string& path, int& book) {
  std::vector<std::string> reply;
  if (!request({"attach", absolutePath(path)}, reply)) return 0;
  return toHandle(reply, book) ? 1 : fail("Bad answer from LibreOffice");
}

int SpreadsheetOffice::saveWorkbook(int book) { return request({"save", std::to_string(book)}); }

int SpreadsheetOffice::saveWorkbookAs(int book, const std::string& path) {
  return request({"saveas", std::to_string(book), absolutePath(path)});
}

int SpreadsheetOffice::closeWorkbook(int book) { return request({"close", std::to_string(book)}); }
int SpreadsheetOffice::releaseWorkbook(int book) { return request({"release", std::to_string(book)}); }
int SpreadsheetOffice::setUnmodified(int book) { return request({"setunmodified", std::to_string(book)}); }
int SpreadsheetOffice::recalculate(int book) { return request({"recalc", std::to_string(book)}); }
int SpreadsheetOffice::reloadWorkbook(int book) { return request({"reload", std::to_string(book)}); }

int SpreadsheetOffice::automaticCalculation(int book, int& on) {
  std::vector<std::string> reply;
  if (!request({"autocalc", std::to_string(book)}, reply)) return 0;
  return toHandle(reply, on) ? 1 : fail("Bad answer from LibreOffice");
}

int SpreadsheetOffice::setAutomaticCalculation(int book, bool on) {
  return request({"setautocalc", std::to_string(book), on ? "1" : "0"});
}

int SpreadsheetOffice::isModified(int book, int& modified) {
  std::vector<std::string> reply;
  if (!request({"modified", std::to_string(book)}, reply)) return 0;
  return toHandle(reply, modified) ? 1 : fail("Bad answer from LibreOffice");
}

int SpreadsheetOffice::isWorkbookOpen(int book, int& open) {
  std::vector<std::string> reply;
  if (!request({"isopen", std::to_string(book)}, reply)) return 0;
  return toHandle(reply, open) ? 1 : fail("Bad answer from LibreOffice");
}

int SpreadsheetOffice::documentCount(int& count) {
  std::vector<std::string> reply;
  if (!request({"documents"}, reply)) return 0;
  return toHandle(reply, count) ? 1 : fail("Bad answer from LibreOffice");
}

// --- sheets ---

int SpreadsheetOffice::sheetCount(int book, int& count) {
  std::vector<std::string> reply;
  if (!request({"sheetcount", std::to_string(book)}, reply)) return 0;
  return toHandle(reply, count) ? 1 : fail("Bad answer from LibreOffice");
}

int SpreadsheetOffice::sheetName(int book, int sheet, std::string& name) {
  std::vector<std::string> reply;
  if (!request({"sheetname", std::to_string(book), std::to_string(sheet)}, reply)) return 0;
  if (reply.empty()) return fail("Bad answer from LibreOffice");
  name = reply[0];
  return 1;
}

int SpreadsheetOffice::setSheetName(int book, int sheet, const std::string& name) {
  return request({"setsheetname", std::to_string(book), std::to_string(sheet), name});
}

int SpreadsheetOffice::findSheet(int book, const std::string& name, int& sheet) {
  sheet = 0;
  int count = 0;
  if (!sheetCount(book, count)) return 0;
  for (int i = 1; i <= count; ++i) {
    std::string n;
    if (!sheetName(book, i, n)) return 0;
    if (n == name) {
      sheet = i;
      return 1;
    }
  }
  return 1;
}

int SpreadsheetOffice::addSheet(int book, const std::string& name, int& sheet) {
  std::vector<std::string> reply;
  if (!request({"addsheet", std::to_string(book), name}, reply)) return 0;
  return toHandle(reply, sheet) ? 1 : fail("Bad answer from LibreOffice");
}

int SpreadsheetOffice::clearSheet(int book, int sheet) {
  return request({"clear", std::to_string(book), std::to_string(sheet)});
}

int SpreadsheetOffice::usedSize(int book, int sheet, int& rows, int& columns) {
  std::vector<std::string> reply;
  if (!request({"usedsize", std::to_string(book), std::to_string(sheet)}, reply)) return 0;
  if (reply.size() != 2 || !toHandle(reply, rows)) return fail("Bad answer from LibreOffice");
  auto c = parseInteger(reply[1]);
  if (!c) return fail("Bad answer from LibreOffice");
  columns = static_cast<int>(*c);
  return 1;
}

namespace {
std::vector<std::string> blockFields(const char* command, int book, int sheet,
                                     const SpreadsheetRange& block) {
  return {command, std::to_string(book), std::to_string(sheet), std::to_string(block.row),
          std::to_string(block.column), std::to_string(block.rows), std::to_string(block.columns)};
}
}  // namespace

int SpreadsheetOffice::contentRanges(int book, int sheet, const SpreadsheetRange& block,
                                     std::vector<SpreadsheetRange>& ranges) {
  ranges.clear();
  if (block.rows < 1 || block.columns < 1) return 1;
  std::vector<std::string> reply;
  if (!request(blockFields("contentranges", book, sheet, block), reply)) return 0;
  if (reply.size() % 4 != 0) return fail("Bad answer from LibreOffice");
  for (std::size_t i = 0; i < reply.size(); i += 4) {
    int v[4];
    for (int k = 0; k < 4; ++k) {
      auto n = parseInteger(reply[i + static_cast<std::size_t>(k)]);
      if (!n) return fail("Bad answer from LibreOffice");
      v[k] = static_cast<int>(*n);
    }
    ranges.push_back({v[0], v[1], v[2], v[3]});
  }
  return 1;
}

int SpreadsheetOffice::clearContents(int book, int sheet, const SpreadsheetRange& block) {
  if (block.rows < 1 || block.columns < 1) return 1;
  return request(blockFields("clearcontents", book, sheet, block));
}

int SpreadsheetOffice::documentProperty(int book, const std::string& name, std::string& value,
                                        int& present) {
  value.clear();
  present = 0;
  std::vector<std::string> reply;
  if (!request({"getproperty", std::to_string(book), name}, reply)) return 0;
  if (reply.size() != 2) return fail("Bad answer from LibreOffice");
  present = reply[0] == "1" ? 1 : 0;
  value = reply[1];
  return 1;
}

int SpreadsheetOffice::setDocumentProperty(int book, const std::string& name, const std::string& value) {
  return request({"setproperty", std::to_string(book), name, value});
}

// --- cells ---

int SpreadsheetOffice::getCell(int book, int sheet, int row, int column, SpreadsheetCell& cell) {
  std::vector<SpreadsheetCell> cells;
  if (!getBlock(book, sheet, row, column, 1, 1, cells)) return 0;
  cell = std::move(cells[0]);
  return 1;
}

int SpreadsheetOffice::setCell(int book, int sheet, int row, int column, const SpreadsheetCell& cell) {
  return setBlock(book, sheet, row, column, 1, 1, {cell});
}

int SpreadsheetOffice::setFormula(int book, int sheet, int row, int column, const std::string& formula) {
  return request({"setblock", std::to_string(book), std::to_string(sheet), std::to_string(row),
                  std::to_string(column), "1", "1", "F", formula});
}

int SpreadsheetOffice::getBlock(int book, int sheet, int row, int column, int rows, int columns,
                                std::vector<SpreadsheetCell>& cells) {
  cells.clear();
  if (rows < 1 || columns < 1) return fail("Empty cell block");
  std::vector<std::string> reply;
  if (!request({"getblock", std::to_string(book), std::to_string(sheet), std::to_string(row),
                std::to_string(column), std::to_string(rows), std::to_string(columns)},
               reply)) {
    return 0;
  }
  const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  if (reply.size() != 2 * count) return fail("Bad answer from LibreOffice");
  return parseCells(reply, 0, count, cells);
}

int SpreadsheetOffice::parseCells(const std::vector<std::string>& reply, std::size_t first,
                                  std::size_t count, std::vector<SpreadsheetCell>& cells) {
  if (reply.size() < first || (reply.size() - first) / 2 < count) return fail("Bad answer from LibreOffice");
  cells.assign(count, SpreadsheetCell{});
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& kind = reply[first + 2 * i];
    const std::string& value = reply[first + 2 * i + 1];
    SpreadsheetCell& cell = cells[i];
    if (kind == "N") {
      auto v = parseNumber(value);
      if (!v) return fail("Bad number from LibreOffice: " + value);
      cell.kind = SpreadsheetCell::Number;
      cell.number = *v;
    } else if (kind == "T") {
      cell.kind = SpreadsheetCell::Text;
      cell.text = value;
    } else if (kind == "X") {
      cell.kind = SpreadsheetCell::Error;
      cell.text = value;
    }
  }
  return 1;
}

int SpreadsheetOffice::setBlock(int book, int sheet, int row, int column, int rows, int columns,
                                const std::vector<SpreadsheetCell>& cells) {
  if (rows < 1 || columns < 1) return fail("Empty cell block");
  const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  if (cells.size() != count) return fail("The cell block does not match its size");
  std::vector<std::string> fields = {"setblock", std::to_string(book), std::to_string(sheet),
                                     std::to_string(row), std::to_string(column),
                                     std::to_string(rows), std::to_string(columns)};
  fields.reserve(fields.size() + 2 * count);
  for (const auto& cell : cells) {
    fields.push_back(cellKind(cell.kind));
    if (cell.kind == SpreadsheetCell::Number) {
      if (!isFiniteNumber(cell.number)) return fail("A cell cannot hold " + formatRoundTrip(cell.number));
      fields.push_back(formatRoundTrip(cell.number));
    } else if (cell.kind == SpreadsheetCell::Text) {
      fields.push_back(cell.text);
    } else {
      fields.emplace_back();
    }
  }
  return request(fields);
}

// --- the values a save writes ---

const SpreadsheetCell& SpreadsheetSavedSheet::at(int row, int column) const {
  static const SpreadsheetCell empty;
  if (row < 1 || column < 1 || row > rows || column > columns ||
      cells.size() != static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns)) {
    return empty;
  }
  return cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns) +
               static_cast<std::size_t>(column - 1)];
}

const SpreadsheetSavedSheet* SpreadsheetSavedValues::sheet(const std::string& name) const {
  for (const auto& s : sheets) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

std::string spreadsheetFileStamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  const long long ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return std::to_string(ns) + ":" + std::to_string(static_cast<long long>(st.st_size)) + ":" +
         std::to_string(static_cast<unsigned long long>(st.st_ino));
}

int SpreadsheetOffice::watchSaves(int book, const std::string& property,
                                  const std::vector<SpreadsheetSaveWatch>& sheets) {
  std::vector<std::string> fields = {"watch", std::to_string(book), property};
  for (const auto& watch : sheets) {
    fields.push_back(watch.sheet);
    fields.push_back(watch.kind == SpreadsheetSaveWatch::Block ? "block" : "table");
    fields.push_back(std::to_string(watch.rows));
    fields.push_back(std::to_string(watch.kind == SpreadsheetSaveWatch::Block ? watch.columns : 0));
  }
  return request(fields);
}

int SpreadsheetOffice::bridgeRequest(const std::vector<std::string>& fields, std::vector<std::string>& reply) {
  withoutOffice_ = true;
  const int answered = request(fields, reply);
  withoutOffice_ = false;
  return answered;
}

int SpreadsheetOffice::savedValues(int book, SpreadsheetSavedValues& values) {
  values = {};
  std::vector<std::string> reply;
  const int answered = bridgeRequest({"saved", std::to_string(book)}, reply);
  if (!answered) return 0;
  if (reply.empty()) return fail("Bad answer from LibreOffice");
  if (reply[0] != "1") return 1;
  if (reply.size() < 5) return fail("Bad answer from LibreOffice");
  values.saved = true;
  values.fileStamp = reply[1];
  values.propertyPresent = reply[2] == "1";
  values.property = reply[3];
  const auto sheetCount = parseInteger(reply[4]);
  if (!sheetCount || *sheetCount < 0) return fail("Bad answer from LibreOffice");
  // A count read from the reply, not below 0.
  const auto count = [&reply](std::size_t at, int& out) {
    const auto n = parseInteger(reply[at]);
    if (!n || *n < 0 || *n > 1 << 30) return false;
    out = static_cast<int>(*n);
    return true;
  };
  std::size_t at = 5;
  for (long long i = 0; i < *sheetCount; ++i) {
    if (reply.size() < at + 4) return fail("Bad answer from LibreOffice");
    SpreadsheetSavedSheet sheet;
    sheet.name = reply[at];
    sheet.found = reply[at + 1] == "1";
    if (!count(at + 2, sheet.rows) || !count(at + 3, sheet.columns)) return fail("Bad answer from LibreOffice");
    at += 4;
    // A Table's cells (a Block records none).
    int cells = 0;
    if (!count(at, cells) || (cells != 0 && static_cast<long long>(cells) !=
                                                static_cast<long long>(sheet.rows) * sheet.columns)) {
      return fail("Bad answer from LibreOffice");
    }
    if (!parseCells(reply, at + 1, static_cast<std::size_t>(cells), sheet.cells)) return 0;
    at += 1 + 2 * static_cast<std::size_t>(cells);
    if (reply.size() < at + 7) return fail("Bad answer from LibreOffice");
    sheet.unchanged = reply[at] == "1";
    std::vector<SpreadsheetCell> changed;
    if (!count(at + 1, sheet.changedRow) || !count(at + 2, sheet.changedColumn) ||
        !parseCells(reply, at + 3, 1, changed) || !count(at + 5, sheet.belowRow) ||
        !count(at + 6, sheet.belowColumn)) {
      return fail("Bad answer from LibreOffice");
    }
    sheet.changed = std::move(changed[0]);
    at += 7;
    values.sheets.push_back(std::move(sheet));
  }
  return 1;
}

// --- the user's turn ---

int SpreadsheetOffice::lookAtTurn(int book, Turn& turn) {
  turn = {};
  std::vector<std::string> reply;
  // The bridge answers also when the instance is gone. A busy Calc (a long recalculation, a large
  // save) answers when it is done: events are pumped meanwhile, and a stop drops the connection.
  const int answered = bridgeRequest({"turn", std::to_string(book)}, reply);
  if (!answered) return 0;
  if (reply.size() == 2 && reply[0] == "gone") {
    turn.gone = true;
    turn.ending = reply[1];
    return 1;
  }
  int documents = 0;
  if (reply.size() != 4 || reply[0] != "live" || !toHandle({reply[2]}, documents)) {
    return fail("Bad answer from LibreOffice");
  }
  turn.open = reply[1] == "1";
  turn.documents = documents;
  turn.ending = reply[3];
  return 1;
}

int SpreadsheetOffice::waitForUser(int book, SpreadsheetSavedValues* saved) {
  Impl& im = *impl_;
  if (!im.ownOffice || im.office.state() != ChildProcess::State::Running) {
    return fail("No LibreOffice instance of ours to wait for");
  }
  // The turn ends when our instance ends. It is cut short, with Calc ended, when the instance
  // that shows the workbook is replaced or gone while our process runs on: Calc restarts itself
  // (its launcher, our process, starts a new instance, which shows nothing and is none the person
  // works in: it is ended too, with the private profile it runs on), or the instance stopped
  // answering without announcing an end. An instance that ended without announcing its end
  // (a crash, killed) cuts the turn short too: the person never said the workbook was done.
  const auto cutShort = [this](std::string text) {
    shutdown();
    return fail(std::move(text));
  };
  auto lastLook = Clock::now();
  bool asked = false;      // we asked the instance to end (the workbook closed, nothing else open)
  std::string ending;      // the end the instance announced ("end", "restart"; "" none)
  bool gone = false;       // the bridge found the instance gone
  auto goneSince = Clock::now();
  while (im.office.poll() == ChildProcess::State::Running) {
    if (pump_ && !pump_()) {
      shutdown();
      return fail("Stopped while waiting for LibreOffice Calc to be closed");
    }
    const auto now = Clock::now();
    if (now - lastLook >= std::chrono::milliseconds(500)) {
      Turn turn;
      if (!lookAtTurn(book, turn)) {
        // Stopped meanwhile, or without the bridge: nothing more can be followed.
        if (!isRunning()) return cutShort(errorText_);
      } else {
        if (!turn.ending.empty()) ending = turn.ending;
        if (ending == "restart") return cutShort(kCalcRestarted);
        if (turn.gone && !gone) {
          gone = true;
          goneSince = now;
        }
        // Closing the workbook window leaves an empty instance behind: end it then.
        if (!turn.gone && !asked && !turn.open && turn.documents == 0) {
          auto pump = std::move(pump_);
          pump_ = nullptr;
          asked = request({"terminate"}) != 0;
          pump_ = std::move(pump);
        }
      }
      lastLook = Clock::now();
    }
    if (gone) {
      // An announced end takes as long as an end may take; without one, the instance had only to
      // be seen to end.
      const bool announced = asked || !ending.empty();
      if (Clock::now() - goneSince >= std::chrono::seconds(announced ? kShutdownSeconds : kLostSeconds)) {
        if (!announced) {
          return cutShort("LibreOffice Calc stopped answering while it showed the workbook, and did not end "
                          "within " + std::to_string(kLostSeconds) + " seconds: it was stopped");
        }
        im.office.stop(2000);
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPumpMs));
  }
  if (im.office.state() == ChildProcess::State::Lost) {
    shutdown();
    return fail("Lost connection to LibreOffice Calc");
  }
  if (!asked) {
    // How the instance ended, as it announced it to the bridge (which outlives it).
    Turn turn;
    if (lookAtTurn(book, turn) && !turn.ending.empty()) ending = turn.ending;
    if (ending == "restart") return cutShort(kCalcRestarted);
    if (ending.empty() && !(im.office.state() == ChildProcess::State::Exited && im.office.exitCode() == 0)) {
      return cutShort("LibreOffice Calc ended unexpectedly while it showed the workbook (" +
                      im.office.describeEnd() + ")");
    }
  }
  // The bridge keeps what the saves recorded after the instance has ended.
  if (saved != nullptr && !savedValues(book, *saved)) {
    return cutShort("The saves of the workbook cannot be read from LibreOffice Calc: " + errorText_);
  }
  shutdown();
  return 1;
}

int SpreadsheetOffice::restartOffice() { return request({"restart"}); }

}  // namespace pyxtar
