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
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <sstream>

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

  // The default truncations are process-wide: each test ends with the program's own.
  void TearDown() override {
    TruncatedFactor::resetDefaultTruncations();
    ProgramTest::TearDown();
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

  // Everything of the study that a way out the user declined, or a file that fails to open, must
  // keep: the file it belongs to, the window's title and file fields, the whole study as a save
  // writes it, its flags and the default truncations new factors start from.
  struct Snapshot {
    std::string file, title, text, sampleField, importField, spopField;
    bool unsaved, demo;
    int rows, runs, hasSpop;
    double left, right;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot snapshot() {
    std::ostringstream text;
    configuration().write(text);
    return {configuration().getFileName(),
            panel->windowTitle().toStdString(),
            text.str(),
            panel->label("TOldGeneration"),
            panel->label("TImportFile"),
            panel->label("TSpopFile"),
            study().unsaved(),
            study().demoMode(),
            configuration().getPrep().getSamples().getLineCount(),
            configuration().getModel().getRunCount(),
            configuration().hasSpop(),
            TruncatedFactor::getDefaultLeftTruncation(),
            TruncatedFactor::getDefaultRightTruncation()};
  }

  std::string project;
  std::string program;
};

// The line after "Default Truncations:" in a project, sample or post-processor file's text.
std::string truncationLine(const std::string& text) {
  const std::string heading = "Default Truncations:\n";
  const std::size_t at = text.find(heading);
  if (at == std::string::npos) return {};
  const std::size_t begin = at + heading.size();
  return text.substr(begin, text.find('\n', begin) - begin);
}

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
    if (e.sampleBelongs) {
      EXPECT_EQ(summary.find("to generate"), std::string::npos) << summary;
    }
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

// Files that fail to open after their factors were read whole, with default truncations of their
// own: a project and a post-processor file cut in the model results or in the post-processor
// section, and a sample file read to its end whose runs hold fewer values than it has factors.
// Each is refused with its message, and the study, its unsaved mark, the window, the default
// truncations and the remembered folders stay as they were; the next save writes the study's own
// truncations.
TEST_F(KeptWorkTest, AFileThatFailsToOpenLeavesTheStudyAsItWas) {
  enum class Kind { Project, Analysis, Sample };
  struct BadFile {
    const char* name;
    Kind kind;           // opened with File > Open, the post-processor file button or Old
    const char* cutAt;   // the file ends just before this text ("": after the sample section)
  };
  const BadFile files[] = {
      {"cut-in-results.psc", Kind::Project, "Run 250\n"},
      {"cut-in-analysis.psc", Kind::Project, "indexes = no"},
      {"cut-in-results.spc", Kind::Analysis, "Run 250\n"},
      {"cut-in-analysis.spc", Kind::Analysis, "indexes = no"},
      // The sample section of the project, two values of each run's three kept.
      {"two-columns.sam", Kind::Sample, ""},
  };
  const std::string ownTruncations = truncationLine(readText(project));
  ASSERT_FALSE(ownTruncations.empty());
  // The files name a folder of their own as the pre-processor's (the line before the sample
  // file's name), which reading them would remember.
  const std::string elsewhere = path("elsewhere");
  fs::create_directory(elsewhere);
  for (const BadFile& file : files) {
    std::string text = readText(file.kind == Kind::Analysis ? path("Demo/Linear.dem") : project);
    const std::string line = truncationLine(text);
    ASSERT_EQ(line, ownTruncations) << file.name;
    text.replace(text.find(line), line.size(), "0.02\t0.98");
    const std::size_t sampleName = text.find("Linear.sam\n");
    ASSERT_NE(sampleName, std::string::npos) << file.name;
    const std::size_t nameStart = text.rfind('\n', sampleName) + 1;
    const std::size_t folderStart = text.rfind('\n', nameStart - 2) + 1;
    text.replace(folderStart, nameStart - folderStart, elsewhere + "\n");
    const std::size_t nameEnd = text.find('\n', folderStart + elsewhere.size() + 1) + 1;
    const std::size_t cut = *file.cutAt ? text.find(file.cutAt) : nameEnd + 1;
    if (file.kind == Kind::Sample) {
      // The head says 500 runs of 2 values; each run line loses its last value. (The project's
      // sample section follows its header line.)
      const std::size_t head = text.find("\n0\n500\n3\n0\n");
      ASSERT_NE(head, std::string::npos);
      std::string runs;
      std::size_t at = head + 11;
      for (int run = 0; run < kRows; ++run) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        runs += line.substr(0, line.find('\t', line.find('\t') + 1) + 1) + "\n";
        at = end + 1;
      }
      text = "0\n500\n2\n0\n" + runs + text.substr(at, cut - at);
    }
    ASSERT_NE(cut, std::string::npos) << file.name;
    if (file.kind != Kind::Sample) text.resize(cut);
    std::ofstream(path(file.name), std::ios::binary) << text;
  }

  ASSERT_NO_FATAL_FAILURE(open(project));
  // The browsers remember the folder a file is chosen in, and a save writes the remembered
  // folders: post-processor files were taken from this one before.
  setSpopDirectory(main);
  const Snapshot opened = snapshot();
  const RememberedDirectories openedFolders = rememberedDirectories();
  ASSERT_NE(openedFolders[0], elsewhere);
  ASSERT_FALSE(opened.unsaved);
  for (const BadFile& file : files) {
    SCOPED_TRACE(file.name);
    dialogs.boxes.clear();
    dialogs.answerFile(path(file.name));
    // The post-processor and sample file buttons are the sample layout's.
    if (file.kind != Kind::Project && !panel->isSensitive("BSpopFile"))
      press(*panel, "BAbortMonteCarlo");
    switch (file.kind) {
      case Kind::Project:
        panel->findChild<QAction*>("ALoadCfg")->trigger();
        break;
      case Kind::Analysis:
        press(*panel, "BSpopFile");
        break;
      case Kind::Sample:
        press(*panel, "ROld");
        press(*panel, "BOld");
        break;
    }
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Error);
    const std::string message[] = {
        "Error reading configuration file.", "  Error reading UA/SA file",
        "Error reading samples file\nThe file holds 1000 sample values, which are no whole samples "
        "of 3 factors"};
    EXPECT_EQ(dialogs.boxes[0].message, message[static_cast<int>(file.kind)]);
    EXPECT_TRUE(snapshot() == opened) << "the failed open changed the study";
    EXPECT_EQ(TruncatedFactor::getDefaultLeftTruncation(), opened.left);
    EXPECT_EQ(TruncatedFactor::getDefaultRightTruncation(), opened.right);
    EXPECT_EQ(prepDirectory(), openedFolders[0]);
    EXPECT_EQ(rememberedDirectories(), openedFolders);
    EXPECT_FALSE(study().unsaved());
  }

  // Quick save: the project file holds the study's own default truncations.
  dialogs.boxes.clear();
  panel->findChild<QAction*>("AQuickSave")->trigger();
  EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
  EXPECT_EQ(truncationLine(readText(project)), ownTruncations);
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
  newInternalModel({{"y", "x1+x2+x3"}});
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

