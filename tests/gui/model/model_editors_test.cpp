// The internal model editor with its expression editor and factor list editor: the table of the
// model, the edited and unsaved flags after every action, ".imd" files written after each kind of
// edit, refusals of the model, and the factor list commands.

#include "gui/framework/gadgets.h"
#include "gui/model/expression_editor.h"
#include "gui/model/factor_list_editor.h"
#include "gui/model/internal_model_editor.h"
#include "numerics/expression.h"
#include "platform/remembered_dirs.h"
#include "study/internal_model.h"
#include "tests/gui/model/model_test_support.h"
#include "tests/support/refusing_disk.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace pyxtar {
namespace {

namespace fs = std::filesystem;
using testing::ModalScript;

// Factors x1, x2; "a = x1*2" (internal variable), "y = a+x2" (output).
InternalModel smallModel() {
  // Every test case starts from this model, assigned into the fixture by open: a's expression is
  // placed at position 0 and y's at position 1 because y reads a, and the kinds follow the table
  // colours checked later (0 shows red, 1 shows blue).
  InternalModel model;
  model.setName("small");
  model.addFactor("x1");
  model.addFactor("x2");
  model.addExpression(0, "a", "x1*2", 0);
  model.addExpression(1, "y", "a+x2", 1);
  return model;
}

// Flattens a model into lines that compare in order: the name, each factor, then each expression
// with its text and kind. The file name is left out, so a model read back from another path can
// still equal the one in the editor; file names are checked on their own.
std::vector<std::string> describe(InternalModel& model) {
  std::vector<std::string> lines{"name " + model.getName()};
  for (int i = 0; i < model.getFactorCount(); ++i)
    lines.push_back(std::string("factor ") + model.getFactorName(i));
  for (int i = 0; i < model.getExpressionCount(); ++i)
    lines.push_back(std::string(model.getExpressionName(i)) + " = " + model.getExpressionText(i) +
                    " kind " + std::to_string(model.getExpressionKind(i)));
  return lines;
}

// Each test gets a fresh scratch directory and smallModel open in a new controller. dialogs
// records the boxes and file browsers the editor asks for and hands back queued answers; script
// runs a body when a modal window with a given title opens, and allUsed tells whether every such
// body ran.
class ModelEditorsTest : public ::testing::Test {
 public:
  void SetUp() override {
    testing::testApplication();
    // Every file path in these tests is built under root, so the scratch directory must exist
    // before its path is taken.
    ASSERT_TRUE(dir.isValid());
    root = dir.path();
    open(smallModel());
  }
  // Releasing the controller first means its panels go away while the model it was built on,
  // dialogs and script still exist.
  void TearDown() override { controller.reset(); }

  void open(const InternalModel& start) {
    // The old controller goes before model is reassigned, so no editor is left looking at a model
    // whose contents change under it.
    controller.reset();
    model = start;
    // The controller edits the fixture's own model, which is why the tests read the results of
    // editor commands straight from model.
    controller = std::make_unique<IntModelEditorController>(model, nullptr);
  }
  IntModelPanel& editor() { return controller->editorPanel(); }
  // The expression table: column 0 holds names and column 1 formulas, with one row per expression
  // and one trailing empty row.
  Matrix& table() { return *editor().gadget<Matrix>("MaExpress"); }
  // Commands such as modify and delete act on the selected row; column 0 is enough to select it.
  void selectRow(int row) { table().setCurrentCell(row, 0); }

  // The expression editor answered with a name, a kind and a text; `press`: "add" or "cancel".
  void expressionEditor(std::string name, int kind, std::string text, std::string press = "add") {
    // The body captures by value because it runs later, when a command opens the window, after
    // this call's arguments are gone. setSelected takes the kind: 1 for an output, 0 for an
    // internal variable.
    script.on("Expression Editor", [=](Panel& window) {
      window.gadget<QLineEdit>("TExprName")->setText(QString::fromStdString(name));
      window.gadget<Selector>("SeOutType")->setSelected(kind);
      window.gadget<QLineEdit>("TExpr")->setText(QString::fromStdString(text));
      // press names a panel callback: "add" applies the fields (in modify mode the same button
      // reads Modify), while "cancel" leaves the model as it was.
      window.runCallback(press);
    });
  }
  // The factor list editor: `steps` runs on it, then `press`.
  void factorList(std::function<void(Panel&)> steps, std::string press = "ok") {
    // steps runs inside the modal factor list window before press closes it, so its effect is
    // judged by what the editor and the model show afterwards.
    script.on("Factor list Editor", [=](Panel& window) {
      steps(window);
      window.runCallback(press);
    });
  }
  std::vector<std::string> tableNames() {
    std::vector<std::string> names;
    for (int row = 0; row < table().rows(); ++row) names.push_back(table().cellText(0, row));
    return names;
  }

