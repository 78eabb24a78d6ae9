#include "gui/framework/dialogs.h"

#include "gui/framework/application.h"
#include "gui/framework/help_window.h"
#include "gui/framework/qt_text.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include <pwd.h>
#include <unistd.h>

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

// Icons and type texts of the browser's listing from the names alone. The kit's own provider guesses
// a type from a file's first bytes, and a read of a FIFO, a device or a kernel entry (/proc/kmsg)
// may block for good: the browser then freezes, or its listing thread does and the browser cannot
// be closed. Nothing here opens a file.
class NameOnlyIconProvider : public QFileIconProvider {
 public:
  QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
  QIcon icon(const QFileInfo& info) const override {
    if (info.isDir()) return icon(info.isRoot() ? Drive : Folder);
    if (info.isFile()) {
      QIcon themed = QIcon::fromTheme(mimeTypeByName(info).iconName());
      if (!themed.isNull()) return themed;
    }
    return icon(File);
  }
  QString type(const QFileInfo& info) const override {
    if (info.isRoot()) return QStringLiteral("Drive");
    if (info.isDir()) return QStringLiteral("Folder");
    if (!info.isFile()) return QStringLiteral("Special file");
    const QMimeType mime = mimeTypeByName(info);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
  }

 private:
  QMimeType mimeTypeByName(const QFileInfo& info) const {
    return database_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
  }
  QMimeDatabase database_;
};

QAbstractFileIconProvider* browserIconProvider() {
  static NameOnlyIconProvider* provider = new NameOnlyIconProvider;  // shared by every browser
  return provider;
}

// The extension of the file filter `filterText` ("*.psc (project's files) (*.psc)" gives ".psc");
// "" for a filter of every file or of several patterns.
QString filterExtension(const QString& filterText) {
  const qsizetype open = filterText.lastIndexOf(u'(');
  const qsizetype close = filterText.lastIndexOf(u')');
  if (open < 0 || close < open) return {};
  const QString pattern = filterText.mid(open + 1, close - open - 1).trimmed();
  if (!pattern.startsWith(QStringLiteral("*.")) || pattern.size() < 3) return {};
  const QString extension = pattern.mid(1);
  for (const QChar c : extension.mid(1))
    if (c == u'*' || c == u'?' || c == u'.' || c == u'[' || c.isSpace()) return {};
  return extension;
}

// The width a window needs for its whole title: the window manager draws it in its title bar, in
// the title font (bold), beside the bar's icon and buttons, and elides what does not fit.
int titleBarWidth(const QString& title) {
  int text = 0;
  for (QFont font : {QApplication::font(), QFontDatabase::systemFont(QFontDatabase::TitleFont)}) {
    font.setBold(true);
    text = std::max(text, QFontMetrics(font).horizontalAdvance(title));
  }
  constexpr int kIconAndButtons = 140;
  return text + kIconAndButtons;
}

