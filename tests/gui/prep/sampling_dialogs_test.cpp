// The design dialogs of the pre-processor, driven through the sampling method list: what they
// show, what they refuse, what OK stores, and that every confirmed design generates.

#include "gui/prep/sampling/fast_sampling_controller.h"
#include "gui/prep/sampling/fixed_sampling_controller.h"
#include "gui/prep/sampling/rep_latin_sampling_controller.h"
#include "gui/prep/sampling/sampling_method_list.h"
#include "gui/prep/sampling/sobol_sampling_controller.h"
#include "prep/fast_sampling.h"
#include "prep/factor_uniform.h"
#include "prep/fixed_sampling.h"
#include "prep/morris_sampling.h"
#include "prep/prep_configuration.h"
#include "prep/rep_latin_sampling.h"
#include "prep/sobol_sampling.h"
#include "tests/gui/prep/prep_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>

namespace pyxtar {
namespace {

using testing::addConstant;
using testing::addExponential;
using testing::addNormal;
using testing::addNormals;
using testing::addRelation;
using testing::DialogDriver;
using testing::typeInto;

// Fixture for the design dialogs. Each test puts factors into `working`, builds a
// SamplingMethodList over it and opens one design's dialog with edit(index), which a DialogDriver
// then fills in. The message boxes those dialogs raise land in `boxes`. The indices follow the
// help titles checked in HintsAndHelpContexts: 0 Fast, 1 Fixed, 2 Latin Hypercube, 3 LpTau, 4
// Morris, 5 Random, 6 replicated Latin hypercube, 7 Sobol.
class SamplingDialogs : public ::testing::Test {
 protected:
  // Runs before every test, so it comes ahead of any list, controller or panel that the test
  // builds.
  void SetUp() override { testing::testApplication(); }
  // Returns a reference into `working`, so factors added here are the ones that later lists,
  // controllers and sections see.
  FactorList& factors() { return working.getFactors(); }
  // A fresh list over `working` with no parent. Tests build one per case, so a design confirmed in
  // one case is not what the next case opens.
  std::unique_ptr<SamplingMethodList> makeList() {
    return std::make_unique<SamplingMethodList>(working, nullptr);
  }
  // Switches the factor list to the Stein correlation method and gives it a reference sample of
  // `rows` identical rows. The Latin dialogs then cap their sizes at that row count, for example
  // "max 50" after giveSteinSample(50).
  void giveSteinSample(int rows) {
    FactorList& list = factors();
    list.setCorrelationMethod(kSteinSample);
    SampleValues& stein = list.getSteinSample();
    // Clearing before allocating makes a second call replace the reference sample instead of
    // adding rows to it.
    stein.clear();
    stein.allocate(list.size());
    // One value of 0.5 per factor, so each row is as wide as the factor list.
    std::vector<double> row(static_cast<size_t>(list.size()), 0.5);
    for (int i = 0; i < rows; ++i) stein.appendLine(row);
  }
  // Collects the texts of a combo box in their order, so a test can compare the offered sizes or
  // modes as strings.
  std::vector<std::string> comboLabels(Panel& panel, const char* name) {
    std::vector<std::string> labels;
    auto* menu = panel.gadget<QComboBox>(name);
    for (int i = 0; i < menu->count(); ++i) labels.push_back(menu->itemText(i).toStdString());
    return labels;
  }
  // Confirms the design through the section as the pre-processor does, then generates it; with
  // `sampleFile`, the text of the sample file the section then writes.
  int generate(SamplingMethodList& list, int index, std::string* error = nullptr,
               std::string* sampleFile = nullptr) {
    // The section is built from `working` and then given the list's design, which is the path by
    // which the pre-processor confirms and runs a design.
    PrepConfiguration section(working);
    section.setSamplingMethod(list.getMethod(index));
    // If preparation fails, the section's error text is handed back and -1 is returned, and no
    // generation step runs.
    if (!section.prepareGeneration()) {
      if (error) *error = section.getErrorText();
      return -1;
    }
    // Progress starts at 0, and each generateStep call is asked for the step after the last one
    // reached. The loop ends at 100 or on a negative result: a step that reports 100 at once ends
    // it after one call.
    int reached = 0;
    while (reached >= 0 && reached < 100) reached = section.generateStep(reached + 1);
    // A negative step is a failed generation. Its text is kept, and the generation is cancelled
    // before -1 is returned.
    if (reached < 0) {
      if (error) *error = section.getErrorText();
      section.cancelGeneration();
      return -1;
    }
    // The written file is only wanted by tests that read the samples back, and a write that does
    // not return 1 fails the test.
    if (sampleFile != nullptr) {
      std::ostringstream out;
      EXPECT_EQ(section.write(out), 1);
      *sampleFile = out.str();
    }
    // The count of generated sample lines, which tests compare with the confirmed number of
    // executions.
    return section.getSamples().getLineCount();
  }

  // The configuration that every list in a test edits. Tests replace it
  // (FastVariantsAndSampleSizes) or copy it into a section (generate).
  PrepConfiguration working;
  // Records every message box, text prompt and help call made while the fixture lives. Tests clear
  // `boxes.boxes` right before the action they check.
  ScriptedDialogs boxes;
};

// Two dialogs with the same fields check them differently: Latin (2) gives one general message,
// while Random (5) states the positive rule and, above the int range, the limit of 2,147,483,647.
TEST_F(SamplingDialogs, SeedAndSizeAreRefusedUnlessPositive) {
  addNormals(factors(), 2);
  struct Case {
    int index;
    const char* seed;
    const char* executions;
    const char* refusal;  // null: accepted
  };
  const Case cases[] = {
      {2, "0", "10", "Incorrect value for Seed or Number of executions"},
      {2, "5", "0", "Incorrect value for Seed or Number of executions"},
      {2, "5", "-3", "Incorrect value for Seed or Number of executions"},
      {2, "5", "abc", "Incorrect value for Seed or Number of executions"},
      {5, "0", "10", "  Seed and Number of executions must be positive values"},
      {5, "5", "", "  Seed and Number of executions must be positive values"},
      // Beyond the largest seed or size the message says the limit.
      {5, "2147483648", "10", "  Seed and Number of executions must be positive values of at most 2,147,483,647"},
      {5, "99999999999999999999", "10",
       "  Seed and Number of executions must be positive values of at most 2,147,483,647"},
      {5, "5", "+2147483648", "  Seed and Number of executions must be positive values of at most 2,147,483,647"},
      {5, "-2147483648", "10", "  Seed and Number of executions must be positive values"},
      {2, "2147483648", "10", "Incorrect value for Seed or Number of executions"},
      {5, "2147483647", "30", nullptr},
      {2, "17", "40", nullptr},
      {5, "23", "30", nullptr},
  };
  // Each case gets its own list, so the seed compared afterwards is the fresh design's own.
  for (const Case& c : cases) {
    auto list = makeList();
    // Kept so a refused OK can be shown to leave the design's seed as it was.
    const int seedBefore = list->getMethod(c.index)->getSeed();
    bool stayedOpen = false;
    // The driver runs this lambda on the first modal panel that edit() opens. If the panel is
    // still visible afterwards, the driver cancels it, which is how a refused case ends with
    // result 0.
    DialogDriver driver([&](Panel& dialog) {
      typeInto(dialog, "NSeed", c.seed);
      typeInto(dialog, "NExecution", c.executions);
      // Cleared right before OK, so only the box that OK raises is counted.
      boxes.boxes.clear();
      dialog.runCallback("ok");
      // Read inside the lambda because the driver cancels an open dialog once the lambda returns.
      stayedOpen = dialog.isVisible();
    });
    // edit() returns 1 when the dialog is confirmed and 0 when it is closed or cancelled, as the
    // checks here and below use it.
    const int result = list->edit(c.index);
    SCOPED_TRACE(std::string(c.seed) + " " + c.executions);
    if (c.refusal != nullptr) {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(stayedOpen);
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].message, c.refusal);
      EXPECT_EQ(boxes.boxes[0].title, "Error: wrong values");
      // After a cancel on a fresh list, no design is current.
      EXPECT_EQ(list->getCurrentIndex(), -1);
      EXPECT_EQ(list->getMethod(c.index)->getSeed(), seedBefore);
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(list->getCurrentIndex(), c.index);
      // Accepted seeds and sizes go through std::stoi, which fits here: the largest one,
      // 2147483647, is the int maximum.
      EXPECT_EQ(list->getMethod(c.index)->getSeed(), std::stoi(c.seed));
      EXPECT_EQ(list->getMethod(c.index)->getExecutions(), std::stoi(c.executions));
    }
  }
}

