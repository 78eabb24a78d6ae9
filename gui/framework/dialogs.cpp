#include "gui/framework/dialogs.h"

#include "gui/framework/help_window.h"
#include "gui/framework/qt_text.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace pyxtar {
namespace {

DialogServices* installed = nullptr;
ModalHook modalHook;

QMessageBox::Icon iconOf(BoxKind kind) {
  switch (kind) {
    case BoxKind::Error: return QMessageBox::Critical;
    case BoxKind::Warning: return QMessageBox::Warning;
    case BoxKind::Question: return QMessageBox::Question;
    case BoxKind::Information: return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

class QtDialogs : public DialogServices {
 public:
  bool showBox(const BoxRequest& request) override {
    QMessageBox box(iconOf(request.kind),
                    toQString(request.title.empty() ? defaultBoxTitle(request.kind) : request.title),
                    toQString(request.message), QMessageBox::NoButton, request.owner);
    box.setTextFormat(Qt::PlainText);
    QPushButton* apply = box.addButton(
        toQString(mnemonicLabel(request.applyLabel.empty() ? "^OK" : request.applyLabel)),
        QMessageBox::AcceptRole);
    apply->setObjectName("apply");
    if (request.withCancel) {
      QPushButton* cancel = box.addButton(
          toQString(mnemonicLabel(request.cancelLabel.empty() ? "^Cancel" : request.cancelLabel)),
          QMessageBox::RejectRole);
      cancel->setObjectName("cancel");
      box.setEscapeButton(cancel);
    }
    box.setDefaultButton(apply);
    box.adjustSize();
    place(&box, request.placement, request.owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    runModalHook(&box);
    if (box.isVisible()) box.exec();
    return box.clickedButton() == apply;
  }

  std::optional<std::string> browseFile(const FileBrowserRequest& request) override {
    QFileDialog dialog(request.owner, toQString(request.title), toQString(request.startDirectory));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters;
    for (const FileFilter& filter : request.filters) filters << toQString(filterText(filter));
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    dialog.adjustSize();
    place(&dialog, request.placement, request.owner);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    runModalHook(&dialog);
    int result = dialog.isVisible() ? dialog.exec() : dialog.result();
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return toStdString(dialog.selectedFiles().front());
  }

  std::optional<std::string> promptText(const TextPromptRequest& request) override {
    QInputDialog dialog(request.owner);
    dialog.setWindowTitle(toQString(request.title));
    // The prompt is a kit text like a button label: a caret marks the letter that moves the
    // keyboard to the answer field.
    dialog.setLabelText(toQString(mnemonicLabel(request.label)));
    dialog.setTextValue(toQString(request.initial));
    if (auto* label = dialog.findChild<QLabel*>(); label != nullptr && label->buddy() == nullptr)
      label->setBuddy(dialog.findChild<QLineEdit*>());
    dialog.adjustSize();
    place(&dialog, request.placement, request.owner);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    runModalHook(&dialog);
    int result = dialog.isVisible() ? dialog.exec() : dialog.result();
    if (result != QDialog::Accepted) return std::nullopt;
    return toStdString(dialog.textValue());
  }

  void showHelp(HelpCommand command, int context, QWidget* owner) override {
    openHelp(command, context, owner);
  }
};

bool box(BoxKind kind, QWidget* owner, std::string_view message, std::string_view title,
         Placement placement, std::string apply = "", std::string cancel = "",
         bool withCancel = false) {
  BoxRequest request;
  request.kind = kind;
  request.owner = owner;
  request.message = std::string(message);
  request.title = std::string(title);
  request.placement = placement;
  request.applyLabel = std::move(apply);
  request.cancelLabel = std::move(cancel);
  request.withCancel = withCancel;
  return dialogs().showBox(request);
}

}  // namespace

DialogServices& realDialogs() {
  static QtDialogs instance;
  return instance;
}

DialogServices& dialogs() { return installed != nullptr ? *installed : realDialogs(); }

void setDialogServices(DialogServices* services) { installed = services; }

void setModalHook(ModalHook hook) { modalHook = std::move(hook); }

void runModalHook(QWidget* window) {
  if (modalHook) {
    ModalHook hook = modalHook;  // the hook may replace itself
    hook(window);
  }
}

void errorBox(QWidget* owner, std::string_view message, std::string_view title,
              Placement placement) {
  box(BoxKind::Error, owner, message, title, placement);
}

void warningBox(QWidget* owner, std::string_view message, std::string_view title,
                Placement placement) {
  box(BoxKind::Warning, owner, message, title, placement);
}

void informationBox(QWidget* owner, std::string_view message, std::string_view title,
                    Placement placement) {
  box(BoxKind::Information, owner, message, title, placement);
}

bool questionBox(QWidget* owner, std::string_view message, std::string_view title,
                 QuestionButtons buttons, Placement placement) {
  if (buttons == QuestionButtons::YesNo)
    return box(BoxKind::Question, owner, message, title, placement, "^Yes", "^No", true);
  return box(BoxKind::Question, owner, message, title, placement, "^Proceed", "", true);
}

bool warningQuestion(QWidget* owner, std::string_view message, std::string_view title,
                     Placement placement) {
  return box(BoxKind::Warning, owner, message, title, placement, "^Yes", "^No", true);
}

std::string defaultBoxTitle(BoxKind kind) {
  switch (kind) {
    case BoxKind::Error: return "Error";
    case BoxKind::Warning: return "Warning";
    case BoxKind::Question: return "Question";
    case BoxKind::Information: return "Information";
  }
  return "";
}

std::string mnemonicLabel(std::string_view caretLabel) {
  std::string out;
  out.reserve(caretLabel.size() + 1);
  for (char c : caretLabel) {
    if (c == '&')
      out += "&&";
    else if (c == '^')
      out += '&';
    else
      out += c;
  }
  return out;
}

std::string filterText(const FileFilter& filter) {
  return filter.description + " (" + filter.pattern + ")";
}

std::string directoryOfPath(std::string_view path) {
  auto slash = path.find_last_of("/\\");
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::optional<std::string> chooseFile(FileBrowserRequest request, const StageDirectory* stage) {
  request.startDirectory = std::string(1, '.');
  if (stage != nullptr && stage->get) {
    std::string remembered = stage->get();
    if (!remembered.empty()) request.startDirectory = remembered;
  }
  std::optional<std::string> path = dialogs().browseFile(request);
  if (!path || path->empty()) return std::nullopt;
  if (stage != nullptr && stage->set) stage->set(directoryOfPath(*path));
  return path;
}

ScriptedDialogs::ScriptedDialogs() : previous_(installed) { setDialogServices(this); }

ScriptedDialogs::~ScriptedDialogs() { setDialogServices(previous_); }

bool ScriptedDialogs::showBox(const BoxRequest& request) {
  boxes.push_back(request);
  order.push_back("box");
  if (onBox) onBox(request);
  if (boxAnswers_.empty()) return false;
  bool answer = boxAnswers_.front();
  boxAnswers_.pop_front();
  return answer;
}

std::optional<std::string> ScriptedDialogs::browseFile(const FileBrowserRequest& request) {
  fileBrowsers.push_back(request);
  order.push_back("file");
  if (fileAnswers_.empty()) return std::nullopt;
  auto answer = std::move(fileAnswers_.front());
  fileAnswers_.pop_front();
  return answer;
}

std::optional<std::string> ScriptedDialogs::promptText(const TextPromptRequest& request) {
  textPrompts.push_back(request);
  order.push_back("text");
  if (textAnswers_.empty()) return std::nullopt;
  auto answer = std::move(textAnswers_.front());
  textAnswers_.pop_front();
  return answer;
}

void ScriptedDialogs::showHelp(HelpCommand command, int context, QWidget* owner) {
  helpCalls.push_back({command, context, owner});
  order.push_back("help");
}

ScopedModalHook::ScopedModalHook(ModalHook hook) { setModalHook(std::move(hook)); }

ScopedModalHook::~ScopedModalHook() { setModalHook(nullptr); }

}  // namespace pyxtar
