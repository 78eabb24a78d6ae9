#include "gui/framework/panel.h"

#include "gui/framework/commands.h"
#include "gui/framework/message_output.h"
#include "gui/framework/qt_text.h"
#include "gui/framework/resources.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace pyxtar {
namespace {

// The natural signal of a gadget, as a normalised signature; nullptr when it has none.
const char* naturalSignal(const QObject* gadget) {
  if (gadget->metaObject()->indexOfSignal("choiceChanged(int)") >= 0) return "choiceChanged(int)";
  if (qobject_cast<const QAction*>(gadget)) return "triggered(bool)";
  if (qobject_cast<const QAbstractButton*>(gadget)) return "clicked(bool)";
  if (qobject_cast<const QComboBox*>(gadget)) return "activated(int)";
  if (qobject_cast<const QLineEdit*>(gadget)) return "returnPressed()";
  if (qobject_cast<const QListWidget*>(gadget)) return "itemClicked(QListWidgetItem*)";
  if (qobject_cast<const QTableWidget*>(gadget)) return "cellClicked(int,int)";
  if (qobject_cast<const QTabWidget*>(gadget)) return "currentChanged(int)";
  if (qobject_cast<const QAbstractSlider*>(gadget)) return "valueChanged(int)";
  if (qobject_cast<const QSpinBox*>(gadget)) return "valueChanged(int)";
  if (qobject_cast<const QPlainTextEdit*>(gadget)) return "textChanged()";
  if (qobject_cast<const QTextEdit*>(gadget)) return "textChanged()";
  return nullptr;
}

// Marks a gadget whose own callback answers Return.
constexpr char kOwnReturn[] = "pyxtarOwnReturn";

// Whether `widget` or a gadget it lies in uses Return itself: a multi-line text types a new line,
// a matrix or a list edits or activates a cell or an entry.
bool usesReturnItself(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
    if (qobject_cast<const QAbstractItemView*>(w) != nullptr ||
        qobject_cast<const QPlainTextEdit*>(w) != nullptr || qobject_cast<const QTextEdit*>(w) != nullptr)
      return true;
  }
  return widget != nullptr && widget->property(kOwnReturn).toBool();
}

bool usable(const QWidget* widget) { return widget->isVisible() && widget->isEnabled(); }

// The window's Help button: the button that fires the callback "help".
QAbstractButton* helpButtonOf(const QWidget& window) {
  const QList<QAbstractButton*> buttons = window.findChildren<QAbstractButton*>();
  for (QAbstractButton* button : buttons)
    if (button->property("callback").toString() == QLatin1String("help")) return button;
  return nullptr;
}

// The form's default push button is kept; without one its OK becomes the default: the button
// firing "ok", else the one firing "apply".
void markDefaultButton(QWidget& window) {
  const QList<QPushButton*> buttons = window.findChildren<QPushButton*>();
  for (QPushButton* button : buttons)
    if (button->isDefault()) return;
  for (const char* role : {"ok", "apply"}) {
    for (QPushButton* button : buttons) {
      if (button->property("callback").toString() == QLatin1String(role)) {
        button->setDefault(true);
        return;
      }
    }
  }
}

// Return, as in every desktop dialog: on a focused push button it presses that button; in a
// one-line field, an option menu, a toggle or on the window itself it presses the window's default
// button (none while it is greyed or hidden). Return stays with a gadget that uses it: a field
// with a callback of its own on Return, a multi-line text (a new line), a matrix or a list (a cell
// being edited, an entry). True when it pressed a button.
bool answerReturn(QWidget& window, const QKeyEvent* event) {
  if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) ||
      (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return false;
  QWidget* focus = window.focusWidget();
  // A focused push button (a default one presses itself before Return reaches the window).
  if (qobject_cast<QPushButton*>(focus) != nullptr || qobject_cast<QToolButton*>(focus) != nullptr) {
    auto* button = static_cast<QAbstractButton*>(focus);
    if (!usable(button)) return false;
    button->click();
    return true;
  }
  if (usesReturnItself(focus)) return false;
  const QList<QPushButton*> buttons = window.findChildren<QPushButton*>();
  for (QPushButton* button : buttons) {
    if (button->isDefault() && usable(button)) {
      button->click();
      return true;
    }
  }
  return false;
}

