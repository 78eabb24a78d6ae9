#include "analysis/importance_result.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "tests/analysis/design_models.h"

namespace pyxtar {
namespace {

using testing::outputColumn;

// Two replicates of a two-point design (runs 0-1 and 2-3) with two stochastic factors and a
// constant between them.
ReplicatedLatinDesign smallDesign() {
  ReplicatedLatinDesign design;
  design.runCount = 4;
  design.baseSize = 2;
  design.replications = 2;
  // a: value 0 in runs 0 and 3, value 1 in runs 1 and 2; b: value 0 in runs 0 and 2.
  design.replicateIndex = {{0, 3, 1, 2}, {}, {0, 2, 1, 3}};
  return design;
}

const std::vector<std::string> kNames = {"a", "k", "b"};
const std::vector<int> kTypes = {kStochasticEntry, kConstantEntry, kStochasticEntry};

TEST(ImportanceResult, MeasureOfTheLevelGroups) {
  // y = 1, 3, 5, 7: mean 4, V_y = 5. Factor a: groups {1, 7} and {3, 5}, means 4 and 4, V = 0,
  // W = 9 + 9 + 1 + 1 = 20, measure (0 - 20 / 8) / 5 = -0.5. Factor b: groups {1, 5}, {3, 7},
  // means 3 and 5, V = 1, W = 4 + 4 + 4 + 4 = 16, measure (1 - 2) / 5 = -0.2.
  SampleValues outputs = outputColumn({1, 3, 5, 7});
  ImportanceResult result;
  ASSERT_EQ(result.computeFromDesign(kNames, kTypes, smallDesign(), outputs), 1) << result.getErrorText();
  double values[3];
  ASSERT_EQ(result.getValues(0, values), 1);
  EXPECT_DOUBLE_EQ(values[0], -0.5);
  EXPECT_EQ(values[1], 0.0);
  EXPECT_DOUBLE_EQ(values[2], -0.2);
  EXPECT_EQ(result.getValues(1, values), 0);
  EXPECT_EQ(result.getValues(-1, values), 0);
}

TEST(ImportanceResult, UngeneratedDesignGivesNoValues) {
  ReplicatedLatinDesign design = smallDesign();
  design.choice = 1;
  SampleValues outputs = outputColumn({1, 3, 5, 7});
  ImportanceResult result;
  EXPECT_EQ(result.computeFromDesign(kNames, kTypes, design, outputs), 1);
  EXPECT_EQ(result.getEntryCount(), 3);
  EXPECT_EQ(result.isComputed(), 0);
  double values[3];
  EXPECT_EQ(result.getValues(0, values), 0);
}

TEST(ImportanceResult, UndefinedMeasuresFail) {
  struct Case {
    const char* what;
    std::vector<double> y;
    std::function<void(ReplicatedLatinDesign&)> change;
  };
  const std::vector<Case> cases = {
      {"constant output", {2, 2, 2, 2}, [](ReplicatedLatinDesign&) {}},
      // Three levels, two replicates: six equal outputs whose sum rounds.
      {"constant output of 0.1", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1},
       [](ReplicatedLatinDesign& d) {
         d.runCount = 6;
         d.baseSize = 3;
         d.replicateIndex = {{0, 3, 1, 4, 2, 5}, {}, {0, 4, 1, 5, 2, 3}};
       }},
      {"no lists", {1, 3, 5, 7}, [](ReplicatedLatinDesign& d) { d.replicateIndex.clear(); }},
      {"list of b missing", {1, 3, 5, 7}, [](ReplicatedLatinDesign& d) { d.replicateIndex.pop_back(); }},
      {"short list", {1, 3, 5, 7}, [](ReplicatedLatinDesign& d) { d.replicateIndex[0].pop_back(); }},
      {"run outside", {1, 3, 5, 7}, [](ReplicatedLatinDesign& d) { d.replicateIndex[2][3] = 4; }},
      {"negative run", {1, 3, 5, 7}, [](ReplicatedLatinDesign& d) { d.replicateIndex[0][0] = -1; }},
      {"outputs shorter than the runs", {1, 3, 5}, [](ReplicatedLatinDesign&) {}},
      {"no runs", {1, 3, 5, 7}, [](ReplicatedLatinDesign& d) { d.runCount = 0; }},
  };
  for (const Case& c : cases) {
    ReplicatedLatinDesign design = smallDesign();
    c.change(design);
    SampleValues outputs = outputColumn(c.y);
    ImportanceResult result;
    EXPECT_EQ(result.computeFromDesign(kNames, kTypes, design, outputs), 0) << c.what;
    EXPECT_NE(result.getErrorText(), "No errors") << c.what;
    double values[3];
    EXPECT_EQ(result.getValues(0, values), 0) << c.what;
  }
}

TEST(ImportanceResultBlock, RoundTripAndMalformedBlocks) {
  SampleValues outputs = testing::outputMatrix({{1, 3, 5, 7}, {0.1, -2.5, 1e-30, 4}});
  ImportanceResult result;
  ASSERT_EQ(result.computeFromDesign(kNames, kTypes, smallDesign(), outputs), 1);
  std::stringstream text;
  result.write(text);
  text << "next\n";
  std::string kind;
  std::getline(text, kind);
  EXPECT_EQ(kind, "3");
  ImportanceResult back;
  back.read(text);
  ASSERT_TRUE(text);
  ASSERT_EQ(back.getEntryCount(), 3);
  for (int e = 0; e < 3; ++e) {
    EXPECT_EQ(back.getEntry(e)->name, kNames[e]);
    EXPECT_EQ(back.getEntry(e)->factorType, kTypes[e]);
    EXPECT_EQ(back.getEntry(e)->values, result.getEntry(e)->values);
  }
  std::string rest;
  std::getline(text, rest);
  EXPECT_EQ(rest, "next");
  ImportanceResult copy(back);
  EXPECT_EQ(copy.isComputed(), 1);

  for (const char* block : {"1\n1\nindexes = yes\n\n3\t \t1\t \t\n", "1\n1\nindexes = yes\na\n3\t \tnan?\n",
                            "1\n0\nindexes = yes\na\n3\t \t\n", "1"}) {
    std::istringstream in(block);
    ImportanceResult broken;
    broken.read(in);
    EXPECT_TRUE(in.fail()) << block;
    EXPECT_EQ(broken.getEntryCount(), 0) << block;
  }
  std::istringstream none("0\n2\nindexes = yes\n");
  ImportanceResult empty;
  empty.read(none);
  EXPECT_FALSE(none.fail());
  EXPECT_EQ(empty.isComputed(), 1);
}

}  // namespace
}  // namespace pyxtar
