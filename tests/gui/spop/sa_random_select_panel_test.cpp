// The component selection dialog: moves between the lists of each page with the button states,
// the result words, the runner's placement and write-back, and a result window's "visualize"
// reaching the controller through it in the dialog's order.
#include <gtest/gtest.h>

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include "gui/framework/dialogs.h"
#include "gui/framework/message_output.h"
#include "gui/spop/sa_controller.h"
#include "gui/spop/sa_random_select_panel.h"
#include "gui/spop/spop_windows.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/spop/generated_panels.h"
#include "tests/gui/spop/spop_fixture.h"

namespace pyxtar {
namespace {

// The enabled states of one page's four move buttons, held as one value so that each case checks
// all four at once; the defaulted == compares every field.
struct Buttons {
  bool right, addAll, left, removeAll;
  bool operator==(const Buttons&) const = default;
};

// Lets gtest print a Buttons in a failed EXPECT_EQ as readable words instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Buttons& b) {
  return out << "right " << b.right << " addAll " << b.addAll << " left " << b.left << " removeAll " << b.removeAll;
}

// Keeps only the labels, in list order, so comparisons of order ignore the indexes the items
// carry.
std::vector<std::string> labels(const std::vector<ComponentItem>& items) {
  std::vector<std::string> out;
  for (const ComponentItem& item : items) out.push_back(item.label);
  return out;
}

// Numbers the items across both lists, available ones first: page({"a", "b"}, {"c"}) gives a 0, b
// 1 and c 2, which lets the tests check that an index moves along with its label.
ComponentPage page(std::vector<std::string> available, std::vector<std::string> selected) {
  ComponentPage p;
  int index = 0;
  for (const std::string& label : available) p.available.push_back({label, index++});
  for (const std::string& label : selected) p.selected.push_back({label, index++});
  return p;
}

// Each test gets a new selection dialog named "SelWin", so no list contents or button states carry
// over from one test to the next.
class SaRandomSelectPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    dialog = std::make_unique<SaRandomSelectPanel>(PanelArgs{"SelWin", "Select components", std::nullopt, nullptr});
  }
  // Each page holds its own copy of the page form's gadgets, so a gadget is looked up by its page
  // as well as its name.
  QListWidget* list(int p, const char* name) { return dialog->pageGadget<QListWidget>(p, name); }
  // Reads the four buttons of page p in the order of the fields of Buttons: right, addAll, left,
  // removeAll.
  Buttons buttons(int p) {
    auto on = [&](const char* name) { return dialog->pageGadget<QPushButton>(p, name)->isEnabled(); };
    return {on("BRight"), on("BAddAll"), on("BLeft"), on("BRemoveAll")};
  }
  // Marks rows as chosen without moving anything; the order given does not matter, since a move
  // takes the chosen items in list order.
  void select(int p, const char* name, std::initializer_list<int> rows) {
    for (int row : rows) list(p, name)->item(row)->setSelected(true);
  }
  // The page is shown first because fillShownPage writes to whichever page is shown.
  void fill(int p, const ComponentPage& items) {
    dialog->showPage(p);
    dialog->fillShownPage(items);
  }
  std::unique_ptr<SaRandomSelectPanel> dialog;
};

TEST_F(SaRandomSelectPanelTest, BuildsBothPagesFromOnePageForm) {
  testing::expectGeneratedCallbacks(*dialog);
  EXPECT_EQ(dialog->size(), QSize(475, 363));
  EXPECT_EQ(dialog->minimumSize(), QSize(475, 363));
  EXPECT_EQ(dialog->shownPage(), 0);
  EXPECT_EQ(dialog->gadget<QTabWidget>("NoSelect")->count(), 2);
  EXPECT_EQ(dialog->pageGadget<QGroupBox>(1, "FAvailable")->title(), "&Available factors");
  EXPECT_EQ(dialog->pageGadget<QGroupBox>(1, "FSelected")->title(), "&Selected factors");
  EXPECT_EQ(dialog->pageGadget<QLabel>(1, "MlTitle")->text(), "Select the factors to be displayed :");
  EXPECT_EQ(dialog->pageGadget<QLabel>(0, "MlTitle")->text(), "Select the outputs to be displayed :");
  // The buttons of each page fire their callbacks (the page form is bound twice).
  fill(1, page({"a", "b"}, {}));
  // A real click rather than runCallback, to prove that the buttons of page 1 are wired as well as
  // those of page 0.
  dialog->pageGadget<QPushButton>(1, "BAddAll")->click();
  EXPECT_EQ(list(1, "SlSelected")->count(), 2);
  // A double click moves like the buttons.
  list(1, "SlSelected")->item(0)->setSelected(true);
  // Emitting the list's signal stands for the user's double click on the chosen item.
  emit list(1, "SlSelected")->itemDoubleClicked(list(1, "SlSelected")->item(0));
  EXPECT_EQ(labels(dialog->pageItems(1).available), (std::vector<std::string>{"a"}));
}