const char* doubleClickSignal(const QObject* gadget) {
  if (qobject_cast<const QListWidget*>(gadget)) return "itemDoubleClicked(QListWidgetItem*)";
  if (qobject_cast<const QTableWidget*>(gadget)) return "cellDoubleClicked(int,int)";
  return nullptr;
}

}  // namespace

std::string defaultCallbackLine(const QObject* gadget, std::string_view name) {
  std::string kind = gadget != nullptr ? gadget->metaObject()->className() : "none";
  return " " + kind + " : " + std::string(name) + " method ...";
}

Panel::Panel(const PanelArgs& args, std::string panelClass)
    : QWidget(args.transientFor, Qt::Window), panelClass_(std::move(panelClass)), args_(args) {
  setObjectName(toQString(args.name.empty() ? panelClass_ : args.name));
  setAttribute(Qt::WA_DeleteOnClose, false);
}

Panel::~Panel() {
  if (modalLoop_ != nullptr) modalLoop_->exit(0);
}

void Panel::adoptForm(QWidget* inner) {
  // A dialog form inside the panel would take Escape for itself and hide only the form.
  if (qobject_cast<QDialog*>(inner) != nullptr) inner->installEventFilter(this);
  if (inner != nullptr) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(inner);
    designSize_ = inner->size();
  } else {
    designSize_ = size();
  }
  setWindowTitle(toQString(args_.title));
  if (args_.geometry) {
    // The rectangle's corner is where the window's frame goes (title bar included), as for any
    // placement; its size is the window's inside.
    move(args_.geometry->topLeft());
    resize(args_.geometry->size());
  } else {
    move(0, 0);
    resize(designSize_);
  }
  keepTitleWhole();
}

void Panel::keepTitleWhole() {
  // The window manager draws the title in a bold font about the size of the application's, beside
  // the bar's icon and buttons, and cuts it in the middle when it does not fit. (The platform's
  // title font is no guide: without a desktop theme it is a large default that no window manager
  // uses, and would widen windows whose titles fit.)
  QFont bold = font();
  bold.setBold(true);
  constexpr int kIconAndButtons = 140;
  const int needed = QFontMetrics(bold).horizontalAdvance(windowTitle()) + kIconAndButtons;
  if (width() < needed) resize(needed, height());
}

void Panel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowTitleChange) keepTitleWhole();
}

void Panel::initialize() {
  registerCallbacks();
  bindGadgets();
  markDefaultButton(*this);
  // A window with a Help button answers F1 with it, unless it is given a help context.
  if (helpButtonOf(*this) != nullptr && !helpBound_) {
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this,
            [this] { runCommand(this, nullptr, [this] { help(); }); });
    helpBound_ = true;
  }
}

void Panel::registerCallback(const char* name, std::function<void(QObject*)> method) {
  std::string key(name);
  if (callbacks_.find(key) == callbacks_.end()) callbackOrder_.push_back(key);
  callbacks_[key] = std::move(method);
}

void Panel::defaultCallback(QObject* gadget, const char* name) {
  writeMessage(defaultCallbackLine(gadget, name));
}

void Panel::bindGadgets() { bindGadgetsBelow(this); }

void Panel::bindPage(QWidget* page) {
  if (page != nullptr) bindGadgetsBelow(page);
}

void Panel::bindGadgetsBelow(QObject* root) {
  const QMetaObject* self = metaObject();
  QMetaMethod mainSlot = self->method(self->indexOfSlot("dispatchMain()"));
  QMetaMethod doubleSlot = self->method(self->indexOfSlot("dispatchDoubleClick()"));
  const QList<QObject*> objects = root->findChildren<QObject*>();
  for (QObject* object : objects) {
    if (object->metaObject()->indexOfMethod("collectChoices()") >= 0)
      QMetaObject::invokeMethod(object, "collectChoices", Qt::DirectConnection);
    auto bind = [&](const char* property, const char* signal, const QMetaMethod& slot) {
      QVariant callback = object->property(property);
      if (!callback.isValid()) return;
      std::string name = toStdString(callback.toString());
      if (callbacks_.find(name) == callbacks_.end())
        writeMessage(" " + panelClass_ + " : callback " + name + " is not registered");
      int index = signal != nullptr ? object->metaObject()->indexOfSignal(signal) : -1;
      if (index < 0) {
        writeMessage(" " + panelClass_ + " : " + toStdString(object->objectName()) +
                     " has no signal for the callback " + name);
        return;
      }
      QObject::connect(object, object->metaObject()->method(index), this, slot);
      if (std::string_view(property) == "callback") {
        // A field whose callback runs on Return keeps Return to itself.
        if (QByteArray(signal) == "returnPressed()") object->setProperty(kOwnReturn, true);
      }
    };
    QVariant explicitSignal = object->property("callbackSignal");
    QByteArray signal = explicitSignal.isValid()
                            ? QMetaObject::normalizedSignature(explicitSignal.toString().toLatin1())
                            : QByteArray(naturalSignal(object));
    bind("callback", signal.isEmpty() ? nullptr : signal.constData(), mainSlot);
    bind("doubleClickCallback", doubleClickSignal(object), doubleSlot);
  }
}

