// Every command of a small study, through the windows, with its k-th allocation failing, for
// k = 1, 2, ... until the command no longer reaches it: the program goes on, and either the
// command ends as it does without the failure (the same study, files and unsaved mark), or a box
// says what ran out ("Not enough memory ...") and the study, its unsaved mark, its project file
// name and every file in the main directory are as they were, with no temporary file of a save
// left. Nothing reports success with another study.
//
// An allocation is one of operator new (tests/support/failing_allocations.h), on any thread, made
// by the program: the test's own code (its scripted answers, its look-ups and checks) is not
// counted, the gestures it makes are (program_support.h). A command that opens windows makes
// thousands of them, most in the windows' own making: past the first kDense allocations k steps
// through the rest in about kSparse strides (each case says how many it made and how many it
// tried).
//
// A case fails the allocations of the whole command from the first gesture, or only those of a
// gesture inside a window (`Sweep::failing`): the study as it was is then the study after the
// same command with that gesture left out. Start is a generation and then the model's run, as
// two commands: a run that fails leaves the study the generation made (as a model that fails
// does), and the files the run gave the model or the model wrote.

#include "platform/safe_save.h"
#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/sampling_method.h"
#include "study/configuration.h"
#include "study/run_results.h"
#include "tests/gui/program/linear_study.h"
#include "tests/gui/program/program_support.h"
#include "tests/support/failing_allocations.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <map>
#include <optional>
#include <span>
#include <set>
#include <sstream>

namespace pyxtar {
namespace {

using namespace program_testing;
using testing::FailingAllocations;
using testing::UncountedAllocations;

constexpr std::uint64_t kDense = 120;
constexpr std::uint64_t kSparse = 40;
constexpr const char* kSaveTemporary = ".pyxtar-save-";

// What a command may change and a failed one must leave: the study's saved text, its sample's
// revision, its results, its unsaved mark and project file name, and every file of the main
// directory (by content).
struct State {
  std::string text;
  std::uint64_t revision = 0;
  int runs = 0;
  std::vector<double> lastResults;
  bool unsaved = false;
  std::string fileName;
  std::map<std::string, std::string> files;
  std::vector<std::string> temporaries;
};

std::string describe(const State& s) {
  std::ostringstream out;
  out << "runs " << s.runs << ", unsaved " << s.unsaved << ", file " << s.fileName << ", "
      << s.files.size() << " files, text of " << s.text.size() << " bytes";
  for (const auto& t : s.temporaries) out << ", temporary " << t;
  return out.str();
}

// What differs between two states, by name.
std::string differences(const State& a, const State& b) {
  std::string out;
  if (a.text != b.text) out += " the study's text;";
  if (a.revision != b.revision) out += " the sample's revision;";
  if (a.runs != b.runs || a.lastResults != b.lastResults) out += " the results;";
  if (a.unsaved != b.unsaved) out += " the unsaved mark;";
  if (a.fileName != b.fileName) out += " the project file name;";
  for (const auto& [name, content] : a.files) {
    const auto other = b.files.find(name);
    if (other == b.files.end()) out += " " + name + " gone;";
    else if (other->second != content) out += " " + name + " changed;";
  }
  for (const auto& [name, content] : b.files)
    if (a.files.count(name) == 0) out += " " + name + " made;";
  return out.empty() ? out : "; differs in:" + out;
}

class AllocationSweepTest : public ProgramTest {
 public:
  // What a case reaches of the fixture.
  Panel& window() { return *panel; }
  MainController& program() { return controller(); }
  std::string at(const std::string& name) const { return path(name); }
  ScriptedDialogs& boxes() { return *boxes_; }
  WindowScript& windows() { return *windows_; }
  // The gesture whose allocations a case that arms itself fails (the rest of the command is not
  // counted); in the run that sets what "as it was" means, the gesture is left out.
  void failing(const std::function<void()>& gesture) {
    if (k_ == kLeftOut) return;
    armedRevision_ = configuration().getPrep().getSamples().getRevision();
    FailingAllocations::arm(k_);
    armed_ = true;
    gesture();
    count_ = FailingAllocations::disarm();
    armed_ = false;
  }

  void open(const std::string& name) {
    boxes().answerFile(at(name));
    pickMenu(*panel, "MnMenu", 0, 0);  // File > Open
  }

