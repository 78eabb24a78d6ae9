// The model selection window: what ok leaves in the model section for every choice, the enabling
// rules, help, the browsers, and the internal model commands (load, new, modify).

#include "gui/framework/gadgets.h"
#include "gui/main/gui_study_ui.h"
#include "gui/model/internal_model_editor.h"
#include "gui/model/model_selection.h"
#include "gui/model/model_windows.h"
#include "platform/remembered_dirs.h"
#include "study/internal_model.h"
#include "study/main_controller.h"
#include "study/model_link.h"
#include "tests/gui/model/model_test_support.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <sstream>

namespace pyxtar {
namespace {

namespace fs = std::filesystem;
using testing::ModalScript;

// Fixture: each test gets a scratch directory holding an executable shell script, a one-run model
// output file, a plain text file, and an internal model file named "twice" with factors x1, x2 and
// the output y = 2*x1+x2; prep offers the three sample factors x1, x2 and x3, and dialogs records
// the boxes, browsers and help calls the windows ask for.
class ModelSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    ASSERT_TRUE(dir.isValid());
    root = dir.path();
    program = root + "/model.sh";
    // The "#!" line together with owner_all permissions makes this a program the system can start,
    // which the "program run" case needs for ok to accept it.
    testing::writeText(program, "#!/bin/sh\nexit 0\n");
    fs::permissions(program, fs::perms::owner_all);
    dataFile = root + "/out.dat";
    // One output named y, no times, one run whose value is 1.5: a file that ok accepts when it is
    // only read.
    testing::writeText(dataFile, "1\ny\ntime = no\n1\n1.5\n");
    plainFile = root + "/notes.txt";
    // Its permissions are never set here, so the "program that cannot run" case is refused with
    // "No executable file".
    testing::writeText(plainFile, "not a program\n");
    InternalModel model;
    model.setName("twice");
    ASSERT_EQ(model.addFactor("x1"), 1);
    ASSERT_EQ(model.addFactor("x2"), 1);
    // addExpression and addFactor report success with 1; an ASSERT here stops the test before the
    // .imd file is written from a model that was not built.
    ASSERT_EQ(model.addExpression(0, "y", "2*x1+x2", 1), 1);
    imdFile = root + "/twice.imd";
    // Written to disk so the load and modify tests read a real file;
    // ModelFileNamesTheFileOnlyWhileItHoldsTheModel rewrites it before each of its cases because
    // one case saves over it.
    ASSERT_EQ(model.writeFile(imdFile), 1);
  }

  // Builds a link whose internal model has the single factor x1; with outputs > 0 it also gets y =
  // x1*3, and with 0 it has no output, which ok refuses as "Empty model". The file name is only
  // recorded on the model and need not exist.
  static ModelLink internalLink(const std::string& fileName, int outputs) {
    auto model = std::make_unique<InternalModel>();
    model->addFactor("x1");
    if (outputs > 0) model->addExpression(0, "y", "x1*3", 1);
    model->setFileName(fileName);
    ModelLink link;
    // The link takes ownership of the model through the move; the unique_ptr is empty afterwards.
    link.setInternalModel(std::move(model));
    return link;
  }

  testing::ScratchDirectory dir;
  std::string root, program, dataFile, plainFile, imdFile;
  // Three factors, which "New model..." is expected to offer as the editor's factor menu.
  PrepConfiguration prep = testing::sampleFactors({"x1", "x2", "x3"});
  // Records each box, file browser and help request; answers are queued beforehand with answerFile
  // and answerBox.
  ScriptedDialogs dialogs;
};

// 0 selects the external choice and any other value the internal one, the same numbering the
// Selector SeSwitchModel reports in the opening test.
void choose(ExternalPanel& panel, int choice) {
  panel.gadget<QRadioButton>(choice == 0 ? "RExternal" : "RInternal")->click();
}

