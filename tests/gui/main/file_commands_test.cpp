// The main window's file commands over the study controller: project load, save and quick save,
// post-processor files, saved and external sample files and the reset, each with a chosen file, a
// cancelled browser and a file that cannot be read; and their refusal during a job.

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/message_output.h"
#include "gui/main/controller_study.h"
#include "gui/main/main_panel.h"
#include "platform/remembered_dirs.h"
#include "platform/safe_save.h"
#include "study/demo_install.h"
#include "study/internal_model.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/framework/main_directory_fixture.h"
#include "tests/gui/main/scripted_study.h"
#include "tests/study/demo_copy.h"
#include "tests/study/study_fixture.h"
#include "tests/support/refusing_disk.h"

#include <QAction>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace pyxtar {
namespace {

namespace fs = std::filesystem;

class FileCommandsTest : public testing::MainDirectoryTest {
 protected:
  void SetUp() override {
    MainDirectoryTest::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directories(main + "/projects");
    ASSERT_NO_FATAL_FAILURE(testing::installDemoCopy(main, {"LevelE.dem", "LevelE.dat"}));
    writeFile(main + "/garbage.txt", "this is no study file\n1 2 3\n");
    panel = std::make_unique<MainPanel>(
        main, PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 500, 500), nullptr});
  }
  void TearDown() override {
    panel.reset();
    MainDirectoryTest::TearDown();
  }

  static void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  // The window of a new start of the program, with "Pyxtar.ini" holding `restore`.
  void restart(const std::string& restore) {
    panel.reset();
    writeFile(main + "/Pyxtar.ini", restore);
    panel = std::make_unique<MainPanel>(
        main, PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 500, 500), nullptr});
  }
  std::string modelSummary() { return panel->gadget<MultiLineText>("TeExternalConf")->text(); }

  ControllerStudy& study() { return dynamic_cast<ControllerStudy&>(panel->study()); }
  Configuration& configuration() { return study().controller().getConfiguration(); }
  std::string title() const { return panel->windowTitle().toStdString(); }
  std::string summary() { return panel->gadget<MultiLineText>("TeConfiguration")->text(); }
  bool quickSaveOffered() { return panel->menuEntry("MnMenu", 0, 2)->isEnabled(); }

  // Two uniform factors and a random design of 20 samples, generated into run.sam.
  void generatedStudy() {
    configuration().setPrep(testing::makePrep(20, main + "/run.sam"));
    panel->runCallback("generate");
    ASSERT_EQ(configuration().getPrep().getSamples().getLineCount(), 20);
    ASSERT_TRUE(study().unsaved());
  }

  // File > Save to `project`, which held `old`, failed with the system's `reason`: the box says it
  // and the old project stays.
  void expectProjectSaveRefused(const std::string& project, const std::string& old,
                                const std::string& reason) {
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].message,
              "Error trying to write to the Pyxtar configuration file.\nIs it locked by another "
              "application?\nCannot write " +
                  project + ": " + reason);
    std::ifstream in(project, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
  }

  ScriptedDialogs dialogs;
  std::unique_ptr<MainPanel> panel;
};

TEST_F(FileCommandsTest, BrowsersHaveTheirTitlesFiltersAndDirectoriesAndCancelChangesNothing) {
  struct Case {
    const char* command;
    const char* title;
    bool save;
    std::vector<std::string> patterns;
    std::string status;  // after the cancelled browser
  };
  const std::vector<Case> cases = {
      {"loadCfg", "Open Pyxtar configuration", false, {"*.psc", "*.*"}, "Welcome to Pyxtar software."},
      {"saveCfg", "Save current configuration", true, {"*.psc", "*.*"}, "Welcome to Pyxtar software."},
      {"spopFile", "Open file for postprocessing", false, {"*.spc", "*.*"},
       "Saved configuration for UA/SA analysis"},
      {"oldGeneration", "Open preprocessed file", false, {"*.sam", "*.*"}, "Load saved sample file"},
      {"importGeneration", "Open external file", false, {"*.*"}, "Load external sample file"},
  };
  setPrepDirectory(main + "/projects");
  setSpopDirectory(main + "/Demo");
  for (const Case& c : cases) {
    panel->setLabel("MlKelvora", "Welcome to Pyxtar software.");
    dialogs.fileBrowsers.clear();
    dialogs.answerFile(std::nullopt);
    panel->runCallback(c.command);
    ASSERT_EQ(dialogs.fileBrowsers.size(), 1u) << c.command;
    const FileBrowserRequest& browser = dialogs.fileBrowsers[0];
    EXPECT_EQ(browser.title, c.title);
    EXPECT_EQ(browser.save, c.save) << c.command;
    std::vector<std::string> patterns;
    for (const FileFilter& filter : browser.filters) patterns.push_back(filter.pattern);
    EXPECT_EQ(patterns, c.patterns) << c.command;
    EXPECT_EQ(browser.startDirectory,
              std::string(c.command) == "spopFile" ? main + "/Demo" : main + "/projects");
    EXPECT_EQ(panel->label("MlKelvora"), c.status) << c.command;
    EXPECT_EQ(title(), MainPanel::kTitle) << c.command;
  }
  EXPECT_EQ(dialogs.fileBrowsers.back().filters[0].description, "*.* (all files)");
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_FALSE(configuration().hasPrep());
  EXPECT_FALSE(quickSaveOffered());
}