  struct Case {
    const char* name;
    std::function<void(AllocationSweepTest&)> prepare;  // not armed
    std::function<void(AllocationSweepTest&)> command;  // armed from its first gesture
    bool armsItself = false;  // armed only in failing()
    // A command made of two (Start: a generation, then the model's run): a failure in the second
    // leaves the study as the first part alone does, and every file as that part or the whole
    // command leaves it (the model's own output file is written before its results are read).
    std::function<void(AllocationSweepTest&)> firstPart = nullptr;
  };
  void sweep(const Case& c);

 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    // The saves' content is what a run checks; the thousands of runs do not wait for the disk.
    replaceSaveFlushForTesting(&noFlush);
    writeLinearStudy(main, "study", 3, 40, 5, true);
    writeLinearStudy(main, "other", 2, 30, 9, true);
    std::ofstream(path("measured.txt")) << "3\n2\nx\ny\n1 2\n3 4\n5 6\n";
    std::ofstream(path("copy.psc")) << "an old file that a failed save leaves as it is\n";
    std::ofstream(path("copy.spc")) << "an old file that a failed save leaves as it is\n";
    std::ofstream(path("copy.sam")) << "an old file that a failed save leaves as it is\n";
  }

  void TearDown() override {
    replaceSaveFlushForTesting(nullptr);
    ProgramTest::TearDown();
  }
  static int noFlush(int) { return 0; }

  // The files of the main directory (but the demo programs), by content.
  std::map<std::string, std::string> mainFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(main)) {
      if (!entry.is_regular_file()) continue;
      if (entry.path().string().find("/bin/") != std::string::npos) continue;  // the demo programs
      files[entry.path().string()] = readText(entry.path().string());
    }
    return files;
  }
  // The main directory as the sweep began.
  void putBackFiles() {
    for (const auto& [name, content] : mainFiles())
      if (startFiles_.count(name) == 0) fs::remove(name);
    for (const auto& [name, content] : startFiles_)
      if (!fs::exists(name) || readText(name) != content) std::ofstream(name, std::ios::binary) << content;
  }

  State state() {
    State s;
    Configuration& study = configuration();
    std::ostringstream text;
    study.write(text);
    s.text = text.str();
    s.revision = study.getPrep().getSamples().getRevision();
    s.runs = study.getModel().getRunCount();
    if (s.runs > 0) study.getModel().getResults().readRun(s.runs - 1, s.lastResults);
    s.unsaved = controller().isUnsaved() != 0;
    s.fileName = study.getFileName();
    for (const auto& entry : fs::recursive_directory_iterator(main)) {
      if (!entry.is_regular_file()) continue;
      if (entry.path().string().find("/bin/") != std::string::npos) continue;  // the demo programs
      const std::string name = entry.path().filename().string();
      if (name.rfind(kSaveTemporary, 0) == 0) s.temporaries.push_back(entry.path().string());
      if (name == "config.dat") continue;
      s.files[entry.path().string()] = readText(entry.path().string());
    }
    return s;
  }
  static bool sameOutcome(const State& a, const State& b) {
    return a.text == b.text && a.runs == b.runs && a.lastResults == b.lastResults &&
           a.unsaved == b.unsaved && a.fileName == b.fileName && a.files == b.files &&
           a.temporaries == b.temporaries;
  }
  static bool unchanged(const State& before, const State& now) {
    return sameOutcome(before, now) && before.revision == now.revision;
  }

  // k of a run that fails nothing, and of one that leaves the failing gesture out.
  static constexpr std::uint64_t kNone = 0;
  static constexpr std::uint64_t kLeftOut = UINT64_MAX;

  struct Run {
    State before, after;
    std::string boxesShown;
    bool escaped = false;  // an allocation failure left the command (it would end the program)
    std::uint64_t count = 0;
  };

  // One run of the case from a fresh program, failing its k-th allocation.
  Run runOnce(const Case& c, std::uint64_t k) {
    Run run;
    // Every run starts from the same files: the program as it ended leaves its own (config.dat).
    panel.reset();
    putBackFiles();
    restart();
    UncountedDialogs localBoxes;
    WindowScript localWindows;
    // A window whose OK ran out of memory stays open with the box over it, as it should.
    localWindows.leftOpenFails = false;
    boxes_ = &localBoxes;
    windows_ = &localWindows;
    c.prepare(*this);
    localBoxes.boxes.clear();
    run.before = state();
    armedRevision_ = run.before.revision;
    k_ = k == kNone ? kLeftOut - 1 : k;  // kNone: an allocation never reached
    count_ = 0;
    std::string what;
    try {
      // The command is the test's code but for its gestures.
      UncountedAllocations uncounted;
      if (!c.armsItself) {
        FailingAllocations::arm(k_);
        armed_ = true;
      }
      c.command(*this);
    } catch (const std::exception& e) {
      run.escaped = true;
      what = e.what();
    }
    if (armed_) {
      count_ = FailingAllocations::disarm();
      armed_ = false;
    }
    run.count = count_;
    // The sample as it was when the failing part began.
    run.before.revision = armedRevision_;
    localWindows.clear();
    run.after = state();
    for (const BoxRequest& box : localBoxes.boxes) run.boxesShown += box.message + "\n";
    if (run.escaped) run.boxesShown += "(left the command: " + what + ")\n";
    boxes_ = &dialogs;
    windows_ = &script;
    return run;
  }

 private:
  ScriptedDialogs* boxes_ = &dialogs;
  WindowScript* windows_ = &script;
  std::uint64_t k_ = kNone;
  std::uint64_t count_ = 0;
  bool armed_ = false;
  std::uint64_t armedRevision_ = 0;
  std::map<std::string, std::string> startFiles_;
};

