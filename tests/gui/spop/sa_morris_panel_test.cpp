// The Morris result window: axis ranges and labels, the series and their looks, the placement of
// the markers before and after a resize, the legend, the sheet and its saved table, the component
// choice, the busy guard, and the printable copy.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QTabWidget>
#include <QTableWidgetItem>
#include <QTemporaryDir>

#include "analysis/morris_result.h"
#include "prep/morris_sampling.h"
#include "gui/framework/dialogs.h"
#include "gui/framework/eps_device.h"
#include "gui/framework/export.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/message_output.h"
#include "gui/spop/index_charts.h"
#include "gui/spop/sa_controller.h"
#include "gui/spop/sa_morris_panel.h"
#include "gui/spop/spop_controller.h"
#include "gui/spop/spop_main_panel.h"
#include "gui/spop/spop_windows.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/spop/generated_panels.h"
#include "tests/gui/spop/spop_fixture.h"

namespace pyxtar {
namespace {

// A Morris result whose values and types a test chooses.
class ChosenMorris : public MorrisResult {
 public:
  explicit ChosenMorris(const MorrisResult& computed) : MorrisResult(computed) {}
  void set(int factor, int output, double mu, double sigma) {
    auto& values = entries_[static_cast<std::size_t>(factor)].values;
    values.at(static_cast<std::size_t>(output * kValuesPerOutput)) = mu;
    values.at(static_cast<std::size_t>(output * kValuesPerOutput + 1)) = sigma;
  }
  void setType(int factor, int type) { entries_[static_cast<std::size_t>(factor)].factorType = type; }
};

std::vector<std::string> axisLabels(double smallest, double largest) {
  const MorrisAxis axis = morrisAxis(smallest, largest);
  return stepLabels(axis.minimum, axis.maximum, 4, morrisLabelFormat(axis));
}

TEST(MorrisAxis, WideningAndLabels) {
  struct Case {
    double smallest, largest;
    std::vector<std::string> labels;
  };
  const std::vector<Case> cases = {
      {0, 0, {"-0.1220", "-0.0615", "-0.0010", "0.0595", "0.1200"}},
      {2, 2, {"1.7560", "1.8770", "1.9980", "2.1190", "2.2400"}},
      {0.2, 1.5, {"0.0183", "0.4630", "0.9077", "1.3523", "1.7970"}},
      // A widened span of 1000 or more, and one below 0.001, in "%7.3g".
      {0, 900, {"   -109", "    190", "    490", "    790", "1.09e+03"}},
      {0.0001, 0.0002, {"7.57e-05", "0.000115", "0.000154", "0.000194", "0.000233"}},
  };
  for (const Case& c : cases) EXPECT_EQ(axisLabels(c.smallest, c.largest), c.labels) << c.smallest << " " << c.largest;
  const MorrisAxis mu = morrisAxis(0.2, 1.5);
  EXPECT_NEAR(mu.minimum, 0.0183, 1e-12);
  EXPECT_NEAR(mu.maximum, 1.797, 1e-12);
  // Nothing shown: no usable range, the axes over [0, 1].
  const MorrisAxis none = morrisAxis(1e308, -1e308);
  EXPECT_FALSE(none.usable);
  EXPECT_EQ(none.minimum, 0.0);
  EXPECT_EQ(none.maximum, 1.0);
  // Negative bounds (a hand-made result) still hold every value.
  const MorrisAxis negative = morrisAxis(-3, -1);
  EXPECT_LT(negative.minimum, -3);
  EXPECT_GT(negative.maximum, -1);
}

// Values near the largest double (measures of outputs near it) keep a finite range that holds
// them, and the labels state the values at their ticks (long double arithmetic, in which these
// ranges do not overflow).
TEST(MorrisAxis, ValuesNearTheLargestDoubleKeepAFiniteRange) {
  const double top = std::numeric_limits<double>::max();
  const std::pair<double, double> cases[] = {
      {0.0, 1.52e308}, {6.8e307, 1.6e308}, {0.0, top}, {top, top}, {1e-3, top},
      // Hand-made results of both signs.
      {-top, top}, {-top, -1e308}, {-1.7e308, 0.5},
  };
  for (const auto& [smallest, largest] : cases) {
    SCOPED_TRACE(std::to_string(smallest) + " " + std::to_string(largest));
    const MorrisAxis axis = morrisAxis(smallest, largest);
    EXPECT_TRUE(axis.usable);
    ASSERT_TRUE(std::isfinite(axis.minimum) && std::isfinite(axis.maximum));
    EXPECT_LT(axis.minimum, axis.maximum);
    EXPECT_LE(axis.minimum, smallest);
    EXPECT_GE(axis.maximum, largest);
    const std::vector<std::string> labels = axisLabels(smallest, largest);
    ASSERT_EQ(labels.size(), 5u);
    const long double step = (static_cast<long double>(axis.maximum) - axis.minimum) / 4;
    for (int i = 0; i <= 4; ++i) {
      const std::string& label = labels[static_cast<std::size_t>(i)];
      const std::optional<double> stated = labelNumber(label);
      ASSERT_TRUE(stated && std::isfinite(*stated)) << label;
      EXPECT_LE(std::fabs(*stated - (axis.minimum + step * i)), kLabelTolerance * step) << label;
    }
  }
}

class SaMorrisPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    installSpopWindows();
    study = testing::morrisStudy();
  }
  // `outputs` selections of the output Y; values chosen by `choose` on the computed result.
  SaMorrisPanel& open(int outputs, const std::function<void(ChosenMorris&)>& choose = {}, int demo = 0) {
    // Outputs of equal values under names of their own (a name is selected once).
    for (int i = 0; i < outputs; ++i) study->getSpop().addSelected(i == 0 ? std::string("Y") : "Y * " + std::to_string(i) + " / " + std::to_string(i));
    if (choose) testing::installChosenResult<ChosenMorris, MorrisResult>(*study, choose);
    sa = std::make_unique<SaController>(*study, nullptr, demo);
    EXPECT_EQ(sa->isComputed(), 1);
    auto* panel = dynamic_cast<SaMorrisPanel*>(sa->panel.get());
    EXPECT_NE(panel, nullptr);
    return *panel;
  }
  Matrix& sheet(SaMorrisPanel& panel) { return *panel.gadget<Matrix>("ShIndexes"); }
  ScriptedDialogs dialogs;
  std::unique_ptr<Configuration> study;
  std::unique_ptr<SaController> sa;
};