  testing::ScratchDirectory dir;
  std::string root;
  // The model under edit; open replaces its contents for each case.
  InternalModel model;
  std::unique_ptr<IntModelEditorController> controller;
  ScriptedDialogs dialogs;
  // Bodies registered here are consumed as windows open; a body left unused means the expected
  // window never appeared.
  ModalScript script;
};

TEST_F(ModelEditorsTest, TheTableShowsOneRowPerExpressionAndOneEmptyRow) {
  EXPECT_EQ(editor().windowTitle().toStdString(), "Internal Model editor");
  EXPECT_EQ(editor().label("TModelName"), "small");
  EXPECT_EQ(tableNames(), (std::vector<std::string>{"a", "y", ""}));
  EXPECT_EQ(table().cellText(1, 1), "a+x2");
  // Row 0 is a (kind 0) and row 1 is y (kind 1), so the name colour tells the kind apart.
  EXPECT_EQ(table().item(0, 0)->foreground().color(), x11Colour("red"));   // internal variable
  EXPECT_EQ(table().item(1, 0)->foreground().color(), x11Colour("blue"));  // output
  EXPECT_EQ(table().item(1, 0)->background().color(), x11Colour("white"));
  // OInFactors lists the model's factors, x1 and x2, for insertion into formulas.
  EXPECT_EQ(editor().gadget<QComboBox>("OInFactors")->count(), 2);

  // An empty model: one empty row, and a double click there adds at position 0.
  open(InternalModel());
  EXPECT_EQ(tableNames(), (std::vector<std::string>{""}));
  // earlier starts non-empty, so an empty list afterwards can only mean the window opened and the
  // script cleared it and read an empty menu of preceding expressions.
  std::vector<std::string> earlier{"unset"};
  script.on("Expression Editor", [&](Panel& window) {
    earlier.clear();
    // OCalcAc lists the expressions before the insertion position; at position 0 there are none.
    auto* menu = window.gadget<QComboBox>("OCalcAc");
    for (int i = 0; i < menu->count(); ++i) earlier.push_back(menu->itemText(i).toStdString());
    // Closing through the close box counts as cancel, so nothing is added.
    window.close();  // the close box cancels
  });
  // Row 0 is the empty row of an empty model; a double click there opens the editor to add at
  // position 0.
  table().setCurrentCell(0, 1);
  editor().runCallback("doubleClick");
  EXPECT_TRUE(earlier.empty());
  // Confirms the expression editor really opened, so the empty menu above was read from it.
  EXPECT_TRUE(script.allUsed());
  EXPECT_EQ(model.getExpressionCount(), 0);
}

TEST_F(ModelEditorsTest, EditedAndUnsavedAfterEachAction) {
  struct Case {
    const char* name;
    // Runs one user action on a fixture holding a freshly opened smallModel.
    std::function<void(ModelEditorsTest&)> action;
    // Expected flags: edited stays 1 after any change until a new or opened model replaces it,
    // while unsaved drops to 0 once the model is written.
    int edited, unsaved;
  };
  // keyClicks sends real key events, so the name field's change handling runs as it would for a
  // user typing.
  auto typeName = [](ModelEditorsTest& t) {
    QTest::keyClicks(t.editor().gadget<QLineEdit>("TModelName"), "2");
  };
  const std::string path = root + "/saved.imd";
  const std::vector<Case> cases = {
      {"name typed", typeName, 1, 1},
      {"expression added",
       [](ModelEditorsTest& t) {
         t.expressionEditor("z", 1, "y*x1");
         t.editor().runCallback("addExpression");
       },
       1, 1},
      {"expression editor cancelled",
       [](ModelEditorsTest& t) {
         // Cancelling the expression editor leaves both flags at 0, unlike its add.
         t.expressionEditor("z", 1, "y*x1", "cancel");
         t.editor().runCallback("addExpression");
       },
       0, 0},
      {"expression modified",
       [](ModelEditorsTest& t) {
         t.expressionEditor("y", 1, "a-x2");
         t.selectRow(1);
         t.editor().runCallback("modifyExpression");
       },
       1, 1},
      {"expression deleted",
       [](ModelEditorsTest& t) {
         // Queues Yes for the delete confirmation.
         t.dialogs.answerBox(true);
         t.selectRow(1);
         t.editor().runCallback("deleteExpression");
       },
       1, 1},
      {"delete refused, expression in use",
       [](ModelEditorsTest& t) {
         t.dialogs.answerBox(true);
         // Row 0 is a, which y's formula reads, so the delete is refused even though confirmed;
         // the reason is checked after the loop.
         t.selectRow(0);
         t.editor().runCallback("deleteExpression");
       },
       0, 0},
      {"factor list ok", [](ModelEditorsTest& t) {
         // An empty step list: closing with ok alone already sets both flags, while cancel in the
         // next case leaves them at 0.
         t.factorList([](Panel&) {});
         t.editor().runCallback("modifyFactors");
       },
       1, 1},
      {"factor list cancelled",
       [](ModelEditorsTest& t) {
         t.factorList([](Panel&) {}, "cancel");
         t.editor().runCallback("modifyFactors");
       },
       0, 0},
      {"edited then saved",
       [=](ModelEditorsTest& t) {
         typeName(t);
         // The queued path answers the save browser; after the write unsaved is 0 but edited stays
         // 1.
         t.dialogs.answerFile(path);
         t.editor().runCallback("save");
       },
       1, 0},
      {"edited, save browser cancelled",
       [=](ModelEditorsTest& t) {
         typeName(t);
         // A cancelled browser writes nothing, so unsaved stays 1.
         t.dialogs.answerFile(std::nullopt);
         t.editor().runCallback("saveAs");
       },
       1, 1},
      {"edited then new model (not saved)",
       [=](ModelEditorsTest& t) {
         typeName(t);
         // No to saving changes: the new model replaces the edited one and both flags go back to
         // 0.
         t.dialogs.answerBox(false);
         t.editor().runCallback("newModel");
       },
       0, 0},
      {"edited then opened",
       [=](ModelEditorsTest& t) {
         typeName(t);
         t.dialogs.answerBox(false);
         // saved.imd exists only because the "edited then saved" case earlier in this list wrote
         // it, so the order of the cases matters here.
         t.dialogs.answerFile(t.root + "/saved.imd");
         t.editor().runCallback("open");
       },
       0, 0},
  };
  for (const Case& c : cases) {
    // Each case reopens smallModel, so the flags start at 0 and rows 0 and 1 are a and y again.
    open(smallModel());
    c.action(*this);
    EXPECT_EQ(editor().edited, c.edited) << c.name;
    EXPECT_EQ(editor().unsaved, c.unsaved) << c.name;
    EXPECT_TRUE(script.allUsed()) << c.name;
  }
  // The refused delete said why.
  bool inUse = false;
  // dialogs is not cleared in this loop, so boxes gather across all cases; the refusal message has
  // to appear only once among them.
  for (const BoxRequest& box : dialogs.boxes)
    inUse = inUse || box.message == "The expression is in use, I can't delete it";
  EXPECT_TRUE(inUse);
}

TEST_F(ModelEditorsTest, FilesWrittenAfterEveryKindOfEditReadBackEqual) {
  // The edits build on one another on the same model, so each row number assumes the rows the
  // earlier edits left. Rows go a,y to a,y,z, then a,b,y,z, then y changes, then z at row 3 is
  // deleted; factors go x1,x2 to x1,x3,x2 and x1 becomes first.
  const std::vector<std::pair<const char*, std::function<void()>>> edits = {
      {"add", [&] { expressionEditor("z", 1, "y*x1+sqrt(a)"); editor().runCallback("addExpression"); }},
      {"insert before", [&] {
         // Row 1 is y, so b goes in at position 1, between a and y, as an internal variable.
         expressionEditor("b", 0, "x2/4");
         selectRow(1);
         editor().runCallback("addExpression");
       }},
      {"modify", [&] {
         expressionEditor("y", 1, "a+b");
         selectRow(2);
         editor().runCallback("modifyExpression");
       }},
      {"delete", [&] {
         dialogs.answerBox(true);
         selectRow(3);
         editor().runCallback("deleteExpression");
       }},
      {"factors", [&] {
         factorList([](Panel& window) {
           // x3 is appended as row 2; moving it up gives x1, x3, x2.
           window.gadget<QLineEdit>("TeNewFactor")->setText("x3");
           window.runCallback("addFactor");
           window.gadget<Matrix>("MaIntModFactors")->setCurrentCell(2, 0);
           window.runCallback("moveUp");
         });
         editor().runCallback("modifyFactors");
       }},
      {"rename factor", [&] {
         factorList([&](Panel& window) {
           // Registered inside the factor list body because the name prompt opens from that
           // window's modify, one modal inside another.
           script.on("Factor Name Editor", [](Panel& prompt) {
             prompt.gadget<QLineEdit>("TeNewName")->setText("first");
             prompt.runCallback("ok");
           });
           window.gadget<Matrix>("MaIntModFactors")->setCurrentCell(0, 0);
           window.runCallback("modify");
         });
         editor().runCallback("modifyFactors");
       }},
      {"model name", [&] { QTest::keyClicks(editor().gadget<QLineEdit>("TModelName"), "_v2"); }},
  };
  const std::string path = root + "/model.imd";
  for (const auto& [name, edit] : edits) {
    edit();
    dialogs.answerFile(path);
    editor().runCallback("saveAs");
    // Each saveAs writes the file and clears unsaved; the read-back below then has to match the
    // editor's model exactly.
    ASSERT_EQ(editor().unsaved, 0) << name;
    InternalModel read;
    ASSERT_EQ(read.readFile(path), 1) << name << ": " << read.getErrorText();
    EXPECT_EQ(describe(read), describe(model)) << name;
    // After saveAs the model is tied to the chosen path, which the plain save at the end relies
    // on.
    EXPECT_EQ(read.getFileName(), path) << name;
  }
  // The final state after all seven edits: name small plus _v2, the renamed first factor reflected
  // in a's formula, and z gone.
  EXPECT_EQ(describe(model),
            (std::vector<std::string>{"name small_v2", "factor first", "factor x3", "factor x2",
                                      "a = first*2 kind 0", "b = x2/4 kind 0", "y = a+b kind 1"}));
  // A model read from a file is saved back to it without a browser.
  const std::size_t browsers = dialogs.fileBrowsers.size();
  QTest::keyClicks(editor().gadget<QLineEdit>("TModelName"), "3");
  editor().runCallback("save");
  EXPECT_EQ(dialogs.fileBrowsers.size(), browsers);
  InternalModel read;
  ASSERT_EQ(read.readFile(path), 1);
  // The name typed earlier, small_v2, gains the "3" just typed.
  EXPECT_EQ(read.getName(), "small_v23");
}

TEST_F(ModelEditorsTest, TheModelRefusesWhatItCannotEvaluate) {
  struct Case {
    const char* name;
    // For a non-negative row the case goes through modify on that row, which checks names against
    // the other expressions rather than all of them.
    int row;  // -1: add at the end
    std::string exprName, text, message;
  };
  const std::vector<Case> cases = {
      {"forward reference", 0, "a", "y*2", "Current expression cannot be evaluated.\n Unknown Variable."},
      {"self reference", 1, "y", "y+1", "Current expression cannot be evaluated.\n Unknown Variable."},
      {"unknown name", -1, "z", "x9+1", "Current expression cannot be evaluated.\n Unknown Variable."},
      {"syntax", -1, "z", "(x1+", "Current expression cannot be evaluated\n Syntax error."},
      {"blank name", -1, "   ", "x1", "Incorrect expression name"},
      {"name taken", -1, "a", "x1", "Expression name already in the list"},
      {"other's name", 1, "a", "x1", "Variable already inserted in the list"},
  };
  for (const Case& c : cases) {
    open(smallModel());
    // Cleared per case because exactly one box is expected from each.
    dialogs.boxes.clear();
    // The body captures c by reference; it runs during the command below, while c is still alive.
    script.on("Expression Editor", [&](Panel& window) {
      window.gadget<QLineEdit>("TExprName")->setText(QString::fromStdString(c.exprName));
      window.gadget<QLineEdit>("TExpr")->setText(QString::fromStdString(c.text));
      window.runCallback("add");
      // A refused entry keeps the window open so the user can correct it; cancel then ends the
      // modal run.
      EXPECT_TRUE(window.isVisible()) << c.name;  // stays open for a correction
      window.runCallback("cancel");
    });
    if (c.row >= 0) {
      selectRow(c.row);
      editor().runCallback("modifyExpression");
    } else {
      editor().runCallback("addExpression");
    }
    ASSERT_EQ(dialogs.boxes.size(), 1u) << c.name;
    EXPECT_EQ(dialogs.boxes[0].message, c.message) << c.name;
    // The model must equal a fresh smallModel, so a refusal leaves nothing partly applied.
    EXPECT_EQ(describe(model), describe(*std::make_unique<InternalModel>(smallModel()))) << c.name;
    EXPECT_EQ(editor().edited, 0) << c.name;
  }
  // The window's own checks come first.
  for (const auto& [name, text, message] :
       {std::tuple{"", "x1", "Expression name field empty"}, {"z", "", "Expression field empty"}}) {
    dialogs.boxes.clear();
    script.on("Expression Editor", [&](Panel& window) {
      window.gadget<QLineEdit>("TExprName")->setText(name);
      window.gadget<QLineEdit>("TExpr")->setText(text);
      window.runCallback("add");
      window.runCallback("cancel");
    });
    editor().runCallback("addExpression");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].message, message);
  }
  // No case added anything, so the two expressions of smallModel remain.
  EXPECT_EQ(model.getExpressionCount(), 2);
}

