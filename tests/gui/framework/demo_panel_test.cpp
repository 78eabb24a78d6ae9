// A demo panel built like every window of the program: a form (PDemo.ui), a generated class
// with its callbacks in slot order, and a hand-written subclass.

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/message_output.h"
#include "gui/framework/panel.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/framework/demo_panel.h"
#include "ui_PDemoMain.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>

namespace pyxtar {
namespace {


// Hand-written subclass.
class DemoPanel : public PDemo {
 public:
  // Sets the panel's rules at construction. The close box runs cancel, so closing by the box or by
  // Escape in a modal show returns 0. The help context is computed when help is asked for, not
  // here: selector choice 0 gives 16 and any other choice gives 17.
  explicit DemoPanel(const PanelArgs& args) : PDemo(args) {
    // GeometryDesignSizeMinimumAndPlacement relies on this: a requested 300 x 200 comes out as 400
    // x 280, and a later resize(100, 100) is held at 400 x 280.
    setMinimumPanelSize(400, 280);
    setCloseBox([this] { cancel(nullptr); });
    setHelpContext([this] { return ui.SeSwitchModel->whichSelected() == 0 ? 16 : 17; });
  }
  // Keeps the gadget that ran the callback, so the Return tests can tell that BOk itself was
  // pressed. The result word is stored before hide() because showModal returns the word held when
  // the window is hidden.
  void apply(QObject* gadget) override {
    applyGadget = gadget;
    setResult(1);
    hide();
  }
  // The gadget is ignored, so the close box can call cancel(nullptr) and a Cancel click can call
  // it with the button.
  void cancel(QObject*) override {
    setResult(0);
    hide();
  }
  // Counts calls only. Clicking RExternal makes this 1 and leaves the selector on choice 1.
  void switchModel(QObject*) override { ++switches; }
  QObject* applyGadget = nullptr;
  int switches = 0;
};

// Main-window form with callbacks in slot order loadCfg, monteCarlo, terminate. MainDemo does not
// override loadCfg, so that entry writes its default line " QAction : loadCfg method ...".
class PDemoMain : public Panel {
 public:
  explicit PDemoMain(const PanelArgs& args) : Panel(args, "PDemoMain") { buildForm(ui); }
  PYXTAR_CALLBACKS(loadCfg, monteCarlo, terminate)
 protected:
  Ui::PDemoMain ui;
};

// The Start button and the Run menu entry both reach monteCarlo. runs lists the sending gadgets in
// call order, so a test can tell which one fired.
class MainDemo : public PDemoMain {
 public:
  using PDemoMain::PDemoMain;
  void monteCarlo(QObject* gadget) override { runs.push_back(gadget); }
  // The Quit entry (MnMenu 0, 2) reaches terminate, so a modal show ended from that entry returns
  // 7.
  void terminate(QObject*) override {
    setResult(7);
    hide();
  }
  std::vector<QObject*> runs;
};

// Each test first calls testing::testApplication(). ApplicationKeepsNumbersInTheCLocale checks
// that afterwards the numeric locale is "C".
class DemoPanelTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::testApplication(); }
  // Without a geometry the form's design size is used at the origin: 420 x 300 at 0, 0 for this
  // form.
  PanelArgs args(std::optional<QRect> geometry = std::nullopt) {
    return PanelArgs{"Demo", "Demo window", geometry, nullptr};
  }
};

// callbackNames() follows the PYXTAR_CALLBACKS list of PDemo. Slots are bound by name, so a BOk
// click reaches apply with the button as its sender.
TEST_F(DemoPanelTest, CallbacksAreRegisteredInSlotOrderAndBoundByName) {
  DemoPanel panel(args());
  EXPECT_EQ(panel.callbackNames(),
            (std::vector<std::string>{"apply", "cancel", "loadCfg", "alfa", "switchModel", "alpha",
                                      "editCell"}));
  auto* ok = panel.gadget<QPushButton>("BOk");
  ASSERT_NE(ok, nullptr);
  ok->click();
  EXPECT_EQ(panel.applyGadget, ok);
  EXPECT_EQ(panel.result(), 1);
  panel.gadget<QRadioButton>("RExternal")->click();
  EXPECT_EQ(panel.switches, 1);
  EXPECT_EQ(panel.gadget<Selector>("SeSwitchModel")->whichSelected(), 1);
}

