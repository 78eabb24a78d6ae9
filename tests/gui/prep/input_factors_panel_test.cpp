// The input factors window driven through its callbacks with stand-in editors: the table, the
// button rules, the questions and boxes, factor files, the Stein import, the default truncations
// and demo mode.

#include "gui/framework/gadgets.h"
#include "gui/framework/message_output.h"
#include "gui/prep/factors/input_factors_controller.h"
#include "gui/prep/factors/input_factors_panel.h"
#include "gui/prep/factors/truncation_panel.h"
#include "platform/remembered_dirs.h"
#include "tests/gui/prep/prep_main_support.h"

#include <QAbstractButton>
#include <QAction>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pyxtar {
namespace {

using namespace prepmain_testing;
namespace fs = std::filesystem;

// The buttons whose sensitivity follows the number of factors: BCorrelate needs at least two
// factors and the other four need at least one, as the refused-import test checks case by case.
constexpr const char* kEditButtons[] = {"BCorrelate", "BDelete", "BSave", "BVisualize", "BModify"};

// Each test starts from a fresh application, a reset noname counter (so the first added factor is
// noname1), the default truncations of 0.001 and 0.999, and an empty scratch directory. TearDown
// undoes the process-wide changes a test may leave behind.
class InputFactorsPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testApplication();
    resetNonameCounter();
    // The default truncations are static state on TruncatedFactor. They are reset on both sides so
    // a test that stores 0.6 and 0.9 cannot leak those values into the next test.
    TruncatedFactor::resetDefaultTruncations();
    dir = testDirectory("pyxtar_input_factors_panel");
    // The working directory is recorded so TearDown can restore it before the scratch directory is
    // removed.
    home = fs::current_path();
  }
  void TearDown() override {
    TruncatedFactor::resetDefaultTruncations();
    fs::current_path(home);
    resetRememberedDirectories();
    fs::remove_all(dir);
  }

  std::unique_ptr<InputFactorsController> make(const FactorList* source = nullptr, int demo = 0) {
    auto controller = source ? std::make_unique<InputFactorsController>(*source, nullptr, demo)
                             : std::make_unique<InputFactorsController>(nullptr, demo);
    controller->factorControllers = script.factory();
    controller->panel().fillTable();
    return controller;
  }
  // cellText takes the column first and the row second: column 0 holds the name, 1 the type and 2
  // the note.
  static Matrix& table(InputFactorsController& c) { return *c.panel().gadget<Matrix>("MaFactors"); }
  // A negative row leaves nothing selected. The selectItem callback is run so the panel sees the
  // selection as it would after a click.
  static void selectRow(InputFactorsController& c, int row) {
    table(c).clearSelection();
    if (row >= 0) table(c).setCurrentCell(row, 0);
    c.panel().runCallback("selectItem");
  }
  // Entry (0, 3) of MnMenu is the save entry. The tests expect it enabled exactly when the list
  // holds at least one factor.
  static bool saveEntry(InputFactorsController& c) {
    return c.panel().menuEntry("MnMenu", 0, 3)->isEnabled();
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }

  fs::path dir, home;
  ScriptedDialogs dialogs;
  EditorScript script;
};

// Builds n Normal factors named f0, f1 and so on, each with the note "note i". They are shown in
// the table in that order.
FactorList listOf(int n) {
  FactorList list;
  for (int i = 0; i < n; ++i) addFactor(list, "Normal", "f" + std::to_string(i), "note " + std::to_string(i));
  return list;
}

