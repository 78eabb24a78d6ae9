#include "gui/main/pyxtar_application.h"

#include "gui/framework/message_output.h"
#include "gui/framework/resources.h"
#include "gui/main/main_panel.h"
#include "platform/termination_signals.h"
#include "study/demo_install.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <chrono>

#ifndef PYXTAR_SOURCE_RESOURCES
#define PYXTAR_SOURCE_RESOURCES ""
#endif

namespace pyxtar {

namespace {

// How long the event loop has to take up a termination signal before the program is ended
// without it (its main thread is then blocked).
constexpr std::chrono::seconds kTerminationAnswerTime{5};
// How often the event loop looks for termination signals when the watchdog could not be started.
constexpr std::chrono::milliseconds kSignalPollTime{200};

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
  // The program is ending by itself: a termination signal from now on changes nothing.
  if (signalsCaught_) ignoreTerminationSignals();
  mainPanel_.reset();
}

void PyxtarApplication::endOnTerminationSignals() {
  if (signalsCaught_) return;
  signalsCaught_ = true;
  // The watchdog's thread hands the signals over as a queued call, taken up by whichever event
  // loop runs (a box's too).
  auto notify = [this] {
    QMetaObject::invokeMethod(this, [this] { terminationSignalled(); }, Qt::QueuedConnection);
  };
  std::string error;
  if (installTerminationSignals(notify, kTerminationAnswerTime, &error) == 1) return;
  // Without the watchdog the event loop looks for the signals itself; a blocked main thread then
  // cannot be ended by them.
  writeMessage("Pyxtar: " + error +
               ": a termination signal ends the program only while its windows answer.");
  auto* poll = new QTimer(this);
  connect(poll, &QTimer::timeout, this, [this] {
    if (terminationSignalsReceived() > signalsTakenUp_) terminationSignalled();
  });
  poll->start(kSignalPollTime);
}

void PyxtarApplication::terminationSignalled() {
  signalsTakenUp_ = terminationSignalsReceived();
  terminationAnswered();
  if (terminationRequested_) return;
  terminationRequested_ = true;
  // Every box and modal window closes as cancelled and none opens any more; a job that waited
  // for one stops there.
  requestEnding();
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
  // The ending goes on whatever signal comes now.
  ignoreTerminationSignals();
  mainPanel_.reset();
  return status;
}

}  // namespace pyxtar