// With a 50-row Stein sample, the Latin dialog changes its title and caption, takes 50 executions
// and refuses 51 with the general message.
TEST_F(SamplingDialogs, LatinWithSteinIsBoundByTheReferenceSample) {
  addNormals(factors(), 2);
  giveSteinSample(50);
  // 51 is tried first, and each pass gets a new list and driver, so the refusal cannot leave
  // anything for the accepted 50.
  for (const char* executions : {"51", "50"}) {
    auto list = makeList();
    std::string title, caption;
    DialogDriver driver([&](Panel& dialog) {
      title = dialog.windowTitle().toStdString();
      caption = dialog.label("labNumExe");
      typeInto(dialog, "NSeed", "3");
      typeInto(dialog, "NExecution", executions);
      dialog.runCallback("ok");
    });
    // Cleared before edit() because this lambda raises the box and does not clear it itself.
    boxes.boxes.clear();
    const int result = list->edit(2);
    EXPECT_EQ(title, "Parameters for Latin Hypercube with Stein");
    EXPECT_EQ(caption, "N\u00b0 of executions (max 50)");
    if (std::string(executions) == "51") {
      EXPECT_EQ(result, 0);
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].message, "Incorrect value for Seed or Number of executions");
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(list->getMethod(2)->getExecutions(), 50);
    }
  }
}

// Each offered entry i is 16 times 2 to the power i, and the dialog opens on the largest power not
// above the stored size. For example, stored 100 gives entry 2 (64), 32 gives entry 1, and 0, 10
// and 31 give entry 0 (16). Sizes past 2^20 stop at entry 16.
TEST_F(SamplingDialogs, LpTauShowsThePowerOfTwoNotAboveTheStoredSize) {
  addNormals(factors(), 2);
  const struct {
    int stored;
    int entry;
    int confirmed;
  } cases[] = {{100, 2, 64}, {10, 0, 16}, {0, 0, 16}, {31, 0, 16}, {32, 1, 32},
               {1 << 20, 16, 1 << 20}, {(1 << 25) + 3, 16, 1 << 20}};
  for (const auto& c : cases) {
    auto list = makeList();
    // The stored size is set before edit(), since the dialog picks its entry from it when it
    // opens.
    list->getMethod(3)->setExecutions(c.stored);
    int entry = -1;
    DialogDriver driver([&](Panel& dialog) {
      // The entry is read before OK, so it is the one the dialog opened with, and OK confirms that
      // entry's size.
      entry = dialog.gadget<QComboBox>("OExecutions")->currentIndex();
      dialog.runCallback("ok");
    });
    EXPECT_EQ(list->edit(3), 1) << c.stored;
    EXPECT_EQ(entry, c.entry) << c.stored;
    EXPECT_EQ(list->getMethod(3)->getExecutions(), c.confirmed) << c.stored;
  }
  // Cancel keeps the stored size and the current design.
  auto list = makeList();
  list->getMethod(3)->setExecutions(100);
  // close() stands for the window's close button. The driver then has nothing left to cancel.
  DialogDriver driver([](Panel& dialog) { dialog.close(); });
  EXPECT_EQ(list->edit(3), 0);
  EXPECT_EQ(list->getMethod(3)->getExecutions(), 100);
  EXPECT_EQ(list->getCurrentIndex(), -1);
}

// Three Normal factors and one constant make three stochastic factors, so each trajectory has 3 +
// 1 = 4 runs. The offered sizes 16 to 40 in steps of 4 are 4 to 10 trajectories.
TEST_F(SamplingDialogs, MorrisOffersTrajectoriesOfKPlusOneRuns) {
  addNormals(factors(), 3);
  addConstant(factors(), "c", 2.0);
  auto list = makeList();
  auto* morris = static_cast<MorrisSampling*>(list->getMethod(4));
  // Neither 30 nor 5 levels is among the offers, so the dialog opens on entry 0 of both lists: 16
  // executions (4 trajectories) and 4 levels.
  morris->setExecutions(30);
  morris->setLevels(5);
  std::vector<std::string> sizes;
  int sizeEntry = -1, levelEntry = -1;
  DialogDriver driver([&](Panel& dialog) {
    sizes = comboLabels(dialog, "OExecution");
    sizeEntry = dialog.gadget<QComboBox>("OExecution")->currentIndex();
    levelEntry = dialog.gadget<QComboBox>("OLevels")->currentIndex();
    dialog.runCallback("ok");
  });
  ASSERT_EQ(list->edit(4), 1);
  EXPECT_EQ(sizes, (std::vector<std::string>{"16", "20", "24", "28", "32", "36", "40"}));
  EXPECT_EQ(sizeEntry, 0);
  EXPECT_EQ(levelEntry, 0);
  EXPECT_EQ(morris->getExecutions(), 16);
  EXPECT_EQ(morris->getTrajectories(), 4);
  EXPECT_EQ(morris->getLevels(), 4);

  // 10 levels is not offered either, so the level list opens again on entry 0.
  morris->setLevels(10);
  DialogDriver choose([&](Panel& dialog) {
    levelEntry = dialog.gadget<QComboBox>("OLevels")->currentIndex();
    // Entry 2 of the sizes is 24 executions, which is 6 trajectories of 4 runs. Entry 2 of the
    // levels stores 8.
    dialog.gadget<QComboBox>("OExecution")->setCurrentIndex(2);
    dialog.gadget<QComboBox>("OLevels")->setCurrentIndex(2);
    // Seed 0 makes OK raise kSeedRefusal and keeps the dialog open. The second OK, with seed 99,
    // confirms every choice made before the refusal.
    typeInto(dialog, "NSeed", "0");
    boxes.boxes.clear();
    dialog.runCallback("ok");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].message, kSeedRefusal);
    EXPECT_EQ(boxes.boxes[0].title, "Error: wrong values");
    EXPECT_TRUE(dialog.isVisible());
    typeInto(dialog, "NSeed", "99");
    dialog.runCallback("ok");
  });
  ASSERT_EQ(list->edit(4), 1);
  EXPECT_EQ(levelEntry, 0);
  EXPECT_EQ(morris->getExecutions(), 24);
  EXPECT_EQ(morris->getTrajectories(), 6);
  EXPECT_EQ(morris->getLevels(), 8);
  EXPECT_EQ(morris->getSeed(), 99);
  // The confirmed Morris design generates exactly its 24 rows.
  EXPECT_EQ(generate(*list, 4), 24);
}

// With four factors, the offers are B blocks times N for N = 16, 32, ... 2048. First and total
// order has B = 10 (160 to 20480), up to order 2 has B = 12 (192 to 24576), and order 4 is counted
// as order 3 with B = 16. An order above k gives the order-1 blocks, B = 6, and OK refuses it.
TEST_F(SamplingDialogs, SobolOffersFollowTheBlocksOfTheChosenIndices) {
  addNormals(factors(), 4);
  auto offers = [&](Panel& dialog) { return comboLabels(dialog, "OExecutions"); };
  auto list = makeList();
  std::vector<std::string> firstAndTotal, order2, order4, order5;
  int selectedAtStart = -1, orderAtStart = -1, switchAtStart = -1;
  DialogDriver driver([&](Panel& dialog) {
    selectedAtStart = dialog.gadget<QComboBox>("OExecutions")->currentIndex();
    // The order field reads 1 and the selector is on its first choice (first and total) when a
    // fresh Sobol design opens.
    orderAtStart = readIntegerField(dialog, "TOrder");
    switchAtStart = dialog.gadget<Selector>("TOSwitchSel")->whichSelected();
    // The order field and the cheap-design box are only sensitive for the up-to-order choice.
    EXPECT_FALSE(dialog.isSensitive("TOrder"));
    EXPECT_FALSE(dialog.isSensitive("ChCheapDesign"));
    EXPECT_FALSE(dialog.gadget<QCheckBox>("ChCheapDesign")->isChecked());
    firstAndTotal = offers(dialog);
    // Setting the selector does not run its callback, so "changeSel" is run as a click would run
    // it, and only then is TOrder sensitive.
    dialog.gadget<Selector>("TOSwitchSel")->setSelected(1);
    dialog.runCallback("changeSel");
    EXPECT_TRUE(dialog.isSensitive("TOrder"));
    typeInto(dialog, "TOrder", "2");
    // "orderIns" is the order field's callback. The offers are read after it, so each list is the
    // one for the order just entered.
    dialog.runCallback("orderIns");
    order2 = offers(dialog);
    typeInto(dialog, "TOrder", "4");
    dialog.runCallback("orderIns");
    order4 = offers(dialog);
    boxes.boxes.clear();
    // Order 5 with four factors is too big. "orderIns" raises the box and fills the offers for
    // order 1 (96 = 6 x 16).
    typeInto(dialog, "TOrder", "5");
    dialog.runCallback("orderIns");
    order5 = offers(dialog);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].message, "  Incorrect order number, order too big.");
    EXPECT_EQ(boxes.boxes[0].title, "Error: wrong values");
    // OK raises a second box for the same order and leaves the dialog open.
    dialog.runCallback("ok");  // refused: the order exceeds k
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(boxes.boxes.size(), 2u);
    // Letters in the order field are read as order 1 by "orderIns".
    typeInto(dialog, "TOrder", "abc");
    dialog.runCallback("orderIns");
    EXPECT_EQ(readIntegerField(dialog, "TOrder"), 1);
    typeInto(dialog, "TOrder", "2");
    dialog.runCallback("orderIns");
    // Order 2, entry 2 (N = 64): confirmed as design kind 3 with 64 x 12 = 768 executions.
    dialog.gadget<QComboBox>("OExecutions")->setCurrentIndex(2);
    dialog.runCallback("ok");
  });
  ASSERT_EQ(list->edit(7), 1);
  EXPECT_EQ(selectedAtStart, 0);
  EXPECT_EQ(orderAtStart, 1);
  EXPECT_EQ(switchAtStart, 0);
  EXPECT_EQ(firstAndTotal, (std::vector<std::string>{"160", "320", "640", "1280", "2560", "5120",
                                                     "10240", "20480"}));
  EXPECT_EQ(order2.front(), "192");
  EXPECT_EQ(order2.back(), "24576");
  EXPECT_EQ(order4.front(), "256");  // order k counts as k - 1: B = 16
  EXPECT_EQ(order5.front(), "96");   // too big: the blocks of order 1, B = 6
  auto* sobol = static_cast<SobolSampling*>(list->getMethod(7));
  EXPECT_EQ(sobol->getDesignKind(), 3);
  EXPECT_EQ(sobol->getOrder(), 2);
  EXPECT_EQ(sobol->getBaseSize(), 64);
  EXPECT_EQ(sobol->getExecutions(), 64 * 12);
  // The confirmed Sobol design generates exactly its 768 rows.
  EXPECT_EQ(generate(*list, 7), 64 * 12);

  // First and total order, entry 640: N = 64; the stored size is selected when reopened.
  DialogDriver firstTotal([&](Panel& dialog) {
    // On reopening, the entry that matches the stored size is selected again: entry 2, N = 64.
    EXPECT_EQ(dialog.gadget<QComboBox>("OExecutions")->currentIndex(), 2);
    // Back to first and total order. Entry 2 is now 10 x 64 = 640 with design kind 1, and the base
    // size stays 64.
    dialog.gadget<Selector>("TOSwitchSel")->setSelected(0);
    dialog.runCallback("changeSel");
    dialog.gadget<QComboBox>("OExecutions")->setCurrentIndex(2);
    dialog.runCallback("ok");
  });
  ASSERT_EQ(list->edit(7), 1);
  EXPECT_EQ(sobol->getDesignKind(), 1);
  EXPECT_EQ(sobol->getBaseSize(), 64);
  EXPECT_EQ(sobol->getExecutions(), 640);
  EXPECT_EQ(generate(*list, 7), 640);

  // Order k (counted as k - 1) generates too.
  DialogDriver orderK([&](Panel& dialog) {
    // Up to order 4 with four factors counts as order 3, B = 16. The size entry is left as the
    // dialog selects it, and the confirmed size is 16 x 16 = 256.
    dialog.gadget<Selector>("TOSwitchSel")->setSelected(1);
    dialog.runCallback("changeSel");
    typeInto(dialog, "TOrder", "4");
    dialog.runCallback("orderIns");
    dialog.runCallback("ok");
  });
  ASSERT_EQ(list->edit(7), 1);
  EXPECT_EQ(sobol->getExecutions(), 16 * 16);
  EXPECT_EQ(generate(*list, 7), 256);
}

