// What a user's edits keep: every edit the user can make in Configure... and in Model Selection,
// through the real windows, on a project holding a sample and model results (the Linear demo saved
// as a project and opened again). An edit that changes nothing the sample values or the model
// results are computed from keeps both analysable and saved; one that does leaves them in the study
// but neither analyses nor saves them without saying so first. A run that fails or is stopped
// keeps the results it did not replace.

#include "prep/factor.h"
#include "prep/factor_list.h"
#include "study/internal_model.h"
#include "tests/gui/program/program_support.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace pyxtar {
namespace {

using namespace program_testing;

constexpr int kRows = 500;  // the Linear demo's sample and runs

// Text typed into a field as the user types it: the old text selected and typed over.
void typeOver(Panel& panel, const char* field, const std::string& text) {
  auto* gadget = panel.gadget<QLineEdit>(field);
  ASSERT_NE(gadget, nullptr) << panel.panelClass() << " has no field " << field;
  gadget->setFocus();
  gadget->selectAll();
  QTest::keyClicks(gadget, QString::fromStdString(text));
}

// A click on a cell of a table.
void clickCell(Panel& panel, const char* table, int row) {
  auto* matrix = panel.gadget<Matrix>(table);
  ASSERT_NE(matrix, nullptr) << panel.panelClass() << " has no table " << table;
  ASSERT_LT(row, matrix->rows());
  const QRect cell = matrix->visualItemRect(matrix->item(row, 0));
  QTest::mouseClick(matrix->viewport(), Qt::LeftButton, {}, cell.center());
}

// A click on an entry of a list.
void clickListEntry(Panel& panel, const char* list, const char* entry) {
  auto* gadget = panel.gadget<QListWidget>(list);
  ASSERT_NE(gadget, nullptr) << panel.panelClass() << " has no list " << list;
  const auto found = gadget->findItems(entry, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << entry;
  gadget->scrollToItem(found.front());
  QTest::mouseClick(gadget->viewport(), Qt::LeftButton, {},
                    gadget->visualItemRect(found.front()).center());
}

const std::string kLeftOut = "Save the project without them?";
const std::string kOtherResults =
    "The model results were computed from another sample or model: run the model again";
const std::string kSampleExists = "One sample set already exists";

// Presses Stop in the progress window `window` as soon as it shows, while it lives.
class StopPresser {
 public:
  explicit StopPresser(const char* window) {
    QObject::connect(&timer_, &QTimer::timeout, [this, window] {
      for (QWidget* shown : QApplication::topLevelWidgets())
        if (shown->objectName() == window && shown->isVisible())
          if (auto* stop = shown->findChild<QPushButton*>("BStop")) {
            stop->click();
            pressed = true;
          }
    });
    timer_.start(0);
  }
  bool pressed = false;

 private:
  QTimer timer_;
};

class KeptWorkTest : public ProgramTest {
 protected:
  // Demo > Linear (its sample and results), saved as linear.psc with the model program a copy of
  // the test's own (models/Linear: main/bin is the build's); open() starts the program anew and
  // opens it, in the Monte Carlo layout.
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    project = path("linear.psc");
    program = path("models/Linear");
    script.on("Help - Linear", [](Panel& help) { help.hide(); });
    auto* demo = panel->findChild<QAction*>("ALinear");
    ASSERT_NE(demo, nullptr);
    demo->trigger();
    ASSERT_EQ(configuration().getModel().getRunCount(), kRows);
    save(project);
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
    fs::create_directory(path("models"));
    fs::copy_file(path("bin/Linear"), program);
    std::string text = readText(project);
    const std::string demoProgram = path("bin/Linear") + "\n";
    const std::size_t at = text.find(demoProgram);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, demoProgram.size(), program + "\n");
    std::ofstream(project, std::ios::binary | std::ios::trunc) << text;
  }

