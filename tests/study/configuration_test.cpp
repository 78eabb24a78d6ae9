// The study's sections and the project file.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/remembered_dirs.h"
#include "prep/factor.h"
#include "prep/factor_uniform.h"
#include "study/configuration.h"
#include "study/internal_model.h"
#include "study_fixture.h"

namespace pyxtar {
namespace {

using testing::FileSizeLimit;
using testing::StudyTest;
using testing::readFile;
using testing::writeFile;

// Builds studies for the project-file tests. fill's ASSERTs end only fill itself, which is why
// callers that must stop on them wrap the call in ASSERT_NO_FATAL_FAILURE.
class ConfigurationTest : public StudyTest {
 protected:
  // A configuration with the sections chosen by the flags, filled with recognisable content.
  void fill(Configuration& c, bool prep, bool model, bool spop = false) {
    if (prep) {
      // Five generated rows with study.sam as the sample file name. The loaded copy is later
      // expected to keep that name, five executions and its statistics.
      PrepConfiguration p = testing::makePrep(5, file("study.sam"));
      ASSERT_EQ(testing::generate(p), 1);
      c.setPrep(p);
    }
    if (model) {
      ModelLink m;
      // The space in the executable path checks that the path is stored and read back as one whole
      // line.
      m.setExecutable("/opt/models/run model");
      // One third and -2.5e-7 need full precision, since the round trip compares the values
      // exactly.
      testing::loadModel(m, file("out.dat"), {0.1, 1.0 / 3.0, -2.5e-7});
      ASSERT_EQ(c.setModel(m), 1);
    }
    if (spop) c.setSpop(testing::makeSpop());
  }
};

TEST_F(ConfigurationTest, FreshStudySavesOnlyUnderAName) {
  Configuration c;
  EXPECT_EQ(c.getFileName(), "NO FILE");
  EXPECT_FALSE(c.hasFileName());
  // Without a file name, save() returns 0 and does not create a file called "NO FILE".
  EXPECT_EQ(c.save(), 0);
  EXPECT_FALSE(std::filesystem::exists(file("NO FILE")));

  // Saving under a name writes one "No … Configuration" line per absent section and adopts the
  // name for later quick saves.
  ASSERT_EQ(c.save(file("empty.psc")), 1) << c.getErrorText();
  EXPECT_EQ(readFile(file("empty.psc")),
            "No Prep Configuration\nNo Model Configuration\nNo Spop Configuration\n");
  EXPECT_EQ(c.getFileName(), file("empty.psc"));
  EXPECT_TRUE(c.hasFileName());
  // Quick save now goes to the same file.
  EXPECT_EQ(c.save(), 1);
}

TEST_F(ConfigurationTest, ProjectFileRoundTripsWithAndWithoutEachSection) {
  for (int mask = 0; mask < 8; ++mask) {
    // Bit 1 is the prep, bit 2 the model and bit 4 the post-processor section, so masks 0–7 cover
    // every combination. Mask 5, for instance, has prep and spop but no model.
    const bool prep = mask & 1, model = mask & 2, spop = mask & 4;
    SCOPED_TRACE(::testing::Message() << "prep " << prep << " model " << model << " spop " << spop);
    Configuration saved;
    fill(saved, prep, model, spop);
    const std::string path = file("project.psc");
    ASSERT_EQ(saved.save(path), 1) << saved.getErrorText();
    const std::string text = readFile(path);
    EXPECT_EQ(text.starts_with(prep ? "Prep Configuration\n" : "No Prep Configuration\n"), true);
    // The searches include the leading newline, so an absent section's "No …" line must start a
    // line of its own.
    EXPECT_EQ(text.find("\nNo Model Configuration\n") != std::string::npos, !model);
    EXPECT_EQ(text.find("\nNo Spop Configuration\n") != std::string::npos, !spop);

    Configuration loaded;
    ASSERT_EQ(loaded.load(path), 1) << loaded.getErrorText();
    EXPECT_EQ(loaded.hasPrep(), prep ? 1 : 0);
    EXPECT_EQ(loaded.hasModel(), model ? 1 : 0);
    EXPECT_EQ(loaded.hasSpop(), spop ? 1 : 0);
    EXPECT_EQ(loaded.getFileName(), path);
    if (prep) {
      testing::expectSameSamples(loaded.getPrep(), saved.getPrep());
      EXPECT_EQ(loaded.getPrep().getFactors().size(), 2);
      ASSERT_NE(loaded.getPrep().getMethod(), nullptr);
      EXPECT_EQ(loaded.getPrep().getMethod()->getExecutions(), 5);
      EXPECT_EQ(loaded.getPrep().getSampleFileName(), file("study.sam"));
      EXPECT_EQ(loaded.getPrep().hasStatistics(), 1);
    } else {
      // An absent section loads as an empty one: no factors, no runs, no records.
      EXPECT_EQ(loaded.getPrep().getFactors().size(), 0);
    }
    if (model) {
      EXPECT_EQ(loaded.getModel().getExecutable(), "/opt/models/run model");
      EXPECT_EQ(loaded.getModel().getOutputFile(), file("out.dat"));
      EXPECT_EQ(loaded.getModel().getRunCount(), 3);
      EXPECT_EQ(testing::modelValues(loaded.getModel()),
                (std::vector<double>{0.1, 1.0 / 3.0, -2.5e-7}));
    } else {
      EXPECT_EQ(loaded.getModel().getRunCount(), 0);
    }
    if (spop) {
      testing::expectSpop(loaded.getSpop());
    } else {
      EXPECT_EQ(loaded.getSpop().getRecordCount(), 0);
    }
    // Saved again, the file is the same.
    ASSERT_EQ(loaded.save(file("again.psc")), 1);
    EXPECT_EQ(readFile(file("again.psc")), text);
  }
}

TEST_F(ConfigurationTest, WindowsLineEndsReadBack) {
  Configuration saved;
  fill(saved, true, true, true);
  ASSERT_EQ(saved.save(file("unix.psc")), 1);
  std::string text = readFile(file("unix.psc")), crlf;
  // Every \n becomes \r\n, giving the whole file Windows line ends. All three sections and the
  // exact model values must still load.
  for (char ch : text) {
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  writeFile(file("dos.psc"), crlf);
  Configuration loaded;
  ASSERT_EQ(loaded.load(file("dos.psc")), 1);
  EXPECT_EQ(loaded.hasPrep(), 1);
  EXPECT_EQ(loaded.hasModel(), 1);
  EXPECT_EQ(testing::modelValues(loaded.getModel()), testing::modelValues(saved.getModel()));
  EXPECT_EQ(loaded.hasSpop(), 1);
  testing::expectSpop(loaded.getSpop());
}

TEST_F(ConfigurationTest, MissingFileFailsButNamesTheProject) {
  Configuration c;
  // A failed load still records the name it was given, while no section is marked present.
  EXPECT_EQ(c.load(file("missing.psc")), 0);
  EXPECT_EQ(c.getFileName(), file("missing.psc"));
  EXPECT_EQ(c.hasPrep() + c.hasModel() + c.hasSpop(), 0);
}

TEST_F(ConfigurationTest, DamagedProjectFilesAreRefused) {
  Configuration full;
  fill(full, true, true, true);
  ASSERT_EQ(full.save(file("full.psc")), 1);
  const std::string text = readFile(file("full.psc"));
  // These offsets let the cases cut the file inside chosen sections.
  const std::size_t model = text.find("Model Configuration\n");
  ASSERT_NE(model, std::string::npos);
  const std::size_t spop = text.find("Spop Configuration\n");
  ASSERT_NE(spop, std::string::npos);
  // 19 is the length of "Spop Configuration\n", so head ends right after the post-processor
  // header, and the last three cases supply a body of their own.
  const std::string head = text.substr(0, spop + 19);

  // Each case must make load return 0. The cases are empty, foreign or cut-off files, headers that
  // are not exactly right (a trailing blank is enough), and a post-processor section whose body is
  // incomplete or holds a non-number.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty file", ""},
      {"not a project", "hello\nworld\nagain\n"},
      {"header with trailing blank", "No Prep Configuration \nNo Model Configuration\n"
                                     "No Spop Configuration\n"},
      {"ends after the first section", text.substr(0, model)},
      {"ends inside the model section", text.substr(0, model + 40)},
      {"lacks the last header", "No Prep Configuration\nNo Model Configuration\n"},
      {"pre-processor section cut", text.substr(0, text.size() / 3)},
      {"post-processor section without records", head + "1\ny\n0\n\n-1\n"},
      {"post-processor section with a bad result", head + "0\n1\ny\n1\n\nseven\n"},
      {"post-processor header, no section", head},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    writeFile(file("bad.psc"), k.text);
    Configuration c;
    EXPECT_EQ(c.load(file("bad.psc")), 0);
  }
}

TEST_F(ConfigurationTest, AssignTakesPresentSectionsAndResetsTheOthers) {
  Configuration source;
  fill(source, false, true, true);
  // The source has been saved, so it has a file name, which assign carries over to the target.
  ASSERT_EQ(source.save(file("model-only.psc")), 1);

  Configuration target;
  fill(target, true, false);
  // The target had a prep and the source has none, so assign resets the missing section instead of
  // keeping the target's own.
  ASSERT_EQ(target.assign(source), 1);
  EXPECT_EQ(target.hasPrep(), 0);
  EXPECT_EQ(target.getPrep().getFactors().size(), 0);
  EXPECT_EQ(target.hasModel(), 1);
  EXPECT_EQ(target.getModel().getRunCount(), 3);
  EXPECT_EQ(target.hasSpop(), 1);
  testing::expectSpop(target.getSpop());
  EXPECT_EQ(target.getFileName(), file("model-only.psc"));
  // The copy has its own run data.
  EXPECT_NE(target.getModel().getDataFileName(), source.getModel().getDataFileName());

  target.resetAll();
  EXPECT_EQ(target.hasSpop(), 0);
  EXPECT_EQ(target.getSpop().getRecordCount(), 0);
  EXPECT_EQ(target.hasModel(), 0);
  EXPECT_EQ(target.getModel().getRunCount(), 0);
  EXPECT_EQ(target.getFileName(), file("model-only.psc"));  // the project file stays
}

TEST_F(ConfigurationTest, FailedSaveKeepsThePreviousFileAndName) {
  Configuration c;
  fill(c, true, true);
  ASSERT_EQ(c.save(file("kept.psc")), 1);
  const std::string before = readFile(file("kept.psc"));

  Configuration bigger;
  PrepConfiguration p = testing::makePrep(400, file("big.sam"));
  ASSERT_EQ(testing::generate(p), 1);
  bigger.setPrep(p);
  {
    // The limit is half the size of the existing file, so neither rewriting the same study nor
    // writing the 400-row one fits.
    FileSizeLimit full(before.size() / 2);
    EXPECT_EQ(c.save(), 0);                       // quick save
    EXPECT_EQ(bigger.save(file("kept.psc")), 0);  // save as over it
    EXPECT_EQ(bigger.save(file("other.psc")), 0);
  }
  EXPECT_EQ(readFile(file("kept.psc")), before);
  EXPECT_FALSE(std::filesystem::exists(file("other.psc")));
  // The failed save-as leaves the new study without a name, and its error text is not "No errors".
  EXPECT_EQ(bigger.getFileName(), "NO FILE");
  EXPECT_FALSE(bigger.hasFileName());
  EXPECT_NE(bigger.getErrorText(), "No errors");
  // No temporary file is left beside the target.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "kept.psc" || name == "out.dat") << name;
  }
}

// A study taken over from another (an opened file) whose run data cannot be stored (a full disk):
// the study keeps its sections, its results and their data; the link's error text says why.
TEST_F(ConfigurationTest, ATakeOverWhoseRunDataCannotBeStoredChangesNothing) {
  Configuration c;
  fill(c, true, true);
  ASSERT_EQ(c.save(file("kept.psc")), 1);
  const std::vector<double> values = testing::modelValues(c.getModel());
  const std::string dataFile = c.getModel().getDataFileName();
  // The results problem text is captured so the test can show that the failed take-over did not
  // change it either.
  const std::string problem = c.resultsProblem();

  Configuration other;
  PrepConfiguration p = testing::makePrep(400, file("big.sam"));
  ASSERT_EQ(testing::generate(p), 1);
  other.setPrep(p);
  ModelLink m;
  // 20,000 values of 8 bytes each make up the run data, well above the 64 kB limit set below.
  std::vector<double> many(20000);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<double>(i) / 7.0;
  testing::loadModel(m, file("big.dat"), many);
  ASSERT_EQ(other.setModel(m), 1);
  other.setSpop(testing::makeSpop());
  {
    FileSizeLimit full(64 * 1024);  // 160 kB of run data to copy
    // Both the model alone and the whole study are refused. Afterwards, every part of c is
    // compared with what it held before, including the spop section, which other would have
    // brought.
    EXPECT_EQ(c.setModel(other.getModel()), 0);
    EXPECT_EQ(c.assign(other), 0);
  }
  EXPECT_NE(c.getModel().getErrorText(), "No errors");
  EXPECT_EQ(c.getPrep().getSamples().getLineCount(), 5);
  EXPECT_EQ(c.getModel().getExecutable(), "/opt/models/run model");
  EXPECT_EQ(c.getModel().getDataFileName(), dataFile);
  EXPECT_EQ(testing::modelValues(c.getModel()), values);
  EXPECT_EQ(c.hasSpop(), 0);
  EXPECT_EQ(c.getFileName(), file("kept.psc"));
  EXPECT_EQ(c.resultsProblem(), problem);
  // With room on the disk the same take-over succeeds.
  ASSERT_EQ(c.assign(other), 1);
  EXPECT_EQ(testing::modelValues(c.getModel()), many);
  EXPECT_EQ(c.getPrep().getSamples().getLineCount(), 400);
}

TEST_F(ConfigurationTest, OnlyTheStudysConfigurationKeepsConfigDat) {
  const std::string main = file("main");
  const std::string prepDir = file("prepdir");
  std::filesystem::create_directories(main);
  std::filesystem::create_directories(prepDir);
  // config.dat has five lines: the first names a directory that does not exist, and the second
  // names prepdir.
  writeFile(main + "/config.dat", "/no/such/directory\n" + prepDir + "\n\n\n\n");
  {
    Configuration study(main);
    // The missing directory is not taken, so the prep directory reads as empty, while the second
    // line becomes the spop directory.
    EXPECT_EQ(prepDirectory(), "");
    EXPECT_EQ(spopDirectory(), prepDir);
    {
      Configuration temporary;
      // The remembered directories are shared by every configuration, so this change, made through
      // a temporary one, still shows in the file the study writes.
      setModelDirectory(prepDir);
    }
    // A temporary configuration leaves config.dat alone.
    EXPECT_EQ(readFile(main + "/config.dat"), "/no/such/directory\n" + prepDir + "\n\n\n\n");
    // config.dat goes into the main directory, wherever the browsers went.
  }
  // Written when the study ends: an empty first line, the spop directory, the model directory set
  // above, and two empty lines.
  EXPECT_EQ(readFile(main + "/config.dat"), "\n" + prepDir + "\n" + prepDir + "\n\n\n");
}

TEST_F(ConfigurationTest, RelativeMainDirectoryStillWritesConfigDatThere) {
  std::filesystem::create_directories(file("main"));
  std::filesystem::create_directories(file("elsewhere"));
  {
    Configuration study("main");
    // The directory is set elsewhere, yet the file must land in main, with that directory on its
    // first line and four empty lines after it.
    setPrepDirectory(file("elsewhere"));
  }
  EXPECT_EQ(readFile(file("main/config.dat")), file("elsewhere") + "\n\n\n\n\n");
}

// A save that leaves out sample rows and results that no longer belong writes what a study with
// the same definition and no rows or results writes: a file that reads back as that definition,
// whatever the sample's ordering, its statistics and the model kind.
TEST_F(ConfigurationTest, ASaveThatLeavesOutTheRowsAndResultsWritesTheStudyWithoutThem) {
  struct Case {
    const char* what;
    int ordering;
    bool internalModel;
    bool timeData;
  };
  // The four cases cover both row orderings, an internal model, and results that carry time
  // points.
  const Case cases[] = {
      {"by run, model output file", kOrderingByRun, false, false},
      {"by factor, model output file", kOrderingByFactor, false, false},
      {"by run, internal model", kOrderingByRun, true, false},
      {"by factor, results with time points", kOrderingByFactor, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Configuration study;
    PrepConfiguration prep = testing::makePrep(3, file("study.sam"));
    ASSERT_EQ(prep.getSamples().setOrdering(c.ordering), 1);
    ASSERT_EQ(testing::generate(prep), 1);
    ASSERT_EQ(prep.hasStatistics(), 1);
    study.setPrep(prep);
    ModelLink model;
    if (c.internalModel) {
      auto internal = std::make_unique<InternalModel>();
      ASSERT_EQ(internal->addFactor("x1"), 1);
      ASSERT_EQ(internal->addExpression(0, "y", "2*x1", 1), 1);
      model.setInternalModel(std::move(internal));
    }
    if (c.timeData) {
      // Three runs of time-stamped results, with two, one and two points.
      writeFile(file("out.dat"),
                "1\ny\ntime = yes\n3\nRUN 0\n2\n0 1.5\n1 2.5\nRUN 1\n1\n0 3\n"
                "RUN 2\n2\n0 4\n2 0.125\n");
      ASSERT_EQ(model.setOutputFile(file("out.dat")), 1);
      ASSERT_EQ(model.readModelOutputFile(), 1) << model.getErrorText();
    } else {
      testing::loadModel(model, file("out.dat"), {0.1, 1.0 / 3.0, -2.5e-7});
    }
    if (c.internalModel) model.setKind(ModelKind::Internal);
    ASSERT_EQ(study.setModel(model), 1);
    study.setSpop(testing::makeSpop());
    // The origin is recorded for the rows and results as they stand, so the edit below is what
    // makes them outdated.
    study.recordResultsOrigin();
    // A factor edited: the rows, and the results computed from them, belong no more.
    auto* x2 = dynamic_cast<UniformFactor*>(study.getPrep().getFactors().getFactor(1));
    ASSERT_NE(x2, nullptr);
    ASSERT_GE(x2->getIntervalCount(), 1);
    ASSERT_EQ(x2->getInterval(0)->setBounds(0.0, 7.0), 1);
    ASSERT_FALSE(study.sampleFitsFactors());
    // leftOutOnSave must name something once the sample no longer fits the factors.
    ASSERT_NE(study.leftOutOnSave(), "");
    ASSERT_EQ(study.save(file("left.psc")), 1) << study.getErrorText();
    const std::string left = readFile(file("left.psc"));

    // The same definition in a study that never had rows nor results.
    Configuration empty;
    // The comparison study copies the definition, drops its rows with cancelGeneration and its
    // results with clearResults, and must save to exactly the same text.
    PrepConfiguration definition(study.getPrep());
    definition.cancelGeneration();
    empty.setPrep(definition);
    ModelLink choice(study.getModel());
    choice.clearResults();
    ASSERT_EQ(empty.setModel(choice), 1);
    ASSERT_EQ(empty.save(file("empty.psc")), 1) << empty.getErrorText();
    EXPECT_EQ(left, readFile(file("empty.psc")));

    // Read back: the definition, no rows, no results; saved again, the same file.
    Configuration loaded;
    ASSERT_EQ(loaded.load(file("left.psc")), 1) << loaded.getErrorText();
    EXPECT_EQ(loaded.getPrep().getSamples().getLineCount(), 0);
    // The ordering and the model kind are part of the definition and survive. Rows, statistics,
    // runs and the post-processor section do not.
    EXPECT_EQ(loaded.getPrep().getSamples().getOrdering(), c.ordering);
    EXPECT_EQ(loaded.getPrep().hasStatistics(), 0);
    EXPECT_EQ(loaded.getModel().getRunCount(), 0);
    EXPECT_EQ(loaded.hasSpop(), 0);
    EXPECT_EQ(loaded.getModel().getKind(), study.getModel().getKind());
    ASSERT_EQ(loaded.save(file("again.psc")), 1);
    EXPECT_EQ(readFile(file("again.psc")), left);
  }
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// A Stein reference sample is part of what the sample is made from: a copy of the section (what a
// confirmed Configure... installs) keeps the sample, another reference sample does not.
TEST_F(ConfigurationTest, TheSteinReferenceSampleCountsByItsValuesNotByItsCopies) {
  Configuration c;
  ASSERT_NO_FATAL_FAILURE(fill(c, true, false));
  const int columns = c.getPrep().getFactors().size();
  // Builds a 100-row reference sample where row r, column k holds offset + 0.01·r + k. Offsets 0.0
  // and 0.5 differ in every value, e.g. 0.01 against 0.51 at row 1, column 0.
  const auto reference = [columns](double offset) {
    auto sample = std::make_unique<SampleValues>(columns);
    std::vector<double> row(static_cast<std::size_t>(columns));
    for (int r = 0; r < 100; ++r) {
      for (int k = 0; k < columns; ++k) row[k] = offset + r * 0.01 + k;
      EXPECT_EQ(sample->appendLine(row), 1);
    }
    return sample;
  };
  c.getPrep().getFactors().restoreSteinSample(reference(0.0));
  c.recordSampleOrigin();  // the rows were made with this reference sample
  ASSERT_TRUE(c.sampleFitsFactors());
  PrepConfiguration edited;
  // edited copies only the definition, and the reference sample with it. Installing it while
  // keeping the sample must still fit, because the values are the same.
  edited.copyDefinitionFrom(c.getPrep());
  c.setPrepKeepingSample(edited);
  EXPECT_TRUE(c.sampleFitsFactors());
  // A reference sample with other values makes the rows no longer fit.
  c.getPrep().getFactors().restoreSteinSample(reference(0.5));
  EXPECT_FALSE(c.sampleFitsFactors());
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// The results belong to the model that computed them: what the model kind in force computes with
// (an external program: the program, its output file and the factor names it reads in the sample
// file; an output file read alone: that file; an internal model: its inputs and formulas; a
// workbook: the workbook and the factor names of its "Inputs" sheet). What the section keeps of
// the other kinds, and the name of the program that opens a workbook, do not count.
TEST_F(ConfigurationTest, TheResultsCountOnlyWhatTheModelKindInForceComputesWith) {
  enum Kind { Program, OutputFile, Internal, Workbook };
  enum Edit { Executable, Output, Formula, FactorName, InputOrder, NoInternalModel };
  const char* const kindNames[] = {"program", "output file", "internal model", "workbook"};
  const char* const editNames[] = {"executable", "output file", "internal formula",
                                   "factor name", "input order", "internal model dropped"};
  // outdated[kind][edit]
  const bool outdated[4][6] = {
      /* Program    */ {true, true, false, true, false, false},
      /* OutputFile */ {false, true, false, false, false, false},
      /* Internal   */ {false, false, true, false, true, true},
      /* Workbook   */ {false, true, false, true, false, false},
  };
  for (int kind = Program; kind <= Workbook; ++kind) {
    for (int edit = Executable; edit <= NoInternalModel; ++edit) {
      SCOPED_TRACE(std::string(kindNames[kind]) + ", " + editNames[edit]);
      Configuration c;
      ASSERT_NO_FATAL_FAILURE(fill(c, true, false));
      ModelLink m;
      ASSERT_NO_FATAL_FAILURE(testing::loadModel(m, file("out.dat"), {1, 2, 3, 4, 5}));
      auto internal = std::make_unique<InternalModel>();
      ASSERT_EQ(internal->addFactor("x1"), 1);
      ASSERT_EQ(internal->addFactor("x2"), 1);
      ASSERT_EQ(internal->addExpression(0, "y", "x1+2*x2", 1), 1);
      // Because the internal model is set for every kind, its edits are checked even where it is
      // not in force.
      m.setInternalModel(std::move(internal));  // kept beside every kind
      const bool workbook = kind == Workbook;
      // A workbook and a program are both given the External kind below; the third setExcelFiles
      // argument, 1 for the workbook, is what tells them apart.
      ASSERT_EQ(m.setExcelFiles(workbook ? "Excel Application" : "/opt/models/run",
                                workbook ? file("book.ods") : file("out.dat"), workbook ? 1 : 0),
                1);
      m.setKind(kind == Internal ? ModelKind::Internal
                : kind == OutputFile ? ModelKind::OutputFile
                                     : ModelKind::External);
      ASSERT_EQ(c.setModel(m), 1);
      c.recordResultsOrigin();
      // Right after the origin is recorded there must be no problem, so any text afterwards comes
      // from the edit alone.
      ASSERT_EQ(c.resultsProblem(), "");

      ModelLink& model = c.getModel();
      switch (edit) {
        case Executable:
          // For a workbook this names the program that opens it, which the table marks as not
          // counting.
          ASSERT_EQ(model.setExecutable(workbook ? "LibreOffice Calc" : "/opt/models/other"), 1);
          break;
        case Output: ASSERT_EQ(model.setOutputFile(file("other.dat")), 1); break;
        case Formula: {
          auto changed = std::make_unique<InternalModel>(*model.getInternalModel());
          ASSERT_EQ(changed->modifyExpression(0, "y", "x1+3*x2", 1), 1);
          // The kind is saved and restored around setInternalModel, so the kind in force stays the
          // one under test and only the internal model changes.
          const ModelKind keep = model.getKind();
          model.setInternalModel(std::move(changed));
          model.setKind(keep);
          break;
        }
        case FactorName:
          // Renames the prep's first factor to w1, while the internal model's inputs keep the
          // names x1 and x2.
          c.getPrep().getFactors().getFactor(0)->setName("w1");
          break;
        case InputOrder: {
          auto moved = std::make_unique<InternalModel>(*model.getInternalModel());
          // Moves the first input to the second place, changing the input order without touching
          // the formula.
          moved->moveFactor(0, 1);
          const ModelKind keep = model.getKind();
          model.setInternalModel(std::move(moved));
          model.setKind(keep);
          break;
        }
        case NoInternalModel: {
          const ModelKind keep = model.getKind();
          model.removeInternalModel();
          model.setKind(keep);
          break;
        }
      }
      EXPECT_EQ(c.resultsProblem(),
                outdated[kind][edit]
                    ? "The model results were computed from another sample or model: run the "
                      "model again"
                    : "");
    }
  }
}

}  // namespace
}  // namespace pyxtar