TEST_F(SaMorrisPanelTest, OpensWithChartLegendAndSheet) {
  SaMorrisPanel& panel = open(1);
  testing::expectGeneratedCallbacks(panel);
  EXPECT_EQ(panel.objectName(), "MorrisSA");
  EXPECT_EQ(panel.windowTitle(), "Sensitivity Analysis");
  EXPECT_EQ(panel.minimumSize(), QSize(550, 410));
  EXPECT_EQ(panel.gadget<QLabel>("MlTitle")->text(), "Sensitivity analysis for Morris");
  EXPECT_EQ(panel.gadget<QTabWidget>("NoIndexes")->currentIndex(), 0);
  ASSERT_EQ(panel.scatterCharts.size(), 1u);
  const SeriesChart& series = *panel.scatterCharts[0];
  EXPECT_EQ(series.kind, SeriesChart::Kind::Scatter);
  EXPECT_EQ(series.pointLabels, (std::vector<std::string>{"x1", "x2", "x3"}));
  // The engine's mu and sigma as computed (double), in the order of the shown factors.
  const std::vector<double> mu = sa->getMu(0), sigma = sa->getSigma(0);
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(series.data[static_cast<std::size_t>(f)].x(), mu[static_cast<std::size_t>(f)]);
    EXPECT_EQ(series.data[static_cast<std::size_t>(f)].y(), sigma[static_cast<std::size_t>(f)]);
  }
  // Y = x1 + 2 x2 + x1 x3: x2 has the constant effect 2 (sigma 0).
  EXPECT_NEAR(mu[1], 2.0, 1e-9);
  EXPECT_NEAR(sigma[1], 0.0, 1e-9);
  EXPECT_EQ(panel.gadget<Matrix>("MaLabels")->cellText(1, 0), "Y");
  EXPECT_EQ(panel.gadget<Matrix>("MaLabels")->columns(), 4);
  EXPECT_EQ(sheet(panel).titleRows(), 2);
  panel.help();
  ASSERT_EQ(dialogs.helpCalls.size(), 1u);
  EXPECT_EQ(dialogs.helpCalls[0].context, 21);
  // "doppioClick" is left to the generated default.
  MessageCapture messages;
  panel.runCallback("doppioClick", &sheet(panel));
  ASSERT_EQ(messages.lines().size(), 1u);
  EXPECT_EQ(messages.lines()[0], " pyxtar::Matrix : doppioClick method ...");
}

