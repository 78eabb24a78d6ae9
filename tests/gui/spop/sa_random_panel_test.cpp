// The standard sensitivity results window over an engine-made Random-design study: sheet texts and
// colours, index kinds and levels, the double click on an output heading, the busy guard, the
// saved image.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>

#include "analysis/analysis_math.h"
#include "analysis/standard_result.h"
#include "gui/framework/dialogs.h"
#include "gui/framework/eps_device.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/message_output.h"
#include "gui/spop/sa_controller.h"
#include "gui/spop/sa_random_panel.h"
#include "gui/spop/sa_single_panel.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/spop/generated_panels.h"
#include "tests/gui/spop/spop_fixture.h"

namespace pyxtar {
namespace {

using testing::makeSaStudy;
using testing::SaDesign;

constexpr int kPear = 0, kSmirnov = 6;

class SaRandomPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pyxtar::testing::testApplication();
    study = makeSaStudy(SaDesign::Standard, {"y1", "y2", "y3"});
    // Compute once, then choose some values: x1 / y1 PEAR -0.25 not significant, x2 / y1 PEAR
    // 0.25 significant, x3 / y2 PEAR 1000; x1 / y2 Smirnov flag 0.
    { SaController first(*study, nullptr, 0); }
    auto* computed = dynamic_cast<StandardResult*>(study->getSpop().getResult());
    ASSERT_NE(computed, nullptr);
    testing::ChosenStandardResult chosen(*computed);
    chosen.set(0, 0, kPear, 0, -0.25);
    chosen.set(0, 0, kPear, 2, 0.0);
    chosen.set(2, 0, kPear, 0, 0.25);
    chosen.set(2, 0, kPear, 2, 1.0);
    chosen.set(3, 1, kPear, 0, 1000.0);
    chosen.set(0, 1, kSmirnov, 2, 0.0);
    study->getSpop().setResult(&chosen);
    study->getSpop().setModified(0);
  }
  SaRandomPanel& open(int demo = 0) {
    sa = std::make_unique<SaController>(*study, nullptr, demo);
    EXPECT_EQ(sa->isComputed(), 1);
    auto* panel = dynamic_cast<SaRandomPanel*>(sa->panel.get());
    EXPECT_NE(panel, nullptr);
    return *panel;
  }
  Matrix& sheet(SaRandomPanel& panel) { return *panel.gadget<Matrix>("ShIndexes"); }
  QColor background(SaRandomPanel& panel, int c, int r) { return sheet(panel).item(r, c)->background().color(); }
  ScriptedDialogs dialogs;
  std::unique_ptr<Configuration> study;
  std::unique_ptr<SaController> sa;
};

TEST_F(SaRandomPanelTest, OpensOnPearWithTheSheetOfEveryOutputAndFactor) {
  SaRandomPanel& panel = open();
  testing::expectGeneratedCallbacks(panel);
  EXPECT_EQ(panel.windowTitle(), "Sensitivity Analysis");
  EXPECT_EQ(panel.gadget<QComboBox>("OIndex")->currentIndex(), 0);
  EXPECT_EQ(panel.gadget<QComboBox>("OAlpha")->currentIndex(), 2);  // 0.95 in force
  EXPECT_EQ(panel.gadget<QLabel>("MlTitle")->text(), "Value of the PEARs vs. selected factors");
  EXPECT_EQ(panel.graph().xScale()->labels, (std::vector<std::string>{"", "y1", "y2", "y3", ""}));
  EXPECT_EQ(panel.graph().markers().size(), 3u);  // x1, x2, x3

  Matrix& m = sheet(panel);
  EXPECT_EQ(m.columns(), 4);
  EXPECT_EQ(m.rows(), 6);  // x1, k, x2, x3, r
  EXPECT_EQ(m.cellText(1, 0), "y1");
  EXPECT_EQ(m.cellText(0, 2), "k");
  EXPECT_EQ(m.cellText(1, 1), "  -0.25");  // "%7.3g" at opening
  EXPECT_EQ(m.cellText(1, 3), "0.2500");
  EXPECT_EQ(m.cellText(2, 4), "  1e+03");
  EXPECT_EQ(m.cellText(1, 2), "Constant");
  EXPECT_EQ(m.cellText(2, 2), " ");
  EXPECT_EQ(m.cellText(1, 5), "Related factor");
  EXPECT_EQ(background(panel, 1, 1), x11Colour("Indian Red"));
  EXPECT_EQ(background(panel, 1, 3), x11Colour("Pale Green"));
  EXPECT_EQ(background(panel, 2, 2), x11Colour("gray"));
  EXPECT_EQ(m.item(2, 0)->foreground().color(), x11Colour("black"));
  EXPECT_EQ(m.item(0, 1)->foreground().color(), x11Colour("red"));
  // The cross marks the value that is not significant: x1 (series 0) at y1.
  ASSERT_EQ(panel.graph().markers()[0]->marks.size(), 3u);
  EXPECT_TRUE(panel.graph().markers()[0]->marks[0]);

  panel.help();
  ASSERT_EQ(dialogs.helpCalls.size(), 1u);
  EXPECT_EQ(dialogs.helpCalls[0].context, 20);
}