  void save(const std::string& file) {
    dialogs.answerFile(file);
    panel->menuEntry("MnMenu", 0, 1)->trigger();  // File > Save
  }
  void open(const std::string& file) {
    restart();
    dialogs.boxes.clear();
    dialogs.answerFile(file);
    panel->menuEntry("MnMenu", 0, 0)->trigger();  // File > Open
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
    ASSERT_EQ(configuration().getPrep().getSamples().getLineCount(), kRows);
    ASSERT_EQ(configuration().getModel().getRunCount(), kRows);
    ASSERT_TRUE(panel->isSensitive("BAnalyse"));
    press(*panel, "BMonteCarlo");
  }

  // Configure... with `work` done in the pre-processor main window (which `work` closes).
  void configure(const std::function<void(Panel&)>& work) {
    script.on("PPrepMain", work);
    press(*panel, "BConfigure");
    ASSERT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
  }
  // In the pre-processor: Modify..., factor x1 chosen with a click, Modify..., `edit` in its
  // editor (Uniform), OK; then OK (or Cancel) in the factors window.
  void modifyFirstFactor(Panel& prep, const std::function<void(Panel&)>& edit, bool confirm = true) {
    script.on("PInputFactors", [this, edit, confirm](Panel& factors) {
      clickCell(factors, "MaFactors", 0);
      script.on("PDistUnif", [edit](Panel& editor) {
        edit(editor);
        press(editor, "BOk");
      });
      press(factors, "BModify");
      press(factors, confirm ? "BOk" : "BCancel");
    });
    press(prep, "BModify");
  }
  // The Latin Hypercube chosen in the list, its dialog opened and confirmed (or cancelled) as it
  // shows.
  void chooseLatin(Panel& prep, bool confirm = true) {
    clickListEntry(prep, "SlMethods", "Latin Hypercube");
    script.on("PLatin", [confirm](Panel& dialog) { press(dialog, confirm ? "BOk" : "BCancel"); });
    press(prep, "BSpecify");
  }
  void selectModel(const std::function<void(Panel&)>& work) {
    script.on("Model Selection", work);
    press(*panel, "BSelectInput");
    ASSERT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
  }

  // What a save and a new open of the saved project hold: sample rows and runs.
  struct Saved {
    int rows, runs;
    bool analysable;
  };
  Saved saveAndOpen(bool asks) {
    const std::string edited = path("edited.psc");
    fs::remove(edited);
    dialogs.boxes.clear();
    if (asks) dialogs.answerBox(true);
    save(edited);
    if (asks) {
      EXPECT_EQ(dialogs.boxes.size(), 1u);
      if (!dialogs.boxes.empty()) {
        EXPECT_NE(dialogs.boxes[0].message.find(kLeftOut), std::string::npos)
            << dialogs.boxes[0].message;
      }
    } else {
      EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
    }
    restart();
    dialogs.boxes.clear();
    dialogs.answerFile(edited);
    panel->menuEntry("MnMenu", 0, 0)->trigger();  // File > Open
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
    return {configuration().getPrep().getSamples().getLineCount(),
            configuration().getModel().getRunCount(), panel->isSensitive("BAnalyse")};
  }

  std::string project;
  std::string program;
};