TEST_F(FileCommandsTest, SaveQuickSaveAndLoadAProject) {
  generatedStudy();
  const std::string project = main + "/projects/study.psc";
  dialogs.answerFile(project);
  panel->runCallback("saveCfg");
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(fs::file_size(project) > 0);
  EXPECT_EQ(title(), "Pyxtar - " + project);
  EXPECT_TRUE(quickSaveOffered());
  EXPECT_FALSE(study().unsaved());
  EXPECT_EQ(prepDirectory(), main + "/projects");

  // Quick save writes the project file again without a browser.
  fs::remove(project);
  panel->menuEntry("MnMenu", 0, 2)->trigger();
  EXPECT_TRUE(fs::exists(project));
  EXPECT_EQ(dialogs.fileBrowsers.size(), 1u);
  EXPECT_EQ(title(), "Pyxtar - " + project);

  // The reset forgets the project file; loading it back brings the sample section.
  panel->runCallback("resetConfiguration");
  EXPECT_TRUE(dialogs.boxes.empty());  // nothing unsaved: no question
  EXPECT_EQ(panel->label("MlKelvora"), "Welcome to Pyxtar software");
  EXPECT_FALSE(quickSaveOffered());
  EXPECT_EQ(configuration().getFileName(), Configuration::kNoFile);
  EXPECT_FALSE(configuration().hasPrep());
  EXPECT_EQ(summary(), "No data available");

  dialogs.answerFile(project);
  panel->runCallback("loadCfg");
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(title(), "Pyxtar - " + project);
  EXPECT_TRUE(quickSaveOffered());
  EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), 20);
  EXPECT_TRUE(summary().starts_with("Saved Configuration\nTotal factors: 2\n")) << summary();
  EXPECT_TRUE(panel->isSensitive("BVisualize"));
  EXPECT_FALSE(panel->isSensitive("BAnalyse"));
}

// A project loaded in demo mode ends it: the window shows the loaded study in the sample layout,
// not the demo's Monte Carlo layout, and "Monte Carlo" then offers the model and "Abort".
TEST_F(FileCommandsTest, AProjectLoadedInDemoModeLeavesTheDemoLayout) {
  generatedStudy();
  const std::string project = main + "/projects/study.psc";
  dialogs.answerFile(project);
  panel->runCallback("saveCfg");
  panel->runCallback("levelE");
  ASSERT_TRUE(study().demoMode());
  ASSERT_EQ(panel->label("BAbortMonteCarlo"), "Exit demo mode");
  ASSERT_FALSE(panel->isSensitive("SelSamplesSource"));
  ASSERT_TRUE(panel->menuEntry("MnMenu", 1, 5)->isEnabled());

  dialogs.answerFile(project);
  panel->runCallback("loadCfg");
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_FALSE(study().demoMode());
  EXPECT_EQ(title(), "Pyxtar - " + project);
  EXPECT_EQ(panel->label("BAbortMonteCarlo"), "Abort");
  EXPECT_FALSE(panel->menuEntry("MnMenu", 1, 5)->isEnabled());
  EXPECT_TRUE(panel->isSensitive("SelSamplesSource"));
  EXPECT_TRUE(panel->isSensitive("BMonteCarlo"));
  EXPECT_FALSE(panel->isSensitive("BSelectInput"));
  EXPECT_FALSE(panel->isSensitive("BAbortMonteCarlo"));
  EXPECT_FALSE(panel->gadget<QWidget>("BGenerate")->isHidden());
  EXPECT_TRUE(panel->gadget<QWidget>("IcArrow1")->isHidden());
  EXPECT_EQ(study().controller().getMonteCarloMode(), 0);
  EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), 20);

  panel->runCallback("monteCarlo");
  EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), 20);  // the study stays
  EXPECT_TRUE(panel->isSensitive("BSelectInput"));
  EXPECT_TRUE(panel->isSensitive("BAbortMonteCarlo"));
  EXPECT_EQ(panel->label("BAbortMonteCarlo"), "Abort");
}

