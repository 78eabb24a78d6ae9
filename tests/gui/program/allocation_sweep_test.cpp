// Every command of a small study, through the windows, with its k-th allocation failing, for
// k = 1, 2, ... until the command no longer reaches it: the program goes on, and either the
// command ends as it does without the failure (the same study, files and unsaved mark), or a box
// says what ran out ("Not enough memory ...") and the study, its unsaved mark, its project file
// name and every file in the main directory are as they were, with no temporary file of a save
// left. Nothing reports success with another study.
//
// An allocation is one of operator new (tests/support/failing_allocations.h), on any thread. A
// command that opens windows makes thousands of them, most in the windows' own making: past the
// first kDense allocations k steps through the rest in about kSparse strides (each case says how
// many it made and how many it tried).

#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/sampling_method.h"
#include "study/configuration.h"
#include "study/run_results.h"
#include "tests/gui/program/program_support.h"
#include "tests/support/failing_allocations.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <map>
#include <span>
#include <sstream>

namespace pyxtar {
namespace {

using namespace program_testing;
using testing::FailingAllocations;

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

class AllocationSweepTest : public ProgramTest {
 public:
  // What a case reaches of the fixture.
  Panel& window() { return *panel; }
  std::string at(const std::string& name) const { return path(name); }
  ScriptedDialogs& boxes() { return *boxes_; }
  WindowScript& windows() { return *windows_; }
  // A case that arms the failure itself (around the part of the command that is its own).
  // The study as it was is then taken when it arms.
  void armNow() {
    if (selfArmed_) armedBefore_ = state();
    FailingAllocations::arm(k_);
    armed_ = true;
  }
  void disarmNow() { count_ = FailingAllocations::disarm(); armed_ = false; }

  void open(const std::string& name) {
    boxes().answerFile(at(name));
    panel->menuEntry("MnMenu", 0, 0)->trigger();  // File > Open
  }

  struct Case {
    const char* name;
    std::function<void(AllocationSweepTest&)> prepare;  // not armed
    std::function<void(AllocationSweepTest&)> command;
    bool armsItself = false;
  };
  void sweep(const Case& c);

 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    writeStudy("study", 3, 40, 5);
    writeStudy("other", 2, 30, 9);
    std::ofstream(path("measured.txt")) << "3\n2\nx\ny\n1 2\n3 4\n5 6\n";
    std::ofstream(path("copy.psc")) << "an old file that a failed save leaves as it is\n";
    std::ofstream(path("copy.spc")) << "an old file that a failed save leaves as it is\n";
  }