// Configure... and Model Selection cannot act while the model runs: greyed, they open nothing and
// the status line keeps saying what runs; once the run is stopped, the status line says so.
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
        statusDuringRun.push_back(panel->label("MlKelvora"));
        // The samples and the model cannot change under the run, nor can a run start or be
        // left: greyed, and a click does nothing.
        for (const char* idle : {"BConfigure", "BSelectInput", "BStart", "BAbortMonteCarlo", "BAnalyse"}) {
          EXPECT_FALSE(panel->isSensitive(idle)) << idle;
          panel->gadget<QAbstractButton>(idle)->click();
        }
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


// ---- names typed into the file browser -----------------------------------------------------------

// Boxes answered from the script; the file browsers are the program's own.
class RealBrowsers : public ScriptedDialogs {
 public:
  std::optional<std::string> browseFile(const FileBrowserRequest& request) override {
    fileBrowsers.push_back(request);
    return realDialogs().browseFile(request);
  }
};

// The name typed into the browser's field as the user types it, then its Save button.
void typeAndSave(QWidget& browser, const std::string& name) {
  auto* field = browser.findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(field, nullptr);
  field->setFocus();
  field->selectAll();
  // Key by key; a letter the keyboard map of the test kit lacks (an accent) comes as its text.
  for (const QChar c : QString::fromStdString(name)) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(field, static_cast<char>(c.unicode()));
    } else {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(field, &press);
      QApplication::sendEvent(field, &release);
    }
  }
  ASSERT_EQ(field->text().toStdString(), name);
  auto* buttons = browser.findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_NE(buttons, nullptr);
  QPushButton* save = buttons->button(QDialogButtonBox::Save);
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(save->isEnabled());
  QTest::mouseClick(save, Qt::LeftButton);
}

