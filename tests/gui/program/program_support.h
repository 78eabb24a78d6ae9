#pragma once
// What the whole-study tests share: the program's windows installed as main.cpp installs them, a
// main directory with the demo configurations and the demo programs of this build, a script of
// actions for the modal windows as they open (by panel class or title, nested windows included),
// and the gestures of a user: a button press, a menu choice, a typed field.
//
// In a test that fails the program's allocations (tests/support/failing_allocations.h) only the
// program's own work counts: the test's code (its look-ups, checks, scripted windows and answers)
// is uncounted, the gestures it makes are counted.

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/message_output.h"
#include "gui/framework/panel.h"
#include "gui/main/controller_study.h"
#include "gui/main/main_panel.h"
#include "gui/model/model_windows.h"
#include "gui/plots/plot_windows.h"
#include "gui/prep/prep_windows.h"
#include "gui/spop/spop_windows.h"
#include "platform/remembered_dirs.h"
#include "study/demo_install.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/framework/main_directory_fixture.h"
#include "tests/study/demo_copy.h"
#include "tests/support/failing_allocations.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pyxtar::program_testing {

namespace fs = std::filesystem;

// Acts on each modal window as it opens: the first waiting action whose key is the window's panel
// class or its title runs, and must close the window (through a gadget or hide()). A window
// without an action, or one an action leaves open, is a test failure and is closed so that the
// test cannot hang.
class WindowScript {
 public:
  WindowScript() : hook_([this](QWidget* window) { opened(window); }) {}

  void on(std::string key, std::function<void(Panel&)> action) {
    actions_.push_back({std::move(key), std::move(action)});
  }
  // The same for a window of the kit that is no panel (a file browser), by its title.
  void onDialog(std::string title, std::function<void(QWidget&)> action) {
    dialogActions_.push_back({std::move(title), std::move(action)});
  }
  bool allUsed() const { return actions_.empty() && dialogActions_.empty(); }
  // Forgets the waiting actions (of windows that did not open).
  void clear() {
    actions_.clear();
    dialogActions_.clear();
  }
  std::vector<std::string> pending() const {
    std::vector<std::string> keys;
    for (const auto& action : actions_) keys.push_back(action.first);
    for (const auto& action : dialogActions_) keys.push_back(action.first);
    return keys;
  }
  bool opened(const std::string& key) const {
    for (const std::string& seen : classes)
      if (seen == key) return true;
    for (const std::string& seen : titles)
      if (seen == key) return true;
    return false;
  }
  // Whether a window that its action leaves open is a test failure (it is closed all the same).
  bool leftOpenFails = true;
  // Every modal window opened, in order: its panel class ("" for another widget) and title.
  std::vector<std::string> classes, titles;

 private:
  void opened(QWidget* window) {
    // The script is the test's code; the gestures its actions make count again.
    testing::UncountedAllocations uncounted;
    const std::string title = window->windowTitle().toStdString();
    auto* panel = dynamic_cast<Panel*>(window);
    classes.push_back(panel != nullptr ? panel->panelClass() : "");
    titles.push_back(title);
    if (panel == nullptr) {
      for (auto it = dialogActions_.begin(); it != dialogActions_.end(); ++it) {
        if (it->first != title) continue;
        auto action = std::move(it->second);
        dialogActions_.erase(it);
        action(*window);
        if (window->isVisible()) {
          ADD_FAILURE() << "window left open: \"" << title << "\"";
          window->hide();
        }
        return;
      }
    }
    for (auto it = actions_.begin(); it != actions_.end(); ++it) {
      if (panel == nullptr || (it->first != title && it->first != panel->panelClass())) continue;
      auto action = std::move(it->second);
      actions_.erase(it);
      action(*panel);
      if (window->isVisible()) {
        if (leftOpenFails)
          ADD_FAILURE() << "window left open: " << classes.back() << " \"" << title << "\"";
        window->hide();
      }
      return;
    }
    ADD_FAILURE() << "unexpected window: " << classes.back() << " \"" << title << "\"";
    window->hide();
  }

  std::vector<std::pair<std::string, std::function<void(Panel&)>>> actions_;
  std::vector<std::pair<std::string, std::function<void(QWidget&)>>> dialogActions_;
  ScopedModalHook hook_;
};

// The user's gestures on a window's gadgets: they go through the form's own wiring. The gadget is
// found and checked first (the test's work), then the gesture is made (the program's).
inline void press(Panel& panel, const char* button) {
  QAbstractButton* gadget = nullptr;
  {
    testing::UncountedAllocations uncounted;
    gadget = panel.gadget<QAbstractButton>(button);
    ASSERT_NE(gadget, nullptr) << panel.panelClass() << " has no button " << button;
    ASSERT_TRUE(gadget->isEnabled()) << panel.panelClass() << ": " << button << " is greyed";
  }
  testing::CountedAllocations counted;
  gadget->click();
}
inline void typeInto(Panel& panel, const char* field, const std::string& text) {
  QLineEdit* gadget = nullptr;
  QString typed;
  {
    testing::UncountedAllocations uncounted;
    gadget = panel.gadget<QLineEdit>(field);
    ASSERT_NE(gadget, nullptr) << panel.panelClass() << " has no field " << field;
    typed = QString::fromStdString(text);
  }
  testing::CountedAllocations counted;
  gadget->setText(typed);
}
// An entry of an option menu chosen as the user chooses it (its callback fires).
inline void choose(Panel& panel, const char* menu, int entry) {
  QComboBox* gadget = nullptr;
  {
    testing::UncountedAllocations uncounted;
    gadget = panel.gadget<QComboBox>(menu);
    ASSERT_NE(gadget, nullptr) << panel.panelClass() << " has no option menu " << menu;
  }
  testing::CountedAllocations counted;
  gadget->setCurrentIndex(entry);
  emit gadget->activated(entry);
}
// A menu entry chosen (the menu and its entry counted from 0).
inline void pickMenu(Panel& panel, const char* menuBar, int menu, int entry) {
  QAction* action = nullptr;
  {
    testing::UncountedAllocations uncounted;
    action = panel.menuEntry(menuBar, menu, entry);
    ASSERT_NE(action, nullptr) << panel.panelClass() << " has no entry " << entry << " in menu "
                               << menu << " of " << menuBar;
  }
  testing::CountedAllocations counted;
  action->trigger();
}
// A callback run as its gadget or the close box runs it ("dismiss").
inline void callBack(Panel& panel, const char* name) {
  testing::CountedAllocations counted;
  panel.runCallback(name);
}