void AllocationSweepTest::sweep(const Case& c) {
  startFiles_ = mainFiles();
  const Run reference = runOnce(c, kNone);
  ASSERT_FALSE(reference.escaped) << reference.boxesShown;
  const State& expected = reference.after;
  const std::uint64_t total = reference.count;
  ASSERT_GT(total, 0u);
  EXPECT_TRUE(expected.temporaries.empty()) << describe(expected);
  // A case that fails one gesture inside the command: as it was is the command without it.
  std::optional<State> without;
  if (c.armsItself) {
    const Run leftOut = runOnce(c, kLeftOut);
    ASSERT_FALSE(leftOut.escaped) << leftOut.boxesShown;
    without = leftOut.after;
  }
  std::optional<State> partDone;
  if (c.firstPart) {
    const Run part = runOnce(Case{c.name, c.prepare, c.firstPart}, kNone);
    ASSERT_FALSE(part.escaped) << part.boxesShown;
    partDone = part.after;
  }
  // The study as the first part leaves it, its files as that part or the whole command.
  auto asAfterTheFirstPart = [&](const State& now) {
    if (!partDone) return false;
    State study = now;
    study.files = partDone->files;
    if (!sameOutcome(*partDone, study)) return false;
    auto content = [](const State& s, const std::string& name) -> std::optional<std::string> {
      const auto it = s.files.find(name);
      if (it == s.files.end()) return std::nullopt;
      return it->second;
    };
    std::set<std::string> names;
    for (const State* s : std::initializer_list<const State*>{&now, &*partDone, &expected})
      for (const auto& file : s->files) names.insert(file.first);
    return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
      const auto here = content(now, name);
      return here == content(*partDone, name) || here == content(expected, name);
    });
  };
  const std::uint64_t stride = total <= kDense ? 1 : std::max<std::uint64_t>(1, (total - kDense) / kSparse);
  int tried = 0, failedSoftly = 0, completed = 0, faulty = 0;
  std::vector<std::string> faults;
  for (std::uint64_t k = 1;; k = k < kDense ? k + 1 : k + stride) {
    const Run run = runOnce(c, k);
    ++tried;
    if (run.count < k) break;  // the command completed without reaching the k-th allocation
    const State& now = run.after;
    State start = without ? *without : run.before;
    start.revision = run.before.revision;
    const bool box = run.boxesShown.find("Not enough memory") != std::string::npos;
    std::string fault;
    if (run.escaped) {
      fault = unchanged(start, now) ? "left the command (the study as it was)"
                                    : "left the command with the study changed: " + describe(now);
    } else if (sameOutcome(now, expected)) {
      ++completed;
    } else if ((unchanged(start, now) || asAfterTheFirstPart(now)) && box) {
      ++failedSoftly;
    } else if (unchanged(start, now)) {
      fault = "failed without a box saying what ran out";
    } else {
      fault = "ended with another study: " + describe(now) + " (before: " + describe(start) +
              "; expected: " + describe(expected) + ")" + differences(start, now) +
              (partDone ? "; from the first part's: " + differences(*partDone, now) : "");
    }
    if (!fault.empty()) ++faulty;
    if (!fault.empty() && faults.size() < 12)
      faults.push_back("k = " + std::to_string(k) + ": " + fault + "\n  boxes: " + run.boxesShown);
    if (k > total + kDense) break;
  }
  std::cout << "[ sweep    ] " << c.name << ": " << total << " allocations, " << tried
            << " runs, " << completed << " completed, " << failedSoftly << " failed with a box, "
            << faulty << " faults\n";
  for (const std::string& fault : faults) ADD_FAILURE() << c.name << ": " << fault;
}

