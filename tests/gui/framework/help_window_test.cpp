#include "gui/framework/help_window.h"
#include "gui/framework/resources.h"
#include "tests/gui/framework/gui_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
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

// Escape closes the help window, whichever of its gadgets has the keyboard, also while a modal
// window it was opened from stays open (which Escape leaves open).
TEST_F(HelpWindowTest, EscapeClosesTheHelpWindow) {
  QWidget dialog;
  dialog.setWindowTitle("Default truncation");
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  for (const char* focus : {"TSearch", "TeHelp", "BContents", "SlResults"}) {
    SCOPED_TRACE(focus);
    openHelp(HelpCommand::Search, 0, &dialog);
    HelpWindow* window = helpWindow();
    ASSERT_TRUE(window->isVisible());
    window->runSearch("model");
    QApplication::setActiveWindow(window);
    auto* gadget = window->findChild<QWidget*>(focus);
    ASSERT_NE(gadget, nullptr);
    gadget->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), gadget);
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(dialog.isVisible());
  }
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

// The links of the page shown, in the order of the page: (target, where the link's text lies in
// the document).
struct PageLink {
  QString href;
  int start = 0;
  int end = 0;
};
std::vector<PageLink> pageLinks(const QTextBrowser& browser) {
  std::vector<PageLink> links;
  const QTextDocument* document = browser.document();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QString href = fragment.charFormat().anchorHref();
      if (href.isEmpty()) continue;
      if (!links.empty() && links.back().href == href && links.back().end == fragment.position())
        links.back().end = fragment.position() + fragment.length();
      else
        links.push_back({href, fragment.position(), fragment.position() + fragment.length()});
    }
  return links;
}

// Clicks the link to `href` as the user does: scrolled into view, a mouse click in the browser's
// viewport at the middle of the link's text.
void clickLink(HelpWindow* window, const QString& href) {
  QTextBrowser* browser = window->browser();
  const std::vector<PageLink> links = pageLinks(*browser);
  auto link = std::find_if(links.begin(), links.end(), [&](const PageLink& l) { return l.href == href; });
  ASSERT_NE(link, links.end()) << "no link to " << href.toStdString();
  QTextCursor cursor(browser->document());
  cursor.setPosition(link->start);
  const QRect first = browser->cursorRect(cursor);
  cursor.setPosition(link->start + 1);
  const QRect second = browser->cursorRect(cursor);
  // Scrolled so that the link's line lies in the middle of the view.
  browser->verticalScrollBar()->setValue(browser->verticalScrollBar()->value() + first.center().y() -
                                         browser->viewport()->height() / 2);
  cursor.setPosition(link->start);
  const QRect start = browser->cursorRect(cursor);
  ASSERT_TRUE(browser->viewport()->rect().contains(start.center()));
  const QPoint point(start.left() + std::max(1, (second.left() - first.left()) / 2), start.center().y());
  ASSERT_EQ(browser->anchorAt(point), href) << "the point clicked lies on the link";
  QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);
}

// Moves the keyboard to the link to `href` with Tab, as the user does, and presses Enter on it.
void enterLink(HelpWindow* window, const QString& href, Qt::Key key = Qt::Key_Return) {
  QTextBrowser* browser = window->browser();
  const std::vector<PageLink> links = pageLinks(*browser);
  auto link = std::find_if(links.begin(), links.end(), [&](const PageLink& l) { return l.href == href; });
  ASSERT_NE(link, links.end()) << "no link to " << href.toStdString();
  window->activateWindow();
  browser->setFocus();
  // Tab goes from link to link, then through the window's buttons and back to the first link.
  auto onLink = [&] {
    return QApplication::focusWidget() == browser && browser->textCursor().selectionStart() == link->start;
  };
  for (int tab = 0; tab < 40 && !onLink(); ++tab) QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
  ASSERT_TRUE(onLink()) << "Tab reached the link";
  QTest::keyClick(window->windowHandle(), key);
}