TEST_F(FileCommandsTest, UnsavedChangesAreDiscardedOnlyAfterYes) {
  generatedStudy();
  // loadCfg: "No" shows no browser.
  dialogs.answerBox(false);
  panel->runCallback("loadCfg");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "  Discard current configuration\n and load a new one ?");
  EXPECT_EQ(dialogs.boxes[0].title, "Warning");
  EXPECT_TRUE(dialogs.fileBrowsers.empty());

  // resetConfiguration: "No" keeps the study, "Yes" empties it.
  dialogs.answerBox(false);
  panel->runCallback("resetConfiguration");
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].message, "  Discard current configuration ?");
  EXPECT_TRUE(configuration().hasPrep());
  dialogs.answerBox(true);
  panel->runCallback("resetConfiguration");
  EXPECT_FALSE(configuration().hasPrep());
  EXPECT_FALSE(study().unsaved());
  EXPECT_FALSE(panel->isSensitive("BVisualize"));
  EXPECT_EQ(panel->label("MlKelvora"), "Welcome to Pyxtar software");
}

TEST_F(FileCommandsTest, FilesThatCannotBeReadOrWrittenLeaveTheStudyAsItWas) {
  struct Case {
    const char* command;
    std::string path;
    std::string message;
    std::string boxTitle;
  };
  const std::string missing = main + "/missing.psc";
  const std::string garbage = main + "/garbage.txt";
  const std::string unwritable = main + "/no such folder/study.psc";
  // Special files: opening the FIFO waits for a writer, reading /proc/kmsg waits for the kernel.
  const std::string fifo = main + "/pipe.psc";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string kernel = "/proc/kmsg";
  const std::vector<Case> cases = {
      {"loadCfg", missing, "  Error opening input file\n " + missing + "\n Loading Aborted.",
       "Error opening file"},
      {"loadCfg", garbage, "Error reading configuration file.", "Error opening file"},
      {"spopFile", garbage, "  Error reading UA/SA file", "Error"},
      {"oldGeneration", garbage, "Error reading samples file", "Error"},
      {"importGeneration", garbage,
       "Error reading external samples file\nLine 1 holds \"this is no study file\" where the number "
       "of samples (a whole number of at least 1, digits only) was expected",
       "Error"},
      {"saveCfg", unwritable, "  Error writing output file\n " + unwritable, "Write error"},
      {"loadCfg", fifo, "  Error opening input file\n " + fifo + "\n Loading Aborted.",
       "Error opening file"},
      {"loadCfg", kernel, "  Error opening input file\n " + kernel + "\n Loading Aborted.",
       "Error opening file"},
      {"spopFile", fifo, "  Error reading UA/SA file", "Error"},
      {"oldGeneration", kernel, "Error reading samples file", "Error"},
      {"importGeneration", fifo,
       "Error reading external samples file\nThe file cannot be opened for reading: " + fifo, "Error"},
      {"saveCfg", fifo, "  Error writing output file\n " + fifo, "Write error"},
      {"saveCfg", "/proc/x.psc", "  Error writing output file\n /proc/x.psc", "Write error"},
  };
  testing::HangGuard guard("a command on a special file");
  generatedStudy();
  study().controller().saveConfiguration(main + "/projects/kept.psc");
  panel->runCallback("resetConfiguration");
  EXPECT_EQ(configuration().getFileName(), Configuration::kNoFile);  // the reset forgets it
  generatedStudy();
  const std::string before = summary();
  const std::string titleBefore = title();  // "Pyxtar" after the reset
  for (const Case& c : cases) {
    dialogs.boxes.clear();
    dialogs.answerBox(true);  // discard the unsaved study (loadCfg)
    dialogs.answerFile(c.path);
    panel->runCallback(c.command);
    ASSERT_FALSE(dialogs.boxes.empty()) << c.command;
    const BoxRequest& box = dialogs.boxes.back();
    EXPECT_EQ(box.kind, BoxKind::Error) << c.command;
    EXPECT_EQ(box.message, c.message) << c.command;
    EXPECT_EQ(box.title, c.boxTitle) << c.command;
    EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), 20) << c.command;
    EXPECT_EQ(configuration().getFileName(), Configuration::kNoFile) << c.command;
    EXPECT_TRUE(study().unsaved()) << c.command;
    EXPECT_EQ(summary(), before) << c.command;
    EXPECT_EQ(title(), titleBefore) << c.command;
  }
  EXPECT_FALSE(fs::exists(unwritable));
  EXPECT_TRUE(fs::is_fifo(fifo)) << "the FIFO is left as it was";
  EXPECT_FALSE(quickSaveOffered());
}

