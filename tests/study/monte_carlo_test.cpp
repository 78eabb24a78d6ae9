// The Monte Carlo execution of the study controller: internal model runs with their progress
// window, external programs started as real processes (arguments, working directory, exit codes,
// signals, the stop button, output files that were not written), and the post-processor section
// installed after a run.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/sa_result.h"
#include "prep/factor_uniform.h"
#include "platform/temp_files.h"
#include "platform/text_lines.h"
#include "study/main_controller.h"
#include "scripted_study_ui.h"
#include "study_fixture.h"
#include "tests/support/refusing_disk.h"

namespace pyxtar {
namespace {

using testing::ScriptedStudyUi;
using testing::StudyTest;
using testing::readFile;
using testing::writeFile;

const std::string kPrograms = std::string(PYXTAR_BINARY_DIR) + "/bin";

// Watches a FIFO while the program works: whenever someone holds it open for reading (the program
// waiting for a writer), the watcher opens it for writing and closes it at once, so that the
// program comes free, and the test learns that it waited.
class FifoWatch {
 public:
  explicit FifoWatch(std::string path) : path_(std::move(path)), thread_([this] { watch(); }) {}
  ~FifoWatch() {
    done_ = true;
    thread_.join();
  }
  bool programWaited() const { return waited_; }