// blockCount takes k, whether up-to-order is chosen, the order and whether the design is cheap,
// and it sets `tooBig` by reference. The expected counts read as 2 plus C(k,1) up to C(k,order).
// For example, k = 6 at order 4 gives 2 + 6 + 15 + 20 = 43.
TEST_F(SamplingDialogs, SobolBlockCounts) {
  bool tooBig = false;
  // First and total order with k = 4 gives 10 blocks.
  EXPECT_EQ(SobolSamplingController::blockCount(4, false, 1, false, tooBig), 10);
  EXPECT_EQ(SobolSamplingController::blockCount(4, true, 2, false, tooBig), 12);
  // Order 4 with k = 4 counts as order 3: 2 + 4 + 6 + 4 = 16.
  EXPECT_EQ(SobolSamplingController::blockCount(4, true, 4, false, tooBig), 16);
  // `tooBig` is not reset between calls, so this one check shows that none of the three calls
  // above set it.
  EXPECT_FALSE(tooBig);
  // Order 5 above k = 4 falls back to the order-1 blocks, 2 + 4 = 6, and sets `tooBig`.
  EXPECT_EQ(SobolSamplingController::blockCount(4, true, 5, false, tooBig), 6);
  EXPECT_TRUE(tooBig);
  EXPECT_EQ(SobolSamplingController::blockCount(6, true, 4, true, tooBig), 43);
  EXPECT_EQ(SobolSamplingController::blockCount(6, true, 2, true, tooBig), 2 + 6 + 15);
  // Far past 32 bits: counted without overflow.
  EXPECT_GT(SobolSamplingController::blockCount(100, true, 50, false, tooBig), 1LL << 35);

  // The cheap design in the dialog (ticked by hand: the form leaves it off).
  factors().clear();
  addNormals(factors(), 6);
  SobolSampling design;
  // A controller built on a design of its own, without edit(). Its panel can be set directly, as
  // the form never ticks the cheap design itself.
  SobolSamplingController controller(&design, &factors(), nullptr);
  Panel& dialog = controller.panel();
  dialog.gadget<Selector>("TOSwitchSel")->setSelected(1);
  dialog.gadget<QCheckBox>("ChCheapDesign")->setChecked(true);
  typeInto(dialog, "TOrder", "4");
  // The test only needs fillExecutionChoices to report success (1) after the panel is set up. The
  // first offer is then 16 x 43 blocks.
  EXPECT_EQ(controller.fillExecutionChoices(), 1);
  EXPECT_EQ(controller.offer(0), 16 * 43);

  // An offer above the largest sample size is refused by OK.
  factors().clear();
  // Forty factors up to order 20 stay within k. Only the size of the resulting offer is above the
  // largest sample size, yet OK gives the same "order too big" message.
  addNormals(factors(), 40);
  SobolSamplingController wide(&design, &factors(), nullptr);
  wide.panel().gadget<Selector>("TOSwitchSel")->setSelected(1);
  typeInto(wide.panel(), "TOrder", "20");
  wide.panel().runCallback("orderIns");
  boxes.boxes.clear();
  wide.panel().runCallback("ok");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].message, "  Incorrect order number, order too big.");
  // A refused OK leaves the panel's result at 0.
  EXPECT_EQ(wide.panel().result(), 0);
}

// A click on the label of a choice of a selector (a choice reacts only on its circle and label).
void clickChoice(Panel& dialog, const char* choice) {
  auto* button = dialog.findChild<QRadioButton*>(choice);
  ASSERT_NE(button, nullptr) << choice;
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->height() / 2, button->height() / 2));
  // Confirms the click took, since a test that went on with the old choice would check the wrong
  // offers.
  ASSERT_TRUE(button->isChecked()) << choice;
}

// Keys typed into a field of the shown dialog over its old text; Return after them when asked.
void typeKeys(Panel& dialog, const char* field, const std::string& text, bool pressReturn) {
  auto* edit = dialog.gadget<NumberField>(field);
  ASSERT_NE(edit, nullptr) << field;
  QApplication::setActiveWindow(&dialog);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, QString::fromStdString(text));
  // Return commits the typed order. Without it only the keystrokes reach the field, which the next
  // test uses to show that the offers already follow.
  if (pressReturn) QTest::keyClick(edit, Qt::Key_Return);
}

// The size OK confirms is the one shown: the offers follow the order as it is typed, Return
// pressed or not. Four factors: B = 6 for order 1, 12 for order 2, 16 for orders 3 and 4 (= k).
TEST_F(SamplingDialogs, SobolConfirmsTheSizeShownForTheOrderAsTyped) {
  addNormals(factors(), 4);
  struct Case {
    const char* entered;  // typed, then Return
    const char* typed;    // typed next, no Return
    const char* shown;    // the 1024 x B offer then, selected before the typing
    int order;
  };
  const Case cases[] = {
      {"2", "3", "16384", 3},  // the list of order 2 offered 12288 there
      {"4", "2", "12288", 2},  // and the list of order 4 offered 16384
      {"1", "4", "16384", 4},
      {"3", "1", "6144", 1},
      {"2", "12", "6144", 0},  // above k: the blocks of order 1, and OK refuses the order
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entered) + " then " + c.typed);
    auto list = makeList();
    std::string whileTyping, atOk;
    bool closed = false;
    DialogDriver driver([&](Panel& dialog) {
      clickChoice(dialog, "TgUpToOrder");
      ASSERT_TRUE(dialog.isSensitive("TOrder"));
      typeKeys(dialog, "TOrder", c.entered, true);
      auto* offers = dialog.gadget<QComboBox>("OExecutions");
      // Entry 6 is chosen after the first order is committed. Each later list must keep that entry
      // for the shown size to be 1024 x B.
      offers->setCurrentIndex(6);
      typeKeys(dialog, "TOrder", c.typed, false);
      whileTyping = offers->currentText().toStdString();
      boxes.boxes.clear();
      QTest::mouseClick(dialog.gadget<QPushButton>("BOk"), Qt::LeftButton);
      // Read at once after the click, before the driver's cancel could hide the dialog.
      closed = !dialog.isVisible();
      atOk = offers->currentText().toStdString();
    });
    // Only the case typed "12" is above k = 4, and its expected order of 0 is never compared.
    const bool tooBig = std::string(c.typed) == "12";
    ASSERT_EQ(list->edit(7), tooBig ? 0 : 1);
    EXPECT_EQ(whileTyping, c.shown);
    EXPECT_EQ(atOk, c.shown);
    auto* sobol = static_cast<SobolSampling*>(list->getMethod(7));
    if (tooBig) {
      EXPECT_FALSE(closed);
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].message, "  Incorrect order number, order too big.");
      // The refused design keeps a fresh design's 0 executions.
      EXPECT_EQ(sobol->getExecutions(), 0);
      continue;
    }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(sobol->getDesignKind(), 3);
    EXPECT_EQ(sobol->getOrder(), c.order);
    // The base size 1024 confirms that entry 6 was kept while the order changed.
    EXPECT_EQ(sobol->getBaseSize(), 1024);
    EXPECT_EQ(std::to_string(sobol->getExecutions()), c.shown);
  }
}

