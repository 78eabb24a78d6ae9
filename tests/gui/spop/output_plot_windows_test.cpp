// The output plot windows on the post-processor's controllers: from the output plots window of a
// scalar study to its cobweb plot and scattergram, with the controllers' ranges and labels.

#include "gui/framework/dialogs.h"
#include "gui/plots/cobwebs.h"
#include "gui/plots/run_tables.h"
#include "gui/plots/scatter.h"
#include "gui/plots/visual_sa.h"
#include "gui/spop/output_plot_windows.h"
#include "gui/spop/output_plots.h"
#include "gui/spop/spop_windows.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/spop/spop_fixture.h"

#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pyxtar {
namespace {

TEST(OutputPlotWindows, ThePlotsWindowOpensBothPlotsOverTheControllers) {
  testing::testApplication();
  resetQuickRandomForTesting();
  ScriptedDialogs dialogs;
  auto study = testing::scalarStudy();
  study->getSpop().addSelected("Y1");
  study->getSpop().addSelected("Y2");
  SampleValues outputs = testing::outputsOf(*study);
  SpopWindows saved = spopWindows();
  installOutputPlotWindows();

  std::vector<std::string> titles;
  ScopedModalHook hook([&](QWidget* window) {
    titles.push_back(window->windowTitle().toStdString());
    if (auto* plots = dynamic_cast<VisualSAPanel*>(window)) {
      auto* factors = plots->gadget<QListWidget>("SlAvailFac");
      auto* outputList = plots->gadget<QListWidget>("SlAvailVar");
      EXPECT_EQ(factors->count(), 3);  // x1, x2, r: not the constant
      factors->item(0)->setSelected(true);
      plots->runCallback("right");
      outputList->item(1)->setSelected(true);
      plots->runCallback("right");
      plots->gadget<QPushButton>("BCobwebs")->click();
      plots->gadget<QPushButton>("BScatter")->click();
      plots->runCallback("dismiss");
    } else if (auto* cobwebs = dynamic_cast<VisualSACobwebsPanel*>(window)) {
      EXPECT_EQ(cobwebs->lineCount(), testing::kFixtureRuns);
      EXPECT_EQ(cobwebs->labelScale().labels, (std::vector<std::string>{"x1", "Y2"}));
      cobwebs->runCallback("close");
    } else if (auto* scatter = dynamic_cast<VisualSAScatterPanel*>(window)) {
      EXPECT_EQ(scatter->label("MlFirstVar"), "x1");
      EXPECT_EQ(scatter->label("MlSecondVar"), "Y2");
      EXPECT_EQ(scatter->points().data.size(), static_cast<size_t>(testing::kFixtureRuns));
      EXPECT_EQ(scatter->xScale().labels.size(), 6u);
      scatter->runCallback("close");
    }
  });
  OutputPlotsController plots(*study, outputs);
  plots.run(nullptr);
  EXPECT_EQ(titles, (std::vector<std::string>{"Plots", "Cobwebs plot", "Scattergram"}));
  spopWindows() = saved;
}

// An output named like a factor ("x2", which an external model may give): picked from the output
// list it plots its own values, picked from the factor list the factor's; both on one plot.
TEST(OutputPlotWindows, AnOutputNamedLikeAFactorPlotsItsOwnValues) {
  testing::testApplication();
  ScriptedDialogs dialogs;
  auto study = testing::scalarStudy();
  study->getSpop().addSelected("Y1");
  study->getSpop().addSelected("x2");
  SampleValues outputs(2);
  for (int run = 0; run < testing::kFixtureRuns; ++run)
    outputs.appendLine(std::vector<double>{1.0 + run, -100.0 - run});
  SpopWindows saved = spopWindows();
  installOutputPlotWindows();

  // The item of that text in a list, selected as a click selects it.
  auto pick = [](QListWidget* list, const char* text) {
    const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << text;
    list->setCurrentItem(items[0]);
  };
  // Per axis (cobwebs: axis 0 and 1; scattergram: x and y) the smallest and largest plotted value.
  std::vector<std::pair<double, double>> cobwebAxes, scatterAxes;
  std::vector<std::string> cobwebLabels;
  ScopedModalHook hook([&](QWidget* window) {
    if (auto* plots = dynamic_cast<VisualSAPanel*>(window)) {
      pick(plots->gadget<QListWidget>("SlAvailVar"), "x2");
      plots->gadget<QPushButton>("BRight")->click();
      pick(plots->gadget<QListWidget>("SlAvailFac"), "x2");
      plots->gadget<QPushButton>("BRight")->click();
      EXPECT_EQ(entries(*plots->gadget<QListWidget>("SlSelected")), (std::vector<std::string>{"V - x2", "F - x2"}));
      plots->gadget<QPushButton>("BCobwebs")->click();
      plots->gadget<QPushButton>("BScatter")->click();
      plots->runCallback("dismiss");
    } else if (auto* cobwebs = dynamic_cast<VisualSACobwebsPanel*>(window)) {
      cobwebLabels = cobwebs->labelScale().labels;
      for (int k = 0; k < 2; ++k) {
        double low = 1e300, high = -1e300;
        for (int j = 0; j < cobwebs->lineCount(); ++j) {
          const double v = cobwebs->valueOf(k, static_cast<int>(cobwebs->line(j).points[k].y()));
          low = std::min(low, v);
          high = std::max(high, v);
        }
        cobwebAxes.emplace_back(low, high);
      }
      cobwebs->runCallback("close");
    } else if (auto* scatter = dynamic_cast<VisualSAScatterPanel*>(window)) {
      double xLow = 1e300, xHigh = -1e300, yLow = 1e300, yHigh = -1e300;
      for (const QPointF& p : scatter->points().data) {
        xLow = std::min(xLow, p.x());
        xHigh = std::max(xHigh, p.x());
        yLow = std::min(yLow, p.y());
        yHigh = std::max(yHigh, p.y());
      }
      scatterAxes = {{xLow, xHigh}, {yLow, yHigh}};
      scatter->runCallback("close");
    }
  });
  OutputPlotsController plots(*study, outputs);
  plots.run(nullptr);
  EXPECT_EQ(cobwebLabels, (std::vector<std::string>{"x2", "x2"}));
  // The output runs from -100 to -149, the factor lies in [0, 1] (a pixel is about 0.6 of the
  // output's axis and 0.01 of the factor's).
  ASSERT_EQ(cobwebAxes.size(), 2u);
  EXPECT_NEAR(cobwebAxes[0].first, -149.0, 1.0);
  EXPECT_NEAR(cobwebAxes[0].second, -100.0, 1.0);
  EXPECT_GT(cobwebAxes[1].first, -0.05);
  EXPECT_LT(cobwebAxes[1].second, 1.05);
  ASSERT_EQ(scatterAxes.size(), 2u);
  EXPECT_EQ(scatterAxes[0], (std::pair<double, double>{-149.0, -100.0}));
  EXPECT_GE(scatterAxes[1].first, 0.0);
  EXPECT_LE(scatterAxes[1].second, 1.0);
  EXPECT_TRUE(dialogs.boxes.empty());
  spopWindows() = saved;
}

// An output that is not a finite number in a run (a derived output such as log of 0) is never
// drawn as a number: the cobwebs and the scattergram of it say so, name it and the run, and open
// no window; the scattergram of finite columns still opens.
TEST(OutputPlotWindows, AnOutputThatIsNotAFiniteNumberIsNotPlotted) {
  testing::testApplication();
  ScriptedDialogs dialogs;
  auto study = testing::scalarStudy();
  study->getSpop().addSelected("Y1");
  study->getSpop().addSelected("log(Y2 - 2)");
  SampleValues outputs(2);
  for (int run = 0; run < testing::kFixtureRuns; ++run) {
    const double bad = run % 2 == 0 ? -std::numeric_limits<double>::infinity() : std::nan("");
    outputs.appendLine(std::vector<double>{1.0 + run, run == 6 ? bad : 0.5 * run});
  }
  SpopWindows saved = spopWindows();
  installOutputPlotWindows();
  std::vector<std::string> titles;
  ScopedModalHook hook([&](QWidget* window) {
    titles.push_back(window->windowTitle().toStdString());
    window->hide();
  });
  OutputPlotsController plots(*study, outputs);
  plots.showCobwebs({"x1", "log(Y2 - 2)"}, nullptr);
  plots.showScatter("x1", "log(Y2 - 2)", nullptr);
  plots.showScatter("log(Y2 - 2)", "Y1", nullptr);
  EXPECT_TRUE(titles.empty());
  ASSERT_EQ(dialogs.boxes.size(), 3u);
  for (const BoxRequest& box : dialogs.boxes) {
    EXPECT_EQ(box.kind, BoxKind::Error);
    EXPECT_EQ(box.message, "  log(Y2 - 2) is not a finite number in run 7:\n no plot can show it");
  }
  plots.showScatter("x1", "Y1", nullptr);
  EXPECT_EQ(titles, (std::vector<std::string>{"Scattergram"}));
  spopWindows() = saved;
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// The output scattergram, from the plots window's own buttons: outputs in [1000, 1000.5] and in
// [290, 300] take 1 / 1.21 of their axes, as values near 0 do.
TEST(OutputPlotWindows, OutputsFarFromZeroFillTheScattergram) {
  testing::testApplication();
  resetQuickRandomForTesting();
  ScriptedDialogs dialogs;
  auto study = testing::scalarStudy();
  study->getSpop().addSelected("Y1");
  study->getSpop().addSelected("Y2");
  SampleValues outputs(2);
  for (int run = 0; run < testing::kFixtureRuns; ++run)
    outputs.appendLine(std::vector<double>{1000.0 + 0.5 * run / (testing::kFixtureRuns - 1),
                                           300.0 - 10.0 * run / (testing::kFixtureRuns - 1)});
  SpopWindows saved = spopWindows();
  installOutputPlotWindows();
  double xShare = 0, yShare = 0;
  ScopedModalHook hook([&](QWidget* window) {
    if (auto* plots = dynamic_cast<VisualSAPanel*>(window)) {
      auto* list = plots->gadget<QListWidget>("SlAvailVar");
      list->setCurrentItem(list->findItems("Y1", Qt::MatchExactly).at(0));
      plots->gadget<QPushButton>("BRight")->click();
      list->setCurrentItem(list->findItems("Y2", Qt::MatchExactly).at(0));
      plots->gadget<QPushButton>("BRight")->click();
      plots->gadget<QPushButton>("BScatter")->click();
      plots->runCallback("dismiss");
    } else if (auto* scatter = dynamic_cast<VisualSAScatterPanel*>(window)) {
      const QRect b = scatter->backgroundBox();
      double xLow = 1e9, xHigh = -1e9, yLow = 1e9, yHigh = -1e9;
      for (QPointF p : scatter->points().pixels()) {
        xLow = std::min(xLow, p.x());
        xHigh = std::max(xHigh, p.x());
        yLow = std::min(yLow, p.y());
        yHigh = std::max(yHigh, p.y());
      }
      xShare = (xHigh - xLow) / (b.width() - 10);
      yShare = (yHigh - yLow) / (b.height() - 10);
      scatter->runCallback("close");
    }
  });
  OutputPlotsController plots(*study, outputs);
  plots.run(nullptr);
  EXPECT_NEAR(xShare, 1 / 1.21, 0.01);
  EXPECT_NEAR(yShare, 1 / 1.21, 0.01);
  spopWindows() = saved;
}

}  // namespace
}  // namespace pyxtar
