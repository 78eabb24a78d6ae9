// An internal model's inputs and the sample's factors after the pre-processor put the factors in
// another order (the output format window): the link window opens with each input beside the
// factor of its name, a row that pairs two different names is said before the model computes with
// it, and every run computes y = 100 a + 10 b + c from the columns of factors a, b and c.

#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/factor_uniform.h"
#include "prep/random_sampling.h"
#include "study/internal_model.h"
#include "tests/gui/program/program_support.h"

#include <QTest>

#include <algorithm>

namespace pyxtar {
namespace {

using namespace program_testing;

constexpr int kRuns = 20;
const char* const kLink = "Link between model and sample factors";

class LinkedInputsTest : public ProgramTest {
 protected:
  // Factors a, b, c (Uniform on [1, 2], [3, 4], [5, 6]), a Random design of 20 runs written to
  // linked.sam; the model y = 100 a + 10 b + c written in the model windows; Start.
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    PrepConfiguration prep;
    const double lower[] = {1, 3, 5};
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
      auto factor = std::make_unique<UniformFactor>();
      factor->setName(names[i]);
      factor->clearIntervals();
      ASSERT_EQ(factor->addInterval(Interval(lower[i], lower[i] + 1, 1.0)), 1);
      prep.getFactors().addFactor(std::move(factor));
    }
    prep.getFactors().setSourceLabel("Using factors from panel");
    RandomSampling random;
    ASSERT_EQ(random.setExecutions(kRuns), 1);
    prep.setSamplingMethod(&random);
    prep.setSampleFileName(path("linked.sam"));
    press(*panel, "BMonteCarlo");
    configuration().setPrep(prep);

    ASSERT_NO_FATAL_FAILURE(newInternalModel({{"y", "100*a+10*b+c"}}));
    ASSERT_NO_FATAL_FAILURE(start([](Panel& link) { press(link, "BOk"); }));
    ASSERT_NO_FATAL_FAILURE(expectHundredATenBC());
  }

  // Configure..., Output format...: the factor in row `row` moved one place down; OK, OK.
  void moveFactorDown(int row) {
    script.on("PPrepMain", [this, row](Panel& prep) {
      script.on("POutputSelection", [row](Panel& order) {
        auto* factors = order.gadget<Matrix>("MaFactors");
        ASSERT_NE(factors, nullptr);
        QTest::mouseClick(factors->viewport(), Qt::LeftButton, {},
                          factors->visualItemRect(factors->item(row, 0)).center());
        press(order, "BScrollDown");
        press(order, "BOk");
      });
      press(prep, "BSetting");
      press(prep, "BOk");
    });
    press(*panel, "BConfigure");
    ASSERT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
  }

  // Start, with `link` done in the link window; the error boxes shown.
  void start(const std::function<void(Panel&)>& link) {
    script.on(kLink, link);
    dialogs.boxes.clear();
    press(*panel, "BStart");
    ASSERT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
    for (const BoxRequest& box : dialogs.boxes)
      if (box.kind == BoxKind::Error) ADD_FAILURE() << box.message;
  }

  std::vector<std::string> factorNames() {
    std::vector<std::string> names;
    const FactorList& factors = configuration().getPrep().getFactors();
    for (int i = 0; i < factors.size(); ++i) names.push_back(factors.getFactor(i)->getName());
    return names;
  }
  static std::vector<std::string> column(Panel& link, int column) {
    auto* table = link.gadget<Matrix>("MaLinks");
    std::vector<std::string> texts;
    for (int row = 0; row < table->rows(); ++row) texts.push_back(table->cellText(column, row));
    return texts;
  }