TEST_F(ModelEditorsTest, TableCommandsWithoutAnExpressionRow) {
  struct Case {
    const char* command;
    int row;  // -1: nothing selected
    const char* message;
  };
  const std::vector<Case> cases = {
      {"modifyExpression", -1, "No row selected"},
      {"deleteExpression", -1, "No row selected"},
      {"modifyExpression", 2, "No equation to modify"},
      {"deleteExpression", 2, "No expression to delete"},
  };
  for (const Case& c : cases) {
    dialogs.boxes.clear();
    // Cleared first so the -1 cases run with no row selected at all.
    table().clearSelection();
    if (c.row >= 0) selectRow(c.row);
    // Row 2 is the trailing empty row, which holds no expression to modify or delete.
    editor().runCallback(c.command);
    ASSERT_EQ(dialogs.boxes.size(), 1u) << c.command;
    EXPECT_EQ(dialogs.boxes[0].message, c.message) << c.command;
  }
  // With the empty last row selected, add appends.
  expressionEditor("z", 1, "y+1");
  selectRow(2);
  editor().runCallback("addExpression");
  EXPECT_EQ(tableNames(), (std::vector<std::string>{"a", "y", "z", ""}));
}

TEST_F(ModelEditorsTest, ExitAsksOnlyAfterAnEditOkOffersTheSave) {
  // Not edited: exit closes at once with 0.
  editor().show();
  // Nothing was edited, so exit closes without asking and reports 0.
  editor().runCallback("exit");
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(editor().result(), 0);
  // Edited and saved: exit still asks; not confirmed keeps the window.
  editor().show();
  QTest::keyClicks(editor().gadget<QLineEdit>("TModelName"), "x");
  dialogs.answerFile(root + "/m.imd");
  editor().runCallback("save");
  // No to losing changes keeps the window open.
  dialogs.answerBox(false);
  editor().runCallback("exit");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "The model has been edited.\nDo you want to lose changes?");
  EXPECT_EQ(dialogs.boxes[0].applyLabel, "^Proceed");
  EXPECT_TRUE(editor().isVisible());
  // ok with unsaved changes and "no": closes with 1, writes nothing.
  QTest::keyClicks(editor().gadget<QLineEdit>("TModelName"), "y");
  // No to saving: ok closes with result 1 and writes nothing, so the file keeps the earlier save.
  dialogs.answerBox(false);
  editor().runCallback("ok");
  EXPECT_EQ(dialogs.boxes.back().title, "Warning: model edited");
  EXPECT_FALSE(editor().isVisible());
  EXPECT_EQ(editor().result(), 1);
  InternalModel saved;
  ASSERT_EQ(saved.readFile(root + "/m.imd"), 1);
  // The file holds "smallx" from the save above; the "y" typed afterwards was never written.
  EXPECT_EQ(saved.getName(), "smallx");
}