TEST_F(SaMorrisPanelTest, MarkersFollowTheScalesBeforeAndAfterAResize) {
  SaMorrisPanel& panel = open(1, [](ChosenMorris& r) {
    r.set(0, 0, 0.2, 0.5);
    r.set(1, 0, 1.5, 0.0);
    r.set(2, 0, std::nan(""), 1.0);  // not drawn, no part in the bounds
  });
  EXPECT_NEAR(panel.muMin, 0.0183, 1e-12);
  EXPECT_NEAR(panel.muMax, 1.797, 1e-12);
  EXPECT_NEAR(panel.sigmaMin, -0.232, 1e-12);  // sigma 0 .. 1: -0.1 and 1.1, then a tenth more
  EXPECT_NEAR(panel.sigmaMax, 1.22, 1e-12);
  const std::vector<std::string> labels = panel.xScale()->labels;
  for (QSize size : {QSize(550, 410), QSize(900, 640)}) {
    panel.resize(size);
    panel.show();
    QApplication::processEvents();
    const Scale& x = *panel.xScale();
    const Scale& y = *panel.yScale();
    EXPECT_EQ(x.labels, labels);
    EXPECT_EQ(y.origin, x.origin);
    const ValueMapping m = panel.scatterCharts[0]->mapping;
    // muMin on the origin of "RsX", muMax on its end; sigmaMin on the origin, sigmaMax on the top.
    EXPECT_NEAR(m.toPixel(panel.muMin, 0).x(), x.origin.x(), 1.0);
    EXPECT_NEAR(m.toPixel(panel.muMax, 0).x(), x.origin.x() + x.length, 1.0);
    EXPECT_NEAR(m.toPixel(0, panel.sigmaMin).y(), x.origin.y(), 1.0);
    EXPECT_NEAR(m.toPixel(0, panel.sigmaMax).y(), x.origin.y() - y.length, 1.0);
    EXPECT_EQ(m.ox, static_cast<int>(m.ox));  // the minimum on the axis's origin pixel
    // The axes end 10 short of the legend; the pictures beside their ends.
    const QRect legend = boxInPage(panel.gadget<Matrix>("MaLabels"), panel.gadget<QWidget>("GraphPage"));
    EXPECT_EQ(x.origin.x() + x.length, legend.left() - 10);
    EXPECT_EQ(x.origin.y() - y.length, legend.top() + 10);
    EXPECT_EQ(panel.muIcon()->at, QPointF(x.origin.x() + x.length + 20, x.origin.y() - 10));
    EXPECT_EQ(panel.sigmaIcon()->at, QPointF(x.origin.x() + 10, x.origin.y() - y.length - 10));
    EXPECT_FALSE(panel.muIcon()->picture.isNull());
  }
  panel.hide();
}

// A value that is not a finite number (a result read from a damaged file) is not drawn and takes
// no part in the bounds, whichever kind it is: the axes keep the range of the other values.
TEST_F(SaMorrisPanelTest, AValueThatIsNotFiniteTakesNoPartInTheBounds) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double mu, sigma;
    double sigmaMin, sigmaMax;
  } cases[] = {
      {nan, 1.0, -0.232, 1.22}, {inf, 1.0, -0.232, 1.22}, {-inf, 1.0, -0.232, 1.22},
      // sigma 0 .. 0.5: -0.1 and 0.55, then a tenth more.
      {inf, inf, -0.1715, 0.615}, {nan, -inf, -0.1715, 0.615}, {inf, nan, -0.1715, 0.615},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mu) + " " + std::to_string(c.sigma));
    study = testing::morrisStudy();
    SaMorrisPanel& panel = open(1, [&c](ChosenMorris& r) {
      r.set(0, 0, 0.2, 0.5);
      r.set(1, 0, 1.5, 0.0);
      r.set(2, 0, c.mu, c.sigma);
    });
    EXPECT_NEAR(panel.muMin, 0.0183, 1e-12);
    EXPECT_NEAR(panel.muMax, 1.797, 1e-12);
    EXPECT_NEAR(panel.sigmaMin, c.sigmaMin, 1e-12);
    EXPECT_NEAR(panel.sigmaMax, c.sigmaMax, 1e-12);
    for (const Scale* scale : {panel.xScale(), panel.yScale()})
      for (const std::string& label : scale->labels)
        EXPECT_TRUE(label.find("nan") == std::string::npos && label.find("inf") == std::string::npos) << label;
    // A value that is not a number shows "n/a" and says it was read so; an infinite one says it
    // passes the largest double; the others carry no note.
    for (int part = 0; part < 2; ++part) {
      const double v = part == 0 ? c.mu : c.sigma;
      const QTableWidgetItem* item = sheet(panel).item(4, 1 + part);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->text().trimmed() == "n/a", std::isnan(v)) << item->text().toStdString();
      EXPECT_EQ(item->toolTip().toStdString(),
                std::isnan(v) ? kMorrisNotAvailableReason : std::isinf(v) ? kMorrisPastLargestReason : "");
    }
    sa.reset();
  }
}