  // A study of `factors` factors U(0, 1), a Random design of `runs` runs (its sample also in
  // <name>.sam), the Linear demo program as its model and the results y = sum of x; saved as
  // <name>.psc and as the post-processor file <name>.spc.
  void writeStudy(const std::string& name, int factors, int runs, int seed) {
    PrepConfiguration prep;
    for (int i = 1; i <= factors; ++i) {
      auto factor = createFactor("Uniform");
      factor->setName("x" + std::to_string(i));
      ASSERT_EQ(prep.getFactors().addFactor(std::move(factor)), 1);
    }
    auto method = createSamplingMethod(kRandomSampling);
    method->setExecutions(runs);
    method->setSeed(seed);
    prep.setSamplingMethod(method.get());
    ASSERT_EQ(prep.prepareGeneration(), 1) << prep.getErrorText();
    for (int step = 1, percent = 0; percent < 100; ++step) {
      percent = prep.generateStep(step);
      ASSERT_GE(percent, 0) << prep.getErrorText();
    }
    prep.setSampleFileName(path(name + ".sam"));
    ASSERT_EQ(prep.saveSampleFile(path(name + ".sam")), 1) << prep.getErrorText();
    ModelLink model;
    model.setKind(ModelKind::External);
    model.setExecutable(path("bin/Linear"));
    model.setOutputFile("Demo/Linear.dat");
    RunResults computed;
    computed.setVariableNames({"Sum"});
    computed.setTimeMode(TimeMode::None);
    std::vector<double> x(factors);
    for (int run = 0; run < runs; ++run) {
      ASSERT_EQ(prep.getSamples().getLine(run, x.data()), 1);
      double y = 0;
      for (double v : x) y += v;
      computed.beginRun();
      computed.addTimePoint(0.0, std::span<const double>(&y, 1));
    }
    ASSERT_EQ(computed.finish(), 1);
    model.installResults(std::move(computed));
    Configuration study;
    ASSERT_EQ(study.setModel(model), 1);
    study.setPrep(prep);
    ASSERT_EQ(study.save(path(name + ".psc")), 1) << study.getErrorText();
    std::string error, warning;
    ASSERT_EQ(saveAnalysisFile(path(name + ".spc"), prep, model, SpopConfiguration(), error, warning), 1)
        << error;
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

  // One run of the case from a fresh program: k = 0 fails nothing. Whether an allocation failure
  // left the command (it would end the program).
  bool runOnce(const Case& c, std::uint64_t k, State& before, State& after, std::string& boxesShown) {
    restart();
    ScriptedDialogs localBoxes;
    WindowScript localWindows;
    boxes_ = &localBoxes;
    windows_ = &localWindows;
    c.prepare(*this);
    localBoxes.boxes.clear();
    before = state();
    k_ = k == 0 ? UINT64_MAX : k;
    count_ = 0;
    selfArmed_ = c.armsItself;
    bool escaped = false;
    std::string what;
    try {
      if (!c.armsItself) armNow();
      c.command(*this);
    } catch (const std::exception& e) {
      escaped = true;
      what = e.what();
    }
    if (armed_) disarmNow();
    if (c.armsItself) before = armedBefore_;
    localWindows.clear();
    after = state();
    boxesShown.clear();
    for (const BoxRequest& box : localBoxes.boxes) boxesShown += box.message + "\n";
    if (escaped) boxesShown += "(left the command: " + what + ")\n";
    boxes_ = &dialogs;
    windows_ = &script;
    return escaped;
  }

 private:
  ScriptedDialogs* boxes_ = &dialogs;
  WindowScript* windows_ = &script;
  std::uint64_t k_ = UINT64_MAX;
  std::uint64_t count_ = 0;
  bool armed_ = false;
  bool selfArmed_ = false;
  State armedBefore_;
};

void AllocationSweepTest::sweep(const Case& c) {
  State before, expected;
  std::string shown;
  ASSERT_FALSE(runOnce(c, 0, before, expected, shown));
  const std::uint64_t total = count_;
  ASSERT_GT(total, 0u);
  EXPECT_TRUE(expected.temporaries.empty()) << describe(expected);
  const std::uint64_t stride = total <= kDense ? 1 : std::max<std::uint64_t>(1, (total - kDense) / kSparse);
  int tried = 0, failedSoftly = 0, completed = 0, faulty = 0;
  std::vector<std::string> faults;
  for (std::uint64_t k = 1;; k = k < kDense ? k + 1 : k + stride) {
    State start, now;
    const bool escaped = runOnce(c, k, start, now, shown);
    ++tried;
    if (count_ < k) break;  // the command completed without reaching the k-th allocation
    const bool box = shown.find("Not enough memory") != std::string::npos;
    std::string fault;
    if (escaped) {
      fault = unchanged(start, now) ? "left the command (the study as it was)"
                                    : "left the command with the study changed: " + describe(now);
    } else if (sameOutcome(now, expected)) {
      ++completed;
    } else if (unchanged(start, now) && box) {
      ++failedSoftly;
    } else if (unchanged(start, now)) {
      fault = "failed without a box saying what ran out";
    } else {
      fault = "ended with another study: " + describe(now) + " (before: " + describe(start) +
              "; expected: " + describe(expected) + ")";
    }
    if (!fault.empty()) ++faulty;
    if (!fault.empty() && faults.size() < 12)
      faults.push_back("k = " + std::to_string(k) + ": " + fault + "\n  boxes: " + shown);
    if (k > total + kDense) break;
  }
  std::cout << "[ sweep    ] " << c.name << ": " << total << " allocations, " << tried
            << " runs, " << completed << " completed, " << failedSoftly << " failed with a box, "
            << faulty << " faults\n";
  for (const std::string& fault : faults) ADD_FAILURE() << c.name << ": " << fault;
}

using Sweep = AllocationSweepTest;

void openStudy(Sweep& t) { t.open("study.psc"); }

// The post-processor main window with `work` done in it; dismissed.
void inPostProcessor(Sweep& t, std::function<void(Sweep&, Panel&)> work) {
  t.windows().on("PSpopMain", [&t, work](Panel& spop) {
    work(t, spop);
    spop.runCallback("dismiss");
  });
  press(t.window(), "BAnalyse");
}

void selectFirstOutput(Sweep& t, Panel& spop) {
  auto* variables = spop.gadget<Matrix>("MaVariables");
  ASSERT_NE(variables, nullptr);
  variables->clearSelection();
  variables->selectionModel()->select(variables->model()->index(0, 0), QItemSelectionModel::Select);
  t.windows().on("PSelectVariable", [](Panel& dialog) { dialog.runCallback("newVar"); });
  spop.runCallback("add");
}

const std::vector<Sweep::Case>& cases() {
  static const std::vector<Sweep::Case> table = {
      {"SaveAs", openStudy,
       [](Sweep& t) {
         t.boxes().answerFile(t.at("copy.psc"));
         t.window().menuEntry("MnMenu", 0, 1)->trigger();  // File > Save configuration as...
       }},
      {"QuickSave",
       [](Sweep& t) {
         openStudy(t);
         // A change to save: the other sample file loaded.
         press(t.window(), "ROld");
         t.boxes().answerFile(t.at("other.sam"));
         press(t.window(), "BOld");
       },
       [](Sweep& t) { t.window().menuEntry("MnMenu", 0, 2)->trigger(); }},  // File > Save configuration
      {"SavePostProcessorFile", openStudy,
       [](Sweep& t) {
         inPostProcessor(t, [](Sweep& t, Panel& spop) {
           t.boxes().answerFile(t.at("copy.spc"));
           t.armNow();
           spop.runCallback("save");
           t.disarmNow();
         });
       },
       true},
      {"Generate",
       [](Sweep& t) {
         openStudy(t);
         press(t.window(), "RGenerate");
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
       [](Sweep& t) {
         openStudy(t);
         press(t.window(), "BMonteCarlo");
       },
       [](Sweep& t) {
         t.windows().on("Model Selection", [](Panel& selection) { press(selection, "BOk"); });
         press(t.window(), "BSelectInput");
       }},
      {"SelectModelChanged",
       [](Sweep& t) {
         openStudy(t);
         press(t.window(), "BMonteCarlo");
       },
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
      {"LinearDemo", openStudy,
       [](Sweep& t) { t.window().menuEntry("MnMenu", 1, 1)->trigger(); }},  // Demo > Linear
      {"StartOfTheLinearDemo",
       [](Sweep& t) { t.window().menuEntry("MnMenu", 1, 1)->trigger(); },
       [](Sweep& t) { press(t.window(), "BStart"); }},
      {"UncertaintyAnalysis", openStudy,
       [](Sweep& t) {
         inPostProcessor(t, [](Sweep& t, Panel& spop) {
           selectFirstOutput(t, spop);
           t.windows().on("PGraphics", [](Panel& ua) { ua.runCallback("dismiss"); });
           t.armNow();
           press(spop, "BUa");
           t.disarmNow();
         });
       },
       true},
      {"Analyse", openStudy,
       [](Sweep& t) {
         t.windows().on("PSpopMain", [](Panel& spop) { spop.runCallback("dismiss"); });
         press(t.window(), "BAnalyse");
       }},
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