// A callback the subclass leaves alone writes one line, " <sender class> : <name> method ...", and
// sets no result.
TEST_F(DemoPanelTest, UnimplementedCallbackWritesItsDefaultLineOnly) {
  DemoPanel panel(args());
  MessageCapture messages;
  panel.gadget<QPushButton>("BLoad")->click();
  // Called by name with no sender gadget, so the line reads "none".
  panel.runCallback("alfa");
  // Return in the number field runs its alfa callback, with the field as sender. The class name
  // includes its namespace.
  QTest::keyClick(panel.gadget<NumberField>("NAlfa"), Qt::Key_Return);
  EXPECT_EQ(messages.lines(),
            (std::vector<std::string>{" QPushButton : loadCfg method ...", " none : alfa method ...",
                                      " pyxtar::NumberField : alfa method ..."}));
  EXPECT_EQ(panel.result(), 0);
  // An unknown callback name runs nothing and returns false.
  EXPECT_FALSE(panel.runCallback("noSuchCallback"));
}

// Each case checks one way of hiding the window. OK stores 1 through apply. Cancel and the close
// box store 0 through cancel. A plain hide stores nothing, so the 5 set beforehand comes back.
TEST_F(DemoPanelTest, ModalShowReturnsTheResultWordStoredBeforeHiding) {
  struct Case {
    const char* action;
    int expected;
  };
  for (Case c : {Case{"ok", 1}, Case{"cancel", 0}, Case{"closeBox", 0}, Case{"hide", 5}}) {
    DemoPanel panel(args());
    if (std::strcmp(c.action, "hide") == 0) panel.setResult(5);
    // The hook gets the window as its modal show begins. At that point it is visible but
    // inModalShow() is still false.
    ScopedModalHook hook([&](QWidget* window) {
      ASSERT_EQ(window, &panel);
      EXPECT_TRUE(panel.inModalShow() == false && panel.isVisible());
      if (std::strcmp(c.action, "ok") == 0) panel.gadget<QPushButton>("BOk")->click();
      if (std::strcmp(c.action, "cancel") == 0)
        QTest::mouseClick(panel.gadget<QPushButton>("BCancel"), Qt::LeftButton);
      if (std::strcmp(c.action, "closeBox") == 0) panel.close();
      if (std::strcmp(c.action, "hide") == 0) panel.hide();
    });
    EXPECT_EQ(panel.showModal(), c.expected) << c.action;
    EXPECT_FALSE(panel.isVisible());
  }
}

// The click is queued, not made directly, so it only runs once the modal loop handles events.
// showModal has to keep looping until apply hides the window and then return 1.
TEST_F(DemoPanelTest, ModalLoopRunsUntilAnEventHidesTheWindow) {
  DemoPanel panel(args());
  ScopedModalHook hook([&](QWidget*) {
    // Hidden later, from inside the modal loop.
    QMetaObject::invokeMethod(panel.gadget<QPushButton>("BOk"), "click", Qt::QueuedConnection);
  });
  EXPECT_EQ(panel.showModal(), 1);
}

// Presses Escape as the user does: a key event of the window system, delivered to the gadget
// with the keyboard, once the window's modal loop runs.
void pressEscapeLater(QWidget* window, QWidget* focus) {
  // A zero-delay single shot with the window as context runs once the modal loop is handling
  // events. Sending the key to the window handle goes through the normal key path to the focused
  // gadget, not to a chosen widget.
  QTimer::singleShot(0, window, [window, focus] {
    QApplication::setActiveWindow(window);
    focus->setFocus();
    // If focus did not move, the lambda stops before pressing, and the failsafe of the calling
    // test ends the show.
    ASSERT_EQ(QApplication::focusWidget(), focus);
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
  });
}

