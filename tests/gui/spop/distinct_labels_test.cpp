// Names that differ only in part (the LevelE demo's Np237 at four times) read apart wherever the
// result windows shorten them: the sensitivity graph's axis on screen and on paper, the printed
// legend, the uncertainty legend. The standard window's "Save image..." prints the same page,
// legend included, from either tab.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <cctype>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "gui/framework/dialogs.h"
#include "gui/framework/eps_device.h"
#include "gui/framework/gadgets.h"
#include "gui/framework/panel.h"
#include "gui/spop/sa_controller.h"
#include "gui/spop/sa_random_panel.h"
#include "gui/spop/spop_windows.h"
#include "gui/spop/ua_controllers.h"
#include "gui/spop/ua_graphics_panel.h"
#include "study/demo_install.h"
#include "study/main_controller.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/spop/ua_fixture.h"
#include "tests/gui/spop/demo_study_fixture.h"
#include "tests/study/scripted_study_ui.h"
#include "tests/study/study_fixture.h"

namespace pyxtar {
namespace {

const std::vector<std::string> kTimes{"Np237[1000]", "Np237[2501000]", "Np237[5001000]", "Np237[7501000]"};

// The texts of different names all differ.
void expectApart(const std::vector<std::string>& names, const std::vector<std::string>& shown, const std::string& where) {
  ASSERT_EQ(names.size(), shown.size()) << where;
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t k = i + 1; k < names.size(); ++k)
      if (names[i] != names[k]) {
        EXPECT_NE(shown[i], shown[k]) << where << ": " << names[i] << " / " << names[k];
      }
}

class DistinctLabelsTest : public testing::DemoStudyTest {};

// LevelE with Np237 at four times: the standard window's axis and printed legend tell them apart
// on screen and in the printer's metrics; the dump from the Sheet tab is the Graph tab's.
TEST_F(DistinctLabelsTest, LevelETimesReadApartInTheSensitivityWindowAndBothTabsPrintTheLegend) {
  installSpopWindows();
  ASSERT_EQ(controller_->loadAnalysisFile(demoFilePath(main_, "LevelE")), 1);
  controller_->setDemoMode(1);
  Configuration& study = controller_->getConfiguration();
  for (const std::string& name : kTimes) study.getSpop().addSelected(name);
  bool opened = false;
  std::string graphDump, sheetDump;
  ScopedModalHook hook([&](QWidget* window) {
    auto* panel = dynamic_cast<SaRandomPanel*>(window);
    if (panel == nullptr) return;
    opened = true;
    QApplication::processEvents();
    testing::saveGrab(*panel, "labels", "levelE_standard");
    const Scale& axis = *panel->graph().xScale();
    EpsDevice printer;
    for (const bool paper : {false, true}) {
      const std::vector<Scale::PlacedLabel> placed =
          paper ? axis.placedLabels(QFontMetricsF(axis.font, &printer)) : axis.placedLabels();
      std::vector<std::string> names, shown;
      for (const Scale::PlacedLabel& label : placed) {
        if (label.full.empty()) continue;
        names.push_back(label.full);
        shown.push_back(label.text);
        EXPECT_FALSE(label.text.empty()) << label.full;
      }
      EXPECT_EQ(names, kTimes);
      expectApart(names, shown, paper ? "axis on paper" : "axis on screen");
    }
    // The printed legend's rows, shortened in the printer's metrics.
    GraphicSet copy;
    panel->graph().addPrintableCopy(copy);
    std::vector<std::string> rows, printed;
    for (std::size_t i = 0; i < copy.size(); ++i)
      if (auto* text = dynamic_cast<TextGraphic*>(copy.at(i))) {
        rows.push_back(text->text);
        printed.push_back(text->shownText(QFontMetricsF(text->font, &printer)));
      }
    EXPECT_FALSE(rows.empty());
    expectApart(rows, printed, "printed legend");

    // "Save image..." from the Graph tab, then from the Sheet tab: the same page.
    auto* tabs = panel->gadget<QTabWidget>("NoIndexes");
    auto* save = panel->gadget<QPushButton>("BSaveImg");
    ASSERT_NE(tabs, nullptr);
    ASSERT_NE(save, nullptr);
    // Kept among the pictures when they are asked for.
    const QString scratch = QString::fromStdString(file(""));
    const std::string graphPath = testing::picturePath("labels", scratch, "levelE_graph.ps").toStdString();
    const std::string sheetPath = testing::picturePath("labels", scratch, "levelE_sheet.ps").toStdString();
    dialogs_.answerFile(graphPath);
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    QApplication::processEvents();
    EXPECT_EQ(tabs->currentIndex(), 1);
    dialogs_.answerFile(sheetPath);
    QTest::mouseClick(save, Qt::LeftButton);
    graphDump = testing::readFile(graphPath);
    sheetDump = testing::readFile(sheetPath);
    panel->hide();
  });
  openSensitivityWindows(study, nullptr, 1);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(dialogs_.boxes.empty()) << (dialogs_.boxes.empty() ? "" : dialogs_.boxes[0].message);
  ASSERT_FALSE(graphDump.empty());
  // The same drawing operators in the same order (glyph outlines may differ in their last digits).
  auto operators = [](std::string dump) {
    std::erase_if(dump, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-'; });
    return dump;
  };
  EXPECT_TRUE(operators(sheetDump) == operators(graphDump))
      << "the Sheet tab printed " << sheetDump.size() << " bytes, the Graph tab " << graphDump.size();
}

// The uncertainty graphs of the four times: the legend's entries read apart on screen and on
// paper, and a shortened entry shows its whole name as the tooltip.
TEST_F(DistinctLabelsTest, UncertaintyLegendTellsTheTimesApart) {
  std::vector<std::vector<double>> columns;
  for (int k = 0; k < 4; ++k) columns.push_back(testing::evenValues(k, 0.5, 41));
  UaResults results = testing::uaResultsOf(kTimes, columns);
  UaController controller(results, nullptr, 0);
  controller.model().showOutputs({0, 1, 2, 3});
  GraphicsPanel& panel = *controller.panel();
  panel.redraw();
  panel.show();
  QApplication::processEvents();
  testing::saveGrab(panel, "labels", "levelE_uncertainty");
  const Legend& legend = *panel.legend();
  EpsDevice printer;
  expectApart(kTimes, legend.shownLabels(), "legend on screen");
  expectApart(kTimes, legend.shownLabels(QFontMetricsF(legend.font, &printer)), "legend on paper");
  const std::vector<std::string> shown = legend.shownLabels();
  for (int i = 0; i < 4; ++i) {
    const std::string& name = kTimes[static_cast<std::size_t>(i)];
    EXPECT_EQ(panel.chartArea()->graphics().toolTipAt(legend.entryBox(i).center()),
              shown[static_cast<std::size_t>(i)] == name ? "" : name);
  }
  panel.hide();
}

}  // namespace
}  // namespace pyxtar
