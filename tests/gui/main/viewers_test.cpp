// The About window, the log viewer and the help viewer.

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/main/viewers.h"
#include "platform/remembered_dirs.h"
#include "tests/gui/framework/gui_test_support.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>

namespace pyxtar {
namespace {

// Each test gets a fresh temporary folder for its files and a ScriptedDialogs that records every
// message box and file-browser request and supplies the scripted answers.
class ViewersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    // Asserting here stops the test before write() could build paths inside a folder that does not
    // exist.
    ASSERT_TRUE(dir.isValid());
  }
  // The file is written in binary mode so "\r\n" reaches the disk unchanged. The temporary stream
  // closes at the end of its statement, so the whole content is on disk before the path is
  // returned.
  std::string write(const char* name, const std::string& content) {
    std::string path = dir.path().toStdString() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  QTemporaryDir dir;
  ScriptedDialogs dialogs;
};

TEST_F(ViewersTest, LogViewerShowsTheLastFileLineByLine) {
  // Before anything is loaded, the viewer shows a placeholder name and empty text, has a fixed 470
  // x 465 geometry and has exactly these two callbacks, in this order.
  LogFilePanel viewer(PanelArgs{"LogFile", "Log File Panel", std::nullopt, nullptr});
  auto* text = viewer.gadget<MultiLineText>("TeText");
  EXPECT_EQ(viewer.label("MFileName"), "No file selected");
  EXPECT_EQ(text->text(), "");
  EXPECT_EQ(viewer.geometry(), QRect(0, 0, 470, 465));
  EXPECT_EQ(viewer.callbackNames(), (std::vector<std::string>{"fileOpen", "close"}));

  std::string first = write("run.log", "start\r\nstep 1\n\nend");
  std::string second = write("other.log", "only line\n");
  std::string empty = write("empty.log", "");
  // loadFile returns 1 when the file was read and 0 when it could not be opened.
  EXPECT_EQ(viewer.loadFile(first), 1);
  EXPECT_EQ(text->text(), "start\nstep 1\n\nend");
  EXPECT_EQ(viewer.label("MFileName"), first);
  EXPECT_EQ(viewer.loadFile(second), 1);
  EXPECT_EQ(text->text(), "only line");
  EXPECT_EQ(viewer.label("MFileName"), second);

  // A file that cannot be opened: the box, and the viewer keeps what it showed.
  EXPECT_EQ(viewer.loadFile(dir.path().toStdString() + "/missing.log"), 0);
  // Exactly one box, an error placed at the mouse.
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Error);
  EXPECT_EQ(dialogs.boxes[0].message, "Error opening file");
  EXPECT_EQ(dialogs.boxes[0].title, "Error");
  EXPECT_EQ(dialogs.boxes[0].placement, Placement::Mouse);
  EXPECT_EQ(text->text(), "only line");
  EXPECT_EQ(viewer.label("MFileName"), second);

  // Unlike the missing file, an empty file counts as a success: the text is cleared and the label
  // takes its path.
  EXPECT_EQ(viewer.loadFile(empty), 1);
  EXPECT_EQ(text->text(), "");
  EXPECT_EQ(viewer.label("MFileName"), empty);
}

TEST_F(ViewersTest, LogViewerBrowsesFromTheModelDirectory) {
  // With the remembered directories reset, modelDirectory() starts empty. The reset at the end
  // keeps the folder chosen here from leaking into other tests.
  resetRememberedDirectories();
  LogFilePanel viewer(PanelArgs{"LogFile", "Log File Panel", std::nullopt, nullptr});
  std::string path = write("model.log", "a\nb\n");
  // answerFile queues the reply for the next file browser; std::nullopt acts as Cancel.
  dialogs.answerFile(std::nullopt);  // cancelled: nothing changes
  viewer.gadget<QPushButton>("BOpen")->click();
  EXPECT_EQ(viewer.label("MFileName"), "No file selected");
  EXPECT_EQ(modelDirectory(), "");
  dialogs.answerFile(path);
  viewer.gadget<QPushButton>("BOpen")->click();
  EXPECT_EQ(viewer.label("MFileName"), path);
  // Only a chosen file, not a cancelled browser, makes its folder the model directory.
  EXPECT_EQ(modelDirectory(), dir.path().toStdString());
  ASSERT_EQ(dialogs.fileBrowsers.size(), 2u);
  EXPECT_EQ(dialogs.fileBrowsers[0].title, "Open log file");
  EXPECT_FALSE(dialogs.fileBrowsers[0].save);
  ASSERT_EQ(dialogs.fileBrowsers[0].filters.size(), 1u);
  EXPECT_EQ(dialogs.fileBrowsers[0].filters[0].description, "*.* (all files)");
  // The first browser starts at "." because the model directory was still empty when it opened.
  EXPECT_EQ(dialogs.fileBrowsers[0].startDirectory, ".");
  resetRememberedDirectories();
}