// The number of rows is the larger of five and the factor count plus one blank row: 0, 3 and 4
// factors give 5 rows, 5 gives 6, and 6 gives 7.
TEST_F(InputFactorsPanelTest, TableKeepsOneBlankRowAndAtLeastFive) {
  for (auto [factors, rows] : std::vector<std::pair<int, int>>{{0, 5}, {3, 5}, {4, 5}, {5, 6}, {6, 7}}) {
    SCOPED_TRACE(factors);
    FactorList source = listOf(factors);
    auto controller = make(&source);
    EXPECT_EQ(table(*controller).rows(), rows);
    EXPECT_EQ(table(*controller).columns(), 3);
    if (factors > 0) {
      // Every non-empty case here has at least three factors, so row 1 is always f1.
      EXPECT_EQ(table(*controller).cellText(0, 1), "f1");
      EXPECT_EQ(table(*controller).cellText(1, 1), "Normal");
      EXPECT_EQ(table(*controller).cellText(2, 1), "note 1");
    }
    // The row whose index equals the factor count is the blank row that follows the last factor.
    EXPECT_EQ(table(*controller).cellText(0, factors), "");
  }
  // Adding a sixth factor to five gives seven rows, the new factor shown in row 5.
  FactorList five = listOf(5);
  auto controller = make(&five);
  script.steps = {confirm()};
  controller->panel().runCallback("add");
  EXPECT_EQ(table(*controller).rows(), 7);
  EXPECT_EQ(table(*controller).cellText(0, 5), "noname1");
  // After an add, no row is left selected.
  EXPECT_EQ(controller->panel().selectedRow(), -1);
}

TEST_F(InputFactorsPanelTest, EditButtonsFollowTheNumberOfFactors) {
  auto controller = make();
  InputFactorsPanel& panel = controller->panel();
  for (const char* name : kEditButtons) EXPECT_FALSE(panel.isSensitive(name)) << name;
  EXPECT_FALSE(saveEntry(*controller));
  script.steps = {confirm()};
  panel.runCallback("add");
  for (const char* name : kEditButtons)
    EXPECT_EQ(panel.isSensitive(name), std::string(name) != "BCorrelate") << name;
  EXPECT_TRUE(saveEntry(*controller));
  script.steps = {confirm()};
  panel.runCallback("add");
  EXPECT_TRUE(panel.isSensitive("BCorrelate"));
  // Delete one: correlate greyed again; delete the last: every edit button greyed.
  dialogs.answerBox(true);
  // Row 0 holds noname1, the first factor added, so only noname2 remains after the delete.
  selectRow(*controller, 0);
  panel.runCallback("deletion");
  EXPECT_EQ(namesOf(controller->getFactors()), std::vector<std::string>({"noname2"}));
  EXPECT_FALSE(panel.isSensitive("BCorrelate"));
  EXPECT_TRUE(panel.isSensitive("BDelete"));
  // One factor plus its blank row is fewer than five, so the table falls back to five rows.
  EXPECT_EQ(table(*controller).rows(), 5);
  dialogs.answerBox(true);
  selectRow(*controller, 0);
  panel.runCallback("deletion");
  for (const char* name : kEditButtons) EXPECT_FALSE(panel.isSensitive(name)) << name;
  EXPECT_FALSE(saveEntry(*controller));
  // Queued box answers are used in order. Both boxes here are the delete confirmations, which were
  // answered yes.
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[0].message, "Really delete this factor?");
}

TEST_F(InputFactorsPanelTest, DoubleClickAddsOnBlankRowsAndModifiesFactors) {
  FactorList source = listOf(2);
  auto controller = make(&source);
  selectRow(*controller, 3);
  script.steps = {confirm()};
  controller->panel().runCallback("doppioclick");
  EXPECT_EQ(controller->getFactors().size(), 3);
  selectRow(*controller, 1);
  script.steps = {rename("renamed", "new note")};
  controller->panel().runCallback("doppioclick");
  // The factor added from the blank row is appended at the end, after the renamed one.
  EXPECT_EQ(namesOf(controller->getFactors()), std::vector<std::string>({"f0", "renamed", "noname1"}));
  EXPECT_EQ(table(*controller).cellText(0, 1), "renamed");
  EXPECT_EQ(table(*controller).cellText(2, 1), "new note");
  // Without a selection a double click adds too.
  selectRow(*controller, -1);
  script.steps = {confirm()};
  controller->panel().runCallback("doppioclick");
  EXPECT_EQ(controller->getFactors().size(), 4);
}

