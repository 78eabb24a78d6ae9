// The post-processor's plug-in points and the shared in-memory studies.
#include "gui/spop/spop_windows.h"

#include "gui/framework/dialogs.h"
#include "gui/framework/message_output.h"
#include "gui/main/gui_study_ui.h"
#include "platform/remembered_dirs.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/spop/spop_fixture.h"

#include <gtest/gtest.h>

namespace pyxtar {
namespace {

// Each test saves the global window slots it changes and puts them back at its end, so the other
// tests still see the installed windows.
TEST(SpopWindows, EmptySlotsSayWhatIsMissingAndOpenNothing) {
  testing::testApplication();
  SpopWindows saved = spopWindows();
  // Empty slots make both open calls fall back to a message instead of opening a window.
  spopWindows() = SpopWindows{};
  auto study = testing::scalarStudy();
  UaResults results;
  MessageCapture capture;
  openSensitivityWindows(*study, nullptr, 0);
  openUncertaintyWindows(results, nullptr, 1);
  // Each empty slot writes exactly one line to the captured output, sensitivity first, in call
  // order. Each line starts with a space.
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{" The sensitivity analysis window is not available",
                                      " The uncertainty analysis window is not available"}));
  spopWindows() = saved;
}

TEST(SpopWindows, FilledSlotsGetWhatTheCallerGives) {
  SpopWindows saved = spopWindows();
  auto study = testing::scalarStudy();
  UaResults results;
  Configuration* seenStudy = nullptr;
  UaResults* seenResults = nullptr;
  int demo = -1;
  // The lambdas keep addresses rather than values, so the pointer checks below prove that the slot
  // got the caller's own objects.
  spopWindows().sensitivity = [&](Configuration& s, QWidget*, int d) {
    seenStudy = &s;
    demo = d;
  };
  spopWindows().uncertainty = [&](UaResults& r, QWidget*, int) { seenResults = &r; };
  // The sensitivity slot gets demo 1 and the uncertainty slot gets 0, so the check on `demo` can
  // tell the two arguments apart.
  openSensitivityWindows(*study, nullptr, 1);
  openUncertaintyWindows(results, nullptr, 0);
  EXPECT_EQ(seenStudy, study.get());
  EXPECT_EQ(seenResults, &results);
  EXPECT_EQ(demo, 1);
  spopWindows() = saved;
}

TEST(SpopWindows, InstallingFillsThePostProcessorEntry) {
  // Cleared first so that the check below can only pass if installing put a post-processor entry
  // in place.
  studyWindows().postProcessor = nullptr;
  installSpopWindows();
  EXPECT_TRUE(studyWindows().postProcessor);
}

TEST(SpopWindows, StageIsTheRememberedPostProcessorDirectory) {
  // Saved so the remembered directory can be put back once the stage has been reached.
  const std::string before = spopDirectory();
  const StageDirectory& stage = spopStage();
  EXPECT_EQ(stage.get(), spopDirectory());
  setSpopDirectory(before);
}

// The shared studies are what the windows' tests rely on.
TEST(SpopFixture, StudiesHoldSamplesResultsAndRecords) {
  auto scalar = testing::scalarStudy();
  EXPECT_EQ(scalar->getPrep().getSamples().getLineCount(), testing::kFixtureRuns);
  EXPECT_EQ(scalar->getModel().getRunCount(), testing::kFixtureRuns);
  EXPECT_EQ(scalar->getModel().getTimeMode(), TimeMode::None);
  EXPECT_EQ(scalar->getPrep().getMethod()->getMethodCode(), 2);
  ASSERT_EQ(scalar->getSpop().getRecordCount(), 2);
  EXPECT_EQ(scalar->getSpop().getRecord(1)->name, "Y2");
  EXPECT_NE(scalar->getSpop().getResult(), nullptr);
  for (int run : {0, 9}) {
    // The first and last runs show that `k` holds the same value, 2.0, in every sample, while `r`
    // is always the sum of `x1` and `x2`.
    EXPECT_EQ(testing::factorValue(*scalar, run, "k"), 2.0);
    EXPECT_DOUBLE_EQ(testing::factorValue(*scalar, run, "r"),
                     testing::factorValue(*scalar, run, "x1") + testing::factorValue(*scalar, run, "x2"));
  }
  // Only the selected outputs become uncertainty variables, so selecting one output gives one
  // variable with a value for each run.
  scalar->getSpop().addSelected("Y2");
  UaResults ua = testing::uaResults(*scalar);
  EXPECT_EQ(ua.getVariableCount(), 1);
  EXPECT_EQ(ua.getRunCount(), testing::kFixtureRuns);
  EXPECT_GE(ua.getMin(0), 2.0);

  auto shared = testing::timeSeriesStudy();
  EXPECT_EQ(shared->getModel().getTimeMode(), TimeMode::Shared);
  EXPECT_EQ(shared->getModel().getMinTime(), 0.0);
  EXPECT_EQ(shared->getModel().getMaxTime(), 3.0);
  shared->getSpop().addSelected("Y[max]");
  shared->getSpop().addSelected("Y[2.5]");
  // The output columns follow the selection order, so `Y[max]` is column 0 and `Y[2.5]` is column
  // 1.
  SampleValues outputs = testing::outputsOf(*shared);
  double at = 0, max = 0;
  outputs.getElement(3, 0, max);
  outputs.getElement(3, 1, at);
  // The shared series is Y = x1·t + x2. With x1 = 1 and x2 = 0.5, `Y[2.5]` is 3.0 and `Y[max]` is
  // 3.5, taken at the maximum time of 3.0.
  EXPECT_DOUBLE_EQ(at, testing::factorValue(*shared, 3, "x1") * 2.5 + testing::factorValue(*shared, 3, "x2"));
  EXPECT_DOUBLE_EQ(max, testing::factorValue(*shared, 3, "x1") * 3.0 + testing::factorValue(*shared, 3, "x2"));

  // Passing true gives each run its own times, which stretches the largest time to 3.5.
  auto varying = testing::timeSeriesStudy(true);
  EXPECT_EQ(varying->getModel().getTimeMode(), TimeMode::Varying);
  EXPECT_EQ(varying->getModel().getMaxTime(), 3.5);

  auto morris = testing::morrisStudy();
  EXPECT_EQ(morris->getPrep().getMethod()->getMethodCode(), 4);
  EXPECT_EQ(morris->getModel().getRunCount(), 20);
}

}  // namespace
}  // namespace pyxtar