// The table of edits: each through the real windows, then what the study keeps, what Analyse
// does, and what a saved project holds when it is opened again.
TEST_F(KeptWorkTest, EveryEditKeepsWhatItDoesNotChange) {
  const std::string otherModel = path("models/Linear2");
  fs::copy_file(program, otherModel);
  struct Edit {
    const char* name;
    std::function<void()> edit;
    bool sampleBelongs, resultsBelong;
  };
  const Edit edits[] = {
      {"Configure..., OK with nothing changed",
       [&] { configure([](Panel& prep) { press(prep, "BOk"); }); }, true, true},
      {"Configure..., Cancel", [&] { configure([](Panel& prep) { press(prep, "BCancel"); }); },
       true, true},
      {"a factor's note",
       [&] {
         configure([&](Panel& prep) {
           modifyFirstFactor(prep, [](Panel& editor) { typeOver(editor, "TNote", "half width 1"); });
           chooseLatin(prep);
           press(prep, "BOk");
         });
       },
       true, true},
      {"default truncations, then every window cancelled",
       [&] {
         configure([&](Panel& prep) {
           script.on("PInputFactors", [this](Panel& factors) {
             script.on("PTruncation", [](Panel& truncation) {
               typeOver(truncation, "NLeftTrunc", "0.01");
               typeOver(truncation, "NRightTrunc", "0.99");
               press(truncation, "BOk");
             });
             press(factors, "BTruncation");
             press(factors, "BCancel");
           });
           press(prep, "BModify");
           press(prep, "BCancel");
         });
       },
       true, true},
      {"default truncations, confirmed",
       [&] {
         configure([&](Panel& prep) {
           script.on("PInputFactors", [this](Panel& factors) {
             script.on("PTruncation", [](Panel& truncation) {
               typeOver(truncation, "NLeftTrunc", "0.02");
               typeOver(truncation, "NRightTrunc", "0.98");
               press(truncation, "BOk");
             });
             press(factors, "BTruncation");
             press(factors, "BOk");
           });
           press(prep, "BModify");
           chooseLatin(prep);
           press(prep, "BOk");
         });
       },
       true, true},
      {"only the sample file",
       [&] {
         configure([&](Panel& prep) {
           dialogs.answerFile(path("other.sam"));
           press(prep, "BOutputSelection");
           press(prep, "BOk");
         });
       },
       true, true},
      {"the design's dialog cancelled",
       [&] {
         configure([&](Panel& prep) {
           chooseLatin(prep, false);
           press(prep, "BOk");
         });
       },
       true, true},
      {"the design confirmed unchanged",
       [&] {
         configure([&](Panel& prep) {
           chooseLatin(prep);
           press(prep, "BOk");
         });
       },
       true, true},
      // The external program reads the factor names in the sample file: its results were
      // computed from other input. The values of the sample stay its own.
      {"a factor renamed",
       [&] {
         configure([&](Panel& prep) {
           modifyFirstFactor(prep, [](Panel& editor) { typeOver(editor, "TName", "w1"); });
           chooseLatin(prep);
           press(prep, "BOk");
         });
       },
       true, false},
      {"a factor's range",
       [&] {
         configure([&](Panel& prep) {
           modifyFirstFactor(prep, [](Panel& editor) {
             auto* intervals = editor.gadget<Matrix>("MaValues");
             ASSERT_NE(intervals, nullptr);
             intervals->item(0, 1)->setText("3");
           });
           chooseLatin(prep);
           press(prep, "BOk");
         });
       },
       false, false},
      {"Model Selection, OK with nothing changed",
       [&] { selectModel([](Panel& selection) { press(selection, "BOk"); }); }, true, true},
      {"Model Selection, Cancel after typing another program",
       [&] {
         selectModel([&](Panel& selection) {
           typeOver(selection, "CModel", otherModel);
           press(selection, "BCancel");
         });
       },
       true, true},
      {"another model program",
       [&] {
         selectModel([&](Panel& selection) {
           typeOver(selection, "CModel", otherModel);
           press(selection, "BOk");
         });
       },
       true, false},
      // An internal model written and left aside: the program that computed the results is the
      // model in force again.
      {"a new internal model, then the same program again",
       [&] {
         selectModel([&](Panel& selection) {
           selection.gadget<QRadioButton>("RInternal")->click();
           script.on("Internal Model editor", [](Panel& editor) { press(editor, "BOk"); });
           press(selection, "BCreateNewIntModel");
           selection.gadget<QRadioButton>("RExternal")->click();
           press(selection, "BOk");
         });
       },
       true, true},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    ASSERT_NO_FATAL_FAILURE(open(project));
    e.edit();
    ASSERT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
    script.clear();
    for (const BoxRequest& box : dialogs.boxes) ADD_FAILURE() << box.message;
    // Nothing is deleted: the rows and the runs stay in the study.
    EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), kRows);
    EXPECT_EQ(configuration().getModel().getRunCount(), kRows);
    EXPECT_EQ(configuration().sampleFitsFactors(), e.sampleBelongs);
    EXPECT_EQ(panel->isSensitive("BAnalyse"), e.resultsBelong);
    // A greyed Analyse says why on the status line; the summary shows a sample that is held as
    // held, never as one to generate.
    const std::string status = panel->label("MlKelvora");
    if (e.resultsBelong)
      EXPECT_EQ(status.find("again"), std::string::npos) << status;
    else
      EXPECT_NE(status.find(e.sampleBelongs ? kOtherResults : Configuration::kSampleOutdated),
                std::string::npos)
          << status;
    const std::string summary = text("TeConfiguration");
    EXPECT_NE(summary.find(e.sampleBelongs ? "Generated samples: 500" : "Samples to generate: 500"),
              std::string::npos)
        << summary;
    if (e.sampleBelongs) EXPECT_EQ(summary.find("to generate"), std::string::npos) << summary;
    if (e.resultsBelong) {
      EXPECT_TRUE(analyse([](Panel&) {})) << "Analyse opens no post-processor";
    } else {
      // Pressed anyway (the button is greyed: through its command), Analyse says why.
      dialogs.boxes.clear();
      panel->runCallback("analyse");
      ASSERT_EQ(dialogs.boxes.size(), 1u);
      EXPECT_EQ(dialogs.boxes[0].message,
                e.sampleBelongs ? kOtherResults : Configuration::kSampleOutdated);
    }
    const Saved saved = saveAndOpen(!(e.sampleBelongs && e.resultsBelong));
    EXPECT_EQ(saved.rows, e.sampleBelongs ? kRows : 0);
    EXPECT_EQ(saved.runs, e.resultsBelong ? kRows : 0);
    EXPECT_EQ(saved.analysable, e.resultsBelong);
  }
}