using Sweep = AllocationSweepTest;

void openStudy(Sweep& t) { t.open("study.psc"); }

// The study opened and its model offered for selection (Monte Carlo).
void openStudyForItsModel(Sweep& t) {
  openStudy(t);
  press(t.window(), "BMonteCarlo");
}

// Demo > Linear; the demo's model help, where it comes up modal (over a box of the demo's entry).
void openLinearDemo(Sweep& t) {
  t.windows().on("Help - Linear", [](Panel& help) { help.hide(); });
  pickMenu(t.window(), "MnMenu", 1, 1);
}

// The post-processor main window with `work` done in it; dismissed.
void inPostProcessor(Sweep& t, std::function<void(Sweep&, Panel&)> work) {
  t.windows().on("PSpopMain", [&t, work](Panel& spop) {
    work(t, spop);
    callBack(spop, "dismiss");
  });
  press(t.window(), "BAnalyse");
}

void selectFirstOutput(Sweep& t, Panel& spop) {
  auto* variables = spop.gadget<Matrix>("MaVariables");
  ASSERT_NE(variables, nullptr);
  variables->clearSelection();
  variables->selectionModel()->select(variables->model()->index(0, 0), QItemSelectionModel::Select);
  t.windows().on("PSelectVariable", [](Panel& dialog) { callBack(dialog, "newVar"); });
  callBack(spop, "add");
}

