// The sample plots window: the paged sample table, the correlation table, the plot-button rule,
// the moves between the lists; and the whole road from the main window: generate a Latin sample,
// Visualize, cobwebs of three factors, save a band's runs and load them as the sample.

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/main/controller_study.h"
#include "gui/main/gui_study_ui.h"
#include "gui/main/main_panel.h"
#include "gui/plots/cobwebs.h"
#include "gui/plots/plot_windows.h"
#include "gui/plots/run_tables.h"
#include "gui/plots/sample_plots.h"
#include "platform/number_format.h"
#include "prep/latin_sampling.h"
#include "prep/relation_factor.h"
#include "tests/gui/plots/plot_test_support.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

namespace pyxtar {
namespace {

using testing::handMadeStudy;
using testing::uniformStudy;

// Fixture shared by every test in this file: SetUp resets the process-wide state before each test,
// the scripted dialogs collect message boxes and supply queued file answers, and the temporary
// directory holds any file a test writes.
class SamplePlotsTest : public ::testing::Test {
 protected:
  // Runs before each test, so remembered directories and the quick random state left by an earlier
  // test cannot change what this one sees.
  void SetUp() override {
    testing::testApplication();
    resetRememberedDirectories();
    resetQuickRandomForTesting();
  }
  ScriptedDialogs dialogs;
  QTemporaryDir dir;
};

// Clears the list first, so the given rows become the whole selection rather than being added to
// an earlier one.
void select(QListWidget* list, const std::vector<int>& rows) {
  list->clearSelection();
  for (int row : rows) list->item(row)->setSelected(true);
}

// A value that is not a finite number is never drawn as a number: the histogram, the cobwebs and
// the scattergram of a factor holding one say so, name the factor and the run, and open no window;
// the other factors still plot.
TEST_F(SamplePlotsTest, AValueThatIsNotAFiniteNumberIsNotPlotted) {
  // Both a quiet NaN and positive infinity must be refused the same way, so the whole check runs
  // once for each.
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(bad);
    // Three factors a, b and c over 20 runs; only column 1 (b) goes bad, from row 6 on, so the
    // first bad run is run 7 when counted from 1, as the message expects.
    auto prep = uniformStudy(3, 20, [bad](int r, int c) { return c == 1 && r >= 6 ? bad : r + 0.5 * c; });
    SamplePlotsController plots(*prep, nullptr);
    std::vector<std::string> opened;
    // Records the object name of each window that would open and hides it at once, so a plot that
    // does open is caught without the test waiting on it.
    ScopedModalHook hook([&](QWidget* window) {
      opened.push_back(window->objectName().toStdString());
      window->hide();
    });
    // One message for all three plots: it names factor b and the first bad run, 7, and never the
    // later ones.
    const std::string message = "  b is not a finite number in run 7:\n no plot can show it";
    // Each of the three requests includes b, so each must produce an error box and no window.
    plots.showHistogram({"a", "b"});
    plots.showCobwebs({"a", "c", "b"});
    plots.showScatter("b", "c");
    // On failure, the name of the first window that opened is printed.
    EXPECT_TRUE(opened.empty()) << opened.front();
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    for (const BoxRequest& box : dialogs.boxes) {
      EXPECT_EQ(box.kind, BoxKind::Error);
      EXPECT_EQ(box.message, message);
    }
    // The same controller can still plot factors whose values are all finite.
    plots.showHistogram({"a", "c"});
    EXPECT_EQ(opened, std::vector<std::string>{"Histogram"});
    // Cleared so that the next bad value again expects exactly three boxes.
    dialogs.boxes.clear();
  }
  // The statistics text also refuses a non-finite value, whatever its sign.
  EXPECT_EQ(statisticText(std::numeric_limits<double>::quiet_NaN()), "not finite");
  EXPECT_EQ(statisticText(-std::numeric_limits<double>::infinity()), "not finite");
}

// The sample table shows 100 runs per page, plus one header row.
TEST_F(SamplePlotsTest, PagingOfTheSampleTable) {
  struct Case {
    int runs;
    std::vector<int> rowsPerPage;
  };
  // Runs against rows per page, for example 250 runs give pages of 100, 100 and 50; zero runs
  // still give one empty page.
  const Case cases[] = {{0, {0}}, {100, {100}}, {101, {100, 1}}, {250, {100, 100, 50}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.runs);
    auto prep = uniformStudy(2, c.runs, [](int r, int col) { return r + 0.5 * col; });
    SamplePlotsController plots(*prep, nullptr);
    PlotsPanel& panel = plots.panel();
    // cellText takes the column first and the row second: column 0 holds the run numbers, row 0
    // the factor names, so b, the second factor, is at column 2 of row 0.
    auto* table = panel.gadget<Matrix>("MaSamples");
    EXPECT_EQ(table->cellText(0, 0), "Nr.");
    EXPECT_EQ(table->cellText(2, 0), "b");
    // Shown where the run numbers meet the factor names.
    EXPECT_EQ(table->cornerTitle(), "Nr.");
    for (std::size_t page = 0; page < c.rowsPerPage.size(); ++page) {
      if (page > 0) panel.runCallback("next");
      // Data rows plus the header row.
      EXPECT_EQ(table->rows(), c.rowsPerPage[page] + 1);
      EXPECT_EQ(table->cellText(0, 0), "Nr.");
      if (c.rowsPerPage[page] > 0) {
        // The first run on a page is 100 * page + 1; its b value is r + 0.5 with r = 100 * page,
        // for example 100.5 on the second page.
        EXPECT_EQ(table->cellText(0, 1), std::to_string(100 * page + 1));
        EXPECT_EQ(table->cellText(2, 1), formatNumber("%g", 100.0 * page + 0.5));
      }
      // Next is enabled only while a later page exists, and Previous only after the first page.
      EXPECT_EQ(panel.isSensitive("BNext"), page + 1 < c.rowsPerPage.size());
      EXPECT_EQ(panel.isSensitive("BPrevious"), page > 0);
    }
    // Going back from the last page shows a full page again, which ends at run 100 * (pages - 2) +
    // 100; for 250 runs that is run 200.
    if (c.rowsPerPage.size() > 1) {
      panel.runCallback("previous");
      EXPECT_EQ(table->rows(), 101);
      EXPECT_EQ(table->cellText(0, 100), std::to_string(100 * (c.rowsPerPage.size() - 2) + 100));
    }
  }
}

// Twelve factors over three runs, so the chosen count can pass every threshold of the button rule.
TEST_F(SamplePlotsTest, PlotButtonsFollowTheNumberOfChosenFactors) {
  auto prep = uniformStudy(12, 3, [](int r, int c) { return r * c; });
  SamplePlotsController plots(*prep, nullptr);
  PlotsPanel& panel = plots.panel();
  auto* available = panel.gadget<QListWidget>("SlAvailable");
  auto* chosen = panel.gadget<QListWidget>("SlSelected");
  struct Case {
    int chosen;
    bool histogram, cobwebs, scatter;
  };
  // The rule the cases encode: a histogram needs 1 to 10 factors, cobwebs need at least 2, a
  // scattergram exactly 2.
  const Case cases[] = {{0, false, false, false}, {1, true, false, false},  {2, true, true, true},
                        {3, true, true, false},   {10, true, true, false}, {11, false, true, false},
                        {12, false, true, false}};
  // Nothing selected: `right` changes nothing at all.
  panel.runCallback("right");
  // The chosen list is still empty and Right stays enabled, because available factors remain.
  EXPECT_EQ(chosen->count(), 0);
  EXPECT_TRUE(panel.isSensitive("BRight"));
  EXPECT_FALSE(panel.isSensitive("BLeft"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    // Always moving row 0 takes the factors in list order, so the chosen list reads a, b, c and so
    // on.
    while (chosen->count() < c.chosen) {
      select(available, {0});
      panel.runCallback("right");
    }
    EXPECT_EQ(panel.isSensitive("BHistogram"), c.histogram);
    EXPECT_EQ(panel.isSensitive("BCobwebs"), c.cobwebs);
    EXPECT_EQ(panel.isSensitive("BScatter"), c.scatter);
    // Left is enabled exactly when something has been chosen.
    EXPECT_EQ(panel.isSensitive("BLeft"), c.chosen > 0);
  }
  // With all 12 factors chosen nothing is left to move right.
  EXPECT_FALSE(panel.isSensitive("BRight"));
  // Moving two back appends them to the available list, in list order.
  select(chosen, {0, 2});
  panel.runCallback("left");
  EXPECT_EQ(entries(*available), (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(panel.isSensitive("BRight"));
  EXPECT_EQ(chosen->item(0)->text(), "b");
}

// Four factors of different kinds over five runs: k is a constant 4, n holds -r, and r and u hold
// r.
TEST_F(SamplePlotsTest, ConstantAndRelationFactorsBeforeStochasticOnes) {
  auto prep = handMadeStudy({{"Constant", "k"}, {"Relation", "r"}, {"Uniform", "u"}, {"Normal", "n"}}, 5,
                            [](int r, int c) { return c == 0 ? 4.0 : c == 3 ? -r : r; });
  SamplePlotsController plots(*prep, nullptr);
  PlotsPanel& panel = plots.panel();
  // The constant k cannot be chosen for a plot and is left out of the available list.
  EXPECT_EQ(entries(*panel.gadget<QListWidget>("SlAvailable")), (std::vector<std::string>{"r", "u", "n"}));
  auto* correlations = panel.gadget<Matrix>("MaCorrelations");
  // The correlation table covers only u and n, plus one header row and one header column, so the
  // relation factor r is left out as well.
  ASSERT_EQ(correlations->columns(), 3);
  ASSERT_EQ(correlations->rows(), 3);
  EXPECT_EQ(correlations->cellText(1, 0), "u");
  EXPECT_EQ(correlations->cellText(0, 2), "n");
  // Without statistics this cell is not taken from a computed correlation.
  EXPECT_EQ(correlations->cellText(2, 1), "-10");  // no statistics
  auto* samples = panel.gadget<Matrix>("MaSamples");
  // The sample table still shows every factor, the constant included: Nr. plus four columns, and k
  // reads 4 in run 1.
  EXPECT_EQ(samples->columns(), 5);
  EXPECT_EQ(samples->cellText(1, 1), "4");

  // With statistics (a generated sample), every cell belongs to the factors of its headers.
  PrepConfiguration generated;
  FactorList& list = generated.getFactors();
  for (auto [type, name] : {std::pair{"Constant", "k"}, {"Relation", "r"}, {"Uniform", "u"}, {"Normal", "n"}}) {
    auto factor = createFactor(type);
    factor->setName(name);
    list.addFactor(std::move(factor));
  }
  // Index 1 is the relation factor r; its expression ties it to u.
  static_cast<RelationFactor*>(list.getFactor(1))->setExpression("u * 2");
  // Correlation between factors 2 and 3, that is u and n, by their indexes in the full list.
  list.setCorrelation(2, 3, 0.5);
  list.setCorrelationMethod(1);
  LatinSampling latin;
  latin.setExecutions(200);
  generated.setSamplingMethod(&latin);
  // prepareGeneration reports success with 1; on failure the error text is printed.
  ASSERT_EQ(generated.prepareGeneration(), 1) << generated.getErrorText();
  int reached = 0;
  // generateStep returns how far generation has come; the loop ends at 100 or after 100 steps, so
  // a generation that stalls fails the ASSERT below instead of looping.
  for (int t = 1; t <= 100 && reached < 100; ++t) reached = generated.generateStep(t);
  ASSERT_EQ(reached, 100);
  SamplePlotsController withStatistics(generated, nullptr);
  auto* table = withStatistics.panel().gadget<Matrix>("MaCorrelations");
  // Column 2, row 1 of the table is n against u, which the statistics hold at indexes 3 and 2; the
  // table skips k and r but keeps each factor's place in the list.
  EXPECT_EQ(table->cellText(2, 1),
            formatNumber("%g", generated.getStatistics()->getCorrelation(2, 3)));
  // The diagonal cell of u is u's correlation with itself.
  EXPECT_EQ(table->cellText(1, 1), formatNumber("%g", generated.getStatistics()->getCorrelation(2, 2)));

  // Screenshots of the plain panel's first two tabs and of the correlation tab of the panel with
  // statistics.
  panel.show();
  QApplication::processEvents();
  testing::saveGrab(panel, "sample_plots");
  panel.gadget<QTabWidget>("NoPlots")->setCurrentIndex(1);
  testing::saveGrab(panel, "sample_plots_table");
  withStatistics.panel().show();
  withStatistics.panel().gadget<QTabWidget>("NoPlots")->setCurrentIndex(2);
  QApplication::processEvents();
  testing::saveGrab(withStatistics.panel(), "sample_plots_correlations");
}

// One factor a with value r in run r + 1, over 150 runs, so the second page starts at run 101 with
// the value 100.
TEST_F(SamplePlotsTest, SaveTableWritesTheShownPageInThePreProcessorDirectory) {
  auto prep = uniformStudy(1, 150, [](int r, int) { return r; });
  SamplePlotsController plots(*prep, nullptr);
  const std::string path = dir.filePath("page.txt").toStdString();
  dialogs.answerFile(path);
  // Saving comes after Next, so only the second page is written.
  plots.panel().runCallback("next");
  plots.panel().runCallback("saveTable");
  std::ifstream in(path);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  // Each field is right-aligned to 20 characters and followed by a tab: 17 spaces and "Nr." make
  // 20, and 19 spaces and "a" make 20.
  EXPECT_EQ(first, std::string(17, ' ') + "Nr.\t" + std::string(19, ' ') + "a\t");
  EXPECT_EQ(second, std::string(17, ' ') + "101\t" + std::string(17, ' ') + "100\t");
  // After the save, the pre-processor directory is the one the file was saved in.
  EXPECT_EQ(prepDirectory(), dir.path().toStdString());
}

// Drives the main window end to end; the globals changed here are restored at the end.
TEST_F(SamplePlotsTest, FromTheMainWindowToASavedBandLoadedAsTheSample) {
  installSamplePlots();
  const std::string home = dir.path().toStdString();
  const std::string samplePath = home + "/latin.sam";
  const std::string bandPath = home + "/band.sam";
  // The sample editor of the pre-processor: three uniform factors and a Latin design of 60 runs.
  auto previousEditor = studyWindows().prepEditor;
  // Replaces the pre-processor editor with a lambda that adds three uniform factors, a Latin
  // design of 60 runs and a sample file name, then returns 1.
  studyWindows().prepEditor = [&](QWidget*, PrepConfiguration& copy, int) {
    for (const char* name : {"x1", "x2", "x3"}) {
      auto factor = createFactor("Uniform");
      factor->setName(name);
      copy.getFactors().addFactor(std::move(factor));
    }
    LatinSampling latin;
    latin.setExecutions(60);
    copy.setSamplingMethod(&latin);
    copy.setSampleFileName(samplePath);
    return 1;
  };
  MainPanel panel(home, PanelArgs{"PMainPanel", MainPanel::kTitle, QRect(30, 154, 500, 500), nullptr});
  // Configure opens the pre-processor's window (here the stand-in above); Generate makes the sample.
  MainController& controller = dynamic_cast<ControllerStudy&>(panel.study()).controller();
  panel.gadget<QAbstractButton>("BConfigure")->click();
  // Configure must have set a sampling method on the configuration before Generate can run.
  ASSERT_NE(controller.getConfiguration().getPrep().getMethod(), nullptr);
  panel.gadget<QAbstractButton>("BGenerate")->click();
  PrepConfiguration& prep = controller.getConfiguration().getPrep();
  ASSERT_EQ(prep.getSamples().getLineCount(), 60);
  ASSERT_TRUE(panel.isSensitive("BVisualize"));

  // Queued for the save dialog that the cobweb window opens further down.
  dialogs.answerFile(bandPath);
  std::vector<std::string> windows;
  int inBand = 0;
  // One hook handles both windows: the plots window moves every factor across and opens the
  // cobwebs, which calls this hook again while it is still inside the plots branch, and only then
  // dismisses the plots window.
  ScopedModalHook hook([&](QWidget* window) {
    windows.push_back(window->windowTitle().toStdString());
    if (auto* plotsPanel = dynamic_cast<PlotsPanel*>(window)) {
      auto* available = plotsPanel->gadget<QListWidget>("SlAvailable");
      available->selectAll();
      plotsPanel->runCallback("right");
      plotsPanel->gadget<QPushButton>("BCobwebs")->click();
      plotsPanel->runCallback("dismiss");
    } else if (auto* cobwebs = dynamic_cast<CobwebsPanel*>(window)) {
      // A band over the middle of the first axis.
      const int x = cobwebs->axisX(0);
      testing::leftDrag(&cobwebs->chartArea(), QPoint(x, cobwebs->pixelOf(0, 0.7)), {},
                        QPoint(x, cobwebs->pixelOf(0, 0.3)));
      // The bounds go through pixels and back, so pixel rounding is the same as in the band
      // actually drawn, and the count below matches what the save writes.
      const double lo = cobwebs->valueOf(0, cobwebs->pixelOf(0, 0.3));
      const double hi = cobwebs->valueOf(0, cobwebs->pixelOf(0, 0.7));
      for (int r = 0; r < prep.getSamples().getLineCount(); ++r) {
        double v = 0;
        prep.getSamples().getElement(r, 0, v);
        // Counts the runs whose first factor lies within the band, bounds included.
        inBand += lo <= v && v <= hi;
      }
      cobwebs->runCallback("save");
      cobwebs->runCallback("close");
    }
  });
  panel.gadget<QAbstractButton>("BVisualize")->click();
  // The plots window opened first, then the cobweb window from inside it.
  EXPECT_EQ(windows, (std::vector<std::string>{"Plots", "Cobwebs plot"}));
  ASSERT_GT(inBand, 0);
  ASSERT_FALSE(dialogs.boxes.empty());
  // The last box reports all 60 runs and the number of runs inside the band.
  EXPECT_EQ(dialogs.boxes.back().message,
            "Total samples: 60\nSaved samples: " + std::to_string(inBand));

  // Loading the saved runs as the study's sample.
  panel.gadget<QRadioButton>("ROld")->click();
  // Queued before BOld because loading would otherwise be stopped by the question about the
  // unsaved generated sample.
  dialogs.answerBox(true);  // the generated sample is in no project file: discard it
  dialogs.answerFile(bandPath);
  panel.gadget<QAbstractButton>("BOld")->click();
  // The band's runs become the sample: as many lines and executions as runs in the band, and the
  // same three factors.
  EXPECT_EQ(prep.getSamples().getLineCount(), inBand);
  EXPECT_EQ(prep.getMethod()->getExecutions(), inBand);
  EXPECT_EQ(prep.getFactors().size(), 3);
  // Puts both globals back so that later tests see the editor and the plot windows as they were.
  studyWindows().prepEditor = previousEditor;
  studyWindows().samplePlots = nullptr;
}

}  // namespace
}  // namespace pyxtar
