// Jobs that cannot get their memory, in the running program: a child process of the test opens
// a study, then may grow its address space by a little only (RLIMIT_AS) and asks, through the
// windows, for a job that needs far more. The job must stop with the "Error" box that says what
// was asked, leave the study and every file as they were, and a smaller job must then work in the
// same process. Before the jobs caught the failure the child ended on std::bad_alloc
// ("terminate called ...").
//
// AddressSanitizer reserves terabytes of address space: the sanitizer build skips these tests.

#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/sampling_method.h"
#include "analysis/sa_result.h"
#include "study/configuration.h"
#include "study/run_results.h"
#include "tests/gui/program/linear_study.h"
#include "tests/gui/program/program_support.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>
#include <sstream>

namespace pyxtar {
namespace {

using namespace program_testing;

// The variable that tells a test it runs in its own process (see RunsInItsOwnProcess).
constexpr const char* kChildVariable = "PYXTAR_OUT_OF_MEMORY_CHILD";

// In the test program as started by CTest: runs the current test again in a process of its own
// (the test program started anew for that test alone), expects it to pass there and answers true;
// the caller then returns. In that process: false, and the test goes on. A fork of this process
// would not do: the child lacks the threads the windows draw with, and waits for them forever.
bool ranInItsOwnProcess() {
  if (qEnvironmentVariableIsSet(kChildVariable)) return false;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kChildVariable, "1");
  // Large blocks are mapped on their own and given back when freed, and every thread takes its
  // memory from one arena, so that what the process holds when it limits its address space is what
  // it uses (not what it once used, nor what other threads' arenas keep in reserve).
  environment.insert("MALLOC_MMAP_THRESHOLD_", "131072");
  environment.insert("MALLOC_TRIM_THRESHOLD_", "131072");
  environment.insert("MALLOC_ARENA_MAX", "1");
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
  EXPECT_TRUE(child.waitForFinished(180000));
  const std::string output = child.readAll().toStdString();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the test's own process crashed:\n" << output;
  EXPECT_EQ(child.exitCode(), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  return true;
}

// From now on the process's address space may grow by `headroom` bytes past what it holds.
void limitAddressSpace(rlim_t headroom) {
  long pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + headroom;
  rlimit memory{limit, limit};
  ::setrlimit(RLIMIT_AS, &memory);
}

constexpr rlim_t kHeadroom = rlim_t{48} << 20;

// The boxes shown since `first`, one line each: kind, title, message.
std::string boxesSince(const ScriptedDialogs& dialogs, std::size_t first) {
  std::string text;
  for (std::size_t i = first; i < dialogs.boxes.size(); ++i) {
    const BoxRequest& box = dialogs.boxes[i];
    const char* kinds[] = {"Error", "Warning", "Question", "Information"};
    text += std::string("box ") + kinds[static_cast<int>(box.kind)] + " \"" + box.title + "\": " +
            box.message + "\n";
  }
  return text;
}

// A fingerprint of a file's bytes (FNV-1a, read in pieces: the file may be larger than the memory
// left), and its size.
std::string fileFingerprint(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::uint64_t hash = 14695981039346656037ull, size = 0;
  char piece[65536];
  while (in.read(piece, sizeof piece) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      hash = (hash ^ static_cast<unsigned char>(piece[i])) * 1099511628211ull;
    }
    size += static_cast<std::uint64_t>(in.gcount());
  }
  return std::to_string(size) + " bytes, " + std::to_string(hash);
}

// Every value of a sample, as text that tells two samples apart.
std::string sampleText(const SampleValues& samples) {
  std::ostringstream out;
  samples.write(out);
  return out.str();
}

class OutOfMemoryTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under a limited address space";
#endif
  }

  // A project of 8 factors U(0, 1), x1 and x2 with a rank correlation of 0.5 (Iman-Conover), a
  // Random design of `runs` runs writing study.sam; opened with File > Open.
  void openProject(int runs) {
    Configuration project;
    PrepConfiguration prep;
    for (int i = 1; i <= 8; ++i) {
      auto factor = createFactor("Uniform");
      factor->setName("x" + std::to_string(i));
      ASSERT_EQ(prep.getFactors().addFactor(std::move(factor)), 1);
    }
    prep.getFactors().setCorrelation(0, 1, 0.5);
    prep.getFactors().setCorrelationMethod(kImanConover);
    auto method = createSamplingMethod(kRandomSampling);
    method->setExecutions(runs);
    method->setSeed(11);
    prep.setSamplingMethod(method.get());
    prep.setSampleFileName(path("study.sam"));
    project.setPrep(prep);
    ASSERT_EQ(project.save(path("study.psc")), 1) << project.getErrorText();
    dialogs.answerFile(path("study.psc"));
    panel->menuEntry("MnMenu", 0, 0)->trigger();  // File > Open
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
    press(*panel, "RGenerate");  // the sample source
  }

  // Configure...: the Random design's dialog with `runs` typed; OK.
  void setRuns(const std::string& runs) {
    script.on("PPrepMain", [this, runs](Panel& prep) {
      pickMethod(prep, "Random");
      script.on("PRandom", [runs](Panel& dialog) {
        typeInto(dialog, "NExecution", runs);
        press(dialog, "BOk");
      });
      press(prep, "BSpecify");
      press(prep, "BOk");
    });
    press(*panel, "BConfigure");
  }

  // A study of three factors with a Random design of `runs` runs (linear_study.h).
  void writeStudy(const std::string& name, int runs, bool results) {
    writeLinearStudy(main, name, 3, runs, 5, results);
  }

  void open(const std::string& name) {
    dialogs.answerFile(path(name));
    panel->menuEntry("MnMenu", 0, 0)->trigger();  // File > Open
  }

  // What must stay as it was when a job fails: the study's sample and results, whether it is
  // saved, the window's title, and the files.
  struct Kept {
    std::uint64_t sample;  // the revision of the sample's values
    int runs;
    std::vector<double> lastResults;
    bool unsaved;
    std::string title;
    std::vector<std::string> files;
  };
  Kept kept(const std::vector<std::string>& files) {
    Kept now{configuration().getPrep().getSamples().getRevision(), configuration().getModel().getRunCount(), {},
             study().unsaved(), panel->windowTitle().toStdString(), {}};
    if (now.runs > 0) configuration().getModel().getResults().readRun(now.runs - 1, now.lastResults);
    for (const std::string& file : files) now.files.push_back(fileFingerprint(path(file)));
    return now;
  }
  void expectKept(const Kept& before, const std::vector<std::string>& files) {
    const Kept now = kept(files);
    EXPECT_EQ(now.sample, before.sample) << "the sample is kept";
    EXPECT_EQ(now.runs, before.runs);
    EXPECT_EQ(now.lastResults, before.lastResults);
    EXPECT_EQ(now.unsaved, before.unsaved);
    EXPECT_EQ(now.title, before.title);
    for (std::size_t i = 0; i < files.size(); ++i)
      EXPECT_EQ(now.files[i], before.files[i]) << files[i] << " is kept";
  }

  void save() {
    dialogs.answerFile(path("study.psc"));
    panel->menuEntry("MnMenu", 0, 1)->trigger();  // File > Save
  }
};

