// A sample whose factors have narrow ranges far from zero, through a whole study: generated in the
// pre-processor, run by an external model that echoes its inputs as its outputs, analysed, saved as
// a project and as a post-processor file, opened again and analysed again. The model receives the
// very doubles of the sample, and every file gives them back to the bit: the outputs equal the
// inputs, and the sensitivity indices stay what they were.

#include "analysis/sa_result.h"
#include "analysis/standard_result.h"
#include "tests/gui/program/program_support.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QRadioButton>

#include <cstring>

namespace pyxtar {
namespace {

using namespace program_testing;

constexpr int kRuns = 1000;

class ExactSampleTest : public ProgramTest {
 protected:
  // Two Uniform factors, u1 on [1e9, 1e9 + 1] and u2 on [101325, 101325.2], from their editors; a
  // Latin Hypercube of 1000 runs; the sample file study.sam.
  void configure() {
    script.on("PPrepMain", [this](Panel& prep) {
      script.on("PInputFactors", [this](Panel& factors) {
        script.on("PDistNorm", [this](Panel& editor) {
          typeInto(editor, "TName", "u1");
          script.on("PDistUnif", [](Panel& uniform) { setRange(uniform, "1000000000", "1000000001"); });
          choose(editor, "ODistType", 2);  // Uniform
        });
        press(factors, "BAdd");
        // The next new factor starts as a copy of the last.
        script.on("PDistUnif", [](Panel& uniform) {
          typeInto(uniform, "TName", "u2");
          setRange(uniform, "101325", "101325.2");
        });
        press(factors, "BAdd");
        press(factors, "BOk");
      });
      press(prep, "BCreate");
      pickMethod(prep, "Latin Hypercube");
      script.on("PLatin", [](Panel& dialog) {
        typeInto(dialog, "NSeed", "11");
        typeInto(dialog, "NExecution", std::to_string(kRuns));
        press(dialog, "BOk");
      });
      press(prep, "BSpecify");
      dialogs.answerFile(path("study.sam"));
      press(prep, "BOutputSelection");
      press(prep, "BOk");
    });
    press(*panel, "BConfigure");
    ASSERT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
  }
  static void setRange(Panel& uniform, const char* left, const char* right) {
    auto* intervals = uniform.gadget<Matrix>("MaValues");
    ASSERT_NE(intervals, nullptr);
    ASSERT_GE(intervals->rows(), 1);
    intervals->item(0, 0)->setText(left);
    intervals->item(0, 1)->setText(right);
    press(uniform, "BOk");
  }

  // The external model: a script that copies the texts of u1 and u2 of every sample row, as they
  // stand in the sample file, into its output file as the outputs y1 and y2.
  void selectEchoModel() {
    const std::string program = path("echo.sh");
    std::ofstream(program) << "#!/bin/sh\n"
                              "awk 'NR == 2 { n = $1; print \"2\\ny1\\ny2\\ntime = no\\n\" n > \"echo.dat\" }\n"
                              "     NR > 4 && NR <= 4 + n { print $1, $2 > \"echo.dat\" }' \"$1\"\n";
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    script.on("Model Selection", [&](Panel& selection) {
      selection.gadget<QRadioButton>("RExternal")->click();
      if (!selection.gadget<QCheckBox>("TModelExe")->isChecked()) selection.gadget<QCheckBox>("TModelExe")->click();
      typeInto(selection, "CModel", program);
      typeInto(selection, "TOutput", "echo.dat");
      press(selection, "BOk");
    });
    press(*panel, "BSelectInput");
    ASSERT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
  }