  // Every run computed y = 100 a + 10 b + c from its sample row, each factor's value taken from
  // the column of its name.
  void expectHundredATenBC() {
    const std::vector<std::string> names = factorNames();
    auto columnOf = [&](const char* name) {
      return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    const int a = columnOf("a"), b = columnOf("b"), c = columnOf("c");
    ASSERT_LT(std::max({a, b, c}), 3);
    ModelLink& model = configuration().getModel();
    SampleValues& samples = configuration().getPrep().getSamples();
    ASSERT_EQ(model.getRunCount(), kRuns);
    ASSERT_EQ(samples.getLineCount(), kRuns);
    for (int run = 0; run < kRuns; ++run) {
      double x[3] = {0, 0, 0};
      for (int k = 0; k < 3; ++k) ASSERT_EQ(samples.getElement(run, k, x[k]), 1);
      ASSERT_TRUE(x[a] >= 1 && x[a] <= 2 && x[b] >= 3 && x[b] <= 4 && x[c] >= 5 && x[c] <= 6);
      std::vector<double> values;
      ASSERT_EQ(model.getResults().readRun(run, values), 1);
      ASSERT_EQ(values.size(), 1u);
      // The model reads its inputs at six significant digits.
      EXPECT_NEAR(values[0], 100 * x[a] + 10 * x[b] + x[c], 1e-3) << "run " << run;
    }
  }
};

// a, b, c put in the order b, a, c: the window opens paired by name, and OK with nothing moved
// computes with each factor's own column.
TEST_F(LinkedInputsTest, TheLinkWindowOpensPairedByNameAfterTheFactorsMoved) {
  ASSERT_NO_FATAL_FAILURE(moveFactorDown(0));
  ASSERT_EQ(factorNames(), (std::vector<std::string>{"b", "a", "c"}));
  dialogs.answerBox(true);  // a new sample in place of the one made for the old order, if asked
  ASSERT_NO_FATAL_FAILURE(start([](Panel& link) {
    EXPECT_EQ(column(link, 0), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(column(link, 1), (std::vector<std::string>{"b", "a", "c"}));
    press(link, "BOk");
  }));
  for (const BoxRequest& box : dialogs.boxes)
    EXPECT_EQ(box.message.find("takes the values of"), std::string::npos) << box.message;
  expectHundredATenBC();
  EXPECT_TRUE(panel->isSensitive("BAnalyse"));
}

// A row that pairs two different names is said on OK, and No keeps the window; Cancel runs the
// model held only once its pairs are confirmed, and No there runs nothing.
TEST_F(LinkedInputsTest, PairsOfDifferentNamesAreSaidBeforeTheModelComputes) {
  ASSERT_NO_FATAL_FAILURE(moveFactorDown(0));  // b, a, c
  std::vector<double> before;
  ASSERT_EQ(configuration().getModel().getResults().readRun(0, before), 1);
  // In the window: input b moved down beside factor a; OK; No; Cancel; then the run's own
  // question about the model held (a, b, c beside b, a, c): No.
  std::vector<std::string> asked;
  script.on(kLink, [&](Panel& link) {
    auto* table = link.gadget<Matrix>("MaLinks");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(table->item(0, 1)).center());
    press(link, "BDown");
    EXPECT_EQ(column(link, 1), (std::vector<std::string>{"a", "b", "c"}));
    const std::size_t boxes = dialogs.boxes.size();
    dialogs.answerBox(false);
    press(link, "BOk");
    ASSERT_EQ(dialogs.boxes.size(), boxes + 1);
    asked.push_back(dialogs.boxes.back().message);
    EXPECT_TRUE(link.isVisible());
    dialogs.answerBox(false);  // the run's question
    press(link, "BCancel");
  });
  press(*panel, "BStart");
  ASSERT_TRUE(script.allUsed());
  ASSERT_FALSE(dialogs.boxes.empty());
  asked.push_back(dialogs.boxes.back().message);
  const std::string pairs =
      "Model input a takes the values of sample factor b.\n"
      "Model input b takes the values of sample factor a.\n";
  EXPECT_EQ(asked, (std::vector<std::string>{pairs + "Keep these pairs?",
                                             pairs + "Run the model with these pairs?"}));
  // Nothing ran: the results are those of the first run.
  std::vector<double> after;
  ASSERT_EQ(configuration().getModel().getRunCount(), kRuns);
  ASSERT_EQ(configuration().getModel().getResults().readRun(0, after), 1);
  EXPECT_EQ(after, before);
  EXPECT_EQ(configuration().getModel().getInternalModel()->getFactorName(0), std::string("a"));

  // Yes to the pairs on OK: the model computes with them, as the user chose.
  ASSERT_NO_FATAL_FAILURE(start([&](Panel& link) {
    auto* table = link.gadget<Matrix>("MaLinks");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(table->item(0, 1)).center());
    press(link, "BDown");
    dialogs.answerBox(true);  // "Keep these pairs?"
    dialogs.answerBox(true);  // a new sample in place of the one made for the old order, if asked
    press(link, "BOk");
  }));
  ModelLink& model = configuration().getModel();
  SampleValues& samples = configuration().getPrep().getSamples();
  for (int run = 0; run < kRuns; ++run) {
    double x0 = 0, x1 = 0, x2 = 0;
    ASSERT_EQ(samples.getElement(run, 0, x0), 1);
    ASSERT_EQ(samples.getElement(run, 1, x1), 1);
    ASSERT_EQ(samples.getElement(run, 2, x2), 1);
    std::vector<double> values;
    ASSERT_EQ(model.getResults().readRun(run, values), 1);
    EXPECT_NEAR(values.at(0), 100 * x0 + 10 * x1 + x2, 1e-3) << "run " << run;
  }
}

// No to "Run the model with these pairs?" starts no run: nothing failed, so no error is shown,
// the status line says the run was not started, See log... stays greyed (there is no log of a
// run), and the results are those held before.
TEST_F(LinkedInputsTest, NoToThePairsStartsNoRun) {
  ASSERT_NO_FATAL_FAILURE(moveFactorDown(0));  // b, a, c beside the model's a, b, c
  // The sample layout and back: See log... is greyed until a run ends.
  press(*panel, "BAbortMonteCarlo");
  press(*panel, "BMonteCarlo");
  ASSERT_FALSE(panel->isSensitive("BSeeLog"));
  std::vector<double> before;
  ASSERT_EQ(configuration().getModel().getResults().readRun(0, before), 1);
  const bool unsaved = study().unsaved();

  script.on(kLink, [this](Panel& link) {
    dialogs.answerBox(false);  // "Run the model with these pairs?"
    press(link, "BCancel");
  });
  dialogs.boxes.clear();
  press(*panel, "BStart");
  ASSERT_TRUE(script.allUsed());
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Question);
  const std::string status = panel->label("MlKelvora");
  EXPECT_EQ(status.rfind("Monte Carlo execution not started", 0), 0u) << status;
  EXPECT_EQ(status.find("failed"), std::string::npos) << status;
  EXPECT_FALSE(panel->isSensitive("BSeeLog"));
  std::vector<double> after;
  ASSERT_EQ(configuration().getModel().getRunCount(), kRuns);
  ASSERT_EQ(configuration().getModel().getResults().readRun(0, after), 1);
  EXPECT_EQ(after, before);
  EXPECT_EQ(study().unsaved(), unsaved);

  // A run that does start makes See log... available, whatever it gives.
  dialogs.answerBox(true);  // a new sample in place of the one made for the old order, if asked
  ASSERT_NO_FATAL_FAILURE(start([](Panel& link) { press(link, "BOk"); }));
  EXPECT_TRUE(panel->isSensitive("BSeeLog"));
  EXPECT_EQ(panel->label("MlKelvora").rfind("Monte Carlo execution completed", 0), 0u)
      << panel->label("MlKelvora");
}

}  // namespace
}  // namespace pyxtar