TEST_F(ModelEditorsTest, FailedOpenAndSaveKeepTheModelAndItsFile) {
  const std::string good = root + "/good.imd";
  ASSERT_EQ(model.writeFile(good), 1);
  model.setFileName(good);
  const std::string damaged = root + "/damaged.imd";
  // A file the model's reader refuses, used to show a failed open changes nothing.
  testing::writeText(damaged, "small\n2\nx1\n0\n");
  const auto before = describe(model);

  dialogs.answerFile(damaged);
  editor().runCallback("open");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  // Only the presence of "Error" is checked, not the reader's full wording.
  EXPECT_NE(dialogs.boxes[0].message.find("Error"), std::string::npos);
  EXPECT_EQ(describe(model), before);
  EXPECT_EQ(model.getFileName(), good);  // a later save cannot write over the damaged file
  EXPECT_EQ(tableNames(), (std::vector<std::string>{"a", "y", ""}));

  dialogs.answerFile(root + "/missing.imd");
  editor().runCallback("open");
  // Each failed command adds one box; the index counts the earlier ones.
  EXPECT_EQ(dialogs.boxes[1].message, "Error opening file");

  dialogs.answerFile(root + "/no/such/dir/m.imd");
  editor().runCallback("saveAs");
  // A save into a missing folder fails without retargeting the model's file name.
  EXPECT_EQ(dialogs.boxes[2].message, "Error opening file");
  EXPECT_EQ(model.getFileName(), good);
  EXPECT_EQ(testing::readText(damaged), "small\n2\nx1\n0\n");

  // A copied file opens as the file the user chose.
  const std::string copy = root + "/copy.imd";
  // A byte copy of the good file: after opening it, the model must point at the copy, not at the
  // file it was written from.
  fs::copy_file(good, copy);
  dialogs.answerFile(copy);
  editor().runCallback("open");
  EXPECT_EQ(model.getFileName(), copy);
  // A successful open starts clean, with both flags at 0.
  EXPECT_EQ(editor().edited + editor().unsaved, 0);
}