TEST_F(SaRandomPanelTest, IndexKindChangesTitleFormatsAndColours) {
  SaRandomPanel& panel = open();
  auto* kinds = panel.gadget<QComboBox>("OIndex");
  kinds->setCurrentIndex(kSmirnov);
  panel.runCallback("indexChanged", kinds);
  EXPECT_EQ(sa->indexKind, kSmirnov);
  EXPECT_EQ(panel.gadget<QLabel>("MlTitle")->text(), "Value of the Smirnovs vs. selected factors");
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(background(panel, c, 1), x11Colour("White"));
  EXPECT_EQ(background(panel, 1, 2), x11Colour("gray"));
  EXPECT_TRUE(panel.graph().markers()[0]->marks[1]);  // the Smirnov flag 0 of x1 at y2

  kinds->setCurrentIndex(kPear);
  panel.runCallback("indexChanged", kinds);
  EXPECT_EQ(sheet(panel).cellText(1, 1), "-2.500e-01");  // "%5.3e" once the kind changed
  EXPECT_EQ(sheet(panel).cellText(1, 3), "0.2500");
  EXPECT_EQ(background(panel, 1, 1), x11Colour("Indian Red"));

  // A combo box without a current item is refused.
  kinds->setCurrentIndex(-1);
  panel.runCallback("indexChanged", kinds);
  EXPECT_EQ(sa->indexKind, kPear);
}

TEST_F(SaRandomPanelTest, LevelChangesRecolourAndAreKept) {
  SaRandomPanel& panel = open();
  auto* levels = panel.gadget<QComboBox>("OAlpha");
  EXPECT_FLOAT_EQ(SaRandomPanel::alphaLevel(6), 0.9995f);
  EXPECT_FLOAT_EQ(SaRandomPanel::alphaLevel(5), 0.995f);
  EXPECT_EQ(SaRandomPanel::alphaItem(0.95f), 2);
  EXPECT_EQ(SaRandomPanel::alphaItem(0.5f), -1);
  // The level in force: nothing is recomputed (the chosen flag survives).
  panel.runCallback("alphaChanged", levels);
  EXPECT_EQ(background(panel, 1, 3), x11Colour("Pale Green"));
  levels->setCurrentIndex(0);
  panel.runCallback("alphaChanged", levels);
  EXPECT_EQ(sa->standardResult()->getAlpha(), 0.75);
  // Recomputed flags: the sheet follows the result.
  const std::vector<double> flags = sa->getSignificanceFlags(0);
  EXPECT_EQ(background(panel, 1, 3), x11Colour(static_cast<int>(flags[2]) == 1 ? "Pale Green" : "Indian Red"));
  EXPECT_EQ(background(panel, 1, 2), x11Colour("Gray"));
  // The next window shows the stored level.
  sa.reset();
  SaRandomPanel& again = open();
  EXPECT_EQ(again.gadget<QComboBox>("OAlpha")->currentIndex(), 0);
}

TEST_F(SaRandomPanelTest, DoubleClickOnAnOutputHeadingOpensThatOutput) {
  SaRandomPanel& panel = open();
  std::vector<std::string> opened;
  ScopedModalHook hook([&](QWidget* window) {
    opened.push_back(window->windowTitle().toStdString() + "|" +
                     window->findChild<QLabel*>("MlTitle")->text().toStdString());
    EXPECT_EQ(panel.busy, 1);
    window->hide();
  });
  Matrix& m = sheet(panel);
  for (auto [c, r] : {std::pair{1, 1}, std::pair{0, 2}, std::pair{0, 0}}) {
    m.setCurrentCell(r, c);
    panel.runCallback("doppioClick", &m);
  }
  EXPECT_TRUE(opened.empty());
  m.setCurrentCell(0, 3);
  panel.runCallback("doppioClick", &m);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "Sensitivity Analysis|Sensitivity indexes for y3");
  EXPECT_EQ(panel.busy, 0);
  EXPECT_FALSE(m.firstSelectedCell());
}