// A result of 1 is stored first, so a 0 from showModal proves that cancel ran. The failsafe stores
// 9 and hides after ten seconds, so a window that ignores Escape fails its case with 9 instead of
// hanging.
TEST_F(DemoPanelTest, EscapeInAModalWindowDoesWhatItsCloseBoxDoes) {
  // Whatever gadget has the keyboard, Escape is the cancel of the window (its close box).
  for (const char* focus : {"NAlfa", "OAlpha", "MaSamples", "BOk", "BLoad"}) {
    SCOPED_TRACE(focus);
    DemoPanel panel(args());
    panel.gadget<Matrix>("MaSamples")->reinitialize(2, 3);
    panel.setResult(1);  // a window that cancels stores 0
    ScopedModalHook hook([&](QWidget* window) { pressEscapeLater(window, panel.gadget<QWidget>(focus)); });
    QTimer failsafe;  // a window that ignores Escape is closed for the test to go on
    failsafe.setSingleShot(true);
    // The comma operator stores 9 first and then hides, so showModal returns 9.
    QObject::connect(&failsafe, &QTimer::timeout, &panel, [&] { panel.setResult(9), panel.hide(); });
    failsafe.start(10000);
    EXPECT_EQ(panel.showModal(), 0) << "Escape ran the window's cancel";
    EXPECT_FALSE(panel.isVisible());
  }
  // A cell being edited takes the first Escape (the edit is dropped); the second one cancels.
  {
    // Both Escapes are sent from one queued call. editedAfterFirst records whether the window was
    // still visible between them. The stored 1.5 must survive because the dropped edit writes
    // nothing.
    DemoPanel panel(args());
    auto* matrix = panel.gadget<Matrix>("MaSamples");
    matrix->reinitialize(2, 3);
    matrix->setNumber(0, 0, 1.5);
    int escapes = 0;
    bool editedAfterFirst = false;
    ScopedModalHook hook([&](QWidget* window) {
      QTimer::singleShot(0, window, [&, window] {
        QApplication::setActiveWindow(window);
        matrix->setFocus();
        matrix->setCurrentCell(0, 0);
        matrix->editItem(matrix->item(0, 0));
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        ++escapes;
        editedAfterFirst = panel.isVisible();
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        ++escapes;
      });
    });
    panel.setResult(1);
    EXPECT_EQ(panel.showModal(), 0);
    EXPECT_EQ(escapes, 2);
    EXPECT_TRUE(editedAfterFirst) << "the first Escape only ends the edit";
    EXPECT_EQ(matrix->number(0, 0), 1.5);
  }
  // A window without a close box handler is hidden; its result word stays.
  {
    // Plain PDemo has no close box handler, so Escape only hides it. The 4 stored beforehand is
    // what showModal returns.
    PDemo panel(args());
    ScopedModalHook hook([&](QWidget* window) { pressEscapeLater(window, panel.gadget<QWidget>("NAlfa")); });
    panel.setResult(4);
    EXPECT_EQ(panel.showModal(), 4);
    EXPECT_FALSE(panel.isVisible());
  }
}

// Return as the user presses it, in each gadget of a modal window: a field or a toggle presses the
// window's default button (its OK), a focused button presses itself, and a gadget that uses Return
// keeps it (a field with its own callback on Return, a multi-line text, a matrix).
TEST_F(DemoPanelTest, ReturnPressesTheDefaultButtonOrTheFocusedOne) {
  // result is the word showModal returns. -1 is stored before each case, so -1 means nothing set a
  // result and the hook hid the window itself. messages lists the default callback lines expected
  // from the key.
  struct Case {
    const char* focus;
    Qt::Key key;
    bool okGreyed;
    int result;         // the window's result word; -1: still open after Return
    const char* typed;  // what the multi-line text holds afterwards ("" for none)
    std::vector<std::string> messages;
  };
  // Traced examples: Return on BCancel presses that button, giving 0. Return on BLoad or BBrowse
  // runs loadCfg and leaves the window open. Return in TeNote inserts a newline ("\n"). With OK
  // greyed, Return in TName does nothing, so the result stays -1.
  const std::vector<Case> cases = {
      {"TName", Qt::Key_Return, false, 1, "", {}},
      {"TName", Qt::Key_Enter, false, 1, "", {}},  // Enter of the keypad
      {"OAlpha", Qt::Key_Return, false, 1, "", {}},
      {"RExternal", Qt::Key_Return, false, 1, "", {}},
      {"BCancel", Qt::Key_Return, false, 0, "", {}},
      {"BLoad", Qt::Key_Return, false, -1, "", {" QPushButton : loadCfg method ..."}},
      {"BBrowse", Qt::Key_Return, false, -1, "", {" QToolButton : loadCfg method ..."}},
      {"NAlfa", Qt::Key_Return, false, -1, "", {" pyxtar::NumberField : alfa method ..."}},
      {"TeNote", Qt::Key_Return, false, -1, "\n", {}},
      {"MaSamples", Qt::Key_Return, false, -1, "", {}},
      {"TName", Qt::Key_Return, true, -1, "", {}},  // a greyed OK is not pressed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.focus) + (c.key == Qt::Key_Enter ? " Enter" : "") +
                 (c.okGreyed ? " OK greyed" : ""));
    DemoPanel panel(args());
    panel.gadget<Matrix>("MaSamples")->reinitialize(2, 3);
    // Greys OK only in the last case, where Return in a field must not press a disabled default
    // button.
    panel.gadget<QPushButton>("BOk")->setEnabled(!c.okGreyed);
    panel.setResult(-1);
    MessageCapture messages;
    ScopedModalHook hook([&](QWidget* window) {
      QTimer::singleShot(0, window, [&, window] {
        QApplication::setActiveWindow(window);
        panel.gadget<QWidget>(c.focus)->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), panel.gadget<QWidget>(c.focus));
        // Keypad Enter is only told apart from Return by the keypad modifier.
        QTest::keyClick(window->windowHandle(), c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // Still open: the window is closed for the test to go on.
        if (panel.isVisible()) panel.hide();
      });
    });
    EXPECT_EQ(panel.showModal(), c.result);
    // The result 1 alone could come from any path, so this also checks that BOk was the sender.
    if (c.result == 1) EXPECT_EQ(panel.applyGadget, panel.gadget<QPushButton>("BOk"));
    EXPECT_EQ(panel.gadget<QPlainTextEdit>("TeNote")->toPlainText().toStdString(), c.typed);
    EXPECT_EQ(messages.lines(), c.messages);
  }
  // The OK button is shown as the window's default.
  DemoPanel panel(args());
  EXPECT_TRUE(panel.gadget<QPushButton>("BOk")->isDefault());
  EXPECT_FALSE(panel.gadget<QPushButton>("BCancel")->isDefault());
}

