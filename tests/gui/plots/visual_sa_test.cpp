// The output plots window over a small test host: lists with their prefixes, the button rule,
// deSelect, moves back, the paged value table, the busy cobweb plot; and the output cobweb plot
// and scattergram over the post-processor's output plot controllers.

#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/plots/cobwebs.h"
#include "gui/plots/run_tables.h"
#include "gui/plots/scatter.h"
#include "gui/plots/visual_sa.h"
#include "gui/spop/output_plot_windows.h"
#include "gui/spop/output_plots.h"
#include "gui/spop/spop_windows.h"
#include "platform/number_format.h"
#include "study/configuration.h"
#include "tests/gui/plots/plot_test_support.h"

#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

namespace pyxtar {
namespace {

// A study of factors k (Constant), x, y and z with `runs` runs and the outputs "out" and "x"
// (an output named like a factor).
class TestHost : public OutputPlotsHost {
 public:
  // Factor k is the constant 3 and x, y and z hold r times 2, 3 and 4; both output names are
  // selected, and each run holds out = 1 + 0.0001 r and x = -r.
  explicit TestHost(int runs) {
    auto prep = testing::handMadeStudy({{"Constant", "k"}, {"Uniform", "x"}, {"Relation", "y"}, {"Normal", "z"}},
                                       runs, [](int r, int c) { return c == 0 ? 3.0 : r * (c + 1.0); });
    study.setPrep(*prep);
    study.getSpop().addSelected("out");
    study.getSpop().addSelected("x");
    outputMatrix.allocate(2);
    for (int r = 0; r < runs; ++r) outputMatrix.appendLine(std::vector<double>{1.0 + r * 0.0001, -1.0 * r});
  }
  const Configuration& configuration() const override { return study; }
  const SampleValues& outputs() const override { return outputMatrix; }
  // Records the picks, then runs the output cobweb plot over this study and its outputs.
  void showCobwebs(const std::vector<PlotPick>& columns) override {
    cobwebCalls.push_back(labelsOf(columns));
    OutputCobwebsController(study, outputMatrix, columns).run(nullptr);
  }
  // Records the picks, then runs the output scattergram.
  void showScatter(const PlotPick& x, const PlotPick& y) override {
    scatterCalls.push_back(labelsOf({x, y}));
    OutputScatterController(study, {x, y}, outputMatrix).run(nullptr);
  }
  // "F x" for a factor picked, "V x" for an output.
  static std::vector<std::string> labelsOf(const std::vector<PlotPick>& columns) {
    std::vector<std::string> labels;
    for (const PlotPick& c : columns)
      labels.push_back((c.from == PlotPick::From::Factors ? "F " : c.from == PlotPick::From::Outputs ? "V " : "? ") + c.name);
    return labels;
  }

  Configuration study;
  SampleValues outputMatrix;
  std::vector<std::vector<std::string>> cobwebCalls;
  std::vector<std::vector<std::string>> scatterCalls;
};

// Fixture for the output plots window; it installs the output plot windows for each test.
class VisualSATest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    resetRememberedDirectories();
    resetQuickRandomForTesting();
    installOutputPlotWindows();
  }
  void TearDown() override { spopWindows() = saved; }
  // Initialised when the fixture is built, before SetUp installs anything, so TearDown restores
  // the windows as they were before the test.
  SpopWindows saved = spopWindows();
  ScriptedDialogs dialogs;
  QTemporaryDir dir;
};

// Adds the rows to the current selection without clearing it, so any clearing the tests see comes
// from the panel itself.
void select(QListWidget* list, const std::vector<int>& rows) {
  for (int row : rows) list->item(row)->setSelected(true);
}