// Each case sets the choice, both toggles and both fields, then runs OK's callback: either exactly
// one box with the expected title and the link left as it was, or no box, result 1, and the link
// holding kind, workbook mode and fields as the case expects.
TEST_F(ModelSelectionTest, OkStoresWhatTheChoiceNeedsOrRefusesWithItsBox) {
  struct Case {
    const char* name;
    bool external, run, excel;
    std::string executable, output;
    // -1 gives a default ModelLink, whose kind the refused cases show to be OutputFile.
    int internalOutputs;       // -1: the link holds no internal model
    std::string boxTitle;      // "" : ok succeeds
    // On a refusal this is the kind the link already had, checked to prove nothing changed.
    ModelKind kind;
    // The expected getExcelMode after an accepted ok; it is not compared for refused cases.
    int excelFlag;
  };
  // Never created: a workbook that is run is accepted without it, while a workbook that is only
  // read and missing is refused as "Wrong output file".
  const std::string missingBook = root + "/absent.xlsx";
  const std::vector<Case> cases = {
      {"internal without a model", false, true, false, "", "", -1, "Error: No model loaded",
       ModelKind::OutputFile, 0},
      {"internal without outputs", false, true, false, "", "", 0, "Error: Empty model",
       ModelKind::Internal, 0},
      {"internal", false, true, false, "", "", 1, "", ModelKind::Internal, 0},
      {"program run", true, true, false, program, root + "/new.out", -1, "", ModelKind::External, 0},
      {"program that cannot run", true, true, false, plainFile, dataFile, -1,
       "Error: No executable file", ModelKind::OutputFile, 0},
      {"directory as program", true, true, false, root, dataFile, -1, "Error: No executable file",
       ModelKind::OutputFile, 0},
      {"program missing", true, true, false, "", dataFile, -1, "Error: Empty field",
       ModelKind::OutputFile, 0},
      {"workbook run, nothing opened", true, true, true, "Excel Application", missingBook, -1, "",
       ModelKind::External, 1},
      {"output file read, no program", true, false, false, "", dataFile, -1, "",
       ModelKind::OutputFile, 0},
      {"output file missing", true, false, false, "", root + "/none.dat", -1,
       "Error: Wrong output file", ModelKind::OutputFile, 0},
      {"output file empty", true, false, false, program, "", -1, "Error: Empty field",
       ModelKind::OutputFile, 0},
      {"workbook read", true, false, true, "Excel Application", dataFile, -1, "",
       ModelKind::OutputFile, 1},
      {"workbook to read missing", true, false, true, "Excel Application", missingBook, -1,
       "Error: Wrong output file", ModelKind::OutputFile, 0},
  };
  for (const Case& c : cases) {
    // Internal cases start from a held model so that "internal without outputs" and "internal"
    // differ only in its expression count.
    ModelLink link = c.internalOutputs < 0 ? ModelLink() : internalLink("nofile", c.internalOutputs);
    // Placeholder external fields that the internal cases check are left untouched after ok.
    if (c.internalOutputs >= 0) link.setExcelFiles("keep.exe", "keep.out", 0);
    // The checks below read link after ok, so the controller writes the accepted choice into this
    // link itself.
    ModelSelectionController controller(prep, link, nullptr);
    ExternalPanel& panel = controller.panel();
    choose(panel, c.external ? 0 : 1);
    panel.gadget<QCheckBox>("TModelExe")->setChecked(c.run);
    panel.gadget<QCheckBox>("TExcel")->setChecked(c.excel);
    panel.gadget<QLineEdit>("CModel")->setText(QString::fromStdString(c.executable));
    panel.gadget<QLineEdit>("TOutput")->setText(QString::fromStdString(c.output));
    // Cleared per case so the box count and boxes[0] describe only this case's ok.
    dialogs.boxes.clear();
    panel.runCallback("ok");
    if (!c.boxTitle.empty()) {
      ASSERT_EQ(dialogs.boxes.size(), 1u) << c.name;
      EXPECT_EQ(dialogs.boxes[0].title, c.boxTitle) << c.name;
      // Result 0: the window was not accepted.
      EXPECT_EQ(panel.result(), 0) << c.name;
      EXPECT_EQ(link.getKind(), c.kind) << c.name;  // as it was
      continue;
    }
    EXPECT_TRUE(dialogs.boxes.empty()) << c.name;
    EXPECT_EQ(panel.result(), 1) << c.name;
    EXPECT_EQ(link.getKind(), c.kind) << c.name;
    EXPECT_EQ(link.getExcelMode(), c.excelFlag) << c.name;
    // The external fields are stored exactly as typed, including the keyword "Excel Application"
    // of the workbook cases.
    if (c.external) {
      EXPECT_EQ(link.getExecutable(), c.executable) << c.name;
      EXPECT_EQ(link.getOutputFile(), c.output) << c.name;
    } else {
      EXPECT_EQ(link.getExecutable(), "keep.exe") << c.name;
      EXPECT_EQ(link.getOutputFile(), "keep.out") << c.name;
    }
  }
  // The box texts of the refusals.
  ModelLink link;
  // A default link opens on the external choice; with the output field emptied, ok gives one Error
  // box whose message is checked.
  ModelSelectionController controller(prep, link, nullptr);
  dialogs.boxes.clear();
  controller.panel().gadget<QLineEdit>("TOutput")->setText("");
  controller.panel().runCallback("ok");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "   Empty fields not admitted");
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Error);
}