// A cell being edited takes Return (the typed value goes in); the window stays open, and the next
// Return, on the matrix, stays with it too.
TEST_F(DemoPanelTest, ReturnInACellBeingEditedEndsTheEdit) {
  // showModal returning 9 shows that neither Return reached apply, which would store 1. The hook
  // stores 9 only if the window is still open after both keys.
  DemoPanel panel(args());
  auto* matrix = panel.gadget<Matrix>("MaSamples");
  matrix->reinitialize(2, 3);
  matrix->setNumber(0, 0, 1.5);
  bool openAfterEdit = false;
  ScopedModalHook hook([&](QWidget* window) {
    QTimer::singleShot(0, window, [&, window] {
      QApplication::setActiveWindow(window);
      matrix->setFocus();
      matrix->setCurrentCell(0, 0);
      matrix->editItem(matrix->item(0, 0));
      // Ctrl+A goes to the cell editor that has focus and selects its old text, so typing "2.5"
      // replaces 1.5 instead of appending to it.
      QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(QApplication::focusWidget(), "2.5");
      QTest::keyClick(window->windowHandle(), Qt::Key_Return);
      // Lets the editor commit its value and the matrix react before visibility is read.
      QApplication::processEvents();
      openAfterEdit = panel.isVisible();
      QTest::keyClick(window->windowHandle(), Qt::Key_Return);
      QApplication::processEvents();
      if (panel.isVisible()) {
        panel.setResult(9);
        panel.hide();
      }
    });
  });
  EXPECT_EQ(panel.showModal(), 9);
  EXPECT_TRUE(openAfterEdit);
  EXPECT_EQ(matrix->number(0, 0), 2.5);
}

// A window that is not modal has no default button to press; a focused button still presses
// itself.
TEST_F(DemoPanelTest, ReturnOnAFocusedButtonOfAWindowThatIsNotModal) {
  // qWaitForWindowExposed makes sure the window is on screen before the keys are sent. Return on
  // the focused Start button runs monteCarlo once, with that button as sender, and the window
  // stays open.
  MainDemo panel(PanelArgs{"Main", "Pyxtar", QRect(30, 154, 500, 500), nullptr});
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  QApplication::setActiveWindow(&panel);
  auto* start = panel.gadget<QPushButton>("BStart");
  start->setFocus();
  QTest::keyClick(panel.windowHandle(), Qt::Key_Return);
  EXPECT_EQ(panel.runs, std::vector<QObject*>{start});
  EXPECT_TRUE(panel.isVisible());
}

// Escape on a window that is not modal closes nothing and stores no result, so the result stays 0.
TEST_F(DemoPanelTest, EscapeLeavesAWindowThatIsNotModalOpen) {
  MainDemo panel(PanelArgs{"Main", "Pyxtar", QRect(30, 154, 500, 500), nullptr});
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  QApplication::setActiveWindow(&panel);
  panel.gadget<QWidget>("BStart")->setFocus();
  QTest::keyClick(panel.windowHandle(), Qt::Key_Escape);
  EXPECT_TRUE(panel.isVisible());
  EXPECT_EQ(panel.result(), 0);
}

