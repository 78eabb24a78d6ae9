// The real file browser on special files: FIFOs, devices and kernel entries must never be read to
// decorate the listing or to guess a type, since such a read may block the program for good.

#include "gui/framework/dialogs.h"
#include "tests/gui/framework/gui_test_support.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace pyxtar {
namespace {

// Shows `directory` in the browser and runs the event loop until its model lists `entry` there
// (a file the filter hides is never listed: wait for a folder then).
void waitForListing(QFileDialog* dialog, const QString& directory, const QString& entry) {
  auto* model = dialog->findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  dialog->setDirectory(directory);
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    const QModelIndex folder = model->index(directory);
    for (int row = 0; row < model->rowCount(folder); ++row)
      if (model->index(row, 0, folder).data().toString() == entry) loop.quit();
  });
  poll.start(10);
  loop.exec();
}

class FileBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    ASSERT_TRUE(dir.isValid());
    folder = dir.path();
    fifo = folder + "/pipe.sam";
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    std::ofstream(dir.filePath("notes").toStdString()) << "plain text without an extension\n";
    std::ofstream(dir.filePath("run1.sam").toStdString()) << "1 1\n0.5\n";
  }
  QTemporaryDir dir;
  QString folder;
  QString fifo;
};

TEST_F(FileBrowserTest, ListsAndTypesSpecialFilesWithoutReadingThem) {
  // /proc/kmsg blocks every read until the kernel logs something; the FIFO blocks its opening
  // until a writer comes. Both must be listed, typed in the name field and chosen without a read.
  std::optional<std::string> chosen;
  {
    testing::HangGuard guard("the open browser");
    ScopedModalHook hook([&](QWidget* window) {
      auto* dialog = qobject_cast<QFileDialog*>(window);
      ASSERT_NE(dialog, nullptr);
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      waitForListing(dialog, "/proc", "self");
      for (const char* typed : {"/proc/", "/proc/kmsg", "/dev/", "/dev/zero"}) name->setText(typed);
      waitForListing(dialog, folder, "run1.sam");
      name->setText(fifo);
      static_cast<QDialog*>(dialog)->accept();  // as its Open/Save button does
    });
    FileBrowserRequest request;
    request.title = "Open preprocessed file";
    request.filters = {{"*.sam", "*.sam (sample files)"}, {"*.*", "*.* (all files)"}};
    request.startDirectory = folder.toStdString();
    chosen = realDialogs().browseFile(request);
  }
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, fifo.toStdString());
}

TEST_F(FileBrowserTest, SaveBrowserTakesANameInAKernelFolder) {
  std::optional<std::string> chosen;
  {
    testing::HangGuard guard("the save browser");
    ScopedModalHook hook([&](QWidget* window) {
      auto* dialog = qobject_cast<QFileDialog*>(window);
      ASSERT_NE(dialog, nullptr);
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      for (const char* typed : {"/proc/", "/proc/kmsg", "/proc/x.spc"}) name->setText(typed);
      waitForListing(dialog, "/proc", "self");
      name->setText("/proc/x.spc");
      static_cast<QDialog*>(dialog)->accept();  // as its Open/Save button does
    });
    FileBrowserRequest request;
    request.title = "Save UA/SA configuration";
    request.save = true;
    request.filters = {{"*.spc", "*.spc (spop's files)"}};
    request.startDirectory = folder.toStdString();
    chosen = realDialogs().browseFile(request);
  }
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, "/proc/x.spc");
}

}  // namespace
}  // namespace pyxtar