TEST_F(ModelSelectionTest, OpeningFollowsTheKindOfTheModelSection) {
  struct Case {
    const char* name;
    // A factory rather than a value so the "kind 1" case can capture this and use program and
    // dataFile.
    std::function<ModelLink()> link;
    const char* sensitive;    // gadgets expected sensitive
    const char* insensitive;  // gadgets expected insensitive
    int choice;
  };
  const std::vector<Case> cases = {
      {"kind 2 (a fresh study)", [] { return ModelLink(); }, "TOutput BOutputFile TExcel FExtModel",
       "CModel TModelName BModel TIntModelFile BCreateNewIntModel BInternalModel "
       "BModifyInternalModel",
       0},
      {"kind 1",
       [this] {
         ModelLink link;
         link.setExcelFiles(program, dataFile, 0);
         link.setKind(ModelKind::External);
         return link;
       },
       "CModel TModelName BModel TOutput BOutputFile TExcel", "FIntModel BInternalModel", 0},
      {"kind 0 with a file name", [] { return internalLink("/tmp/m.imd", 1); },
       "FIntModel TIntModelFile TExistConf BCreateNewIntModel BInternalModel BModifyInternalModel",
       "CModel TModelExe TOutput BOutputFile BModel TExcel FExtModel", 1},
  };
  for (const Case& c : cases) {
    ModelLink link = c.link();
    ModelSelectionController controller(prep, link, nullptr);
    ExternalPanel& panel = controller.panel();
    // 0 is the external choice and 1 the internal one.
    EXPECT_EQ(panel.gadget<Selector>("SeSwitchModel")->whichSelected(), c.choice) << c.name;
    // Each string holds gadget names separated by blanks; operator>> reads one name per loop.
    std::istringstream on(c.sensitive), off(c.insensitive);
    for (std::string name; on >> name;) EXPECT_TRUE(panel.isSensitive(name)) << c.name << " " << name;
    for (std::string name; off >> name;) EXPECT_FALSE(panel.isSensitive(name)) << c.name << " " << name;
  }
  ModelLink kind0 = internalLink("/tmp/m.imd", 1);
  ModelSelectionController controller(prep, kind0, nullptr);
  // For an internal model, the file field shows the model's file name and the workbook toggle's
  // label is empty.
  EXPECT_EQ(controller.panel().label("TIntModelFile"), "/tmp/m.imd");
  EXPECT_EQ(controller.panel().label("TExcel"), "");
}