// Positions are checked within 2 px, or 1 px for the vertical centre, because centring divides
// sizes by two.
TEST_F(DemoPanelTest, GeometryDesignSizeMinimumAndPlacement) {
  DemoPanel byDesign(args());
  EXPECT_EQ(byDesign.designSize(), QSize(420, 300));
  EXPECT_EQ(byDesign.geometry(), QRect(0, 0, 420, 300));
  EXPECT_EQ(byDesign.windowTitle(), "Demo window");
  EXPECT_EQ(byDesign.objectName(), "Demo");

  DemoPanel small(args(QRect(30, 154, 300, 200)));
  EXPECT_EQ(small.pos(), QPoint(30, 154));
  EXPECT_EQ(small.size(), QSize(400, 280));  // enlarged to the minimum
  small.resize(100, 100);
  EXPECT_EQ(small.size(), QSize(400, 280));

  // screenArea gives the usable screen area that every placement below is measured against.
  QRect screen = screenArea(&byDesign);
  byDesign.moveToScreen();
  EXPECT_LE((byDesign.geometry().center() - screen.center()).manhattanLength(), 2);

  DemoPanel other(args(QRect(100, 100, 420, 300)));
  byDesign.moveToView(&other);
  EXPECT_LE((byDesign.geometry().center() - other.geometry().center()).manhattanLength(), 2);

  // Centred on a pointer near the corner: kept on the screen.
  QCursor::setPos(screen.topLeft() + QPoint(5, 5));
  // The pointer check only runs where the platform really moved the pointer. moveToMouse then has
  // to clamp the centred window to the screen's top left.
  if (QCursor::pos() == screen.topLeft() + QPoint(5, 5)) {
    byDesign.moveToMouse();
    EXPECT_EQ(byDesign.pos(), screen.topLeft());
  }
  // Left alignment with an offset of 20 places x at screen.left() + 20 and centres the window
  // vertically.
  moveToScreenEdge(&byDesign, Qt::AlignLeft, 20, 0);
  EXPECT_EQ(byDesign.x(), screen.left() + 20);
  EXPECT_LE(std::abs(byDesign.geometry().center().y() - screen.center().y()), 1);
  moveToScreenEdge(&byDesign, Qt::AlignRight | Qt::AlignBottom, 0, 0);
  EXPECT_EQ(byDesign.geometry().bottomRight(), screen.bottomRight());

  // A window larger than the screen keeps its top left corner on it.
  DemoPanel huge(args(QRect(0, 0, screen.width() + 200, screen.height() + 100)));
  huge.moveToScreen();
  EXPECT_EQ(huge.pos(), screen.topLeft());
}

// F1 reaches the panel's help from the window or from a field. With selector choice 0 the context
// is 16; after choosing 2 it is 17.
TEST_F(DemoPanelTest, F1OpensTheContextThatFollowsTheSelector) {
  ScriptedDialogs dialogs;
  DemoPanel panel(args());
  panel.show();
  QApplication::setActiveWindow(&panel);
  QTest::keyClick(&panel, Qt::Key_F1);
  panel.gadget<Selector>("SeSwitchModel")->setSelected(2);
  QTest::keyClick(panel.gadget<NumberField>("NAlfa"), Qt::Key_F1);
  ASSERT_EQ(dialogs.helpCalls.size(), 2u);
  EXPECT_EQ(dialogs.helpCalls[0].context, 16);
  EXPECT_EQ(dialogs.helpCalls[1].context, 17);
  EXPECT_EQ(dialogs.helpCalls[0].command, HelpCommand::Context);
  EXPECT_EQ(dialogs.helpCalls[0].owner, &panel);

  // The correlation window's rule: 2 and 3 for the first two choices, no help otherwise.
  panel.setHelpContext([&panel]() -> int {
    int choice = panel.gadget<Selector>("SeSwitchModel")->whichSelected();
    return choice == 0 ? 2 : choice == 1 ? 3 : -1;
  });
  panel.help();
  EXPECT_EQ(dialogs.helpCalls.size(), 2u);
  panel.gadget<Selector>("SeSwitchModel")->setSelected(1);
  panel.help();
  ASSERT_EQ(dialogs.helpCalls.size(), 3u);
  EXPECT_EQ(dialogs.helpCalls[2].context, 3);

  // After setHelpContents, help() asks for the contents instead of a context.
  panel.setHelpContents();
  panel.help();
  ASSERT_EQ(dialogs.helpCalls.size(), 4u);
  EXPECT_EQ(dialogs.helpCalls[3].command, HelpCommand::Contents);
}

// The explicit 500 x 500 geometry wins over the form's 500 x 360 design size. menuEntry picks a
// menu and an entry in it; separators take an index, so Quit is entry 2, and a menu index out of
// range gives null.
TEST_F(DemoPanelTest, MainWindowFormActionsMenusAndModalShow) {
  MainDemo panel(PanelArgs{"Main", "Pyxtar", QRect(30, 154, 500, 500), nullptr});
  EXPECT_EQ(panel.designSize(), QSize(500, 360));
  EXPECT_EQ(panel.geometry(), QRect(30, 154, 500, 500));
  QAction* run = panel.menuEntry("MnMenu", 1, 0);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->objectName(), "aRun");
  EXPECT_EQ(panel.menuEntry("MnMenu", 0, 2)->objectName(), "aQuit");  // the separator counts
  EXPECT_EQ(panel.menuEntry("MnMenu", 2, 0), nullptr);
  run->trigger();
  panel.gadget<QPushButton>("BStart")->click();
  ASSERT_EQ(panel.runs.size(), 2u);
  EXPECT_EQ(panel.runs[0], run);
  // Greying the Run entry is seen both on the QAction and through isSensitive by object name.
  // setSensitive and isSensitive also work on buttons.
  panel.setMenuEntrySensitive("MnMenu", 1, 0, false);
  EXPECT_FALSE(run->isEnabled());
  EXPECT_FALSE(panel.isSensitive("aRun"));
  panel.setSensitive("BStart", false);
  EXPECT_FALSE(panel.isSensitive("BStart"));

  MessageCapture messages;
  panel.menuEntry("MnMenu", 0, 0)->trigger();
  EXPECT_EQ(messages.lines(), std::vector<std::string>{" QAction : loadCfg method ..."});

  // Quit is triggered from inside the modal show; terminate stores 7, which showModal returns.
  ScopedModalHook hook([&](QWidget*) { panel.menuEntry("MnMenu", 0, 2)->trigger(); });
  EXPECT_EQ(panel.showModal(), 7);
}