// An order field left without an order (emptied, or letters) is not confirmed: OK makes it 1, as
// Return does, shows the offers of order 1 and stays open; the next OK confirms them.
TEST_F(SamplingDialogs, SobolOkWithoutAnOrderShowsTheOffersOfOrderOne) {
  addNormals(factors(), 4);
  for (const char* typed : {"", "abc", "0"}) {
    SCOPED_TRACE(std::string("\"") + typed + "\"");
    auto list = makeList();
    std::string afterFirstOk, orderAfterFirstOk;
    bool openAfterFirstOk = false;
    DialogDriver driver([&](Panel& dialog) {
      clickChoice(dialog, "TgUpToOrder");
      typeKeys(dialog, "TOrder", "2", true);
      auto* offers = dialog.gadget<QComboBox>("OExecutions");
      offers->setCurrentIndex(6);
      typeKeys(dialog, "TOrder", typed, false);
      // With no order typed, the offers are still those of order 2: 1024 x 12 = 12288.
      EXPECT_EQ(offers->currentText().toStdString(), "12288");  // nothing to follow yet
      QTest::mouseClick(dialog.gadget<QPushButton>("BOk"), Qt::LeftButton);
      openAfterFirstOk = dialog.isVisible();
      afterFirstOk = offers->currentText().toStdString();
      orderAfterFirstOk = dialog.gadget<NumberField>("TOrder")->text().toStdString();
      // The second click confirms order 1, so no box is raised and edit() returns 1.
      QTest::mouseClick(dialog.gadget<QPushButton>("BOk"), Qt::LeftButton);
    });
    ASSERT_EQ(list->edit(7), 1);
    EXPECT_TRUE(openAfterFirstOk);
    EXPECT_EQ(orderAfterFirstOk, "1");
    EXPECT_EQ(afterFirstOk, "6144");
    EXPECT_TRUE(boxes.boxes.empty());
    auto* sobol = static_cast<SobolSampling*>(list->getMethod(7));
    EXPECT_EQ(sobol->getOrder(), 1);
    EXPECT_EQ(sobol->getExecutions(), 6144);
    EXPECT_EQ(sobol->getBaseSize(), 1024);
  }
}

// The controller's copy gets one entry per factor, in list order. Names no longer in the list
// (old, gone, more, more2) are dropped, a and b keep their values, the new factor d gets 0 and the
// constant c gets -1. The table lists only the three stochastic factors.
TEST_F(SamplingDialogs, ReplicatedLatinListsTheStochasticFactorsOfTheMoment) {
  addNormal(factors(), "a");
  addNormal(factors(), "b");
  addConstant(factors(), "c", 1.0);
  addNormal(factors(), "d");
  // The static_cast relies on createSamplingMethod building a RepLatinSampling for
  // kRepLatinSampling. `owned` then takes the released pointer, so the design is freed at the end
  // of the test.
  auto* design = static_cast<RepLatinSampling*>(createSamplingMethod(kRepLatinSampling).release());
  std::unique_ptr<RepLatinSampling> owned(design);
  design->insertEntry({"a", 1}, 0);
  design->insertEntry({"old", 1}, 1);
  design->insertEntry({"b", 0}, 2);
  design->insertEntry({"gone", 1}, 3);
  design->insertEntry({"more", 0}, 4);
  design->insertEntry({"more2", 0}, 5);
  // Choice 1 is set before the controller is built, so the table is sensitive and the choice menu
  // is not when the panel opens.
  design->setChoice(1);
  RepLatinSamplingController controller(design, &factors(), nullptr);
  // The checks read the controller's copy, which is what toggleEntry changes. `design` itself is
  // not inspected here.
  const RepLatinSampling& copy = controller.getCopy();
  ASSERT_EQ(copy.getEntryCount(), 4);
  const std::vector<std::pair<std::string, int>> expected = {{"a", 1}, {"b", 0}, {"c", -1}, {"d", 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(*copy.getEntryName(i), expected[static_cast<size_t>(i)].first);
    EXPECT_EQ(copy.getEntryValue(i), expected[static_cast<size_t>(i)].second);
  }
  Panel& dialog = controller.panel();
  auto* table = dialog.gadget<Matrix>("MaElements");
  ASSERT_EQ(table->rows(), 3);
  // cellText takes the column, then the row: d sits in row 2, column 1.
  EXPECT_EQ(table->cellText(1, 2), "d");
  EXPECT_TRUE(table->toggle(0, 0));
  EXPECT_TRUE(dialog.isSensitive("MaElements"));
  EXPECT_FALSE(dialog.isSensitive("SCChoice"));
  // toggleEntry flips the copy's entry and the table's toggle together. Two calls restore entry 0
  // to 1.
  controller.toggleEntry(0);
  EXPECT_EQ(copy.getEntryValue(0), 0);
  EXPECT_FALSE(table->toggle(0, 0));
  controller.toggleEntry(0);
  EXPECT_EQ(copy.getEntryValue(0), 1);
  // Table rows skip the constant, so row 2 is d, which is the copy's entry 3.
  controller.toggleEntry(2);
  EXPECT_EQ(copy.getEntryValue(3), 1);  // row 2 shows d, the fourth factor
  // A row past the table's three rows changes nothing.
  controller.toggleEntry(7);            // past the rows: nothing
  typeInto(dialog, "NBaseDesign", "10");
  typeInto(dialog, "NReplications", "5");
  // "changeSize" recomputes the sample size as base design times replications: 10 x 5 = 50.
  dialog.runCallback("changeSize");
  EXPECT_EQ(readIntegerField(dialog, "NSampleSize"), 50);
  // The other choice replicates once and keeps the replications fixed.
  dialog.gadget<QComboBox>("SCChoice")->setCurrentIndex(0);
  dialog.runCallback("changeSampling");
  EXPECT_FALSE(dialog.isSensitive("MaElements"));
  EXPECT_EQ(copy.getChoice(), 0);
  dialog.gadget<QComboBox>("SCChoice")->setCurrentIndex(1);
  dialog.runCallback("changeSampling");
  EXPECT_EQ(readIntegerField(dialog, "NReplications"), 1);
  EXPECT_EQ(readIntegerField(dialog, "NSampleSize"), 10);
}

// Each of base size, replications and seed must be positive, and their product must fit. 100000 x
// 100000 = 10^10 is above the int range and is refused. With a 50-row Stein sample the base size
// is capped at 50, so 51 is refused while 10 x 5 is taken.
TEST_F(SamplingDialogs, ReplicatedLatinSizesAndSteinBounds) {
  addNormals(factors(), 3);
  struct Case {
    int steinRows;  // 0: no Stein sample
    const char* m;
    const char* r;
    const char* seed;
    bool accepted;
  };
  const Case cases[] = {
      {0, "10", "5", "3", true},    {0, "0", "5", "3", false},    {0, "10", "0", "3", false},
      {0, "10", "5", "0", false},   {50, "51", "1", "3", false},  {50, "10", "5", "3", true},
      {0, "100000", "100000", "3", false},
  };
  for (const Case& c : cases) {
    // Each case starts without correlation, and only the cases that need a Stein sample switch to
    // it.
    factors().setCorrelationMethod(kNoCorrelation);
    if (c.steinRows > 0) giveSteinSample(c.steinRows);
    auto list = makeList();
    std::string sizeCaption, replicationCaption;
    DialogDriver driver([&](Panel& dialog) {
      sizeCaption = dialog.label("labSamSize");
      replicationCaption = dialog.label("labNumRep");
      typeInto(dialog, "NSeed", c.seed);
      typeInto(dialog, "NBaseDesign", c.m);
      typeInto(dialog, "NReplications", c.r);
      // "changeSize" runs before OK so that the size OK checks is the product just typed.
      dialog.runCallback("changeSize");
      boxes.boxes.clear();
      dialog.runCallback("ok");
      if (!c.accepted) {
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].message, "Incorrect value for Seed or Number of executions");
        EXPECT_EQ(boxes.boxes[0].title, "Error: wrong values");
      }
    });
    SCOPED_TRACE(std::string(c.m) + " x " + c.r);
    EXPECT_EQ(list->edit(6), c.accepted ? 1 : 0);
    if (c.steinRows > 0) {
      EXPECT_EQ(sizeCaption, "Sample size (max 50)");
      // The suggested maximum in this caption appears only with the 50-row sample. The three-row
      // sample at the end keeps the form's own text.
      EXPECT_EQ(replicationCaption, "N\u00b0 of replications (max value suggested 7)");
    }
    if (c.accepted) {
      const auto* design = static_cast<RepLatinSampling*>(list->getMethod(6));
      EXPECT_EQ(design->getExecutions(), std::stoi(c.m) * std::stoi(c.r));
      EXPECT_EQ(design->getBaseDesignSize(), std::stoi(c.m));
      EXPECT_EQ(list->getCurrentIndex(), 6);
      if (c.steinRows == 0) {
        // Generation is only run without the Stein sample, where 10 x 5 gives 50 rows.
        EXPECT_EQ(generate(*list, 6), 50);
      }
    }
  }
  // Three reference rows: the replications caption stays as the form has it.
  giveSteinSample(3);
  RepLatinSampling design;
  RepLatinSamplingController controller(&design, &factors(), nullptr);
  EXPECT_EQ(controller.panel().label("labSamSize"), "Sample size (max 3)");
  EXPECT_EQ(controller.panel().label("labNumRep"), "N\u00b0 of replications");
}