// A sampling method picked in the pre-processor main window's list, as a click picks it.
inline void pickMethod(Panel& prep, const char* name) {
  QListWidget* methods = nullptr;
  QListWidgetItem* item = nullptr;
  {
    testing::UncountedAllocations uncounted;
    methods = prep.gadget<QListWidget>("SlMethods");
    ASSERT_NE(methods, nullptr);
    const auto found = methods->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name;
    item = found.front();
  }
  testing::CountedAllocations counted;
  methods->setCurrentItem(item);
  emit methods->itemClicked(item);
}

// The scripted answers to the program's boxes and browsers: the test's code, uncounted.
class UncountedDialogs : public ScriptedDialogs {
 public:
  bool showBox(const BoxRequest& request) override {
    testing::UncountedAllocations uncounted;
    return ScriptedDialogs::showBox(request);
  }
  std::optional<std::string> browseFile(const FileBrowserRequest& request) override {
    testing::UncountedAllocations uncounted;
    return ScriptedDialogs::browseFile(request);
  }
  std::optional<std::string> promptText(const TextPromptRequest& request) override {
    testing::UncountedAllocations uncounted;
    return ScriptedDialogs::promptText(request);
  }
  void showHelp(HelpCommand command, int context, QWidget* owner) override {
    testing::UncountedAllocations uncounted;
    ScriptedDialogs::showHelp(command, context, owner);
  }
};

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A program over a scratch main directory: the demo configurations and the demo programs of this
// build installed there, every window installed as main.cpp installs them, and the main window.
class ProgramTest : public testing::MainDirectoryTest {
 protected:
  void SetUp() override {
    MainDirectoryTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(testing::installDemoCopy(main, {}, true));
    installPrepWindows();
    installModelWindows();
    installSamplePlots();
    installSpopWindows();
    panel = std::make_unique<MainPanel>(
        main, PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 730, 480), nullptr});
  }
  void TearDown() override {
    panel.reset();
    MainDirectoryTest::TearDown();
  }

  ControllerStudy& study() { return dynamic_cast<ControllerStudy&>(panel->study()); }
  MainController& controller() { return study().controller(); }
  Configuration& configuration() { return controller().getConfiguration(); }
  std::string text(const char* gadget) { return panel->gadget<MultiLineText>(gadget)->text(); }
  std::string path(const std::string& name) const { return main + "/" + name; }

  // A new start of the program on the same main directory.
  void restart() {
    panel.reset();
    panel = std::make_unique<MainPanel>(
        main, PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 730, 480), nullptr});
  }

  // "select input": a new internal model with the expressions (name, text) in order, each typed
  // in the expression editor, kept in no file; OK.
  void newInternalModel(const std::vector<std::pair<std::string, std::string>>& expressions) {
    script.on("Model Selection", [this, expressions](Panel& selection) {
      press(selection, "RInternal");
      script.on("Internal Model editor", [this, expressions](Panel& editor) {
        for (const auto& [name, text] : expressions) {
          script.on("Expression Editor", [name, text](Panel& expression) {
            typeInto(expression, "TExprName", name);
            typeInto(expression, "TExpr", text);
            press(expression, "BAdd");
          });
          press(editor, "BAddExpression");
        }
        dialogs.answerBox(false);  // not saved to a file
        press(editor, "BOk");
      });
      press(selection, "BCreateNewIntModel");
      press(selection, "BOk");
    });
    press(*panel, "BSelectInput");
    ASSERT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
  }

  // "Analyse" with `work` done in the post-processor main window, which is then dismissed. False
  // when no post-processor main window opened.
  bool analyse(const std::function<void(Panel&)>& work) {
    bool opened = false;
    script.on("PSpopMain", [&](Panel& spop) {
      opened = true;
      work(spop);
      spop.runCallback("dismiss");
    });
    press(*panel, "BAnalyse");
    if (!opened) script.clear();
    return opened;
  }
  // Adds the output variable of row `row` to the selection through the variable dialog; an
  // output that carries time is taken at the last time the dialog lists.
  void addOutput(Panel& spop, int row) {
    auto* variables = spop.gadget<Matrix>("MaVariables");
    ASSERT_NE(variables, nullptr);
    ASSERT_LT(row, variables->rows());
    variables->clearSelection();
    variables->selectionModel()->select(variables->model()->index(row, 0),
                                        QItemSelectionModel::Select);
    script.on("PSelectVariable", [](Panel& dialog) {
      auto* times = dialog.gadget<QComboBox>("ScTimesAvail");
      if (times != nullptr && times->count() > 0) times->setCurrentIndex(times->count() - 1);
      dialog.runCallback("newVar");
    });
    spop.runCallback("add");
  }
  // A PostScript file written by a window's dump.
  static void expectPostScript(const std::string& file) {
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(readText(file).substr(0, 4), "%!PS") << file;
  }

  WindowScript script;

  UncountedDialogs dialogs;
  std::unique_ptr<MainPanel> panel;
};

}  // namespace pyxtar::program_testing