TEST_F(ModelSelectionTest, TogglesFieldsAndHelpFollowTheChoice) {
  ModelLink link;
  ModelSelectionController controller(prep, link, nullptr);
  ExternalPanel& panel = controller.panel();
  auto* run = panel.gadget<QCheckBox>("TModelExe");
  auto* excel = panel.gadget<QCheckBox>("TExcel");
  auto* executable = panel.gadget<QLineEdit>("CModel");

  // A fresh link starts with the run toggle off, so this click ticks it and enables the program
  // field and its browser.
  run->click();  // on
  EXPECT_TRUE(panel.isSensitive("CModel") && panel.isSensitive("BModel"));
  executable->setText("/bin/typed");
  excel->click();  // on
  // Ticking the workbook toggle replaces whatever was typed with the name of the program that runs
  // the workbook and disables the program browser.
  EXPECT_EQ(executable->text(), "LibreOffice Calc");
  EXPECT_FALSE(panel.isSensitive("BModel"));
  run->click();  // off
  EXPECT_FALSE(panel.isSensitive("CModel") || panel.isSensitive("TModelName"));
  run->click();  // on again: no browsing for a program while the workbook is chosen
  EXPECT_TRUE(panel.isSensitive("CModel"));
  EXPECT_FALSE(panel.isSensitive("BModel"));
  // Unticking the workbook clears the field instead of bringing back "/bin/typed".
  excel->click();  // off: the typed path is gone too
  EXPECT_EQ(executable->text(), "");
  EXPECT_TRUE(panel.isSensitive("BModel"));

  // The modify button follows the typed file name; without a held model it only says so.
  choose(panel, 1);
  // The modify button stays greyed while the model file field is empty; typing a name enables it
  // even though no model is held.
  EXPECT_FALSE(panel.isSensitive("BModifyInternalModel"));
  QTest::keyClicks(panel.gadget<QLineEdit>("TIntModelFile"), "typed.imd");
  EXPECT_TRUE(panel.isSensitive("BModifyInternalModel"));
  // A script with no handlers: any window that opens is recorded in titles, which must stay empty.
  ModalScript script;  // no window may open
  panel.runCallback("modIntModel");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "   No internal model loaded");
  EXPECT_EQ(dialogs.boxes[0].title, "Error: No model loaded");
  EXPECT_TRUE(script.titles.empty());
  EXPECT_EQ(link.getInternalModel(), nullptr);

  // Help asks for context 17 while the internal choice is shown and 16 for the external one, in
  // that order.
  panel.help();
  choose(panel, 0);
  panel.help();
  ASSERT_EQ(dialogs.helpCalls.size(), 2u);
  EXPECT_EQ(dialogs.helpCalls[0].context, 17);
  EXPECT_EQ(dialogs.helpCalls[1].context, 16);
}

