#include "gui/main/pyxtar_application.h"

#include "gui/framework/message_output.h"
#include "gui/framework/resources.h"
#include "gui/main/main_panel.h"
#include "platform/termination_signals.h"
#include "study/demo_install.h"

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <chrono>
#include <sys/socket.h>
#include <unistd.h>

#ifndef PYXTAR_SOURCE_RESOURCES
#define PYXTAR_SOURCE_RESOURCES ""
#endif

namespace pyxtar {

namespace {

// How long the event loop has to take up a termination signal before the program is ended
// without it (its main thread is then blocked).
constexpr std::chrono::seconds kTerminationAnswerTime{5};

}  // namespace

std::string installationResources(const std::string& mainDirectory) {
  // A resources folder is one that holds the pictures (a build folder also has a "resources"
  // folder of its own, without them).
  auto holdsPictures = [](const QString& folder) {
    return QFileInfo(folder + "/bitmaps").isDir() && QFileInfo(folder + "/help").isDir();
  };
  QStringList candidates;
  if (!mainDirectory.empty()) candidates << QString::fromStdString(mainDirectory) + "/resources";
  if (QCoreApplication::instance() != nullptr) {
    QString dir = QCoreApplication::applicationDirPath();
    candidates << dir + "/resources" << dir + "/../resources" << dir + "/../share/pyxtar/resources";
  }
  candidates << QString::fromUtf8(PYXTAR_SOURCE_RESOURCES);
  for (const QString& candidate : candidates)
    if (!candidate.isEmpty() && holdsPictures(candidate))
      return QDir(candidate).absolutePath().toStdString();
  return "";
}

PyxtarApplication::PyxtarApplication(int& argc, char** argv) : GuiApplication(argc, argv) {
  setApplicationName("Pyxtar");
}

PyxtarApplication::~PyxtarApplication() {
  mainPanel_.reset();
  if (signalPipe_[0] >= 0) {
    uninstallTerminationSignals();
    ::close(signalPipe_[0]);
    ::close(signalPipe_[1]);
  }
}

void PyxtarApplication::endOnTerminationSignals() {
  if (signalPipe_[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe_) != 0) {
    signalPipe_[0] = signalPipe_[1] = -1;
    return;
  }
  auto* notifier = new QSocketNotifier(signalPipe_[0], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] { terminationSignalled(); });
  installTerminationSignals(signalPipe_[1], kTerminationAnswerTime);
}

void PyxtarApplication::terminationSignalled() {
  char bytes[16];
  while (::read(signalPipe_[0], bytes, sizeof bytes) > 0) {
  }
  terminationAnswered();
  terminationRequested_ = true;
  if (mainPanel_) {
    mainPanel_->runCallback("terminate");
  } else {
    // Before the main window exists (a start-up box is up): every event loop ends, and run()
    // does not start the main one.
    exit(0);
  }
}

void PyxtarApplication::setMainDir(const std::string& dir) { mainDir_ = dir; }

long long PyxtarApplication::installDemos(long long flag) {
  std::string error;
  int installed = ::pyxtar::installDemos(mainDir_, flag != 0 ? 1 : 0, &error);
  if (!error.empty()) writeMessage("Pyxtar: " + error);
  return installed;
}

void PyxtarApplication::makePanels() {
  if (mainPanel_) return;
  mainPanel_ = std::make_unique<MainPanel>(
      mainDir_, PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 500, 500), nullptr});
  mainPanel_->setShutDown([this] {
    // The window goes first: the study writes the remembered directories and removes its
    // temporary files; then the event loop ends with status 0.
    exit(0);
  });
  mainPanel_->show();
}

int PyxtarApplication::run(const std::string& configPath) {
  StartupSettings settings;
  std::string error;
  if (readStartupFile(configPath, settings, error) == 0) {
    writeMessage("Pyxtar: " + error);
    return 1;
  }
  setMainDir(settings.mainDirectory);
  if (!QFileInfo(QString::fromStdString(mainDir_)).isDir()) {
    writeMessage("Pyxtar: the main directory \"" + mainDir_ +
                 "\" named in Pyxtar.cfg does not exist.\nThe program terminates.");
    return 1;
  }
  setResourceRoot(installationResources(mainDir_));

  int before = settings.demosInstalled;
  settings.demosInstalled = static_cast<int>(installDemos(settings.demosInstalled));
  if (settings.demosInstalled != before && writeStartupFile(configPath, settings, error) == 0)
    writeMessage("Pyxtar: cannot rewrite Pyxtar.cfg: " + error);

  endOnTerminationSignals();
  makePanels();
  // A termination signal that came while the main window was being made (a start-up box was up)
  // ends the program at once.
  if (terminationRequested_) mainPanel_->runCallback("terminate");
  int status = terminationRequested_ ? 0 : exec();
  mainPanel_.reset();
  return status;
}

}  // namespace pyxtar