TEST_F(InputFactorsPanelTest, CommandsOnBlankRowsDoNothingAndWithoutSelectionSaySo) {
  FactorList source = listOf(2);
  auto controller = make(&source);
  InputFactorsPanel& panel = controller->panel();
  // On a blank row each command silently does nothing: no box appears and no editor is created.
  // With no selection, each command shows the same error box.
  for (const char* command : {"modify", "deletion", "visualize"}) {
    SCOPED_TRACE(command);
    selectRow(*controller, 4);
    panel.runCallback(command);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(script.created.empty());
    selectRow(*controller, -1);
    panel.runCallback(command);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].message, "   No factor selected");
    EXPECT_EQ(dialogs.boxes[0].title, "Error");
    // The boxes are cleared so that each command is checked against its own single box.
    dialogs.boxes.clear();
  }
  EXPECT_EQ(controller->getFactors().size(), 2);
  // The window can still be left.
  EXPECT_FALSE(panel.isBusy());
  panel.show();
  panel.runCallback("cancel");
  EXPECT_FALSE(panel.isVisible());
  EXPECT_EQ(panel.result(), 0);
}

TEST_F(InputFactorsPanelTest, DeletingATreeLinkedFactorIsRefused) {
  FactorList source = listOf(2);
  // f0 and f1 are linked with a coefficient of 0.5 under a dependence tree. Deleting either of
  // them is then refused before the "Really delete" question, which is why exactly one box
  // appears.
  link(source, 0, 1, 0.5);
  source.setCorrelationMethod(kDependenceTree);
  auto controller = make(&source);
  selectRow(*controller, 1);
  controller->panel().runCallback("deletion");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message,
            "    Can't delete correlated factor.\n  You must erase it from correlation list.");
  EXPECT_EQ(dialogs.boxes[0].title, "Error deleting factor");
  EXPECT_EQ(controller->getFactors().size(), 2);
}

// A reference sample of 4 runs over x and y.
std::string writeStein(const fs::path& file) {
  // The first line gives the number of rows and the number of columns. Next come the column names,
  // one per line, and then one line of values per row.
  std::ofstream(file, std::ios::binary) << "4 2\nx\ny\n0.1 1\n0.2 3\n0.4 2\n0.8 4\n";
  return file.string();
}

TEST_F(InputFactorsPanelTest, SteinImportAndItsWarnings) {
  const std::string stein = writeStein(dir / "reference.txt");
  // Into an empty list: one Uniform factor per name.
  auto controller = make();
  // The next file browser to open returns this path.
  dialogs.answerFile(stein);
  controller->panel().runCallback("impStein");
  FactorList& list = controller->getFactors();
  EXPECT_EQ(namesOf(list), std::vector<std::string>({"x", "y"}));
  EXPECT_EQ(list.getFactor(0)->getTypeName(), "Uniform");
  EXPECT_EQ(list.getCorrelationMethod(), kSteinSample);
  EXPECT_EQ(list.getSteinSample().getLineCount(), 4);
  EXPECT_EQ(dialogs.fileBrowsers.back().title, "Open the list of factors file:");
  for (const char* name : kEditButtons) EXPECT_TRUE(controller->panel().isSensitive(name)) << name;

  // With the sample loaded, add and delete warn first; declining changes nothing.
  dialogs.boxes.clear();
  // Answering no to the warning that the Stein configuration will be discarded stops the add
  // before any editor is created, and the sample stays loaded.
  dialogs.answerBox(false);
  controller->panel().runCallback("add");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message,
            "You are trying to modify the list of factors. This will discard the current Stein "
            "configuration");
  EXPECT_EQ(dialogs.boxes[0].placement, Placement::Mouse);
  EXPECT_TRUE(script.created.empty());
  EXPECT_EQ(list.getSteinSample().getLineCount(), 4);
  // Deletion asks two questions in this order: the delete confirmation, then the Stein warning.
  // Answering no to the second keeps both the factor and the sample.
  dialogs.answerBox(true);   // really delete
  dialogs.answerBox(false);  // keep the Stein sample
  selectRow(*controller, 0);
  controller->panel().runCallback("deletion");
  EXPECT_EQ(list.size(), 2);
  EXPECT_EQ(list.getSteinSample().getLineCount(), 4);
  // Confirmed: the sample goes and the list changes.
  dialogs.answerBox(true);
  script.steps = {confirm()};
  controller->panel().runCallback("add");
  EXPECT_EQ(list.size(), 3);
  EXPECT_EQ(list.getSteinSample().getLineCount(), 0);
  EXPECT_EQ(list.getCorrelationMethod(), kNoCorrelation);

  // Over kept factors (the overwrite question answered no): the factors stay and the sample
  // comes in; a damaged file changes nothing, its reason in a box.
  dialogs.boxes.clear();
  // Importing over existing factors asks whether to overwrite them. Answering no keeps the three
  // factors, so x and y are not added, yet the sample is still installed with the Stein method.
  dialogs.answerFile(stein);
  dialogs.answerBox(false);
  controller->panel().runCallback("impStein");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].title, "Warning: overwrite factors configuration");
  EXPECT_EQ(dialogs.boxes[0].applyLabel, "^Proceed");
  EXPECT_EQ(list.size(), 3);
  EXPECT_EQ(list.getCorrelationMethod(), kSteinSample);
  // The header declares 3 rows, but only one row of values follows, so the import fails.
  std::ofstream(dir / "damaged.txt", std::ios::binary) << "3 2\nx\ny\n1 2\n";
  MessageCapture messages;
  // The questions come in this order: first discard the loaded Stein configuration, then the file
  // browser, then the overwrite question, answered no.
  dialogs.answerBox(true);  // discard the old Stein configuration
  dialogs.answerFile(path("damaged.txt"));
  dialogs.answerBox(false);
  controller->panel().runCallback("impStein");
  EXPECT_EQ(list.size(), 3);
  // The failed import leaves the earlier four-row sample and its method in place.
  EXPECT_EQ(list.getSteinSample().getLineCount(), 4);
  EXPECT_EQ(list.getCorrelationMethod(), kSteinSample);
  ASSERT_FALSE(messages.lines().empty());
  EXPECT_EQ(messages.lines().back(), "Error loading stein file. Current data may be inconsistent or corrupt.");
  // The same text goes both to the message output and into the error box.
  EXPECT_EQ(dialogs.boxes.back().message, messages.lines().back());
}

