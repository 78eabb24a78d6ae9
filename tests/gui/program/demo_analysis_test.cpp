// The demos from the main window's menu, analysed: each demo's design opens its own sensitivity
// window from "sa" (Sobol', standard, FAST), whose "visualize" opens the component dialog, and
// "ua" the uncertainty graphs, time series included.

#include "gui/framework/message_output.h"
#include "tests/gui/program/program_support.h"

#include <QAction>

namespace pyxtar {
namespace {

using namespace program_testing;

class DemoAnalysisTest : public ProgramTest {};

TEST_F(DemoAnalysisTest, EachDemoOpensTheResultWindowsOfItsDesign) {
  struct Case {
    const char* menuEntry;
    const char* modelHelp;  // the window the demo opens on entry (none for LevelE)
    const char* sensitivityWindow;
    bool timeSeries;
  };
  const Case cases[] = {
      {"ATremont", "Help - Tremont", "PSaSobol", false},
      {"ALinear", "Help - Linear", "PSaRandom", false},
      {"ASobol1", "Help - Quillon1", "PSaFastTO", false},
      {"ALevelE", nullptr, "PSaRandom", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menuEntry);
    restart();
    if (c.modelHelp != nullptr) script.on(c.modelHelp, [](Panel& help) { help.hide(); });
    auto* entry = panel->findChild<QAction*>(c.menuEntry);
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    ASSERT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].message;
    ASSERT_TRUE(panel->isSensitive("BAnalyse"));
    EXPECT_EQ(configuration().getModel().getTimeMode() != TimeMode::None, c.timeSeries);

    MessageCapture messages;
    bool sensitivityShown = false, uncertaintyShown = false;
    const bool opened = analyse([&](Panel& spop) {
      addOutput(spop, 0);
      ASSERT_EQ(configuration().getSpop().getSelectionCount(), 1);
      script.on(c.sensitivityWindow, [&](Panel& sa) {
        sensitivityShown = true;
        // "visualize": the dialog that chooses what the window shows, confirmed as it opens.
        bool chosen = false;
        script.on("PSaRandomSelect", [&](Panel& choice) {
          chosen = true;
          choice.runCallback("ok");
        });
        sa.runCallback("visualize");
        EXPECT_TRUE(chosen) << "no component dialog from " << c.sensitivityWindow;
        if (!chosen) script.clear();
        sa.runCallback("dismiss");
      });
      press(spop, "BSa");
      if (!sensitivityShown) script.clear();
      script.on("PGraphics", [&](Panel& ua) {
        uncertaintyShown = true;
        ua.runCallback("dismiss");
      });
      press(spop, "BUa");
    });
    ASSERT_TRUE(opened) << "Analyse opens no post-processor main window";
    EXPECT_TRUE(uncertaintyShown);
    EXPECT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
    EXPECT_TRUE(sensitivityShown) << c.sensitivityWindow << " did not open: "
                                  << ::testing::PrintToString(messages.lines());
    for (const BoxRequest& box : dialogs.boxes) EXPECT_NE(box.kind, BoxKind::Error) << box.message;
    dialogs.boxes.clear();
  }
}

}  // namespace
}  // namespace pyxtar