// A save that would leave something out asks first; No writes nothing.
TEST_F(KeptWorkTest, ASaveThatLeavesSomethingOutAsksFirst) {
  ASSERT_NO_FATAL_FAILURE(open(project));
  const std::string before = readText(project);
  configure([&](Panel& prep) {
    modifyFirstFactor(prep, [](Panel& editor) {
      editor.gadget<Matrix>("MaValues")->item(0, 1)->setText("3");
    });
    chooseLatin(prep);
    press(prep, "BOk");
  });
  dialogs.boxes.clear();
  dialogs.answerBox(false);
  panel->menuEntry("MnMenu", 0, 2)->trigger();  // File > Quick Save
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message,
            "The sample rows are left out: they were made for other factors or another sampling "
            "method.\nThe model results and the post-processor settings are left out: they were computed from another sample or "
            "model.\n" + kLeftOut);
  EXPECT_EQ(readText(project), before);
  EXPECT_TRUE(study().unsaved());
}

// A run that fails or is stopped before it replaced anything keeps the study's results: the sample
// file made a FIFO (the run cannot write it), a program that cannot be started, a Stop.
TEST_F(KeptWorkTest, ARunThatChangedNothingKeepsTheResults) {
  const std::string slow = path("slow.sh");
  std::ofstream(slow) << "#!/bin/sh\nsleep 60\n";
  ::chmod(slow.c_str(), 0755);
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string message;  // the beginning of the one message; "" for none
  };
  const std::string sampleFile = path("Demo/Linear.sam");
  const Case cases[] = {
      {"the sample file is a FIFO",
       [&] {
         fs::remove(sampleFile);
         ASSERT_EQ(::mkfifo(sampleFile.c_str(), 0644), 0);
       },
       "Error trying to write to the Sample file"},
      {"the program cannot be started",
       [&] {
         fs::rename(program, program + ".keep");
         std::ofstream(program) << "not a program\n";
         ::chmod(program.c_str(), 0755);
       },
       "The model execution process can't be loaded."},
      {"Stop",
       [&] {
         fs::rename(program, program + ".keep");
         fs::copy_file(slow, program);
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(open(project));
    // The model chosen again as it is (Start is on once a model has been selected).
    selectModel([](Panel& selection) { press(selection, "BOk"); });
    ASSERT_NO_FATAL_FAILURE(c.prepare());
    ASSERT_TRUE(panel->isSensitive("BAnalyse"));
    dialogs.boxes.clear();
    dialogs.answerBox(false);  // "One sample set already exists...": No, the sample is kept
    {
      StopPresser stopper("external model execution");
      press(*panel, "BStart");
    }
    ASSERT_EQ(dialogs.boxes.size(), c.message.empty() ? 1u : 2u);
    EXPECT_NE(dialogs.boxes[0].message.find("One sample set already exists"), std::string::npos);
    if (!c.message.empty()) {
      EXPECT_EQ(dialogs.boxes[1].message.substr(0, c.message.size()), c.message)
          << dialogs.boxes[1].message;
      EXPECT_EQ(dialogs.boxes[1].message.find("Analyse"), std::string::npos)
          << dialogs.boxes[1].message;
    }
    EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), kRows);
    EXPECT_EQ(configuration().getModel().getRunCount(), kRows);
    EXPECT_TRUE(panel->isSensitive("BAnalyse"));
    EXPECT_TRUE(analyse([](Panel&) {}));
    const Saved saved = saveAndOpen(false);
    EXPECT_EQ(saved.rows, kRows);
    EXPECT_EQ(saved.runs, kRows);
    EXPECT_TRUE(saved.analysable);
    if (fs::exists(program + ".keep")) {
      fs::remove(program);
      fs::rename(program + ".keep", program);
    }
    if (fs::is_fifo(sampleFile)) fs::remove(sampleFile);
  }
}