// An engine-made result of an output of -1.7e308, the most negative double or 1.7e308 in one run
// beside outputs of order 1: the effects of the runs beside it pass the largest double, mu* and
// sigma need not. The sheet shows the measures of exact arithmetic on the same doubles (long
// double here, the engine's step 0.5 of four levels), and the chart places each point where its
// measures are; a measure that itself passes the largest double shows as infinite and says so.
TEST_F(SaMorrisPanelTest, MeasuresOfEffectsPastTheLargestDoubleAreShownAndPlaced) {
  const double top = std::numeric_limits<double>::max();
  const long double largest = top;
  struct Case {
    double outlier;
    int trajectories;
    int run;  // the run of the outlier: 0 starts the first trajectory; 9 is inside the third
  } cases[] = {{-1.7e308, 10, 0}, {-1.7e308, 5, 0}, {-top, 10, 0}, {1.7e308, 5, 9}, {-top, 3, 0}};
  const std::vector<std::string> names = {"x1", "x2", "x3"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.outlier) + " r " + std::to_string(c.trajectories) + " run " + std::to_string(c.run));
    study = testing::morrisSampleStudy(3, c.trajectories);
    Configuration& s = *study;
    auto output = [&s, &c](int run) {
      if (run == c.run) return c.outlier;
      const double x1 = testing::factorValue(s, run, "x1");
      return x1 + 2.0 * testing::factorValue(s, run, "x2") + x1 * testing::factorValue(s, run, "x3");
    };
    testing::installFixtureResults(
        s, {"Y"}, TimeMode::None, [](int) { return std::vector<double>{0.0}; },
        [&output](int run, double) { return std::vector<double>{output(run)}; });
    // The effects of each factor: one per trajectory, at the run that moves it.
    std::vector<std::vector<long double>> effects(3);
    for (int t = 1; t < 4 * c.trajectories; ++t) {
      if (t % 4 == 0) continue;
      int moved = -1;
      for (int f = 0; f < 3; ++f)
        if (testing::factorValue(s, t, names[f]) != testing::factorValue(s, t - 1, names[f])) moved = f;
      ASSERT_GE(moved, 0) << t;
      effects[static_cast<std::size_t>(moved)].push_back(
          std::fabs(static_cast<long double>(output(t)) - output(t - 1)) / 0.5L);
    }
    long double exact[3][2];  // mu*, sigma
    for (int f = 0; f < 3; ++f) {
      const std::vector<long double>& e = effects[static_cast<std::size_t>(f)];
      ASSERT_EQ(e.size(), static_cast<std::size_t>(c.trajectories));
      long double sum = 0, squares = 0;
      for (long double v : e) sum += v;
      const long double mean = sum / e.size();
      for (long double v : e) squares += (v - mean) * (v - mean);
      exact[f][0] = mean;
      exact[f][1] = std::sqrt(squares / (e.size() - 1));
    }

    SaMorrisPanel& panel = open(1);
    panel.resize(550, 410);
    panel.show();
    QApplication::processEvents();
    const std::vector<double> mu = sa->getMu(0), sigma = sa->getSigma(0);
    const Scale& x = *panel.xScale();
    const Scale& y = *panel.yScale();
    for (int f = 0; f < 3; ++f) {
      SCOPED_TRACE(names[static_cast<std::size_t>(f)]);
      const double shown[2] = {mu[static_cast<std::size_t>(f)], sigma[static_cast<std::size_t>(f)]};
      for (int part = 0; part < 2; ++part) {
        const long double expected = exact[f][part];
        const QTableWidgetItem* item = sheet(panel).item(2 + f, 1 + part);
        ASSERT_NE(item, nullptr);
        if (expected > largest) {
          EXPECT_TRUE(std::isinf(shown[part]));
          EXPECT_EQ(item->text().trimmed(), "inf");
          EXPECT_EQ(item->toolTip().toStdString(), kMorrisPastLargestReason);
          continue;
        }
        EXPECT_LE(std::fabs(shown[part] - expected), 1e-12L * expected + 1e-12L);
        // "%7.3g" or "%.4f": three significant digits at least.
        const std::optional<double> stated = labelNumber(item->text().trimmed().toStdString());
        ASSERT_TRUE(stated.has_value()) << item->text().toStdString();
        EXPECT_LE(std::fabs(*stated - expected), 0.005L * expected + 5e-5L) << item->text().toStdString();
        EXPECT_EQ(item->toolTip().toStdString(), "");
      }
      // The point at its measures' pixels, inside the axes.
      const QPointF p = panel.scatterCharts[0]->pixels()[static_cast<std::size_t>(f)];
      if (exact[f][0] > largest || exact[f][1] > largest) {
        EXPECT_FALSE(std::isfinite(p.x()) && std::isfinite(p.y()));
        continue;
      }
      const long double px = x.origin.x() + (exact[f][0] - panel.muMin) /
                                                (static_cast<long double>(panel.muMax) - panel.muMin) * x.length;
      const long double py = x.origin.y() - (exact[f][1] - panel.sigmaMin) /
                                                (static_cast<long double>(panel.sigmaMax) - panel.sigmaMin) * y.length;
      EXPECT_NEAR(p.x(), static_cast<double>(px), 0.01);
      EXPECT_NEAR(p.y(), static_cast<double>(py), 0.01);
      EXPECT_TRUE(p.x() >= x.origin.x() && p.x() <= x.origin.x() + x.length) << p.x();
      EXPECT_TRUE(p.y() <= x.origin.y() && p.y() >= x.origin.y() - y.length) << p.y();
    }
    // Each label states the value at its tick.
    const std::pair<const Scale*, std::pair<double, double>> axes[] = {{&x, {panel.muMin, panel.muMax}},
                                                                       {&y, {panel.sigmaMin, panel.sigmaMax}}};
    for (const auto& [scale, range] : axes) {
      ASSERT_TRUE(std::isfinite(range.first) && std::isfinite(range.second));
      const long double step = (static_cast<long double>(range.second) - range.first) / 4;
      ASSERT_EQ(scale->labels.size(), 5u);
      for (int i = 0; i <= 4; ++i) {
        const std::string& label = scale->labels[static_cast<std::size_t>(i)];
        const std::optional<double> stated = labelNumber(label);
        ASSERT_TRUE(stated && std::isfinite(*stated)) << label;
        EXPECT_LE(std::fabs(*stated - (range.first + step * i)), kLabelTolerance * step) << label;
      }
    }
    panel.hide();
    sa.reset();
  }
}