// ScriptedDialogs records every box and answers questions from its queue in order: the first
// question gets true, the second false. Labels keep their caret mnemonics, and an error box has
// the title "Error" and no cancel button.
TEST_F(DemoPanelTest, BoxesAreAnsweredByTheTestDouble) {
  ScriptedDialogs dialogs;
  DemoPanel panel(args());
  dialogs.answerBox(true);
  dialogs.answerBox(false);
  EXPECT_TRUE(questionBox(&panel, "  Discard current configuration\n and switch to demo mode ?"));
  EXPECT_FALSE(questionBox(&panel, "Go on ?", "Quit", QuestionButtons::Proceed, Placement::Mouse));
  errorBox(&panel, "   No factor selected");
  informationBox(nullptr, "  No samples to generate", "", Placement::Window);
  ASSERT_EQ(dialogs.boxes.size(), 4u);
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Question);
  EXPECT_EQ(dialogs.boxes[0].applyLabel, "^Yes");
  EXPECT_EQ(dialogs.boxes[0].cancelLabel, "^No");
  EXPECT_EQ(dialogs.boxes[0].message, "  Discard current configuration\n and switch to demo mode ?");
  EXPECT_EQ(dialogs.boxes[0].owner, &panel);
  EXPECT_EQ(dialogs.boxes[1].applyLabel, "^Proceed");
  EXPECT_EQ(dialogs.boxes[1].title, "Quit");
  EXPECT_EQ(dialogs.boxes[1].placement, Placement::Mouse);
  EXPECT_EQ(dialogs.boxes[2].kind, BoxKind::Error);
  EXPECT_EQ(dialogs.boxes[2].title, "Error");
  EXPECT_FALSE(dialogs.boxes[2].withCancel);
  EXPECT_EQ(dialogs.boxes[3].kind, BoxKind::Information);
  EXPECT_EQ(dialogs.boxes[3].placement, Placement::Window);
}

// The real QMessageBox buttons are found by the object names "apply" and "cancel", and only apply
// gives true. The '&' in the message is kept as typed, while the carets of the labels become '&'
// mnemonics.
TEST_F(DemoPanelTest, RealQuestionBoxAnswersTrueOnItsConfirmingButton) {
  for (const char* button : {"apply", "cancel"}) {
    std::string text;
    std::vector<QString> labels;
    ScopedModalHook hook([&](QWidget* window) {
      auto* box = qobject_cast<QMessageBox*>(window);
      ASSERT_NE(box, nullptr);
      text = box->text().toStdString();
      for (QAbstractButton* b : box->buttons()) labels.push_back(b->text());
      box->findChild<QPushButton*>(button)->click();
    });
    bool answer = questionBox(nullptr, "  Save & quit ?", "Question");
    EXPECT_EQ(answer, std::strcmp(button, "apply") == 0);
    EXPECT_EQ(text, "  Save & quit ?");
    EXPECT_TRUE(std::find(labels.begin(), labels.end(), "&Yes") != labels.end());
    EXPECT_TRUE(std::find(labels.begin(), labels.end(), "&No") != labels.end());
  }
  EXPECT_EQ(mnemonicLabel("^Proceed"), "&Proceed");
  // A literal '&' is doubled so it is shown instead of marking a mnemonic, and the caret becomes
  // the mnemonic '&'.
  EXPECT_EQ(mnemonicLabel("Save & ^quit"), "Save && &quit");
}