// The executable field of the workbook kind names the program that runs the workbook; the model
// section, and so the project file, keeps the workbook kind's keyword.
TEST_F(ModelSelectionTest, TheWorkbookKindNamesTheProgramThatRunsIt) {
  // Never created: a workbook that is run is accepted without existing.
  const std::string book = root + "/book.ods";
  ModelLink link;
  {
    ModelSelectionController controller(prep, link, nullptr);
    ExternalPanel& panel = controller.panel();
    choose(panel, 0);
    // Clicks instead of setChecked so that the toggles' handlers run, ticking each box only if it
    // is not ticked already.
    for (const char* toggle : {"TModelExe", "TExcel"}) {
      auto* box = panel.gadget<QCheckBox>(toggle);
      if (!box->isChecked()) box->click();
      ASSERT_TRUE(box->isChecked()) << toggle;
    }
    // The field shows the program's name, while the link stores the keyword, as the checks after
    // ok show.
    EXPECT_EQ(panel.label("CModel"), "LibreOffice Calc");
    QTest::keyClicks(panel.gadget<QLineEdit>("TOutput"), QString::fromStdString(book));
    QTest::mouseClick(panel.gadget<QAbstractButton>("BOk"), Qt::LeftButton);
    EXPECT_EQ(panel.result(), 1);
  }
  EXPECT_EQ(link.getKind(), ModelKind::External);
  EXPECT_EQ(link.getExcelMode(), 1);
  EXPECT_EQ(link.getExecutable(), "Excel Application");
  // The serialized model section carries the keyword and not the program name, so a saved project
  // keeps the workbook kind.
  std::ostringstream section;
  link.write(section);
  EXPECT_NE(section.str().find("Excel Application"), std::string::npos) << section.str();
  EXPECT_EQ(section.str().find("LibreOffice"), std::string::npos) << section.str();
  // Opened again: the program's name again, and OK unchanged keeps the keyword.
  ModelSelectionController again(prep, link, nullptr);
  EXPECT_EQ(again.panel().label("CModel"), "LibreOffice Calc");
  QTest::mouseClick(again.panel().gadget<QAbstractButton>("BOk"), Qt::LeftButton);
  EXPECT_EQ(again.panel().result(), 1);
  EXPECT_EQ(link.getExecutable(), "Excel Application");
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ModelSelectionTest, BrowsersStartInTheirDirectoriesAndFillTheirFields) {
  // The remembered output directory becomes the start directory of the output browser.
  ASSERT_TRUE(setModelOutputDirectory(root));
  ModelLink link;
  ModelSelectionController controller(prep, link, nullptr);
  ExternalPanel& panel = controller.panel();
  panel.gadget<QCheckBox>("TModelExe")->setChecked(true);
  panel.gadget<QCheckBox>("TExcel")->setChecked(true);
  // Queued answer: the next file browser returns this path.
  dialogs.answerFile(root + "/book.ods");
  panel.runCallback("outputSelect");
  ASSERT_EQ(dialogs.fileBrowsers.size(), 1u);
  const FileBrowserRequest& output = dialogs.fileBrowsers[0];
  EXPECT_EQ(output.title, "Select output model file");
  // With the program run on the workbook ticked, the output browser is a save browser filtered for
  // workbooks with *.* as the second filter.
  EXPECT_TRUE(output.save);
  EXPECT_EQ(output.startDirectory, root);
  ASSERT_EQ(output.filters.size(), 2u);
  EXPECT_EQ(output.filters[0].pattern, "*.xlsx *.ods");
  EXPECT_EQ(output.filters[1].pattern, "*.*");
  EXPECT_EQ(panel.label("TOutput"), root + "/book.ods");

  panel.gadget<QCheckBox>("TModelExe")->setChecked(false);
  panel.gadget<QCheckBox>("TExcel")->setChecked(false);
  // std::nullopt answers as a cancelled browser; with both toggles off the browser is an open
  // browser with one filter, and the field keeps its earlier value.
  dialogs.answerFile(std::nullopt);
  panel.runCallback("outputSelect");
  EXPECT_FALSE(dialogs.fileBrowsers[1].save);
  EXPECT_EQ(dialogs.fileBrowsers[1].filters.size(), 1u);
  EXPECT_EQ(panel.label("TOutput"), root + "/book.ods");  // cancelled: unchanged

  dialogs.answerFile(program);
  panel.runCallback("modelSelect");
  EXPECT_EQ(dialogs.fileBrowsers[2].title, "Select model to execute");
  EXPECT_EQ(panel.label("CModel"), program);
  // Choosing a program remembers its directory as the model directory.
  EXPECT_EQ(modelDirectory(), root);
}

TEST_F(ModelSelectionTest, LoadingAnInternalModelAndItsFailure) {
  const std::string damaged = root + "/damaged.imd";
  // A model file whose second line is not a number, so reading it fails.
  testing::writeText(damaged, "name\nnot a number\n");
  ModelLink link = internalLink("old.imd", 1);
  ModelSelectionController controller(prep, link, nullptr);
  ExternalPanel& panel = controller.panel();
  panel.show();
  choose(panel, 1);
  // While the error box is up, cancel and the close box do nothing.
  bool stayedOpen = false;
  // Runs while the error box is up: dialogOpen is 1 then, and neither cancel nor the close box
  // closes the window.
  dialogs.onBox = [&](const BoxRequest&) {
    EXPECT_EQ(panel.dialogOpen, 1);
    panel.runCallback("cancel");
    panel.close();
    stayedOpen = panel.isVisible();
  };
  dialogs.answerFile(damaged);
  panel.runCallback("loadIntModel");
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "Error reading the internal model file");
  EXPECT_EQ(dialogs.boxes[0].title, "Error opening file");
  EXPECT_EQ(dialogs.boxes[0].placement, Placement::Mouse);
  EXPECT_EQ(dialogs.fileBrowsers[0].title, "Select the internal model to load");
  EXPECT_EQ(dialogs.fileBrowsers[0].filters[0].description, "*.imd (internal model)");
  // A failed read keeps the held model and its file name.
  EXPECT_EQ(link.getInternalModel()->getFileName(), "old.imd");
  EXPECT_EQ(modelDirectory(), "");  // a failed read remembers nothing
  dialogs.onBox = nullptr;

  dialogs.answerFile(imdFile);
  panel.runCallback("loadIntModel");
  EXPECT_EQ(panel.dialogOpen, 0);
  ASSERT_NE(link.getInternalModel(), nullptr);
  EXPECT_EQ(link.getInternalModel()->getName(), "twice");
  // The model belongs to the file it was read from.
  EXPECT_EQ(link.getInternalModel()->getFileName(), imdFile);
  EXPECT_EQ(link.getKind(), ModelKind::Internal);
  EXPECT_EQ(panel.label("TIntModelFile"), imdFile);
  EXPECT_TRUE(panel.isSensitive("BModifyInternalModel"));
  EXPECT_EQ(modelDirectory(), root);
  // Cancel closes the window with result 0.
  panel.runCallback("cancel");
  EXPECT_FALSE(panel.isVisible());
  EXPECT_EQ(panel.result(), 0);
}

