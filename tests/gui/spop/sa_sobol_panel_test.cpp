// The Sobol' result window in both designs: the pages, the graphs with their ranges, looks and
// normalisation, the legends, the pies, the sheets and their saved tables, the page commands with
// the busy guard, and the printable copy of each chart page.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QTabWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include "analysis/sobol_result.h"
#include "gui/framework/dialogs.h"
#include "gui/framework/export.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/message_output.h"
#include "gui/spop/sa_controller.h"
#include "gui/spop/sa_sobol_panel.h"
#include "gui/spop/spop_windows.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/spop/generated_panels.h"
#include "tests/gui/spop/spop_fixture.h"

namespace pyxtar {
namespace {

// A Sobol' result whose values, entries and types a test chooses.
class ChosenSobol : public SobolResult {
 public:
  explicit ChosenSobol(const SobolResult& computed) : SobolResult(computed) {}
  // Value `index` of entry e for output o (cheap: 0 first, 1 total; full single factor: 0 first,
  // 1 total, 2 closed; group: 0 first, 1 closed).
  void set(int e, int o, int index, double v) {
    SaFactorEntry& entry = entries_[static_cast<std::size_t>(e)];
    entry.values.at(static_cast<std::size_t>(valuesPerOutput(entry) * o + index)) = v;
  }
  void erase(int e) { entries_.erase(entries_.begin() + e); }
};

TEST(SobolIndexRange, StartsFromZero) {
  struct Case {
    std::vector<double> values;
    double lower, upper;
  };
  const std::vector<Case> cases = {
      {{0.0, 0.25, 0.5}, -0.0605, 0.605},
      {{0.2, 0.8}, -0.0968, 0.968},  // the minimum starts at 0
      {{0.0004}, -0.0000484, 0.000484},
      {{-0.02, 0.5}, -0.072, 0.552},  // a negative value: a tenth of the span each side
      {{-0.2, -0.1}, -0.21, -0.09},
      {{0.0, 0.0}, -0.1, 0.1},
      {{}, 0.0, 1.0},
      {{std::nan("")}, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    const IndexRange range = sobolIndexRange(c.values);
    EXPECT_NEAR(range.minimum, c.lower, 1e-12) << c.values.size();
    EXPECT_NEAR(range.maximum, c.upper, 1e-12) << c.values.size();
  }
  EXPECT_STREQ(rangeLabelFormat(sobolIndexRange({0.0004}), "%.4f", "%5.3g"), "%5.3g");
  EXPECT_STREQ(rangeLabelFormat(sobolIndexRange({0.5}), "%.4f", "%5.3g"), "%.4f");
}

class SaSobolPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    installSpopWindows();
  }
  SaSobolPanel& open(bool cheap, const std::function<void(ChosenSobol&)>& choose = {}, int demo = 0,
                     std::vector<std::string> selected = {"Y1", "Y2"}) {
    study = testing::sobolStudy(cheap);
    for (const std::string& name : selected) study->getSpop().addSelected(name);
    if (choose) testing::installChosenResult<ChosenSobol, SobolResult>(*study, choose);
    sa = std::make_unique<SaController>(*study, nullptr, demo);
    EXPECT_EQ(sa->isComputed(), 1);
    auto* panel = dynamic_cast<SaSobolPanel*>(sa->panel.get());
    EXPECT_NE(panel, nullptr);
    return *panel;
  }
  static QTabWidget& notebook(SaSobolPanel& panel) { return *panel.gadget<QTabWidget>("NoIndexes"); }
  static std::vector<double> seriesValues(const SeriesChart& chart) {
    std::vector<double> values;
    for (QPointF p : chart.data) values.push_back(p.y());
    return values;
  }
  ScriptedDialogs dialogs;
  std::unique_ptr<Configuration> study;
  std::unique_ptr<SaController> sa;
};

TEST_F(SaSobolPanelTest, CheapDesignShowsOneChartPageAndTheFirstAndTotalSheets) {
  SaSobolPanel& panel = open(true, {}, 1);
  testing::expectGeneratedCallbacks(panel);
  EXPECT_EQ(panel.objectName(), "Sobol Indices");
  EXPECT_EQ(panel.windowTitle(), "Sensitivity Analysis (Demo mode)");
  EXPECT_EQ(panel.minimumSize(), QSize(695, 580));
  EXPECT_TRUE(panel.cheapDesign());
  ASSERT_EQ(notebook(panel).count(), 2);
  EXPECT_EQ(notebook(panel).widget(0), panel.chartArea(0));
  EXPECT_EQ(panel.chartArea(1), nullptr);
  EXPECT_EQ(panel.getObject("ShIndexes"), nullptr);
  EXPECT_EQ(panel.gadget<QGroupBox>("FFirst")->title(), "First Order");
  EXPECT_EQ(panel.gadget<QGroupBox>("FTotal")->title(), "Total Order ");
  // Every entry of the cheap result is a single factor: four series in each graph.
  EXPECT_EQ(panel.upperGraph(0)->xScale()->labels, (std::vector<std::string>{"", "Y1", "Y2", ""}));
  EXPECT_EQ(panel.upperGraph(0)->markers().size(), 4u);
  EXPECT_EQ(panel.lowerGraph(0)->markers().size(), 4u);
  EXPECT_EQ(panel.upperGraph(0)->lines().size(), 4u);
  const QComboBox& chooser = *panel.chartForm(0)->ScPieName;
  EXPECT_EQ(chooser.count(), 2);
  EXPECT_EQ(chooser.currentText(), "Y1");
  EXPECT_EQ(chooser.maxVisibleItems(), 2);
  EXPECT_FALSE(chooser.isEditable());
  // The values as the engine computed them: Y2 = x2 + 2 x3 is additive.
  const std::vector<double> first = sa->getFirstOrderIndexes(1);
  EXPECT_EQ(seriesValues(*panel.upperGraph(0)->markers()[3])[1], first[3]);
  EXPECT_GT(first[3], 0.7);

  Matrix& m = *panel.gadget<Matrix>("ShFirst");
  EXPECT_EQ(m.columns(), 3);
  EXPECT_EQ(m.rows(), 5);
  EXPECT_EQ(m.cellText(0, 3), "k");
  EXPECT_EQ(m.item(3, 0)->foreground().color(), x11Colour("black"));
  EXPECT_EQ(m.item(3, 0)->background().color(), x11Colour("gray"));
  EXPECT_EQ(m.cellText(1, 3), "Constant");
  EXPECT_EQ(m.cellText(2, 3), " ");
  EXPECT_EQ(m.item(3, 2)->background().color(), x11Colour("gray"));
  EXPECT_EQ(m.cellText(2, 4), indexText(first[3], "%f", "%7.3g"));
  EXPECT_EQ(panel.gadget<Matrix>("ShTotal")->cellText(1, 3), "Constant");
  EXPECT_EQ(notebook(panel).tabText(0), "Graphs");
  notebook(panel).setCurrentIndex(1);
  testing::saveGrab(panel, "morsob", "sobol_cheap_sheets");
  panel.help();
  ASSERT_EQ(dialogs.helpCalls.size(), 1u);
  EXPECT_EQ(dialogs.helpCalls[0].context, 35);
  MessageCapture messages;
  panel.runCallback("doppioClick", &m);
  ASSERT_EQ(messages.lines().size(), 1u);
  EXPECT_EQ(messages.lines()[0], " pyxtar::Matrix : doppioClick method ...");
}

TEST_F(SaSobolPanelTest, FullDesignShowsTwoChartPagesAndTheIndexSheet) {
  SaSobolPanel& panel = open(false, {}, 0, {"Y1", "Y2", "Y1 * 1", "Y2 * 1"});
  EXPECT_EQ(panel.windowTitle(), "Sensitivity Analysis");
  EXPECT_FALSE(panel.cheapDesign());
  ASSERT_EQ(notebook(panel).count(), 3);
  EXPECT_EQ(notebook(panel).widget(1), panel.chartArea(1));
  EXPECT_EQ(panel.getObject("ShFirst"), nullptr);
  // Three single factors and three pairs: six series above, three below, on both pages.
  for (int page : {0, 1}) {
    EXPECT_EQ(panel.upperGraph(page)->markers().size(), 6u) << page;
    EXPECT_EQ(panel.lowerGraph(page)->markers().size(), 3u) << page;
    EXPECT_EQ(panel.chartForm(page)->ScPieName->maxVisibleItems(), 10) << page;  // four outputs: as designed
  }
  // The second page shows the closed indices of the entries.
  const std::vector<double> closed = sa->getSobolTotalOrder(0);
  EXPECT_EQ(seriesValues(*panel.upperGraph(1)->markers()[4])[0], closed[4]);
  const std::vector<double> first = sa->getSobolFirstOrder(0);
  EXPECT_EQ(seriesValues(*panel.upperGraph(0)->markers()[4])[0], first[4]);
  // Legends: four columns on the first page; two and an empty last row on the second.
  Matrix& legend0 = *panel.chartForm(0)->MaLabels;
  Matrix& legend1 = *panel.chartForm(1)->MaLabels;
  EXPECT_EQ(legend0.columns(), 4);
  EXPECT_EQ(legend0.rows(), 6);
  EXPECT_EQ(legend1.columns(), 2);
  EXPECT_EQ(legend1.rows(), 7);
  EXPECT_EQ(legend1.cellText(1, 3), sa->getEntryName(3).value());
  EXPECT_EQ(legend1.cellText(1, 6), "");
  Matrix& sheet = *panel.gadget<Matrix>("ShIndexes");
  EXPECT_EQ(sheet.columns(), 9);
  EXPECT_EQ(sheet.rows(), 3 + 6 + 1);
}

TEST_F(SaSobolPanelTest, FullIndexSheetOfThreeFactorsAndTwoGroups) {
  SaSobolPanel& panel = open(false, [](ChosenSobol& r) {
    r.erase(5);  // x2 and x3 out: groups x1 x2 and x1 x3 stay
    const double values[5][2] = {{0.001, 999.5}, {0.0005, 0.0}, {-0.02, 1000.0}, {0.25, 0.5}, {0.125, 0.75}};
    for (int e = 0; e < 5; ++e)
      for (int o = 0; o < 2; ++o) {
        r.set(e, o, 0, values[e][0]);
        r.set(e, o, e < 3 ? 2 : 1, values[e][1]);
        if (e < 3) r.set(e, o, 1, 0.1 * (e + 1) + o);
      }
  });
  Matrix& m = *panel.gadget<Matrix>("ShIndexes");
  ASSERT_EQ(m.columns(), 5);
  ASSERT_EQ(m.rows(), 9);
  const std::string g1 = sa->getEntryName(3).value(), g2 = sa->getEntryName(4).value();
  auto row = [](std::vector<std::string> cells) { return tableRowText(cells); };
  const std::string expected =
      "Sobol indexes\n" + row({"", "Y1", "Y1-Closed", "Y2", "Y2-Closed"}) +
      row({"x1", "0.001000", "999.500000", "0.001000", "999.500000"}) +
      row({"x2", " 0.0005", "      0", " 0.0005", "      0"}) +
      row({"x3", "  -0.02", "  1e+03", "  -0.02", "  1e+03"}) +
      row({g1, "0.250000", "0.500000", "0.250000", "0.500000"}) +
      row({g2, "0.125000", "0.750000", "0.125000", "0.750000"}) +
      row({"Total x1", "0.100000", " ", "1.100000", " "}) + row({"Total x2", "0.200000", " ", "1.200000", " "}) +
      row({"Total x3", "0.300000", " ", "1.300000", " "});
  EXPECT_EQ(panel.tableText(), expected);
  EXPECT_EQ(m.item(0, 1)->foreground().color(), x11Colour("red"));
  EXPECT_EQ(m.item(7, 0)->background().color(), x11Colour("white"));
  // The lower graph skips the groups, keeping each factor's look of its shown position.
  QTemporaryDir dir;
  const std::string path = dir.filePath("sobol.txt").toStdString();
  dialogs.answerFile(path);
  panel.runCallback("saveTable");
  QFile saved(QString::fromStdString(path));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll().toStdString(), expected);
}