TEST_F(SaMorrisPanelTest, SeriesLooksFollowTheShownOutputs) {
  SaMorrisPanel& panel = open(11);
  ASSERT_EQ(panel.scatterCharts.size(), 11u);
  struct Look {
    int position;
    MarkerShape marker;
    QColor colour;
  };
  for (const Look& look : {Look{4, MarkerShape::FilledDiamond, chartColorB(4)},
                           Look{7, MarkerShape::FilledDiamond, chartColorB(7)},
                           Look{9, MarkerShape::Square, chartColorB(9)},
                           Look{10, MarkerShape::Diamond, chartColorB(0)}}) {
    const SeriesChart& series = *panel.scatterCharts[static_cast<std::size_t>(look.position)];
    EXPECT_EQ(series.marker, look.marker) << look.position;
    EXPECT_EQ(series.colour, look.colour) << look.position;
    EXPECT_EQ(series.markerSize, 5);
  }
  EXPECT_EQ(chartColorB(9), x11Colour("Pale Green"));
  EXPECT_EQ(panel.gadget<Matrix>("MaLabels")->rows(), 11);
}

TEST_F(SaMorrisPanelTest, SheetFormatsTypesAndSavedTable) {
  SaMorrisPanel& panel = open(1, [](ChosenMorris& r) {
    r.set(0, 0, 0.25, 0.1);
    r.set(1, 0, 999.5, 0.0005);
    r.setType(2, 0);
  });
  Matrix& m = sheet(panel);
  EXPECT_EQ(m.columns(), 3);
  EXPECT_EQ(m.rows(), 5);
  EXPECT_EQ(m.cellText(0, 1), "SA - MORRIS");
  EXPECT_EQ(m.item(1, 0)->foreground().color(), x11Colour("Navy Blue"));
  EXPECT_EQ(m.cellText(1, 0), "Y");
  EXPECT_EQ(m.cellText(2, 0), "Y");
  EXPECT_EQ(m.item(0, 1)->foreground().color(), x11Colour("red"));
  EXPECT_FALSE(m.item(1, 1)->data(Qt::DecorationRole).value<QPixmap>().isNull());  // the mu picture
  EXPECT_FALSE(m.item(1, 2)->data(Qt::DecorationRole).value<QPixmap>().isNull());  // the sigma picture
  EXPECT_TRUE(m.isRowHidden(0));  // both title rows stay in view above the cells
  EXPECT_TRUE(m.isRowHidden(1));
  EXPECT_EQ(m.cellText(1, 2), "0.2500");
  EXPECT_EQ(m.cellText(2, 2), "0.1000");
  EXPECT_EQ(m.cellText(1, 3), "999.5000");
  EXPECT_EQ(m.cellText(2, 3), " 0.0005");
  EXPECT_EQ(m.cellText(0, 4), "x3");
  EXPECT_EQ(m.item(4, 0)->foreground().color(), x11Colour("black"));
  EXPECT_EQ(m.item(4, 0)->background().color(), x11Colour("gray"));
  EXPECT_EQ(m.cellText(1, 4), "Constant");
  EXPECT_EQ(m.cellText(2, 4), " ");
  EXPECT_EQ(m.item(4, 2)->background().color(), x11Colour("gray"));

  const std::string text = panel.tableText();
  auto line = [](std::vector<std::string> cells) { return tableRowText(cells); };
  EXPECT_EQ(text, "Morris indexes\n" + line({"", "Y", "Y"}) + line({"Morris Index", "Mu", "Sigma"}) +
                      line({"x1", "0.2500", "0.1000"}) + line({"x2", "999.5000", " 0.0005"}) +
                      line({"x3", "Constant", " "}));
  QTemporaryDir dir;
  const std::string path = dir.filePath("morris.txt").toStdString();
  dialogs.answerFile(path);
  panel.runCallback("saveTable");
  ASSERT_EQ(dialogs.fileBrowsers.size(), 1u);
  EXPECT_EQ(dialogs.fileBrowsers[0].title, "Save table");
  QFile saved(QString::fromStdString(path));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll().toStdString(), text);
  // A table that cannot be written is reported.
  dialogs.answerFile(dir.filePath("missing/morris.txt").toStdString());
  panel.runCallback("saveTable");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].title, "Write error");
}