TEST_F(FileCommandsTest, ASaveTheStudyCannotWriteKeepsTheTitleAndTheProjectName) {
  generatedStudy();
  const std::string directory = main + "/projects/study.psc";
  fs::create_directory(directory);  // a folder where the file should go: the write fails
  dialogs.answerFile(directory);
  panel->runCallback("saveCfg");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message,
            "Error trying to write to the Pyxtar configuration file.\nIs it locked by another "
            "application?\nCannot write " +
                directory + ": Is a directory");
  EXPECT_EQ(title(), MainPanel::kTitle);
  EXPECT_FALSE(quickSaveOffered());
  EXPECT_EQ(configuration().getFileName(), Configuration::kNoFile);
}

// A disk that does not take the written project (the flush before the rename fails, as a device
// error shows): the save says why, the project on the disk is the one before and the study stays
// without a project file; the same save goes through once the disk takes it.
TEST_F(FileCommandsTest, ASaveTheDiskDoesNotTakeKeepsTheOldProjectAndSaysWhy) {
  generatedStudy();
  const std::string project = main + "/projects/study.psc";
  const std::string old = "an older project\n";
  writeFile(project, old);
  {
    testing::RefusingDisk disk(EIO, EIO);
    dialogs.answerFile(project);
    panel->runCallback("saveCfg");
  }
  expectProjectSaveRefused(project, old, "Input/output error");
  for (const auto& entry : fs::directory_iterator(main + "/projects"))
    EXPECT_EQ(entry.path().filename().string().rfind(".pyxtar-save-", 0), std::string::npos) << entry.path();
  EXPECT_EQ(title(), MainPanel::kTitle);
  EXPECT_EQ(configuration().getFileName(), Configuration::kNoFile);

  dialogs.answerFile(project);
  panel->runCallback("saveCfg");
  EXPECT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(configuration().getFileName(), project);
}

// A save whose file the disk took but whose folder it did not (its flush after the rename fails):
// the file holds the new content, and so the save is done, the study agreeing with the disk, with a
// warning that a power cut may lose it. The project through File > Save (the study belongs to the
// project from now on), the sample file at a generation (the study holds the new sample).
TEST_F(FileCommandsTest, ASaveWhoseFolderTheDiskDidNotTakeIsDoneWithAWarning) {
  generatedStudy();
  const std::string project = main + "/projects/study.psc";
  const std::string samples = main + "/run.sam";
  writeFile(project, "an older project\n");
  const auto runsIn = [](const std::string& path) {
    PrepConfiguration read;
    EXPECT_EQ(read.loadSampleFile(path), 1) << read.getErrorText();
    return read.getSamples().getLineCount();
  };
  {
    testing::RefusingDisk disk(0, EIO);
    dialogs.answerFile(project);
    panel->runCallback("saveCfg");
  }
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Warning);
  EXPECT_EQ(dialogs.boxes[0].message, testing::folderNotTakenWarning(project));
  EXPECT_EQ(configuration().getFileName(), project);
  EXPECT_FALSE(study().unsaved());
  EXPECT_EQ(title(), "Pyxtar - " + project);
  EXPECT_TRUE(quickSaveOffered());
  Configuration onDisk;
  ASSERT_EQ(onDisk.load(project), 1) << onDisk.getErrorText();
  EXPECT_EQ(onDisk.getPrep().getSamples().getLineCount(), 20);

  // A new design of 30 runs generated over the 20 held before.
  configuration().setPrep(testing::makePrep(30, samples));
  {
    testing::RefusingDisk disk(0, EIO);
    panel->runCallback("generate");
  }
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].kind, BoxKind::Warning);
  EXPECT_EQ(dialogs.boxes[1].message, testing::folderNotTakenWarning(samples));
  EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), 30);
  EXPECT_EQ(runsIn(samples), 30);
  EXPECT_TRUE(study().unsaved());
  for (const std::string& folder : {main, main + "/projects"})
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename().string().rfind(".pyxtar-save-", 0), std::string::npos) << entry.path();
}