TEST_F(SaRandomSelectPanelTest, MovesAppendTheChosenItemsInListOrder) {
  fill(0, page({"o1", "o2", "o3", "o4", "o5"}, {"s1"}));
  // With items on both sides, every button is enabled.
  EXPECT_EQ(buttons(0), (Buttons{true, true, true, true}));
  // Nothing chosen: nothing moves, the buttons stay.
  for (const char* move : {"right", "left", "selectAvailable", "selectSelected"}) {
    dialog->runCallback(move);
    EXPECT_EQ(list(0, "SlAvailable")->count(), 5) << move;
    EXPECT_EQ(list(0, "SlSelected")->count(), 1) << move;
  }
  // The second and the fourth, appended after what was there; the others keep their order.
  select(0, "SlAvailable", {3, 1});
  dialog->runCallback("right");
  ComponentPage items = dialog->pageItems(0);
  EXPECT_EQ(labels(items.selected), (std::vector<std::string>{"s1", "o2", "o4"}));
  EXPECT_EQ(labels(items.available), (std::vector<std::string>{"o1", "o3", "o5"}));
  // o2 kept the index 1 that page() gave it, although it now sits at a different position.
  EXPECT_EQ(items.selected[1].index, 1);  // the index travels with the label
  EXPECT_EQ(items.selected[2].index, 3);
  // Back to the end of the available list.
  select(0, "SlSelected", {0});
  dialog->runCallback("selectSelected");
  EXPECT_EQ(labels(dialog->pageItems(0).available), (std::vector<std::string>{"o1", "o3", "o5", "s1"}));
}

