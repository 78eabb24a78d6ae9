#include "gui/framework/help_window.h"
#include "gui/framework/resources.h"
#include "tests/gui/framework/gui_test_support.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace pyxtar {
namespace {

void writePage(const QString& path, const QString& title, const QString& body) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(("<html><head><title>" + title + "</title></head><body>" + body + "</body></html>").toUtf8());
}

class HelpWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    ASSERT_TRUE(root.isValid());
    QDir(root.path()).mkpath("help");
    QString help = root.path() + "/help/";
    writePage(help + "contents.html", "Contents", "<a href=\"context16.html\">Model selection</a>");
    writePage(help + "search.html", "Search", "Type words.");
    writePage(help + "context16.html", "Model selection",
              "Choose the internal model or an external <b>Executable</b>.");
    writePage(help + "context15.html", "Histogram", "Frequency, cumulative and inverse cumulative curves.");
    setResourceRoot(root.path().toStdString());
  }
  void TearDown() override {
    setResourceRoot("");
    delete helpWindow();
  }
  QTemporaryDir root;
};

TEST_F(HelpWindowTest, ContextContentsAndSearchPages) {
  EXPECT_EQ(helpPageName(7), "context07.html");
  EXPECT_EQ(helpPageName(35), "context35.html");

  realDialogs().showHelp(HelpCommand::Context, 16, nullptr);
  HelpWindow* window = helpWindow();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->currentPage(), "context16.html");
  EXPECT_TRUE(window->browser()->toPlainText().contains("external Executable"));

  openHelp(HelpCommand::Context, 5, nullptr);  // no page written for it
  EXPECT_EQ(window->currentPage(), "");
  EXPECT_TRUE(window->browser()->toPlainText().contains("There is no help page context05.html."));

  openHelp(HelpCommand::Contents, 0, nullptr);
  EXPECT_EQ(window->currentPage(), "contents.html");
  emit window->browser()->anchorClicked(QUrl("context16.html"));
  EXPECT_EQ(window->currentPage(), "context16.html");
  emit window->browser()->anchorClicked(QUrl("https://example.org/context15.html"));
  EXPECT_EQ(window->currentPage(), "context16.html");  // outside links are not followed

  openHelp(HelpCommand::Search, 0, nullptr);
  EXPECT_EQ(window->currentPage(), "search.html");
  EXPECT_TRUE(window->results()->isVisibleTo(window));
  window->runSearch("MODEL executable");
  ASSERT_EQ(window->results()->count(), 1);
  EXPECT_EQ(window->results()->item(0)->text(), "Model selection");
  emit window->results()->itemClicked(window->results()->item(0));
  EXPECT_EQ(window->currentPage(), "context16.html");
}

// Clicks `button` of the help window as the user does: through the window system, where a window
// blocked by a modal one gets no input.
void clickThroughWindowSystem(HelpWindow* window, QPushButton* button) {
  ASSERT_NE(window->windowHandle(), nullptr);
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                    button->mapTo(window, button->rect().center()));
}

TEST_F(HelpWindowTest, HelpFromAModalWindowTakesInputWhileTheWindowStaysOpen) {
  // Help already open from a non-modal window, and help opened first from the modal one.
  for (bool openBefore : {true, false}) {
    SCOPED_TRACE(openBefore ? "help open before" : "help opened from the modal window");
    if (openBefore) openHelp(HelpCommand::Context, 15, nullptr);
    QWidget dialog;
    dialog.setWindowTitle("Model selection");
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    openHelp(HelpCommand::Context, 16, &dialog);
    HelpWindow* window = helpWindow();
    ASSERT_TRUE(window->isVisible());
    ASSERT_EQ(window->currentPage(), "context16.html");
    clickThroughWindowSystem(window, window->findChild<QPushButton*>("BContents"));
    EXPECT_EQ(window->currentPage(), "contents.html") << "the help window ignored the click";
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(window->windowHandle()->transientParent(), dialog.windowHandle())
        << "the help window is kept above the modal window";
    dialog.hide();
    // Opened again without a modal window, the help window belongs to no other window.
    openHelp(HelpCommand::Context, 15, nullptr);
    EXPECT_EQ(window->windowHandle()->transientParent(), nullptr);
    clickThroughWindowSystem(window, window->findChild<QPushButton*>("BContents"));
    EXPECT_EQ(window->currentPage(), "contents.html");
    delete window;
  }
}

