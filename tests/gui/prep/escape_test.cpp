// Escape is Cancel in every dialog of the pre-processor: the factor editors and inspectors, every
// design dialog (Fixed samples among them), the group dialog opened from the FAST dialog, and the
// correlation value dialog (a dialog form inside its window). The key is pressed as the user
// presses it: a key event of the window system, delivered to the gadget that has the keyboard.

#include "gui/prep/correlation/correlation_panel.h"
#include "gui/prep/factor_editors/controllers.h"
#include "gui/prep/sampling/sampling_method_list.h"
#include "prep/fast_sampling.h"
#include "prep/prep_configuration.h"
#include "tests/gui/prep/prep_test_support.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pyxtar {
namespace {

// Presses Escape in every modal window as it opens (once its modal loop runs), after `before`
// has acted on it. A window that Escape leaves open is hidden for the test to go on, and noted.
class EscapeEverywhere {
 public:
  std::function<void(Panel&)> before;  // runs first in each window (may open nested windows)
  std::vector<std::string> closed;     // titles of the windows that Escape closed
  std::vector<std::string> leftOpen;   // titles of the windows that stayed open

  EscapeEverywhere()
      : hook_([this](QWidget* window) {
          QTimer::singleShot(0, window, [this, window] { press(window); });
        }) {}

 private:
  void press(QWidget* window) {
    auto* panel = dynamic_cast<Panel*>(window);
    if (panel != nullptr && before) before(*panel);
    if (!window->isVisible()) return;
    QApplication::setActiveWindow(window);
    if (QApplication::focusWidget() == nullptr || QApplication::focusWidget()->window() != window)
      QTest::keyClick(window->windowHandle(), Qt::Key_Tab);  // the keyboard into the window
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    const std::string title = window->windowTitle().toStdString();
    if (window->isVisible()) {
      leftOpen.push_back(title);
      window->hide();
    } else {
      closed.push_back(title);
    }
  }
  ScopedModalHook hook_;
};

TEST(PrepEscape, ClosesTheFactorEditorsAndInspectors) {
  testing::testApplication();
  ScriptedDialogs boxes;
  for (int typeId = 0; typeId < 12; ++typeId) {
    SCOPED_TRACE(typeId);
    auto controller = createFactorController(typeId, FactorControllerArgs{nullptr, 0, nullptr});
    ASSERT_NE(controller, nullptr);
    EscapeEverywhere escape;
    controller->showInspector();
    EXPECT_EQ(escape.closed.size(), 1u) << "the inspector";
    EXPECT_EQ(escape.leftOpen, std::vector<std::string>{});
    EXPECT_EQ(controller->showPanel(), 0) << "Escape cancels the editor";
    EXPECT_EQ(escape.closed.size(), 2u) << "the editor";
    EXPECT_EQ(escape.leftOpen, std::vector<std::string>{});
  }
}

TEST(PrepEscape, ClosesEveryDesignDialogAndTheGroupDialog) {
  testing::testApplication();
  ScriptedDialogs boxes;
  PrepConfiguration working;
  testing::addNormals(working.getFactors(), 3);
  SamplingMethodList list(working, nullptr);
  for (int i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(list.getMethodName(i));
    EscapeEverywhere escape;
    EXPECT_EQ(list.edit(i), 0) << "Escape cancels the dialog";
    EXPECT_EQ(escape.closed.size(), 1u);
    EXPECT_EQ(escape.leftOpen, std::vector<std::string>{});
  }
  // The FAST dialog's group dialog: Escape closes it and leaves the FAST dialog open, whose own
  // Escape then cancels it.
  auto* fast = static_cast<FastSampling*>(list.getMethod(0));
  fast->setMode(2);
  fast->addGroup("first");
  fast->addGroupMember("first", "x1");
  EscapeEverywhere escape;
  bool fastOpenAfterGroup = false;
  escape.before = [&](Panel& window) {
    auto* groups = window.gadget<QListWidget>("SlGroups");
    if (groups == nullptr) return;  // the group dialog itself
    groups->setCurrentRow(0);
    QTest::mouseClick(window.gadget<QPushButton>("BModify"), Qt::LeftButton);
    fastOpenAfterGroup = window.isVisible();
  };
  EXPECT_EQ(list.edit(0), 0);
  ASSERT_EQ(escape.closed.size(), 2u);
  EXPECT_EQ(escape.closed[0], "Select members of first");
  EXPECT_TRUE(fastOpenAfterGroup);
  EXPECT_EQ(escape.leftOpen, std::vector<std::string>{});
}

TEST(PrepEscape, ClosesTheWholeWindowOfADialogForm) {
  testing::testApplication();
  ScriptedDialogs boxes;
  CorrelationValuePanel dialog(PanelArgs{"CorrVal", "Insert value", std::nullopt, nullptr});
  EscapeEverywhere escape;
  escape.before = [](Panel& window) { window.gadget<QWidget>("NValue")->setFocus(); };
  EXPECT_EQ(dialog.showModal(), 0);
  EXPECT_EQ(escape.closed, std::vector<std::string>{"Insert value"});
  EXPECT_FALSE(dialog.isVisible());
  // The form inside stays shown: the window opens whole the next time.
  for (QWidget* child : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    EXPECT_FALSE(child->isHidden()) << child->objectName().toStdString();
}

}  // namespace
}  // namespace pyxtar