TEST_F(SaMorrisPanelTest, OtherTypesInTheSheet) {
  SaMorrisPanel& panel = open(2, [](ChosenMorris& r) {
    r.set(0, 0, 0.0, 1000.0);
    r.setType(1, 1);
    r.setType(2, 2);
  });
  Matrix& m = sheet(panel);
  EXPECT_EQ(m.columns(), 5);  // three outputs would give seven
  EXPECT_EQ(m.cellText(1, 2), "      0");
  EXPECT_EQ(m.cellText(2, 2), "  1e+03");
  EXPECT_EQ(m.cellText(1, 3), "Related factor");
  EXPECT_EQ(m.cellText(3, 3), " ");
  EXPECT_EQ(m.cellText(1, 4), " ");
  EXPECT_EQ(m.item(4, 0)->background().color(), x11Colour("gray"));
}

TEST_F(SaMorrisPanelTest, VisualizeRebuildsTheChartOnlyAndTheBusyWindowStaysOpen) {
  SaMorrisPanel& panel = open(2, {}, 1);
  EXPECT_EQ(panel.windowTitle(), "Sensitivity Analysis (Demo mode)");
  panel.show();
  ComponentChooser saved = componentChooser();
  int answer = 0;
  componentChooser() = [&](QWidget*, ComponentChoice& choice) {
    EXPECT_EQ(panel.busy, 1);
    panel.runCallback("dismiss");
    panel.close();
    EXPECT_TRUE(panel.isVisible());
    choice.outputs.selected = {{"Y", 1}};
    choice.factors.selected = {{"x3", 2}};
    return answer;
  };
  panel.runCallback("visualize");  // cancelled: nothing changes
  EXPECT_EQ(panel.scatterCharts.size(), 2u);
  EXPECT_EQ(sa->shownFactors.size(), 3u);
  answer = 1;
  panel.runCallback("visualize");
  componentChooser() = saved;
  EXPECT_EQ(panel.busy, 0);
  ASSERT_EQ(panel.scatterCharts.size(), 1u);
  EXPECT_EQ(panel.scatterCharts[0]->pointLabels, (std::vector<std::string>{"x3"}));
  EXPECT_EQ(panel.gadget<Matrix>("MaLabels")->rows(), 1);
  EXPECT_EQ(sheet(panel).columns(), 5);  // the sheet keeps every output and factor
  EXPECT_EQ(sheet(panel).rows(), 5);
  // Nothing shown: empty axes over [0, 1].
  componentChooser() = [](QWidget*, ComponentChoice& choice) {
    choice.outputs.selected.clear();
    choice.factors.selected.clear();
    return 1;
  };
  panel.runCallback("visualize");
  componentChooser() = saved;
  EXPECT_TRUE(panel.scatterCharts.empty());
  EXPECT_FALSE(panel.usableRange);
  EXPECT_EQ(panel.xScale()->labels, (std::vector<std::string>{"0.0000", "0.2500", "0.5000", "0.7500", "1.0000"}));
  EXPECT_EQ(panel.gadget<Matrix>("MaLabels")->rows(), 0);
  panel.runCallback("dismiss");
  EXPECT_FALSE(panel.isVisible());
}