// A save larger than the stream's buffer (here 60000 runs of two factors, some 2 MB) that the
// system refuses says the system's reason, as a small one does; the old file stays. The project
// through File > Save, the sample file at a generation.
TEST_F(FileCommandsTest, ALargeSaveTheSystemRefusesSaysTheSystemsReason) {
  const std::string samples = main + "/run.sam";
  configuration().setPrep(testing::makePrep(60000, samples));
  panel->runCallback("generate");
  ASSERT_TRUE(dialogs.boxes.empty());
  ASSERT_GT(fs::file_size(samples), 1u << 21);
  const std::string project = main + "/projects/study.psc";
  const std::string old = "an older project\n";
  writeFile(project, old);
  {
    testing::FileSizeLimit limit(4096);
    dialogs.answerFile(project);
    panel->runCallback("saveCfg");
  }
  expectProjectSaveRefused(project, old, "File too large");
  EXPECT_EQ(configuration().getFileName(), Configuration::kNoFile);

  const std::uintmax_t sampleBytes = fs::file_size(samples);
  configuration().setPrep(testing::makePrep(70000, samples));
  {
    testing::FileSizeLimit limit(4096);
    panel->runCallback("generate");
  }
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].message,
            "Error trying to write to the Sample file.\nIs it locked by another application?\n"
            "Cannot write " +
                samples + ": File too large");
  EXPECT_EQ(fs::file_size(samples), sampleBytes);
}

TEST_F(FileCommandsTest, SampleFilesAndPostProcessorFilesFillTheirFields) {
  generatedStudy();
  const std::string samples = main + "/run.sam";
  panel->runCallback("resetConfiguration");  // unsaved: "No" answer by default keeps it
  dialogs.answerBox(true);
  panel->runCallback("resetConfiguration");
  ASSERT_FALSE(configuration().hasPrep());

  panel->setLabel("TImportFile", "earlier.txt");
  dialogs.answerFile(samples);
  panel->runCallback("oldGeneration");
  EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), 20);
  EXPECT_EQ(panel->label("MlKelvora"), "Saved sample file loaded");
  EXPECT_EQ(panel->label("TOldGeneration"), samples);
  EXPECT_EQ(panel->label("TImportFile"), "");
  EXPECT_TRUE(summary().find("Generated sample size: 20") != std::string::npos) << summary();
  EXPECT_TRUE(panel->isSensitive("BVisualize"));
  EXPECT_FALSE(panel->isSensitive("BAnalyse"));
  EXPECT_EQ(prepDirectory(), main);

  const std::string analysis = main + "/Demo/LevelE.dem";
  panel->setLabel("TImportFile", "earlier.txt");
  dialogs.answerBox(true);  // the loaded sample is in no project file: discard it
  dialogs.answerFile(analysis);
  panel->runCallback("spopFile");
  ASSERT_EQ(dialogs.boxes.size(), 3u);  // the two discard questions before, and this one
  EXPECT_EQ(dialogs.boxes[2].message, "  Discard current configuration\n and load a new one ?");
  EXPECT_TRUE(configuration().hasSpop());
  EXPECT_EQ(panel->label("TSpopFile"), analysis);
  EXPECT_EQ(panel->label("TOldGeneration"), "");
  EXPECT_EQ(panel->label("TImportFile"), "");  // the samples are the post-processor file's
  EXPECT_TRUE(panel->isSensitive("BAnalyse"));
  EXPECT_TRUE(summary().starts_with("Saved Configuration\n"));
  EXPECT_EQ(spopDirectory(), main + "/Demo");
  // The title names the file the study came from; it is no project file to save to.
  EXPECT_EQ(title(), "Pyxtar - " + analysis);
  EXPECT_FALSE(quickSaveOffered());
  EXPECT_EQ(configuration().getFileName(), Configuration::kNoFile);
}