TEST_F(SaRandomPanelTest, BusyWindowIgnoresDismissAndTheCloseBox) {
  SaRandomPanel& panel = open(1);
  EXPECT_EQ(panel.windowTitle(), "Sensitivity Analysis (Demo mode)");
  panel.show();
  ComponentChooser saved = componentChooser();
  componentChooser() = [&](QWidget*, ComponentChoice& choice) {
    panel.runCallback("dismiss");
    panel.close();
    EXPECT_TRUE(panel.isVisible());
    choice.outputs.selected = {{"y2", 1}};
    choice.factors.selected = {{"x3", 3}, {"x1", 0}};
    return 1;
  };
  panel.runCallback("visualize");
  componentChooser() = saved;
  EXPECT_EQ(panel.graph().xScale()->labels, (std::vector<std::string>{"", "y2", ""}));
  EXPECT_EQ(panel.gadget<Matrix>("MaLabels")->cellText(1, 0), "x3");
  EXPECT_EQ(sheet(panel).columns(), 4);  // the sheet keeps every output
  panel.runCallback("dismiss");
  EXPECT_FALSE(panel.isVisible());
}

TEST_F(SaRandomPanelTest, OutputPlotsGetTheAnalysedOutputs) {
  SaRandomPanel& panel = open();
  SaOutputPlots saved = saOutputPlots();
  int columns = -1;
  saOutputPlots() = [&](QWidget*, Configuration&, SampleValues& outputs) {
    columns = outputs.getColumnCount();
    EXPECT_EQ(panel.busy, 1);
  };
  panel.runCallback("visualSA");
  saOutputPlots() = saved;
  EXPECT_EQ(columns, 3);
  EXPECT_EQ(panel.busy, 0);
}

TEST_F(SaRandomPanelTest, SavedImageHoldsTheGraphInLandscape) {
  SaRandomPanel& panel = open();
  panel.resize(700, 500);
  panel.show();
  QApplication::processEvents();
  testing::saveGrab(panel, "sa", "standard");
  // SPEA: values of a few tenths around 0, so the zero row is clear of the series.
  auto* kinds = panel.gadget<QComboBox>("OIndex");
  kinds->setCurrentIndex(1);
  panel.runCallback("indexChanged", kinds);
  QTemporaryDir dir;
  const std::string eps = dir.filePath("standard.ps").toStdString();
  dialogs.answerFile(eps);
  panel.runCallback("saveImg");
  ASSERT_TRUE(QFile::exists(QString::fromStdString(eps)));
  EXPECT_TRUE(dialogs.boxes.empty());
  ASSERT_EQ(dialogs.fileBrowsers.size(), 1u);
  EXPECT_EQ(dialogs.fileBrowsers[0].title, "Postscript dump");

  dialogs.answerFile(dir.filePath("missing/dir/x.ps").toStdString());
  panel.runCallback("saveImg");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "I cannot create the file");
  EXPECT_EQ(dialogs.boxes[0].title, "Error");
#ifdef PYXTAR_GHOSTSCRIPT
  const QString png = testing::picturePath("sa", dir.path(), "standard_eps.png");
  QProcess gs;
  gs.start(PYXTAR_GHOSTSCRIPT, {"-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=png16m", "-r72", "-dDEVICEWIDTHPOINTS=595",
                                "-dDEVICEHEIGHTPOINTS=842", "-dFIXEDMEDIA", "-o", png, QString::fromStdString(eps)});
  ASSERT_TRUE(gs.waitForFinished(30000));
  QImage image(png);
  ASSERT_FALSE(image.isNull());
  int ink = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      if (image.pixelColor(x, y) != QColor(Qt::white)) ++ink;
  EXPECT_GT(ink, 200);
  // Where the landscape transform puts things (72 dpi: a pixel per point).
  auto* page = panel.gadget<ChartArea>("GraphPage");
  const QTransform t = landscapeTransform(QSizeF(page->size()), paperSize());
  auto inkNear = [&](QPointF view, int radius) {
    const QPoint at = t.map(view).toPoint();
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx) {
        const QPoint p(at.x() + dx, at.y() + dy);
        if (image.rect().contains(p) && image.pixelColor(p) != QColor(Qt::white)) return true;
      }
    return false;
  };
  // The first legend marker and the first point of every series.
  const QRect legend = boxInPage(panel.gadget<Matrix>("MaLabels"), page);
  EXPECT_TRUE(inkNear(QPointF(legend.left() + 10, legend.top() + 14), 6));  // a hollow marker
  for (const SeriesChart* chart : panel.graph().markers()) EXPECT_TRUE(inkNear(chart->pixels()[0], 3));
  // No zero line: along its row the page stays mostly white.
  const LineGraphic* zero = panel.graph().zeroLine();
  ASSERT_NE(zero->from, zero->to);
  int white = 0, samples = 0;
  for (double x = zero->from.x() + 2; x < zero->to.x() - 2; x += 3, ++samples)
    if (!inkNear(QPointF(x, zero->from.y()), 0)) ++white;
  EXPECT_GT(white, samples * 8 / 10);