TEST_F(SaMorrisPanelTest, PrintableCopyAndDump) {
  SaMorrisPanel& panel = open(3);
  panel.resize(700, 480);
  panel.show();
  QApplication::processEvents();
  GraphicSet copy;
  panel.addPrintableCopy(copy);
  int scales = 0, markers = 0, texts = 0, series = 0;
  for (std::size_t i = 0; i < copy.size(); ++i) {
    if (dynamic_cast<Scale*>(copy.at(i))) ++scales;
    if (auto* marker = dynamic_cast<MarkerGraphic*>(copy.at(i))) {
      ++markers;
      EXPECT_EQ(marker->size, 4);
    }
    if (dynamic_cast<TextGraphic*>(copy.at(i))) ++texts;
    if (auto* chart = dynamic_cast<SeriesChart*>(copy.at(i))) {
      ++series;
      EXPECT_EQ(chart->markerSize, 4);
      EXPECT_EQ(chart->pointLabels.size(), 3u);
    }
    EXPECT_EQ(dynamic_cast<PictureGraphic*>(copy.at(i)), nullptr);  // the pictures stay out
  }
  EXPECT_EQ(scales, 2);
  EXPECT_EQ(markers, 3);  // one legend row per output
  EXPECT_EQ(texts, 3);
  EXPECT_EQ(series, 3);

  testing::saveGrab(panel, "morsob", "morris");
  panel.gadget<QTabWidget>("NoIndexes")->setCurrentIndex(1);
  QApplication::processEvents();
  testing::saveGrab(panel, "morsob", "morris_sheet");
  panel.gadget<QTabWidget>("NoIndexes")->setCurrentIndex(0);
  QTemporaryDir dir;
  const std::string eps = dir.filePath("morris.ps").toStdString();
  dialogs.answerFile(eps);
  panel.runCallback("saveImg");
  ASSERT_EQ(dialogs.fileBrowsers.size(), 1u);
  EXPECT_EQ(dialogs.fileBrowsers[0].title, "Postscript dump");
  EXPECT_TRUE(QFile::exists(QString::fromStdString(eps)));
  dialogs.answerFile(dir.filePath("missing/dir/x.ps").toStdString());
  panel.runCallback("saveImg");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].message, "I cannot create the file");
#ifdef PYXTAR_GHOSTSCRIPT
  const QString png = testing::picturePath("morsob", dir.path(), "morris_eps.png");
  QProcess gs;
  gs.start(PYXTAR_GHOSTSCRIPT, {"-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=png16m", "-r72",
                                "-o", png, QString::fromStdString(eps)});
  ASSERT_TRUE(gs.waitForFinished(30000));
  EXPECT_EQ(gs.exitCode(), 0);
  EXPECT_FALSE(QImage(png).isNull());
#endif
  panel.hide();
}

// A linear study of eight factors: Y = x1 + 2 x2 + 3 x3 and Z = 1.02 x1 + x2 + 0.5 x3 leave x4 .. x8
// at (0, 0) for both outputs, Z's x2 on Y's x1 and Z's x1 next to them.
std::unique_ptr<Configuration> linearMorrisStudy() {
  auto study = testing::morrisSampleStudy(8, 4);
  Configuration& s = *study;
  testing::installFixtureResults(
      s, {"Y", "Z"}, TimeMode::None, [](int) { return std::vector<double>{0.0}; },
      [&s](int run, double) {
        auto x = [&](const char* name) { return testing::factorValue(s, run, name); };
        return std::vector<double>{x("x1") + 2.0 * x("x2") + 3.0 * x("x3"), 1.02 * x("x1") + x("x2") + 0.5 * x("x3")};
      });
  study->getSpop().addSelected("Y");
  study->getSpop().addSelected("Z");
  return study;
}