// A generation stopped by the user gives the study back the sample it held: Start, Yes to a new
// sample, Stop in the generation window at once. The results still belong to that sample.
TEST_F(KeptWorkTest, AStoppedGenerationGivesTheSampleBack) {
  ASSERT_NO_FATAL_FAILURE(open(project));
  selectModel([](Panel& selection) { press(selection, "BOk"); });
  std::vector<double> firstRow(3);
  ASSERT_EQ(configuration().getPrep().getSamples().getLine(0, firstRow.data()), 1);
  const std::string sampleFile = readText(path("Demo/Linear.sam"));
  dialogs.boxes.clear();
  dialogs.answerBox(true);  // "One sample set already exists...": Yes
  {
    StopPresser stopper("generation");
    press(*panel, "BStart");
    ASSERT_TRUE(stopper.pressed);
  }
  ASSERT_EQ(dialogs.boxes.size(), 1u);  // the question only
  EXPECT_EQ(panel->label("MlKelvora"), "Sample generation stopped: the sample held before is kept");
  std::vector<double> row(3);
  ASSERT_EQ(configuration().getPrep().getSamples().getLineCount(), kRows);
  ASSERT_EQ(configuration().getPrep().getSamples().getLine(0, row.data()), 1);
  EXPECT_EQ(row, firstRow);
  EXPECT_EQ(readText(path("Demo/Linear.sam")), sampleFile);
  EXPECT_EQ(configuration().getModel().getRunCount(), kRows);
  EXPECT_TRUE(panel->isSensitive("BAnalyse"));
  const Saved saved = saveAndOpen(false);
  EXPECT_EQ(saved.rows, kRows);
  EXPECT_EQ(saved.runs, kRows);
}

