#pragma once
// Panels: every window of the program is a generated panel class built from a Qt Designer form
// (".ui", compiled by uic) and a hand-written subclass that implements its callbacks.
//
// A form names its gadgets by object name and tells which callback a gadget fires with the
// dynamic string property "callback" (and "doubleClickCallback" for string lists and matrices).
// The binder connects the gadget's natural signal (buttons: clicked; actions: triggered; option
// menus: activated; text and number fields: returnPressed; string lists: itemClicked; matrices:
// cellClicked; notebooks: currentChanged; selectors: choiceChanged; sliders and spin boxes:
// valueChanged; multi-line texts: textChanged); the property "callbackSignal" may name another
// signal ("itemDoubleClicked(QListWidgetItem*)").
//
// A generated class is written as:
//
//   #include "ui_PDemo.h"
//   class PDemo : public pyxtar::Panel {
//    public:
//     explicit PDemo(const pyxtar::PanelArgs& args) : Panel(args, "PDemo") { buildForm(ui); }
//     PYXTAR_CALLBACKS(apply, cancel, loadCfg)   // the slot order of the class
//    protected:
//     Ui::PDemo ui;
//   };
//
// PYXTAR_CALLBACKS declares one virtual method per callback, `void loadCfg(QObject* gadget)`,
// whose default writes " %s : loadCfg method ..." (%s the class name of the gadget) to the
// message output, and registers the callbacks by name in the order given. The hand-written
// subclass overrides the callbacks it implements.

#include "gui/framework/dialogs.h"
#include "gui/framework/placement.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class QAction;
class QEventLoop;
class QMenuBar;

namespace pyxtar {

// The standard arguments of every window.
struct PanelArgs {
  std::string name;                 // the window's name (its object name)
  std::string title;                // the window title
  std::optional<QRect> geometry;    // none: the design size at 0, 0
  QWidget* transientFor = nullptr;  // the window it belongs to (none for the main window)
};

namespace detail {
template <class Setup>
struct SetupArgument;
template <class Class, class Form>
struct SetupArgument<void (Class::*)(Form*)> {
  using type = Form;
};
}  // namespace detail

class Panel : public QWidget {
  Q_OBJECT

 public:
  ~Panel() override;

  const std::string& panelClass() const { return panelClass_; }
  QSize designSize() const { return designSize_; }

  // Gadgets by name (widgets and actions of the form); nullptr when there is none.
  QObject* getObject(std::string_view name) const;
  template <class T>
  T* gadget(std::string_view name) const {
    return qobject_cast<T*>(getObject(name));
  }
  // Kit roles on gadgets found by name. The sensitivity of a submenu is that of its entry.
  void setSensitive(std::string_view name, bool sensitive);
  bool isSensitive(std::string_view name) const;
  void showGadget(std::string_view name, bool visible);
  // Label of a label, button, group box or text field (empty text clears a field).
  void setLabel(std::string_view name, std::string_view text);
  std::string label(std::string_view name) const;
  // Picture of a button or label, from the installation's resources.
  void setPicture(std::string_view name, std::string_view picture);
  // Sensitivity of entry `entry` of menu `menu` of a menu bar (counted from 0).
  void setMenuEntrySensitive(std::string_view menuBar, int menu, int entry, bool sensitive);
  QAction* menuEntry(std::string_view menuBar, int menu, int entry) const;

  // Callbacks in registration (slot) order.
  const std::vector<std::string>& callbackNames() const { return callbackOrder_; }
  // Runs a callback as the gadget would; false when no callback has that name.
  bool runCallback(std::string_view name, QObject* gadget = nullptr);

  // Modal show: shows the window and processes events until it is hidden; returns the result
  // word. Closing callbacks store the word (setResult) and then hide the window.
  int showModal();
  bool inModalShow() const { return modalLoop_ != nullptr; }
  int result() const { return result_; }
  void setResult(int word) { result_ = word; }

  // Close box: the handler runs instead of closing (it usually runs a closing callback).
  // Without a handler the close box hides the window. In a modal window Escape does what the
  // close box does (its cancel, as a rule), unless the gadget with the keyboard uses Escape
  // itself (a cell being edited, an open option menu).
  void setCloseBox(std::function<void()> handler) { closeBox_ = std::move(handler); }

  // F1: a fixed context, a context computed when F1 is pressed (negative: no help), or the
  // help contents (main window).
  void setHelpContext(int context);
  void setHelpContext(std::function<int()> context);
  void setHelpContents();
  // What F1 does.
  void help();

  // Minimum size; a smaller window is enlarged to it.
  void setMinimumPanelSize(int width, int height);