// Generate with 2,000,000 runs of 8 factors (122 MB of values alone) where 48 MB are left: the
// box, the study as it was (its sample of 1000 runs, saved or not as before), the sample file and
// the project file as they were; then 3000 runs are generated.
TEST_F(OutOfMemoryTest, AGenerationWithoutMemoryKeepsTheStudyAndASmallerOneWorks) {
  if (ranInItsOwnProcess()) return;
  openProject(1000);
  setRuns("1000");
  press(*panel, "BGenerate");
  ASSERT_EQ(configuration().getPrep().getSamples().getLineCount(), 1000);
  save();
  ASSERT_FALSE(study().unsaved());
  const std::string sampleFile = readText(path("study.sam"));
  const std::string projectFile = readText(path("study.psc"));
  const std::string sample = sampleText(configuration().getPrep().getSamples());

  setRuns("2000000");
  EXPECT_TRUE(study().unsaved());
  dialogs.boxes.clear();
  limitAddressSpace(kHeadroom);
  press(*panel, "BGenerate");
  EXPECT_EQ(boxesSince(dialogs, 0),
            "box Error \"Error\": Not enough memory to generate 2000000 runs of 8 factors\n"
            "(the sample values alone take about 122 MB)\n");
  EXPECT_EQ(panel->label("MlKelvora"), "Sample generation failed: the sample held before is kept");
  EXPECT_TRUE(study().unsaved());  // as Configure left it
  EXPECT_TRUE(sampleText(configuration().getPrep().getSamples()) == sample) << "the sample is kept";
  EXPECT_TRUE(readText(path("study.sam")) == sampleFile) << "the sample file is kept";
  EXPECT_EQ(readText(path("study.psc")), projectFile);
  EXPECT_TRUE(panel->isSensitive("BGenerate"));

  setRuns("3000");
  dialogs.boxes.clear();
  press(*panel, "BGenerate");
  EXPECT_EQ(boxesSince(dialogs, 0), "");
  EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), 3000);
  EXPECT_EQ(panel->label("MlKelvora"), "Sample generation completed");
}

