// Return and F1 in the pre-processor's dialogs, pressed as the user presses them: a key event of
// the window system, delivered to the gadget that has the keyboard, once the window's modal loop
// runs. Return in a field is the dialog's OK, Return on a focused button presses that button, and
// F1 opens the dialog's help: its help context, else the page of its Help button.

#include "gui/prep/factors/truncation_panel.h"
#include "gui/prep/sampling/sampling_method_list.h"
#include "prep/prep_configuration.h"
#include "tests/gui/prep/prep_test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pyxtar {
namespace {

// Runs `act` in every modal window once its loop runs; a window `act` leaves open is cancelled
// for the test to go on, and noted.
class InEveryWindow {
 public:
  explicit InEveryWindow(std::function<void(Panel&)> act)
      : act_(std::move(act)), hook_([this](QWidget* window) {
          QTimer::singleShot(0, window, [this, window] { run(window); });
        }) {}
  std::vector<std::string> titles;    // the windows opened, in order
  std::vector<std::string> leftOpen;  // those that stayed open after `act`

  // The keyboard to `gadget` of the active window `window`, then the key pressed.
  static void press(Panel& window, const char* gadget, Qt::Key key) {
    QApplication::setActiveWindow(&window);
    auto* focus = window.gadget<QWidget>(gadget);
    ASSERT_NE(focus, nullptr) << gadget;
    focus->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), focus) << gadget;
    QTest::keyClick(window.windowHandle(), key);
  }

 private:
  void run(QWidget* window) {
    titles.push_back(window->windowTitle().toStdString());
    if (auto* panel = dynamic_cast<Panel*>(window)) act_(*panel);
    if (window->isVisible()) {
      leftOpen.push_back(window->windowTitle().toStdString());
      if (auto* panel = dynamic_cast<Panel*>(window)) panel->runCallback("cancel");
      window->hide();
    }
  }
  std::function<void(Panel&)> act_;
  ScopedModalHook hook_;
};

class DialogKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    testing::addNormals(working.getFactors(), 3);
  }
  PrepConfiguration working;
  ScriptedDialogs boxes;
};

TEST_F(DialogKeys, ReturnInAFieldConfirmsTheSeedAndSizeDialogs) {
  // Latin Hypercube, Morris and Random: the seed typed, then Return in its field; LP-tau: Return
  // on its option menu of sizes.
  struct Case {
    int index;
    const char* focus;
    int seed;  // the seed stored; 0: none typed
  };
  for (const Case& c : {Case{2, "NSeed", 4711}, Case{4, "NSeed", 4711}, Case{5, "NSeed", 4711},
                        Case{3, "OExecutions", 0}}) {
    SamplingMethodList list(working, nullptr);
    SCOPED_TRACE(list.getMethodName(c.index));
    InEveryWindow keys([&](Panel& dialog) {
      if (c.seed > 0) {
        auto* seed = dialog.gadget<QLineEdit>(c.focus);
        ASSERT_NE(seed, nullptr);
        seed->selectAll();
        QTest::keyClicks(seed, QString::number(c.seed));
      }
      InEveryWindow::press(dialog, c.focus, Qt::Key_Return);
    });
    EXPECT_EQ(list.edit(c.index), 1) << "Return pressed OK";
    EXPECT_EQ(keys.titles.size(), 1u);
    EXPECT_EQ(keys.leftOpen, std::vector<std::string>{});
    EXPECT_EQ(list.getCurrentIndex(), c.index);
    if (c.seed > 0) {
      EXPECT_EQ(list.getMethod(c.index)->getSeed(), c.seed);
    }
    EXPECT_TRUE(boxes.boxes.empty());
  }
}

TEST_F(DialogKeys, ReturnOnAFocusedButtonPressesIt) {
  // Every design dialog: Return on Cancel cancels; Return on Help opens the dialog's hint.
  for (const char* button : {"BCancel", "BHelp"}) {
    for (int index = 0; index < 8; ++index) {
      SamplingMethodList list(working, nullptr);
      SCOPED_TRACE(std::string(list.getMethodName(index)) + " " + button);
      std::string dialogTitle;
      InEveryWindow keys([&](Panel& window) {
        if (!dialogTitle.empty()) {  // the hint: its Dismiss, focused, by Return too
          InEveryWindow::press(window, "BDismiss", Qt::Key_Return);
          return;
        }
        dialogTitle = window.windowTitle().toStdString();
        InEveryWindow::press(window, button, Qt::Key_Return);
      });
      EXPECT_EQ(list.edit(index), 0);
      if (std::string(button) == "BCancel") {
        EXPECT_EQ(keys.titles.size(), 1u);
        EXPECT_EQ(keys.leftOpen, std::vector<std::string>{});
      } else {
        ASSERT_EQ(keys.titles.size(), 2u);
        EXPECT_EQ(keys.titles[1].rfind("Help - ", 0), 0u) << keys.titles[1];
        EXPECT_EQ(keys.leftOpen, std::vector<std::string>{dialogTitle}) << "the hint closed, the dialog not";
      }
    }
  }
}

TEST_F(DialogKeys, F1InTheDefaultTruncationDialogOpensItsHelp) {
  TruncationPanel dialog(PanelArgs{"Truncation", "Default truncation", std::nullopt, nullptr});
  dialog.setTruncations(0.001, 0.999);
  bool openWhileHelp = false;
  InEveryWindow keys([&](Panel& window) {
    if (&window != &dialog) {  // the help page: Escape closes it
      openWhileHelp = dialog.isVisible();
      InEveryWindow::press(window, "BDismiss", Qt::Key_Escape);
      return;
    }
    InEveryWindow::press(window, "NLeftTrunc", Qt::Key_F1);
    InEveryWindow::press(window, "NLeftTrunc", Qt::Key_Escape);
  });
  EXPECT_EQ(dialog.showModal(), 0);
  EXPECT_EQ(keys.titles, (std::vector<std::string>{"Default truncation", "Help - Default Truncation"}));
  EXPECT_EQ(keys.leftOpen, std::vector<std::string>{});
  EXPECT_TRUE(openWhileHelp);
  EXPECT_TRUE(boxes.helpCalls.empty()) << "the dialog has no help context of its own";
}

}  // namespace
}  // namespace pyxtar