// Whether the help window, shown on a page, takes a click on its contents button from the user.
bool takesInput(HelpWindow* window) {
  window->showContext(16);
  clickThroughWindowSystem(window, window->findChild<QPushButton*>("BContents"));
  return window->currentPage() == "contents.html";
}

TEST_F(HelpWindowTest, HelpFollowsTheModalWindowOpenAtEachMoment) {
  // Help asked for from a dialog opened from a dialog goes back to the outer dialog when the inner
  // one ends, however it ends; a dialog opened while help is open takes help over and gives it
  // back when it ends; with the last modal window gone help belongs to no window.
  enum class End { Hidden, HiddenThenDeleted, Closed, DeletedWhileShown };
  for (End end : {End::Hidden, End::HiddenThenDeleted, End::Closed, End::DeletedWhileShown}) {
    SCOPED_TRACE(static_cast<int>(end));
    auto modal = [](QWidget* parent, const char* title) {
      auto* dialog = new QWidget(parent, parent != nullptr ? Qt::Dialog : Qt::Window);
      dialog->setAttribute(Qt::WA_DeleteOnClose, false);
      dialog->setWindowTitle(title);
      dialog->setWindowModality(Qt::ApplicationModal);
      dialog->show();
      return dialog;
    };
    auto finish = [end](QWidget* dialog) {
      switch (end) {
        case End::Hidden: dialog->hide(); break;
        case End::HiddenThenDeleted: dialog->hide(); delete dialog; break;
        case End::Closed: dialog->close(); break;
        case End::DeletedWhileShown: delete dialog; break;
      }
    };
    std::unique_ptr<QWidget> outer(modal(nullptr, "Input factors"));
    QWidget* inner = modal(outer.get(), "Correlation");
    openHelp(HelpCommand::Context, 16, inner);
    HelpWindow* window = helpWindow();
    QWindow* help = window->windowHandle();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->transientParent(), inner->windowHandle());
    finish(inner);
    EXPECT_EQ(help->transientParent(), outer->windowHandle()) << "help stays above the outer dialog";
    EXPECT_TRUE(takesInput(window)) << "the outer dialog blocks help";

    QWidget* next = modal(outer.get(), "Distribution");
    EXPECT_EQ(help->transientParent(), next->windowHandle());
    EXPECT_TRUE(takesInput(window)) << "a dialog opened after help blocks it";
    finish(next);
    EXPECT_EQ(help->transientParent(), outer->windowHandle());
    EXPECT_TRUE(takesInput(window));

    outer->hide();
    EXPECT_EQ(help->transientParent(), nullptr);
    EXPECT_TRUE(takesInput(window));
    outer.reset();
    delete window;
  }
}

TEST_F(HelpWindowTest, SearchNeedsEveryWord) {
  auto pages = [](std::string_view words) {
    std::vector<std::string> names;
    for (const HelpSearchHit& hit : searchHelp(words)) names.push_back(hit.page);
    return names;
  };
  EXPECT_EQ(pages("cumulative"), std::vector<std::string>{"context15.html"});
  EXPECT_EQ(pages("model"), (std::vector<std::string>{"contents.html", "context16.html"}));
  EXPECT_EQ(pages("model histogram"), std::vector<std::string>{});
  EXPECT_EQ(pages("   "), std::vector<std::string>{});
  EXPECT_EQ(searchHelp("cumulative").front().title, "Histogram");
}

TEST_F(HelpWindowTest, InstalledContentsPageListsEveryContext) {
  setResourceRoot(std::string(PYXTAR_SOURCE_DIR) + "/resources");
  QFile file(QString::fromStdString(helpDirectory() + "/contents.html"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QString html = QString::fromUtf8(file.readAll());
  std::set<int> contexts;
  QRegularExpression link("href=\"context(\\d\\d)\\.html\"");
  for (auto it = link.globalMatch(html); it.hasNext();) contexts.insert(it.next().captured(1).toInt());
  std::set<int> expected;
  for (int c = 0; c <= 35; ++c)
    if (c != 19) expected.insert(c);  // context 19 belongs to no window
  EXPECT_EQ(contexts, expected);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(helpDirectory() + "/search.html")));
}

}  // namespace
}  // namespace pyxtar