 private:
  void watch() {
    while (!done_) {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        waited_ = true;
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::string path_;
  std::atomic<bool> done_{false}, waited_{false};
  std::thread thread_;
};

class MonteCarloTest : public StudyTest {
 protected:
  void SetUp() override {
    StudyTest::SetUp();
    main_ = file("main");
    std::filesystem::create_directories(main_ + "/Demo");
    std::filesystem::create_directories(file("elsewhere"));
    controller_ = std::make_unique<MainController>(ui_, main_);
    // Three factors x1, x2, x3 ~ U(0, 1), 20 random runs; the sample file has a blank in its name.
    PrepConfiguration prep = testing::makePrep(20, file("my sample.sam"));
    auto x3 = createFactor("Uniform");
    x3->setName("x3");
    prep.getFactors().addFactor(std::move(x3));
    study().setPrep(prep);
  }

  Configuration& study() { return controller_->getConfiguration(); }

  // An executable shell script in the scratch directory (started directly, never through a shell
  // command line).
  std::string script(const std::string& name, const std::string& body) {
    const std::string path = file(name);
    writeFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
  }

  void externalModel(const std::string& executable, const std::string& outputFile) {
    ModelLink model;
    model.setExecutable(executable);
    model.setOutputFile(outputFile);
    model.setKind(ModelKind::External);
    study().setModel(model);
  }

  // y = x1 + x2 + x3 as an internal model with the factors in the given order.
  void internalModel(const std::vector<std::string>& factors,
                     const std::string& expression = "x1 + 2 * x2 + 4 * x3") {
    auto model = std::make_unique<InternalModel>();
    model->setName("sum model");
    for (const auto& f : factors) ASSERT_EQ(model->addFactor(f), 1);
    ASSERT_EQ(model->addExpression(0, "y", expression, 1), 1) << model->getErrorText();
    ModelLink link;
    link.setInternalModel(std::move(model));
    study().setModel(link);
  }

  std::vector<double> results() { return testing::modelValues(study().getModel()); }

  // A script body writing an output file "out.dat" of one variable y over `runs` runs.
  static std::string runsWriter(int runs) {
    const std::string n = std::to_string(runs);
    return "printf '1\\ny\\ntime = no\\n" + n + "\\n' > out.dat\n"
           "i=0; while [ $i -lt " + n + " ]; do echo $i >> out.dat; i=$((i+1)); done\n";
  }

  std::string main_;
  ScriptedStudyUi ui_;
  std::unique_ptr<MainController> controller_;
};

TEST_F(MonteCarloTest, ExternalProgramRunsInTheMainDirectoryAndItsResultsAreInstalled) {
  // Our current directory is not the main directory: the relative output file is the program's.
  std::filesystem::current_path(file("elsewhere"));
  externalModel(kPrograms + "/Linear", "Demo/Linear.dat");
  ASSERT_EQ(controller_->runMonteCarlo(0), 1) << ::testing::PrintToString(ui_.log);
  EXPECT_EQ(controller_->isBusy(), 0);
  EXPECT_TRUE(ui_.messages().empty());
  EXPECT_TRUE(std::filesystem::exists(main_ + "/Demo/Linear.dat"));
  EXPECT_TRUE(ui_.logged("external open external model execution / External model execution / " +
                         kPrograms + "/Linear / " + file("my sample.sam")));
  EXPECT_TRUE(ui_.logged("external closed"));

  // y = x1 + x2 + x3 of each sample row (6 significant digits in the output file).
  const SampleValues& samples = study().getPrep().getSamples();
  const std::vector<double> y = results();
  ASSERT_EQ(static_cast<int>(y.size()), samples.getLineCount());
  for (int r = 0; r < samples.getLineCount(); ++r) {
    double x[3];
    ASSERT_EQ(samples.getLine(r, x), 1);
    EXPECT_NEAR(y[r], x[0] + x[1] + x[2], 1e-5) << r;
  }
  // A fresh post-processor section: the program's variable, the result of a Random design.
  ASSERT_EQ(study().hasSpop(), 1);
  const SpopConfiguration& spop = study().getSpop();
  ASSERT_EQ(spop.getRecordCount(), 1);
  EXPECT_EQ(spop.getRecord(0)->name, "Sum");
  ASSERT_NE(spop.getResult(), nullptr);
  EXPECT_EQ(spop.getResult()->getKind(), kStandardResultKind);
  EXPECT_EQ(spop.getResult()->getFactorCount(), 3);
  EXPECT_EQ(spop.getResult()->getOutputCount(), 1);
  // The model section keeps the path as the user gave it.
  EXPECT_EQ(study().getModel().getOutputFile(), "Demo/Linear.dat");
}

TEST_F(MonteCarloTest, TheProgramGetsExactlyTwoArgumentsAndTheLoadedSample) {
  // Arguments are passed as they are: blanks and quotes in names need no quoting.
  const std::string program = script(
      "model \"quoted\".sh",
      "{ echo \"$#\"; echo \"$1\"; pwd; head -2 \"$1\" | tail -1; } > args.txt\n"
      "printf '1\\ny\\ntime = no\\n20\\n' > out.dat\n"
      "i=0; while [ $i -lt 20 ]; do echo $i >> out.dat; i=$((i+1)); done\n");
  externalModel(program, "out.dat");
  ASSERT_EQ(testing::generate(study().getPrep()), 1);
  // The sample exists only in memory (skip generation): the program still reads this sample.
  ASSERT_FALSE(std::filesystem::exists(file("my sample.sam")));
  ASSERT_EQ(controller_->runMonteCarlo(1), 1) << ::testing::PrintToString(ui_.log);
  EXPECT_EQ(readFile(main_ + "/args.txt"),
            "1\n" + file("my sample.sam") + "\n" + std::filesystem::canonical(main_).string() +
                "\n20\n");
  EXPECT_EQ(results().size(), 20u);
}

// A "\\" is an ordinary character of a file name here: a program so named runs as it is named.
TEST_F(MonteCarloTest, AProgramWhoseNameHoldsABackslashRuns) {
  externalModel(script("model\\run.sh", runsWriter(20)), "out.dat");
  ASSERT_EQ(testing::generate(study().getPrep()), 1);
  ASSERT_EQ(controller_->runMonteCarlo(1), 1) << ::testing::PrintToString(ui_.log);
  EXPECT_EQ(results().size(), 20u);
}

// An output file in a directory whose name holds a "\\": before the first run the file does not
// exist, and the path is still taken as written since that directory exists. A legacy path with
// "\\" for "/" is read with "/" when only that reading names an existing directory.
TEST_F(MonteCarloTest, AnOutputDirectoryWhoseNameHoldsABackslashIsTakenAsWritten) {
  struct Case {
    std::string directory;   // made before the run
    std::string outputFile;  // as the model section holds it
    std::string written;     // where the program writes
  };
  const Case cases[] = {{file("out\\put"), file("out\\put") + "/out.dat", file("out\\put") + "/out.dat"},
                        {main_ + "/legacy", "legacy\\out.dat", main_ + "/legacy/out.dat"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outputFile);
    ui_ = ScriptedStudyUi();
    std::filesystem::create_directories(c.directory);
    std::filesystem::remove(c.written);
    const std::string body = runsWriter(20) + "mv out.dat '" + c.written + "'\n";
    externalModel(script("model.sh", body), c.outputFile);
    ASSERT_EQ(testing::generate(study().getPrep()), 1);
    ASSERT_EQ(controller_->runMonteCarlo(1), 1) << ::testing::PrintToString(ui_.log);
    EXPECT_TRUE(ui_.messages().empty());
    EXPECT_EQ(results().size(), 20u);
    EXPECT_TRUE(std::filesystem::exists(c.written));
  }
}

// The imported external samples file is the user's: no generation or run writes it. The model
// reads the sample from the main directory's own file, and the imported file reads again.
TEST_F(MonteCarloTest, TheImportedSamplesFileIsNeverWritten) {
  std::string text = "20\n3\nx1\nx2\nx3\n";
  for (int r = 0; r < 20; ++r) text += std::to_string(r) + " " + std::to_string(r * 0.5) + " 1\n";
  const std::string imported = file("external.txt");
  writeFile(imported, text);
  for (const int skipGeneration : {0, 1}) {
    SCOPED_TRACE(skipGeneration);
    ui_ = ScriptedStudyUi();
    ASSERT_EQ(controller_->importExternalSamples(imported), 1);
    // The program's own file, where no other program writes: not in the shared main directory.
    const std::string own = controller_->sampleFileForModel();
    EXPECT_EQ(own, temporaryDirectory() + "/" + MainController::kImportedSampleFile);
    std::filesystem::remove(own);
    externalModel(kPrograms + "/Linear", "Demo/Linear.dat");
    ASSERT_EQ(controller_->runMonteCarlo(skipGeneration), 1) << ::testing::PrintToString(ui_.log);
    EXPECT_EQ(readFile(imported), text);
    EXPECT_TRUE(ui_.messages().empty());  // the import's stand-in is no news
    EXPECT_FALSE(std::filesystem::exists(main_ + "/" + MainController::kImportedSampleFile));
    EXPECT_TRUE(ui_.logged("external open external model execution / External model execution / " +
                           kPrograms + "/Linear / " + own));
    PrepConfiguration written;
    ASSERT_EQ(written.loadSampleFile(own), 1);
    EXPECT_EQ(testing::sampleValues(written), testing::sampleValues(study().getPrep()));
    const std::vector<double> y = results();
    ASSERT_EQ(y.size(), 20u);
    for (int r = 0; r < 20; ++r) EXPECT_NEAR(y[r], r * 1.5 + 1, 1e-4) << r;
    PrepConfiguration again;
    EXPECT_EQ(again.readExternalSamples(imported), 1);
  }
}

TEST_F(MonteCarloTest, AKeptSampleIsWrittenForTheProgram) {
  // A sample in memory that was never written; Start asks for a new one and the user keeps it.
  externalModel(kPrograms + "/Linear", "Demo/Linear.dat");
  ASSERT_EQ(testing::generate(study().getPrep()), 1);
  ASSERT_FALSE(std::filesystem::exists(file("my sample.sam")));
  ui_.answers = {0};
  ASSERT_EQ(controller_->runMonteCarlo(0), 1) << ::testing::PrintToString(ui_.log);
  ASSERT_TRUE(std::filesystem::exists(file("my sample.sam")));
  const SampleValues& samples = study().getPrep().getSamples();
  const std::vector<double> y = results();
  ASSERT_EQ(static_cast<int>(y.size()), samples.getLineCount());
  for (int r = 0; r < samples.getLineCount(); ++r) {
    double x[3];
    ASSERT_EQ(samples.getLine(r, x), 1);
    EXPECT_NEAR(y[r], x[0] + x[1] + x[2], 1e-5) << r;
  }
}

TEST_F(MonteCarloTest, FailedRunsInstallNothing) {
  ASSERT_EQ(testing::generate(study().getPrep()), 1);
  const std::string oldOutput = main_ + "/out.dat";
  writeFile(oldOutput, "1\nold\ntime = no\n20\n" + std::string(40, ' ') + "\n");
  struct Case {
    const char* name;
    std::string executable;
    std::string message;
  } cases[] = {
      {"exit code", script("exit2.sh", "exit 2\n"),
       "message error [Error] Model execution returned with error code 2"},
      {"signal", script("killed.sh", "kill -9 $$\n"),
       "message error [Error] Model execution returned with error code (killed by signal 9"},
      {"previous output", script("lazy.sh", "exit 0\n"),
       "message error [Error] Error reading model output file\nThe model did not write " +
           oldOutput},
      {"bad output", script("bad.sh", "echo garbage > out.dat\n"),
       "message error [Error] Error reading model output file"},
      {"fewer runs than sample rows", script("short.sh", runsWriter(10)),
       "message error [Error] Error reading model output file\nThe model output file holds 10 "
       "runs for a sample of 20 rows"},
      {"more runs than sample rows", script("long.sh", runsWriter(40)),
       "message error [Error] Error reading model output file\nThe model output file holds 40 "
       "runs for a sample of 20 rows"},
      {"missing program", file("no-such-model"),
       "message error [Error] The model execution process can't be loaded.\nError 2 (No such "
       "file or directory)\ncmd: \"" +
           file("no-such-model") + "\" \"" + file("my sample.sam") + "\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.log.clear();
    externalModel(c.executable, "out.dat");
    EXPECT_EQ(controller_->runMonteCarlo(1), 0);
    ASSERT_EQ(ui_.messages().size(), 1u) << ::testing::PrintToString(ui_.log);
    EXPECT_EQ(ui_.messages()[0].substr(0, c.message.size()), c.message);
    EXPECT_EQ(study().hasSpop(), 0);
    EXPECT_EQ(study().getModel().getRunCount(), 0);
    EXPECT_EQ(controller_->isBusy(), 0);
    EXPECT_EQ(ui_.openWindows, 0);
  }
}

// The program asked to end (a termination signal) while the reader's warning box is up: the run
// goes no further, nothing of it is installed, and no other box follows.
TEST_F(MonteCarloTest, AnEndWhileTheReadersWarningIsUpInstallsNothing) {
  ASSERT_EQ(testing::generate(study().getPrep()), 1);
  // "y-1" is read as "y_1" with a warning.
  externalModel(script("renamed.sh",
                       "printf '1\\ny-1\\ntime = no\\n20\\n' > out.dat\n"
                       "i=0; while [ $i -lt 20 ]; do echo $i >> out.dat; i=$((i+1)); done\n"),
                "out.dat");
  ui_.endAtFirstMessage = true;
  EXPECT_EQ(controller_->runMonteCarlo(1), 0);
  ASSERT_EQ(ui_.messages().size(), 1u) << ::testing::PrintToString(ui_.log);
  EXPECT_EQ(ui_.messages()[0], "message warning [Warning] The model variable y-1 will be modified in y_1");
  EXPECT_EQ(study().getModel().getRunCount(), 0);
  EXPECT_EQ(study().hasSpop(), 0);
  EXPECT_EQ(controller_->isBusy(), 0);
}

// A sample file that is a FIFO (a loaded project can name one, or the file can be replaced after it
// was chosen) is never waited on: the run says that it cannot write the sample, whether the sample
// is generated first or written for the program.
TEST_F(MonteCarloTest, ASampleFileThatIsAFifoIsNeverWaitedOn) {
  const std::string fifo = file("pipe.sam");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  externalModel(kPrograms + "/Linear", "Demo/Linear.dat");
  for (const int skipGeneration : {0, 1}) {
    SCOPED_TRACE(skipGeneration);
    ui_ = ScriptedStudyUi();
    ASSERT_EQ(study().getPrep().setSampleFileName(fifo), 1);
    if (skipGeneration == 1) {
      ASSERT_EQ(testing::generate(study().getPrep()), 1);
    }
    int result = -1;
    {
      FifoWatch watch(fifo);
      result = controller_->runMonteCarlo(skipGeneration);
      EXPECT_FALSE(watch.programWaited());
    }
    EXPECT_EQ(result, 0);
    ASSERT_EQ(ui_.messages().size(), 1u) << ::testing::PrintToString(ui_.log);
    const std::string message =
        "message error [Error] Error trying to write to the Sample file.\nIs it locked by "
        "another application?";
    EXPECT_EQ(ui_.messages()[0].substr(0, message.size()), message);
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_FALSE(std::filesystem::exists(main_ + "/Demo/Linear.dat"));
  }
}

// The sample file written for the program at Start: one the disk took but whose folder it did
// not (its flush after the rename fails) holds the sample, so the run goes on over it after a
// warning that a power cut may lose it; one larger than the stream's buffer that the system
// refuses fails the run with the system's reason, the old file kept.
TEST_F(MonteCarloTest, TheSampleFileForTheProgramWhoseSaveTheDiskMayLoseOrRefuses) {
  const std::string sampleFile = file("my sample.sam");
  struct Case {
    const char* what;
    int runs;
    int folderError;  // of the folder's flush
    rlim_t sizeLimit;  // 0: none
    int result;
    std::string message;
  };
  const Case cases[] = {
      {"folder not taken", 20, EIO, 0, 1,
       "message warning [Warning] " + testing::folderNotTakenWarning(sampleFile)},
      {"larger than the buffer, beyond the size limit", 60000, 0, 4096, 0,
       "message error [Error] Error trying to write to the Sample file.\nIs it locked by another "
       "application?\nCannot write " +
           sampleFile + ": File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A study of its own, without results.
    ui_ = ScriptedStudyUi();
    controller_ = std::make_unique<MainController>(ui_, main_);
    externalModel(kPrograms + "/Linear", "Demo/Linear.dat");
    // The sample file of the case before (none at first).
    const std::string before = std::filesystem::exists(sampleFile) ? readFile(sampleFile) : "";
    PrepConfiguration prep = testing::makePrep(c.runs, sampleFile);
    auto x3 = createFactor("Uniform");
    x3->setName("x3");
    prep.getFactors().addFactor(std::move(x3));
    ASSERT_EQ(testing::generate(prep), 1);
    study().setPrep(prep);
    int result = -1;
    {
      testing::RefusingDisk disk(0, c.folderError);
      std::optional<testing::FileSizeLimit> limit;
      if (c.sizeLimit != 0) limit.emplace(c.sizeLimit);
      result = controller_->runMonteCarlo(1);
    }
    EXPECT_EQ(result, c.result);
    ASSERT_EQ(ui_.messages().size(), 1u) << ::testing::PrintToString(ui_.log);
    EXPECT_EQ(ui_.messages()[0], c.message);
    if (c.result == 1) {
      PrepConfiguration read;
      ASSERT_EQ(read.loadSampleFile(sampleFile), 1) << read.getErrorText();
      testing::expectSameSamples(read, study().getPrep());
      EXPECT_EQ(static_cast<int>(results().size()), c.runs);
    } else {
      EXPECT_EQ(readFile(sampleFile), before);
    }
  }
}

TEST_F(MonteCarloTest, StopEndsTheProgramAndWhatItStarted) {
  ASSERT_EQ(testing::generate(study().getPrep()), 1);
  // The program starts a helper and waits; both belong to its process group.
  externalModel(script("slow.sh", "sleep 60 &\necho $! > helper.pid\nwait\n"), "out.dat");
  ui_.stopAfterSteps = 2;
  EXPECT_EQ(controller_->runMonteCarlo(1), 0);
  EXPECT_TRUE(ui_.messages().empty());
  EXPECT_EQ(ui_.entries("external animate").size(), 2u);
  EXPECT_EQ(ui_.openWindows, 0);
  EXPECT_EQ(controller_->isBusy(), 0);
  EXPECT_EQ(study().hasSpop(), 0);
  const std::string pid = readFile(main_ + "/helper.pid");
  ASSERT_FALSE(pid.empty());
  // The helper got SIGTERM: it is gone or a zombie waiting for init.
  std::string state;
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::ifstream stat("/proc/" + std::string(trim(pid)) + "/stat");
    if (!stat) break;
    std::getline(stat, state);
    if (state.find(") Z") != std::string::npos) break;
    ::usleep(20000);
  }
  EXPECT_TRUE(state.empty() || state.find(") Z") != std::string::npos) << state;
}

TEST_F(MonteCarloTest, EverythingElseIsTurnedAwayDuringARun) {
  ASSERT_EQ(testing::generate(study().getPrep()), 1);
  externalModel(script("wait.sh", "sleep 1\nexit 3\n"), "out.dat");
  int inner = -1;
  ui_.onEvents = [&] {
    inner = controller_->runMonteCarlo(1);
    EXPECT_EQ(controller_->generateSamples(), 1);
    EXPECT_EQ(controller_->loadAnalysisFile(file("x.spc")), 0);
  };
  EXPECT_EQ(controller_->runMonteCarlo(1), 0);
  EXPECT_EQ(inner, 1);  // busy: returns at once
  EXPECT_GE(ui_.entries("external animate").size(), 2u);
  EXPECT_EQ(ui_.messages().size(), 1u);
}

TEST_F(MonteCarloTest, ARunNeedsSampleRows) {
  externalModel(kPrograms + "/Linear", "Demo/Linear.dat");
  EXPECT_EQ(controller_->runMonteCarlo(1), 0);
  internalModel({"x1", "x2", "x3"});
  EXPECT_EQ(controller_->runMonteCarlo(1), 0);
  EXPECT_EQ(ui_.messages(),
            std::vector<std::string>(
                2, "message error [Error]   No samples to run the model on: generate the "
                   "samples first"));
  EXPECT_FALSE(std::filesystem::exists(main_ + "/Demo/Linear.dat"));
}

TEST_F(MonteCarloTest, InternalModelRunsInStepsOfOnePerCent) {
  internalModel({"x2", "x1", "x3"});
  // The user puts the inputs in the sample's order in the link window.
  ui_.linkEdit = [](InternalModel& copy) { copy.moveFactor(1, 0); };
  ASSERT_EQ(controller_->runMonteCarlo(0), 1) << ::testing::PrintToString(ui_.log);
  EXPECT_TRUE(ui_.logged("link factors Link between model and sample factors -> 1"));
  EXPECT_EQ(std::string(study().getModel().getInternalModel()->getFactorName(0)), "x1");
  EXPECT_TRUE(ui_.logged("progress open model execution / Model execution"));
  EXPECT_TRUE(ui_.logged("progress label Model name:  sum model"));
  EXPECT_TRUE(ui_.logged("progress title MODEL EXECUTION"));
  // 20 rows: each row is 5 %; the steps ask for one more per cent each and the window is
  // updated after every step below 100 %.
  const auto open = std::find(ui_.log.begin(), ui_.log.end(),
                              "progress open model execution / Model execution");
  auto count = [&](const std::string& entry) { return std::count(open, ui_.log.end(), entry); };
  EXPECT_EQ(count("events"), 95);
  EXPECT_EQ(count("progress 5%"), 5);
  EXPECT_EQ(count("progress 95%"), 5);

  const SampleValues& samples = study().getPrep().getSamples();
  const std::vector<double> y = results();
  ASSERT_EQ(static_cast<int>(y.size()), 20);
  for (int r = 0; r < 20; ++r) {
    double x[3];
    ASSERT_EQ(samples.getLine(r, x), 1);
    EXPECT_NEAR(y[r], x[0] + 2 * x[1] + 4 * x[2], 1e-12) << r;
  }
  EXPECT_EQ(study().getSpop().getRecord(0)->name, "y");

  // Cancelling the link window keeps the model as it was.
  ui_.linkFactorsResult = 0;
  ui_.linkEdit = [](InternalModel& copy) { copy.moveFactor(2, 0); };
  ASSERT_EQ(controller_->runMonteCarlo(1), 1);
  EXPECT_EQ(std::string(study().getModel().getInternalModel()->getFactorName(0)), "x1");
}

// The run checks the pairs, not only the counts: the model held runs after a cancelled link
// window only once the user confirmed the rows that pair two different names; No runs nothing.
TEST_F(MonteCarloTest, ACancelledLinkRunsTheHeldModelOnlyWithConfirmedPairs) {
  internalModel({"x2", "x1", "x3"});
  ui_.linkFactorsResult = 0;
  ui_.answers = {0};
  EXPECT_EQ(controller_->runMonteCarlo(0), 0);
  const std::string question =
      "question Model input x2 takes the values of sample factor x1.\n"
      "Model input x1 takes the values of sample factor x2.\nRun the model with these pairs?";
  EXPECT_TRUE(ui_.logged(question + " -> 0")) << ::testing::PrintToString(ui_.log);
  EXPECT_TRUE(ui_.entries("progress").empty()) << "nothing is generated nor run";
  EXPECT_EQ(study().getModel().getRunCount(), 0);
  // Nothing failed: the run was not started.
  EXPECT_EQ(controller_->getJobReport(), "Monte Carlo execution not started");
  EXPECT_EQ(controller_->isJobDeclined(), 1);

  // Yes: the model runs with the pairs the user confirmed (x2 takes column 0).
  ui_.log.clear();
  ui_.answers = {1};
  ASSERT_EQ(controller_->runMonteCarlo(0), 1) << ::testing::PrintToString(ui_.log);
  EXPECT_TRUE(ui_.logged(question + " -> 1"));
  EXPECT_EQ(controller_->getJobReport(), "Monte Carlo execution completed");
  EXPECT_EQ(controller_->isJobDeclined(), 0);
  const SampleValues& samples = study().getPrep().getSamples();
  const std::vector<double> y = results();
  ASSERT_EQ(y.size(), 20u);
  for (int r = 0; r < 20; ++r) {
    double x[3];
    ASSERT_EQ(samples.getLine(r, x), 1);
    EXPECT_NEAR(y[r], x[1] + 2 * x[0] + 4 * x[2], 1e-4) << r;
  }

  // Pairs of equal names need no word.
  internalModel({"x1", "x2", "x3"});
  ui_.log.clear();
  ASSERT_EQ(controller_->runMonteCarlo(1), 1);
  EXPECT_TRUE(ui_.entries("question").empty()) << ::testing::PrintToString(ui_.log);
}

TEST_F(MonteCarloTest, InternalRunCanBeStoppedAndChecksItsInputs) {
  internalModel({"x1", "x2", "x3"});
  ASSERT_EQ(controller_->runMonteCarlo(0), 1);
  const std::vector<double> before = results();

  ASSERT_EQ(before.size(), 20u);
  ui_.stopAfterSteps = 3;
  EXPECT_EQ(controller_->runInternalModel(), 0);
  EXPECT_EQ(ui_.openWindows, 0);
  // The stopped run of the same sample and model replaced nothing: the results it did not
  // replace stay, analysable, and there is nothing to tell.
  EXPECT_EQ(results(), before);
  EXPECT_EQ(study().hasSpop(), 1);
  EXPECT_EQ(study().resultsProblem(), "");
  EXPECT_TRUE(ui_.messages().empty()) << ::testing::PrintToString(ui_.messages());

  internalModel({"x1", "x2"}, "x1 + x2");
  ui_.log.clear();
  EXPECT_EQ(controller_->runMonteCarlo(1), 0);
  EXPECT_EQ(ui_.log, std::vector<std::string>{
                         "message error [Error] The number of model inputs differs from the "
                         "number of factors in the generated sample"});
}

TEST_F(MonteCarloTest, ThePostProcessorSectionTravelsWithTheProject) {
  internalModel({"x1", "x2", "x3"});
  ASSERT_EQ(controller_->runMonteCarlo(0), 1);
  study().getSpop().addSelected("y");
  ASSERT_EQ(controller_->saveConfiguration(file("study.psc")), 1);
  controller_->resetConfiguration();
  EXPECT_EQ(study().hasSpop(), 0);
  EXPECT_EQ(study().getSpop().getRecordCount(), 0);
  ASSERT_EQ(controller_->loadConfiguration(file("study.psc")), 1);
  ASSERT_EQ(study().hasSpop(), 1);
  EXPECT_EQ(study().getSpop().getRecord(0)->name, "y");
  EXPECT_EQ(study().getSpop().getSelection(), std::vector<std::string>{"y"});
  ASSERT_NE(study().getSpop().getResult(), nullptr);
  EXPECT_EQ(study().getSpop().getResult()->getFactorCount(), 3);
}

}  // namespace
}  // namespace pyxtar