TEST_F(ViewersTest, ModalViewersEndByTheirButtonOrCloseBox) {
  // Each viewer is ended twice, once by its own button and once by the window's close box.
  for (const char* how : {"button", "closeBox"}) {
    bool shown = false;
    ScopedModalHook hook([&](QWidget* window) {
      auto* panel = dynamic_cast<Panel*>(window);
      ASSERT_NE(panel, nullptr);
      shown = true;
      if (std::string(how) == "closeBox") {
        panel->close();
      } else if (auto* dismiss = panel->gadget<QPushButton>("BDismiss")) {
        dismiss->click();
      } else if (auto* close = panel->gadget<QPushButton>("BClose")) {
        close->click();
      } else {
        panel->gadget<QPushButton>("BOk")->click();
      }
    });
    showAboutWindow(nullptr);
    EXPECT_TRUE(shown) << how;
    shown = false;
    showLogFileWindow(nullptr);
    EXPECT_TRUE(shown) << how;
    shown = false;
    showModelHelpWindow(nullptr, "Tremont");
    EXPECT_TRUE(shown) << how;
  }
}

TEST_F(ViewersTest, AboutAndModelHelpShowTheirTexts) {
  std::string version, title, heading;
  QSize windowSize, pictureSize;
  // Only the help viewer has the IcText picture, so heading and sizes come from it. Hiding the
  // panel lets each show call return.
  ScopedModalHook hook([&](QWidget* window) {
    auto* panel = dynamic_cast<Panel*>(window);
    title = panel->windowTitle().toStdString();
    if (auto* text = panel->gadget<MultiLineText>("TeVersion")) version = text->text();
    if (auto* picture = panel->gadget<QLabel>("IcText")) {
      heading = panel->label("MlTitle");
      pictureSize = picture->pixmap().size();
      windowSize = panel->size();
    }
    panel->hide();
  });
  showAboutWindow(nullptr);
  EXPECT_EQ(title, "Pyxtar About Panel");
  EXPECT_EQ(version, "Software Version: 2.2.1");
  for (const char* demo : {"Tremont", "Linear", "Quillon0", "Quillon1", "Quillon2", "Quillon3"}) {
    showModelHelpWindow(nullptr, demo);
    EXPECT_EQ(title, std::string("Help - ") + demo);
    EXPECT_EQ(heading, std::string(demo) + " model description");
    ASSERT_FALSE(pictureSize.isEmpty()) << demo;
    // The window is the picture plus 27 pixels wide and 75 high; for example, a 400 x 300 picture
    // gives a 427 x 375 window.
    EXPECT_EQ(windowSize, QSize(pictureSize.width() + 27, pictureSize.height() + 75)) << demo;
  }
}

TEST_F(ViewersTest, LogViewerOfAFileWithALongPathStaysOnTheScreenAndShowsItsName) {
  // A log file about 400 characters deep, opened with Open...; then Escape closes the viewer.
  QString folder = dir.path();
  for (int level = 0; level < 6; ++level)
    folder += QString("/results_of_the_monte_carlo_study_%1_with_a_rather_long_folder_name").arg(level);
  ASSERT_TRUE(QDir().mkpath(folder));
  const std::string path = (folder + "/model_run.log").toStdString();
  std::ofstream(path) << "line one\nline two\n";
  ASSERT_GE(path.size(), 400u);
  dialogs.answerFile(path);

  bool closedByEscape = false;
  QRect frame, area;
  QString shown, tooltip, label;
  ScopedModalHook hook([&](QWidget* window) {
    auto* viewer = dynamic_cast<LogFilePanel*>(window);
    ASSERT_NE(viewer, nullptr);
    // A zero-delay timer defers the clicks until the viewer's modal loop is running, so they reach
    // a shown window.
    QTimer::singleShot(0, viewer, [&, viewer] {
      QTest::mouseClick(viewer->gadget<QPushButton>("BOpen"), Qt::LeftButton);
      // Events are processed so the loaded file and the new label are laid out before the frame is
      // measured.
      QApplication::processEvents();
      frame = viewer->frameGeometry();
      area = screenArea(viewer);
      auto* name = viewer->gadget<QLabel>("MFileName");
      label = name->text();
      // shownText is the elided form. If the label is not a PathLabel, shown stays empty and the
      // checks at 185–187 fail.
      if (auto* path = qobject_cast<PathLabel*>(name)) shown = path->shownText();
      tooltip = testing::restingTooltip(name);
      // Activating the viewer and focusing the text routes Escape through normal key handling, as
      // for a user.
      QApplication::setActiveWindow(viewer);
      viewer->gadget<MultiLineText>("TeText")->setFocus();
      QTest::keyClick(viewer->windowHandle(), Qt::Key_Escape);
      // Only Escape counts as the close. Otherwise the hook hides the viewer itself so
      // showLogFileWindow still returns.
      closedByEscape = !viewer->isVisible();
      if (viewer->isVisible()) viewer->hide();
    });
  });
  showLogFileWindow(nullptr);
  EXPECT_TRUE(area.contains(frame)) << "viewer " << frame.width() << " x " << frame.height() << " at "
                                    << frame.x() << ", " << frame.y() << " on " << area.width() << " x "
                                    << area.height();
  EXPECT_EQ(label.toStdString(), path);
  // The elided name keeps the file name, contains an ellipsis and keeps the start of the folder
  // path. The label's text and its tooltip hold the full path.
  EXPECT_TRUE(shown.endsWith("/model_run.log")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith(dir.path().left(4))) << shown.toStdString();
  EXPECT_EQ(tooltip.toStdString(), path);
  EXPECT_TRUE(closedByEscape);
}

}  // namespace
}  // namespace pyxtar
