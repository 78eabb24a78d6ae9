// Memory that runs out in what a user starts never ends the program: the command stops, an error
// box says "Not enough memory to complete the command ..." (naming the button or menu entry), and
// the window answers the next command. The same holds in a modal window (its nested event loop
// goes on, and so does the command that opened it) and in an event handler that is no command (a
// timer's), whose box comes once the handler has returned.
//
// The commands run out as the standard library does when memory cannot be had: a container asked
// for more than it can ever hold (std::length_error) or an allocation that is refused
// (std::bad_alloc).

#include "gui/framework/application.h"
#include "gui/framework/commands.h"
#include "gui/framework/dialogs.h"
#include "gui/framework/panel.h"
#include "tests/gui/framework/demo_panel.h"
#include "tests/gui/framework/gui_test_support.h"
#include "ui_PDemoMain.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pyxtar {
namespace {

enum class Shortage { ContainerTooLarge, AllocationRefused };

// What the library does when the memory is not there.
void runOutOfMemory(Shortage shortage) {
  if (shortage == Shortage::ContainerTooLarge) {
    std::vector<double> values;
    values.reserve(values.max_size() + 1);
  } else {
    std::allocator<double> allocator;
    const std::size_t most = std::allocator_traits<std::allocator<double>>::max_size(allocator);
    double* values = allocator.allocate(most + 1);
    allocator.deallocate(values, most + 1);
  }
}

class PMemoryMain : public Panel {
 public:
  explicit PMemoryMain(const PanelArgs& args) : Panel(args, "PDemoMain") { buildForm(ui); }
  PYXTAR_CALLBACKS(loadCfg, monteCarlo, terminate)
 protected:
  Ui::PDemoMain ui;
};

// A window whose commands run `failure` first, when it is set (once).
class MemoryWindow : public PMemoryMain {
 public:
  explicit MemoryWindow(const PanelArgs& args) : PMemoryMain(args) {
    setCloseBox([this] {
      fail();
      hide();
    });
  }

  void monteCarlo(QObject*) override {
    fail();
    ++runs;
  }
  // Opens a modal window and notes what it answered.
  void loadCfg(QObject*) override {
    fail();
    PDialog dialog(PanelArgs{"Load", "Load", std::nullopt, this}, *this);
    modalAnswers.push_back(dialog.showModal());
  }

  std::function<void()> failure;
  int runs = 0;
  std::vector<int> modalAnswers;

 private:
  // The modal window: its Load button runs `failure` (set while it is open), OK closes it.
  class PDialog : public PDemo {
   public:
    PDialog(const PanelArgs& args, MemoryWindow& owner) : PDemo(args), owner_(owner) {}
    void loadCfg(QObject*) override { owner_.fail(); }
    void apply(QObject*) override {
      setResult(1);
      hide();
    }

   private:
    MemoryWindow& owner_;
  };

  void fail() {
    if (auto once = std::exchange(failure, nullptr)) once();
  }
};

// Lets every event made so far be handled, and those they post in turn.
void settle() {
  for (int round = 0; round < 3; ++round) drainEvents();
}

class CommandMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::testApplication(); }
};

TEST_F(CommandMemoryTest, MemoryThatRunsOutInACommandEndsInABoxAndTheProgramGoesOn) {
  enum class Where { Button, MenuEntry, CloseBox, ModalWindowButton, Timer };
  struct Case {
    const char* name;
    Where where;
    std::string box;
  };
  const Case cases[] = {
      {"a button", Where::Button, "Not enough memory to complete the command \"Start\""},
      {"a menu entry", Where::MenuEntry, "Not enough memory to complete the command \"Run\""},
      {"the close box", Where::CloseBox, "Not enough memory to complete the command"},
      {"a button of a modal window", Where::ModalWindowButton,
       "Not enough memory to complete the command \"Load\""},
      {"a timer", Where::Timer, "Not enough memory to complete the command"},
  };
  for (Shortage shortage : {Shortage::ContainerTooLarge, Shortage::AllocationRefused}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) +
                   (shortage == Shortage::ContainerTooLarge ? ", container too large" : ", allocation refused"));
      ScriptedDialogs dialogs;
      MemoryWindow window(PanelArgs{"Main", "Pyxtar", QRect(30, 154, 500, 500), nullptr});
      window.show();
      QApplication::setActiveWindow(&window);
      auto shortOfMemory = [shortage] { runOutOfMemory(shortage); };
      // Where the modal window is open, and what the modal window did once the memory ran out.
      bool modalWentOn = false;
      std::optional<ScopedModalHook> hook;
      switch (c.where) {
        case Where::Button:
          window.failure = shortOfMemory;
          QTest::mouseClick(window.gadget<QPushButton>("BStart"), Qt::LeftButton);
          break;
        case Where::MenuEntry:
          window.failure = shortOfMemory;
          window.menuEntry("MnMenu", 1, 0)->trigger();
          break;
        case Where::CloseBox:
          window.failure = shortOfMemory;
          window.close();
          break;
        case Where::ModalWindowButton:
          // The clicks are made once the window's own event loop runs.
          hook.emplace([&](QWidget* modal) {
            QTimer::singleShot(0, modal, [&, modal] {
              auto& dialog = dynamic_cast<Panel&>(*modal);
              window.failure = shortOfMemory;
              QTest::mouseClick(dialog.gadget<QPushButton>("BLoad"), Qt::LeftButton);
              // Still open and modal, and its next button acts.
              modalWentOn = dialog.inModalShow() && QApplication::activeModalWidget() == modal;
              QTest::mouseClick(dialog.gadget<QPushButton>("BOk"), Qt::LeftButton);
            });
          });
          window.menuEntry("MnMenu", 0, 0)->trigger();
          break;
        case Where::Timer:
          QTimer::singleShot(0, &window, shortOfMemory);
          break;
      }
      settle();
      ASSERT_EQ(dialogs.boxes.size(), 1u);
      EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Error);
      EXPECT_EQ(dialogs.boxes[0].title, "Error");
      EXPECT_EQ(dialogs.boxes[0].message, c.box);
      EXPECT_EQ(window.runs, 0) << "the command stopped where the memory ran out";
      if (c.where == Where::ModalWindowButton) {
        EXPECT_TRUE(modalWentOn);
        EXPECT_EQ(window.modalAnswers, std::vector<int>{1}) << "the command that opened it goes on";
        EXPECT_FALSE(window.inModalShow());
      }

      // The program answers the next command.
      window.show();
      QTest::mouseClick(window.gadget<QPushButton>("BStart"), Qt::LeftButton);
      settle();
      EXPECT_EQ(window.runs, 1);
      EXPECT_EQ(dialogs.boxes.size(), 1u);
    }
  }
}

TEST_F(CommandMemoryTest, TheBoxNamesTheCommandAsTheWindowShowsIt) {
  QAction entry(QStringLiteral("Save configuration &as..."));
  QAction ampersand(QStringLiteral("Fit && &plot"));
  QPushButton button(QStringLiteral("Configure..."));
  QPushButton picture(QStringLiteral("..."));
  picture.setToolTip(QStringLiteral("Choose a saved sample file"));
  QWidget other;
  EXPECT_EQ(commandName(&entry), "Save configuration as");
  EXPECT_EQ(commandName(&ampersand), "Fit & plot");
  EXPECT_EQ(commandName(&button), "Configure");
  EXPECT_EQ(commandName(&picture), "Choose a saved sample file");
  EXPECT_EQ(commandName(&other), "");
  EXPECT_EQ(commandName(nullptr), "");
}

}  // namespace
}  // namespace pyxtar