// Start on a sample of 1,000,000 runs whose results cannot be read where 32 MB are left: the box
// names the output file; the results held, the sample and the project file stay;
// then a run of 1000 runs completes.
TEST_F(OutOfMemoryTest, AModelRunWhoseOutputsFindNoMemoryKeepsTheResultsHeld) {
  if (ranInItsOwnProcess()) return;
  writeStudy("big", 1000000, true);
  writeStudy("small", 1000, false);
  open("big.psc");
  press(*panel, "BMonteCarlo");
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
  // The run gives the model the sample in big.sam: the file the study belongs to stays.
  const std::vector<std::string> files = {"big.psc"};
  const Kept before = kept(files);
  ASSERT_EQ(before.runs, 1000000);
  ASSERT_FALSE(before.unsaved);

  limitAddressSpace(rlim_t{32} << 20);
  dialogs.answerBox(false);  // No: the model runs on the sample held
  press(*panel, "BStart");
  ASSERT_EQ(dialogs.boxes.size(), 2u) << boxesSince(dialogs, 0);
  EXPECT_EQ(dialogs.boxes[0].message.substr(0, 30), "One sample set already exists.");
  EXPECT_EQ(dialogs.boxes[1].kind, BoxKind::Error);
  EXPECT_EQ(dialogs.boxes[1].title, "Error");
  const std::string named = "Not enough memory to read the model results of 1000000 runs from the model output file\n" +
                            path("Demo/Linear.dat") + " (about ";
  EXPECT_EQ(dialogs.boxes[1].message.substr(0, named.size()), named);
  EXPECT_EQ(panel->label("MlKelvora"), "Monte Carlo execution failed: the model results held are kept");
  expectKept(before, files);
  EXPECT_TRUE(panel->isSensitive("BAnalyse"));
  EXPECT_TRUE(panel->isSensitive("BStart"));

  dialogs.boxes.clear();
  open("small.psc");
  dialogs.answerBox(false);
  press(*panel, "BStart");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Question);
  EXPECT_EQ(configuration().getModel().getRunCount(), 1000);
  EXPECT_EQ(panel->label("MlKelvora"), "Monte Carlo execution completed");
}

