#pragma once
// The help window: the program's HTML help pages (resources/help) with a contents page and a
// search over all pages. Each window with help has its page "contextNN.html" (NN = its help
// context, 00 to 35); the contents page is "contents.html", the search page "search.html".

#include "gui/framework/dialogs.h"

#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

class QKeyEvent;
class QLineEdit;
class QListWidget;
class QTextBrowser;
class QUrl;

namespace pyxtar {

// The page of a help context: "context07.html".
std::string helpPageName(int context);

struct HelpSearchHit {
  std::string page;   // file name within the help folder
  std::string title;  // the page's <title>, else its file name
};
// Pages of the help folder whose text holds every word of `words` (case-insensitive), in file
// name order. No words: no hits.
std::vector<HelpSearchHit> searchHelp(std::string_view words);

class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  void showContext(int context);
  void showContents();
  void showSearch();
  void runSearch(std::string_view words);
  // The file name of the page shown ("" when the page is missing).
  std::string currentPage() const { return page_; }
  QTextBrowser* browser() const { return browser_; }
  QListWidget* results() const { return results_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Escape closes the window, as it closes every dialog.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showPage(const std::string& page);
  void followLink(const QUrl& url);
  QTextBrowser* browser_;
  QLineEdit* searchField_;
  QListWidget* results_;
  std::string page_;
};

// The program's help window (made on first use).
HelpWindow* helpWindow();
// What the real help service does: shows the help window on the context, contents or search.
// While modal windows open and close, help goes with the modal window open at each moment: it lies
// above it and takes input while it stays open.
void openHelp(HelpCommand command, int context, QWidget* owner);

}  // namespace pyxtar