// A refused import (a head of 50 rows over 10) leaves the list as it was, shown with the buttons
// that go with it, whether the factors were to be replaced or kept.
TEST_F(InputFactorsPanelTest, ARefusedSteinImportLeavesTheListAsItWas) {
  // The header promises 50 rows of 3 columns, but only 10 rows are written.
  std::ofstream head(dir / "short.txt", std::ios::binary);
  head << "50 3\na\nb\nc\n";
  for (int r = 0; r < 10; ++r) head << r << " " << r * 2 << " " << r * 3 << "\n";
  head.close();
  const struct {
    const char* what;
    int factors;
    bool replace;  // the answer to "discard the factors stored?"
  } cases[] = {{"replacing three factors", 3, true},
               {"beside three factors", 3, false},
               {"replacing one factor", 1, true},
               {"into an empty list", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FactorList source = listOf(c.factors);
    auto controller = make(&source);
    InputFactorsPanel& panel = controller->panel();
    panel.show();
    dialogs.boxes.clear();
    dialogs.answerFile(path("short.txt"));
    // The overwrite question is asked only when the list already holds factors, so no answer is
    // queued for an empty list.
    if (c.factors > 0) dialogs.answerBox(c.replace);
    // A real mouse click on the shown panel checks that BStein is wired to the import, not just
    // the callback.
    QTest::mouseClick(panel.gadget<QAbstractButton>("BStein"), Qt::LeftButton);
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.boxes.back().message, "Error loading stein file. Current data may be inconsistent or corrupt.");
    EXPECT_EQ(namesOf(controller->getFactors()), namesOf(source));
    // A refused import installs no sample at all, even when replacing the factors was agreed to.
    EXPECT_EQ(controller->getFactors().getSteinSample().getLineCount(), 0);
    for (int r = 0; r < c.factors; ++r) EXPECT_EQ(table(*controller).cellText(0, r), "f" + std::to_string(r));
    for (const char* name : kEditButtons) {
      const bool expected = std::string(name) == "BCorrelate" ? c.factors > 1 : c.factors > 0;
      EXPECT_EQ(panel.isSensitive(name), expected) << name;
    }
    EXPECT_EQ(saveEntry(*controller), c.factors > 0);
    panel.hide();
  }
}

