#pragma once
// Small modal windows of the main window: the About window, the log viewer (any text file the
// user picks, shown line by line) and the help viewer (one help picture under a heading).

#include "gui/framework/panel.h"
#include "ui_PAbout.h"
#include "ui_PHelp.h"
#include "ui_PLogFile.h"

#include <QPixmap>

#include <string>

namespace pyxtar {

// The program's version as the About window shows it.
inline constexpr const char* kPyxtarVersion = "2.2.1";

class PAbout : public Panel {
 public:
  explicit PAbout(const PanelArgs& args) : Panel(args, "PAbout") { buildForm(ui); }
  PYXTAR_CALLBACKS(dismiss)
 protected:
  Ui::PAbout ui;
};

// "Pyxtar about", titled "Pyxtar About Panel": the line "Software Version: 2.2.1".
class AboutPanel : public PAbout {
 public:
  explicit AboutPanel(const PanelArgs& args);
  void setText(const std::string& text);
  void dismiss(QObject* gadget) override;
};

class PLogFile : public Panel {
 public:
  explicit PLogFile(const PanelArgs& args) : Panel(args, "PLogFile") { buildForm(ui); }
  PYXTAR_CALLBACKS(fileOpen, close)
 protected:
  Ui::PLogFile ui;
};

class LogFilePanel : public PLogFile {
 public:
  explicit LogFilePanel(const PanelArgs& args);
  void fileOpen(QObject* gadget) override;
  void close(QObject* gadget) override;
  // Shows the file; 1, or 0 (with the error box) when it cannot be opened.
  int loadFile(const std::string& path);
};

class PHelp : public Panel {
 public:
  explicit PHelp(const PanelArgs& args) : Panel(args, "PHelp") { buildForm(ui); }
  PYXTAR_CALLBACKS(dismiss)
 protected:
  Ui::PHelp ui;
};

class HelpPanel : public PHelp {
 public:
  explicit HelpPanel(const PanelArgs& args);
  void dismiss(QObject* gadget) override;
};

// The windows as the study opens them, each modal and deleted after it closes.
void showAboutWindow(QWidget* mainWindow, const std::string& name = "Pyxtar about",
                     const std::string& title = "Pyxtar About Panel",
                     const std::string& text = std::string("Software Version: ") + kPyxtarVersion);
void showLogFileWindow(QWidget* mainWindow, const std::string& name = "LogFile",
                       const std::string& title = "Log File Panel");
// A help window sized to its picture (width + 27, height + 75) and centred on the calling window:
// the model description of a demo. The picture is named as the study names it
// ("../help/Tremont.bmp"); the installation's pictures are PNG files of the same name.
void showPictureHelp(QWidget* caller, const std::string& picture, const std::string& heading,
                     const std::string& title);
// The model description of a demo: "../help/<demo>.png" titled "Help - <demo>".
void showModelHelpWindow(QWidget* mainWindow, const std::string& demoName);
// A help page for the pre-processor dialogs and the like: picture, heading and title; centred on
// the calling window.
void showHelpPage(QWidget* caller, const std::string& pictureName, const std::string& heading,
                  const std::string& title);

// The installed file of a picture named with another extension than the installation's (".bmp",
// ".gif" for ".png"); "" when there is none.
std::string resolvePicture(const std::string& name);

}  // namespace pyxtar