TEST_F(FileCommandsTest, ImportedSamplesGoToTheImportField) {
  testing::ScriptedStudy* scripted = nullptr;
  auto owned = std::make_unique<testing::ScriptedStudy>();
  scripted = owned.get();
  scripted->prep = PrepSummary{2, "External", 2, 7, "/data/ext.txt", false};
  scripted->analysis = true;
  MainPanel window("/opt/pyxtar",
                   PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 500, 500), nullptr},
                   std::move(owned));
  window.setLabel("TSpopFile", "old.spc");
  window.setLabel("TOldGeneration", "old.sam");
  window.setSensitive("BAnalyse", true);
  dialogs.answerFile("/data/ext.txt");
  window.runCallback("importGeneration");
  EXPECT_EQ(scripted->calls, std::vector<std::string>{"importExternalSamples /data/ext.txt"});
  EXPECT_EQ(window.label("TImportFile"), "/data/ext.txt");
  EXPECT_EQ(window.label("TSpopFile"), "");
  EXPECT_EQ(window.label("TOldGeneration"), "");
  EXPECT_FALSE(window.isSensitive("BAnalyse"));
  EXPECT_EQ(window.label("MlKelvora"), "External samples file loaded");
  EXPECT_TRUE(window.gadget<MultiLineText>("TeConfiguration")->text().starts_with(
      "External Configuration\n"));
}

TEST_F(FileCommandsTest, FileCommandsAreRefusedDuringAJob) {
  auto owned = std::make_unique<testing::ScriptedStudy>();
  testing::ScriptedStudy* scripted = owned.get();
  scripted->hasUnsaved = true;
  scripted->projectFile = main + "/projects/p.psc";
  MainPanel window("/opt/pyxtar",
                   PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 500, 500), nullptr},
                   std::move(owned));
  MessageCapture messages;
  const std::vector<std::string> commands = {"loadCfg",  "saveCfg",       "quickSave",
                                             "spopFile", "resetConfiguration", "oldGeneration",
                                             "importGeneration"};
  scripted->duringJob = [&] {
    for (const std::string& command : commands) {
      dialogs.answerFile(main + "/any.psc");
      dialogs.answerBox(true);
      window.runCallback(command);
    }
  };
  window.runCallback("generate");
  EXPECT_EQ(scripted->calls, std::vector<std::string>{"generateSamples"});
  EXPECT_TRUE(dialogs.fileBrowsers.empty());
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(messages.lines().size(), commands.size());
  EXPECT_EQ(messages.lines()[0], " loadCfg: refused while a generation or a model run is active");
  // The refusals leave the status line to the job (the scripted one reports no end).
  EXPECT_EQ(window.label("MlKelvora"), "Sample generation");
  EXPECT_FALSE(fs::exists(main + "/projects/p.psc"));
}

TEST_F(FileCommandsTest, StartUpRestoresTheSampleFileOfTheRestoreFile) {
  generatedStudy();
  const std::string samples = main + "/run.sam";
  struct Case {
    const char* name;
    std::string restore;
    bool restored;
  };
  const std::vector<Case> cases = {
      {"blanks after the key", "Pyxtar sample file:   " + samples + "\n", true},
      {"Windows line ends", "Other line\r\nPyxtar sample file: " + samples + "\r\n", true},
      {"blank before the key", " Pyxtar sample file: " + samples + "\n", false},
      {"no line break at the end", "Pyxtar sample file: " + samples, true},
      {"empty value", "Pyxtar sample file:\n", false},
      {"key in other letter case", "pyxtar sample file: " + samples + "\n", false},
  };
  for (const Case& c : cases) {
    restart(c.restore);
    EXPECT_EQ(configuration().hasPrep(), c.restored) << c.name;
    EXPECT_EQ(panel->label("TOldGeneration"), c.restored ? samples : "") << c.name;
    EXPECT_EQ(panel->label("MlKelvora"),
              c.restored ? "Saved sample file loaded" : "Welcome to Pyxtar software.")
        << c.name;
    EXPECT_TRUE(dialogs.fileBrowsers.empty()) << c.name;
    EXPECT_TRUE(dialogs.boxes.empty()) << c.name;
  }
  EXPECT_EQ(prepDirectory(), "");  // a restored path changes no remembered directory
}