TEST_F(ModelSelectionTest, NewModelStartsFromTheSampleFactorsAndIsKeptOnlyAfterOk) {
  ModelLink link;
  ModelSelectionController controller(prep, link, nullptr);
  ExternalPanel& panel = controller.panel();
  choose(panel, 1);
  std::vector<std::string> factors;
  {
    ModalScript script;
    script.on("Internal Model editor", [&](Panel& editor) {
      auto* menu = editor.gadget<QComboBox>("OInFactors");
      for (int i = 0; i < menu->count(); ++i) factors.push_back(menu->itemText(i).toStdString());
      // Leaving an unedited editor with exit asks nothing and keeps no model.
      editor.runCallback("exit");  // not edited: no question
    });
    panel.runCallback("NewIntModel");
  }
  EXPECT_EQ(factors, (std::vector<std::string>{"x1", "x2", "x3"}));
  EXPECT_EQ(link.getInternalModel(), nullptr);  // exit: nothing kept
  EXPECT_EQ(panel.label("TIntModelFile"), "");

  {
    ModalScript script;
    script.on("Internal Model editor", [&](Panel& editor) {
      // The editor is an IntModelPanel; the nested handler fills and adds the expression in the
      // Expression Editor that addExpression opens.
      auto& controllerPanel = dynamic_cast<IntModelPanel&>(editor);
      script.on("Expression Editor", [](Panel& expression) {
        expression.gadget<QLineEdit>("TExprName")->setText("y");
        expression.gadget<QLineEdit>("TExpr")->setText("x1+x2*x3");
        expression.runCallback("add");
      });
      controllerPanel.runCallback("addExpression");
      editor.gadget<QLineEdit>("TModelName")->setText("sum");
      // Queued answer to the question ok asks about saving the new model to a file.
      dialogs.answerBox(false);  // do not save to a file
      editor.runCallback("ok");
    });
    panel.runCallback("NewIntModel");
    EXPECT_TRUE(script.allUsed());
  }
  ASSERT_NE(link.getInternalModel(), nullptr);
  EXPECT_EQ(link.getInternalModel()->getName(), "sum");
  EXPECT_EQ(link.getInternalModel()->getExpressionCount(), 1);
  // A model that was not saved to a file is shown as "Internal Model loaded".
  EXPECT_EQ(panel.label("TIntModelFile"), "Internal Model loaded");
  EXPECT_TRUE(panel.isSensitive("BModifyInternalModel"));

  // A second new model asks first; "no" keeps the held one and opens nothing.
  dialogs.boxes.clear();
  // Answers "no" to the discard question, so the held model stays and no editor opens.
  dialogs.answerBox(false);
  {
    ModalScript script;
    panel.runCallback("NewIntModel");
    EXPECT_TRUE(script.titles.empty());
  }
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "An internal model is already loaded.\n Do you wish to discard it?");
  EXPECT_EQ(dialogs.boxes[0].applyLabel, "^Proceed");

  // Modify works on a copy: leaving the editor with exit keeps the held model as it was.
  const InternalModel* held = link.getInternalModel();
  {
    ModalScript script;
    script.on("Internal Model editor", [&](Panel& editor) {
      // Typing marks the model as changed, so exit asks whether to lose the changes; answering
      // true leaves without them.
      QTest::keyClicks(editor.gadget<QLineEdit>("TModelName"), "2");  // fires textModified
      dialogs.answerBox(true);  // lose the changes
      editor.runCallback("exit");
    });
    panel.runCallback("modIntModel");
  }
  EXPECT_EQ(link.getInternalModel(), held);
  EXPECT_EQ(link.getInternalModel()->getName(), "sum");
}