  void moveToScreen() { pyxtar::moveToScreen(this); }
  void moveToView(const QWidget* other) { pyxtar::moveToView(this, other); }
  void moveToMouse() { pyxtar::moveToMouse(this); }

 protected:
  Panel(const PanelArgs& args, std::string panelClass);

  // Builds the form into the panel (a QWidget form directly; a QMainWindow or QDialog form inside
  // the panel), sets the geometry, registers the callbacks and binds the gadgets.
  template <class Ui>
  void buildForm(Ui& ui) {
    using Form = typename detail::SetupArgument<decltype(&Ui::setupUi)>::type;
    if constexpr (std::is_same_v<Form, QWidget>) {
      ui.setupUi(this);
      adoptForm(nullptr);
    } else {
      auto* inner = new Form(this);
      inner->setWindowFlags(Qt::Widget);
      ui.setupUi(inner);
      adoptForm(inner);
    }
    initialize();
  }

  virtual void registerCallbacks() {}
  void registerCallback(const char* name, std::function<void(QObject*)> method);
  // Binds the gadgets of a page form set up into `page` after the window's own form (a form
  // that serves several notebook pages, each page repeating its gadget names).
  void bindPage(QWidget* page);
  // The body of a callback that the hand-written class does not implement.
  void defaultCallback(QObject* gadget, const char* name);

  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void dispatchMain();
  void dispatchDoubleClick();

 private:
  void adoptForm(QWidget* inner);
  // Widens the window to show its whole title in the window manager's title bar.
  void keepTitleWhole();
  void initialize();
  void bindGadgets();
  void bindGadgetsBelow(QObject* root);
  void dispatch(QObject* gadget, const char* property);
  // The close box's action; true when Escape is taken as it (in a modal window).
  void runCloseBox();
  bool escape(const QKeyEvent* event);

  std::string panelClass_;
  PanelArgs args_;
  QSize designSize_;
  std::vector<std::string> callbackOrder_;
  std::map<std::string, std::function<void(QObject*)>, std::less<>> callbacks_;
  int result_ = 0;
  QEventLoop* modalLoop_ = nullptr;
  std::function<void()> closeBox_;
  std::function<int()> helpContext_;
  bool helpContents_ = false;
  bool helpBound_ = false;
};

// Writes " %s : <name> method ..." for a gadget (its Qt class name; "none" without gadget).
std::string defaultCallbackLine(const QObject* gadget, std::string_view name);

}  // namespace pyxtar

// ---- callback declaration macro -----------------------------------------------------------
#define PYXTAR_PARENS ()
#define PYXTAR_EXPAND(...) PYXTAR_EXPAND4(PYXTAR_EXPAND4(PYXTAR_EXPAND4(PYXTAR_EXPAND4(__VA_ARGS__))))
#define PYXTAR_EXPAND4(...) PYXTAR_EXPAND3(PYXTAR_EXPAND3(PYXTAR_EXPAND3(PYXTAR_EXPAND3(__VA_ARGS__))))
#define PYXTAR_EXPAND3(...) PYXTAR_EXPAND2(PYXTAR_EXPAND2(PYXTAR_EXPAND2(PYXTAR_EXPAND2(__VA_ARGS__))))
#define PYXTAR_EXPAND2(...) PYXTAR_EXPAND1(PYXTAR_EXPAND1(PYXTAR_EXPAND1(PYXTAR_EXPAND1(__VA_ARGS__))))
#define PYXTAR_EXPAND1(...) __VA_ARGS__
#define PYXTAR_FOR_EACH(macro, ...) __VA_OPT__(PYXTAR_EXPAND(PYXTAR_FOR_EACH_HELPER(macro, __VA_ARGS__)))
#define PYXTAR_FOR_EACH_HELPER(macro, first, ...) \
  macro(first) __VA_OPT__(PYXTAR_FOR_EACH_AGAIN PYXTAR_PARENS(macro, __VA_ARGS__))
#define PYXTAR_FOR_EACH_AGAIN() PYXTAR_FOR_EACH_HELPER

#define PYXTAR_DECLARE_CALLBACK(name) \
  virtual void name(QObject* gadget) { defaultCallback(gadget, #name); }
#define PYXTAR_REGISTER_CALLBACK(name) \
  registerCallback(#name, [this](QObject* gadget) { this->name(gadget); });

#define PYXTAR_CALLBACKS(...)                                            \
 public:                                                                 \
  PYXTAR_FOR_EACH(PYXTAR_DECLARE_CALLBACK, __VA_ARGS__)                  \
 protected:                                                              \
  void registerCallbacks() override {                                    \
    PYXTAR_FOR_EACH(PYXTAR_REGISTER_CALLBACK, __VA_ARGS__)               \
  }                                                                      \
                                                                         \
 public:
