#pragma once
// The dialog services of the windows: message boxes of four kinds, the file browser, a text
// prompt and help. Windows reach them through dialogs(); tests install ScriptedDialogs, which
// records every request and answers from a script, so that no modal loop ever blocks a test.
// A modal hook lets a test act on each modal window (panel or real dialog) as it opens.

#include "gui/framework/placement.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace pyxtar {

enum class BoxKind { Error, Warning, Question, Information };

struct BoxRequest {
  BoxKind kind = BoxKind::Information;
  std::string message;
  std::string title;        // empty: the default title of the kind
  std::string applyLabel;   // empty: "OK"; a caret marks the keyboard letter ("^Yes")
  std::string cancelLabel;  // empty: "Cancel"
  bool withCancel = false;  // show the second (cancel) button
  bool cancelIsDefault = false;  // Return answers with the cancel button (a question that destroys)
  Placement placement = Placement::Screen;
  QWidget* owner = nullptr;
};

struct FileFilter {
  std::string pattern;      // "*.sam"
  std::string description;  // "*.sam (sample files)"
};

struct FileBrowserRequest {
  QWidget* owner = nullptr;
  std::string title;
  bool save = false;  // save mode: a new file name may be typed
  std::vector<FileFilter> filters;
  std::string startDirectory = ".";
  Placement placement = Placement::Screen;
};

struct TextPromptRequest {
  QWidget* owner = nullptr;
  std::string title;
  std::string label;  // a caret marks the keyboard letter ("^Name:"), as in button labels
  std::string initial;
  Placement placement = Placement::Screen;
};

enum class HelpCommand { Context, Contents, Search };

class DialogServices {
 public:
  virtual ~DialogServices() = default;
  // True when the box was closed with its confirming (apply) button.
  virtual bool showBox(const BoxRequest& request) = 0;
  // The chosen path; none when the user cancelled.
  virtual std::optional<std::string> browseFile(const FileBrowserRequest& request) = 0;
  virtual std::optional<std::string> promptText(const TextPromptRequest& request) = 0;
  // Opens help: one context (0 to 35), the contents, or the search.
  virtual void showHelp(HelpCommand command, int context, QWidget* owner) = 0;
};

// The services in use: the installed ones, else the real Qt dialogs.
DialogServices& dialogs();
// Installs services (not owned); nullptr restores the real dialogs.
void setDialogServices(DialogServices* services);
DialogServices& realDialogs();

// Modal hook: called with every modal window right after it is shown, before its event loop runs.
// A window that the hook hides (or a dialog it closes) does not enter its loop.
using ModalHook = std::function<void(QWidget*)>;
void setModalHook(ModalHook hook);
void runModalHook(QWidget* window);

// Boxes as the windows use them. The title "" gives the kind's default title.
void errorBox(QWidget* owner, std::string_view message, std::string_view title = "Error",
              Placement placement = Placement::Screen);
void warningBox(QWidget* owner, std::string_view message, std::string_view title = "",
                Placement placement = Placement::Screen);
void informationBox(QWidget* owner, std::string_view message, std::string_view title = "",
                    Placement placement = Placement::Screen);
// YesNoDefaultNo: "^Yes" and "^No" with No the default button (Return answers No), for a question
// whose Yes throws work away.
enum class QuestionButtons { YesNo, Proceed, YesNoDefaultNo };
// True when answered with "^Yes" / "^Proceed".
bool questionBox(QWidget* owner, std::string_view message, std::string_view title = "",
                 QuestionButtons buttons = QuestionButtons::YesNo,
                 Placement placement = Placement::Screen);
// A warning that asks yes or no.
bool warningQuestion(QWidget* owner, std::string_view message, std::string_view title = "",
                     Placement placement = Placement::Screen);

std::string defaultBoxTitle(BoxKind kind);
// "^Yes" -> "&Yes" (a literal '&' is doubled).
std::string mnemonicLabel(std::string_view caretLabel);
// The filter as the browser shows it: "description (pattern)".
std::string filterText(const FileFilter& filter);
// The directory part of a path ("." when it has none).
std::string directoryOfPath(std::string_view path);

// A remembered stage directory: `get` gives it ("" when unset); `set` enters a chosen directory
// and remembers it only when entering it succeeds.
struct StageDirectory {
  std::function<std::string()> get;
  std::function<void(const std::string&)> set;
};

// The browser flow shared by every window: start in the stage directory when it is set, else in
// "."; after a choice hand the chosen directory to the stage directory's setter.
std::optional<std::string> chooseFile(FileBrowserRequest request, const StageDirectory* stage);

// Test double: records every request and answers from queues (an empty queue answers "cancel":
// false, no path, no text). Installs itself while it lives.
class ScriptedDialogs : public DialogServices {
 public:
  ScriptedDialogs();
  ~ScriptedDialogs() override;
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  void answerBox(bool answer) { boxAnswers_.push_back(answer); }
  void answerFile(std::optional<std::string> path) { fileAnswers_.push_back(std::move(path)); }
  void answerText(std::optional<std::string> text) { textAnswers_.push_back(std::move(text)); }

  struct HelpCall {
    HelpCommand command;
    int context;
    QWidget* owner;
  };
  std::vector<BoxRequest> boxes;
  std::vector<FileBrowserRequest> fileBrowsers;
  std::vector<TextPromptRequest> textPrompts;
  std::vector<HelpCall> helpCalls;
  std::vector<std::string> order;  // "box", "file", "text", "help" in request order
  // Called with each request before it is answered (for example to look at the screen state).
  std::function<void(const BoxRequest&)> onBox;

  bool showBox(const BoxRequest& request) override;
  std::optional<std::string> browseFile(const FileBrowserRequest& request) override;
  std::optional<std::string> promptText(const TextPromptRequest& request) override;
  void showHelp(HelpCommand command, int context, QWidget* owner) override;

 private:
  DialogServices* previous_;
  std::deque<bool> boxAnswers_;
  std::deque<std::optional<std::string>> fileAnswers_;
  std::deque<std::optional<std::string>> textAnswers_;
};

// Installs a modal hook while it lives.
class ScopedModalHook {
 public:
  explicit ScopedModalHook(ModalHook hook);
  ~ScopedModalHook();
  ScopedModalHook(const ScopedModalHook&) = delete;
  ScopedModalHook& operator=(const ScopedModalHook&) = delete;
};

}  // namespace pyxtar