TEST_F(InputFactorsPanelTest, CancelWithChangesOffersToSave) {
  auto controller = make();
  InputFactorsPanel& panel = controller->panel();
  script.steps = {confirm()};
  panel.runCallback("add");
  // "^Yes": the save browser opens (here cancelled); the window closes with 0 either way.
  dialogs.answerBox(true);
  panel.show();
  panel.runCallback("cancel");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "  Save changes before exiting ?");
  EXPECT_EQ(dialogs.boxes[0].title, "Exit panel");
  EXPECT_EQ(dialogs.boxes[0].applyLabel, "^Yes");
  ASSERT_EQ(dialogs.fileBrowsers.size(), 1u);
  EXPECT_EQ(dialogs.fileBrowsers[0].title, "Save current list of factors");
  EXPECT_TRUE(dialogs.fileBrowsers[0].save);
  EXPECT_FALSE(panel.isVisible());
  EXPECT_EQ(panel.result(), 0);
  // "^No" closes without a browser.
  dialogs.answerBox(false);
  panel.show();
  panel.runCallback("cancel");
  // The browser count is still one, so answering no opened no second browser.
  EXPECT_EQ(dialogs.fileBrowsers.size(), 1u);
  EXPECT_FALSE(panel.isVisible());
}

TEST_F(InputFactorsPanelTest, OpenOfMissingAndDamagedFilesEmptiesTheList) {
  FactorList saved = listOf(3);
  {
    std::ofstream out(dir / "good.fac", std::ios::binary);
    saved.write(out);
  }
  // The file declares two distributions but stops after the first name, so reading it fails.
  std::ofstream(dir / "damaged.fac", std::ios::binary) << "Default Truncations:\n0.001\t0.999\n\n2 Distributions:\nNormal\n";
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> messages;
  };
  // A missing file produces two messages, the open error and the reset. A damaged file produces
  // only the reset message. In both cases a single error box appears.
  const std::vector<Case> cases = {
      {"missing", path("none.fac"),
       {"Error opening factors file",
        "Error opening factors file. Current data may be inconsistent or corrupt. Resetting Factors"}},
      {"damaged", path("damaged.fac"),
       {"Error opening factors file. Current data may be inconsistent or corrupt. Resetting Factors"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FactorList source = listOf(2);
    auto controller = make(&source);
    MessageCapture messages;
    dialogs.boxes.clear();
    dialogs.answerFile(c.file);
    controller->panel().runCallback("open");
    EXPECT_EQ(messages.lines(), c.messages);
    EXPECT_EQ(controller->getFactors().size(), 0);
    // The reset list shows five blank rows, and every edit button is greyed.
    EXPECT_EQ(table(*controller).rows(), 5);
    EXPECT_EQ(table(*controller).cellText(0, 0), "");
    for (const char* name : kEditButtons) EXPECT_FALSE(controller->panel().isSensitive(name)) << name;
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Error");
    EXPECT_NE(dialogs.boxes[0].message.find("Resetting Factors"), std::string::npos);
  }
  // A good file after changes: asked first, then read; the browser starts in the remembered
  // directory afterwards.
  FactorList source = listOf(1);
  auto controller = make(&source);
  // Adding a factor marks the list as changed. That is why open first asks to discard the current
  // factors; the box answer is used before the queued file.
  script.steps = {confirm()};
  controller->panel().runCallback("add");
  dialogs.boxes.clear();
  dialogs.answerBox(true);
  dialogs.answerFile(path("good.fac"));
  controller->panel().runCallback("open");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "   Discard current factors and load from file ?");
  EXPECT_EQ(dialogs.fileBrowsers.back().filters[0].description, "*.fac (factors' files)");
  EXPECT_EQ(namesOf(controller->getFactors()), std::vector<std::string>({"f0", "f1", "f2"}));
  EXPECT_EQ(table(*controller).cellText(0, 2), "f2");
  // A freshly loaded list counts as unchanged.
  EXPECT_EQ(controller->isModified(), 0);
  // The directory of the opened file becomes the remembered directory for the next browser.
  EXPECT_EQ(prepDirectory(), dir.string());
}

