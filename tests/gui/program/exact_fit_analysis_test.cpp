// Partial correlations of an output that the factors explain exactly, as the user meets them: four
// factors a, b, c, d (Uniform on [0, 1]), a Latin Hypercube of 500 runs, the internal model
// y = a + b, z = a + b + 1e-4 c, w = exp(3 a) written in the model windows, Start, and the
// standard sensitivity window of the post-processor on PCC and PRCC. Where the other factors
// explain an output exactly, a factor without effect has a partial correlation of 0/0: the sheets
// show "n/a" with the reason instead of +-1 drawn from round-off, and it takes no rank.

#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/factor_uniform.h"
#include "prep/latin_sampling.h"
#include "gui/spop/sa_random_panel.h"
#include "tests/gui/program/program_support.h"

#include <QTabWidget>
#include <QTest>

#include <cmath>

namespace pyxtar {
namespace {

using namespace program_testing;

constexpr int kPcc = 2, kPrcc = 3, kSrc = 4;

class ExactFitAnalysisTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    PrepConfiguration prep;
    for (const char* name : {"a", "b", "c", "d"}) {
      auto factor = std::make_unique<UniformFactor>();
      factor->setName(name);
      prep.getFactors().addFactor(std::move(factor));
    }
    prep.getFactors().setSourceLabel("Using factors from panel");
    LatinSampling latin;
    ASSERT_EQ(latin.setExecutions(500), 1);
    prep.setSamplingMethod(&latin);
    prep.setSampleFileName(path("exact.sam"));
    press(*panel, "BMonteCarlo");
    configuration().setPrep(prep);

    ASSERT_NO_FATAL_FAILURE(newInternalModel({{"y", "a+b"}, {"z", "a+b+0.0001*c"}, {"w", "exp(3*a)"}}));
    script.on("Link between model and sample factors", [](Panel& link) { press(link, "BOk"); });
    press(*panel, "BStart");
    ASSERT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
    ASSERT_EQ(configuration().getModel().getRunCount(), 500);
  }

  static std::string cell(const Matrix& sheet, int column, int row) { return sheet.cellText(column, row); }
  // The tooltip of a sheet cell.
  static std::string tip(const Matrix& sheet, int column, int row) {
    const QTableWidgetItem* item = sheet.item(row, column);
    return item != nullptr ? item->toolTip().toStdString() : std::string();
  }
};