// Uncertainty and sensitivity analysis of 1,000,000 runs where 12 MB are left: a box each, the
// post-processor's results as they were (none); then the analyses of 1000 runs open their windows.
TEST_F(OutOfMemoryTest, AnAnalysisWithoutMemoryKeepsTheResultsAndASmallerOneWorks) {
  if (ranInItsOwnProcess()) return;
  writeStudy("big", 1000000, true);
  writeStudy("small", 1000, true);
  open("big.psc");
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
  const bool opened = analyse([&](Panel& spop) {
    addOutput(spop, 0);
    limitAddressSpace(rlim_t{12} << 20);
    press(spop, "BUa");
    press(spop, "BSa");
  });
  ASSERT_TRUE(opened);
  EXPECT_EQ(boxesSince(dialogs, 0),
            "box Error \"Error\": Not enough memory for the uncertainty analysis of 1000000 runs of 1 output\n"
            "(their values alone take about 8 MB)\n"
            "box Error \"Error\": Not enough memory for the sensitivity analysis of 1000000 runs of 1 output\n"
            "(their values alone take about 8 MB)\n");
  EXPECT_EQ(configuration().getSpop().getUaResults().getRunCount(), 0);
  const SaResult* result = configuration().getSpop().getResult();
  EXPECT_TRUE(result == nullptr || !result->isComputed());

  dialogs.boxes.clear();
  dialogs.answerBox(true);  // the changed selection is discarded
  open("small.psc");
  bool shown = false;
  ASSERT_TRUE(analyse([&](Panel& spop) {
    addOutput(spop, 0);
    script.on("PGraphics", [&](Panel& ua) {
      shown = true;
      ua.runCallback("dismiss");
    });
    press(spop, "BUa");
    script.on("PSaRandom", [](Panel& sa) { sa.runCallback("dismiss"); });
    press(spop, "BSa");
  }));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
  EXPECT_EQ(configuration().getSpop().getUaResults().getRunCount(), 1000);
  for (const BoxRequest& box : dialogs.boxes) EXPECT_NE(box.kind, BoxKind::Error) << box.message;
}

// Files that cannot be loaded where 12 MB are left: a sample file of 1,000,000 runs (Load of a
// saved sample file), a project and a post-processor file holding them with their results (one
// box each, saying so), and a project whose sample
// declares 2,000,000,000 runs. The box says so; the study, its window and its files stay; then the
// study of 1000 runs loads.
TEST_F(OutOfMemoryTest, AFileWithoutMemoryToLoadLeavesTheStudyAndASmallerOneLoads) {
  if (ranInItsOwnProcess()) return;
  writeStudy("big", 1000000, true);
  writeStudy("small", 1000, true);
  writeStudy("held", 500, true);
  {
    std::string declared = readText(path("held.psc"));
    const std::string size = "\n500\n3\n0\n";
    const std::size_t at = declared.find(size);
    ASSERT_NE(at, std::string::npos);
    declared.replace(at, size.size(), "\n2000000000\n3\n0\n");
    std::ofstream(path("declared.psc"), std::ios::binary) << declared;
  }
  const auto fileOf = [this](const std::string& name) {
    return " (a file of about " + std::to_string((fs::file_size(path(name)) + (1 << 19)) >> 20) + " MB)";
  };
  struct Case {
    const char* what;
    std::function<void()> load;  // the load that fails
    std::string boxes;
    std::function<void()> smaller;
  };
  const Case cases[] = {
      {"sample file",
       [this] {
         press(*panel, "ROld");
         dialogs.answerFile(path("big.sam"));
         press(*panel, "BOld");
       },
       "box Error \"Error\": Error reading samples file\nNot enough memory to load the sample file\n" +
           path("big.sam") + fileOf("big.sam") + "\n",
       [this] {
         dialogs.answerFile(path("small.sam"));
         press(*panel, "BOld");
       }},
      {"project of a large sample",
       [this] { open("big.psc"); },
       "box Error \"Error\": Not enough memory to load the project file\n" + path("big.psc") + fileOf("big.psc") + "\n",
       [this] { open("small.psc"); }},
      {"post-processor file",
       [this] {
         dialogs.answerFile(path("big.spc"));
         press(*panel, "BSpopFile");
       },
       "box Error \"Error\": Not enough memory to load the file\n" + path("big.spc") + fileOf("big.spc") + "\n",
       [this] {
         dialogs.answerFile(path("small.spc"));
         press(*panel, "BSpopFile");
       }},
      {"project declaring a huge sample",
       [this] { open("declared.psc"); },
       "box Error \"Error opening file\": Error reading configuration file.\n",
       [this] { open("small.psc"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    open("held.psc");
    ASSERT_EQ(configuration().getPrep().getSamples().getLineCount(), 500);
    const std::vector<std::string> files = {"held.psc", "held.sam", "big.psc", "big.sam", "big.spc", "declared.psc"};
    const Kept before = kept(files);
    dialogs.boxes.clear();
    {
      // The limit holds for the case only: the next case starts with the memory it needs.
      rlimit saved{};
      ::getrlimit(RLIMIT_AS, &saved);
      long pages = 0;
      if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
      }
      rlimit limited{static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{12} << 20),
                     saved.rlim_max};
      ::setrlimit(RLIMIT_AS, &limited);
      c.load();
      EXPECT_EQ(boxesSince(dialogs, 0), c.boxes);
      expectKept(before, files);
      dialogs.boxes.clear();
      c.smaller();
      EXPECT_EQ(boxesSince(dialogs, 0), "");
      EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), 1000);
      ::setrlimit(RLIMIT_AS, &saved);
    }
  }
}

