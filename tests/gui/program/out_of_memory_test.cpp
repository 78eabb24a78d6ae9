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
#include "study/configuration.h"
#include "tests/gui/program/program_support.h"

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

// Every value of a sample, as text that tells two samples apart.
std::string sampleText(const SampleValues& samples) {
  std::ostringstream out;
  samples.write(out);
  return out.str();
}

class OutOfMemoryTest : public ProgramTest {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under a limited address space";
#endif
    ProgramTest::SetUp();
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

}  // namespace
}  // namespace pyxtar