TEST_F(ExactFitAnalysisTest, FactorsWithoutEffectOnAnExactlyExplainedOutputShowNotAvailable) {
  std::vector<std::string> pcc[3], prcc[3], pccTips[3], prccTips[3], srcColours;
  std::vector<std::string> singleValues, singleRanks, singleTips;
  std::vector<double> chartOfY;
  bool sensitivityShown = false;
  const bool opened = analyse([&](Panel& spop) {
    for (int row = 0; row < 3; ++row) addOutput(spop, row);
    ASSERT_EQ(configuration().getSpop().getSelection(), (std::vector<std::string>{"y", "z", "w"}));
    script.on("PSaRandom", [&](Panel& sa) {
      sensitivityShown = true;
      auto& sheet = *sa.gadget<Matrix>("ShIndexes");
      auto read = [&](std::vector<std::string>* texts, std::vector<std::string>* tips) {
        for (int o = 0; o < 3; ++o)
          for (int f = 0; f < 4; ++f) {
            texts[o].push_back(cell(sheet, o + 1, f + 1));
            if (tips != nullptr) tips[o].push_back(tip(sheet, o + 1, f + 1));
          }
      };
      choose(sa, "OIndex", kPcc);
      read(pcc, pccTips);
      choose(sa, "OIndex", kPrcc);
      read(prcc, prccTips);
      choose(sa, "OIndex", kSrc);
      for (int f = 0; f < 4; ++f) {
        const QColor colour = sheet.item(f + 1, 1)->background().color();
        srcColours.push_back(colour == x11Colour("Pale Green")   ? "significant"
                                : colour == x11Colour("Indian Red") ? "not significant"
                                                                    : colour.name().toStdString());
      }
      choose(sa, "OIndex", kPcc);
      // The chart draws no point for a value that is not available: c and d stay off the top.
      auto* random = dynamic_cast<SaRandomPanel*>(&sa);
      ASSERT_NE(random, nullptr);
      const auto& markers = random->graph().markers();
      ASSERT_EQ(markers.size(), 4u);
      for (int f = 0; f < 4; ++f) chartOfY.push_back(markers[static_cast<std::size_t>(f)]->data.at(0).y());

      // The details of y: a double click on its heading.
      script.on("PSaSingle", [&](Panel& single) {
        auto* values = single.findChild<QTabWidget*>("NoIndexes");
        ASSERT_NE(values, nullptr);
        const Matrix& page0 = *values->widget(0)->findChild<Matrix*>("ShIndexes");
        const Matrix& page1 = *values->widget(1)->findChild<Matrix*>("ShIndexes");
        for (int f = 0; f < 4; ++f) {
          singleValues.push_back(cell(page0, kPcc + 1, f + 1));
          singleRanks.push_back(cell(page1, kPcc + 1, f + 1));
          singleTips.push_back(tip(page1, kPcc + 1, f + 1));
        }
        dialogs.answerFile(path("y.txt"));
        press(single, "BSaveTable");
        press(single, "BDismiss");
      });
      const QPoint heading = sheet.visualItemRect(sheet.item(0, 1)).center();
      QTest::mouseClick(sheet.viewport(), Qt::LeftButton, {}, heading);
      QTest::mouseDClick(sheet.viewport(), Qt::LeftButton, {}, heading);
      press(sa, "BDismiss");
    });
    press(spop, "BSa");
  });
  ASSERT_TRUE(opened);
  ASSERT_TRUE(sensitivityShown);
  EXPECT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
  for (const BoxRequest& box : dialogs.boxes) EXPECT_NE(box.kind, BoxKind::Error) << box.message;

  const std::string exactly = "The other factors explain the output exactly";
  const std::string ranksExactly = "The other factors explain the ranks of the output exactly";
  using Texts = std::vector<std::string>;
  // y = a + b: +-1 stays for a and b; c and d are 0/0.
  EXPECT_EQ(pcc[0], (Texts{"1.0000", "1.0000", "n/a", "n/a"}));
  EXPECT_EQ(pccTips[0][0], "");
  for (int f : {2, 3}) EXPECT_EQ(pccTips[0][f].substr(0, exactly.size()), exactly) << pccTips[0][f];
  // z = a + b + 1e-4 c: c has its true value 1; d is 0/0.
  EXPECT_EQ(pcc[1], (Texts{"1.0000", "1.0000", "1.0000", "n/a"}));
  // w = exp(3 a): on the values every factor has a partial correlation, a near 1.
  for (int f = 0; f < 4; ++f) EXPECT_NE(pcc[2][f], "n/a");
  // On ranks w is a: the other factors' PRCC are 0/0; y and z are no exact fit on ranks.
  EXPECT_EQ(prcc[2], (Texts{"1.0000", "n/a", "n/a", "n/a"}));
  for (int f : {1, 2, 3}) EXPECT_EQ(prccTips[2][f].substr(0, ranksExactly.size()), ranksExactly);
  for (int o : {0, 1})
    for (int f = 0; f < 4; ++f) EXPECT_NE(prcc[o][f], "n/a") << o << " " << f;
  // SRC of c and d is round-off around 0: shown, but not significant.
  EXPECT_EQ(srcColours, (Texts{"significant", "significant", "not significant", "not significant"}));

  ASSERT_EQ(chartOfY.size(), 4u);
  EXPECT_EQ(chartOfY[0], 1.0);
  EXPECT_EQ(chartOfY[1], 1.0);
  EXPECT_TRUE(std::isnan(chartOfY[2]));
  EXPECT_TRUE(std::isnan(chartOfY[3]));

  // The single-output window: the values and the ranks, with the reason; a and b take the ranks.
  EXPECT_EQ(singleValues, (Texts{"1", "1", "n/a", "n/a"}));
  EXPECT_EQ(singleRanks, (Texts{"1", "2", "n/a", "n/a"}));
  EXPECT_EQ(singleTips[2].substr(0, exactly.size()), exactly);
  const std::string table = readText(path("y.txt"));
  EXPECT_NE(table.find("n/a:\nPCC of c, d: " + exactly), std::string::npos) << table;
}

}  // namespace
}  // namespace pyxtar