  // The sample, row after row.
  std::vector<double> sample() {
    const SampleValues& samples = configuration().getPrep().getSamples();
    std::vector<double> values(static_cast<std::size_t>(samples.getLineCount()) * samples.getColumnCount());
    EXPECT_EQ(samples.getLines(0, samples.getLineCount(), values.data()), 1);
    return values;
  }
  // The outputs of every run, run after run.
  std::vector<double> outputs() {
    std::vector<double> all;
    ModelLink& model = configuration().getModel();
    for (int run = 0; run < model.getRunCount(); ++run) {
      std::vector<double> values;
      EXPECT_EQ(model.getResults().readRun(run, values), 1);
      all.insert(all.end(), values.begin(), values.end());
    }
    return all;
  }
  // "Analyse": both outputs selected anew (a selection a file brought is removed first, so that
  // the indices are computed from the sample and the outputs at hand), "sa" (the standard indices
  // of a Latin Hypercube); the indices computed.
  std::vector<SaFactorEntry> indices() {
    const bool opened = analyse([&](Panel& spop) {
      if (configuration().getSpop().getSelectionCount() > 0) {
        dialogs.answerBox(true);  // "Deleting all items. Are you sure?"
        spop.runCallback("removeAll");
        ASSERT_EQ(configuration().getSpop().getSelectionCount(), 0);
      }
      addOutput(spop, 0);
      addOutput(spop, 1);
      script.on("PSaRandom", [](Panel& sa) { sa.runCallback("dismiss"); });
      press(spop, "BSa");
    });
    EXPECT_TRUE(opened) << "Analyse opens no post-processor main window";
    EXPECT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
    const SaResult* result = configuration().getSpop().getResult();
    if (result == nullptr) {
      ADD_FAILURE() << "no sensitivity result";
      return {};
    }
    std::vector<SaFactorEntry> entries;
    for (int i = 0; i < result->getEntryCount(); ++i) entries.push_back(*result->getEntry(i));
    return entries;
  }
  static void expectSameBits(const std::vector<double>& a, const std::vector<double>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differ += std::memcmp(&a[i], &b[i], sizeof(double)) != 0;
    EXPECT_EQ(differ, 0u) << what << ": " << differ << " of " << a.size() << " values differ";
  }
  static void expectSameIndices(const std::vector<SaFactorEntry>& a, const std::vector<SaFactorEntry>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].name, b[i].name);
      expectSameBits(a[i].values, b[i].values, a[i].name.c_str());
    }
  }
};

TEST_F(ExactSampleTest, TheModelAndEveryFileGetTheSampleToTheBit) {
  ASSERT_NO_FATAL_FAILURE(configure());
  press(*panel, "BGenerate");
  const std::vector<double> generated = sample();
  ASSERT_EQ(generated.size(), 2u * kRuns);
  press(*panel, "BMonteCarlo");
  ASSERT_NO_FATAL_FAILURE(selectEchoModel());
  press(*panel, "BStart");
  ASSERT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
  for (const BoxRequest& box : dialogs.boxes) ASSERT_NE(box.kind, BoxKind::Error) << box.message;
  ASSERT_EQ(configuration().getModel().getRunCount(), kRuns);
  // The model computed with the sample's own values: every output is its input.
  expectSameBits(outputs(), generated, "outputs against the sample");

  const std::vector<SaFactorEntry> computed = indices();
  ASSERT_EQ(computed.size(), 2u);
  ASSERT_EQ(configuration().getSpop().getSelection(), (std::vector<std::string>{"y1", "y2"}));
  // Each output is its own factor: their Pearson coefficient is 1.
  for (int j = 0; j < 2; ++j) {
    const auto& values = computed[static_cast<std::size_t>(j)].values;
    ASSERT_EQ(values.size(), 2u * StandardResult::kValuesPerOutput);
    EXPECT_NEAR(values[static_cast<std::size_t>(j * StandardResult::kValuesPerOutput + StandardResult::kPear)], 1.0, 1e-12);
  }

  // The project, saved and opened again after a reset, then analysed again.
  const std::string project = path("study.psc");
  dialogs.answerFile(project);
  panel->menuEntry("MnMenu", 0, 1)->trigger();  // File > Save
  ASSERT_TRUE(fs::exists(project));
  panel->menuEntry("MnMenu", 0, 4)->trigger();  // File > Reset
  ASSERT_FALSE(configuration().hasPrep());
  dialogs.answerFile(project);
  panel->menuEntry("MnMenu", 0, 0)->trigger();  // File > Open
  ASSERT_TRUE(configuration().hasPrep());
  expectSameBits(sample(), generated, "sample of the project");
  expectSameBits(outputs(), generated, "outputs of the project");
  expectSameIndices(indices(), computed);

  // The post-processor file, saved from the post-processor and opened from the main window.
  const std::string spc = path("study.spc");
  ASSERT_TRUE(analyse([&](Panel& spop) {
    dialogs.answerFile(spc);
    spop.runCallback("save");
  }));
  ASSERT_TRUE(fs::exists(spc));
  if (study().unsaved()) dialogs.answerBox(true);  // discard the unsaved study
  panel->menuEntry("MnMenu", 0, 4)->trigger();  // File > Reset
  ASSERT_FALSE(configuration().hasSpop());
  dialogs.answerFile(spc);
  press(*panel, "BSpopFile");
  ASSERT_TRUE(configuration().hasSpop());
  expectSameBits(sample(), generated, "sample of the post-processor file");
  expectSameIndices(indices(), computed);
  for (const BoxRequest& box : dialogs.boxes) EXPECT_NE(box.kind, BoxKind::Error) << box.message;
}

}  // namespace
}  // namespace pyxtar