void Panel::dispatchMain() { dispatch(sender(), "callback"); }

void Panel::dispatchDoubleClick() { dispatch(sender(), "doubleClickCallback"); }

void Panel::dispatch(QObject* gadget, const char* property) {
  if (gadget == nullptr) return;
  runCallback(toStdString(gadget->property(property).toString()), gadget);
}

bool Panel::runCallback(std::string_view name, QObject* gadget) {
  auto found = callbacks_.find(name);
  if (found == callbacks_.end()) return false;
  runCommand(this, gadget, [&] {
    auto method = found->second;  // the callback may register callbacks anew
    method(gadget);
  });
  return true;
}

QObject* Panel::getObject(std::string_view name) const {
  if (name.empty()) return nullptr;
  return findChild<QObject*>(toQString(name));
}

void Panel::setSensitive(std::string_view name, bool sensitive) {
  QObject* object = getObject(name);
  // A submenu is greyed where it is chosen: its entry in the menu that holds it.
  if (auto* menu = qobject_cast<QMenu*>(object))
    menu->menuAction()->setEnabled(sensitive);
  else if (auto* widget = qobject_cast<QWidget*>(object))
    widget->setEnabled(sensitive);
  else if (auto* action = qobject_cast<QAction*>(object))
    action->setEnabled(sensitive);
}

bool Panel::isSensitive(std::string_view name) const {
  QObject* object = getObject(name);
  if (auto* menu = qobject_cast<QMenu*>(object)) return menu->menuAction()->isEnabled();
  if (auto* widget = qobject_cast<QWidget*>(object)) return widget->isEnabled();
  if (auto* action = qobject_cast<QAction*>(object)) return action->isEnabled();
  return false;
}

void Panel::showGadget(std::string_view name, bool visible) {
  QObject* object = getObject(name);
  if (auto* widget = qobject_cast<QWidget*>(object))
    widget->setVisible(visible);
  else if (auto* action = qobject_cast<QAction*>(object))
    action->setVisible(visible);
}

void Panel::setLabel(std::string_view name, std::string_view text) {
  QObject* object = getObject(name);
  QString value = toQString(text);
  if (auto* label = qobject_cast<QLabel*>(object))
    label->setText(value);
  else if (auto* button = qobject_cast<QAbstractButton*>(object))
    button->setText(value);
  else if (auto* field = qobject_cast<QLineEdit*>(object))
    field->setText(value);
  else if (auto* group = qobject_cast<QGroupBox*>(object))
    group->setTitle(value);
  else if (auto* action = qobject_cast<QAction*>(object))
    action->setText(value);
}

std::string Panel::label(std::string_view name) const {
  QObject* object = getObject(name);
  if (auto* label = qobject_cast<QLabel*>(object)) return toStdString(label->text());
  if (auto* button = qobject_cast<QAbstractButton*>(object)) return toStdString(button->text());
  if (auto* field = qobject_cast<QLineEdit*>(object)) return toStdString(field->text());
  if (auto* group = qobject_cast<QGroupBox*>(object)) return toStdString(group->title());
  if (auto* action = qobject_cast<QAction*>(object)) return toStdString(action->text());
  return "";
}

