// The real file browser on special files: FIFOs, devices and kernel entries must never be read to
// decorate the listing or to guess a type, since such a read may block the program for good. And
// the names typed into it: a leading "~" is a home folder.

#include "gui/framework/dialogs.h"
#include "tests/gui/framework/gui_test_support.h"

#include <QApplication>
#include <QEventLoop>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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

// What the question before replacing a file looked like, and how it was answered.
struct ReplaceQuestion {
  QString title;
  QString text;
  QRect geometry;
  QRect browser;
  int width = 0;
};

TEST_F(FileBrowserTest, ReplacingAFileIsAskedOnTheBrowserWithItsWholeTitle) {
  // The user types the name of a file that exists and presses Return: the question opens centred
  // on the browser, its whole title shown. Escape answers No (the browser stays open), Return
  // again and Yes replace it.
  const QString title = "Save sample file as (the file's new place)";
  std::vector<ReplaceQuestion> questions;
  bool openAfterNo = false;
  std::optional<std::string> chosen;
  {
    testing::HangGuard guard("the replace question");
    // The question is found as the modal window in front, however it is made.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible() || box->property("seen").toBool()) return;
      box->setProperty("seen", true);
      auto* browser = qobject_cast<QFileDialog*>(box->parentWidget());
      questions.push_back({box->windowTitle(), box->text(), box->frameGeometry(),
                           browser != nullptr ? browser->frameGeometry() : QRect(), box->width()});
      QApplication::setActiveWindow(box);
      if (questions.size() == 1) {
        QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
      } else {
        for (QAbstractButton* button : box->buttons())
          if (box->buttonRole(button) == QMessageBox::AcceptRole || box->buttonRole(button) == QMessageBox::YesRole)
            QTest::mouseClick(button, Qt::LeftButton);
      }
    });
    watch.start(10);
    ScopedModalHook hook([&](QWidget* window) {
      auto* dialog = qobject_cast<QFileDialog*>(window);
      if (dialog == nullptr) return;
      QTimer::singleShot(0, dialog, [&, dialog] {
        waitForListing(dialog, folder, "run1.sam");
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        QApplication::setActiveWindow(dialog);
        name->setFocus();
        QTest::keyClicks(name, "run1.sam");
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        openAfterNo = dialog->isVisible();
        if (dialog->isVisible()) QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        if (dialog->isVisible()) dialog->reject();
      });
    });
    FileBrowserRequest request;
    request.title = title.toStdString();
    request.save = true;
    request.filters = {{"*.sam", "*.sam (sample files)"}};
    request.startDirectory = folder.toStdString();
    chosen = realDialogs().browseFile(request);
  }
  ASSERT_EQ(questions.size(), 2u);
  QFont bold = QApplication::font();
  bold.setBold(true);
  for (const ReplaceQuestion& question : questions) {
    EXPECT_EQ(question.title, title);
    EXPECT_EQ(question.text, "run1.sam already exists.\nDo you want to replace it?");
    EXPECT_GE(question.width, QFontMetrics(bold).horizontalAdvance(title) + 100) << "the title is cut";
    EXPECT_LE((question.geometry.center() - question.browser.center()).manhattanLength(), 4)
        << "box at " << question.geometry.x() << ", " << question.geometry.y() << ", browser centred at "
        << question.browser.center().x() << ", " << question.browser.center().y();
  }
  EXPECT_TRUE(openAfterNo) << "Escape answers No and the browser stays open";
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, dir.filePath("run1.sam").toStdString());
}

// Runs the real browser, typing each name of `names` into its name field key by key, then its
// Open or Save button; a name of a folder opens that folder. The path chosen; the texts of the
// boxes the browser showed (each closed at once) go to `boxes`.
std::optional<std::string> browseTyping(const FileBrowserRequest& request, const std::vector<QString>& names,
                                        std::vector<std::string>& boxes) {
  testing::HangGuard guard("the browser with typed names");
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back(box->text().toStdString());
      box->reject();
    }
  });
  watch.start(10);
  ScopedModalHook hook([&](QWidget* window) {
    auto* dialog = qobject_cast<QFileDialog*>(window);
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(buttons, nullptr);
    QPushButton* accept = buttons->button(request.save ? QDialogButtonBox::Save : QDialogButtonBox::Open);
    ASSERT_NE(accept, nullptr);
    QApplication::setActiveWindow(dialog);
    for (const QString& name : names) {
      if (!dialog->isVisible()) break;
      field->setFocus();
      field->selectAll();
      QTest::keyClicks(field, name);
      EXPECT_EQ(field->text(), name);
      EXPECT_TRUE(accept->isEnabled()) << name.toStdString();
      QTest::mouseClick(accept, Qt::LeftButton);
    }
    if (dialog->isVisible()) dialog->reject();
  });
  return realDialogs().browseFile(request);
}