// A new row is prefilled with each stochastic factor's median: 0 for Normal a, and ln 2 / 2 for
// Exponential e with lambda 2. Constants and relations are computed: b is 3, r = a + b and s = e x
// 10. Only the stochastic columns (0 and 3) can be edited.
TEST_F(SamplingDialogs, FixedRowsArePrefilledAndRelationsFollowTheRow) {
  addNormal(factors(), "a");
  addConstant(factors(), "b", 3.0);
  addRelation(factors(), "r", "a + b");
  addExponential(factors(), "e", 2.0);
  addRelation(factors(), "s", "e * 10");
  auto list = makeList();
  DialogDriver driver([&](Panel& dialog) {
    auto* table = dialog.gadget<Matrix>("MaSamples");
    // Five factors give five columns, and row 0 is a title row with the names, so r is in column 2
    // of row 0.
    ASSERT_EQ(table->columns(), 5);
    EXPECT_EQ(table->cellText(2, 0), "r");
    dialog.runCallback("add");
    ASSERT_EQ(table->rows(), 2);
    // number() takes the column, then the row, and returns the cell's value.
    EXPECT_NEAR(*table->number(0, 1), 0.0, 1e-6);  // the median, to the inversion's accuracy
    EXPECT_EQ(*table->number(1, 1), 3.0);
    EXPECT_NEAR(*table->number(2, 1), *table->number(0, 1) + 3.0, 1e-12);
    const double median = *table->number(3, 1);
    EXPECT_NEAR(median, std::log(2.0) / 2.0, 1e-3);
    EXPECT_NEAR(*table->number(4, 1), median * 10, 1e-9);  // from the shown value, not the mean
    EXPECT_TRUE(table->item(1, 0)->flags() & Qt::ItemIsEditable);
    for (int column : {1, 2, 4}) EXPECT_FALSE(table->item(1, column)->flags() & Qt::ItemIsEditable);
    // Typed values: numbers are kept and the relations follow; other text is refused.
    table->item(1, 0)->setText("1.5");
    EXPECT_EQ(*table->number(0, 1), 1.5);
    EXPECT_NEAR(*table->number(2, 1), 4.5, 1e-9);
    table->item(1, 3)->setText("0.25");
    EXPECT_NEAR(*table->number(4, 1), 2.5, 1e-9);
    table->item(1, 3)->setText("abc");
    EXPECT_EQ(*table->number(3, 1), 0.25);
    EXPECT_EQ(table->cellText(3, 1), "0.25");
    table->item(1, 0)->setText("inf");
    EXPECT_EQ(*table->number(0, 1), 1.5);
    // Cell information.
    table->setCurrentCell(1, 1);
    dialog.runCallback("scrollTitle");
    EXPECT_EQ(dialog.label("MlFactorType"), "Constant");
    EXPECT_EQ(dialog.label("NValue"), "3");
    EXPECT_EQ(dialog.label("NDensity"), "");
    table->setCurrentCell(1, 0);
    dialog.runCallback("scrollTitle");
    EXPECT_EQ(dialog.label("MlFactorType"), "Normal");
    EXPECT_NEAR(std::stod(dialog.label("NProbability")), 0.933, 1e-3);
    // Two more rows make three data rows. Removing the current row 2 leaves the title and two
    // rows, and it empties the information fields.
    dialog.runCallback("add");
    dialog.runCallback("add");
    table->setCurrentCell(2, 0);
    dialog.runCallback("remove");
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(dialog.label("MlFactorType"), "");
    dialog.runCallback("ok");
  });
  ASSERT_EQ(list->edit(1), 1);
  auto* fixed = static_cast<FixedSampling*>(list->getMethod(1));
  // The design stores the two data rows, without the title row, and its executions equal the row
  // count.
  ASSERT_EQ(fixed->getRowCount(), 2);
  EXPECT_EQ(fixed->getExecutions(), 2);
  EXPECT_EQ(fixed->getRow(0)[0], 1.5);
  EXPECT_NEAR(fixed->getRow(0)[2], 4.5, 1e-9);
  EXPECT_EQ(list->getCurrentIndex(), 1);
  EXPECT_EQ(generate(*list, 1), 2);

  // Reopened: the rows come back; Cancel keeps them.
  int rowsShown = 0;
  // `rowsShown` is read before "add", so it is the title plus the two stored rows. The added row
  // is thrown away by the close.
  DialogDriver reopen([&](Panel& dialog) {
    rowsShown = dialog.gadget<Matrix>("MaSamples")->rows();
    dialog.runCallback("add");
    dialog.close();
  });
  EXPECT_EQ(list->edit(1), 0);
  EXPECT_EQ(rowsShown, 3);
  EXPECT_EQ(fixed->getRowCount(), 2);

  // The title row alone: no executions.
  DialogDriver empty([&](Panel& dialog) {
    auto* table = dialog.gadget<Matrix>("MaSamples");
    // Row 1 is removed until only the title row is left. OK then stores an empty design with 0
    // executions and is still accepted.
    while (table->rows() > 1) {
      table->setCurrentCell(1, 0);
      dialog.runCallback("remove");
    }
    dialog.runCallback("ok");
  });
  ASSERT_EQ(list->edit(1), 1);
  EXPECT_EQ(fixed->getRowCount(), 0);
  EXPECT_EQ(fixed->getExecutions(), 0);
}

// A Discrete factor is prefilled with a value it can take, as the generation draws it.
TEST_F(SamplingDialogs, FixedDiscreteFactorGetsOneOfItsValues) {
  // The Discrete factor is given three points. Its prefilled cell is 5, one of the values it can
  // take, and the relation doubles it to 10.
  auto discrete = std::make_unique<DiscreteFactor>();
  discrete->setName("n");
  discrete->clearPoints();
  discrete->addPoint(Interval(2, 3, 0.3));
  discrete->addPoint(Interval(5, 6, 0.3));
  discrete->addPoint(Interval(9, 10, 0.4));
  factors().addFactor(std::move(discrete));
  addRelation(factors(), "twice", "n * 2");
  auto list = makeList();
  DialogDriver driver([&](Panel& dialog) {
    dialog.runCallback("add");
    auto* table = dialog.gadget<Matrix>("MaSamples");
    ASSERT_EQ(table->rows(), 2);
    EXPECT_EQ(*table->number(0, 1), 5.0);
    EXPECT_EQ(*table->number(1, 1), 10.0);
    dialog.runCallback("ok");
  });
  ASSERT_EQ(list->edit(1), 1);
  // The one prefilled row generates as one sample.
  EXPECT_EQ(generate(*list, 1), 1);
}

// A value typed into a cell: the information fields of the selected cell follow it at once, and
// a text that is no number (a decimal comma) is refused with the reason, the cell keeping its value.
TEST_F(SamplingDialogs, FixedTypedCellsAreTakenOrRefusedWithTheReason) {
  addNormal(factors(), "a");
  addRelation(factors(), "r", "a * 2");
  auto list = makeList();
  DialogDriver driver([&](Panel& dialog) {
    auto* table = dialog.gadget<Matrix>("MaSamples");
    // The Add button is clicked as a user would click it, so a row is added through its signal and
    // not by running the callback directly.
    QTest::mouseClick(dialog.gadget<QPushButton>("BAdd"), Qt::LeftButton);
    ASSERT_EQ(table->rows(), 2);
    const struct {
      const char* typed;
      double value;     // the cell's value after the typing
      const char* box;  // null: taken
    } cases[] = {
        {"1.5", 1.5, nullptr},
        {"0,5", 1.5, "Invalid value: 0,5\n Write decimal numbers with a point: 0.5, not 0,5."},
        {"-0.25", -0.25, nullptr},
        {"abc", -0.25, "Invalid value: abc\n Type a number, such as 2.5 or 1e-3."},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed);
      boxes.boxes.clear();
      // Typing through typeIntoCell clicks, selects, sends each key and presses Return, so the
      // cell's editor is what takes or refuses the text.
      testing::typeIntoCell(*table, 0, 1, c.typed);
      EXPECT_EQ(*table->number(0, 1), c.value);
      EXPECT_EQ(*table->number(1, 1), 2 * c.value);
      if (c.box) {
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].message, c.box);
        EXPECT_EQ(boxes.boxes[0].title, "Error: Invalid value");
      } else {
        // The message is streamed only when the check fails, which is when a box exists.
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].message;
      }
      // The fields show the cell as it stands, without another click.
      EXPECT_EQ(dialog.label("MlFactorType"), "Normal");
      EXPECT_EQ(std::stod(dialog.label("NValue")), c.value);
      EXPECT_NEAR(std::stod(dialog.label("NProbability")), 0.5 * std::erfc(-c.value / std::sqrt(2.0)), 1e-5);
      EXPECT_NEAR(std::stod(dialog.label("NDensity")),
                  std::exp(-c.value * c.value / 2) / std::sqrt(2 * std::numbers::pi), 1e-5);
    }
    QTest::mouseClick(dialog.gadget<QPushButton>("BOk"), Qt::LeftButton);
  });
  ASSERT_EQ(list->edit(1), 1);
  auto* fixed = static_cast<FixedSampling*>(list->getMethod(1));
  ASSERT_EQ(fixed->getRowCount(), 1);
  EXPECT_EQ(fixed->getRow(0)[0], -0.25);
}

