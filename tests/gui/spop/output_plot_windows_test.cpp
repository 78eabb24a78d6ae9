// The output plot windows on the post-processor's controllers: from the output plots window of a
// scalar study to its cobweb plot and scattergram, with the controllers' ranges and labels.

#include "gui/framework/dialogs.h"
#include "gui/plots/cobwebs.h"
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

}  // namespace
}  // namespace pyxtar
