// A whole study in the running program, driven through the windows as a user drives them: the
// pre-processor with the real factor editors, the correlation window and a design dialog; the
// sample and its plots; an internal model, the link window and the model run; the post-processor
// with its uncertainty and sensitivity windows; and the project saved, reset and loaded again.

#include "gui/spop/ua_graphics_panel.h"
#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/sampling_method.h"
#include "study/internal_model.h"
#include "tests/gui/program/program_support.h"

#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pyxtar {
namespace {

using namespace program_testing;

// The Spearman rank correlation of two columns of a sample.
double rankCorrelation(const SampleValues& samples, int a, int b) {
  const int n = samples.getLineCount();
  auto ranks = [&](int column) {
    std::vector<double> values(n);
    for (int i = 0; i < n; ++i) samples.getElement(i, column, values[i]);
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int x, int y) { return values[x] < values[y]; });
    std::vector<double> rank(n);
    for (int i = 0; i < n; ++i) rank[order[i]] = i;
    return rank;
  };
  const std::vector<double> ra = ranks(a), rb = ranks(b);
  double d2 = 0;
  for (int i = 0; i < n; ++i) d2 += (ra[i] - rb[i]) * (ra[i] - rb[i]);
  return 1.0 - 6.0 * d2 / (double(n) * (double(n) * n - 1.0));
}

// A sampling design as the user picks it in the pre-processor: its name in the list, its dialog
// and what the user types there, and whether the factors are correlated first.
struct Design {
  const char* name;
  const char* dialog;
  std::function<void(Panel&)> fill;
  bool correlated;
};

const Design& latinDesign() {
  static const Design latin{"Latin Hypercube", "PLatin",
                            [](Panel& dialog) {
                              typeInto(dialog, "NSeed", "7");
                              typeInto(dialog, "NExecution", "50");
                            },
                            true};
  return latin;
}

