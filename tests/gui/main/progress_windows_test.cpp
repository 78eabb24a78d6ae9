// The progress windows: the percentage shown, the animation, stop and the ignored close box.

#include "gui/main/progress_windows.h"
#include "tests/gui/framework/gui_test_support.h"

#include "gui/framework/gadgets.h"
#include "gui/main/gui_study_ui.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pyxtar {
namespace {

// Fixture shared by the tests. SetUp makes sure the test application exists before any widget is
// built, and args() gives PanelArgs with the panel name, the title "Sample generation", no
// rectangle and a null fourth argument.
class ProgressWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::testApplication(); }
  PanelArgs args(const char* name = "generation") {
    return PanelArgs{name, "Sample generation", std::nullopt, nullptr};
  }
};

// Each case builds a fresh panel and sets 42 first, so an ignored call is visible as an unchanged
// 42%. Example: 57.9 shows "57%" (cut down, not rounded to 58) while the gauge keeps 57.9; -0.001,
// 100.5 and NaN are all rejected.
TEST_F(ProgressWindowsTest, SetPercentageShowsTruncatedPercentAndIgnoresValuesOutside0To100) {
  struct Case {
    float value;
    const char* label;  // nullptr: nothing changes
    double gauge;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {{-1.0f, nullptr, 0},        {0.0f, "0%", 0.0},    {57.9f, "57%", 57.9},
                        {99.99f, "99%", 99.99},     {100.0f, "100%", 100.0}, {100.5f, nullptr, 0},
                        {nan, nullptr, 0},          {-0.001f, nullptr, 0}};
  for (const Case& c : cases) {
    GeneratePanel panel(args());
    panel.setPercentage(42.0f);  // a value that an ignored call must leave alone
    panel.setPercentage(c.value);
    std::string label = panel.label("MlPercentage");
    // A null label marks a rejected value: both the text and the gauge must still be at 42.
    if (c.label == nullptr) {
      EXPECT_EQ(label, "42%") << c.value;
      EXPECT_DOUBLE_EQ(panel.gaugeValue(), 42.0) << c.value;
    } else {
      EXPECT_EQ(label, c.label) << c.value;
      EXPECT_NEAR(panel.gaugeValue(), c.gauge, 1e-9) << c.value;
    }
  }
}

// A new generation panel is running (1), its gauge is at 0, it takes the 376 x 156 design size at
// the origin, it has just the "stop" callback, and it counts as an active progress window.
TEST_F(ProgressWindowsTest, GenerateWindowStartsRunningAtZeroWithItsDesignSize) {
  GeneratePanel panel(args());
  EXPECT_EQ(panel.running, 1);
  EXPECT_EQ(panel.gaugeValue(), 0.0);
  EXPECT_EQ(panel.geometry(), QRect(0, 0, 376, 156));
  EXPECT_EQ(panel.callbackNames(), std::vector<std::string>{"stop"});
  EXPECT_TRUE(progressWindowActive());
}

// Searches the visible top-level widgets for one with this object name. It returns null when there
// is no such window or when the window is not a Panel.
Panel* shownWindow(const char* name) {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && window->objectName() == name) return dynamic_cast<Panel*>(window);
  return nullptr;
}

// Five long folder levels make each path too wide for its label. The test checks that every window
// frame fits the screen area and that the label keeps the full text. It also checks that the label
// draws a shortened form ending in the file name and that its tooltip carries the full path.
TEST_F(ProgressWindowsTest, LongPathsKeepTheWindowOnTheScreenAndTheirFileNamesInView) {
  std::string folder = "/home/analyst/projects";
  for (int level = 0; level < 5; ++level)
    folder += "/monte_carlo_study_number_" + std::to_string(level) + "_with_a_long_folder_name";
  const std::string program = folder + "/level_e_groundwater_model.exe";
  const std::string samples = folder + "/samples_of_the_study.sam";
  GuiStudyUi ui(nullptr);
  struct Label {
    const char* window;
    const char* gadget;
    std::string text;
    const char* end;  // what the label shows at its end
  };
  auto external = ui.openExternalRunWindow("external model execution", "External model execution", program, samples);
  auto generation = ui.openProgressWindow("generation", "Sample generation");
  generation->setFileLabel("Output file: " + samples);
  // Lets pending show and layout events run before any geometry is measured.
  QApplication::processEvents();
  const Label labels[] = {
      {"external model execution", "MlModelName", program, "/level_e_groundwater_model.exe"},
      {"external model execution", "MlFileName", samples, "/samples_of_the_study.sam"},
      {"generation", "MlFileName", "Output file: " + samples, "/samples_of_the_study.sam"},
  };
  for (const Label& l : labels) {
    SCOPED_TRACE(std::string(l.window) + " " + l.gadget);
    Panel* window = shownWindow(l.window);
    ASSERT_NE(window, nullptr);
    const QRect area = screenArea(window);
    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << window->frameGeometry().width() << " x " << window->frameGeometry().height() << " on "
        << area.width() << " x " << area.height();
    auto* label = window->gadget<QLabel>(l.gadget);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), l.text);
    auto* path = qobject_cast<PathLabel*>(label);
    EXPECT_NE(path, nullptr) << "the label shows a path";
    // EXPECT_NE does not stop the test, so this falls back to the plain text when the cast fails
    // and the later checks still run.
    const QString shown = path != nullptr ? path->shownText() : label->text();
    EXPECT_TRUE(shown.endsWith(l.end)) << shown.toStdString();
    // U+2026 is the horizontal ellipsis, which shows that part of the path was cut.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    EXPECT_EQ(testing::restingTooltip(label).toStdString(), l.text);
  }
}