// "New model..." starts from the sample's factors: those whose names an internal model cannot take
// are named in a warning before the editor opens, instead of leaving the model one input short
// without a word.
TEST_F(ModelSelectionTest, NewModelNamesTheSampleFactorsItCannotTake) {
  // The second and fourth names are non-ASCII byte strings that the internal model refuses as
  // factor names, as the expected warning lists.
  const PrepConfiguration accented =
      testing::sampleFactors({"x1", "\xc3\xbc" "ber", "x3", "\xce\xb1"});
  ModelLink link;
  ModelSelectionController controller(accented, link, nullptr);
  ExternalPanel& panel = controller.panel();
  panel.show();
  testing::clickButton(panel, "RInternal");
  std::vector<std::string> inputs;
  // Read inside the editor handler, so a count of 1 proves the warning was shown before the editor
  // opened.
  std::size_t boxesBeforeTheEditor = 0;
  {
    ModalScript script;
    script.on("Internal Model editor", [&](Panel& editor) {
      boxesBeforeTheEditor = dialogs.boxes.size();
      auto* menu = editor.gadget<QComboBox>("OInFactors");
      for (int i = 0; i < menu->count(); ++i) inputs.push_back(menu->itemText(i).toStdString());
      testing::clickButton(editor, "BExit");
    });
    testing::clickButton(panel, "BCreateNewIntModel");
    EXPECT_TRUE(script.allUsed());
  }
  // The sample's own factor keeps its name: only the new model leaves it out.
  ASSERT_EQ(accented.getFactors().getFactor(1)->getName(), "\xc3\xbc" "ber");
  EXPECT_EQ(inputs, (std::vector<std::string>{"x1", "x3"}));
  ASSERT_EQ(boxesBeforeTheEditor, 1u);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Warning);
  EXPECT_EQ(dialogs.boxes[0].message,
            "These sample factors are not inputs of the new model: the internal model cannot take "
            "their names.\n   \xc3\xbc" "ber   (Incorrect factor name)\n   \xce\xb1   "
            "(Incorrect factor name)\nRename them in the pre-processor, or give the model inputs "
            "of other names in its factor list.");

  // Names it can take give no warning.
  dialogs.boxes.clear();
  // The same, still empty link with the three plain factors: no warning at all.
  ModelSelectionController plain(prep, link, nullptr);
  ModalScript script;
  script.on("Internal Model editor", [&](Panel& editor) { editor.runCallback("exit"); });
  plain.panel().runCallback("NewIntModel");
  EXPECT_TRUE(dialogs.boxes.empty());
}