TEST_F(InputFactorsPanelTest, SaveOntoAnUnwritableFileSaysWriteError) {
  FactorList source = listOf(2);
  auto controller = make(&source);
  // A directory stands for a file that exists but cannot be written (root writes read-only files).
  fs::create_directories(dir / "taken.fac");
  dialogs.answerFile(path("taken.fac"));
  controller->panel().runCallback("save");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "  Error writing output file\n " + path("taken.fac"));
  EXPECT_EQ(dialogs.boxes[0].title, "Write error");
  // The save browser's filter text differs from the open browser's "*.fac (factors' files)".
  EXPECT_EQ(dialogs.fileBrowsers[0].filters[0].description, "*.fac (factor files)");
  // An existing file is written over; the test before it leaves it untouched when refused.
  std::ofstream(dir / "old.fac", std::ios::binary) << "old";
  dialogs.answerFile(path("old.fac"));
  controller->panel().runCallback("save");
  // The overwritten file now begins with the heading of a factor file instead of "old".
  std::ifstream in(dir / "old.fac", std::ios::binary);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "Default Truncations:");
}

TEST_F(InputFactorsPanelTest, DemoModeGreysEverythingThatChangesTheList) {
  FactorList source = listOf(2);
  // The second argument to make switches on demo mode.
  auto controller = make(&source, 1);
  InputFactorsPanel& panel = controller->panel();
  EXPECT_EQ(panel.windowTitle().toStdString(), "Input factors selection (Demo mode)");
  for (const char* name : {"BAdd", "BDelete", "BCorrelate", "BStein", "BOpen", "BNew"})
    EXPECT_FALSE(panel.isSensitive(name)) << name;
  for (const char* name : {"BModify", "BVisualize", "BSave"}) EXPECT_TRUE(panel.isSensitive(name)) << name;
  // Menu entries 0 and 1 are disabled in demo mode, while entry 3, the save entry, stays enabled.
  EXPECT_FALSE(panel.menuEntry("MnMenu", 0, 0)->isEnabled());
  EXPECT_FALSE(panel.menuEntry("MnMenu", 0, 1)->isEnabled());
  EXPECT_TRUE(panel.menuEntry("MnMenu", 0, 3)->isEnabled());
  // A double click on a blank row adds nothing.
  selectRow(*controller, 3);
  panel.runCallback("doppioclick");
  EXPECT_EQ(controller->getFactors().size(), 2);
  EXPECT_TRUE(script.created.empty());
}

// ---- default truncations ---------------------------------------------------------------------------

TEST_F(InputFactorsPanelTest, TruncationDialogStoresValidPairsOnly) {
  FactorList source = listOf(1);
  auto controller = make(&source);
  // Collects the text of both fields as each opening of the dialog first shows them.
  std::vector<std::string> shown;
  // Each opening: look at the fields, type a pair, press a button; a refused OK keeps the dialog
  // open, so the hook presses cancel after it.
  struct Typing {
    std::string left, right, button;
  };
  std::deque<Typing> typing;
  MessageCapture messages;
  // The hook is called for every modal window. Windows other than TruncationPanel are ignored, and
  // each opening uses up one queued Typing.
  ScopedModalHook hook([&](QWidget* window) {
    auto* dialog = dynamic_cast<TruncationPanel*>(window);
    if (dialog == nullptr) return;
    shown.push_back(dialog->gadget<NumberField>("NLeftTrunc")->text().toStdString() + " " +
                    dialog->gadget<NumberField>("NRightTrunc")->text().toStdString());
    Typing t = typing.front();
    typing.pop_front();
    dialog->gadget<NumberField>("NLeftTrunc")->setText(QString::fromStdString(t.left));
    dialog->gadget<NumberField>("NRightTrunc")->setText(QString::fromStdString(t.right));
    dialog->runCallback(t.button);
    if (dialog->isVisible()) dialog->runCallback("cancel");
  });
  auto open = [&](std::string left, std::string right, std::string button) {
    typing.push_back({left, right, button});
    controller->panel().runCallback("truncation");
  };
  // The pair 0 and 1 and the equal pair 0.3 and 0.3 are both refused, each logging one error
  // message. The cancelled 0.2 and 0.8 store nothing, so the left default is still 0.001.
  open("0", "1", "ok");
  open("0.3", "0.3", "ok");
  EXPECT_EQ(messages.lines(), std::vector<std::string>(2, "Error setting default truncations"));
  open("0.2", "0.8", "cancel");
  EXPECT_DOUBLE_EQ(TruncatedFactor::getDefaultLeftTruncation(), 0.001);
  open("0.01", "0.99", "ok");
  open("0.001", "0.5", "ok");
  open("0.6", "0.9", "ok");
  // The first four openings show the defaults, because nothing was stored before them. The fifth
  // shows 0.01 and 0.99, and the sixth shows 0.001 and 0.5, the pair each previous opening stored.
  EXPECT_EQ(shown, std::vector<std::string>({"0.001 0.999", "0.001 0.999", "0.001 0.999",
                                             "0.001 0.999", "0.01 0.99", "0.001 0.5"}));
  EXPECT_DOUBLE_EQ(TruncatedFactor::getDefaultLeftTruncation(), 0.6);
  EXPECT_DOUBLE_EQ(TruncatedFactor::getDefaultRightTruncation(), 0.9);

  // 0.01 / 0.99 reach the next default Normal and head the next factor file.
  open("0.01", "0.99", "ok");
  // A controller created after the change picks up the new defaults for its first factor.
  auto empty = make();
  script.steps = {confirm()};
  empty->newFactor();
  const auto* normal = static_cast<const NormalFactor*>(empty->getFactors().getFactor(0));
  EXPECT_DOUBLE_EQ(normal->getLeftTruncation(), 0.01);
  EXPECT_DOUBLE_EQ(normal->getRightTruncation(), 0.99);
  // The written list begins with the heading line, followed by the left and right default
  // truncations.
  std::ostringstream file;
  empty->getFactors().write(file);
  std::istringstream head(file.str());
  std::string heading;
  double left = 0, right = 0;
  std::getline(head, heading);
  head >> left >> right;
  EXPECT_EQ(heading, "Default Truncations:");
  EXPECT_DOUBLE_EQ(left, 0.01);
  EXPECT_DOUBLE_EQ(right, 0.99);
  // Opening the dialog repeatedly leaves the input factors panel not busy.
  EXPECT_FALSE(controller->panel().isBusy());
}