// A name typed into a save browser is the file written, whole (double quotes, blanks, accents);
// typed without an extension it gets the chosen filter's; a leading "~/" is the home folder. The
// browser's directory is remembered absolute.
TEST_F(KeptWorkTest, ANameTypedIntoTheBrowserIsTheFileWritten) {
  const std::string work = path("work");
  fs::create_directory(work);
  const std::string startFolder = fs::current_path().string();
  struct HomeIsWork {  // HOME is the folder `work` during the test
    explicit HomeIsWork(const std::string& work) { qputenv("HOME", QByteArray::fromStdString(work)); }
    ~HomeIsWork() { qputenv("HOME", home); }
    QByteArray home = qgetenv("HOME");
  } homeIsWork(work);
  struct Case {
    const char* name;
    std::string typed, written;
    const char* browser;         // its title
    std::function<void()> save;  // opens the browser
    std::function<std::string()> remembered;
  };
  const std::function<void()> saveAs = [&] { panel->findChild<QAction*>("ASaveCfg")->trigger(); };
  const std::function<std::string()> prep = [] { return prepDirectory(); };
  const Case cases[] = {
      {"Save as, double quotes, blanks and an accent", work + "/my \"p\" \u00e9.psc",
       work + "/my \"p\" \u00e9.psc", "Save current configuration", saveAs, prep},
      {"Save as, no extension", work + "/proj1", work + "/proj1.psc", "Save current configuration",
       saveAs, prep},
      {"Save as, in the home folder", "~/proj2", work + "/proj2.psc", "Save current configuration",
       saveAs, prep},
      {"the post-processor's Save..., no extension", work + "/lin1", work + "/lin1.spc",
       "Output file for Spop configuration",
       [&] {
         ASSERT_TRUE(analyse([](Panel& spop) { press(spop, "BSave"); }));
       },
       [] { return spopDirectory(); }},
      {"the sample file, no extension", work + "/s1", work + "/s1.sam", "Output file for sample",
       [&] {
         configure([&](Panel& prep) {
           press(prep, "BOutputSelection");
           EXPECT_EQ(prep.label("TOutputSelection"), work + "/s1.sam");
           press(prep, "BCancel");
         });
       },
       prep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(open(project));
    setPrepDirectory(main);
    setSpopDirectory(main);
    RealBrowsers browsers;
    script.onDialog(c.browser, [&](QWidget& browser) { typeAndSave(browser, c.typed); });
    c.save();
    ASSERT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
    ASSERT_EQ(browsers.fileBrowsers.size(), 1u);
    for (const BoxRequest& box : browsers.boxes) ADD_FAILURE() << box.message;
    if (c.written.ends_with(".sam")) {
      // The sample file is named only; the pre-processor was cancelled.
    } else {
      EXPECT_TRUE(fs::is_regular_file(c.written)) << c.written;
      EXPECT_GT(fs::file_size(c.written), 0u);
    }
    if (c.written.ends_with(".psc")) {
      EXPECT_EQ(configuration().getFileName(), c.written);
      EXPECT_EQ(panel->windowTitle().toStdString(), "Pyxtar - " + c.written);
    }
    EXPECT_EQ(c.remembered(), work);
    EXPECT_FALSE(fs::exists(startFolder + "/p"));
    EXPECT_FALSE(fs::exists(work + "/p"));
  }
  EXPECT_FALSE(fs::exists(main + "/~"));
}

// ---- unsaved work ------------------------------------------------------------------------------
// Every change that makes the study differ from its file marks it unsaved, and every way that
// replaces or ends the study asks first: No keeps the study exactly, Yes goes on. A change that
// leaves the study as its file holds it asks nothing. Saved, the change is in the file.

// A change of the study, made through the real windows on the opened project (or on the Linear
// demo).
enum class Change {
  Generation,
  Run,
  LoadedSample,
  ImportedSample,
  FactorNote,
  DefaultTruncations,
  // Output format...: the samples written by factor; or back by run in a study saved by factor.
  OrderByFactor,
  OrderBackByRun,
  ModelProgram,
  RunInDemo,
  // None of these makes the study differ from its file.
  ConfigureUnchanged,
  ModelSelectionUnchanged,
  TruncationsFactorsCancelled,
  TruncationsPrepCancelled,
};
// A way that replaces or ends the study.
enum class WayOut { Exit, CloseBox, Open, Reset, Demo, PostProcessorFile, LoadSamples, ImportSamples, ExitDemo };

struct UnsavedCase {
  Change change;
  WayOut way;
};

const char* changeName(Change change) {
  switch (change) {
    case Change::Generation: return "Generation";
    case Change::Run: return "Run";
    case Change::LoadedSample: return "LoadedSample";
    case Change::ImportedSample: return "ImportedSample";
    case Change::FactorNote: return "FactorNote";
    case Change::DefaultTruncations: return "DefaultTruncations";
    case Change::OrderByFactor: return "OrderByFactor";
    case Change::OrderBackByRun: return "OrderBackByRun";
    case Change::ModelProgram: return "ModelProgram";
    case Change::RunInDemo: return "RunInDemo";
    case Change::ConfigureUnchanged: return "ConfigureUnchanged";
    case Change::ModelSelectionUnchanged: return "ModelSelectionUnchanged";
    case Change::TruncationsFactorsCancelled: return "TruncationsFactorsCancelled";
    case Change::TruncationsPrepCancelled: return "TruncationsPrepCancelled";
  }
  return "";
}
const char* wayName(WayOut way) {
  switch (way) {
    case WayOut::Exit: return "Exit";
    case WayOut::CloseBox: return "CloseBox";
    case WayOut::Open: return "Open";
    case WayOut::Reset: return "Reset";
    case WayOut::Demo: return "Demo";
    case WayOut::PostProcessorFile: return "PostProcessorFile";
    case WayOut::LoadSamples: return "LoadSamples";
    case WayOut::ImportSamples: return "ImportSamples";
    case WayOut::ExitDemo: return "ExitDemo";
  }
  return "";
}

bool changesTheStudy(Change change) { return change < Change::ConfigureUnchanged; }

std::vector<UnsavedCase> unsavedCases() {
  std::vector<UnsavedCase> cases;
  for (int c = 0; c <= static_cast<int>(Change::TruncationsPrepCancelled); ++c)
    for (int w = 0; w <= static_cast<int>(WayOut::ExitDemo); ++w) {
      const auto change = static_cast<Change>(c);
      const auto way = static_cast<WayOut>(w);
      const bool demo = change == Change::RunInDemo;
      // Demo mode offers no sample source and no post-processor file; only a demo can be left.
      if (demo && (way == WayOut::PostProcessorFile || way == WayOut::LoadSamples ||
                   way == WayOut::ImportSamples))
        continue;
      if (!demo && way == WayOut::ExitDemo) continue;
      cases.push_back({change, way});
    }
  return cases;
}

class UnsavedWorkTest : public KeptWorkTest, public ::testing::WithParamInterface<UnsavedCase> {
 protected:
  void SetUp() override {
    KeptWorkTest::SetUp();
    if (HasFatalFailure()) return;
    otherModel = path("models/Linear2");
    fs::copy_file(program, otherModel);
    external = path("external.txt");
    std::ofstream(external, std::ios::binary)
        << "3\n3\nx1\nx2\nx3\n1 2 3\n4 5 6\n7 8 9\n";
    // The demo's sample as a saved sample file.
    sampleFile = path("linear.sam");
    ASSERT_EQ(configuration().getPrep().saveSampleFile(sampleFile), 1);
    postProcessorFile = path("Demo/Linear.dem");
    ASSERT_TRUE(fs::exists(postProcessorFile));
  }

  // The project opened anew (or the Linear demo entered), with the end of the program recorded
  // instead of done.
  void start(Change change) {
    if (change == Change::RunInDemo) {
      restart();
      script.on("Help - Linear", [](Panel& help) { help.hide(); });
      panel->findChild<QAction*>("ALinear")->trigger();
      ASSERT_TRUE(study().demoMode());
    } else {
      ASSERT_NO_FATAL_FAILURE(open(project));
    }
    ended = false;
    panel->setShutDown([this] { ended = true; });
    dialogs.boxes.clear();
    dialogs.fileBrowsers.clear();
  }

  void make(Change change) {
    auto truncations = [this](const char* left, const char* right, bool confirmFactors) {
      return [=, this](Panel& prep) {
        script.on("PInputFactors", [=, this](Panel& factors) {
          script.on("PTruncation", [=](Panel& truncation) {
            typeOver(truncation, "NLeftTrunc", left);
            typeOver(truncation, "NRightTrunc", right);
            press(truncation, "BOk");
          });
          press(factors, "BTruncation");
          press(factors, confirmFactors ? "BOk" : "BCancel");
        });
        press(prep, "BModify");
      };
    };
    // Configure..., Output format..., the samples in the file `toggle`d, OK, OK.
    auto order = [this](const char* toggle) {
      configure([=, this](Panel& prep) {
        script.on("POutputSelection", [=](Panel& format) {
          press(format, toggle);
          press(format, "BOk");
        });
        press(prep, "BSetting");
        press(prep, "BOk");
      });
    };
    switch (change) {
      case Change::Generation:
        press(*panel, "BAbortMonteCarlo");  // the sample layout, where Generate is
        configure([](Panel& prep) { press(prep, "BOk"); });
        dialogs.answerBox(true);  // the sample is held: "One sample set already exists...": Yes
        press(*panel, "BGenerate");
        break;
      case Change::Run:
      case Change::RunInDemo:
        dialogs.answerBox(false);  // "One sample set already exists...": No, the sample is kept
        press(*panel, "BStart");
        ASSERT_EQ(configuration().getModel().getRunCount(), kRows);
        break;
      case Change::LoadedSample:
        press(*panel, "ROld");
        dialogs.answerFile(sampleFile);
        press(*panel, "BOld");
        ASSERT_EQ(panel->label("TOldGeneration"), sampleFile);
        break;
      case Change::ImportedSample:
        press(*panel, "RImport");
        dialogs.answerFile(external);
        press(*panel, "BImport");
        ASSERT_EQ(panel->label("TImportFile"), external);
        break;
      case Change::FactorNote:
        configure([&](Panel& prep) {
          modifyFirstFactor(prep, [](Panel& editor) { typeOver(editor, "TNote", "half width 1"); });
          chooseLatin(prep);
          press(prep, "BOk");
        });
        break;
      case Change::DefaultTruncations:
        configure([&](Panel& prep) {
          truncations("0.02", "0.98", true)(prep);
          chooseLatin(prep);
          press(prep, "BOk");
        });
        break;
      case Change::OrderByFactor:
        order("ROrderFactor");
        break;
      case Change::OrderBackByRun:
        order("ROrderFactor");
        ASSERT_EQ(configuration().getPrep().getSamples().getOrdering(), kOrderingByFactor);
        save(path("by-factor.psc"));
        ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
        ASSERT_FALSE(study().unsaved());
        order("ROrderRun");
        break;
      case Change::ModelProgram:
        selectModel([&](Panel& selection) {
          typeOver(selection, "CModel", otherModel);
          press(selection, "BOk");
        });
        break;
      case Change::ConfigureUnchanged:
        configure([](Panel& prep) { press(prep, "BOk"); });
        break;
      case Change::ModelSelectionUnchanged:
        selectModel([](Panel& selection) { press(selection, "BOk"); });
        break;
      case Change::TruncationsFactorsCancelled:
        configure([&](Panel& prep) {
          truncations("0.01", "0.99", false)(prep);
          press(prep, "BOk");
        });
        break;
      case Change::TruncationsPrepCancelled:
        configure([&](Panel& prep) {
          truncations("0.01", "0.99", true)(prep);
          press(prep, "BCancel");
        });
        break;
    }
    ASSERT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
  }

  // Takes the way out; a browser it opens is answered with the way's file (`browse`), or none is
  // expected.
  void leave(WayOut way, bool browse = true) {
    auto answerFile = [&](const std::string& file) {
      if (browse) dialogs.answerFile(file);
    };
    switch (way) {
      case WayOut::Exit: panel->findChild<QAction*>("ATerminate")->trigger(); break;
      case WayOut::CloseBox: panel->close(); break;
      case WayOut::Open:
        answerFile(project);
        panel->findChild<QAction*>("ALoadCfg")->trigger();
        break;
      case WayOut::Reset: panel->findChild<QAction*>("AResetConfiguration")->trigger(); break;
      case WayOut::Demo: panel->findChild<QAction*>("ALevelE")->trigger(); break;
      case WayOut::PostProcessorFile:
        // The button is the sample layout's.
        if (!panel->isSensitive("BSpopFile")) press(*panel, "BAbortMonteCarlo");
        answerFile(postProcessorFile);
        press(*panel, "BSpopFile");
        break;
      case WayOut::LoadSamples:
        press(*panel, "ROld");
        answerFile(sampleFile);
        press(*panel, "BOld");
        break;
      case WayOut::ImportSamples:
        press(*panel, "RImport");
        answerFile(external);
        press(*panel, "BImport");
        break;
      case WayOut::ExitDemo:
        ASSERT_EQ(panel->label("BAbortMonteCarlo"), "Exit demo mode");
        press(*panel, "BAbortMonteCarlo");
        break;
    }
  }

  // The way out went through.
  void expectLeft(WayOut way) {
    switch (way) {
      case WayOut::Exit:
      case WayOut::CloseBox: EXPECT_TRUE(ended); break;
      case WayOut::Open:
        EXPECT_EQ(configuration().getFileName(), project);
        EXPECT_FALSE(study().unsaved());
        EXPECT_EQ(configuration().getModel().getRunCount(), kRows);
        break;
      case WayOut::Reset:
        EXPECT_FALSE(configuration().hasPrep());
        EXPECT_FALSE(configuration().hasModel());
        break;
      case WayOut::Demo:
        EXPECT_TRUE(study().demoMode());
        EXPECT_EQ(panel->windowTitle().toStdString(), "Pyxtar (Demo mode - LevelE)");
        break;
      case WayOut::PostProcessorFile: {
        EXPECT_EQ(panel->label("TSpopFile"), postProcessorFile);
        // The study is the post-processor file's: the title names it, and no save writes it
        // over the project file it replaced; Save asks for a name.
        EXPECT_EQ(panel->windowTitle().toStdString(), "Pyxtar - " + postProcessorFile);
        const std::string projectText = readText(project);
        dialogs.fileBrowsers.clear();
        panel->findChild<QAction*>("AQuickSave")->trigger();
        ASSERT_EQ(dialogs.fileBrowsers.size(), 1u);
        EXPECT_EQ(dialogs.fileBrowsers[0].title, "Save current configuration");
        EXPECT_EQ(readText(project), projectText);
        break;
      }
      case WayOut::LoadSamples: EXPECT_EQ(panel->label("TOldGeneration"), sampleFile); break;
      case WayOut::ImportSamples: EXPECT_EQ(panel->label("TImportFile"), external); break;
      case WayOut::ExitDemo:
        EXPECT_FALSE(study().demoMode());
        EXPECT_FALSE(configuration().hasPrep());
        break;
    }
  }

  // What the saved file holds of the change, once opened again.
  void expectSaved(Change change) {
    switch (change) {
      case Change::Generation:
      case Change::LoadedSample:
        EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), kRows);
        break;
      case Change::Run:
      case Change::RunInDemo:
        EXPECT_EQ(configuration().getModel().getRunCount(), kRows);
        EXPECT_TRUE(panel->isSensitive("BAnalyse"));
        break;
      case Change::ImportedSample:
        EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), 3);
        break;
      case Change::FactorNote:
        EXPECT_EQ(configuration().getPrep().getFactors().getFactor(0)->getNote(), "half width 1");
        break;
      case Change::DefaultTruncations:
        EXPECT_EQ(TruncatedFactor::getDefaultLeftTruncation(), 0.02);
        EXPECT_EQ(TruncatedFactor::getDefaultRightTruncation(), 0.98);
        break;
      case Change::OrderByFactor:
      case Change::OrderBackByRun: {
        const int ordering = change == Change::OrderByFactor ? kOrderingByFactor : kOrderingByRun;
        EXPECT_EQ(configuration().getPrep().getSamples().getOrdering(), ordering);
        // The sample and its results stay with the study.
        EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), kRows);
        EXPECT_TRUE(panel->isSensitive("BAnalyse"));
        break;
      }
      case Change::ModelProgram:
        EXPECT_EQ(configuration().getModel().getExecutable(), otherModel);
        break;
      default:
        break;
    }
  }

  std::string otherModel, external, sampleFile, postProcessorFile;
  bool ended = false;
};

