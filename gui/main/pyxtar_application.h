#pragma once
// The application object: the main directory from "Pyxtar.cfg", the demo installation at the first
// start, the main window, and the run loop.

#include "gui/framework/application.h"

#include <memory>
#include <string>

namespace pyxtar {

class MainPanel;

// The resources folder (pictures, help pages) of the installation: the first of
// <main directory>/resources, <program dir>/resources, <program dir>/../resources,
// <program dir>/../share/pyxtar/resources and the source tree's that holds the pictures; "" when
// none does (the windows' own search then applies).
std::string installationResources(const std::string& mainDirectory);

class PyxtarApplication : public GuiApplication {
  Q_OBJECT
 public:
  PyxtarApplication(int& argc, char** argv);
  ~PyxtarApplication() override;

  const std::string& mainDir() const { return mainDir_; }
  void setMainDir(const std::string& dir);

  // The demo installation of the first start (flag 0): rewrites the main-directory lines of the
  // demo configurations. Returns the flag to write back.
  long long installDemos(long long flag);

  // Creates and shows the main window (once).
  void makePanels();
  MainPanel* mainPanel() const { return mainPanel_.get(); }

  // Start-up from the configuration file `configPath`: reads it, installs the demos, writes the
  // flag back, shows the main window and runs the event loop. The exit status: 0 after a normal
  // end, non-zero when the configuration file is missing or unusable (reported on the message
  // output).
  int run(const std::string& configPath);

  // SIGTERM, SIGINT and SIGHUP end the program as the terminate command does (a running job is
  // stopped first, the study writes what it keeps), instead of killing it on the spot; a box or
  // modal window that is open closes as cancelled, and the job that asked for it goes no further.
  // When the event loop does not take the signal up within a few seconds (its thread is blocked),
  // the program ends without it, its temporary directory removed. A signal that comes while the
  // program is already ending changes nothing.
  void endOnTerminationSignals();

 private:
  void terminationSignalled();

  std::string mainDir_;
  std::unique_ptr<MainPanel> mainPanel_;
  bool signalsCaught_ = false;
  long long signalsTakenUp_ = 0;
  bool terminationRequested_ = false;
};

}  // namespace pyxtar
