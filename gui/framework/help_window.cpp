#include "gui/framework/help_window.h"

#include "gui/framework/qt_text.h"
#include "gui/framework/resources.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>

namespace pyxtar {
namespace {

QString pageText(const QString& path, QString* title) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QString html = QString::fromUtf8(file.read(4 * 1024 * 1024));
  QRegularExpression titleExpression("<title>(.*)</title>",
                                     QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::DotMatchesEverythingOption |
                                         QRegularExpression::InvertedGreedinessOption);
  QRegularExpressionMatch match = titleExpression.match(html);
  if (title != nullptr) *title = match.hasMatch() ? match.captured(1).simplified() : QString();
  QTextDocument document;
  document.setHtml(html);
  return document.toPlainText();
}

// A modal window blocks the input of every window but its own and those of its transient windows:
// help shown while one is open is made the transient window of `modal`, the modal window open
// now, so that it lies above it and can be read, scrolled and clicked while it stays open. With
// no modal window (or help itself) help belongs to no window.
void tieToModalWindow(HelpWindow* window, QWidget* modal) {
  window->winId();  // the native window exists from here on
  QWindow* handle = window->windowHandle();
  if (handle == nullptr) return;
  handle->setTransientParent(modal != nullptr && modal != window ? modal->windowHandle() : nullptr);
}

}  // namespace

std::string helpPageName(int context) {
  char name[32];
  std::snprintf(name, sizeof name, "context%02d.html", context);
  return name;
}

std::vector<HelpSearchHit> searchHelp(std::string_view words) {
  std::vector<HelpSearchHit> hits;
  QStringList wanted = toQString(words).split(' ', Qt::SkipEmptyParts);
  std::string folder = helpDirectory();
  if (wanted.isEmpty() || folder.empty()) return hits;
  QDir dir(toQString(folder));
  const QStringList pages = dir.entryList({"*.html"}, QDir::Files, QDir::Name);
  for (const QString& page : pages) {
    QString title;
    QString text = pageText(dir.filePath(page), &title);
    bool all = true;
    for (const QString& word : wanted)
      if (!text.contains(word, Qt::CaseInsensitive)) all = false;
    if (all) hits.push_back({toStdString(page), toStdString(title.isEmpty() ? page : title)});
  }
  return hits;
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("HelpWindow");
  setWindowTitle("Pyxtar help");
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto* contents = new QPushButton("Contents", this);
  contents->setObjectName("BContents");
  auto* back = new QPushButton("Back", this);
  back->setObjectName("BBack");
  searchField_ = new QLineEdit(this);
  searchField_->setObjectName("TSearch");
  searchField_->setPlaceholderText("Search words");
  auto* search = new QPushButton("Search", this);
  search->setObjectName("BSearch");
  bar->addWidget(contents);
  bar->addWidget(back);
  bar->addWidget(searchField_, 1);
  bar->addWidget(search);
  layout->addLayout(bar);
  results_ = new QListWidget(this);
  results_->setObjectName("SlResults");
  results_->setMaximumHeight(120);
  results_->hide();
  layout->addWidget(results_);
  browser_ = new QTextBrowser(this);
  browser_->setObjectName("TeHelp");
  browser_->setOpenLinks(false);
  layout->addWidget(browser_, 1);
  resize(640, 520);
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->installEventFilter(this);

  connect(contents, &QPushButton::clicked, this, [this] { showContents(); });
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  auto doSearch = [this] { runSearch(toStdString(searchField_->text())); };
  connect(search, &QPushButton::clicked, this, doSearch);
  connect(searchField_, &QLineEdit::returnPressed, this, doSearch);
  connect(results_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    showPage(toStdString(item->data(Qt::UserRole).toString()));
  });
  connect(results_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    showPage(toStdString(item->data(Qt::UserRole).toString()));
  });
  // Links between help pages stay in the window; other links are not followed.
  connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { followLink(url); });
  // The page named is the one shown, also after Back.
  connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& source) {
    if (source.isLocalFile()) page_ = toStdString(QFileInfo(source.toLocalFile()).fileName());
  });
}

void HelpWindow::followLink(const QUrl& url) {
  // A click or Enter on a link hands it over resolved against the page shown: a link between
  // help pages arrives as the file URL of a page in the help folder (a relative one only when no
  // page is shown).
  QString name;
  if (url.isRelative() && url.scheme().isEmpty()) {
    name = url.path();
  } else if (url.isLocalFile()) {
    const QFileInfo target(url.toLocalFile());
    const QString folder = QFileInfo(toQString(helpDirectory())).canonicalFilePath();
    if (folder.isEmpty() || QFileInfo(target.absolutePath()).canonicalFilePath() != folder) return;
    name = target.fileName();
  }
  if (name.isEmpty() || name.contains('/') || !name.endsWith(".html", Qt::CaseInsensitive)) return;
  showPage(toStdString(name));
  if (url.hasFragment() && !page_.empty()) browser_->scrollToAnchor(url.fragment());
}

void HelpWindow::showPage(const std::string& page) {
  std::string folder = helpDirectory();
  QString path = toQString(folder + "/" + page);
  if (folder.empty() || !QFile::exists(path)) {
    page_.clear();
    browser_->setPlainText(toQString("There is no help page " + page + "."));
    return;
  }
  page_ = page;
  browser_->setSearchPaths({toQString(folder)});
  browser_->setSource(QUrl::fromLocalFile(path));
}

void HelpWindow::showContext(int context) {
  results_->hide();
  showPage(helpPageName(context));
}

void HelpWindow::showContents() {
  results_->hide();
  showPage("contents.html");
}

void HelpWindow::showSearch() {
  showPage("search.html");
  results_->show();
  searchField_->setFocus();
}

void HelpWindow::runSearch(std::string_view words) {
  searchField_->setText(toQString(words));
  results_->clear();
  results_->show();
  for (const HelpSearchHit& hit : searchHelp(words)) {
    auto* item = new QListWidgetItem(toQString(hit.title), results_);
    item->setData(Qt::UserRole, toQString(hit.page));
  }
  if (results_->count() == 0) new QListWidgetItem("No page holds these words.", results_);
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
  // Help stays with the modal window open at each moment: one shown while help is open takes it,
  // and when one ends (a dialog opened from a dialog) help goes back above the one still open.
  // A window is shown before it becomes the active modal window and hidden after it stops being
  // one. Windows the user iconifies or restores leave the modal windows as they were.
  const QEvent::Type type = event->type();
  if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous() || watched == this ||
      !watched->isWidgetType() || !isVisible())
    return QWidget::eventFilter(watched, event);
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->isWindow() && widget->isModal()) {
    if (type == QEvent::Show) {
      tieToModalWindow(this, widget);
    } else {
      QWidget* open = QApplication::activeModalWidget();
      tieToModalWindow(this, open);
      if (open != nullptr) raise();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    event->accept();
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

HelpWindow* helpWindow() {
  static QPointer<HelpWindow> window;
  if (window.isNull()) {
    window = new HelpWindow;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    if (QCoreApplication::instance() != nullptr)
      QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, window.data(),
                       &QObject::deleteLater);
  }
  return window.data();
}

void openHelp(HelpCommand command, int context, QWidget* owner) {
  HelpWindow* window = helpWindow();
  switch (command) {
    case HelpCommand::Context: window->showContext(context); break;
    case HelpCommand::Contents: window->showContents(); break;
    case HelpCommand::Search: window->showSearch(); break;
  }
  if (!window->isVisible()) moveToView(window, owner);
  tieToModalWindow(window, QApplication::activeModalWidget());
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace pyxtar