// An output that takes the same value in every run (Y2 = k) has no variance to share: every index
// cell of it says "n/a" with the reason as its tooltip, and its pies share nothing out (no slice of
// 100 % for the entry of all factors, 1 - a sum of zeros), its saved table says why; Y1 keeps its
// numbers.
TEST_F(SaSobolPanelTest, AConstantOutputShowsNotAvailableWithItsReason) {
  const std::string reason = SobolResult::kNoVarianceReason;
  for (const bool cheap : {true, false}) {
    SCOPED_TRACE(cheap ? "cheap design" : "full design of every factor");
    study = testing::sobolStudy(cheap, 3, [](double, double, double k, double) { return k; });
    study->getSpop().addSelected("Y1");
    study->getSpop().addSelected("Y2");
    sa = std::make_unique<SaController>(*study, nullptr, 0);
    ASSERT_EQ(sa->isComputed(), 1);
    auto* panel = dynamic_cast<SaSobolPanel*>(sa->panel.get());
    ASSERT_NE(panel, nullptr);
    // (sheet, Y1's column, Y2's column, rows of values)
    struct Column {
      Matrix* sheet;
      int y1, y2;
      std::vector<int> rows;
    };
    std::vector<Column> columns;
    if (cheap) {
      // x1, x2, k (a constant: no value), x3.
      for (const char* name : {"ShFirst", "ShTotal"}) columns.push_back({panel->gadget<Matrix>(name), 1, 2, {1, 2, 4}});
    } else {
      // Seven entries (x1 .. x3, the pairs, x1,x2,x3) with first and closed index, then the totals.
      Matrix* sheet = panel->gadget<Matrix>("ShIndexes");
      ASSERT_EQ(sheet->rows(), 1 + 7 + 3);
      EXPECT_EQ(sheet->cellText(0, 7), "x1,x2,x3");
      columns.push_back({sheet, 1, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
      columns.push_back({sheet, 2, 4, {1, 2, 3, 4, 5, 6, 7}});
    }
    for (const Column& c : columns) {
      for (int row : c.rows) {
        SCOPED_TRACE(row);
        EXPECT_EQ(c.sheet->cellText(c.y2, row), "n/a");
        EXPECT_EQ(c.sheet->item(row, c.y2)->toolTip().toStdString(), reason);
        EXPECT_NE(c.sheet->cellText(c.y1, row), "n/a");
        EXPECT_EQ(c.sheet->item(row, c.y1)->toolTip().toStdString(), "");
      }
    }
    // The pies of Y2 on every chart page: no slice.
    for (int page : cheap ? std::vector<int>{0} : std::vector<int>{0, 1}) {
      SCOPED_TRACE(page);
      notebook(*panel).setCurrentIndex(page);
      ASSERT_EQ(panel->shownChartPage(), page);
      panel->chartForm(page)->ScPieName->setCurrentIndex(1);
      panel->runCallback("changePie", panel->chartForm(page)->ScPieName);
      for (const char* name : {"FastPieFirst", "FastPieTotal"}) {
        const auto* pie = dynamic_cast<const PieChart*>(panel->chartArea(page)->graphics().find(name));
        ASSERT_NE(pie, nullptr) << name;
        for (int i = 0; i < static_cast<int>(pie->values.size()); ++i)
          EXPECT_EQ(pie->sliceAngles(i).second, 0.0) << name << " " << i << ": " << pie->values[static_cast<std::size_t>(i)];
      }
      // Y1's pies share its variance.
      panel->chartForm(page)->ScPieName->setCurrentIndex(0);
      panel->runCallback("changePie", panel->chartForm(page)->ScPieName);
      const auto* first = dynamic_cast<const PieChart*>(panel->chartArea(page)->graphics().find("FastPieFirst"));
      ASSERT_NE(first, nullptr);
      EXPECT_GT(first->sliceAngles(0).second, 0.0);
    }
    // The saved table says why after the values, and shows no number where there is none.
    const std::string table = panel->tableText();
    EXPECT_NE(table.find("\nn/a:\nY2 of x1, x2, x3" + std::string(cheap ? ": " : ", ")), std::string::npos) << table;
    EXPECT_NE(table.find(reason + "\n"), std::string::npos) << table;
    if (!cheap) {
      EXPECT_NE(table.find("\nY2-Closed of x1, x2, x3, x1,x2, x1,x3, x2,x3, x1,x2,x3: " + reason + "\n"), std::string::npos)
          << table;
    }
    EXPECT_EQ(table.find("nan"), std::string::npos) << table;
    // The graphs draw no point of Y2 (the constant k of the cheap design, third, has no index).
    const std::vector<SeriesChart*>& markers = panel->upperGraph(0)->markers();
    for (std::size_t p = 0; p < markers.size(); ++p) {
      if (!cheap || p != 2) {
        EXPECT_TRUE(std::isnan(markers[p]->data.at(1).y())) << p;
      }
    }
    sa.reset();
  }
}

TEST_F(SaSobolPanelTest, CheapTableHoldsBothSheets) {
  SaSobolPanel& panel = open(true, [](ChosenSobol& r) {
    for (int e = 0; e < 4; ++e)
      for (int o = 0; o < 2; ++o) {
        r.set(e, o, 0, 0.125 * (e + 1));
        r.set(e, o, 1, 0.25 * (e + 1) + o);
      }
  });
  auto row = [](std::vector<std::string> cells) { return tableRowText(cells); };
  const std::string expected =
      "Sobol First order indexes\n" + row({"", "Y1", "Y2"}) + row({"x1", "0.125000", "0.125000"}) +
      row({"x2", "0.250000", "0.250000"}) + row({"k", "Constant", " "}) + row({"x3", "0.500000", "0.500000"}) +
      "\nSobol total order Indexes\n" + row({"", "Y1", "Y2"}) + row({"x1", "0.250000", "1.250000"}) +
      row({"x2", "0.500000", "1.500000"}) + row({"k", "Constant", " "}) + row({"x3", "1.000000", "2.000000"});
  EXPECT_EQ(panel.tableText(), expected);
}

TEST_F(SaSobolPanelTest, NormalisationDividesTheLowerGraphBySingleFactorTotals) {
  SaSobolPanel& panel = open(true, [](ChosenSobol& r) {
    const double totals[4] = {0.6, 0.3, 0.0, 0.3};
    for (int e = 0; e < 4; ++e) r.set(e, 0, 1, totals[e]);
  });
  panel.show();
  const std::vector<double> upperBefore = seriesValues(*panel.upperGraph(0)->markers()[0]);
  panel.runCallback("switchNorm");
  EXPECT_EQ(panel.rawFlag(0), 0);
  EXPECT_FLOAT_EQ(seriesValues(*panel.lowerGraph(0)->markers()[0])[0], 0.5f);
  EXPECT_FLOAT_EQ(seriesValues(*panel.lowerGraph(0)->markers()[1])[0], 0.25f);
  EXPECT_FLOAT_EQ(seriesValues(*panel.lowerGraph(0)->markers()[3])[0], 0.25f);
  EXPECT_EQ(seriesValues(*panel.upperGraph(0)->markers()[0]), upperBefore);
  // Only the first two shown: they keep their shares of every factor's sum.
  ComponentChooser saved = componentChooser();
  componentChooser() = [](QWidget*, ComponentChoice& choice) {
    choice.factors.selected = {{"x1", 0}, {"x2", 1}};
    return 1;
  };
  panel.runCallback("visualize");
  componentChooser() = saved;
  ASSERT_EQ(panel.lowerGraph(0)->markers().size(), 2u);
  EXPECT_FLOAT_EQ(seriesValues(*panel.lowerGraph(0)->markers()[0])[0], 0.5f);
  EXPECT_FLOAT_EQ(seriesValues(*panel.lowerGraph(0)->markers()[1])[0], 0.25f);
  // Twice: as computed again; the legend and the pies stay.
  const Graphic* pie = panel.chartArea(0)->graphics().find("FastPieTotal");
  panel.runCallback("switchNorm");
  EXPECT_EQ(panel.rawFlag(0), 1);
  EXPECT_FLOAT_EQ(seriesValues(*panel.lowerGraph(0)->markers()[0])[0], 0.6f);
  EXPECT_EQ(panel.chartArea(0)->graphics().find("FastPieTotal"), pie);
  EXPECT_EQ(panel.chartForm(0)->MaLabels->rows(), 2);
  panel.hide();
}

// A total-order index that is not a number is left out of the normalising sum, not drawn and
// named in a warning; the others are divided by the sum of those that are numbers.
TEST_F(SaSobolPanelTest, NormalisationLeavesOutTotalsThatAreNoNumbersAndSaysWhich) {
  SaSobolPanel& panel = open(true, [](ChosenSobol& r) {
    const double totals[4] = {0.6, 0.3, 0.0, std::nan("")};
    for (int e = 0; e < 4; ++e) r.set(e, 0, 1, totals[e]);
  });
  panel.show();
  auto* button = panel.chartForm(0)->BSwitchNorm;
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(panel.rawFlag(0), 0);
  EXPECT_FLOAT_EQ(seriesValues(*panel.lowerGraph(0)->markers()[0])[0], static_cast<float>(0.6 / 0.9));
  EXPECT_FLOAT_EQ(seriesValues(*panel.lowerGraph(0)->markers()[1])[0], static_cast<float>(0.3 / 0.9));
  EXPECT_TRUE(std::isnan(seriesValues(*panel.lowerGraph(0)->markers()[3])[0]));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Warning);
  EXPECT_EQ(dialogs.boxes[0].message,
            "   Total order indexes that are not numbers are left out of\n   the normalisation and not drawn:\n"
            "   Y1: x3");
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(panel.rawFlag(0), 1);
  EXPECT_EQ(dialogs.boxes.size(), 1u);
  panel.hide();
}

TEST_F(SaSobolPanelTest, LowerGraphSkipsGroupsAndPiesGatherTheRest) {
  SaSobolPanel& panel = open(false);
  // Shown on the first page: factor x1, the group x1 x2, factor x2.
  ComponentChooser saved = componentChooser();
  componentChooser() = [](QWidget*, ComponentChoice& choice) {
    choice.factors.selected = {{"x1", 0}, {"group", 3}, {"x2", 1}};
    return 1;
  };
  panel.runCallback("visualize");
  componentChooser() = saved;
  const IndexGraph& upper = *panel.upperGraph(0);
  const IndexGraph& lower = *panel.lowerGraph(0);
  ASSERT_EQ(upper.markers().size(), 3u);
  ASSERT_EQ(lower.markers().size(), 2u);
  EXPECT_EQ(lower.markers()[0]->colour, chartColorA(0));
  EXPECT_EQ(lower.markers()[1]->colour, chartColorA(2));
  EXPECT_EQ(lower.markers()[1]->marker, chartSeriesStyle(2).marker);
  EXPECT_EQ(lower.lines()[1]->style, chartSeriesStyle(2).lineStyle);

  const std::vector<double> first = sa->getSobolFirstOrder(0);
  const std::vector<double> total = sa->getTotalOrderIndexes(0);
  auto* upperPie = dynamic_cast<PieChart*>(panel.chartArea(0)->graphics().find("FastPieFirst"));
  auto* lowerPie = dynamic_cast<PieChart*>(panel.chartArea(0)->graphics().find("FastPieTotal"));
  ASSERT_NE(upperPie, nullptr);
  ASSERT_NE(lowerPie, nullptr);
  // Upper: the three shown entries, then every entry not shown (x3 and two pairs).
  ASSERT_EQ(upperPie->values.size(), 4u);
  EXPECT_FLOAT_EQ(upperPie->values[1], static_cast<float>(first[3]));
  EXPECT_NEAR(upperPie->values[3], first[2] + first[4] + first[5], 1e-6);
  // Lower: the two shown factors, then x3.
  ASSERT_EQ(lowerPie->values.size(), 3u);
  EXPECT_FLOAT_EQ(lowerPie->values[1], static_cast<float>(total[1]));
  EXPECT_NEAR(lowerPie->values[2], total[2], 1e-6);
  EXPECT_EQ(lowerPie->colours[1], chartColorA(2));
  EXPECT_EQ(lowerPie->colours[2], x11Colour("Light Gray"));
  // Nothing shown: only the rest.
  componentChooser() = [](QWidget*, ComponentChoice& choice) {
    choice.factors.selected.clear();
    return 1;
  };
  panel.runCallback("visualize");
  componentChooser() = saved;
  upperPie = dynamic_cast<PieChart*>(panel.chartArea(0)->graphics().find("FastPieFirst"));
  lowerPie = dynamic_cast<PieChart*>(panel.chartArea(0)->graphics().find("FastPieTotal"));
  ASSERT_EQ(upperPie->values.size(), 1u);
  EXPECT_NEAR(upperPie->values[0], first[0] + first[1] + first[2] + first[3] + first[4] + first[5], 1e-5);
  ASSERT_EQ(lowerPie->values.size(), 1u);
  EXPECT_NEAR(lowerPie->values[0], total[0] + total[1] + total[2], 1e-5);
  EXPECT_EQ(panel.chartForm(0)->MaLabels->rows(), 0);
}

TEST_F(SaSobolPanelTest, PageCommandsActOnThePageShown) {
  SaSobolPanel& panel = open(false);
  panel.show();
  // Every entry shown: the rests are 0.
  auto pieOf = [&](int page, const char* name) {
    return dynamic_cast<PieChart*>(panel.chartArea(page)->graphics().find(name));
  };
  EXPECT_EQ(pieOf(0, "FastPieFirst")->values.back(), 0.0);
  EXPECT_EQ(pieOf(1, "FastPieTotal")->values.back(), 0.0);
  // changePie: the chooser of the page shown names the output.
  notebook(panel).setCurrentIndex(1);
  panel.chartForm(1)->ScPieName->setCurrentIndex(1);
  panel.runCallback("changePie", panel.chartForm(1)->ScPieName);
  const std::vector<double> closed = sa->getSobolTotalOrder(1);
  EXPECT_FLOAT_EQ(pieOf(1, "FastPieFirst")->values[0], static_cast<float>(closed[0]));
  EXPECT_FLOAT_EQ(pieOf(0, "FastPieFirst")->values[0], static_cast<float>(sa->getSobolFirstOrder(0)[0]));
  // switchNorm on page 1 leaves page 0 alone.
  panel.runCallback("switchNorm");
  EXPECT_EQ(panel.rawFlag(1), 0);
  EXPECT_EQ(panel.rawFlag(0), 1);
  // visualize on page 1 chooses the second selection; cancelling changes nothing.
  ComponentChooser saved = componentChooser();
  int answer = 0;
  componentChooser() = [&](QWidget*, ComponentChoice& choice) {
    EXPECT_EQ(panel.busy, 1);
    panel.runCallback("dismiss");
    panel.close();
    EXPECT_TRUE(panel.isVisible());
    choice.outputs.selected = {{"Y2", 1}};
    choice.factors.selected = {{"x3", 2}};
    return answer;
  };
  panel.runCallback("visualize");
  EXPECT_EQ(sa->totalShownFactors.size(), 6u);
  EXPECT_EQ(panel.upperGraph(1)->markers().size(), 6u);
  answer = 1;
  panel.runCallback("visualize");
  componentChooser() = saved;
  EXPECT_EQ(panel.busy, 0);
  EXPECT_EQ(sa->totalShownFactors, (std::vector<int>{2}));
  EXPECT_EQ(sa->shownFactors.size(), 6u);
  EXPECT_EQ(panel.upperGraph(1)->xScale()->labels, (std::vector<std::string>{"", "Y2", ""}));
  EXPECT_EQ(panel.upperGraph(1)->markers().size(), 1u);
  EXPECT_EQ(panel.upperGraph(0)->markers().size(), 6u);
  EXPECT_EQ(panel.chartForm(1)->MaLabels->rows(), 2);
  // The pies keep the chooser's output, which the graphs no longer show.
  EXPECT_EQ(pieOf(1, "FastPieFirst")->values.size(), 2u);
  EXPECT_FLOAT_EQ(pieOf(1, "FastPieFirst")->values[0], static_cast<float>(closed[2]));
  // On a sheet page the chart commands do nothing.
  notebook(panel).setCurrentIndex(2);
  panel.runCallback("switchNorm");
  EXPECT_EQ(panel.rawFlag(1), 0);
  panel.runCallback("dismiss");
  EXPECT_FALSE(panel.isVisible());
}

TEST_F(SaSobolPanelTest, LayoutAndPrintableCopyOfBothPages) {
  SaSobolPanel& panel = open(false, [](ChosenSobol& r) { r.set(0, 0, 0, -0.05); });
  panel.resize(760, 600);
  panel.show();
  QApplication::processEvents();
  for (int page : {0, 1}) {
    notebook(panel).setCurrentIndex(page);
    QApplication::processEvents();
    testing::saveGrab(panel, "morsob", QString("sobol_page%1").arg(page));
    // Both x scales end 20 short of the legend.
    const QRect legend = boxInPage(panel.chartForm(page)->MaLabels, panel.chartArea(page));
    for (const IndexGraph* graph : {panel.upperGraph(page), panel.lowerGraph(page)})
      EXPECT_EQ(graph->xScale()->origin.x() + graph->xScale()->length, legend.left() - 20) << page;
    GraphicSet copy;
    panel.addPrintableCopy(page, copy);
    int scales = 0, lines = 0, legendMarkers = 0;
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < copy.size(); ++i) {
      if (dynamic_cast<Scale*>(copy.at(i))) ++scales;
      if (dynamic_cast<LineGraphic*>(copy.at(i))) ++lines;
      if (dynamic_cast<MarkerGraphic*>(copy.at(i))) ++legendMarkers;
      if (auto* text = dynamic_cast<TextGraphic*>(copy.at(i))) texts.push_back(text->text);
      if (auto* chart = dynamic_cast<SeriesChart*>(copy.at(i)); chart && chart->kind == SeriesChart::Kind::Scatter) {
        EXPECT_EQ(chart->markerSize, 4);
      }
    }
    EXPECT_EQ(scales, 4) << page;
    // A zero line where 0 lies inside a range: both graphs here (values from 0 up, or below 0).
    EXPECT_EQ(lines, 2) << page;
    EXPECT_LE(legendMarkers, 6) << page;  // the visible rows holding a marker, never the empty one
    EXPECT_GE(legendMarkers, 1) << page;
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[texts.size() - 3], "Y1");
    EXPECT_EQ(texts[texts.size() - 2], "First orders");
    EXPECT_EQ(texts[texts.size() - 1], "Total orders");
    EXPECT_NE(copy.find("FastPieFirst"), nullptr);
    EXPECT_NE(copy.find("FastPieTotal"), nullptr);

    QTemporaryDir dir;
    const std::string eps = dir.filePath("sobol.ps").toStdString();
    dialogs.answerFile(eps);
    panel.runCallback("saveImg");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(eps)));
#ifdef PYXTAR_GHOSTSCRIPT
    QProcess gs;
    const QString png = testing::picturePath("morsob", dir.path(), QString("sobol_page%1_eps.png").arg(page));
    gs.start(PYXTAR_GHOSTSCRIPT, {"-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=png16m", "-r72", "-o", png,
                                  QString::fromStdString(eps)});
    ASSERT_TRUE(gs.waitForFinished(30000));
    EXPECT_EQ(gs.exitCode(), 0);
    EXPECT_FALSE(QImage(png).isNull());
#endif
  }
  notebook(panel).setCurrentIndex(2);
  QApplication::processEvents();
  testing::saveGrab(panel, "morsob", "sobol_sheet");
  // The chart page lays itself out again after a resize.
  panel.resize(900, 700);
  QApplication::processEvents();
  EXPECT_EQ(panel.upperGraph(1)->xScale()->origin.x() + panel.upperGraph(1)->xScale()->length,
            boxInPage(panel.chartForm(1)->MaLabels, panel.chartArea(1)).left() - 20);
  panel.hide();
}

}  // namespace
}  // namespace pyxtar