class WholeStudyTest : public ProgramTest {
 protected:
  // a. Configure: the pre-processor main panel, the input factors window with three factors from
  // their own editors, the rank correlation of x1 and x2 (Iman-Conover), a design (by default a
  // Latin Hypercube of 50 runs), the sample file; OK.
  void configure(const Design& design = latinDesign()) {
    script.on("PPrepMain", [this, &design](Panel& prep) {
      script.on("PInputFactors", [this, &design](Panel& factors) {
        script.on("PDistNorm", [](Panel& editor) {
          typeInto(editor, "TName", "x1");
          typeInto(editor, "TNote", "first factor");
          typeInto(editor, "NMean", "1");
          typeInto(editor, "NStdDeviation", "0.5");
          press(editor, "BOk");
        });
        press(factors, "BAdd");
        // The next new factor starts as a copy of the last: the user picks another kind.
        script.on("PDistNorm", [this](Panel& editor) {
          typeInto(editor, "TName", "x2");
          script.on("PDistUnif", [](Panel& uniform) {
            EXPECT_EQ(uniform.gadget<QLineEdit>("TName")->text().toStdString(), "x2");
            auto* intervals = uniform.gadget<Matrix>("MaValues");
            ASSERT_NE(intervals, nullptr);
            ASSERT_GE(intervals->rows(), 1);
            intervals->item(0, 0)->setText("2");
            intervals->item(0, 1)->setText("4");
            press(uniform, "BOk");
          });
          choose(editor, "ODistType", 2);  // Uniform
        });
        press(factors, "BAdd");
        script.on("PDistUnif", [this](Panel& editor) {
          typeInto(editor, "TName", "x3");
          script.on("PDistTriang", [](Panel& triangular) {
            typeInto(triangular, "NAlfa", "0");
            typeInto(triangular, "NBeta", "1");
            typeInto(triangular, "NGamma", "3");
            press(triangular, "BOk");
          });
          choose(editor, "ODistType", 9);  // Triangular
        });
        press(factors, "BAdd");
        if (design.correlated) {
          // Correlate x1 and x2 with the rank correlation (Iman-Conover).
          script.on("PCorrelation", [this](Panel& correlation) {
            correlation.gadget<QRadioButton>("TgImanConover")->click();
            EXPECT_EQ(correlation.gadget<QTabWidget>("NoCorrelation")->currentIndex(), 1);
            auto* matrix = correlation.gadget<Matrix>("MaCorrelations");
            ASSERT_EQ(matrix->columns(), 4);
            matrix->item(1, 2)->setText("0.8");  // row x1, column x2
            EXPECT_EQ(matrix->cellText(1, 2), "0.8");  // mirrored
            const std::size_t boxes = dialogs.boxes.size();
            press(correlation, "BApply");
            // A new list has no correlation yet: the method is taken without a question.
            EXPECT_EQ(dialogs.boxes.size(), boxes);
          });
          factors.gadget<Matrix>("MaFactors")->setCurrentCell(0, 0);
          factors.runCallback("selectItem");
          press(factors, "BCorrelate");
        }
        press(factors, "BOk");
      });
      press(prep, "BCreate");
      pickMethod(prep, design.name);
      script.on(design.dialog, [&design](Panel& dialog) {
        if (design.fill) design.fill(dialog);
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

  // b. The model: "select input", a new internal model y = x1 + 2 x2 - x3 over the factors, OK.
  void selectModel() {
    script.on("Model Selection", [this](Panel& selection) {
      selection.gadget<QRadioButton>("RInternal")->click();
      script.on("Internal Model editor", [this](Panel& editor) {
        script.on("Expression Editor", [](Panel& expression) {
          typeInto(expression, "TExprName", "y");
          typeInto(expression, "TExpr", "x1+2*x2-x3");
          expression.runCallback("add");
        });
        editor.runCallback("addExpression");
        auto* name = editor.gadget<QLineEdit>("TModelName");
        name->clear();
        QTest::keyClicks(name, "wholestudy");
        dialogs.answerBox(false);  // not saved to a file
        editor.runCallback("ok");
      });
      selection.runCallback("NewIntModel");
      selection.runCallback("ok");
    });
    press(*panel, "BSelectInput");
    ASSERT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
  }

  // Start with the link window answered.
  void start() {
    script.on("Link between model and sample factors", [](Panel& link) { link.runCallback("ok"); });
    press(*panel, "BStart");
    ASSERT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
  }

  // Every run's output is x1 + 2 x2 - x3 of its sample row.
  void expectResultsOfTheSample(int runs = 50) {
    ModelLink& model = configuration().getModel();
    SampleValues& samples = configuration().getPrep().getSamples();
    ASSERT_EQ(model.getRunCount(), runs);
    ASSERT_EQ(samples.getLineCount(), runs);
    for (int run = 0; run < runs; ++run) {
      std::vector<double> values;
      ASSERT_EQ(model.getResults().readRun(run, values), 1);
      double x[3] = {0, 0, 0};
      for (int c = 0; c < 3; ++c) ASSERT_EQ(samples.getElement(run, c, x[c]), 1);
      ASSERT_EQ(values.size(), 1u);
      EXPECT_NEAR(values[0], x[0] + 2 * x[1] - x[2], 1e-9) << run;
    }
  }

  // The sample, the model and the results of a whole study.
  void wholeStudyUpToResults(const Design& design = latinDesign()) {
    configure(design);
    press(*panel, "BGenerate");
    const int runs = configuration().getPrep().getSamples().getLineCount();
    ASSERT_GT(runs, 0);
    if (&design == &latinDesign()) {
      ASSERT_EQ(runs, 50);
    }
    press(*panel, "BMonteCarlo");
    selectModel();
    start();
    expectResultsOfTheSample(runs);
  }
};

TEST_F(WholeStudyTest, ConfigureGenerateAndVisualizeTheSample) {
  configure();
  const PrepConfiguration& prep = configuration().getPrep();
  const FactorList& factors = prep.getFactors();
  ASSERT_EQ(factors.size(), 3);
  const struct {
    const char* name;
    const char* type;
  } expected[] = {{"x1", "Normal"}, {"x2", "Uniform"}, {"x3", "Triangular"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(factors.getFactor(i)->getName(), expected[i].name);
    EXPECT_EQ(factors.getFactor(i)->getTypeName(), expected[i].type);
  }
  EXPECT_EQ(factors.getFactor(0)->getNote(), "first factor");
  EXPECT_EQ(factors.getCorrelationMethod(), kImanConover);
  EXPECT_NEAR(factors.getCorrelation(0, 1), 0.8, 1e-6);
  EXPECT_NEAR(factors.getCorrelation(1, 0), 0.8, 1e-6);
  EXPECT_EQ(factors.getCorrelation(0, 2), 0.0);
  ASSERT_NE(prep.getMethod(), nullptr);
  EXPECT_EQ(prep.getMethod()->getName(), "Latin Hypercube");
  EXPECT_EQ(prep.getMethod()->getExecutions(), 50);
  EXPECT_EQ(prep.getSampleFileName(), path("study.sam"));
  EXPECT_TRUE(study().unsaved());
  const std::string summary = text("TeConfiguration");
  EXPECT_EQ(summary.substr(0, summary.find('\n')), "Internal Configuration");
  EXPECT_NE(summary.find("Total factors: 3"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Samples to generate: 50"), std::string::npos) << summary;

  // Generate: the sample follows the factors and the correlation.
  press(*panel, "BGenerate");
  const SampleValues& samples = configuration().getPrep().getSamples();
  ASSERT_EQ(samples.getLineCount(), 50);
  ASSERT_EQ(samples.getColumnCount(), 3);
  for (int run = 0; run < 50; ++run) {
    double x2 = 0, x3 = 0;
    samples.getElement(run, 1, x2);
    samples.getElement(run, 2, x3);
    EXPECT_TRUE(x2 >= 2 && x2 <= 4) << x2;
    EXPECT_TRUE(x3 >= 0 && x3 <= 3) << x3;
  }
  EXPECT_GT(rankCorrelation(samples, 0, 1), 0.6);
  EXPECT_GT(fs::file_size(path("study.sam")), 0u);

  // Visualize: the sample plots window over the sample.
  script.on("PPlots", [](Panel& plots) {
    auto* table = plots.gadget<Matrix>("MaSamples");
    ASSERT_NE(table, nullptr);
    EXPECT_GE(table->rows(), 51);
    EXPECT_EQ(table->columns(), 4);
    EXPECT_EQ(table->cellText(1, 0), "x1");
    plots.runCallback("dismiss");
  });
  press(*panel, "BVisualize");
  EXPECT_TRUE(script.allUsed());
  for (const BoxRequest& box : dialogs.boxes) EXPECT_NE(box.kind, BoxKind::Error) << box.message;
}

TEST_F(WholeStudyTest, AnInternalModelRunsOverTheConfiguredFactors) {
  wholeStudyUpToResults();
  EXPECT_EQ(text("TeExternalConf"),
            "Internal model executable:\n   wholestudy\nNumber of equations: \n   1\nOutput "
            "Variables: \n   y");
  EXPECT_TRUE(configuration().hasSpop());
  EXPECT_TRUE(panel->isSensitive("BAnalyse"));
  for (const BoxRequest& box : dialogs.boxes) EXPECT_NE(box.kind, BoxKind::Error) << box.message;
}

// Start right after the configuration: the sample is generated first, then the model runs on it.
TEST_F(WholeStudyTest, StartGeneratesTheSampleItRuns) {
  configure();
  press(*panel, "BMonteCarlo");
  selectModel();
  ASSERT_EQ(configuration().getPrep().getSamples().getLineCount(), 0);
  const std::size_t boxes = dialogs.boxes.size();
  start();
  EXPECT_EQ(dialogs.boxes.size(), boxes);  // a new sample needs no question
  expectResultsOfTheSample();
  EXPECT_TRUE(fs::exists(path("study.sam")));
  EXPECT_TRUE(panel->isSensitive("BAnalyse"));
}

// c. The post-processor on the results: the output added through the variable dialog, "ua" opens
// the uncertainty graphs (dump; a legend click opens the single-variable window, whose table is
// saved) and "sa" the standard results (Latin Hypercube; dump; the output plots and their table).
TEST_F(WholeStudyTest, TheResultsAreAnalysed) {
  wholeStudyUpToResults();
  std::vector<std::string> selection;
  const bool opened = analyse([&](Panel& spop) {
    EXPECT_FALSE(spop.isSensitive("BSa"));
    addOutput(spop, 0);
    selection = configuration().getSpop().getSelection();
    ASSERT_TRUE(spop.isSensitive("BUa"));
    script.on("PGraphics", [this](Panel& ua) {
      dialogs.answerFile(path("ua.eps"));
      ua.runCallback("saveImg");
      // A click on the output's legend entry: its single-variable window and its table.
      auto* graphics = dynamic_cast<GraphicsPanel*>(&ua);
      ASSERT_NE(graphics, nullptr);
      script.on("PUaSingle", [this](Panel& single) {
        dialogs.answerFile(path("ua_y.txt"));
        single.runCallback("saveTable");
        single.runCallback("dismiss");
      });
      QTest::mouseClick(graphics->chartArea(), Qt::LeftButton, Qt::NoModifier,
                        graphics->legend()->entryBox(0).center().toPoint());
      ua.runCallback("dismiss");
    });
    press(spop, "BUa");
    script.on("PSaRandom", [this](Panel& sa) {
      dialogs.answerFile(path("sa.eps"));
      sa.runCallback("saveImg");
      script.on("PVisualSA", [this](Panel& plots) {
        dialogs.answerFile(path("outputs.txt"));
        plots.runCallback("saveTable");
        plots.runCallback("dismiss");
      });
      sa.runCallback("visualSA");
      sa.runCallback("dismiss");
    });
    press(spop, "BSa");
  });
  ASSERT_TRUE(opened) << "Analyse opens no post-processor main window";
  EXPECT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
  EXPECT_EQ(selection, std::vector<std::string>{"y"});
  EXPECT_EQ(configuration().getSpop().getUaResults().getVariableCount(), 1);
  EXPECT_EQ(configuration().getSpop().getUaResults().getRunCount(), 50);
  ASSERT_NE(configuration().getSpop().getResult(), nullptr);
  expectPostScript(path("ua.eps"));
  EXPECT_NE(readText(path("ua_y.txt")).find("Uncertainty analysis for var y"), std::string::npos);
  expectPostScript(path("sa.eps"));
  const std::string table = readText(path("outputs.txt"));
  EXPECT_NE(table.find("y"), std::string::npos) << table;
  EXPECT_TRUE(study().unsaved());
  for (const BoxRequest& box : dialogs.boxes) EXPECT_NE(box.kind, BoxKind::Error) << box.message;
}

// Every design from the pre-processor to its own sensitivity window: the design dialog accepted
// as it opens (or with a size typed), the sample, the model run, "sa" and "ua" where offered.
TEST_F(WholeStudyTest, EachDesignReachesItsResultWindow) {
  const auto executions = [](const char* count) {
    return [count](Panel& dialog) { typeInto(dialog, "NExecution", count); };
  };
  struct Case {
    Design design;
    const char* sensitivityWindow;
    bool uncertaintyOffered;
  };
  const Case cases[] = {
      {{"Random", "PRandom", executions("40"), false}, "PSaRandom", true},
      {{"QuasiRandom LpTau", "PLpTau", nullptr, false}, "PSaRandom", true},
      {{"Morris", "PMorris", nullptr, false}, "PSaMorris", false},
      {{"Sobol", "PSobol", nullptr, false}, "PSaSobol", true},
      {{"Fast", "PFast", executions("1000"), false}, "PSaFast", true},
      {{"Replicated Latin Hypercube", "PRepLatin",
        [](Panel& dialog) {
          typeInto(dialog, "NBaseDesign", "20");
          typeInto(dialog, "NReplications", "5");
        },
        true},
       "PSaImpMeasures", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.design.name);
    restart();
    wholeStudyUpToResults(c.design);
    if (::testing::Test::HasFatalFailure()) return;
    bool shown = false;
    const bool opened = analyse([&](Panel& spop) {
      addOutput(spop, 0);
      script.on(c.sensitivityWindow, [&](Panel& sa) {
        shown = true;
        sa.runCallback("dismiss");
      });
      press(spop, "BSa");
      EXPECT_EQ(spop.isSensitive("BUa"), c.uncertaintyOffered);
      if (!c.uncertaintyOffered) return;
      script.on("PGraphics", [](Panel& ua) { ua.runCallback("dismiss"); });
      press(spop, "BUa");
    });
    ASSERT_TRUE(opened) << "Analyse opens no post-processor main window";
    EXPECT_TRUE(shown) << c.sensitivityWindow;
    EXPECT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
    script.clear();
    for (const BoxRequest& box : dialogs.boxes) EXPECT_NE(box.kind, BoxKind::Error) << box.message;
    dialogs.boxes.clear();
  }
}

TEST_F(WholeStudyTest, TheProjectComesBackAfterAReset) {
  wholeStudyUpToResults();
  // The selection and the sensitivity result belong to the project too.
  const bool opened = analyse([&](Panel& spop) {
    addOutput(spop, 0);
    script.on("PSaRandom", [](Panel& sa) { sa.runCallback("dismiss"); });
    press(spop, "BSa");
  });
  ASSERT_TRUE(opened) << "Analyse opens no post-processor main window";
  ASSERT_NE(configuration().getSpop().getResult(), nullptr);
  const std::string modelSummary = text("TeExternalConf");
  std::vector<std::vector<double>> results;
  for (int run = 0; run < 50; ++run) {
    std::vector<double> values;
    ASSERT_EQ(configuration().getModel().getResults().readRun(run, values), 1);
    results.push_back(values);
  }
  const std::string project = path("study.psc");
  dialogs.answerFile(project);
  panel->menuEntry("MnMenu", 0, 1)->trigger();  // File > Save
  ASSERT_TRUE(fs::exists(project));
  EXPECT_FALSE(study().unsaved());
  EXPECT_EQ(panel->windowTitle().toStdString(), "Pyxtar - " + project);

  panel->menuEntry("MnMenu", 0, 4)->trigger();  // File > Reset
  EXPECT_FALSE(configuration().hasPrep());
  EXPECT_FALSE(configuration().hasModel());
  EXPECT_EQ(text("TeConfiguration"), "No data available");

  dialogs.answerFile(project);
  panel->menuEntry("MnMenu", 0, 0)->trigger();  // File > Open
  ASSERT_TRUE(configuration().hasPrep());
  const FactorList& factors = configuration().getPrep().getFactors();
  ASSERT_EQ(factors.size(), 3);
  EXPECT_EQ(factors.getFactor(2)->getTypeName(), "Triangular");
  EXPECT_EQ(factors.getCorrelationMethod(), kImanConover);
  EXPECT_NEAR(factors.getCorrelation(0, 1), 0.8, 1e-6);
  ASSERT_NE(configuration().getPrep().getMethod(), nullptr);
  EXPECT_EQ(configuration().getPrep().getMethod()->getName(), "Latin Hypercube");
  EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), 50);
  EXPECT_EQ(text("TeExternalConf"), modelSummary);
  EXPECT_EQ(text("TeConfiguration"),
            "Saved Configuration\nTotal factors: 3\nSampling method selected: Latin Hypercube\n"
            "Correlation method selected: Iman Conover\nGenerated samples: 50\nSamples file:\n   " +
                path("study.sam") + "\nSamples ordered by Run");
  ASSERT_TRUE(configuration().hasModel());
  ASSERT_EQ(configuration().getModel().getRunCount(), 50);
  for (int run = 0; run < 50; ++run) {
    std::vector<double> values;
    ASSERT_EQ(configuration().getModel().getResults().readRun(run, values), 1);
    EXPECT_EQ(values, results[run]) << run;
  }
  EXPECT_TRUE(panel->isSensitive("BAnalyse"));
  EXPECT_TRUE(panel->isSensitive("BVisualize"));
  EXPECT_EQ(configuration().getSpop().getSelection(), std::vector<std::string>{"y"});
  EXPECT_NE(configuration().getSpop().getResult(), nullptr);
  EXPECT_FALSE(study().unsaved());
  // The loaded sample is visualized as the generated one was.
  script.on("PPlots", [](Panel& plots) {
    EXPECT_GE(plots.gadget<Matrix>("MaSamples")->rows(), 51);
    plots.runCallback("dismiss");
  });
  press(*panel, "BVisualize");
  EXPECT_TRUE(script.allUsed());
  for (const BoxRequest& box : dialogs.boxes) EXPECT_NE(box.kind, BoxKind::Error) << box.message;
}

// The post-processor file: saved from the post-processor main window, read back by the main
// window's post-processor file command after a reset, and analysed again.
TEST_F(WholeStudyTest, ThePostProcessorFileIsAnalysedAgain) {
  wholeStudyUpToResults();
  const std::string spc = path("study.spc");
  const bool opened = analyse([&](Panel& spop) {
    addOutput(spop, 0);
    dialogs.answerFile(spc);
    spop.runCallback("save");
  });
  ASSERT_TRUE(opened) << "Analyse opens no post-processor main window";
  ASSERT_TRUE(fs::exists(spc));
  dialogs.answerBox(true);  // discard the unsaved study
  panel->menuEntry("MnMenu", 0, 4)->trigger();  // File > Reset
  ASSERT_FALSE(configuration().hasModel());

  dialogs.answerFile(spc);
  press(*panel, "BSpopFile");
  ASSERT_TRUE(configuration().hasSpop());
  EXPECT_EQ(configuration().getSpop().getSelection(), std::vector<std::string>{"y"});
  ASSERT_TRUE(panel->isSensitive("BAnalyse"));
  bool shown = false;
  analyse([&](Panel& spop) {
    script.on("PSaRandom", [&](Panel& sa) {
      shown = true;
      sa.runCallback("dismiss");
    });
    press(spop, "BSa");
  });
  EXPECT_TRUE(shown);
  EXPECT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
  for (const BoxRequest& box : dialogs.boxes) EXPECT_NE(box.kind, BoxKind::Error) << box.message;
}

}  // namespace
}  // namespace pyxtar