TEST_F(FileCommandsTest, StartUpRestoresModelsAfterTheWholeFile) {
  InternalModel internal;
  internal.setName("square");
  ASSERT_EQ(internal.addFactor("x1"), 1);
  ASSERT_EQ(internal.addExpression(0, "y", "x1*x1", 1), 1);
  const std::string imd = main + "/square.imd";
  ASSERT_EQ(internal.writeFile(imd), 1);
  const std::string analysis = main + "/Demo/LevelE.dem";
  const std::string workbook = main + "/book.xls";

  // An Excel workbook: read only (kind 2), by the spreadsheet program.
  restart("External model executable: Excel Application\nExternal model output file: " +
          workbook + "\n");
  ASSERT_TRUE(configuration().hasModel());
  EXPECT_EQ(configuration().getModel().getExcelMode(), 1);
  EXPECT_EQ(configuration().getModel().getKind(), ModelKind::OutputFile);
  EXPECT_NE(modelSummary().find("External model executable:\n   LibreOffice Calc"),
            std::string::npos)
      << modelSummary();
  EXPECT_NE(modelSummary().find("Model output file:\n   " + workbook), std::string::npos);
  EXPECT_EQ(panel->label("MlKelvora"), "External model selection");

  // An executable without an output file restores no model.
  restart("External model executable: /bin/model\n");
  EXPECT_FALSE(configuration().hasModel());

  // The post-processor file comes first; the internal model line, though earlier, replaces its
  // model section.
  restart("Internal model: " + imd + "\nExternal model output file: out.dat\n" +
          "Pyxtar configuration file: " + analysis + "\n");
  EXPECT_TRUE(configuration().hasSpop());
  EXPECT_EQ(panel->label("TSpopFile"), analysis);
  // The post-processor file's results are not those of the model that replaced its model.
  EXPECT_FALSE(panel->isSensitive("BAnalyse"));
  ASSERT_EQ(configuration().getModel().getKind(), ModelKind::Internal);
  EXPECT_EQ(configuration().getModel().getInternalModel()->getName(), "square");
  EXPECT_EQ(panel->label("MlKelvora"), "Internal model selection");

  // An empty internal model line cancels the one before; a missing model file installs nothing.
  restart("Internal model: " + imd + "\nInternal model:\n");
  EXPECT_FALSE(configuration().hasModel());
  restart("Internal model: " + main + "/missing.imd\n");
  EXPECT_FALSE(configuration().hasModel());
  ASSERT_EQ(dialogs.boxes.size(), 1u);  // reported, and the program goes on
  EXPECT_NE(dialogs.boxes[0].message.find("Internal model: " + main +
                                          "/missing.imd\nError reading model file"),
            std::string::npos)
      << dialogs.boxes[0].message;
}

TEST_F(FileCommandsTest, StartUpReportsAFileItCannotReadAndGoesOn) {
  generatedStudy();
  restart("Pyxtar sample file: " + main + "/garbage.txt\nPyxtar configuration file: " + main +
          "/garbage.txt\nPyxtar sample file: " + main + "/run.sam\n");
  // One box names each line that could not be restored.
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_NE(dialogs.boxes[0].message.find("Pyxtar sample file: " + main +
                                          "/garbage.txt\nError reading samples file\n\n"
                                          "Pyxtar configuration file: " + main +
                                          "/garbage.txt\nError reading UA/SA file"),
            std::string::npos)
      << dialogs.boxes[0].message;
  EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), 20);
  EXPECT_TRUE(dialogs.fileBrowsers.empty());
}

// Files of a few bytes whose counts claim gigabytes: each is reported, the start goes on.
TEST_F(FileCommandsTest, StartUpSurvivesAHostileRestoreFile) {
  generatedStudy();
  writeFile(main + "/bomb.sam", "0\n0 1 0\n1\n100000\n");
  writeFile(main + "/bomb.spc", "0\n0 1 0\n1\n100000\n");
  writeFile(main + "/bomb.imd", "model\n2000000000\nx\n");
  dialogs.boxes.clear();
  restart("Pyxtar sample file: " + main + "/bomb.sam\nPyxtar configuration file: " + main +
          "/bomb.spc\nInternal model: " + main + "/bomb.imd\n");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  const std::string& message = dialogs.boxes[0].message;
  EXPECT_NE(message.find("Pyxtar sample file: " + main + "/bomb.sam\nError reading samples file"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("Pyxtar configuration file: " + main + "/bomb.spc\nError reading UA/SA file"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("Internal model: " + main + "/bomb.imd\nError reading"), std::string::npos)
      << message;
  EXPECT_FALSE(configuration().hasModel());
}

}  // namespace
}  // namespace pyxtar