// close() must leave a shown panel visible and running. BStop stops only its own panel, while
// stopProgressWindows stops every panel that is still running.
TEST_F(ProgressWindowsTest, StopHidesAndClearsRunningTheCloseBoxDoesNothing) {
  GeneratePanel generate(args());
  ExternalModelPanel external(args("external model execution"));
  for (Panel* panel : {static_cast<Panel*>(&generate), static_cast<Panel*>(&external)}) {
    panel->show();
    panel->close();  // the close box is ignored
    EXPECT_TRUE(panel->isVisible());
  }
  EXPECT_EQ(generate.running, 1);
  EXPECT_EQ(external.running, 1);
  generate.gadget<QPushButton>("BStop")->click();
  EXPECT_EQ(generate.running, 0);
  EXPECT_FALSE(generate.isVisible());
  EXPECT_EQ(external.running, 1);
  stopProgressWindows();  // the program asked to end: every job is stopped
  EXPECT_EQ(external.running, 0);
  EXPECT_FALSE(external.isVisible());
}

// The given rectangle 100,100,10,10 is not used: the panel takes its 430 x 220 design size at the
// origin. Icon i shows frame (call + i - 1) mod 14. Example: call 14 puts icon 1 at 14 mod 14 = 0.
TEST_F(ProgressWindowsTest, AnimationRepeatsEvery14StepsAndMovesEveryIcon) {
  ExternalModelPanel panel(PanelArgs{"external model execution", "External model execution",
                                     QRect(100, 100, 10, 10), nullptr});
  EXPECT_EQ(panel.geometry(), QRect(0, 0, 430, 220));
  EXPECT_EQ(panel.frame, 0);
  std::vector<std::vector<int>> shown;
  std::vector<QImage> icon1Pictures;
  // Fifteen calls, one more than the period, so the last record can be compared with the first.
  for (int call = 1; call <= 15; ++call) {
    panel.animateTask();
    std::vector<int> frames;
    for (int icon = 1; icon <= 7; ++icon) frames.push_back(panel.iconFrame(icon));
    shown.push_back(frames);
    icon1Pictures.push_back(panel.gadget<QLabel>("icon1")->pixmap().toImage());
  }
  EXPECT_EQ(shown[0], (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(shown[13][0], 0);  // frame 13 wraps to 0
  EXPECT_EQ(shown[14], shown[0]);  // period 14
  // Between any two calls in a row, every one of the 7 icons must change its frame.
  for (std::size_t call = 1; call < shown.size(); ++call)
    for (int icon = 0; icon < 7; ++icon) EXPECT_NE(shown[call][icon], shown[call - 1][icon]);
  // The 14 frames are real pictures and all differ, so every step shows a change.
  for (std::size_t a = 0; a < 14; ++a) {
    // Each picture is 36 x 36, and all 14 pictures in one period differ from one another.
    EXPECT_EQ(icon1Pictures[a].size(), QSize(36, 36));
    for (std::size_t b = a + 1; b < 14; ++b) EXPECT_NE(icon1Pictures[a], icon1Pictures[b]);
  }
  EXPECT_EQ(icon1Pictures[14], icon1Pictures[0]);
}

}  // namespace
}  // namespace pyxtar
