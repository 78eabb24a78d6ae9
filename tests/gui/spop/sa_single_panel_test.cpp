// The single-output window of the standard measures and the forecast of one measure.
#include <gtest/gtest.h>

#include <limits>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>

#include "analysis/standard_result.h"
#include "gui/framework/dialogs.h"
#include "gui/framework/gadgets.h"
#include "gui/spop/sa_controller.h"
#include "gui/spop/sa_single_panel.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/spop/generated_panels.h"
#include "tests/gui/spop/spop_fixture.h"

namespace pyxtar {
namespace {

using testing::makeSaStudy;
using testing::SaDesign;

// A result is computed once by a throwaway controller, some of its cells are overwritten, and then
// the single-output window of y1 is built directly on that result.
class SaSinglePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pyxtar::testing::testApplication();
    study = makeSaStudy(SaDesign::Standard, {"y1", "y2"});
    { SaController first(*study, nullptr, 0); }
    testing::ChosenStandardResult chosen(*dynamic_cast<StandardResult*>(study->getSpop().getResult()));
    // PEAR of y1: x1 0.5 (significant), x2 -0.5 (not), x3 0.0004 (significant); the forecast's
    // SRC of y1: x1 -0.8, x2 0.3, x3 0.5 and 0.9 for the constant k.
    const double pear[] = {0.5, 0, -0.5, 0.0004, 0};
    const double flag[] = {1, 0, 0, 1, 0};
    const double src[] = {-0.8, 0.9, 0.3, 0.5, 0.7};
    for (int f = 0; f < 5; ++f) {
      chosen.set(f, 0, 0, 0, pear[f]);
      chosen.set(f, 0, 0, 2, flag[f]);
      chosen.set(f, 0, 4, 0, src[f]);
    }
    study->getSpop().setResult(&chosen);
    study->getSpop().setModified(0);
    // Output 0 is y1; the panel is built here instead of through a double click in the results
    // window.
    single = std::make_unique<SingleOutputSaController>(*study, 0, nullptr);
    single->panel = std::make_unique<SaSinglePanel>(*single, PanelArgs{"UaSingle", "Sensitivity Analysis", std::nullopt, nullptr});
  }
  SaSinglePanel& panel() { return *dynamic_cast<SaSinglePanel*>(single->panel.get()); }
  ScriptedDialogs dialogs;
  std::unique_ptr<Configuration> study;
  std::unique_ptr<SingleOutputSaController> single;
};

TEST_F(SaSinglePanelTest, SheetsHoldEveryMeasureWithRanksAndColours) {
  SaSinglePanel& p = panel();
  testing::expectGeneratedCallbacks(p);
  EXPECT_EQ(p.findChild<QLabel*>("MlTitle")->text(), "Sensitivity indexes for y1");
  Matrix& values = p.valuesSheet();
  // One heading column plus the seven index kinds, and one heading row plus the five factor rows.
  EXPECT_EQ(values.columns(), 8);
  EXPECT_EQ(values.rows(), 6);
  EXPECT_EQ(values.cellText(1, 0), "PEAR");
  EXPECT_EQ(values.cellText(7, 0), "Smirnov");
  EXPECT_EQ(values.cellText(1, 1), "0.5");
  EXPECT_EQ(values.cellText(1, 3), "   -0.5");
  EXPECT_EQ(values.cellText(1, 4), " 0.0004");
  EXPECT_EQ(values.cellText(1, 2), "Constant");
  EXPECT_EQ(values.cellText(2, 2), " ");
  EXPECT_EQ(values.item(1, 1)->background().color(), x11Colour("Pale Green"));
  EXPECT_EQ(values.item(3, 1)->background().color(), x11Colour("Indian Red"));
  // The columns of kinds 2, 3 and 6 stay white in this result.
  for (int k : {2, 3, 6}) EXPECT_EQ(values.item(1, k + 1)->background().color(), x11Colour("White"));
  EXPECT_EQ(values.item(2, 0)->background().color(), x11Colour("gray"));
  Matrix& ranks = p.ranksSheet();
  EXPECT_EQ(ranks.rows(), 6);
  EXPECT_EQ(ranks.cellText(1, 2), "Constant");
  // The expected rank is read from the controller, so the test does not pin the ranking itself.
  EXPECT_EQ(ranks.cellText(3, 1), std::to_string(static_cast<long long>(single->getRanks(2)[0])));
  EXPECT_EQ(singleOutputText(1000), "  1e+03");
  EXPECT_EQ(singleOutputText(0.25), "0.25");
}