const std::vector<Sweep::Case>& cases() {
  static const std::vector<Sweep::Case> table = {
      {"SaveAs", openStudy,
       [](Sweep& t) {
         t.boxes().answerFile(t.at("copy.psc"));
         pickMenu(t.window(), "MnMenu", 0, 1);  // File > Save configuration as...
       }},
      {"QuickSave",
       [](Sweep& t) {
         openStudy(t);
         // A change to save: the other sample file loaded.
         press(t.window(), "ROld");
         t.boxes().answerFile(t.at("other.sam"));
         press(t.window(), "BOld");
       },
       [](Sweep& t) { pickMenu(t.window(), "MnMenu", 0, 2); }},  // File > Save configuration
      {"SavePostProcessorFile", openStudy,
       [](Sweep& t) {
         inPostProcessor(t, [](Sweep& t, Panel& spop) {
           t.boxes().answerFile(t.at("copy.spc"));
           t.failing([&spop] { callBack(spop, "save"); });
         });
       },
       true},
      {"SaveSelectedSamples", openStudy,
       [](Sweep& t) {
         // Visualize..., two factors or more to the cobwebs plot, and its rows saved as a sample
         // file (no band drawn: every row).
         t.windows().on("PPlots", [&t](Panel& plots) {
           plots.gadget<QListWidget>("SlAvailable")->selectAll();
           callBack(plots, "right");
           t.windows().on("Cobwebs plot", [&t](Panel& cobwebs) {
             t.boxes().answerFile(t.at("copy.sam"));
             t.failing([&cobwebs] { callBack(cobwebs, "save"); });
             callBack(cobwebs, "close");
           });
           press(plots, "BCobwebs");
           callBack(plots, "dismiss");
         });
         press(t.window(), "BVisualize");
       },
       true},
      {"Generate",
       [](Sweep& t) {
         // Generate is offered once the sample's definition has been through Configure...
         openStudy(t);
         press(t.window(), "RGenerate");
         t.windows().on("PPrepMain", [](Panel& prep) { press(prep, "BOk"); });
         press(t.window(), "BConfigure");
       },
       [](Sweep& t) {
         t.boxes().answerBox(true);  // replace the sample held
         press(t.window(), "BGenerate");
       }},
      {"ConfigureUnchanged", openStudy,
       [](Sweep& t) {
         t.windows().on("PPrepMain", [](Panel& prep) { press(prep, "BOk"); });
         press(t.window(), "BConfigure");
       }},
      {"ConfigureChanged", openStudy,
       [](Sweep& t) {
         t.windows().on("PPrepMain", [&t](Panel& prep) {
           pickMethod(prep, "Random");
           t.windows().on("PRandom", [](Panel& dialog) {
             typeInto(dialog, "NExecution", "45");
             press(dialog, "BOk");
           });
           press(prep, "BSpecify");
           press(prep, "BOk");
         });
         press(t.window(), "BConfigure");
       }},
      {"SelectModelUnchanged",
       openStudyForItsModel,
       [](Sweep& t) {
         t.windows().on("Model Selection", [](Panel& selection) { press(selection, "BOk"); });
         press(t.window(), "BSelectInput");
       }},
      {"SelectModelChanged",
       openStudyForItsModel,
       [](Sweep& t) {
         t.windows().on("Model Selection", [](Panel& selection) {
           typeInto(selection, "TOutput", "Demo/Other.dat");
           press(selection, "BOk");
         });
         press(t.window(), "BSelectInput");
       }},
      {"LoadProject", openStudy, [](Sweep& t) { t.open("other.psc"); }},
      {"LoadSampleFile",
       [](Sweep& t) {
         openStudy(t);
         press(t.window(), "ROld");
       },
       [](Sweep& t) {
         t.boxes().answerFile(t.at("other.sam"));
         press(t.window(), "BOld");
       }},
      {"ImportExternalSamples",
       [](Sweep& t) {
         openStudy(t);
         press(t.window(), "RImport");
       },
       [](Sweep& t) {
         t.boxes().answerFile(t.at("measured.txt"));
         press(t.window(), "BImport");
       }},
      {"LoadPostProcessorFile", openStudy,
       [](Sweep& t) {
         t.boxes().answerFile(t.at("other.spc"));
         press(t.window(), "BSpopFile");
       }},
      {"LinearDemo", openStudy, openLinearDemo},
      {"StartOfTheLinearDemo",
       openLinearDemo,
       [](Sweep& t) {
         t.boxes().answerBox(true);  // replace the sample held
         press(t.window(), "BStart");
       },
       false,
       [](Sweep& t) {
         // The generation Start begins with (the demo's window offers no Generate of its own).
         t.boxes().answerBox(true);
         ASSERT_EQ(t.program().generateSamples(), 1);
       }},
      {"StartOfTheLinearDemoKeepingItsSample",
       openLinearDemo,
       [](Sweep& t) {
         t.boxes().answerBox(false);  // keep the sample held: the run writes it for the model
         press(t.window(), "BStart");
       },
       false,
       [](Sweep&) {}},  // the study as it was; the model's files may be written
      {"Analyse", openStudy,
       [](Sweep& t) {
         t.windows().on("PSpopMain", [](Panel& spop) { callBack(spop, "dismiss"); });
         press(t.window(), "BAnalyse");
       }},
      {"UncertaintyAnalysis", openStudy,
       [](Sweep& t) {
         inPostProcessor(t, [](Sweep& t, Panel& spop) {
           selectFirstOutput(t, spop);
           t.windows().on("PGraphics", [](Panel& ua) { callBack(ua, "dismiss"); });
           t.failing([&spop] { press(spop, "BUa"); });
         });
       },
       true},
  };
  return table;
}

class AllocationSweep : public AllocationSweepTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(AllocationSweep, EveryAllocationFailureEndsInTheResultOrInABoxWithTheStudyAsItWas) {
  sweep(cases()[GetParam()]);
}

INSTANTIATE_TEST_SUITE_P(Commands, AllocationSweep, ::testing::Range<std::size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::string(cases()[info.param].name);
                         });

}  // namespace
}  // namespace pyxtar