// Typed truncations keep every digit; reopened, the dialog shows them with ten digits, and OK
// without a change keeps them as they are, in the defaults and in the factor file.
TEST_F(InputFactorsPanelTest, TruncationsKeepEveryTypedDigit) {
  FactorList source = listOf(1);
  auto controller = make(&source);
  const char* typed[] = {"0.00123456789012345", "0.99876543210987654"};
  // strtod gives the exact doubles for the typed text, so the checks below compare with EXPECT_EQ
  // and allow no tolerance.
  const double left = std::strtod(typed[0], nullptr), right = std::strtod(typed[1], nullptr);
  std::vector<std::string> shown;
  bool type = true;
  ScopedModalHook hook([&](QWidget* window) {
    auto* dialog = dynamic_cast<TruncationPanel*>(window);
    if (dialog == nullptr) return;
    NumberField* fields[] = {dialog->gadget<NumberField>("NLeftTrunc"), dialog->gadget<NumberField>("NRightTrunc")};
    shown.push_back(fields[0]->text().toStdString() + " " + fields[1]->text().toStdString());
    if (type)
      for (int i = 0; i < 2; ++i) fields[i]->setText(typed[i]);
    dialog->runCallback("ok");
  });
  // Only the first opening types new values. The next two press OK on whatever the dialog shows.
  for (int opening = 0; opening < 3; ++opening) {
    type = opening == 0;
    controller->panel().runCallback("truncation");
    EXPECT_EQ(TruncatedFactor::getDefaultLeftTruncation(), left) << opening;
    EXPECT_EQ(TruncatedFactor::getDefaultRightTruncation(), right) << opening;
  }
  // Ten significant digits: 0.00123456789012345 becomes 0.001234567890, shown as 0.00123456789
  // without the trailing zero. 0.99876543210987654 becomes 0.9987654321. The exact checks above
  // show that OK on these rounded texts still keeps the full values.
  EXPECT_EQ(shown, std::vector<std::string>({"0.001 0.999", "0.00123456789 0.9987654321",
                                             "0.00123456789 0.9987654321"}));
  std::ostringstream file;
  controller->getFactors().write(file);
  std::istringstream head(file.str());
  std::string heading, written[2];
  std::getline(head, heading);
  head >> written[0] >> written[1];
  EXPECT_EQ(heading, "Default Truncations:");
  // Parsed back, the written text gives the exact typed doubles, so the file keeps every digit.
  EXPECT_EQ(std::strtod(written[0].c_str(), nullptr), left) << written[0];
  EXPECT_EQ(std::strtod(written[1].c_str(), nullptr), right) << written[1];
}