// A typed value is kept to its last digit, however few digits the cell shows: in the table, in
// the information fields, in the design on OK, and again when the dialog is reopened and confirmed.
TEST_F(SamplingDialogs, FixedTypedValuesKeepEveryDigit) {
  const struct {
    const char* typed;
    double mean;  // of the factor's Normal distribution, deviation 1e-6: the typed value is its median
  } cases[] = {
      {"0.123456789", 0.123456789},
      {"101325.123456789", 101325.123456789},
      {"1000000000.1234567", 1000000000.1234567},
  };
  // Names follow the list's size, x1 to x3, one factor per case.
  for (const auto& c : cases) addNormal(factors(), "x" + std::to_string(factors().size() + 1), c.mean, 1e-6);
  const int n = static_cast<int>(std::size(cases));
  auto list = makeList();
  DialogDriver driver([&](Panel& dialog) {
    auto* table = dialog.gadget<Matrix>("MaSamples");
    QTest::mouseClick(dialog.gadget<QPushButton>("BAdd"), Qt::LeftButton);
    ASSERT_EQ(table->rows(), 2);
    for (int column = 0; column < n; ++column) {
      SCOPED_TRACE(cases[column].typed);
      testing::typeIntoCell(*table, column, 1, cases[column].typed);
      EXPECT_EQ(*table->number(column, 1), std::strtod(cases[column].typed, nullptr));
      // The median of its factor: the cumulative of the cell is one half.
      EXPECT_EQ(dialog.label("NProbability"), "0.5");
    }
    // Cells changed otherwise (colours) are not read again from what they show.
    for (int column = 0; column < n; ++column) table->setCellColours(column, 1, QColor("yellow"), QColor());
    for (int column = 0; column < n; ++column)
      EXPECT_EQ(*table->number(column, 1), std::strtod(cases[column].typed, nullptr));
    QTest::mouseClick(dialog.gadget<QPushButton>("BOk"), Qt::LeftButton);
  });
  ASSERT_EQ(list->edit(1), 1);
  auto* fixed = static_cast<FixedSampling*>(list->getMethod(1));
  ASSERT_EQ(fixed->getRowCount(), 1);
  for (int column = 0; column < n; ++column)
    EXPECT_EQ(fixed->getRow(0)[column], std::strtod(cases[column].typed, nullptr)) << cases[column].typed;

  // Reopened, each cell shows six digits; OK without a change keeps every digit.
  DialogDriver reopen([&](Panel& dialog) {
    // Reopened cells show six significant digits, as "101325" shows, but OK keeps the stored
    // doubles.
    EXPECT_EQ(dialog.gadget<Matrix>("MaSamples")->cellText(1, 1), "101325");
    QTest::mouseClick(dialog.gadget<QPushButton>("BOk"), Qt::LeftButton);
  });
  ASSERT_EQ(list->edit(1), 1);
  ASSERT_EQ(fixed->getRowCount(), 1);
  for (int column = 0; column < n; ++column)
    EXPECT_EQ(fixed->getRow(0)[column], std::strtod(cases[column].typed, nullptr)) << cases[column].typed;
}

// A number typed into a cell and confirmed is taken as typed, also when it is the very text the
// cell showed for a value with more digits (a stored row shown again, a fresh row's median); a
// cell whose editor is confirmed untouched keeps its value. OK stores the typed values in the
// design, and the sample file holds them.
TEST_F(SamplingDialogs, FixedCellTakesATypedNumberThatReadsAsTheShownText) {
  // One stored row plus one fresh row. Typing exactly the shown text, such as "101325" or "1e+09",
  // must still be taken as a new value, while a confirmed untouched editor keeps all the digits of
  // 0.123456789.
  const double stored[] = {101325.123456789, 1000000000.1234567, 0.123456789};
  // Normal factors centred on the stored values, deviation 1e-6: a fresh row's median shows as
  // the stored value does.
  for (const double mean : stored) addNormal(factors(), "x" + std::to_string(factors().size() + 1), mean, 1e-6);
  auto list = makeList();
  auto* fixed = static_cast<FixedSampling*>(list->getMethod(1));
  // The factor count is set before the row is added, so the row matches the three factors and is
  // shown. A count that differs makes the dialog drop the rows, as
  // FixedRowsOfAnotherFactorListAreDroppedWithAWord shows.
  fixed->setFactorCount(3);
  fixed->addRow(stored);
  const struct {
    int column, row;    // the cell; row 1 is the stored row, row 2 a fresh one
    const char* shown;  // before the typing
    const char* typed;  // null: the editor opened and confirmed untouched
    double kept;        // the cell's value after it
  } cases[] = {
      {0, 1, "101325", "101325", 101325.0},
      {1, 1, "1e+09", "1e+09", 1e9},
      {2, 1, "0.123457", nullptr, 0.123456789},
      {2, 2, "0.123457", "0.123457", 0.123457},
  };
  DialogDriver driver([&](Panel& dialog) {
    auto* table = dialog.gadget<Matrix>("MaSamples");
    QTest::mouseClick(dialog.gadget<QPushButton>("BAdd"), Qt::LeftButton);
    ASSERT_EQ(table->rows(), 3);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.shown) + " in row " + std::to_string(c.row));
      EXPECT_EQ(table->cellText(c.column, c.row), c.shown);
      // An empty text stands for opening the editor and confirming it untouched.
      testing::typeIntoCell(*table, c.column, c.row, c.typed != nullptr ? c.typed : "");
      EXPECT_EQ(*table->number(c.column, c.row), c.kept);
      // The NValue field shows the cell's value right after its editor closes.
      EXPECT_EQ(dialog.gadget<NumberField>("NValue")->number(), c.kept);
    }
    QTest::mouseClick(dialog.gadget<QPushButton>("BOk"), Qt::LeftButton);
  });
  ASSERT_EQ(list->edit(1), 1);
  ASSERT_EQ(fixed->getRowCount(), 2);
  std::string sampleFile;
  ASSERT_EQ(generate(*list, 1, nullptr, &sampleFile), 2);
  // The sample file is read back into a new configuration. The values survive writing, and not
  // only in the design.
  PrepConfiguration readBack;
  std::istringstream in(sampleFile);
  readBack.read(in);
  ASSERT_EQ(readBack.getSamples().getLineCount(), 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.shown) + " in row " + std::to_string(c.row));
    // Table row r is design row r - 1, because table row 0 is the title row.
    EXPECT_EQ(fixed->getRow(c.row - 1)[c.column], c.kept);
    double sampled = 0;
    ASSERT_EQ(readBack.getSamples().getElement(c.row - 1, c.column, sampled), 1);
    EXPECT_EQ(sampled, c.kept);
  }
}

// What the dialogs confirm is kept by the section's file and offered again after loading it.
TEST_F(SamplingDialogs, ConfirmedSettingsComeBackAfterSaveAndLoad) {
  addNormals(factors(), 4);
  auto list = makeList();
  DialogDriver sobol([](Panel& dialog) {
    dialog.gadget<Selector>("TOSwitchSel")->setSelected(1);
    dialog.runCallback("changeSel");
    typeInto(dialog, "TOrder", "2");
    dialog.runCallback("orderIns");
    dialog.gadget<QComboBox>("OExecutions")->setCurrentIndex(1);
    dialog.runCallback("ok");
  });
  ASSERT_EQ(list->edit(7), 1);
  PrepConfiguration saved(working);
  saved.setSamplingMethod(list->getMethod(7));
  std::stringstream file;
  ASSERT_EQ(saved.write(file), 1);
  PrepConfiguration loaded;
  // `file` is a stringstream, so the same stream that was written is read back.
  loaded.read(file);
  ASSERT_NE(loaded.getMethod(), nullptr);
  SamplingMethodList again(loaded, nullptr);
  EXPECT_EQ(again.getCurrentIndex(), 7);
  int entry = -1, order = -1, choice = -1;
  DialogDriver reopen([&](Panel& dialog) {
    entry = dialog.gadget<QComboBox>("OExecutions")->currentIndex();
    order = readIntegerField(dialog, "TOrder");
    choice = dialog.gadget<Selector>("TOSwitchSel")->whichSelected();
    dialog.close();
  });
  // The reopened dialog is closed, which returns 0 and leaves the loaded executions as they were.
  EXPECT_EQ(again.edit(7), 0);
  EXPECT_EQ(entry, 1);
  EXPECT_EQ(order, 2);
  EXPECT_EQ(choice, 1);
  EXPECT_EQ(again.getMethod(7)->getExecutions(), 32 * 12);
}