#endif
}

// Puts in the study, as a loaded project holds it, the standard result of its sample and of the
// outputs of a first analysis once `edit` has changed them (inputs: x1, k, x2, x3, r a run; outputs:
// y1, y2 a run); `result` is that result.
void installEditedResult(
    Configuration& study,
    const std::function<void(const ValueTable& in, std::vector<double>& inputs, std::vector<double>& outputs)>& edit,
    StandardResult& result) {
  SaController first(study, nullptr, 0);
  ASSERT_EQ(first.isComputed(), 1);
  std::vector<double> inputs, outputs;
  ValueTable in = loadTable(study.getPrep().getSamples(), inputs);
  loadTable(first.outputs, outputs);
  edit(in, inputs, outputs);
  ASSERT_EQ(result.computeFromData({"x1", "k", "x2", "x3", "r"}, {3, 0, 3, 3, 1}, in,
                                   ValueTable{outputs.data(), in.rows, 2}),
            1);
  study.getSpop().setResult(&result);
  study.getSpop().setModified(0);
}

// Where a factor is a linear combination of others (x3 = x1 + x2 here), there is no regression on
// the values: PCC and SRC are not available. The sheets show "n/a" and say why, with no colour of
// a test and no rank, where they showed "-nan" and a rank of 0; the chart draws no point there.
TEST(SaRandomPanelNotAvailable, ASingularRegressionShowsNotAvailableWithItsReason) {
  testing::testApplication();
  ScriptedDialogs dialogs;
  auto study = makeSaStudy(SaDesign::Standard, {"y1", "y2"});
  {
    StandardResult singular;
    ASSERT_NO_FATAL_FAILURE(installEditedResult(
        *study,
        [](const ValueTable& in, std::vector<double>& inputs, std::vector<double>&) {
          for (int r = 0; r < in.rows; ++r) inputs[static_cast<std::size_t>(r) * 5 + 3] = in.at(r, 0) + in.at(r, 2);
        },
        singular));
    ASSERT_EQ(singular.isRegressionAvailable(0, 0), 0);
  }
  SaController sa(*study, nullptr, 0);
  auto* panel = dynamic_cast<SaRandomPanel*>(sa.panel.get());
  ASSERT_NE(panel, nullptr);
  Matrix& sheet = *panel->gadget<Matrix>("ShIndexes");
  auto* kinds = panel->gadget<QComboBox>("OIndex");
  const std::string reason = "A factor is a linear combination of the others: there is no regression on the values.";
  for (int kind : {2, 4}) {  // PCC, SRC
    SCOPED_TRACE(kind);
    kinds->setCurrentIndex(kind);
    panel->runCallback("indexChanged", kinds);
    for (int row : {1, 3, 4}) {  // x1, x2, x3
      EXPECT_EQ(sheet.cellText(1, row), "n/a");
      EXPECT_EQ(sheet.item(row, 1)->toolTip().toStdString(), reason);
      EXPECT_EQ(sheet.item(row, 1)->background().color(), x11Colour("White"));
    }
    for (const SeriesChart* chart : panel->graph().markers()) EXPECT_TRUE(std::isnan(chart->data.at(0).y()));
  }
  // On ranks x3 is no linear combination: PRCC is there.
  kinds->setCurrentIndex(3);
  panel->runCallback("indexChanged", kinds);
  EXPECT_NE(sheet.cellText(1, 1), "n/a");
  EXPECT_EQ(sheet.item(1, 1)->toolTip().toStdString(), "");
  // A new level leaves the cells of SRC without colour.
  kinds->setCurrentIndex(4);
  panel->runCallback("indexChanged", kinds);
  auto* levels = panel->gadget<QComboBox>("OAlpha");
  levels->setCurrentIndex(0);
  panel->runCallback("alphaChanged", levels);
  EXPECT_EQ(sheet.item(1, 1)->background().color(), x11Colour("White"));

  // The single-output window of y1: values, ranks and the determination on the values.
  std::vector<std::string> values, ranks, tips;
  std::string determination, table;
  ScopedModalHook hook([&](QWidget* window) {
    auto* single = dynamic_cast<SaSinglePanel*>(window);
    ASSERT_NE(single, nullptr);
    for (int k : {2, 4}) {
      values.push_back(single->valuesSheet().cellText(k + 1, 1));
      ranks.push_back(single->ranksSheet().cellText(k + 1, 1));
      tips.push_back(single->ranksSheet().item(1, k + 1)->toolTip().toStdString());
    }
    determination = single->findChild<QLabel*>("MlRow")->text().toStdString();
    table = single->tableText();
    window->hide();
  });
  sheet.setCurrentCell(0, 1);
  panel->runCallback("doppioClick", &sheet);
  EXPECT_EQ(values, (std::vector<std::string>{"n/a", "n/a"}));
  EXPECT_EQ(ranks, (std::vector<std::string>{"n/a", "n/a"}));
  EXPECT_EQ(tips, (std::vector<std::string>{reason, reason}));
  EXPECT_EQ(determination, "n/a");
  EXPECT_NE(table.find("n/a:\nPCC of x1, x2, x3: " + reason + "\nSRC of x1, x2, x3: " + reason + "\n"), std::string::npos)
      << table;
  EXPECT_EQ(table.find("nan"), std::string::npos) << table;
}