// Save over the model's file on a disk that does not take the data: the box says the system's
// reason under its own text, and the file and the model's changes stay as they were; on a disk
// that does not take the folder the model is saved, with a warning that a power cut may lose it.
TEST_F(ModelEditorsTest, ASaveTheDiskDoesNotTakeSaysWhyAndOneItMayLoseWarns) {
  const std::string file = root + "/m.imd";
  ASSERT_EQ(model.writeFile(file), 1);
  model.setFileName(file);
  // Kept to show that a refused write leaves the file's contents as they were.
  const std::string old = testing::readText(file);
  editor().show();
  QTest::keyClicks(editor().gadget<QLineEdit>("TModelName"), "x");
  {
    // Lives only in this block: with the error in the first argument the data write is refused,
    // and the refusal ends when the block closes.
    testing::RefusingDisk disk(EIO, 0);
    editor().runCallback("save");
  }
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  // The box carries the system's text for EIO after the editor's own lines.
  EXPECT_EQ(dialogs.boxes[0].message, "Error saving model\nCannot write " + file + ": Input/output error");
  EXPECT_EQ(testing::readText(file), old);
  // The write did not happen, so the change still counts as unsaved.
  EXPECT_EQ(editor().unsaved, 1);
  {
    // The error now sits in the second argument, the folder step: the data is written and a
    // warning follows.
    testing::RefusingDisk disk(0, EIO);
    editor().runCallback("save");
  }
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].kind, BoxKind::Warning);
  EXPECT_EQ(dialogs.boxes[1].message,
            testing::folderNotTakenWarning(file));
  // The model counts as saved despite the warning, and the file reads back with the new name.
  EXPECT_EQ(editor().unsaved, 0);
  InternalModel saved;
  ASSERT_EQ(saved.readFile(file), 1);
  EXPECT_EQ(saved.getName(), "smallx");
}

TEST_F(ModelEditorsTest, ExpressionEditorInsertsAtTheCaretAndKnowsTheLanguage) {
  // Position 1 means the editor works as if inserting after a, which is why a alone appears among
  // the earlier expressions.
  NewExpressionPanel panel(*controller, 1,
                           PanelArgs{"Internal model", "Expression Editor", std::nullopt, nullptr});
  auto* text = panel.gadget<QLineEdit>("TExpr");
  text->setText("x1");
  // The caret is placed at the start of "x1" so the insertions below land in front of it.
  text->setCursorPosition(0);
  panel.runCallback("openPar", panel.getObject("BOpenPar"));
  panel.gadget<QComboBox>("OInFactors")->setCurrentIndex(1);
  // Index 1 of the factor menu is x2.
  panel.runCallback("selFactors", panel.getObject("OInFactors"));
  // The caret stays in front of what went in, so the factor lands before the parenthesis.
  EXPECT_EQ(text->text().toStdString(), "x2(x1");
  text->setCursorPosition(5);
  for (const char* button : {"BPlus", "BMinus", "BMultiply", "BDivided"})
    panel.runCallback("operation", panel.getObject(button));
  panel.runCallback("power", panel.getObject("BPower"));
  panel.runCallback("closePar", panel.getObject("BClosePar"));
  EXPECT_EQ(text->text().toStdString(), "x2(x1)**/*-+");
  text->clear();
  // The menu entry reads "atan2()", but only "atan2(" goes into the cleared field.
  panel.gadget<QComboBox>("OFunctions")->setCurrentText("atan2()");
  panel.runCallback("selFunction", panel.getObject("OFunctions"));
  EXPECT_EQ(text->text().toStdString(), "atan2(");
  // Position 1: only the expression before it.
  auto* earlier = panel.gadget<QComboBox>("OCalcAc");
  ASSERT_EQ(earlier->count(), 1);
  EXPECT_EQ(earlier->itemText(0).toStdString(), "a");
  // The name is blue for an output, red for an internal variable.
  EXPECT_EQ(panel.gadget<QLineEdit>("TExprName")->palette().color(QPalette::Text), x11Colour("blue"));
  panel.gadget<QRadioButton>("RInternal")->click();
  EXPECT_EQ(panel.gadget<QLineEdit>("TExprName")->palette().color(QPalette::Text), x11Colour("red"));
  // Modify mode.
  panel.showExpression(1);
  EXPECT_EQ(panel.label("BAdd"), "Modify");
  EXPECT_EQ(panel.label("TExprName"), "y");
  EXPECT_EQ(panel.gadget<Selector>("SeOutType")->whichSelected(), 1);

  // Every function entry is a function of the language: "name(" plus arguments evaluates.
  EXPECT_EQ(expressionFunctionEntries().size(), 16u);
  for (const std::string& entry : expressionFunctionEntries()) {
    ASSERT_EQ(entry.substr(entry.size() - 2), "()");
    // Drops only the final ")", so "atan2()" becomes "atan2(", ready for its arguments.
    const std::string name = entry.substr(0, entry.size() - 1);
    const bool two = name == "atan2(" || name == "fmod(";
    InternalModel check;
    check.addFactor("x");
    // A fresh model per entry with a single factor x, so "atan2(" gives "atan2(x, 2)" and a
    // one-argument function gives "name(x)".
    const std::string text = name + (two ? "x, 2)" : "x)");
    const int added = check.addExpression(0, "r", text, 1);
    // The error text is printed with the entry so a failing function is named.
    EXPECT_EQ(added, 1) << entry << ": " << check.getErrorText();
  }
}