const std::string kQuestionStart = "  Discard current configuration";

TEST_P(UnsavedWorkTest, EveryWayOutAsksBeforeUnsavedWorkIsLost) {
  const UnsavedCase c = GetParam();
  ASSERT_NO_FATAL_FAILURE(start(c.change));
  const Snapshot opened = snapshot();
  ASSERT_NO_FATAL_FAILURE(make(c.change));
  dialogs.boxes.clear();
  dialogs.fileBrowsers.clear();

  if (!changesTheStudy(c.change)) {
    // The study is its file's: nothing is asked and the way out goes through.
    EXPECT_FALSE(study().unsaved());
    EXPECT_TRUE(snapshot() == opened) << "the study differs from its file";
    leave(c.way);
    for (const BoxRequest& box : dialogs.boxes) ADD_FAILURE() << box.message;
    expectLeft(c.way);
    return;
  }

  ASSERT_TRUE(study().unsaved());
  const Snapshot changed = snapshot();
  // No: nothing of the study is lost, and no browser opens.
  dialogs.answerBox(false);
  leave(c.way, false);
  ASSERT_EQ(dialogs.boxes.size(), 1u) << "no question asked";
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Question);
  EXPECT_EQ(dialogs.boxes[0].message.substr(0, kQuestionStart.size()), kQuestionStart)
      << dialogs.boxes[0].message;
  EXPECT_TRUE(dialogs.fileBrowsers.empty());
  EXPECT_FALSE(ended);
  EXPECT_TRUE(snapshot() == changed) << "No changed the study";
  // Yes: the way out goes through.
  dialogs.boxes.clear();
  dialogs.answerBox(true);
  leave(c.way);
  ASSERT_GE(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message.substr(0, kQuestionStart.size()), kQuestionStart);
  expectLeft(c.way);

  // Saved, the change asks nothing and is in the file.
  ASSERT_NO_FATAL_FAILURE(start(c.change));
  ASSERT_NO_FATAL_FAILURE(make(c.change));
  const std::string saved = path("saved.psc");
  fs::remove(saved);
  dialogs.boxes.clear();
  dialogs.answerBox(true);  // what no longer belongs may be left out
  dialogs.answerFile(saved);
  panel->findChild<QAction*>("ASaveCfg")->trigger();
  ASSERT_FALSE(study().unsaved());
  dialogs.boxes.clear();
  dialogs.fileBrowsers.clear();
  leave(c.way);
  for (const BoxRequest& box : dialogs.boxes) ADD_FAILURE() << box.message;
  expectLeft(c.way);
  // A new start of the program: the process-wide defaults are the program's own again.
  TruncatedFactor::resetDefaultTruncations();
  restart();
  dialogs.boxes.clear();
  dialogs.answerFile(saved);
  panel->findChild<QAction*>("ALoadCfg")->trigger();
  ASSERT_EQ(configuration().getFileName(), saved);
  expectSaved(c.change);
}

INSTANTIATE_TEST_SUITE_P(ChangesAndWaysOut, UnsavedWorkTest, ::testing::ValuesIn(unsavedCases()),
                         [](const ::testing::TestParamInfo<UnsavedCase>& info) {
                           return std::string(changeName(info.param.change)) + "_" +
                                  wayName(info.param.way);
                         });

}  // namespace
}  // namespace pyxtar