// An output that takes the same value in every run has no high set to split off: its Smirnov
// distances are not available. The sheet shows "n/a" with the reason and no colour where it showed
// -1.000e+00 ranked first, the chart draws no point, and the single-output window shows "n/a" on
// both pages and says why in its saved table.
TEST(SaRandomPanelNotAvailable, TheSmirnovDistancesOfAConstantOutputShowNotAvailableWithTheirReason) {
  testing::testApplication();
  ScriptedDialogs dialogs;
  auto study = makeSaStudy(SaDesign::Standard, {"y1", "y2"});
  {
    StandardResult constant;
    ASSERT_NO_FATAL_FAILURE(installEditedResult(
        *study,
        [](const ValueTable& in, std::vector<double>&, std::vector<double>& outputs) {
          for (int r = 0; r < in.rows; ++r) outputs[static_cast<std::size_t>(r) * 2 + 1] = 1e15;
        },
        constant));
  }
  SaController sa(*study, nullptr, 0);
  auto* panel = dynamic_cast<SaRandomPanel*>(sa.panel.get());
  ASSERT_NE(panel, nullptr);
  Matrix& sheet = *panel->gadget<Matrix>("ShIndexes");
  auto* kinds = panel->gadget<QComboBox>("OIndex");
  kinds->setCurrentIndex(kSmirnov);
  panel->runCallback("indexChanged", kinds);
  const std::string reason =
      "The output takes the same value in every run: no run stands out among the highest outputs, and the Smirnov "
      "distance has no high set to compare with the others.";
  for (int row : {1, 3, 4}) {  // x1, x2, x3
    SCOPED_TRACE(row);
    EXPECT_NE(sheet.cellText(1, row), "n/a");
    EXPECT_EQ(sheet.item(row, 1)->toolTip().toStdString(), "");
    EXPECT_EQ(sheet.cellText(2, row), "n/a");
    EXPECT_EQ(sheet.item(row, 2)->toolTip().toStdString(), reason);
    EXPECT_EQ(sheet.item(row, 2)->background().color(), x11Colour("White"));
  }
  for (const SeriesChart* chart : panel->graph().markers()) {
    EXPECT_FALSE(std::isnan(chart->data.at(0).y()));
    EXPECT_TRUE(std::isnan(chart->data.at(1).y()));
  }

  // The single-output window of y2: neither a value nor a rank, and the reason in the table.
  std::vector<std::string> values, ranks, tips;
  std::string table;
  ScopedModalHook hook([&](QWidget* window) {
    auto* single = dynamic_cast<SaSinglePanel*>(window);
    ASSERT_NE(single, nullptr);
    for (int row : {1, 3, 4}) {
      values.push_back(single->valuesSheet().cellText(kSmirnov + 1, row));
      ranks.push_back(single->ranksSheet().cellText(kSmirnov + 1, row));
      tips.push_back(single->ranksSheet().item(row, kSmirnov + 1)->toolTip().toStdString());
    }
    table = single->tableText();
    window->hide();
  });
  sheet.setCurrentCell(0, 2);
  panel->runCallback("doppioClick", &sheet);
  using Texts = std::vector<std::string>;
  EXPECT_EQ(values, (Texts{"n/a", "n/a", "n/a"}));
  EXPECT_EQ(ranks, (Texts{"n/a", "n/a", "n/a"}));
  EXPECT_EQ(tips, (Texts{reason, reason, reason}));
  EXPECT_NE(table.find("n/a:\nSmirnov of x1, x2, x3: " + reason + "\n"), std::string::npos) << table;
}

}  // namespace
}  // namespace pyxtar