// A stored row of three values for a two-factor list is dropped when the dialog opens. Only the
// title row is shown, and a box says why.
TEST_F(SamplingDialogs, FixedRowsOfAnotherFactorListAreDroppedWithAWord) {
  addNormals(factors(), 2);
  auto list = makeList();
  auto* fixed = static_cast<FixedSampling*>(list->getMethod(1));
  fixed->setFactorCount(3);
  const double row[] = {1, 2, 3};
  fixed->addRow(row);
  int rowsShown = -1;
  DialogDriver driver([&](Panel& dialog) {
    rowsShown = dialog.gadget<Matrix>("MaSamples")->rows();
    dialog.close();
  });
  EXPECT_EQ(list->edit(1), 0);
  EXPECT_EQ(rowsShown, 1);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].message,
            "  The stored samples were made for another list of factors: enter them again");
  EXPECT_EQ(boxes.boxes[0].title, "Fixed samples");
}

// The refused size is one below the smallest accepted one. Mode 0 with 2 factors needs 73. Mode 1
// needs 65 per factor, so 4 x 65 = 260. In mode 2, a group of two members counts as one, so four
// factors are three units and 3 x 65 = 195.
TEST_F(SamplingDialogs, FastVariantsAndSampleSizes) {
  struct Case {
    int factorCount;
    int mode;
    int groupMembers;  // members of one group (0: no group)
    int executions;
    const char* refusal;  // part of the message; null: accepted
  };
  const Case cases[] = {
      {2, 0, 0, 72, "greater than or equal to 73"},
      {2, 0, 0, 73, nullptr},
      {4, 1, 0, 259, "must be >= 65 per factor/group"},
      {4, 1, 0, 260, nullptr},
      {4, 2, 2, 194, "must be >= 65 per factor/group"},
      {4, 2, 2, 195, nullptr},
      {4, 1, 0, 0, "  Number of executions must be a positive value"},
  };
  for (const Case& c : cases) {
    // A fresh configuration per case, so the factor counts and groups of the previous case are
    // gone.
    working = PrepConfiguration();
    addNormals(factors(), c.factorCount);
    auto list = makeList();
    auto* fast = static_cast<FastSampling*>(list->getMethod(0));
    const int executionsBefore = fast->getExecutions();
    // The group is added to the design before edit(), so the dialog opens with it.
    if (c.groupMembers > 0) {
      fast->addGroup("g");
      for (int i = 1; i <= c.groupMembers; ++i) fast->addGroupMember("g", "x" + std::to_string(i));
    }
    DialogDriver driver([&](Panel& dialog) {
      // A new design opens with its single execution.
      EXPECT_EQ(dialog.gadget<NumberField>("NExecution")->text().toStdString(), "1");
      dialog.gadget<QComboBox>("OSettings")->setCurrentIndex(c.mode);
      // "settings" is the mode menu's callback. The groups list is only sensitive in mode 2.
      dialog.runCallback("settings");
      EXPECT_EQ(dialog.isSensitive("SlGroups"), c.mode == 2);
      typeInto(dialog, "NExecution", std::to_string(c.executions));
      boxes.boxes.clear();
      dialog.runCallback("ok");
    });
    SCOPED_TRACE(c.executions);
    const int result = list->edit(0);
    if (c.refusal != nullptr) {
      EXPECT_EQ(result, 0);
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_NE(boxes.boxes[0].message.find(c.refusal), std::string::npos)
          << boxes.boxes[0].message;
      EXPECT_EQ(boxes.boxes[0].title, "Error: wrong values");
      // Only a size of zero or less is checked to leave the design's executions as they were.
      if (c.executions <= 0) {
        EXPECT_EQ(fast->getExecutions(), executionsBefore);
      }
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(fast->getMode(), c.mode);
      EXPECT_EQ(fast->getExecutions(), c.executions);
      std::string error;
      // An accepted Fast design must generate at least one row. The error text is shown if it does
      // not.
      EXPECT_GT(generate(*list, 0, &error), 0) << error;
    }
  }
}

// Above fifty factors, the mode menu holds only the two extended modes, so entry i stands for mode
// i + 1. A stored mode 0 opens on entry 0, and 3315 is 51 x 65.
TEST_F(SamplingDialogs, FastAboveFiftyFactorsOffersOnlyTheExtendedVariants) {
  addNormals(factors(), 51);
  auto list = makeList();
  std::vector<std::string> entries;
  int entry = -1;
  DialogDriver driver([&](Panel& dialog) {
    entries = comboLabels(dialog, "OSettings");
    entry = dialog.gadget<QComboBox>("OSettings")->currentIndex();
    dialog.gadget<QComboBox>("OSettings")->setCurrentIndex(1);
    dialog.runCallback("settings");
    EXPECT_TRUE(dialog.isSensitive("SlGroups"));
    typeInto(dialog, "NExecution", "3315");
    dialog.runCallback("ok");
  });
  ASSERT_EQ(list->edit(0), 1);
  EXPECT_EQ(entries, (std::vector<std::string>{"All first and total order effect calculation",
                                               "All first and total order effect calculation on groups"}));
  EXPECT_EQ(entry, 0);  // the stored classic mode
  EXPECT_EQ(static_cast<FastSampling*>(list->getMethod(0))->getMode(), 2);

  // A stored classic mode runs the extended check at once.
  static_cast<FastSampling*>(list->getMethod(0))->setMode(0);
  DialogDriver classic([&](Panel& dialog) {
    typeInto(dialog, "NExecution", "3315");
    dialog.runCallback("ok");
  });
  ASSERT_EQ(list->edit(0), 1);
  EXPECT_EQ(static_cast<FastSampling*>(list->getMethod(0))->getMode(), 1);
}

// Group changes go to the dialog's copy and reach the design only on OK. The stored group "first"
// holds x1 and "renamed", which is not a factor, and "second" holds x2. The constant c has no
// distribution.
TEST_F(SamplingDialogs, FastGroupsAreEditedOnTheCopy) {
  addNormals(factors(), 4);
  addConstant(factors(), "c", 1.0);
  auto list = makeList();
  auto* fast = static_cast<FastSampling*>(list->getMethod(0));
  fast->setMode(2);
  fast->addGroup("first");
  fast->addGroupMember("first", "x1");
  fast->addGroupMember("first", "renamed");
  fast->addGroup("second");
  fast->addGroupMember("second", "x2");

  auto groupNames = [](Panel& dialog) {
    std::vector<std::string> names;
    auto* groups = dialog.gadget<QListWidget>("SlGroups");
    for (int i = 0; i < groups->count(); ++i) names.push_back(groups->item(i)->text().toStdString());
    return names;
  };
  std::vector<std::string> available, members;
  DialogDriver driver([&](Panel& dialog) {
    auto* panel = dynamic_cast<FastPanel*>(&dialog);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(groupNames(dialog), (std::vector<std::string>{"first", "second"}));
    // New groups: a taken, blank or two-line name is refused and asked again; cancel is ignored
    // while the prompt is up.
    boxes.answerText(std::string("second"));
    boxes.answerText(std::string("   "));
    boxes.answerText(std::string("two\nlines"));
    boxes.answerText(std::string(" third "));
    boxes.boxes.clear();
    // Runs on each box while the prompt is asked again. A cancel at that moment leaves the dialog
    // visible.
    boxes.onBox = [&](const BoxRequest&) {
      dialog.runCallback("cancel");
      EXPECT_TRUE(dialog.isVisible());
    };
    dialog.runCallback("newGroup");
    boxes.onBox = nullptr;
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[0].message, "  Invalid name field.");
    EXPECT_EQ(boxes.textPrompts.back().label, "^Name for the new group:");
    EXPECT_EQ(groupNames(dialog), (std::vector<std::string>{"first", "second", "third"}));
    // Members: the renamed factor dropped out; x2 belongs to another group; c is no distribution.
    auto* groups = dialog.gadget<QListWidget>("SlGroups");
    groups->setCurrentRow(0);
    testing::DialogDriver* self = nullptr;
    (void)self;
    // "modify" opens the member window for the selected group. The driver hands that window to
    // `nested`, and that window's OK commits its choice to the copy.
    dialog.runCallback("modify");
    EXPECT_EQ(groupNames(dialog), (std::vector<std::string>{"first", "second", "third"}));
    // Deleting: no selection, an empty group, a group with members (asked).
    groups->clearSelection();
    boxes.boxes.clear();
    dialog.runCallback("delGroup");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].message, "   No group selected.");
    groups->setCurrentRow(2);
    boxes.boxes.clear();
    dialog.runCallback("delGroup");
    EXPECT_TRUE(boxes.boxes.empty());
    groups->setCurrentRow(1);
    boxes.answerBox(false);
    dialog.runCallback("delGroup");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Delete Group");
    EXPECT_EQ(boxes.boxes[0].message, "  This group contains some factors.\n   Erase it anyway?");
    EXPECT_EQ(groupNames(dialog), (std::vector<std::string>{"first", "second"}));
    boxes.answerBox(true);
    dialog.runCallback("delGroup");
    EXPECT_EQ(groupNames(dialog), (std::vector<std::string>{"first"}));
    typeInto(dialog, "NExecution", "1000");
    dialog.runCallback("ok");
  });
  // Set after the driver is built but before edit(), because the driver reads `nested` when the
  // member window opens.
  driver.nested = [&](Panel& selection) {
    EXPECT_EQ(selection.windowTitle().toStdString(), "Select members of first");
    auto texts = [](QListWidget* list) {
      std::vector<std::string> names;
      for (int i = 0; i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
      return names;
    };
    // Only x3 and x4 are available: x1 is already a member, x2 is in another group, c is a
    // constant and "renamed" is no factor.
    auto* availableList = selection.gadget<QListWidget>("SlAvailable");
    available = texts(availableList);
    members = texts(selection.gadget<QListWidget>("SlSelected"));
    // The two selected items move to the members. The right button then turns insensitive, as
    // nothing available is left selected.
    availableList->item(1)->setSelected(true);  // x4
    availableList->item(0)->setSelected(true);  // x3
    selection.runCallback("right");
    EXPECT_FALSE(selection.isSensitive("BRight"));
    selection.runCallback("ok");
  };
  ASSERT_EQ(list->edit(0), 1);
  EXPECT_EQ(available, (std::vector<std::string>{"x3", "x4"}));
  EXPECT_EQ(members, (std::vector<std::string>{"x1"}));
  ASSERT_EQ(fast->getGroupCount(), 1);
  // "renamed" is gone and x3 and x4 are added, so "first" has three members, with x1 kept ahead of
  // them.
  EXPECT_EQ(fast->getGroupSize("first"), 3);
  EXPECT_EQ(*fast->getGroupMember("first", 1), "x3");
  EXPECT_EQ(*fast->getGroupMember("first", 2), "x4");
  // Deleting "second" also released x2.
  EXPECT_EQ(fast->isGroupMember("x2"), 0);
  std::string error;
  EXPECT_GT(generate(*list, 0, &error), 0) << error;

  // Cancel throws every change away, confirmed member choices included.
  DialogDriver discard([&](Panel& dialog) {
    boxes.answerText(std::string("fourth"));
    dialog.runCallback("newGroup");
    dialog.gadget<QListWidget>("SlGroups")->setCurrentRow(0);
    dialog.runCallback("modify");
    dialog.close();
  });
  discard.nested = [](Panel& selection) {
    selection.gadget<QListWidget>("SlSelected")->selectAll();
    selection.runCallback("left");
    selection.runCallback("ok");
  };
  EXPECT_EQ(list->edit(0), 0);
  EXPECT_EQ(fast->getGroupCount(), 1);
  EXPECT_EQ(fast->getGroupSize("first"), 3);
}