TEST_F(ModelEditorsTest, FactorListCommands) {
  struct Case {
    const char* name;
    // Factor lists whose first name is not p get an expression reading x1, which makes x1 a factor
    // in use.
    std::vector<std::string> factors;  // the model's factors ("a" uses x1 when present)
    std::function<void(Panel&, ScriptedDialogs&, ModalScript&)> steps;
    std::vector<std::string> table;    // the table afterwards
    std::vector<std::string> messages; // the error boxes
  };
  // Selects column 0 of a row in the factor table.
  auto select = [](Panel& w, int row) { w.gadget<Matrix>("MaIntModFactors")->setCurrentCell(row, 0); };
  auto type = [](Panel& w, const char* text) {
    w.gadget<QLineEdit>("TeNewFactor")->setText(text);
  };
  auto rename = [](ModalScript& s, const char* to) {
    s.on("Factor Name Editor", [to](Panel& prompt) {
      prompt.gadget<QLineEdit>("TeNewName")->setText(to);
      prompt.runCallback("ok");
      // A refused name leaves the prompt open, so cancel closes it and the modal run can end.
      if (prompt.isVisible()) prompt.runCallback("cancel");
    });
  };
  const std::vector<Case> cases = {
      {"first factor fills the empty row", {},
       [&](Panel& w, ScriptedDialogs&, ModalScript&) { type(w, "p"); w.runCallback("addFactor"); },
       {"p"}, {}},
      {"second factor adds a row", {"p"},
       [&](Panel& w, ScriptedDialogs&, ModalScript&) { type(w, "q"); w.runCallback("addFactor"); },
       {"p", "q"}, {}},
      {"Return adds", {"p"},
       [&](Panel& w, ScriptedDialogs&, ModalScript&) {
         type(w, "q");
         QTest::keyClick(w.gadget<QLineEdit>("TeNewFactor"), Qt::Key_Return);
       },
       {"p", "q"}, {}},
      {"Return on an empty field", {"p"},
       [&](Panel& w, ScriptedDialogs&, ModalScript&) {
         QTest::keyClick(w.gadget<QLineEdit>("TeNewFactor"), Qt::Key_Return);
       },
       {"p"}, {"New Factor text field empty"}},
      {"bad and taken names", {"p"},
       [&](Panel& w, ScriptedDialogs&, ModalScript&) {
         type(w, "2p");
         w.runCallback("addFactor");
         type(w, "p");
         w.runCallback("addFactor");
       },
       {"p"}, {"Incorrect factor name", "Factor already inserted in the list"}},
      {"last delete empties the row", {"p"},
       [&](Panel& w, ScriptedDialogs& d, ModalScript&) {
         select(w, 0);
         d.answerBox(true);
         w.runCallback("deleteFac");
       },
       {""}, {}},
      {"delete refused for a factor in use", {"x1", "x2"},
       [&](Panel& w, ScriptedDialogs& d, ModalScript&) {
         select(w, 0);
         d.answerBox(true);
         w.runCallback("deleteFac");
       },
       {"x1", "x2"}, {"Factor currently in use, I can't delete it"}},
      {"delete all stops at a factor in use", {"p", "x1", "q"},
       [&](Panel& w, ScriptedDialogs& d, ModalScript&) {
         // delAll works from the top: p is deleted, then x1 is in use, so it stops there and q
         // stays too.
         d.answerBox(true);
         w.runCallback("delAll");
       },
       {"x1", "q"}, {"Factor currently in use, I can't delete it"}},
      {"delete all not confirmed", {"p", "q"},
       [&](Panel& w, ScriptedDialogs& d, ModalScript&) {
         d.answerBox(false);
         w.runCallback("delAll");
       },
       {"p", "q"}, {}},
      {"rename to its own name", {"p", "q"},
       [&](Panel& w, ScriptedDialogs&, ModalScript& s) {
         // Renaming q to q is refused as a name already in the list.
         rename(s, "q");
         select(w, 1);
         w.runCallback("modify");
       },
       {"p", "q"}, {"Factor already inserted in the list"}},
      {"rename", {"p", "q"},
       [&](Panel& w, ScriptedDialogs&, ModalScript& s) {
         rename(s, "r");
         select(w, 1);
         w.runCallback("modify");
       },
       {"p", "r"}, {}},
      {"moves at the edges do nothing", {"p", "q"},
       [&](Panel& w, ScriptedDialogs&, ModalScript&) {
         select(w, 0);
         w.runCallback("moveUp");
         select(w, 1);
         w.runCallback("moveDown");
       },
       {"p", "q"}, {}},
      {"move down", {"p", "q", "r"},
       [&](Panel& w, ScriptedDialogs&, ModalScript&) {
         select(w, 0);
         // p moves below q, then below r: p,q,r becomes q,p,r, then q,r,p.
         w.runCallback("moveDown");
         w.runCallback("moveDown");
       },
       {"q", "r", "p"}, {}},
      {"no selection", {"p"},
       [&](Panel& w, ScriptedDialogs&, ModalScript&) {
         for (const char* command : {"moveUp", "moveDown", "modify", "deleteFac"})
           w.runCallback(command);
       },
       {"p"},
       {"No Factor selected", "No Factor selected", "No Factor selected", "No Factor selected"}},
  };
  for (const Case& c : cases) {
    InternalModel start;
    for (const std::string& name : c.factors) start.addFactor(name);
    // Adds a=x1*2 when the first factor is not p; an empty list is skipped by the count check.
    if (start.getFactorCount() > 0 && std::string(start.getFactorName(0)) != "p")
      start.addExpression(0, "a", "x1*2", 1);
    // This case starts with p, so it needs its own expression to put x1 in use.
    if (c.name == std::string("delete all stops at a factor in use"))
      start.addExpression(0, "a", "x1*2", 1);
    open(start);
    dialogs.boxes.clear();
    // The table is read inside the window, after the steps and before the close, so it shows the
    // list as the user saw it.
    factorList([&](Panel& window) {
      c.steps(window, dialogs, script);
      std::vector<std::string> shown;
      auto& list = *window.gadget<Matrix>("MaIntModFactors");
      for (int row = 0; row < list.rows(); ++row) shown.push_back(list.cellText(0, row));
      EXPECT_EQ(shown, c.table) << c.name;
    });
    editor().runCallback("modifyFactors");
    std::vector<std::string> messages;
    // Only error boxes are compared; the Yes/No confirmations queued by the cases are left out.
    for (const BoxRequest& box : dialogs.boxes)
      if (box.kind == BoxKind::Error) messages.push_back(box.message);
    EXPECT_EQ(messages, c.messages) << c.name;
    // The model and the editor's factor menu follow the table.
    std::vector<std::string> menu;
    auto* factors = editor().gadget<QComboBox>("OInFactors");
    for (int i = 0; i < factors->count(); ++i) menu.push_back(factors->itemText(i).toStdString());
    std::vector<std::string> expected = c.table;
    // The factor list shows one empty row when there are no factors, but the editor's menu then
    // has no entries.
    if (expected == std::vector<std::string>{""}) expected.clear();
    EXPECT_EQ(menu, expected) << c.name;
    // Rename cases must have opened the name prompt as well as the factor list.
    EXPECT_TRUE(script.allUsed()) << c.name;
  }
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

using testing::clickButton;
using testing::clickCell;
using testing::typeOver;

// The factor list changes the model at once, whichever button closes it: a rename rewrites the
// formulas that use the factor. The editor's table shows what is stored after every close, and a
// change counts as an edit (ok then offers the save).
TEST_F(ModelEditorsTest, TheTableShowsWhatIsStoredAfterTheFactorListCloses) {
  struct Case {
    const char* name;
    bool rename;
    const char* close;  // the factor list's button
    std::vector<std::string> formulas, factors;
    bool edited;
  };
  const std::vector<Case> cases = {
      {"rename, Cancel", true, "BCancel", {"alpha*2", "a+x2", ""}, {"alpha", "x2"}, true},
      {"rename, OK", true, "BOk", {"alpha*2", "a+x2", ""}, {"alpha", "x2"}, true},
      {"nothing, Cancel", false, "BCancel", {"x1*2", "a+x2", ""}, {"x1", "x2"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(smallModel());
    editor().show();
    // Queued answers and recorded boxes for this case are read from answers, not from the
    // fixture's dialogs.
    ScriptedDialogs answers;  // this case's boxes and browsers
    script.on("Factor list Editor", [&](Panel& list) {
      if (c.rename) {
        // Row 0 is x1, the factor a's formula reads.
        clickCell(list, "MaIntModFactors", 0);
        script.on("Factor Name Editor", [](Panel& prompt) {
          typeOver(prompt, "TeNewName", "alpha");
          clickButton(prompt, "BOk");
        });
        clickButton(list, "BModify");
      }
      clickButton(list, c.close);
    });
    clickButton(editor(), "BModifyFactors");
    ASSERT_TRUE(script.allUsed());
    std::vector<std::string> formulas, factors;
    // Column 1 of every row, including the empty "" row at the end.
    for (int row = 0; row < table().rows(); ++row) formulas.push_back(table().cellText(1, row));
    auto* menu = editor().gadget<QComboBox>("OInFactors");
    for (int i = 0; i < menu->count(); ++i) factors.push_back(menu->itemText(i).toStdString());
    EXPECT_EQ(formulas, c.formulas);
    EXPECT_EQ(factors, c.factors);
    // The stored text must match the table, so the table is not showing something the model lacks.
    EXPECT_EQ(std::string(model.getExpressionText(0)), c.formulas[0]);
    EXPECT_EQ(editor().edited == 1, c.edited);
    EXPECT_EQ(editor().unsaved == 1, c.edited);
    // OK offers the save of an edited model.
    answers.answerBox(false);
    clickButton(editor(), "BOk");
    EXPECT_FALSE(editor().isVisible());
    // The save question comes only for an edited model; the unchanged case closes without one.
    ASSERT_EQ(answers.boxes.size(), c.edited ? 1u : 0u);
    if (c.edited) {
      EXPECT_EQ(answers.boxes[0].message,
                "The model has been edited.\nDo you want to save changes?");
    }
  }
}

// A formula longer than a line edit holds by default (32,767 characters), opened with Modify and
// confirmed unchanged, comes back whole.
TEST_F(ModelEditorsTest, ALongFormulaComesBackWhole) {
  // The terms that matter stand at the end: a field that cut the text would leave a formula
  // that still reads, x1 + 0.3*x2 without x3.
  std::string formula;
  // 8189 copies of the 4-character "0 + " make 32,756 characters; the 16-character tail brings the
  // formula to 32,772, just past 32,767.
  for (int k = 0; k < 8189; ++k) formula += "0 + ";
  formula += "x1 + 0.3*x2 + x3";
  ASSERT_GT(formula.size(), 32767u);
  InternalModel start;
  for (const char* input : {"x1", "x2", "x3"}) ASSERT_EQ(start.addFactor(input), 1);
  ASSERT_EQ(start.addExpression(0, "y", formula, 1), 1) << start.getErrorText();
  open(start);
  editor().show();
  std::size_t shown = 0;
  script.on("Expression Editor", [&](Panel& expression) {
    // The length the modify window's field actually holds, compared with the full formula below.
    shown = expression.gadget<QLineEdit>("TExpr")->text().size();
    EXPECT_EQ(expression.label("BAdd"), "Modify");
    // In modify mode BAdd confirms the unchanged text.
    clickButton(expression, "BAdd");
  });
  clickCell(editor(), "MaExpress", 0);
  clickButton(editor(), "BModifyExpression");
  ASSERT_TRUE(script.allUsed());
  EXPECT_EQ(shown, formula.size());
  EXPECT_EQ(std::string(model.getExpressionText(0)), formula);
  EXPECT_EQ(table().cellText(1, 0), formula);
  // Any box at all, error or question, means the round trip went wrong.
  for (const BoxRequest& box : dialogs.boxes) ADD_FAILURE() << box.message;
  std::vector<double> out(1);
  // With x1=1, x2=10, x3=100 the zeros add nothing: 1 + 0.3*10 + 100 = 104, which only holds if
  // all three tail terms survived.
  ASSERT_EQ(model.evaluate(std::vector<double>{1, 10, 100}, out), 1);
  EXPECT_DOUBLE_EQ(out[0], 104.0);
}

// Open, New and OK after "Do you want to save changes?" answered Yes go ahead only when the save
// wrote the model: a failed save (its folder is gone) or a cancelled save browser keeps the window
// with the edited model.
TEST_F(ModelEditorsTest, AFailedSaveStopsWhatWasToFollow) {
  const std::string other = root + "/other.imd";
  InternalModel otherModel;
  otherModel.setName("other");
  ASSERT_EQ(otherModel.addFactor("u"), 1);
  ASSERT_EQ(otherModel.addExpression(0, "v", "u*5", 1), 1);
  // The file Open would load if it went ahead; its name "other" shows whether it did.
  ASSERT_EQ(otherModel.writeFile(other), 1);
  enum class Save { Fails, BrowserCancelled, Writes };
  struct Case {
    const char* name;
    const char* command;  // a menu entry, or the OK button
    Save save;
  };
  const std::vector<Case> cases = {
      {"Open, save fails", "aOpen", Save::Fails},
      {"New, save fails", "aNew", Save::Fails},
      {"OK, save fails", "BOk", Save::Fails},
      {"Open, save browser cancelled", "aOpen", Save::BrowserCancelled},
      {"Open, saved", "aOpen", Save::Writes},
      {"New, saved", "aNew", Save::Writes},
      {"OK, saved", "BOk", Save::Writes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InternalModel start = smallModel();
    // Only the failing cases get a path under a missing folder; the others rely on the queued
    // browser answers below.
    start.setFileName(c.save == Save::Fails ? root + "/gone/small.imd" : std::string("nofile"));
    open(start);
    editor().show();
    typeOver(editor(), "TModelName", "edited");
    ScriptedDialogs answers;  // this case's boxes and browsers
    // Yes to "Do you want to save changes?".
    answers.answerBox(true);  // "Do you want to save changes?": Yes
    if (c.save == Save::BrowserCancelled) answers.answerFile(std::nullopt);
    if (c.save == Save::Writes) answers.answerFile(root + "/saved.imd");
    // Queued after any save answer, so a save browser takes its path first and Open's browser gets
    // this one.
    answers.answerFile(other);  // the file to open, should Open go ahead
    // Only a save that writes lets the command go ahead; a failure or a cancelled browser stops
    // it.
    const bool proceeds = c.save == Save::Writes;
    if (std::string(c.command) == "BOk") {
      clickButton(editor(), "BOk");
      EXPECT_EQ(editor().isVisible(), !proceeds);
    } else {
      // Menu entries are found as actions by their object names, aOpen and aNew.
      auto* action = editor().findChild<QAction*>(c.command);
      ASSERT_NE(action, nullptr);
      action->trigger();
      // Open loads "other", New gives "noname", and a stopped command keeps the typed "edited".
      const std::string name = proceeds ? (std::string(c.command) == "aOpen" ? "other" : "noname")
                                        : "edited";
      EXPECT_EQ(model.getName(), name);
      EXPECT_EQ(editor().label("TModelName"), name);
    }
    if (c.save == Save::Fails) {
      ASSERT_FALSE(answers.boxes.empty());
      // The failed write reports its own box, the last one shown.
      EXPECT_EQ(answers.boxes.back().message, "Error opening file");
    }
    if (!proceeds) {
      EXPECT_EQ(editor().unsaved, 1);
      // A stopped command keeps the edited model whole: still unsaved, with both expressions.
      EXPECT_EQ(model.getExpressionCount(), 2);
    }
    // Open asked for its file only when it went ahead.
    std::size_t openBrowsers = 0;
    // Save browsers are told apart from open browsers by their save flag.
    for (const FileBrowserRequest& browser : answers.fileBrowsers)
      openBrowsers += browser.save ? 0 : 1;
    EXPECT_EQ(openBrowsers, proceeds && std::string(c.command) == "aOpen" ? 1u : 0u);
    // Hidden so the next case starts with the window closed.
    editor().hide();
  }
}

}  // namespace
}  // namespace pyxtar