TEST_F(SaRandomSelectPanelTest, ButtonStatesFollowTheMoves) {
  // One move from a starting page, with the button states expected before and after it; rows lists
  // the chosen rows of the list the move takes from.
  struct Case {
    const char* name;
    ComponentPage start;
    const char* move;
    std::vector<int> rows;  // chosen rows of the move's source list
    Buttons before, after;
  };
  const std::vector<Case> cases = {
      {"right empties the available list", page({"a"}, {}), "right", {0}, {true, true, false, false},
       {false, false, true, true}},
      {"left empties the selected list", page({}, {"a", "b"}), "left", {0, 1}, {false, false, true, true},
       {true, true, false, false}},
      {"a partial move keeps both sides", page({"a", "b"}, {}), "right", {1}, {true, true, false, false},
       {true, true, true, true}},
      {"addAll", page({"a", "b"}, {"c"}), "addAll", {}, {true, true, true, true}, {false, false, true, true}},
      {"removeAll", page({"a"}, {"b", "c"}), "removeAll", {}, {true, true, true, true},
       {true, true, false, false}},
      // The two whole moves set the states even when their source list was already empty.
      {"addAll over an empty list", page({}, {}), "addAll", {}, {false, false, false, false},
       {false, false, true, true}},
      {"removeAll over an empty list", page({}, {}), "removeAll", {}, {false, false, false, false},
       {true, true, false, false}},
  };
  for (const Case& c : cases) {
    fill(0, c.start);
    EXPECT_EQ(buttons(0), c.before) << c.name;
    // Only "left" takes from the selected list; addAll and removeAll need no chosen rows.
    const bool fromSelected = std::string_view(c.move) == "left";
    for (int row : c.rows) list(0, fromSelected ? "SlSelected" : "SlAvailable")->item(row)->setSelected(true);
    dialog->runCallback(c.move);
    EXPECT_EQ(buttons(0), c.after) << c.name;
  }
  // removeAll puts every item after those already available.
  fill(0, page({"a"}, {"b", "c"}));
  dialog->runCallback("removeAll");
  EXPECT_EQ(labels(dialog->pageItems(0).available), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(SaRandomSelectPanelTest, PagesAreIndependent) {
  fill(0, page({"y1", "y2"}, {"y3"}));
  fill(1, page({"x1"}, {"x2", "x3"}));
  // Page 1 shown: its moves leave page 0 and its buttons alone.
  dialog->runCallback("addAll");
  EXPECT_EQ(labels(dialog->pageItems(1).selected), (std::vector<std::string>{"x2", "x3", "x1"}));
  EXPECT_EQ(buttons(1), (Buttons{false, false, true, true}));
  EXPECT_EQ(labels(dialog->pageItems(0).available), (std::vector<std::string>{"y1", "y2"}));
  EXPECT_EQ(buttons(0), (Buttons{true, true, true, true}));
  dialog->showPage(0);
  dialog->runCallback("removeAll");
  EXPECT_EQ(buttons(0), (Buttons{true, true, false, false}));
  EXPECT_EQ(buttons(1), (Buttons{false, false, true, true}));
}

// The dialog runs modally; the hook runs inside it, edits both pages and leaves it by one of three
// ways.
TEST(SaRandomSelectRunner, PlacesFillsAndWritesBackOnOkOnly) {
  testing::testApplication();
  ComponentChoice choice;
  choice.outputs = page({"y2"}, {"y1"});
  choice.factors = page({"x1", "x2"}, {});
  struct Run {
    const char* action;
    int answer;
  };
  // OK answers 1, while Cancel and the close box both answer 0 and must leave the choice as it
  // was.
  for (const Run& run : {Run{"ok", 1}, Run{"cancel", 0}, Run{"close", 0}}) {
    // A fresh copy for each run, so a write-back on cancel or close would show up against the
    // original.
    ComponentChoice edited = choice;
    ScopedModalHook hook([&](QWidget* window) {
      auto* dialog = dynamic_cast<SaRandomSelectPanel*>(window);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->objectName(), "SelWin");
      EXPECT_EQ(dialog->windowTitle(), "Select components");
      EXPECT_EQ(dialog->shownPage(), 0);
      const QRect area = screenArea(dialog);
      // 20 pixels right of the centre, kept inside the screen with its whole frame.
      EXPECT_EQ(dialog->x(), std::min(area.center().x() + 20, area.right() + 1 - dialog->frameGeometry().width()));
      EXPECT_NEAR(dialog->y() + dialog->height() / 2, area.center().y(), 1);
      EXPECT_EQ(labels(dialog->pageItems(0).selected), (std::vector<std::string>{"y1"}));
      EXPECT_EQ(labels(dialog->pageItems(1).available), (std::vector<std::string>{"x1", "x2"}));
      // The image is saved on the OK run only, while the dialog still holds its starting contents.
      if (std::string_view(run.action) == "ok") testing::saveGrab(*dialog, "morsob", "select_outputs");
      // Empty the outputs, show the factors.
      dialog->runCallback("removeAll");
      dialog->showPage(1);
      dialog->runCallback("addAll");
      if (std::string_view(run.action) == "close")
        dialog->close();
      else
        dialog->runCallback(run.action);
    });
    EXPECT_EQ(runComponentSelection(nullptr, edited), run.answer) << run.action;
    if (run.answer == 1) {
      // OK writes back the lists as the hook left them: y1 went after y2, and the factors kept the
      // indexes 0 and 1 that page() gave them.
      EXPECT_TRUE(edited.outputs.selected.empty());  // an empty choice is still a choice
      EXPECT_EQ(labels(edited.outputs.available), (std::vector<std::string>{"y2", "y1"}));
      EXPECT_EQ(edited.factors.selected, (std::vector<ComponentItem>{{"x1", 0}, {"x2", 1}}));
    } else {
      EXPECT_EQ(edited.outputs.selected, choice.outputs.selected) << run.action;
      EXPECT_EQ(edited.factors.available, choice.factors.available) << run.action;
    }
  }
}

// A result window's "visualize" opens the dialog with the result window as its parent, and the
// dialog's order becomes the controller's order.
TEST(SaRandomSelectRunner, ResultWindowsChooseThroughTheDialog) {
  testing::testApplication();
  installSpopWindows();
  auto study = testing::morrisStudy();
  study->getSpop().addSelected("Y");
  // Its values equal those of "Y", yet it stays a second output in the list.
  study->getSpop().addSelected("Y * 1");  // two outputs of equal values stay two outputs
  SaController sa(*study, nullptr, 0);
  ASSERT_EQ(sa.isComputed(), 1);
  ASSERT_NE(sa.panel, nullptr);
  ScopedModalHook hook([&](QWidget* window) {
    auto* dialog = dynamic_cast<SaRandomSelectPanel*>(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), sa.panel.get());
    // Outputs: the second first, then the first.
    dialog->runCallback("removeAll");
    for (int row : {1, 0}) {
      dialog->pageGadget<QListWidget>(0, "SlAvailable")->item(row)->setSelected(true);
      dialog->runCallback("right");
    }
    dialog->showPage(1);
    dialog->runCallback("removeAll");
    // Row 2 is moved before row 0 so that row 0 is still in its place when it is chosen.
    for (int row : {2, 0}) {
      dialog->pageGadget<QListWidget>(1, "SlAvailable")->item(row)->setSelected(true);
      dialog->runCallback("right");
    }
    dialog->runCallback("ok");
  });
  sa.panel->runCallback("visualize");
  // The shown outputs and factors keep the dialog's order; factorShown holds one flag per factor:
  // 1 for factors 0 and 2, 0 for factor 1.
  EXPECT_EQ(sa.shownOutputs, (std::vector<int>{1, 0}));
  EXPECT_EQ(sa.shownFactors, (std::vector<int>{2, 0}));
  EXPECT_EQ(sa.factorShown, (std::vector<int>{1, 0, 1}));
}

}  // namespace
}  // namespace pyxtar