TEST_F(HelpWindowTest, ALinkOpensItsPageOnAClickAndOnEnter) {
  const QString help = root.path() + "/help/";
  writePage(help + "contents.html", "Contents",
            "<p>Windows:</p><ul><li><a href=\"context15.html\">Histogram</a></li>"
            "<li><a href=\"context16.html\">Model selection</a></li>"
            "<li><a href=\"https://example.org/context15.html\">Elsewhere</a></li></ul>");
  writePage(help + "context15.html", "Histogram",
            "Curves. Back to the <a href=\"contents.html\">contents</a> or on to "
            "<a href=\"context16.html#executable\">the executable</a>.");
  openHelp(HelpCommand::Contents, 0, nullptr);
  HelpWindow* window = helpWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

  enum class By { Mouse, Return, Enter, Back };
  struct Step {
    By by;
    const char* href;  // the link clicked or entered
    const char* page;  // the page shown afterwards
  };
  const Step steps[] = {
      {By::Mouse, "context16.html", "context16.html"},
      {By::Back, "", "contents.html"},
      {By::Mouse, "context15.html", "context15.html"},
      {By::Mouse, "contents.html", "contents.html"},
      {By::Return, "context16.html", "context16.html"},
      {By::Back, "", "contents.html"},
      {By::Enter, "context15.html", "context15.html"},
      {By::Return, "context16.html#executable", "context16.html"},
      {By::Back, "", "context15.html"},
      {By::Mouse, "contents.html", "contents.html"},
      {By::Mouse, "https://example.org/context15.html", "contents.html"},  // not followed
      {By::Return, "https://example.org/context15.html", "contents.html"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.href) + " by " + std::to_string(static_cast<int>(step.by)));
    switch (step.by) {
      case By::Mouse: clickLink(window, step.href); break;
      case By::Return: enterLink(window, step.href, Qt::Key_Return); break;
      case By::Enter: enterLink(window, step.href, Qt::Key_Enter); break;
      case By::Back: clickThroughWindowSystem(window, window->findChild<QPushButton*>("BBack")); break;
    }
    EXPECT_EQ(window->currentPage(), step.page);
    EXPECT_EQ(window->browser()->source().fileName().toStdString(), step.page);
  }
}

TEST_F(HelpWindowTest, EveryLinkOfTheInstalledPagesOpensItsPage) {
  setResourceRoot(std::string(PYXTAR_SOURCE_DIR) + "/resources");
  const QDir folder(QString::fromStdString(helpDirectory()));
  const QStringList pages = folder.entryList({"*.html"}, QDir::Files, QDir::Name);
  ASSERT_GT(pages.size(), 30);
  openHelp(HelpCommand::Contents, 0, nullptr);
  HelpWindow* window = helpWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  int followed = 0;
  for (const QString& page : pages) {
    // Each page reached from the contents page, as the user reaches it.
    window->showContents();
    if (page != "contents.html") {
      clickLink(window, page);
      ASSERT_EQ(window->currentPage(), page.toStdString()) << "the contents page links to every page";
    }
    const std::vector<PageLink> links = pageLinks(*window->browser());
    for (const PageLink& link : links) {
      SCOPED_TRACE(page.toStdString() + " -> " + link.href.toStdString());
      ASSERT_TRUE(QFile::exists(folder.filePath(QUrl(link.href).path()))) << "the link's page exists";
      clickLink(window, link.href);
      EXPECT_EQ(window->currentPage(), QUrl(link.href).path().toStdString());
      clickThroughWindowSystem(window, window->findChild<QPushButton*>("BBack"));
      EXPECT_EQ(window->currentPage(), page.toStdString()) << "Back returns to the page";
      ++followed;
    }
  }
  EXPECT_GT(followed, 60);
  // Fixed samples from the contents, by mouse and by keyboard.
  window->showContents();
  clickLink(window, "context05.html");
  EXPECT_EQ(window->currentPage(), "context05.html");
  window->showContents();
  enterLink(window, "context05.html");
  EXPECT_EQ(window->currentPage(), "context05.html");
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