// "Model file" names the model's file only while the file holds the model as the editor left it:
// after an edit that was not saved it says that a model without a file is loaded, also when the
// window is opened again on the installed model.
TEST_F(ModelSelectionTest, ModelFileNamesTheFileOnlyWhileItHoldsTheModel) {
  struct Case {
    const char* name;
    bool edit, save;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"not edited", false, false, imdFile},
      {"edited, not saved", true, false, "Internal Model loaded"},
      {"edited and saved", true, true, imdFile},
  };
  const std::string original = testing::readText(imdFile);
  for (const Case& c : cases) {
    // Restored each case because "edited and saved" writes the changed model over the file.
    testing::writeText(imdFile, original);
    ModelLink link;
    {
      ModelSelectionController controller(prep, link, nullptr);
      ExternalPanel& panel = controller.panel();
      panel.gadget<QAbstractButton>("RInternal")->click();
      dialogs.answerFile(imdFile);
      panel.gadget<QAbstractButton>("BInternalModel")->click();
      ASSERT_EQ(panel.label("TIntModelFile"), imdFile) << c.name;
      ModalScript script;
      script.on("Internal Model editor", [&](Panel& editor) {
        if (c.edit) {
          script.on("Expression Editor", [](Panel& expression) {
            expression.gadget<QLineEdit>("TExprName")->setText("z");
            expression.gadget<QLineEdit>("TExpr")->setText("x1*x2");
            expression.gadget<QAbstractButton>("BAdd")->click();
          });
          editor.gadget<QAbstractButton>("BAddExpression")->click();
          // Queued before OK, which after an edit asks whether to save the changes.
          dialogs.answerBox(c.save);  // "Do you want to save changes?"
        }
        editor.gadget<QAbstractButton>("BOk")->click();
      });
      panel.gadget<QAbstractButton>("BModifyInternalModel")->click();
      EXPECT_TRUE(script.allUsed()) << c.name;
      ASSERT_NE(link.getInternalModel(), nullptr) << c.name;
      // After an edit the model holds the original y and the added z, two expressions.
      EXPECT_EQ(link.getInternalModel()->getExpressionCount(), c.edit ? 2 : 1) << c.name;
      EXPECT_EQ(panel.label("TIntModelFile"), c.shown) << c.name;
      panel.gadget<QAbstractButton>("BOk")->click();
      ASSERT_EQ(panel.result(), 1) << c.name;
    }
    // A new window on the installed link shows the same label, so whether the file holds the model
    // is kept in the link and not only in the window.
    ModelSelectionController again(prep, link, nullptr);
    EXPECT_EQ(again.panel().label("TIntModelFile"), c.shown) << c.name;
    EXPECT_TRUE(again.panel().isSensitive("BModifyInternalModel")) << c.name;
  }
}

TEST_F(ModelSelectionTest, TheStudysModelChangesOnlyOnOk) {
  installModelWindows();
  // A study controller over the scratch directory whose model section starts as an external
  // program run.
  GuiStudyUi ui(nullptr);
  MainController controller(ui, root);
  ModelLink original;
  original.setExcelFiles(program, dataFile, 0);
  original.setKind(ModelKind::External);
  controller.getConfiguration().setModel(original);
  controller.getConfiguration().setPrep(prep);

  ModalScript script;
  script.on("Model Selection", [&](Panel& window) {
    auto& panel = dynamic_cast<ExternalPanel&>(window);
    choose(panel, 1);
    dialogs.answerFile(imdFile);
    panel.runCallback("loadIntModel");
    panel.runCallback("cancel");
  });
  // selectModel opens Model Selection; the script loads an internal model and cancels, so it
  // returns 0 and the study keeps its external model, not marked unsaved.
  EXPECT_EQ(controller.selectModel(), 0);
  EXPECT_EQ(controller.getConfiguration().getModel().getKind(), ModelKind::External);
  EXPECT_EQ(controller.getConfiguration().getModel().getInternalModel(), nullptr);
  EXPECT_EQ(controller.isUnsaved(), 0);

  script.on("Model Selection", [&](Panel& window) {
    auto& panel = dynamic_cast<ExternalPanel&>(window);
    choose(panel, 1);
    dialogs.answerFile(imdFile);
    panel.runCallback("loadIntModel");
    // The close box cancels like the cancel button: the loaded model is dropped.
    window.close();  // the close box cancels too
  });
  EXPECT_EQ(controller.selectModel(), 0);
  EXPECT_EQ(controller.getConfiguration().getModel().getInternalModel(), nullptr);

  script.on("Model Selection", [&](Panel& window) {
    auto& panel = dynamic_cast<ExternalPanel&>(window);
    choose(panel, 1);
    dialogs.answerFile(imdFile);
    panel.runCallback("loadIntModel");
    panel.runCallback("ok");
  });
  EXPECT_EQ(controller.selectModel(), 1);
  EXPECT_EQ(controller.getConfiguration().getModel().getKind(), ModelKind::Internal);
  ASSERT_NE(controller.getConfiguration().getModel().getInternalModel(), nullptr);
  // Only OK installs the internal model and marks the study unsaved.
  EXPECT_EQ(controller.isUnsaved(), 1);
  EXPECT_TRUE(script.allUsed());
}

}  // namespace
}  // namespace pyxtar