// Sets HOME while it lives.
class ScopedHome {
 public:
  explicit ScopedHome(const QString& home) : old_(qgetenv("HOME")), had_(qEnvironmentVariableIsSet("HOME")) {
    qputenv("HOME", QFile::encodeName(home));
  }
  ~ScopedHome() {
    if (had_)
      qputenv("HOME", old_);
    else
      qunsetenv("HOME");
  }

 private:
  QByteArray old_;
  bool had_;
};

// As in the kit's own browser, a typed name that starts with "~" alone or "~/" is in the home
// folder, and one that starts with "~user" in that user's home folder. Elsewhere in a name, before
// a name that is no user, or when the shown folder holds the name as typed, "~" is a letter.
TEST_F(FileBrowserTest, ALeadingTildeTypedIsTheHomeFolder) {
  QTemporaryDir homeDir;
  ASSERT_TRUE(homeDir.isValid());
  const QString home = homeDir.path();
  ScopedHome scopedHome(home);
  ASSERT_TRUE(QDir(home).mkpath("sub"));
  std::ofstream((home + "/tx.psc").toStdString()) << "x\n";
  std::ofstream((home + "/sub/ty.psc").toStdString()) << "y\n";
  const QString odd = folder + "/odd";  // holds a folder named "~"
  ASSERT_TRUE(QDir(odd).mkpath("~"));
  std::ofstream((odd + "/~/own.psc").toStdString()) << "z\n";
  const passwd* me = ::getpwuid(::getuid());
  ASSERT_NE(me, nullptr);
  const QString myName = QFile::decodeName(me->pw_name);
  const QString myHome = QFile::decodeName(me->pw_dir);
  ASSERT_NE(myHome, home);

  struct Case {
    bool save;
    std::vector<QString> typed;
    QString chosen;
    QString start;  // "" the fixture's folder
  };
  const Case cases[] = {
      {true, {"~/x"}, home + "/x.psc", {}},
      {true, {"~/sub/y.psc"}, home + "/sub/y.psc", {}},
      {true, {"~", "z"}, home + "/z.psc", {}},
      {true, {"~/", "sub", "z"}, home + "/sub/z.psc", {}},
      {true, {"~" + myName + "/w"}, myHome + "/w.psc", {}},
      {true, {"a~b"}, folder + "/a~b.psc", {}},
      {true, {"x~/~"}, folder + "/x~/~.psc", {}},
      {true, {"~no-such-user-here/x.psc"}, folder + "/~no-such-user-here/x.psc", {}},
      {true, {"~/x"}, home + "/x.psc", odd},  // no "x" in odd's "~"
      {false, {"~/tx.psc"}, home + "/tx.psc", {}},
      {false, {"~/sub/ty.psc"}, home + "/sub/ty.psc", {}},
      {false, {"~", "tx.psc"}, home + "/tx.psc", {}},
      {false, {"~/own.psc"}, odd + "/~/own.psc", odd},
  };
  for (const Case& c : cases) {
    std::string trace = c.save ? "save" : "open";
    for (const QString& name : c.typed) trace += " [" + name.toStdString() + "]";
    SCOPED_TRACE(trace);
    FileBrowserRequest request;
    request.title = c.save ? "Save current configuration" : "Open configuration";
    request.save = c.save;
    request.filters = {{"*.psc", "*.psc (project's files)"}};
    request.startDirectory = (c.start.isEmpty() ? folder : c.start).toStdString();
    std::vector<std::string> boxes;
    const std::optional<std::string> chosen = browseTyping(request, c.typed, boxes);
    for (const std::string& box : boxes) ADD_FAILURE() << box;
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, c.chosen.toStdString());
  }
}

}  // namespace
}  // namespace pyxtar