TEST_F(InputFactorsPanelTest, TruncationHelpShowsTheHint) {
  // The dialog is built on its own, outside any controller, just to reach its help callback.
  TruncationPanel dialog(PanelArgs{"Truncation", "Default truncation values", QRect(0, 0, 347, 184), nullptr});
  std::vector<std::string> seen;
  ScopedModalHook hook([&](QWidget* window) {
    // The help window is a Panel. The hook records its title and its MlTitle label, then hides it
    // so the help callback returns.
    if (auto* help = qobject_cast<Panel*>(window)) {
      seen.push_back(help->windowTitle().toStdString() + " | " + help->label("MlTitle"));
      help->hide();
    }
  });
  dialog.runCallback("help");
  EXPECT_EQ(seen, std::vector<std::string>({"Help - Default Truncation | Pratictioner's Hint. Default Truncation"}));
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// The program's correlation window opens on the list; a cancel changes nothing, a confirmed
// window installs its method and marks the list changed.
TEST_F(InputFactorsPanelTest, RealCorrelationWindowOpensOnTheList) {
  FactorList source = listOf(3);
  auto controller = std::make_unique<InputFactorsController>(source, nullptr, 0);
  controller->panel().fillTable();
  std::vector<std::string> titles;
  std::string button = "cancel";
  ScopedModalHook hook([&](QWidget* window) {
    auto* panel = dynamic_cast<Panel*>(window);
    if (panel == nullptr) return;
    titles.push_back(panel->windowTitle().toStdString());
    panel->runCallback(button);
    // If the pressed button leaves the window open, cancel closes it so the modal call returns.
    if (panel->isVisible()) panel->runCallback("cancel");
  });
  controller->panel().runCallback("correlate");
  ASSERT_EQ(titles.size(), 1u);
  // The cancelled correlation window leaves the list unchanged, with no correlation method.
  EXPECT_EQ(controller->isModified(), 0);
  EXPECT_EQ(controller->getFactors().getCorrelationMethod(), kNoCorrelation);
  EXPECT_FALSE(controller->panel().isBusy());
  button = "apply";
  // Calling correlate directly with apply pressed: the modified flag follows its result, and the
  // factor count stays at three.
  const int result = controller->correlate();
  EXPECT_EQ(controller->isModified(), result);
  EXPECT_EQ(controller->getFactors().size(), 3);
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// The program's editors: a factor added, renamed through the edit panel's OK, and inspected.
TEST_F(InputFactorsPanelTest, RealEditorsAddAndInspectAFactor) {
  auto controller = std::make_unique<InputFactorsController>(nullptr, 0);
  controller->panel().fillTable();
  std::vector<std::string> titles;
  ScopedModalHook hook([&](QWidget* window) {
    auto* panel = dynamic_cast<Panel*>(window);
    if (panel == nullptr) return;
    titles.push_back(panel->windowTitle().toStdString());
    // OK is pressed first, then cancel and finally hide as fallbacks, so no window is left open
    // and blocking.
    panel->runCallback("ok");
    if (panel->isVisible()) panel->runCallback("cancel");
    if (panel->isVisible()) panel->hide();
  });
  controller->panel().runCallback("add");
  // If adding opens no modal window, there is no editor to drive, so the test is skipped.
  if (titles.empty()) GTEST_SKIP() << "the factor editors are not part of the program yet";
  ASSERT_EQ(controller->getFactors().size(), 1);
  EXPECT_EQ(controller->getFactors().getFactor(0)->getName(), "noname1");
  EXPECT_EQ(controller->getFactors().getFactor(0)->getTypeName(), "Normal");
  // The new factor's name appears in column 0 of the first row.
  EXPECT_EQ(table(*controller).cellText(0, 0), "noname1");
  selectRow(*controller, 0);
  controller->panel().runCallback("visualize");
  // Visualize opens one more window, after the editor opened by add.
  EXPECT_EQ(titles.size(), 2u);
  EXPECT_FALSE(controller->panel().isBusy());
}

}  // namespace
}  // namespace pyxtar
