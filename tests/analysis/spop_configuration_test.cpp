/*
 * Tests that SpopConfiguration keeps its state correctly and writes it to, and reads it from, a
 * text section. That state is the records (name and value), the selection of output names or
 * expressions, an optional sensitivity result and the uncertainty results. computedResult builds a
 * computed result of each kind from small designs, and sectionText writes a configuration to a
 * string. The tests check that a section reads back to the same state and writes back to the same
 * text. They check that damaged or truncated input sets failbit, and that selection changes keep a
 * result's kind and settings but drop its computed values. The remembered directories are global,
 * so the fixture resets them before and after each test.
 */
#include "analysis/spop_configuration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include <functional>
#include <sstream>

#include "analysis/fast_result.h"
#include "analysis/importance_result.h"
#include "analysis/morris_result.h"
#include "analysis/sobol_result.h"
#include "analysis/standard_result.h"
#include "platform/number_format.h"
#include "platform/remembered_dirs.h"
#include "tests/analysis/design_models.h"

namespace pyxtar {
namespace {

using testing::outputColumn;

// Writes with the classic locale so numbers always use '.' as the decimal separator, and text
// compares equal whatever the global locale is.
std::string sectionText(const SpopConfiguration& c) {
  std::ostringstream out;
  useClassicLocale(out);
  SpopConfiguration::write(out, c);
  return out.str();
}

// A computed result of every kind, from small designs.
std::unique_ptr<SaResult> computedResult(int kind) {
  // The middle entry is constant, so each design has one constant column among two stochastic
  // ones, as the 2.0 column in the standard samples shows.
  const std::vector<std::string> names = {"a", "k", "b"};
  const std::vector<int> types = {kStochasticEntry, kConstantEntry, kStochasticEntry};
  // Any kind not matched below, the Sobol kind included, falls to the default branch.
  switch (kind) {
    case kStandardResultKind: {
      auto r = std::make_unique<StandardResult>();
      SampleValues inputs(3);
      std::vector<double> y;
      // Twelve samples whose output depends on a and b but not on the constant k.
      for (int i = 0; i < 12; ++i) {
        const double a = std::sin(i * 1.7), b = std::cos(i * 0.9);
        inputs.appendLine(std::vector<double>{a, 2.0, b});
        y.push_back(a + 0.3 * b * b);
      }
      SampleValues outputs = outputColumn(y);
      EXPECT_EQ(r->computeFromSamples(names, types, inputs, outputs), 1) << r->getErrorText();
      return r;
    }
    case kMorrisResultKind: {
      auto r = std::make_unique<MorrisResult>();
      SampleValues outputs = outputColumn({0.5, 1.5, 1.0, 0.25, 2.0, 0.0});
      EXPECT_EQ(r->computeFromDesign(names, types, {4, 2, 6, {-1, 0, 1, -1, 1, 0}}, outputs), 1);
      return r;
    }
    case kFastResultKind: {
      auto r = std::make_unique<FastResult>();
      std::vector<double> y;
      for (int k = 0; k < 2 * 17; ++k) y.push_back(std::sin(0.3 * k * k));
      FastDesign design;
      design.mode = 1;
      design.groupInformation = {{2, 1, 17, 17}, {2, 1, 17, 17}};
      SampleValues outputs = outputColumn(y);
      EXPECT_EQ(r->computeFromDesign(names, types, design, outputs), 1) << r->getErrorText();
      return r;
    }
    case kImportanceResultKind: {
      auto r = std::make_unique<ImportanceResult>();
      ReplicatedLatinDesign design{4, 2, 2, 0, {{0, 3, 1, 2}, {}, {0, 2, 1, 3}}};
      SampleValues outputs = outputColumn({1, 3, 5, 8});
      EXPECT_EQ(r->computeFromDesign(names, types, design, outputs), 1) << r->getErrorText();
      return r;
    }
    default: {
      auto r = std::make_unique<SobolResult>();
      std::vector<double> y;
      for (int i = 0; i < 2 * 5; ++i) y.push_back(std::sin(1.0 + i * i));
      SampleValues outputs = outputColumn(y);
      EXPECT_EQ(r->computeFromDesign(names, types, {2, 3, 2}, outputs), 1) << r->getErrorText();
      return r;
    }
  }
}

class SpopConfigurationTest : public ::testing::Test {
 protected:
  void SetUp() override { resetRememberedDirectories(); }
  void TearDown() override { resetRememberedDirectories(); }
};

TEST_F(SpopConfigurationTest, SectionRoundTripForEveryResultKind) {
  // Relies on the result kinds being consecutive integers from the standard kind to the Sobol
  // kind.
  for (int kind = kStandardResultKind; kind <= kSobolResultKind; ++kind) {
    SpopConfiguration c;
    c.setVariables({"out1", "second output"});
    // Only record 1 is set, so record 0 must read back with its default value of 1.0.
    ASSERT_EQ(c.setValue(1, 2.75f), 1);
    c.addSelected("out1");
    // A selection entry may be an expression over outputs, not only a variable name.
    c.addSelected("out1 * 2 + second[max]");
    std::unique_ptr<SaResult> result = computedResult(kind);
    ASSERT_EQ(result->isComputed(), 1) << kind;
    c.setResult(result.get());
    SampleValues ua = testing::outputMatrix({{1, 2, 3, 4}, {0.5, 0.25, 8, 1}});
    ASSERT_EQ(c.getUaResults().compute({"out1", "second output"}, ua), 1);

    const std::string text = sectionText(c);
    // The trailing word checks that read consumes exactly the section and stops there.
    std::istringstream in(text + "after\n");
    useClassicLocale(in);
    SpopConfiguration back;
    SpopConfiguration::read(in, back);
    ASSERT_FALSE(in.fail()) << kind << "\n" << text;
    EXPECT_EQ(back.getSelection(), c.getSelection());
    ASSERT_EQ(back.getRecordCount(), 2);
    EXPECT_EQ(back.getRecord(1)->name, "second output");
    EXPECT_EQ(back.getRecord(1)->value, 2.75f);
    EXPECT_EQ(back.getRecord(0)->value, 1.0f);
    ASSERT_NE(back.getResult(), nullptr);
    EXPECT_EQ(back.getResult()->getKind(), kind);
    EXPECT_EQ(back.getResult()->isComputed(), 1);
    // Every entry must match by name and by value, so the whole result, and not only its kind,
    // survives the round trip.
    ASSERT_EQ(back.getResult()->getEntryCount(), result->getEntryCount());
    for (int e = 0; e < result->getEntryCount(); ++e) {
      EXPECT_EQ(back.getResult()->getEntry(e)->name, result->getEntry(e)->name);
      // Exactly the same values; a value that is not available (not-a-number) stays so.
      EXPECT_THAT(back.getResult()->getEntry(e)->values,
                  ::testing::Pointwise(::testing::NanSensitiveDoubleNear(0.0), result->getEntry(e)->values))
          << kind << " " << e;
    }
    EXPECT_EQ(back.getUaResults().getVariableCount(), 2);
    EXPECT_EQ(back.getUaResults().getMean(1), c.getUaResults().getMean(1));
    // Writing what was read gives the same text, so the format has exactly one text for each
    // state.
    EXPECT_EQ(sectionText(back), text);
    std::string rest;
    in >> rest;  // the uncertainty block ends after its last number
    EXPECT_EQ(rest, "after");
  }
}

TEST_F(SpopConfigurationTest, WithoutResultAndWithoutRecords) {
  SpopConfiguration c;
  const std::string text = sectionText(c);
  // No selection, no records, an empty directory line, and -1 for no result.
  EXPECT_EQ(text.substr(0, 8), "0\n0\n\n-1\n");  // the directory line is empty
  std::istringstream in(text);
  SpopConfiguration back;
  // The target already holds a record and a result, so this checks that read replaces old state
  // rather than merging with it.
  back.setVariables({"old"});
  back.createResult(7);
  SpopConfiguration::read(in, back);
  EXPECT_FALSE(in.fail());
  EXPECT_EQ(back.getRecordCount(), 0);
  EXPECT_EQ(back.getResult(), nullptr);
  EXPECT_EQ(back.getSelectionCount(), 0);
}

TEST_F(SpopConfigurationTest, RememberedDirectoryTravelsWithTheSection) {
  // The remembered directory is global state, and it is written into the section.
  const std::string directory = PYXTAR_BINARY_DIR;
  ASSERT_TRUE(setSpopDirectory(directory));
  SpopConfiguration c;
  c.setVariables({"y"});
  const std::string text = sectionText(c);
  EXPECT_NE(text.find("\n" + directory + "\n"), std::string::npos);
  // Clearing the global state here means only the read can restore it.
  resetRememberedDirectories();
  std::istringstream in(text);
  SpopConfiguration back;
  SpopConfiguration::read(in, back);
  EXPECT_FALSE(in.fail());
  EXPECT_EQ(spopDirectory(), directory);
}

// Names are stored one per line, so inner blanks, tabs and very long names survive. An empty name
// survives, and a newline inside a name reads back as a space.
TEST_F(SpopConfigurationTest, LongNamesAreWholeLines) {
  SpopConfiguration c;
  const std::string longName(5000, 'v');
  c.setVariables({longName, "with  blanks\tand tab"});
  c.addSelected(std::string(4095, 's') + "[max]");
  c.addSelected("");
  c.addSelected("broken\nname");
  std::istringstream in(sectionText(c));
  SpopConfiguration back;
  SpopConfiguration::read(in, back);
  ASSERT_FALSE(in.fail());
  EXPECT_EQ(back.getRecord(0)->name, longName);
  EXPECT_EQ(back.getRecord(1)->name, "with  blanks\tand tab");
  ASSERT_EQ(back.getSelectionCount(), 3);
  EXPECT_EQ(back.getSelection()[0], c.getSelection()[0]);
  EXPECT_EQ(back.getSelection()[1], "");
  EXPECT_EQ(back.getSelection()[2], "broken name");
}

TEST_F(SpopConfigurationTest, DamagedSectionsFailTheStream) {
  SpopConfiguration c;
  c.setVariables({"y"});
  c.addSelected("y");
  c.setResult(computedResult(kMorrisResultKind).get());
  // The good section is the source for the truncated inputs below. The hand-written inputs above
  // use the same layout: selection count and names, record count with name and value pairs,
  // directory line, result code, then the uncertainty block.
  const std::string good = sectionText(c);
  // Record values below 0 or beyond the single-precision range of a record are damage.
  std::vector<std::string> damaged = {"-1\n", "1\ny\n-2\n", "1\ny\n1\ny\n-0.5\n\n-1\n0\n",
                                      "1\ny\n1\ny\n1e39\n\n-1\n0\n", "1\ny\n1\ny\ninf\n\n-1\n0\n", "x", ""};
  // Every truncation of the good section before its last block (a last block that says "no
  // variables" is complete after its first line).
  std::ostringstream ua;
  UaResults::write(ua, c.getUaResults());
  // Cuts run up to and including the start of the uncertainty block, so even a section whose last
  // block is entirely missing must fail.
  for (std::size_t cut = 0; cut <= good.size() - ua.str().size(); ++cut) damaged.push_back(good.substr(0, cut));
  for (const std::string& text : damaged) {
    std::istringstream in(text);
    SpopConfiguration back;
    SpopConfiguration::read(in, back);
    EXPECT_TRUE(in.fail()) << "[" << text << "]";
  }
  // A failed stream reads nothing.
  std::istringstream failed(good);
  // With failbit already set, read must leave the target as it was, here with one record.
  failed.setstate(std::ios::failbit);
  SpopConfiguration untouched;
  untouched.setVariables({"kept"});
  SpopConfiguration::read(failed, untouched);
  EXPECT_EQ(untouched.getRecordCount(), 1);
}

TEST_F(SpopConfigurationTest, RecordsSelectionAndModifiedFlag) {
  SpopConfiguration c;
  EXPECT_EQ(c.isModified(), 0);
  c.setVariables({"a", "b"});
  // Values must be finite and at least zero; negative, infinite and NaN values are rejected with
  // 0. Zero itself is accepted.
  EXPECT_EQ(c.setValue(0, -0.5f), 0);
  EXPECT_EQ(c.setValue(0, std::numeric_limits<float>::infinity()), 0);
  EXPECT_EQ(c.setValue(0, std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(c.setValue(0, 0.0f), 1);
  EXPECT_EQ(c.getRecord(0)->value, 0.0f);
  // Indices outside 0 to the record count minus one are rejected.
  EXPECT_EQ(c.setValue(2, 1.0f), 0);
  EXPECT_EQ(c.setValue(-1, 1.0f), 0);
  c.addSelected("a");
  EXPECT_EQ(c.isModified(), 1);
  c.setModified(0);
  // Removing a position that does not exist returns 0 and leaves the modified flag clear.
  EXPECT_EQ(c.removeSelected(1), 0);
  EXPECT_EQ(c.isModified(), 0);
  EXPECT_EQ(c.removeSelected(0), 1);
  EXPECT_EQ(c.isModified(), 1);
  c.setModified(0);
  // The selection is already empty here, but clearing still sets the modified flag.
  c.clearSelected();
  EXPECT_EQ(c.isModified(), 1);
  // After appendSelection the test expects no result at all, unlike addSelected, which keeps an
  // uncomputed one.
  ASSERT_EQ(c.createResult(4), 1);
  c.appendSelection({"a", "b * 2"});
  EXPECT_EQ(c.getResult(), nullptr);
  EXPECT_EQ(c.getSelectionCount(), 2);
  // clear empties records and selection and marks the configuration modified.
  c.clear();
  EXPECT_EQ(c.isModified(), 1);
  EXPECT_EQ(c.getRecordCount(), 0);
  EXPECT_EQ(c.getSelectionCount(), 0);
}

TEST_F(SpopConfigurationTest, EveryChangeOfTheSelectionDropsTheResultsValues) {
  const struct {
    const char* what;
    std::function<void(SpopConfiguration&)> change;
  } cases[] = {
      {"add", [](SpopConfiguration& c) { EXPECT_EQ(c.addSelected("a * 2"), 1); }},
      {"remove", [](SpopConfiguration& c) { EXPECT_EQ(c.removeSelected(0), 1); }},
      {"clear", [](SpopConfiguration& c) { c.clearSelected(); }},
  };
  // Each change must keep the result object and its kind but leave it uncomputed with no entries,
  // and must set the modified flag.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SpopConfiguration spop;
    spop.setVariables({"a", "b"});
    spop.addSelected("a");
    spop.addSelected("b");
    auto computed = computedResult(kStandardResultKind);
    // A non-default setting, which must survive the loss of the computed values.
    ASSERT_EQ(dynamic_cast<StandardResult&>(*computed).setAlpha(0.99), 1);
    spop.setResult(computed.get());
    spop.setModified(0);
    c.change(spop);
    EXPECT_EQ(spop.isModified(), 1);
    ASSERT_NE(spop.getResult(), nullptr);
    EXPECT_EQ(spop.getResult()->getKind(), kStandardResultKind);
    EXPECT_EQ(spop.getResult()->isComputed(), 0);
    EXPECT_EQ(spop.getResult()->getEntryCount(), 0);
    // The level the user chose stays with the result.
    EXPECT_EQ(dynamic_cast<StandardResult*>(spop.getResult())->getAlpha(), 0.99);
    // An uncomputed result is written without the list of outputs and with "indexes = no".
    const std::string text = sectionText(spop);
    EXPECT_EQ(text.find("outputs of the indexes"), std::string::npos);
    EXPECT_NE(text.find("indexes = no"), std::string::npos);
  }
  // A position that is no position of the selection changes nothing.
  SpopConfiguration spop;
  spop.addSelected("a");
  spop.setResult(computedResult(kMorrisResultKind).get());
  spop.setModified(0);
  // With a single selected name, position 1 is out of range, so the computed values and the clear
  // flag stay.
  EXPECT_EQ(spop.removeSelected(1), 0);
  EXPECT_EQ(spop.getResult()->isComputed(), 1);
  EXPECT_EQ(spop.isModified(), 0);
}

// The section lists the outputs the result was computed for. On read the result stays computed
// only if that list equals the selection in names, order and count. Otherwise its values are
// dropped and the configuration is marked modified. A section without the list reads as
// uncomputed.
TEST_F(SpopConfigurationTest, AResultReadsBackOnlyBesideTheOutputsItWasComputedFor) {
  SpopConfiguration c;
  c.setVariables({"y1", "y2", "y3"});
  c.addSelected("y1");
  c.addSelected("y2");
  c.setResult(computedResult(kFastResultKind).get());
  c.setModified(0);
  const std::string text = sectionText(c);
  const std::string list = "outputs of the indexes = 2\ny1\ny2\n";
  const std::size_t at = text.find(list);
  ASSERT_NE(at, std::string::npos) << text;
  // Replaces the list in the written text by another, or removes it when given an empty string.
  auto replaced = [&](const std::string& by) { return text.substr(0, at) + by + text.substr(at + list.size()); };
  const struct {
    const char* what;
    std::string section;
    bool computed;
  } cases[] = {
      {"the outputs it was computed for", text, true},
      {"other outputs", replaced("outputs of the indexes = 2\ny2\ny3\n"), false},
      {"other order", replaced("outputs of the indexes = 2\ny2\ny1\n"), false},
      {"fewer outputs", replaced("outputs of the indexes = 1\ny1\n"), false},
      {"an older section without the list", replaced(""), false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::istringstream in(k.section);
    SpopConfiguration back;
    SpopConfiguration::read(in, back);
    ASSERT_FALSE(in.fail());
    EXPECT_EQ(back.getSelection(), c.getSelection());
    ASSERT_NE(back.getResult(), nullptr);
    EXPECT_EQ(back.getResult()->getKind(), kFastResultKind);
    EXPECT_EQ(back.getResult()->isComputed(), k.computed ? 1 : 0);
    EXPECT_EQ(back.isModified(), k.computed ? 0 : 1);
    // What reads back is written back: no values beside a selection they were not made for.
    EXPECT_EQ(sectionText(back).find("outputs of the indexes") != std::string::npos, k.computed);
  }
  // A damaged list is a damaged section.
  for (const std::string& damaged : {replaced("outputs of the indexes = x\ny1\ny2\n"),
                                     replaced("outputs of the indexes = -1\n"), replaced("outputs\n"),
                                     replaced("indexes for = 2\ny1\ny2\n")}) {
    // A count that is not a number, a negative count or a malformed heading must fail the stream.
    std::istringstream in(damaged);
    SpopConfiguration back;
    SpopConfiguration::read(in, back);
    EXPECT_TRUE(in.fail()) << damaged;
  }
}

TEST_F(SpopConfigurationTest, FactoryAndCopiesKeepTheKind) {
  // Maps each factory code to the kind it must create. Codes 2 and 9 both give the standard kind.
  const int codes[][2] = {{0, kFastResultKind}, {4, kMorrisResultKind}, {6, kImportanceResultKind},
                          {7, kSobolResultKind}, {2, kStandardResultKind}, {9, kStandardResultKind}};
  for (const auto& [code, kind] : codes) {
    SpopConfiguration c;
    ASSERT_EQ(c.createResult(code), 1);
    EXPECT_EQ(c.getResult()->getKind(), kind);
    EXPECT_EQ(c.getResult()->isComputed(), 0);
  }
  SpopConfiguration c;
  c.setVariables({"a"});
  c.addSelected("a");
  c.setResult(computedResult(kFastResultKind).get());
  // Copying gives a separate result object of the same dynamic type that is still computed. The
  // copy counts as modified.
  SpopConfiguration copy(c);
  ASSERT_NE(copy.getResult(), nullptr);
  EXPECT_NE(copy.getResult(), c.getResult());
  EXPECT_NE(dynamic_cast<FastResult*>(copy.getResult()), nullptr);
  EXPECT_EQ(copy.getResult()->isComputed(), 1);
  EXPECT_EQ(copy.isModified(), 1);
  EXPECT_EQ(sectionText(copy), sectionText(c));
  SpopConfiguration assigned;
  // Assignment must give the same written text as the source.
  assigned = c;
  EXPECT_EQ(sectionText(assigned), sectionText(c));
}

}  // namespace
}  // namespace pyxtar

namespace pyxtar {
namespace {

// A name is in the selection once, however it comes: adding it again changes nothing, appending
// takes only the names not selected yet.
TEST(SpopSelection, ANameIsSelectedOnce) {
  // Matching is exact and case-sensitive, so "Z" is not "z". appendSelection keeps the order of
  // first appearance and skips names already selected and repeats within its own list, e.g.
  // {"z","y","z","y * 2","z[max]"} adds only "z" and "z[max]".
  SpopConfiguration c;
  c.setVariables({"y", "z"});
  EXPECT_EQ(c.addSelected("y"), 1);
  c.setModified(0);
  // A repeated add returns 0 and leaves the modified flag clear.
  EXPECT_EQ(c.addSelected("y"), 0);
  EXPECT_EQ(c.isModified(), 0);
  EXPECT_EQ(c.addSelected("y * 2"), 1);
  c.appendSelection({"z", "y", "z", "y * 2", "z[max]"});
  EXPECT_EQ(c.getSelection(), (std::vector<std::string>{"y", "y * 2", "z", "z[max]"}));
  EXPECT_EQ(c.isSelected("z"), 1);
  EXPECT_EQ(c.isSelected("Z"), 0);
}

}  // namespace
}  // namespace pyxtar
