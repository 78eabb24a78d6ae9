/*
 * Provides the About, log-file and help windows. Each show function builds its panel on the stack,
 * places it and shows it modally, so the panel lives only for the duration of `showModal`. Close
 * boxes call the same handlers as the buttons, and each handler sets a result and hides the panel.
 * Help pictures are found through the resource lookup, which falls back to a `.png` name.
 */
#include "gui/main/viewers.h"

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/resources.h"
#include "platform/remembered_dirs.h"
#include "platform/text_lines.h"
#include "platform/plain_files.h"

#include <QLabel>

#include <fstream>
#include <vector>

namespace pyxtar {

// ---- About ----------------------------------------------------------------------------------------

AboutPanel::AboutPanel(const PanelArgs& args) : PAbout(args) {
  // This default text is replaced when `showAboutWindow` calls `setText`.
  setText(std::string("Software Version: ") + kPyxtarVersion);
  setCloseBox([this] { dismiss(nullptr); });
}

void AboutPanel::setText(const std::string& text) { ui.TeVersion->setText(text); }

void AboutPanel::dismiss(QObject*) {
  setResult(1);
  hide();
}

void showAboutWindow(QWidget* mainWindow, const std::string& name, const std::string& title,
                     const std::string& text) {
  // With no geometry given, the panel keeps the size of its own form.
  AboutPanel about(PanelArgs{name, title, std::nullopt, mainWindow});
  about.setText(text);
  // The panel is placed before the modal loop starts.
  about.moveToScreen();
  about.showModal();
}

// ---- log viewer -----------------------------------------------------------------------------------

LogFilePanel::LogFilePanel(const PanelArgs& args) : PLogFile(args) {
  // The text stays empty and the label reads "No file selected" until a file loads.
  ui.TeText->setText("");
  setLabel("MFileName", "No file selected");
  // The close box does what the Close button does.
  setCloseBox([this] { close(nullptr); });
}

void LogFilePanel::fileOpen(QObject*) {
  FileBrowserRequest request;
  request.owner = this;
  request.title = "Open log file";
  request.filters = {{"*.*", "*.* (all files)"}};
  request.placement = Placement::Screen;
  // The browser starts from the remembered model directory and stores the directory that is
  // chosen.
  StageDirectory stage{[] { return modelDirectory(); },
                       [](const std::string& dir) { setModelDirectory(dir); }};
  std::optional<std::string> path = chooseFile(request, &stage);
  // Cancelling the browser keeps the file currently shown.
  if (!path) return;
  loadFile(*path);
}

void LogFilePanel::close(QObject*) {
  setResult(0);
  hide();
}

int LogFilePanel::loadFile(const std::string& path) {
  PlainFileStream in = openPlainFile(path);
  if (!in) {
    // When the file cannot be opened, the text and label already shown stay unchanged.
    errorBox(this, "Error opening file", "Error", Placement::Mouse);
    return 0;
  }
  std::vector<std::string> lines;
  std::string line;
  while (readLine(in, line)) lines.push_back(line);
  // The label shows the full path of the file that was read.
  setLabel("MFileName", path);
  ui.TeText->setLines(lines);
  ui.TeText->update();
  return 1;
}

void showLogFileWindow(QWidget* mainWindow, const std::string& name, const std::string& title) {
  LogFilePanel viewer(PanelArgs{name, title, std::nullopt, mainWindow});
  viewer.moveToScreen();
  viewer.showModal();
}

// ---- help viewer ----------------------------------------------------------------------------------

HelpPanel::HelpPanel(const PanelArgs& args) : PHelp(args) {
  setCloseBox([this] { dismiss(nullptr); });
}

void HelpPanel::dismiss(QObject*) {
  setResult(0);
  hide();
}

// The exact name is tried first. If that fails, "a/x.gif" becomes "a/x.png". A name without a dot,
// or whose last dot comes before its last slash (as in "d.1/x"), gives "".
std::string resolvePicture(const std::string& name) {
  std::string path = resolveResource(name);
  if (!path.empty()) return path;
  auto dot = name.find_last_of('.');
  auto slash = name.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return resolveResource(name.substr(0, dot) + ".png");
}

namespace {

void showHelpWindow(QWidget* caller, const std::string& picturePath, const std::string& heading,
                    const std::string& title, bool sizeToPicture) {
  std::string path = resolvePicture(picturePath);
  // When the picture cannot be resolved, the raw name is passed on to `loadPicture`.
  QPixmap picture = loadPicture(path.empty() ? picturePath : path);
  HelpPanel panel(PanelArgs{"Help", title, std::nullopt, caller});
  panel.setLabel("MlTitle", heading);
  if (auto* icon = panel.gadget<QLabel>("IcText")) icon->setPixmap(picture);
  if (sizeToPicture && !picture.isNull()) {
    // For a 400 by 300 picture this asks for 427 by 375, but never less than the panel's minimum
    // size hint.
    QSize wanted(picture.width() + 27, picture.height() + 75);
    panel.resize(wanted.expandedTo(panel.minimumSizeHint()));
  }
  // The panel is placed relative to the caller when there is one, otherwise on the screen.
  if (caller != nullptr)
    panel.moveToView(caller);
  else
    panel.moveToScreen();
  panel.showModal();
}

}  // namespace

void showPictureHelp(QWidget* caller, const std::string& picture, const std::string& heading,
                     const std::string& title) {
  showHelpWindow(caller, picture, heading, title, true);
}

void showModelHelpWindow(QWidget* mainWindow, const std::string& demoName) {
  // For demo "X" this shows "../help/X.png" with the heading "X model description" and the title
  // "Help - X".
  showPictureHelp(mainWindow, "../help/" + demoName + ".png", demoName + " model description",
                  "Help - " + demoName);
}

void showHelpPage(QWidget* caller, const std::string& pictureName, const std::string& heading,
                  const std::string& title) {
  // Unlike the picture help, the help page keeps the panel's own size.
  showHelpWindow(caller, "../help/" + pictureName + ".png", heading, title, false);
}

}  // namespace pyxtar