TEST_F(SaSinglePanelTest, SavedTableMarksWhatIsNotSignificant) {
  const std::string text = panel().tableText();
  // rfind with a position of 0 only matches at the start, so this checks that the text begins with
  // the title block.
  EXPECT_EQ(text.rfind("\t\tSensitivity indexes for y1\n\n\nCoefficients of model determination:\n    on row data: ", 0), 0u);
  // Accepts the adjusted determination line whether it follows a tab or a newline.
  EXPECT_NE(text.find("\ton row data adj: ") == std::string::npos ? text.find("\non row data adj: ") : 0, std::string::npos);
  EXPECT_NE(text.find("\n\nSensitivity indexes\n"), std::string::npos);
  // The -0.5 of x2 is not significant, so it carries a star, right-aligned in its field.
  EXPECT_NE(text.find(std::string(13, ' ') + "   -0.5*\t"), std::string::npos);
  EXPECT_NE(text.find("\nRanks\n"), std::string::npos);
  // Every sheet line has 8 fields.
  const std::size_t start = text.find("Sensitivity indexes\n") + 20;
  const std::string firstLine = text.substr(start, text.find('\n', start) - start);
  EXPECT_EQ(std::count(firstLine.begin(), firstLine.end(), '\t'), 8);
  // Eight fields of 21 characters, each counting its tab.
  EXPECT_EQ(firstLine.size(), 8u * 21u);

  QTemporaryDir dir;
  dialogs.answerFile(dir.filePath("single.txt").toStdString());
  panel().runCallback("saveTable");
  QFile file(dir.filePath("single.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(), text);
  // No file chosen stands for a cancelled browser, so no file is written and no message box
  // appears.
  dialogs.answerFile(std::nullopt);
  panel().runCallback("saveTable");  // cancelled: nothing
  dialogs.answerFile(dir.filePath("no/such/dir/single.txt").toStdString());
  panel().runCallback("saveTable");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  // Only the path into missing directories produces an error box.
  EXPECT_EQ(dialogs.boxes[0].title, "Write error");
}

TEST_F(SaSinglePanelTest, DoubleClickOnAMeasureTitleOpensItsForecast) {
  SaSinglePanel& p = panel();
  p.show();
  std::vector<std::string> forecasts;
  ScopedModalHook hook([&](QWidget* window) {
    forecasts.push_back(window->findChild<QLabel*>("MlIndex")->text().toStdString() + "|" +
                        window->findChild<QLabel*>("MlVariable")->text().toStdString());
    p.runCallback("dismiss");  // ignored while the forecast is open
    EXPECT_TRUE(p.isVisible());
    window->hide();
  });
  // Both sheets open the same forecast from the SRC column heading (row 0, column 5 = kind 4 + 1).
  for (Matrix* sheet : {&p.valuesSheet(), &p.ranksSheet()}) {
    sheet->setCurrentCell(1, 1);  // a value: nothing
    p.runCallback("doppioClick", sheet);
    sheet->setCurrentCell(0, 0);  // the corner: nothing
    p.runCallback("doppioClick", sheet);
    sheet->setCurrentCell(0, 5);  // "SRC"
    p.runCallback("doppioClick", sheet);
    // The double click also clears the selection.
    EXPECT_FALSE(sheet->firstSelectedCell());
  }
  EXPECT_EQ(forecasts, (std::vector<std::string>{"SRC|y1", "SRC|y1"}));
  // The flag falls back to 0 once the modal forecast returns, so dismiss works again.
  EXPECT_EQ(p.forecastOpen, 0);
  p.runCallback("dismiss");
  EXPECT_FALSE(p.isVisible());
}

TEST_F(SaSinglePanelTest, ForecastBarsRunByMagnitudeWithLabelsOppositeTheirBars) {
  // Bars for kind 4 (SRC) run from the smallest magnitude to the largest, x2 0.3, x3 0.5 and x1
  // 0.8, with an empty bar at each end.
  const std::vector<ForecastBar> bars = single->forecastBars(4);
  std::vector<std::string> labels;
  for (const ForecastBar& bar : bars) labels.push_back(bar.label);
  // The constant k (0.9) and the relation r (0.7) are never among the bars.
  EXPECT_EQ(labels, (std::vector<std::string>{"", "x2", "x3", "x1", ""}));
  EXPECT_EQ(bars[3].value, -0.8f);
  // Kind 7 lies past the seven kinds 0 to 6, so there are no bars.
  EXPECT_TRUE(single->forecastBars(7).empty());

  ForecastPanel forecast(bars, PanelArgs{"Fore", "Forecast", std::nullopt, nullptr});
  testing::expectGeneratedCallbacks(forecast);
  forecast.resize(473, 340);
  forecast.show();
  QApplication::processEvents();
  // The largest magnitude, 0.8 for x1, sets a scale that runs evenly from -0.8 to 0.8.
  EXPECT_FLOAT_EQ(forecast.maxMagnitude, 0.8f);
  EXPECT_EQ(forecast.scale()->labelTexts().front(), "-0.800");
  EXPECT_EQ(forecast.scale()->labelTexts().back(), "0.800");
  const int x0 = forecast.zeroX();
  // The zero of the axis sits halfway across the bar area once 20 pixels are taken off its width.
  EXPECT_EQ(x0, (forecast.findChild<QWidget*>("GadCon")->findChild<QWidget*>("BarArea")->width() - 20) / 2);
  // x1 (-0.8): bar to the left, label to the right of the axis; x2 (0.3): the other way round.
  EXPECT_NEAR(forecast.bars()[3]->rect.left(), x0 - 0.8f * forecast.zoom(), 1e-3);
  EXPECT_EQ(forecast.bars()[3]->rect.height(), 13);
  EXPECT_EQ(forecast.labels()[3]->x(), x0 + 15);
  // The positive bar of x2 puts its label on the left, ending 15 pixels before the axis.
  EXPECT_EQ(forecast.labels()[1]->x() + 150, x0 - 15);
  EXPECT_GT(forecast.barRow(1), forecast.barRow(3));  // larger magnitudes higher up
  EXPECT_EQ(forecast.zeroLine()->from.x(), x0);
  testing::saveGrab(forecast, "sa", "forecast");
  // The close box gives the same result as OK, which is 1.
  forecast.close();  // the close box runs "ok"
  EXPECT_FALSE(forecast.isVisible());
  EXPECT_EQ(forecast.result(), 1);

  // All bars 0: the scale reads 0.000 and the bars map over -1 .. 1.
  ForecastPanel zero({{0, ""}, {0, "x1"}, {0, ""}}, PanelArgs{"Fore", "Forecast", std::nullopt, nullptr});
  EXPECT_EQ(zero.scale()->labelTexts().front(), "0.000");
  EXPECT_TRUE(std::isfinite(zero.zoom()));
}

// A measure that is not a finite number (a result read from a damaged file) has no magnitude: it
// gets no bar, and the scale keeps the range of the others.
TEST_F(SaSinglePanelTest, AForecastLeavesOutAMeasureThatIsNotFinite) {
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1e300}) {
    SCOPED_TRACE(bad);
    testing::ChosenStandardResult chosen(*dynamic_cast<StandardResult*>(study->getSpop().getResult()));
    // Only the SRC of x2 is replaced, so only x2 should drop from the bars.
    chosen.set(2, 0, 4, 0, bad);  // the SRC of x2
    study->getSpop().setResult(&chosen);
    const std::vector<ForecastBar> bars = single->forecastBars(4);
    std::vector<std::string> labels;
    for (const ForecastBar& bar : bars) labels.push_back(bar.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"", "x3", "x1", ""}));
    ForecastPanel forecast(bars, PanelArgs{"Fore", "Forecast", std::nullopt, nullptr});
    // The scale still comes from x1's 0.8; the bad value leaves the range unchanged.
    EXPECT_FLOAT_EQ(forecast.maxMagnitude, 0.8f);
    EXPECT_EQ(forecast.scale()->labelTexts().back(), "0.800");
  }
}

TEST_F(SaSinglePanelTest, Grab) {
  SaSinglePanel& p = panel();
  p.show();
  QApplication::processEvents();
  testing::saveGrab(p, "sa", "single");
}

}  // namespace
}  // namespace pyxtar