// Five factors, one constant and one relation among them. Each design is confirmed with a size the
// dialog accepts and must generate that many rows. Morris entry 6 is 10 trajectories of 3 + 1
// runs, so 40 rows. Fast is only checked for at least one row.
TEST_F(SamplingDialogs, EveryDesignConfirmedInItsDialogGenerates) {
  addNormals(factors(), 3);
  addConstant(factors(), "c", 2.0);
  addRelation(factors(), "r", "x1 + c");
  auto list = makeList();
  const struct {
    int index;
    std::function<void(Panel&)> fill;
    int rows;
  } cases[] = {
      {2, [](Panel& d) { typeInto(d, "NExecution", "25"); }, 25},
      {5, [](Panel& d) { typeInto(d, "NExecution", "12"); }, 12},
      {3, [](Panel& d) { d.gadget<QComboBox>("OExecutions")->setCurrentIndex(1); }, 32},
      {4, [](Panel& d) { d.gadget<QComboBox>("OExecution")->setCurrentIndex(6); }, 40},
      {0, [](Panel& d) {
         d.gadget<QComboBox>("OSettings")->setCurrentIndex(0);
         d.runCallback("settings");
         typeInto(d, "NExecution", "200");
       }, -1},
  };
  for (const auto& c : cases) {
    // The lambda captures the case by reference. Each driver lives for one pass of the loop, so it
    // handles only that case's edit().
    DialogDriver driver([&](Panel& dialog) {
      c.fill(dialog);
      dialog.runCallback("ok");
    });
    ASSERT_EQ(list->edit(c.index), 1) << c.index;
    EXPECT_EQ(list->getCurrentIndex(), c.index);
    std::string error;
    const int rows = generate(*list, c.index, &error);
    if (c.rows > 0) {
      EXPECT_EQ(rows, c.rows) << c.index << " " << error;
    } else {
      EXPECT_GT(rows, 0) << c.index << " " << error;
    }
  }
}

// Every design dialog is wide enough for its whole title, which the window manager draws in bold
// beside the bar's icon and its three buttons (each at least 16 pixels wide) and cuts in the
// middle when it does not fit.
TEST_F(SamplingDialogs, EveryDesignDialogIsWideEnoughForItsTitle) {
  addNormals(factors(), 3);
  const auto check = [&](SamplingMethodList& list, int index) {
    SCOPED_TRACE(list.getMethodName(index));
    std::string title;
    int width = 0;
    DialogDriver driver([&](Panel& dialog) {
      title = dialog.windowTitle().toStdString();
      width = dialog.frameGeometry().width();
    });
    boxes.boxes.clear();
    // The driver's cancel closes each dialog once its title and width are read.
    list.edit(index);
    ASSERT_FALSE(title.empty());
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int text = QFontMetrics(bold).horizontalAdvance(QString::fromStdString(title));
    EXPECT_GE(width, text + 4 * 16) << title << ": " << text << " pixels of text";
  };
  auto list = makeList();
  for (int i = 0; i < list->size(); ++i) check(*list, i);
  // With a Stein sample, Latin Hypercube opens with a longer title, so it is checked again, found
  // by name.
  giveSteinSample(20);
  auto withStein = makeList();
  check(*withStein, withStein->indexOf("Latin Hypercube"));
}

// Callbacks are registered in the order of the generated classes' slots.
TEST_F(SamplingDialogs, CallbacksInSlotOrder) {
  addNormals(factors(), 3);
  using Names = std::vector<std::string>;
  const std::vector<std::pair<int, Names>> cases = {
      {0, {"settings", "newGroup", "delGroup", "help", "cancel", "modify", "ok"}},
      {1, {"add", "cancel", "scrollTitle", "ok", "help", "remove"}},
      {2, {"cancel", "ok", "help"}},
      {3, {"cancel", "ok", "help"}},
      {4, {"help", "cancel", "ok"}},
      {5, {"cancel", "ok", "help"}},
      {6, {"changeSampling", "changeSize", "cancel", "ok", "clickMatrix", "help"}},
      {7, {"minimize", "orderIns", "ok", "cancel", "help", "changeSel"}},
  };
  for (const auto& [index, names] : cases) {
    auto list = makeList();
    Names registered;
    DialogDriver driver([&](Panel& dialog) { registered = dialog.callbackNames(); });
    list->edit(index);
    EXPECT_EQ(registered, names) << index;
  }
  FastSampling fast;
  fast.addGroup("g");
  FastSamplingController controller(&fast, &factors(), nullptr);
  Names registered;
  DialogDriver driver([&](Panel& dialog) { registered = dialog.callbackNames(); });
  controller.selectGroupMembers("g");
  EXPECT_EQ(registered,
            (Names{"selectAvailable", "selectSelected", "right", "left", "cancel", "ok"}));
}

// F1 with a help context calls help with that context. Sobol has none, so F1 falls back to its
// Help button. The driver records each hint window's title and hides the window, which gives two
// "Help - Sobol" titles there and one elsewhere.
TEST_F(SamplingDialogs, HintsAndHelpContexts) {
  addNormals(factors(), 3);
  const struct {
    int index;
    const char* hintTitle;
    int context;  // -1: none
  } cases[] = {{0, "Help - Fast", 4},       {1, "Help - Fixed Samples", 5},
               {2, "Help - Latin HyperCube", 6}, {4, "Help - Morris", 7},
               {3, "Help - QuasiRandom LpTau", 8}, {5, "Help - Random", 9},
               {6, "Help - replicated Latin hypercube", 10}, {7, "Help - Sobol", -1}};
  for (const auto& c : cases) {
    auto list = makeList();
    DialogDriver driver([&](Panel& dialog) {
      boxes.helpCalls.clear();
      // helpCalls is cleared here, inside the dialog, so only the F1 call is counted.
      dialog.help();  // F1: the window's help context, else its Help button
      if (c.context < 0) {
        EXPECT_TRUE(boxes.helpCalls.empty()) << c.index;
      } else {
        ASSERT_EQ(boxes.helpCalls.size(), 1u) << c.index;
        EXPECT_EQ(boxes.helpCalls[0].context, c.context);
      }
      dialog.runCallback("help");
      dialog.close();
    });
    EXPECT_EQ(list->edit(c.index), 0);
    // otherWindows lists each hint window the driver saw after the design dialog, in the order
    // they opened.
    EXPECT_EQ(driver.otherWindows, std::vector<std::string>(c.context < 0 ? 2 : 1, c.hintTitle)) << c.index;
  }
}

}  // namespace
}  // namespace pyxtar