TEST_F(VisualSATest, ListsButtonsAndMovesBack) {
  TestHost host(20);
  VisualSAPanel panel(PanelArgs{"Plots", "Plots", std::nullopt, nullptr}, host);
  auto* factors = panel.gadget<QListWidget>("SlAvailFac");
  auto* outputs = panel.gadget<QListWidget>("SlAvailVar");
  auto* chosen = panel.gadget<QListWidget>("SlSelected");
  // The constant k is offered as neither a factor nor an output.
  EXPECT_EQ(entries(*factors), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(entries(*outputs), (std::vector<std::string>{"out", "x"}));
  EXPECT_FALSE(panel.isSensitive("BCobwebs"));
  EXPECT_TRUE(panel.isSensitive("BRight"));

  // Selecting in one available list clears the other one, without ping-pong.
  select(outputs, {0});
  select(factors, {1});
  // Selecting a factor has cleared the output selection, and the factor selection keeps its one
  // row.
  EXPECT_TRUE(outputs->selectedItems().isEmpty());
  EXPECT_EQ(factors->selectedItems().size(), 1);
  select(outputs, {1});
  EXPECT_TRUE(factors->selectedItems().isEmpty());
  EXPECT_EQ(outputs->selectedItems().size(), 1);

  panel.runCallback("right");  // output "x"
  // Chosen entries carry a prefix telling an output ("V - ") from a factor ("F - "), so the two
  // entries named x stay apart.
  EXPECT_EQ(entries(*chosen), std::vector<std::string>{"V - x"});
  // One chosen item is not enough for cobwebs.
  EXPECT_FALSE(panel.isSensitive("BCobwebs"));
  select(factors, {0});
  panel.runCallback("right");  // factor "x"
  EXPECT_EQ(entries(*chosen), (std::vector<std::string>{"V - x", "F - x"}));
  EXPECT_TRUE(panel.isSensitive("BCobwebs"));
  EXPECT_TRUE(panel.isSensitive("BScatter"));
  select(factors, {0});
  panel.runCallback("right");  // factor "y"
  EXPECT_TRUE(panel.isSensitive("BCobwebs"));
  // Three chosen items still allow cobwebs, but a scattergram needs exactly two.
  EXPECT_FALSE(panel.isSensitive("BScatter"));
  // A chosen factor moved back goes after the factors never moved.
  select(chosen, {1});
  panel.runCallback("left");
  EXPECT_EQ(entries(*factors), (std::vector<std::string>{"z", "x"}));
  EXPECT_EQ(entries(*chosen), (std::vector<std::string>{"V - x", "F - y"}));
  // With two items chosen again, the scattergram is enabled again.
  EXPECT_TRUE(panel.isSensitive("BScatter"));
  // Nothing selected: nothing changes.
  chosen->clearSelection();
  panel.runCallback("left");
  EXPECT_EQ(chosen->count(), 2);
}

// The value table shows factors and outputs side by side, 100 runs per page.
TEST_F(VisualSATest, PagingAndTheTableOfInputsAndOutputs) {
  struct Case {
    int runs;
    std::vector<int> rowsPerPage;
  };
  for (const Case& c : {Case{0, {0}}, Case{100, {100}}, Case{101, {100, 1}}, Case{250, {100, 100, 50}}}) {
    SCOPED_TRACE(c.runs);
    TestHost host(c.runs);
    VisualSAPanel panel(PanelArgs{"Plots", "Plots", std::nullopt, nullptr}, host);
    auto* table = panel.gadget<Matrix>("MaSamples");
    // Nr., the four factors (k included) and the two outputs.
    ASSERT_EQ(table->columns(), 4 + 2 + 1);
    EXPECT_EQ(table->cellText(1, 0), "k");
    EXPECT_EQ(table->cellText(5, 0), "out");
    for (std::size_t page = 0; page < c.rowsPerPage.size(); ++page) {
      if (page > 0) panel.runCallback("next");
      EXPECT_EQ(table->rows(), c.rowsPerPage[page] + 1);
      EXPECT_EQ(panel.isSensitive("BNext"), page + 1 < c.rowsPerPage.size());
      EXPECT_EQ(panel.isSensitive("BPrevious"), page > 0);
      if (c.rowsPerPage[page] > 0) {
        EXPECT_EQ(table->cellText(0, 1), std::to_string(100 * page + 1));
        // Column 6 is output x, which is -r; the first run of a page has r = 100 * page.
        EXPECT_EQ(table->cellText(6, 1), formatNumber("%g", -100.0 * page));
        // Factor cells and output cells are told apart by background colour.
        EXPECT_EQ(table->item(1, 2)->background().color(), x11Colour("Pale Green"));
        EXPECT_EQ(table->item(1, 5)->background().color(), x11Colour("Pink"));
      }
    }
    if (c.runs == 250) {
      // Back from the third page to the second, which holds runs 101 to 200.
      panel.runCallback("previous");
      const std::string path = dir.filePath("values.txt").toStdString();
      dialogs.answerFile(path);
      panel.runCallback("saveTable");
      std::ifstream in(path);
      int lines = 0;
      std::string line, second;
      while (std::getline(in, line)) {
        if (lines == 1) second = line;
        ++lines;
      }
      // The header line plus the 100 runs of the page shown.
      EXPECT_EQ(lines, 101);
      EXPECT_TRUE(second.starts_with(std::string(17, ' ') + "101\t")) << second;
      // After the save, the post-processor directory is the one the file was saved in.
      EXPECT_EQ(spopDirectory(), dir.path().toStdString());
      panel.show();
      panel.gadget<QTabWidget>("NoData")->setCurrentIndex(1);
      QApplication::processEvents();
      testing::saveGrab(panel, "output_plots_table");
    }
  }
}

// Factor x and output out are chosen, then both plots are opened, each through the modal hook.
TEST_F(VisualSATest, CobwebsKeepTheWindowOpenAndBothPlotsShowTheirItems) {
  TestHost host(150);
  VisualSAPanel panel(PanelArgs{"Plots", "Plots", std::nullopt, nullptr}, host);
  auto* factors = panel.gadget<QListWidget>("SlAvailFac");
  auto* outputs = panel.gadget<QListWidget>("SlAvailVar");
  select(factors, {0});
  panel.runCallback("right");
  select(outputs, {0});
  panel.runCallback("right");
  panel.show();
  std::vector<std::string> titles;
  bool closedWhileCobwebs = true;
  ScopedModalHook hook([&](QWidget* window) {
    titles.push_back(window->windowTitle().toStdString());
    if (auto* cobwebs = dynamic_cast<VisualSACobwebsPanel*>(window)) {
      // While the cobweb plot is open the plots window is busy, and Dismiss leaves it shown.
      EXPECT_TRUE(panel.busy());
      panel.runCallback("dismiss");
      closedWhileCobwebs = panel.isHidden();
      // Of the 150 runs, 100 lines are drawn.
      EXPECT_EQ(cobwebs->lineCount(), 100);
      EXPECT_EQ(cobwebs->labelScale().labels, (std::vector<std::string>{"x", "out"}));
      // out runs 1.0 .. 1.0149: a range of 0.0164 after the margins, two decimals.
      EXPECT_EQ(cobwebs->axisScale(1).format, "%.2f");
      testing::saveGrab(*cobwebs, "output_cobwebs");
      cobwebs->runCallback("close");
    } else if (auto* scatter = dynamic_cast<VisualSAScatterPanel*>(window)) {
      EXPECT_EQ(scatter->label("MlFirstVar"), "x");
      EXPECT_EQ(scatter->label("MlSecondVar"), "out");
      // The output scattergram has no Save button, and the drag below leaves no rectangle on show.
      EXPECT_TRUE(scatter->gadget<QPushButton>("BSave")->isHidden());
      // Laid out before the first show: the points lie inside the scales.
      const QRectF box = scatter->chartBox();
      EXPECT_GE(box.left(), scatter->xScale().origin.x() - 3);
      EXPECT_LE(box.right(), scatter->xScale().origin.x() + scatter->xScale().length + 3);
      EXPECT_EQ(scatter->points().data.size(), 150u);
      testing::leftDrag(&scatter->chartArea(), box.center().toPoint(), {}, box.center().toPoint() + QPoint(30, 30));
      EXPECT_FALSE(scatter->selectionRectangle().visible);
      scatter->help();
      testing::saveGrab(*scatter, "output_scatter");
      scatter->runCallback("close");
    }
  });
  panel.gadget<QPushButton>("BCobwebs")->click();
  EXPECT_FALSE(closedWhileCobwebs);
  // Once the cobweb plot has closed, the plots window is no longer busy.
  EXPECT_FALSE(panel.busy());
  panel.gadget<QPushButton>("BScatter")->click();
  EXPECT_EQ(titles, (std::vector<std::string>{"Cobwebs plot", "Scattergram"}));
  // Both plots got the picks in chosen order, factor x before output out.
  EXPECT_EQ(host.cobwebCalls, (std::vector<std::vector<std::string>>{{"F x", "V out"}}));
  EXPECT_EQ(host.scatterCalls, (std::vector<std::vector<std::string>>{{"F x", "V out"}}));
  // Neither plot recorded a help request, including the scatter's help call above.
  EXPECT_TRUE(dialogs.helpCalls.empty());
  QApplication::processEvents();
  testing::saveGrab(panel, "output_plots");
}

TEST_F(VisualSATest, ANameOfBothAFactorAndAnOutputPlotsWhatWasPicked) {
  TestHost host(10);
  using From = PlotPick::From;
  // Strings convert to picks without a list; five columns test the explicit, unknown and ambiguous
  // cases.
  OutputCobwebsController items(host.study, host.outputMatrix,
                                {PlotPick("x", From::Factors), "out", "nothing", PlotPick("x", From::Outputs), "x"});
  EXPECT_EQ(items.runCount(), 10);
  // In run 4 factor x is 4 * 2 = 8.
  EXPECT_EQ(items.getValue(4, 0), 8.0);  // factor x: r * 2
  EXPECT_NEAR(items.getValue(4, 1), 1.0004, 1e-12);
  // A name found in neither list falls back to the first output column.
  EXPECT_EQ(items.getValue(4, 2), items.getValue(4, 1));  // unknown: the first output column
  EXPECT_EQ(items.getValue(4, 3), -4.0);  // output x: -r
  // A bare name held by both a factor and an output reads the output.
  EXPECT_EQ(items.getValue(4, 4), -4.0);  // a name alone: the output first
  OutputScatterController scatter(host.study, {"k", "x"}, host.outputMatrix);
  // The constant 3 gets a range of 0.1 * 3 on each side: 2.7 to 3.3, and the cobweb axis uses the
  // same maximum.
  EXPECT_NEAR(scatter.xMin(), 2.7, 1e-12);  // a constant 3 widened by 0.1 |3|
  EXPECT_EQ(scatter.xLabels().front(), "2.700");
  OutputCobwebsController cobwebs(host.study, host.outputMatrix, {"k", "x"});
  EXPECT_NEAR(cobwebs.axisMax()[0], 3.3, 1e-12);
}

}  // namespace
}  // namespace pyxtar