// The internal model stays the study's through an external run: chosen again in Model Selection it
// is there to modify and to run. A model file typed into "Model file" is the model chosen.
TEST_F(KeptWorkTest, TheInternalModelOutlivesAnExternalRun) {
  ASSERT_NO_FATAL_FAILURE(open(project));
  // A new internal model, kept in no file; then the external program again, and a run.
  selectModel([this](Panel& selection) {
    selection.gadget<QRadioButton>("RInternal")->click();
    script.on("Internal Model editor", [this](Panel& editor) {
      script.on("Expression Editor", [](Panel& expression) {
        typeOver(expression, "TExprName", "y");
        typeOver(expression, "TExpr", "x1+x2+x3");
        press(expression, "BAdd");
      });
      press(editor, "BAddExpression");
      dialogs.answerBox(false);  // not saved to a file
      press(editor, "BOk");
    });
    press(selection, "BCreateNewIntModel");
    press(selection, "BOk");
  });
  ASSERT_NE(configuration().getModel().getInternalModel(), nullptr);
  selectModel([](Panel& selection) {
    selection.gadget<QRadioButton>("RExternal")->click();
    press(selection, "BOk");
  });
  dialogs.boxes.clear();
  dialogs.answerBox(true);  // "One sample set already exists...": Yes
  press(*panel, "BStart");
  ASSERT_EQ(configuration().getModel().getRunCount(), kRows);
  selectModel([](Panel& selection) {
    selection.gadget<QRadioButton>("RInternal")->click();
    EXPECT_EQ(selection.gadget<QLineEdit>("TIntModelFile")->text().toStdString(),
              "Internal Model loaded");
    EXPECT_TRUE(selection.gadget<QPushButton>("BModifyInternalModel")->isEnabled());
    press(selection, "BOk");
  });
  ASSERT_NE(configuration().getModel().getInternalModel(), nullptr);
  EXPECT_EQ(configuration().getModel().getKind(), ModelKind::Internal);

  // A model file typed in.
  InternalModel typed;
  typed.setName("typed model");
  for (const char* input : {"x1", "x2", "x3"}) ASSERT_EQ(typed.addFactor(input), 1);
  ASSERT_EQ(typed.addExpression(0, "z", "x1-x2", 1), 1);
  ASSERT_EQ(typed.writeFile(path("typed.mod")), 1);
  selectModel([this](Panel& selection) {
    typeOver(selection, "TIntModelFile", path("typed.mod"));
    press(selection, "BOk");
  });
  ASSERT_NE(configuration().getModel().getInternalModel(), nullptr);
  EXPECT_EQ(configuration().getModel().getInternalModel()->getName(), "typed model");
  // A typed file that cannot be read keeps the window open and says so.
  selectModel([this](Panel& selection) {
    typeOver(selection, "TIntModelFile", path("missing.mod"));
    dialogs.boxes.clear();
    press(selection, "BOk");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].message,
              "Error reading the internal model file\n" + path("missing.mod"));
    EXPECT_TRUE(selection.isVisible());
    press(selection, "BCancel");
  });
  EXPECT_EQ(configuration().getModel().getInternalModel()->getName(), "typed model");
}

// Configure... confirmed without a change that concerns the sample holds the sample: the summary
// shows it as generated, and Start asks before a new generation replaces it (No runs it).
TEST_F(KeptWorkTest, AConfigurationThatKeepsTheSampleHoldsIt) {
  ASSERT_NO_FATAL_FAILURE(open(project));
  std::vector<double> firstRow(3), row(3);
  ASSERT_EQ(configuration().getPrep().getSamples().getLine(0, firstRow.data()), 1);
  configure([](Panel& prep) { press(prep, "BOk"); });
  EXPECT_EQ(text("TeConfiguration").rfind("Internal Configuration", 0), 0u);
  EXPECT_NE(text("TeConfiguration").find("Generated samples: 500"), std::string::npos)
      << text("TeConfiguration");
  selectModel([](Panel& selection) { press(selection, "BOk"); });
  dialogs.boxes.clear();
  dialogs.answerBox(false);  // "One sample set already exists...": No, the sample is kept
  press(*panel, "BStart");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_NE(dialogs.boxes[0].message.find(kSampleExists), std::string::npos);
  ASSERT_EQ(configuration().getPrep().getSamples().getLine(0, row.data()), 1);
  EXPECT_EQ(row, firstRow);
  EXPECT_EQ(configuration().getModel().getRunCount(), kRows);
  EXPECT_TRUE(panel->isSensitive("BAnalyse"));
  EXPECT_EQ(panel->label("MlKelvora"), "Monte Carlo execution completed");
}

