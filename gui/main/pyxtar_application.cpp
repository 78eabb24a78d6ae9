#include "gui/main/pyxtar_application.h"

#include "gui/framework/message_output.h"
#include "gui/framework/resources.h"
#include "gui/main/main_panel.h"
#include "gui/main/startup_config.h"

#include <QDir>
#include <QFileInfo>

namespace pyxtar {

PyxtarApplication::PyxtarApplication(int& argc, char** argv) : GuiApplication(argc, argv) {
  setApplicationName("Pyxtar");
}

PyxtarApplication::~PyxtarApplication() { mainPanel_.reset(); }

void PyxtarApplication::setMainDir(const std::string& dir) { mainDir_ = dir; }

long long PyxtarApplication::installDemos(long long flag) {
  // The demo configurations come with the Monte Carlo execution; until then nothing is installed
  // and the flag stays as it was, so that the installation runs at the first start that has them.
  return flag;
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
  StartupConfig config;
  std::string error;
  if (readStartupConfig(configPath, config, error) == 0) {
    writeMessage("Pyxtar: " + error);
    return 1;
  }
  setMainDir(config.mainDirectory);
  if (!QFileInfo(QString::fromStdString(mainDir_)).isDir()) {
    writeMessage("Pyxtar: the main directory \"" + mainDir_ +
                 "\" named in Pyxtar.cfg does not exist.\nThe program terminates.");
    return 1;
  }
  // Pictures and help pages of this installation: the main directory's resources folder when it
  // has one, else the folder found beside the program.
  QString resources = QString::fromStdString(mainDir_) + "/resources";
  if (QFileInfo(resources).isDir()) setResourceRoot(QDir(resources).absolutePath().toStdString());

  long long before = config.demosInstalled;
  config.demosInstalled = installDemos(config.demosInstalled);
  if (config.demosInstalled != before && writeStartupConfig(configPath, config, error) == 0)
    writeMessage("Pyxtar: cannot rewrite Pyxtar.cfg: " + error);

  makePanels();
  int status = exec();
  mainPanel_.reset();
  return status;
}

}  // namespace pyxtar
