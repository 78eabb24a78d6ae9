// An extended FAST design in the running program: the size asked for in the FAST dialog stays the
// size every Generate starts from, so the same settings and seed give the same sample each time,
// after the dialog is confirmed unchanged and after the project is saved and opened again; the
// summary states the rows the sample gets.

#include "prep/factor.h"
#include "prep/factor_list.h"
#include "prep/fast_sampling.h"
#include "tests/gui/program/program_support.h"

#include <QListWidget>

namespace pyxtar {
namespace {

using namespace program_testing;

// 4 Normal factors and a Constant; FAST on groups with the group {a, c}; 650 runs asked, seed 5:
// 3 units of 216 rows, the group 3 curves of 65 points, b and d one curve of 8 x 26 + 1 points.
constexpr int kRows = 3 * 65 + 2 * 209;

class FastDesignTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    FactorList list;
    for (const char* name : {"a", "b", "c", "d"}) {
      auto factor = createFactor("Normal");
      factor->setName(name);
      list.addFactor(std::move(factor));
    }
    auto constant = createFactor("Constant");
    constant->setName("k");
    list.addFactor(std::move(constant));
    std::string error, warning;
    ASSERT_EQ(saveFactorFile(path("five.fac"), list, error, warning), 1) << error;
  }

  // Configure...: the factor file, FAST set up in its dialog by `fast` (which closes it), the
  // sample file; OK.
  void configure(const std::function<void(Panel&)>& fast, bool firstTime) {
    script.on("PPrepMain", [&](Panel& prep) {
      if (firstTime) {
        dialogs.answerFile(path("five.fac"));
        press(prep, "BInputSelection");
        pickMethod(prep, "Fast");
      }
      script.on("PFast", fast);
      press(prep, "BSpecify");
      if (firstTime) {
        dialogs.answerFile(path("fast.sam"));
        press(prep, "BOutputSelection");
      }
      press(prep, "BOk");
    });
    press(*panel, "BConfigure");
    ASSERT_TRUE(script.allUsed()) << ::testing::PrintToString(script.pending());
  }

  // Generate and the sample's rows; the question whether to delete the sample held, when it
  // comes, is answered yes.
  std::vector<std::vector<double>> generate() {
    dialogs.onBox = [this](const BoxRequest& box) {
      if (box.message.find("One sample set already exists") != std::string::npos) dialogs.answerBox(true);
    };
    press(*panel, "BGenerate");
    dialogs.onBox = nullptr;
    const SampleValues& samples = configuration().getPrep().getSamples();
    std::vector<std::vector<double>> rows(static_cast<std::size_t>(samples.getLineCount()));
    for (int i = 0; i < samples.getLineCount(); ++i) {
      rows[static_cast<std::size_t>(i)].resize(static_cast<std::size_t>(samples.getColumnCount()));
      samples.getLine(i, rows[static_cast<std::size_t>(i)].data());
    }
    return rows;
  }
};

TEST_F(FastDesignTest, TheSameSettingsAndSeedGiveTheSameSampleAtEveryGenerate) {
  configure(
      [this](Panel& fast) {
        typeInto(fast, "NExecution", "650");
        typeInto(fast, "NSeed", "5");
        choose(fast, "OSettings", 2);  // all first and total order effects on groups
        dialogs.answerText("ac");
        press(fast, "BNewGroup");
        auto* groups = fast.gadget<QListWidget>("SlGroups");
        ASSERT_EQ(groups->count(), 1);
        groups->setCurrentRow(0);
        script.on("PGroupSelect", [](Panel& members) {
          auto* available = members.gadget<QListWidget>("SlAvailable");
          for (const char* name : {"a", "c"}) {
            const auto found = available->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << name;
            found.front()->setSelected(true);
          }
          press(members, "BRight");
          press(members, "BOk");
        });
        press(fast, "BModify");
        press(fast, "BOk");
      },
      true);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_NE(text("TeConfiguration").find("Samples to generate: " + std::to_string(kRows)), std::string::npos)
      << text("TeConfiguration");

  const std::vector<std::vector<double>> first = generate();
  ASSERT_EQ(first.size(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(generate(), first);
  EXPECT_EQ(generate(), first);

  // The dialog shows the size asked for; confirmed unchanged, the sample stays what it was.
  std::string shown;
  configure(
      [&shown](Panel& fast) {
        shown = fast.gadget<QLineEdit>("NExecution")->text().toStdString();
        press(fast, "BOk");
      },
      false);
  EXPECT_EQ(shown, "650");
  EXPECT_EQ(configuration().getPrep().getSamples().getLineCount(), kRows);
  EXPECT_TRUE(configuration().sampleFitsFactors());
  EXPECT_EQ(generate(), first);

  // Saved and opened again: the same sample; the design confirmed unchanged makes it again. The
  // file holds the rows made, not the size asked for: the dialog offers the smallest size that
  // makes the same units.
  const std::string project = path("fast.psc");
  dialogs.answerFile(project);
  panel->menuEntry("MnMenu", 0, 1)->trigger();  // File > Save
  restart();
  dialogs.answerFile(project);
  panel->menuEntry("MnMenu", 0, 0)->trigger();  // File > Open
  ASSERT_EQ(configuration().getPrep().getSamples().getLineCount(), kRows);
  configure(
      [&shown](Panel& fast) {
        shown = fast.gadget<QLineEdit>("NExecution")->text().toStdString();
        press(fast, "BOk");
      },
      false);
  EXPECT_EQ(shown, std::to_string(3 * 209));
  EXPECT_NE(text("TeConfiguration").find(": " + std::to_string(kRows) + "\n"), std::string::npos)
      << text("TeConfiguration");
  EXPECT_EQ(generate(), first);
  for (const BoxRequest& box : dialogs.boxes) EXPECT_NE(box.kind, BoxKind::Error) << box.message;
}

}  // namespace
}  // namespace pyxtar