// Configure... and Model Selection pressed while the model runs open nothing and leave the status
// line saying what runs; once the run is stopped, the status line says so.
TEST_F(KeptWorkTest, CommandsPressedDuringARunLeaveItsStatus) {
  ASSERT_NO_FATAL_FAILURE(open(project));
  selectModel([](Panel& selection) { press(selection, "BOk"); });
  fs::rename(program, program + ".keep");
  std::ofstream(program) << "#!/bin/sh\nsleep 60\n";
  ::chmod(program.c_str(), 0755);
  const std::string summary = text("TeConfiguration");
  const std::size_t windowsBefore = script.classes.size();
  std::vector<std::string> statusDuringRun;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    for (QWidget* shown : QApplication::topLevelWidgets()) {
      if (shown->objectName() != "external model execution" || !shown->isVisible()) continue;
      if (statusDuringRun.empty()) {
        press(*panel, "BConfigure");
        statusDuringRun.push_back(panel->label("MlKelvora"));
        press(*panel, "BSelectInput");
        statusDuringRun.push_back(panel->label("MlKelvora"));
      } else if (auto* stop = shown->findChild<QPushButton*>("BStop")) {
        stop->click();
      }
    }
  });
  user.start(0);
  dialogs.boxes.clear();
  dialogs.answerBox(false);  // "One sample set already exists...": No, the sample is kept
  press(*panel, "BStart");
  user.stop();
  fs::remove(program);
  fs::rename(program + ".keep", program);
  EXPECT_EQ(statusDuringRun,
            (std::vector<std::string>{"Monte Carlo execution", "Monte Carlo execution"}));
  EXPECT_EQ(script.classes.size(), windowsBefore) << ::testing::PrintToString(script.titles);
  EXPECT_EQ(text("TeConfiguration"), summary);
  EXPECT_EQ(panel->label("MlKelvora"),
            "Monte Carlo execution stopped: the model results held are kept");
  EXPECT_EQ(configuration().getModel().getRunCount(), kRows);
  EXPECT_TRUE(panel->isSensitive("BAnalyse"));
}

// A sample file chosen in Configure... is written by the generation, not by the choice: OK or
// Cancel leaves no empty file of that name.
TEST_F(KeptWorkTest, ChoosingASampleFileLeavesNoFileBehind) {
  ASSERT_NO_FATAL_FAILURE(open(project));
  for (const char* closer : {"BCancel", "BOk"}) {
    SCOPED_TRACE(closer);
    const std::string chosen = path(std::string("chosen-") + closer + ".sam");
    configure([&](Panel& prep) {
      dialogs.answerFile(chosen);
      press(prep, "BOutputSelection");
      EXPECT_EQ(prep.gadget<QLineEdit>("TOutputSelection")->text().toStdString(), chosen);
      EXPECT_FALSE(fs::exists(chosen));
      press(prep, closer);
    });
    EXPECT_FALSE(fs::exists(chosen));
  }
  EXPECT_EQ(configuration().getPrep().getSampleFileName(), path("chosen-BOk.sam"));
  selectModel([](Panel& selection) { press(selection, "BOk"); });
  dialogs.answerBox(true);  // "One sample set already exists...": Yes
  press(*panel, "BStart");
  EXPECT_TRUE(fs::is_regular_file(path("chosen-BOk.sam")));
}

}  // namespace
}  // namespace pyxtar