// The labels of the real chart, on screen at two sizes and on paper: factors at one place share
// one label, and no label covers another label or a marker, nor leaves the axes.
TEST(SaMorrisLabels, PointsAtOnePlaceShareALabelAndNoLabelCoversAnother) {
  testing::testApplication();
  installSpopWindows();
  ScriptedDialogs dialogs;
  std::unique_ptr<Configuration> study = linearMorrisStudy();
  SaController sa(*study, nullptr, 0);
  ASSERT_EQ(sa.isComputed(), 1);
  auto* panel = dynamic_cast<SaMorrisPanel*>(sa.panel.get());
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->scatterCharts.size(), 2u);
  for (int f = 3; f < 8; ++f) {
    EXPECT_NEAR(sa.getMu(0)[static_cast<std::size_t>(f)], 0.0, 1e-12);
    EXPECT_NEAR(sa.getSigma(1)[static_cast<std::size_t>(f)], 0.0, 1e-12);
  }
  auto check = [&](const PointLabels& labels, const QFontMetricsF& metrics, const std::string& where) {
    SCOPED_TRACE(where);
    const std::vector<PointLabels::Placed> placed = labels.placed(metrics);
    const std::vector<QRectF> markers = labels.markerBoxes();
    EXPECT_EQ(markers.size(), 16u);
    bool shared = false;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      const PointLabels::Placed& label = placed[i];
      ASSERT_FALSE(label.text.empty()) << label.full;
      if (label.full == "x4, x5, x6, x7, x8") {
        shared = true;
        EXPECT_EQ(label.text, label.full);
      }
      EXPECT_TRUE(labels.bounds.contains(label.box)) << label.text;
      for (std::size_t k = i + 1; k < placed.size(); ++k)
        EXPECT_FALSE(label.box.intersects(placed[k].box)) << label.text << " / " << placed[k].text;
      for (const QRectF& marker : markers) EXPECT_FALSE(label.box.intersects(marker)) << label.text;
    }
    EXPECT_TRUE(shared);
    // One label per place: x4 .. x8 (both outputs), then x1 .. x3 of Y and of Z, Z's x2 on Y's x1.
    EXPECT_EQ(std::count_if(placed.begin(), placed.end(), [](const auto& l) { return l.full == "x1, x2"; }), 1);
    EXPECT_EQ(placed.size(), 1u + 3u + 2u);
  };
  panel->show();
  for (const QSize size : {QSize(550, 410), QSize(800, 600)}) {
    panel->resize(size);
    QApplication::processEvents();
    ASSERT_NE(panel->pointLabels(), nullptr);
    check(*panel->pointLabels(), QFontMetricsF(panel->pointLabels()->font),
          "screen " + std::to_string(size.width()));
    testing::saveGrab(*panel, "labels", QString("morris_%1").arg(size.width()));
  }
  GraphicSet copy;
  panel->addPrintableCopy(copy);
  const PointLabels* printed = nullptr;
  for (std::size_t i = 0; i < copy.size(); ++i)
    if (auto* labels = dynamic_cast<const PointLabels*>(copy.at(i))) printed = labels;
  ASSERT_NE(printed, nullptr);
  EpsDevice printer;
  check(*printed, QFontMetricsF(printed->font, &printer), "paper");
  // The page itself, through the window's button (kept among the pictures when they are asked for).
  QTemporaryDir dir;
  const QString eps = testing::picturePath("labels", dir.path(), "morris_crowded.ps");
  dialogs.answerFile(eps.toStdString());
  panel->runCallback("saveImg");
  EXPECT_TRUE(QFile::exists(eps));
  panel->hide();
}

// "sa" of the post-processor main window opens this window on a Morris study.
TEST(SaMorrisReach, PostProcessorOpensTheMorrisWindow) {
  testing::testApplication();
  installSpopWindows();
  ScriptedDialogs dialogs;
  auto study = testing::morrisStudy();
  study->getSpop().addSelected("Y");
  SpopController controller(*study, nullptr, 0);
  std::string opened;
  ScopedModalHook hook([&](QWidget* window) {
    if (auto* panel = dynamic_cast<Panel*>(window)) opened = panel->panelClass();
    window->hide();
  });
  controller.panel().runCallback("sa");
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(opened, "PSaMorris");
}

}  // namespace
}  // namespace pyxtar