// A box must be at least the bold title's advance plus 100 px wide, to leave room for the title
// bar's icon and buttons. An empty title is shown as "Error".
TEST_F(DemoPanelTest, MessageBoxesAreWideEnoughForTheirWholeTitle) {
  // A window manager cuts a title wider than the window ("Error: ... put file"); its bar also
  // holds the window's icon and three buttons.
  QFont bold = QApplication::font();
  bold.setBold(true);
  struct Case {
    const char* message;
    const char* title;
  };
  const Case cases[] = {{"Error opening file", "Error opening output file"},
                        {"  Error writing output file\n /tmp/a.psc", "Write error"},
                        {"x", "Error initializing demo: the demo configuration file cannot be read"},
                        {"  No samples to generate", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    int width = 0;
    QString title;
    ScopedModalHook hook([&](QWidget* window) {
      width = window->width();
      title = window->windowTitle();
      window->close();
    });
    errorBox(nullptr, c.message, c.title);
    EXPECT_EQ(title, QString(*c.title ? c.title : "Error"));
    EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(title) + 100);
  }
}

// Checks that every character of `message` can be read in `box`: in the kit's label with no word
// wider than the label and no line below it, or in the wrapping text that takes its place, with no
// line wider than the text and every line within it or reached by its scroll bar; and that the box
// lies inside the screen. Returns the widget that shows the text.
QWidget* expectWholeText(QMessageBox* box, const std::string& message) {
  // Checks one of two layouts. Either the kit's label is visible and its minimum width and height
  // for its width fit. Or the label is hidden and a QTextEdit shows the message, wrapping at the
  // viewport width, with every line fitting and any overflow reachable by scrolling.
  EXPECT_EQ(box->text().toStdString(), message) << "the box's own text is kept";
  const QRect frame = box->frameGeometry();
  const QRect area = screenArea(box);
  EXPECT_TRUE(area.contains(frame)) << "box frame " << frame.width() << " x " << frame.height()
                                    << " at " << frame.x() << ", " << frame.y() << " on a screen of "
                                    << area.width() << " x " << area.height();
  // "qt_msgbox_label" is the object name QMessageBox gives its own text label.
  auto* label = box->findChild<QLabel*>("qt_msgbox_label");
  auto* text = box->findChild<QTextEdit*>();
  if (text == nullptr || !text->isVisible()) {
    EXPECT_TRUE(label != nullptr && label->isVisible());
    // Returns null after the failed expectation, so the calling test can still close the box.
    if (label == nullptr) return nullptr;
    EXPECT_LE(label->minimumSizeHint().width(), label->width()) << "a word is cut at the right";
    EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "lines are cut at the bottom";
    return label;
  }
  EXPECT_FALSE(label != nullptr && label->isVisible());
  EXPECT_EQ(text->toPlainText().toStdString(), message);
  EXPECT_TRUE(box->rect().contains(text->geometry()));
  const QTextDocument* document = text->document();
  // The document must wrap at exactly the viewport width; otherwise the line widths checked below
  // would not match what is shown.
  EXPECT_EQ(document->textWidth(), text->viewport()->width());
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i)
      EXPECT_LE(layout->lineAt(i).naturalTextWidth(), text->viewport()->width())
          << "line " << i << " of block " << block.blockNumber() << " is cut at the right";
  }
  // Overflow in pixels, rounded up. Example: a document 812.3 px tall in a 600 px viewport gives
  // 213, which must not exceed the scroll bar's maximum; with no visible scroll bar, any overflow
  // fails.
  const int below = static_cast<int>(std::ceil(document->size().height())) - text->viewport()->height();
  const QScrollBar* scroll = text->verticalScrollBar();
  EXPECT_LE(below, scroll->isVisible() ? scroll->maximum() : 0) << "lines are cut at the bottom";
  return text;
}

TEST_F(DemoPanelTest, MessageBoxesShowTheirWholeText) {
  // Runs without blanks wider than the widest box (long file paths) wrap at path separators or
  // anywhere; texts that the kit's label shows whole keep it.
  const std::string folders = "/home/user/" + std::string(160, 'a') + "/" + std::string(160, 'b');
  struct Case {
    std::string message;
    bool ownLabel;  // shown in the kit's label, laid out as the kit does it
  };
  // The first four cases are expected in the wrapping text and the last three in the label, as
  // ownLabel states. folders is a run of over 320 characters with no blanks.
  const Case cases[] = {
      {"Error opening file " + folders + "/model_output_file.txt", false},
      {"  Error writing output file\n " + folders + "/a.psc\n Check the disk.", false},
      {std::string(300, 'x'), false},
      {std::string(6000, 'y'), false},  // taller than half the screen: scrolled
      {"Error opening file /tmp/model_output_file.txt", true},
      {"  Discard current configuration\n and switch to demo mode ?", true},
      {"The sample file holds fewer runs than the design asks for, so the model is run only on "
       "the samples that it holds and the remaining runs are left out of the analysis.",
       true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.substr(0, 40));
    bool shown = false;
    ScopedModalHook hook([&](QWidget* window) {
      auto* box = qobject_cast<QMessageBox*>(window);
      ASSERT_NE(box, nullptr);
      QWidget* text = expectWholeText(box, c.message);
      EXPECT_EQ(qobject_cast<QLabel*>(text) != nullptr, c.ownLabel);
      // Saves a picture of the box under "boxes", named by the message length.
      testing::saveGrab(*box, "boxes", QString::number(c.message.size()));
      shown = true;
      box->close();
    });
    errorBox(nullptr, c.message, "Error");
    EXPECT_TRUE(shown);
  }
}

