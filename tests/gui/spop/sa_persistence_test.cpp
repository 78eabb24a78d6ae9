// The sensitivity analysis as the post-processor's "sa" runs it: the window of the study's method,
// no second computation without changes, and the level and result kept by the project file and
// the post-processor section.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTemporaryDir>

#include <sstream>

#include "analysis/standard_result.h"
#include "gui/framework/dialogs.h"
#include "gui/spop/sa_controller.h"
#include "gui/spop/sa_random_panel.h"
#include "gui/spop/spop_windows.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/spop/spop_fixture.h"

namespace pyxtar {
namespace {

using testing::makeSaStudy;
using testing::SaDesign;

TEST(SaPersistence, SensitivitySlotOpensTheMethodsWindowAndKeepsTheResult) {
  pyxtar::testing::testApplication();
  ScriptedDialogs dialogs;
  installSpopWindows();
  ASSERT_TRUE(spopWindows().sensitivity);
  auto study = makeSaStudy(SaDesign::Standard, {"y1", "y2"});

  // First "sa": computes, opens the standard window; the user picks the level 0.99.
  std::vector<std::string> windows;
  {
    ScopedModalHook hook([&](QWidget* window) {
      windows.push_back(window->objectName().toStdString());
      if (auto* panel = dynamic_cast<SaRandomPanel*>(window)) {
        auto* levels = panel->gadget<QComboBox>("OAlpha");
        levels->setCurrentIndex(4);
        panel->runCallback("alphaChanged", levels);
        panel->runCallback("dismiss");
      }
    });
    openSensitivityWindows(*study, nullptr, 0);
  }
  EXPECT_EQ(windows, (std::vector<std::string>{"StdSA"}));
  auto* result = dynamic_cast<StandardResult*>(study->getSpop().getResult());
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->isComputed(), 1);
  EXPECT_EQ(result->getAlpha(), 0.99);
  EXPECT_EQ(study->getSpop().isModified(), 0);

  // Second "sa" without changes: the stored result is shown as it is (the marked value stays).
  testing::ChosenStandardResult marked(*result);
  marked.set(0, 0, 0, 0, 0.123);
  study->getSpop().setResult(&marked);
  study->getSpop().setModified(0);
  double shown = 0;
  {
    ScopedModalHook hook([&](QWidget* window) {
      if (auto* panel = dynamic_cast<SaRandomPanel*>(window)) {
        shown = std::stod(panel->gadget<Matrix>("ShIndexes")->cellText(1, 1));
        EXPECT_EQ(panel->gadget<QComboBox>("OAlpha")->currentIndex(), 4);
        panel->runCallback("dismiss");
      }
    });
    openSensitivityWindows(*study, nullptr, 0);
  }
  EXPECT_DOUBLE_EQ(shown, 0.123);

  // The project file and the section keep level and result.
  QTemporaryDir dir;
  const std::string path = dir.filePath("study.psc").toStdString();
  ASSERT_EQ(study->save(path), 1) << study->getErrorText();
  Configuration loaded;
  ASSERT_EQ(loaded.load(path), 1) << loaded.getErrorText();
  auto* kept = dynamic_cast<const StandardResult*>(loaded.getSpop().getResult());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->isComputed(), 1);
  EXPECT_EQ(kept->getAlpha(), 0.99);
  std::vector<double> values(5);
  ASSERT_EQ(kept->getPear(0, values.data()), 1);
  EXPECT_DOUBLE_EQ(values[0], 0.123);

  std::stringstream section;
  SpopConfiguration::write(section, study->getSpop());
  SpopConfiguration read;
  SpopConfiguration::read(section, read);
  ASSERT_FALSE(section.fail());
  auto* readResult = dynamic_cast<const StandardResult*>(read.getResult());
  ASSERT_NE(readResult, nullptr);
  EXPECT_EQ(readResult->getAlpha(), 0.99);
  EXPECT_EQ(readResult->isComputed(), 1);
}

}  // namespace
}  // namespace pyxtar