void Panel::setPicture(std::string_view name, std::string_view picture) {
  QObject* object = getObject(name);
  if (auto* button = qobject_cast<QAbstractButton*>(object)) {
    QPixmap pixmap = loadPicture(picture);
    button->setIcon(QIcon(pixmap));
    if (!pixmap.isNull()) button->setIconSize(pixmap.size());
  } else if (auto* label = qobject_cast<QLabel*>(object)) {
    label->setPixmap(loadPicture(picture));
  }
}

QAction* Panel::menuEntry(std::string_view menuBar, int menu, int entry) const {
  auto* bar = qobject_cast<QMenuBar*>(getObject(menuBar));
  if (bar == nullptr || menu < 0 || entry < 0) return nullptr;
  const QList<QAction*> menus = bar->actions();
  if (menu >= menus.size() || menus[menu]->menu() == nullptr) return nullptr;
  const QList<QAction*> entries = menus[menu]->menu()->actions();
  return entry < entries.size() ? entries[entry] : nullptr;
}

void Panel::setMenuEntrySensitive(std::string_view menuBar, int menu, int entry, bool sensitive) {
  if (QAction* action = menuEntry(menuBar, menu, entry)) action->setEnabled(sensitive);
}

int Panel::showModal() {
  setWindowModality(Qt::ApplicationModal);
  show();
  runModalHook(this);
  if (isVisible()) {
    QEventLoop loop;
    modalLoop_ = &loop;
    // The loop is forgotten however it is left.
    struct Forget {
      QEventLoop*& loop;
      ~Forget() { loop = nullptr; }
    } forget{modalLoop_};
    loop.exec(QEventLoop::DialogExec);
  }
  return result_;
}

void Panel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (modalLoop_ != nullptr && !isVisible()) modalLoop_->exit(0);
}

void Panel::closeEvent(QCloseEvent* event) {
  if (closeBox_) {
    event->ignore();
    runCommand(this, nullptr, [this] {
      auto handler = closeBox_;  // the handler may set another
      handler();
    });
    return;
  }
  QWidget::closeEvent(event);
}

void Panel::runCloseBox() {
  if (closeBox_) {
    runCommand(this, nullptr, [this] {
      auto handler = closeBox_;
      handler();
    });
  } else {
    hide();
  }
}

bool Panel::escape(const QKeyEvent* event) {
  // Escape reaches the panel when no gadget used it; a modal window is a dialog, and Escape is
  // its cancel. Windows that are not modal (the main window, progress windows) ignore it.
  if (event->key() != Qt::Key_Escape || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier ||
      !isModal())
    return false;
  runCloseBox();
  return true;
}

void Panel::keyPressEvent(QKeyEvent* event) {
  if (escape(event) || answerReturn(*this, event)) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool Panel::eventFilter(QObject* watched, QEvent* event) {
  // A dialog form inside the panel would take Escape and Return for itself (Return it answers
  // only with a default button of its own).
  if (event->type() == QEvent::KeyPress && qobject_cast<QDialog*>(watched) != nullptr &&
      static_cast<QWidget*>(watched)->parentWidget() == this &&
      (escape(static_cast<QKeyEvent*>(event)) || answerReturn(*this, static_cast<QKeyEvent*>(event))))
    return true;
  return QWidget::eventFilter(watched, event);
}

void Panel::setHelpContext(int context) {
  setHelpContext(std::function<int()>([context] { return context; }));
}

void Panel::setHelpContext(std::function<int()> context) {
  helpContext_ = std::move(context);
  helpContents_ = false;
  if (!helpBound_) {
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this,
            [this] { runCommand(this, nullptr, [this] { help(); }); });
    helpBound_ = true;
  }
}

void Panel::setHelpContents() {
  setHelpContext(-1);
  helpContents_ = true;
}

void Panel::help() {
  if (helpContents_) {
    dialogs().showHelp(HelpCommand::Contents, 0, this);
    return;
  }
  if (!helpContext_) {
    // The window's Help button (it does nothing while greyed).
    if (QAbstractButton* button = helpButtonOf(*this)) button->click();
    return;
  }
  int context = helpContext_();
  if (context >= 0) dialogs().showHelp(HelpCommand::Context, context, this);
}

void Panel::setMinimumPanelSize(int width, int height) {
  setMinimumSize(width, height);
  if (this->width() < width || this->height() < height)
    resize(std::max(this->width(), width), std::max(this->height(), height));
}

}  // namespace pyxtar