// A caret marks the field's mnemonic and a literal '&' is doubled. The label's buddy must be the
// line edit, so the mnemonic moves focus to the field.
TEST_F(DemoPanelTest, RealPromptShowsTheCaretAsTheMnemonicOfItsField) {
  struct Case {
    const char* label;
    const char* shown;
  };
  const Case cases[] = {{"^Name for the new group:", "&Name for the new group:"},
                        {"Salt & ^pepper:", "Salt && &pepper:"},
                        {"No letter:", "No letter:"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    QString shown;
    bool buddyIsTheField = false;
    ScopedModalHook hook([&](QWidget* window) {
      auto* dialog = qobject_cast<QInputDialog*>(window);
      ASSERT_NE(dialog, nullptr);
      auto* label = dialog->findChild<QLabel*>();
      ASSERT_NE(label, nullptr);
      shown = label->text();
      buddyIsTheField = label->buddy() != nullptr && label->buddy() == dialog->findChild<QLineEdit*>();
      dialog->setTextValue("g1");
      dialog->accept();
    });
    // The hook fills in "g1" and accepts the dialog, so the real prompt returns that text.
    std::optional<std::string> answer = realDialogs().promptText({nullptr, "Group", k.label, "", Placement::Screen});
    EXPECT_EQ(shown.toStdString(), k.shown);
    EXPECT_TRUE(buddyIsTheField);
    EXPECT_EQ(answer, std::optional<std::string>("g1"));
  }
}

// StageDirectory pairs a getter and a setter for the remembered folder. With nothing remembered
// the browser starts at ".". A chosen file stores its folder, which the next browse starts in; a
// cancelled browse calls no setter.
TEST_F(DemoPanelTest, FileBrowserStartsInTheStageDirectoryAndRemembersTheChoice) {
  ScriptedDialogs dialogs;
  std::string remembered;
  std::vector<std::string> setterCalls;
  StageDirectory stage{[&] { return remembered; },
                       [&](const std::string& dir) {
                         setterCalls.push_back(dir);
                         remembered = dir;
                       }};
  FileBrowserRequest request;
  request.title = "Load sample file";
  request.filters = {{"*.sam", "*.sam (sample files)"}, {"*.*", "*.* (all files)"}};
  dialogs.answerFile("/data/study/run1.sam");
  dialogs.answerFile(std::nullopt);
  EXPECT_EQ(chooseFile(request, &stage), std::optional<std::string>("/data/study/run1.sam"));
  EXPECT_EQ(chooseFile(request, &stage), std::nullopt);
  ASSERT_EQ(dialogs.fileBrowsers.size(), 2u);
  EXPECT_EQ(dialogs.fileBrowsers[0].startDirectory, ".");
  EXPECT_EQ(dialogs.fileBrowsers[1].startDirectory, "/data/study");
  EXPECT_EQ(setterCalls, std::vector<std::string>{"/data/study"});  // cancel: no call
  // filterText appends the pattern in parentheses after the filter's description.
  EXPECT_EQ(filterText(request.filters[0]), "*.sam (sample files) (*.sam)");
  EXPECT_EQ(directoryOfPath("run.sam"), ".");
  EXPECT_EQ(directoryOfPath("/run.sam"), "/");
  // directoryOfPath splits at '\\' as well as '/', keeps "/" for a file in the root, and gives "."
  // for a bare name.
  EXPECT_EQ(directoryOfPath("C:\\dir\\run.sam"), "C:\\dir");

  dialogs.answerText("x1");
  EXPECT_EQ(dialogs.promptText({nullptr, "Factor name", "Name:", "", Placement::Mouse}),
            std::optional<std::string>("x1"));
  // order records each scripted dialog kind in call order, across file browsers and prompts.
  EXPECT_EQ(dialogs.order, (std::vector<std::string>{"file", "file", "text"}));
}

// testApplication() is called again after SetUp's call, and LC_NUMERIC must still be "C"
// afterwards, so numbers keep a dot as their decimal point.
TEST_F(DemoPanelTest, ApplicationKeepsNumbersInTheCLocale) {
  testing::testApplication();
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

}  // namespace
}  // namespace pyxtar