// Configure... and Select model... of a study of 2,000,000 runs x 3 factors with its results (48
// MB of sample values) where 32 MB are left, each with OK unchanged and then changed: they edit
// the definition and need no copy of the values. Unchanged, the study stays as it was (the same
// sample revision and results, saved); changed, it is unsaved and keeps its sample and results,
// which no longer belong. The save of that study, which leaves them out, where 16 MB are left
// writes the definition alone.
TEST_F(OutOfMemoryTest, TheDefinitionWindowsAndASaveThatLeavesTheValuesOutCopyNoValues) {
  if (ranInItsOwnProcess()) return;
  writeStudy("big", 2000000, true);
  open("big.psc");
  press(*panel, "BMonteCarlo");
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
  const std::vector<std::string> files = {"big.psc", "big.sam"};
  const Kept before = kept(files);
  ASSERT_EQ(before.runs, 2000000);
  ASSERT_FALSE(before.unsaved);

  limitAddressSpace(rlim_t{32} << 20);
  script.on("PPrepMain", [](Panel& prep) { press(prep, "BOk"); });
  press(*panel, "BConfigure");
  script.on("Model Selection", [](Panel& selection) { press(selection, "BOk"); });
  press(*panel, "BSelectInput");
  EXPECT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
  EXPECT_EQ(boxesSince(dialogs, 0), "");
  expectKept(before, files);
  EXPECT_TRUE(configuration().sampleFitsFactors());
  EXPECT_EQ(configuration().resultsProblem(), "");

  setRuns("1000");
  script.on("Model Selection", [](Panel& selection) {
    typeInto(selection, "TOutput", "Demo/Other.dat");
    press(selection, "BOk");
  });
  press(*panel, "BSelectInput");
  EXPECT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
  EXPECT_EQ(boxesSince(dialogs, 0), "");
  EXPECT_TRUE(study().unsaved());
  EXPECT_EQ(configuration().getPrep().getSamples().getRevision(), before.sample);
  EXPECT_EQ(configuration().getModel().getRunCount(), before.runs);
  EXPECT_EQ(configuration().getPrep().getMethod()->getExecutions(), 1000);
  EXPECT_EQ(configuration().getModel().getOutputFile(), "Demo/Other.dat");
  EXPECT_FALSE(configuration().sampleFitsFactors());

  limitAddressSpace(rlim_t{16} << 20);
  dialogs.answerBox(true);  // save without the rows and results
  save();
  ASSERT_EQ(dialogs.boxes.size(), 1u) << boxesSince(dialogs, 0);
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Question);
  EXPECT_FALSE(study().unsaved());
  EXPECT_EQ(configuration().getPrep().getSamples().getRevision(), before.sample);
  Configuration saved;
  ASSERT_EQ(saved.load(path("study.psc")), 1) << saved.getErrorText();
  EXPECT_EQ(saved.getPrep().getSamples().getLineCount(), 0);
  EXPECT_EQ(saved.getPrep().getMethod()->getExecutions(), 1000);
  EXPECT_EQ(saved.getModel().getRunCount(), 0);
  EXPECT_EQ(saved.getModel().getOutputFile(), "Demo/Other.dat");
}

// The files a save leaves beside its target when it is interrupted (none must stay).
std::vector<std::string> temporaryFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".pyxtar-save-", 0) == 0) names.push_back(name);
  }
  return names;
}