// A message box is as wide as its text; a longer title would be cut by the window manager. The
// box's own layout sets its size whenever it is shown, so the width goes in as a strut of its grid.
void keepTitleWhole(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  grid->addItem(new QSpacerItem(titleBarWidth(box.windowTitle()), 0, QSizePolicy::Fixed,
                                QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}

// The text of a box in place of the kit's label, which would cut it: wrapped at blanks and path
// separators where it can be and anywhere else where it must, selectable with the mouse like the
// label, and scrolled when it is taller than `maxHeight`. Focus stays with the buttons, so that
// Return and Escape answer the box as before.
class WrappedBoxText : public QTextEdit {
 public:
  WrappedBoxText(const QLabel& label, int width, int maxHeight) : maxHeight_(maxHeight) {
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Text, label.palette().color(QPalette::WindowText));
    setPalette(colours);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    setFont(label.font());
    setPlainText(label.text());
    QSizePolicy policy = label.sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumWidth(width);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    std::unique_ptr<QTextDocument> laidOut(document()->clone());
    laidOut->setTextWidth(width);
    return std::min(static_cast<int>(std::ceil(laidOut->size().height())), maxHeight_);
  }
  QSize sizeHint() const override { return {minimumWidth(), heightForWidth(minimumWidth())}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 private:
  int maxHeight_;
};

// The kit's box grows with its longest line up to a width of its own choosing (about 1000
// pixels; on small screens the whole screen, its frame not counted) and wraps the text at blanks:
// a run without blanks wider than that, such as a long file path, is cut at the box's edge. Once
// the shown box has sized itself it is narrowed to the screen, frame included, and a text that the
// label cannot show whole in it is shown through a wrapping text as wide as the label, the box
// taking that text's height. The box's text stays as it was. True when the box changed its size.
bool showWholeText(QMessageBox& box) {
  auto* label = box.findChild<QLabel*>("qt_msgbox_label");
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (label == nullptr || grid == nullptr || !label->isVisible()) return false;
  // The kit fixes the box's size as it shows it; the window system may tell the new size (and the
  // layout follow it) only later, so the layout is set to that size here.
  const QSize chosen = box.minimumSize() == box.maximumSize() ? box.minimumSize() : box.size();
  grid->setGeometry(QRect(QPoint(0, 0), chosen));
  const QMargins frame = frameMargins(&box);
  const int width = std::min(chosen.width(), screenArea(&box).width() - frame.left() - frame.right());
  const int labelWidth = label->width() - (chosen.width() - width);
  if (label->minimumSizeHint().width() > labelWidth) {
    int row = 0, column = 0, rows = 1, columns = 1;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
    auto* text = new WrappedBoxText(*label, labelWidth, screenArea(&box).height() / 2);
    text->setObjectName("text");
    label->hide();
    grid->addWidget(text, row, column, rows, columns);
    text->show();
  } else if (width == chosen.width()) {
    return false;
  }
  box.setFixedSize(width, box.heightForWidth(width));
  grid->setGeometry(QRect(QPoint(0, 0), box.minimumSize()));
  return true;
}

// Where a box goes: over the window it belongs to. A box placed on the mouse pointer stays there
// while the pointer lies on that window (the user clicked there); otherwise, and for a box
// placed on the screen or on its window, it is centred on that window. A box without a shown
// window of its own keeps its placement.
void placeBox(QWidget* box, Placement placement, QWidget* owner) {
  QWidget* window = owner != nullptr ? owner->window() : nullptr;
  if (placement == Placement::AsIs) return;
  if (window == nullptr || !window->isVisible()) {
    place(box, placement, nullptr);
    return;
  }
  if (placement == Placement::Mouse && window->frameGeometry().contains(QCursor::pos(window->screen()))) {
    moveToMouse(box);
    return;
  }
  moveToView(box, window);
}

// A message box takes its size as it shows (it fits its text and buttons then): it is placed
// again there, with that size, before it appears.
class PlacedMessageBox : public QMessageBox {
 public:
  PlacedMessageBox(Icon icon, const QString& title, const QString& text, QWidget* owner,
                   Placement placement)
      : QMessageBox(icon, title, text, NoButton, owner), owner_(owner), placement_(placement) {}
  void placeIt() { placeBox(this, placement_, owner_); }

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    placeIt();
  }

 private:
  QPointer<QWidget> owner_;
  Placement placement_;
};

// The home folder of the user `name` from the user database; empty when there is no such user.
QString homeOfUser(const QString& name) {
  const QByteArray user = QFile::encodeName(name);
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* found = nullptr;
  int error = 0;
  while ((error = ::getpwnam_r(user.constData(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (error != 0 || found == nullptr || found->pw_dir == nullptr) return {};
  return QFile::decodeName(found->pw_dir);
}

// A name typed into the browser as a path: a leading "~" alone or before a "/" stands for the home
// folder, "~user" for the home folder of that user (a user the system does not know leaves the
// name as typed). A name that is an entry of the shown folder as typed is taken as typed. "~"
// elsewhere in a name is a letter like any other.
QString expandTypedName(const QString& typed, const QDir& folder) {
  if (!typed.startsWith(u'~') || QFileInfo::exists(folder.absoluteFilePath(typed))) return typed;
  const qsizetype slash = typed.indexOf(u'/');
  const QString rest = slash < 0 ? QString() : typed.mid(slash);
  if (slash == 1 || typed.size() == 1) return QDir::homePath() + rest;
  const QString home = homeOfUser(typed.mid(1, slash < 0 ? -1 : slash - 1));
  return home.isEmpty() ? typed : home + rest;
}

// The file browser. In save mode it asks before a chosen file is replaced as every question of the
// program is asked (centred on the browser, its whole title shown, Escape and Return answering
// No) instead of with the kit's own box.
// The name in its field is the file chosen, whole: the kit would take a name holding double
// quotes for a list of names and keep one of them. A leading "~" is a home folder, as in the kit's
// browser (expandTypedName). A name typed without an extension in a save browser gets the chosen
// filter's; in an open browser a name that is no file is refused, saying so.
class FileBrowser : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  // The absolute path chosen; empty until the browser accepted one.
  const QString& chosen() const { return chosen_; }

  void accept() override {
    auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = field != nullptr ? field->text() : QString();
    if (typed.isEmpty()) return;  // nothing chosen yet
    const QDir folder(directory().absolutePath());
    QString path = folder.absoluteFilePath(expandTypedName(typed, folder));
    QFileInfo info(path);
    if (info.isDir()) {
      setDirectory(info.absoluteFilePath());
      field->clear();
      return;
    }
    if (acceptMode() == AcceptSave) {
      const QString name = info.fileName();
      if (!name.mid(1).contains(u'.')) {
        path += filterExtension(selectedNameFilter());
        info = QFileInfo(path);
        if (info.isDir()) return;
      }
      if (info.exists()) {
        BoxRequest question = box();
        question.kind = BoxKind::Warning;
        question.message = toStdString(info.fileName()) + " already exists.\nDo you want to replace it?";
        question.applyLabel = "^Yes";
        question.cancelLabel = "^No";
        question.withCancel = true;
        question.cancelIsDefault = true;
        if (!realDialogs().showBox(question)) return;
      }
    } else if (!info.exists()) {
      BoxRequest refusal = box();
      refusal.kind = BoxKind::Warning;
      refusal.message = toStdString(info.fileName()) +
                        "\nFile not found.\nPlease verify the correct file name was given.";
      realDialogs().showBox(refusal);
      return;
    }
    chosen_ = info.absoluteFilePath();
    QDialog::accept();
  }

 private:
  BoxRequest box() {
    BoxRequest request;
    request.owner = this;
    request.title = toStdString(windowTitle());
    request.placement = Placement::Window;
    return request;
  }

  QString chosen_;
};

// Once the program is ending, no box or browser opens any more (each answers as cancelled), and
// the one open then returns as cancelled, its event loop ended (see requestEnding).
class QtDialogs : public DialogServices {
 public:
  bool showBox(const BoxRequest& request) override {
    if (endingRequested()) return false;
    PlacedMessageBox box(iconOf(request.kind),
                         toQString(request.title.empty() ? defaultBoxTitle(request.kind) : request.title),
                         toQString(request.message), request.owner, request.placement);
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
      box.setDefaultButton(request.cancelIsDefault ? cancel : apply);
    } else {
      box.setDefaultButton(apply);
    }
    keepTitleWhole(box);
    box.adjustSize();
    box.placeIt();
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    if (showWholeText(box)) box.placeIt();
    runModalHook(&box);
    if (box.isVisible()) box.exec();
    return box.clickedButton() == apply && !endingRequested();
  }

  std::optional<std::string> browseFile(const FileBrowserRequest& request) override {
    if (endingRequested()) return std::nullopt;
    // The listing starts at the root, where no file is read, until the provider that reads none
    // is in place; then the browser moves to its start directory.
    FileBrowser dialog(request.owner, toQString(request.title), QDir::rootPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);  // the browser asks itself
    dialog.setIconProvider(browserIconProvider());
    dialog.setDirectory(toQString(request.startDirectory));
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
    if (result != QDialog::Accepted || dialog.chosen().isEmpty()) return std::nullopt;
    return toStdString(dialog.chosen());
  }

  std::optional<std::string> promptText(const TextPromptRequest& request) override {
    if (endingRequested()) return std::nullopt;
    QInputDialog dialog(request.owner);
    dialog.setWindowTitle(toQString(request.title));
    // The prompt is a kit text like a button label: a caret marks the letter that moves the
    // keyboard to the answer field.
    dialog.setLabelText(toQString(mnemonicLabel(request.label)));
    dialog.setTextValue(toQString(request.initial));
    if (auto* label = dialog.findChild<QLabel*>(); label != nullptr && label->buddy() == nullptr)
      label->setBuddy(dialog.findChild<QLineEdit*>());
    dialog.adjustSize();
    placeBox(&dialog, request.placement, request.owner);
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
         bool withCancel = false, bool cancelIsDefault = false) {
  BoxRequest request;
  request.kind = kind;
  request.owner = owner;
  request.message = std::string(message);
  request.title = std::string(title);
  request.placement = placement;
  request.applyLabel = std::move(apply);
  request.cancelLabel = std::move(cancel);
  request.withCancel = withCancel;
  request.cancelIsDefault = cancelIsDefault;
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
  if (buttons == QuestionButtons::YesNo || buttons == QuestionButtons::YesNoDefaultNo)
    return box(BoxKind::Question, owner, message, title, placement, "^Yes", "^No", true,
               buttons == QuestionButtons::YesNoDefaultNo);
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
  // The remembered directory is absolute: a relative one would move with the current directory.
  if (stage != nullptr && stage->set) {
    std::string directory = directoryOfPath(*path);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(directory, error);
    if (!error) directory = absolute.lexically_normal().string();
    if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    stage->set(directory);
  }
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