// For a scope: the process's address space may grow by `headroom` bytes past what it holds; the
// limit is lifted again at the end of the scope. The memory the process freed but keeps (in the
// heap, between blocks in use) is taken first and held for the scope, so that the headroom is all
// there is.
class AddressSpaceLeft {
 public:
  explicit AddressSpaceLeft(rlim_t headroom) {
    for (;;) {
      const std::size_t free = ::mallinfo2().fordblks;
      void* block = std::malloc(std::size_t{64} << 10);
      if (block == nullptr) break;
      if (::mallinfo2().fordblks >= free) {  // new memory: the kept memory is taken
        std::free(block);
        break;
      }
      held_.push_back(block);
    }
    ::getrlimit(RLIMIT_AS, &previous_);
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    rlimit limited{static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + headroom,
                   previous_.rlim_max};
    ::setrlimit(RLIMIT_AS, &limited);
  }
  ~AddressSpaceLeft() {
    ::setrlimit(RLIMIT_AS, &previous_);
    for (void* block : held_) std::free(block);
  }
  AddressSpaceLeft(const AddressSpaceLeft&) = delete;
  AddressSpaceLeft& operator=(const AddressSpaceLeft&) = delete;

 private:
  rlimit previous_{};
  std::vector<void*> held_;
};

// A study of 2,000,000 runs of 8 factors just generated, not saved, where 1 MB is left: File > Save
// configuration as... onto another project file, and File > Save onto its own. Each shows the box
// that says what ran out; the file keeps its bytes and no temporary file stays beside it; the
// study keeps its sample, its project file and its unsaved mark (the window's title too). Before
// the saves caught the failure the program ended on std::bad_alloc and left the temporary file.
TEST_F(OutOfMemoryTest, ASaveWithoutMemoryKeepsTheStudyUnsavedAndTheFile) {
  if (ranInItsOwnProcess()) return;
  openProject(2000000);
  setRuns("2000000");
  press(*panel, "BGenerate");
  ASSERT_EQ(configuration().getPrep().getSamples().getLineCount(), 2000000);
  ASSERT_TRUE(study().unsaved());
  { std::ofstream(path("other.psc"), std::ios::binary) << "another project\n"; }
  const std::vector<std::string> files = {"study.psc", "study.sam", "other.psc"};
  struct Case {
    const char* what;
    int entry;  // in the File menu
    std::string target;
  };
  const Case cases[] = {
      {"Save configuration as...", 1, path("other.psc")},
      {"Save", 2, path("study.psc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Kept before = kept(files);
    dialogs.boxes.clear();
    {
      AddressSpaceLeft left(rlim_t{1} << 20);
      dialogs.answerFile(c.target);
      panel->menuEntry("MnMenu", 0, c.entry)->trigger();
    }
    EXPECT_EQ(boxesSince(dialogs, 0),
              "box Error \"Error\": Not enough memory to save the project file\n" + c.target + "\n");
    expectKept(before, files);
    EXPECT_TRUE(study().unsaved());
    EXPECT_EQ(configuration().getFileName(), path("study.psc"));
    EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), 2000000);
    EXPECT_EQ(temporaryFilesIn(main), std::vector<std::string>());
  }
}

// The post-processor file of a study of 2,000,000 runs with their results, saved from the
// post-processor's window over the file it was written to, where 1 MB is left: the box, the file's
// bytes, no temporary file, the study as it was when the save was asked for.
TEST_F(OutOfMemoryTest, APostProcessorFileSaveWithoutMemoryKeepsTheFile) {
  if (ranInItsOwnProcess()) return;
  writeStudy("big", 2000000, true);
  open("big.psc");
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
  const std::vector<std::string> files = {"big.psc", "big.sam", "big.spc"};
  Kept before;
  const bool opened = analyse([&](Panel& spop) {
    before = kept(files);
    dialogs.answerFile(path("big.spc"));
    {
      AddressSpaceLeft left(rlim_t{1} << 20);
      spop.runCallback("save");
    }
    expectKept(before, files);
  });
  ASSERT_TRUE(opened);
  ASSERT_EQ(before.runs, 2000000);
  EXPECT_EQ(boxesSince(dialogs, 0), "box Error \"Error\": Not enough memory to save the file\n" + path("big.spc") + "\n");
  EXPECT_EQ(temporaryFilesIn(main), std::vector<std::string>());
}

}  // namespace
}  // namespace pyxtar
