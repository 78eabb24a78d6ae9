// The data part of the uncertainty analysis: curves, level items, the outputs offered and shown.

#include "gui/spop/ua_controllers.h"
#include "gui/spop/ua_dialogs.h"
#include "tests/gui/spop/ua_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace pyxtar {
namespace {

using testing::evenValues;
using testing::uaResultsOf;

// 0, 1, ..., 100 and `zeros` more zeros: class j holds one value, class 0 holds 1 + zeros.
std::vector<double> rampWithZeros(int zeros) {
  // Every value of this ramp falls in its own class, and the ramp's minimum is 0, so each appended
  // zero lands in class 0.
  std::vector<double> values = evenValues(0, 1, 101);
  for (int i = 0; i < zeros; ++i) values.push_back(0);
  return values;
}

TEST(UaCurves, LinearSetsAccumulateTheCountsToOne) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<double> values;
    double firstCount, counted;
  };
  std::vector<double> withNan = rampWithZeros(3);
  // The NaN is inserted among the values of the three-zero case and is expected to be skipped, so
  // the counts must match that case: 4 in class 0 and 104 counted.
  withNan.insert(withNan.begin() + 7, nan);
  const Case cases[] = {
      {"ramp", rampWithZeros(0), 1, 101},
      {"three more zeros", rampWithZeros(3), 4, 104},
      {"a value left out", withNan, 4, 104},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UaResults results = uaResultsOf({"A"}, {c.values});
    UaChartModel model(results);
    const UaCurveSets& sets = model.curves(0);
    ASSERT_TRUE(sets.frequency && sets.cumulative && sets.inverseCumulative);
    const auto& frequency = *sets.frequency;
    const auto& cumulative = *sets.cumulative;
    const auto& inverse = *sets.inverseCumulative;
    ASSERT_EQ(frequency.size(), 101u);
    // frequency y holds raw counts, so class 0 holds 1 plus the number of extra zeros.
    EXPECT_EQ(frequency[0].y(), c.firstCount);
    EXPECT_EQ(frequency[100].x(), 100.0);
    EXPECT_EQ(frequency[37].x(), static_cast<float>(37.0));
    EXPECT_FLOAT_EQ(cumulative[0].y(), c.firstCount / c.counted);
    // The last cumulative point is compared exactly: 1, not a running sum that rounds near 1.
    EXPECT_EQ(cumulative[100].y(), 1.0);
    EXPECT_FLOAT_EQ(inverse[0].y(), 1.0 - c.firstCount / c.counted);
    EXPECT_EQ(inverse[100].y(), 0.0);
    // Single-precision values of the exact running shares: the counts up to class j over all.
    double counts = 0.0;
    // Worked for "three more zeros": j = 0 gives 4/104 and inverse 100/104, j = 1 gives 5/104, and
    // j = 100 gives 104/104 = 1 with inverse 0.
    for (int j = 0; j < 101; ++j) {
      counts += frequency[j].y();
      EXPECT_EQ(cumulative[j].y(), static_cast<float>(counts / c.counted)) << j;
      EXPECT_EQ(inverse[j].y(), static_cast<float>((c.counted - counts) / c.counted)) << j;
      EXPECT_EQ(cumulative[j].x(), frequency[j].x());
    }
  }
}

TEST(UaCurves, LogarithmicSetsExistForPositiveMinimaOnly) {
  struct Case {
    const char* what;
    double lower;
  };
  const Case cases[] = {{"negative minimum", -1.0}, {"minimum 0", 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Twenty values from the given lower bound in steps of 0.5, so the minimum is -1 or exactly 0.
    UaResults results = uaResultsOf({"A"}, {evenValues(c.lower, 0.5, 20)});
    UaChartModel model(results);
    model.setScale(1);
    const UaCurveSets& sets = model.curves(0);
    // With a minimum at or below 0 the logarithmic sets keep 101 points, each at the origin, and
    // each inverse point at (0, 1).
    for (int j = 0; j < 101; ++j) {
      EXPECT_EQ((*sets.frequency)[j], QPointF(0, 0));
      EXPECT_EQ((*sets.cumulative)[j], QPointF(0, 0));
      EXPECT_EQ((*sets.inverseCumulative)[j], QPointF(0, 1));
    }
  }
  // A positive minimum: classes over the natural logarithms, from ln 1 to ln 100.
  UaResults results = uaResultsOf({"A"}, {evenValues(1, 1, 100)});
  UaChartModel model(results);
  // The handle of the linear frequency set is kept so that identity and contents can be compared
  // after the scale changes.
  const UaDataSet linear = model.curves(0).frequency;
  model.setScale(1);
  const UaCurveSets& sets = model.curves(0);
  // Switching to the logarithmic scale replaces the set object, not just its points.
  EXPECT_NE(sets.frequency, linear);
  EXPECT_EQ((*sets.frequency)[0].x(), 0.0);
  // Class points span ln 1 = 0 to ln 100 ≈ 4.605, compared within float tolerance.
  EXPECT_FLOAT_EQ((*sets.frequency)[100].x(), std::log(100.0));
  EXPECT_NEAR((*sets.cumulative)[100].y(), 1.0, 1e-6);
  // Back on the linear scale every set is rebuilt; the same scale again keeps them.
  model.setScale(0);
  const UaDataSet rebuilt = model.curves(0).frequency;
  // The rebuilt linear set is a new object with the same points as the first one.
  EXPECT_EQ(*rebuilt, *linear);
  model.setScale(0);
  // Setting the scale already in use must not rebuild the set; the handle stays identical.
  EXPECT_EQ(model.curves(0).frequency, rebuilt);
}

TEST(UaCurves, StepDataHoldsTheShareOfEveryClass) {
  UaResults results = uaResultsOf({"A"}, {rampWithZeros(3)});
  UaChartModel model(results);
  const auto& frequency = *model.curves(0).frequency;
  // Step data turns each class count into its share of all counted values.
  const UaDataSet steps = makeUaStepData(frequency);
  ASSERT_EQ(steps->size(), 101u);
  // Class 0 holds 4 of the 104 values, every other class one.
  EXPECT_EQ((*steps)[0], QPointF(0, static_cast<float>(4.0 / 104)));
  for (int k = 1; k < 101; ++k) {
    EXPECT_EQ((*steps)[k].x(), frequency[k].x());
    EXPECT_EQ((*steps)[k].y(), static_cast<float>(1.0 / 104));
  }
  // Without counts every share is 0.
  const UaDataSet none = makeUaStepData(*makeUaCurveSets(nullptr, false).frequency);
  for (QPointF p : *none) EXPECT_EQ(p.y(), 0.0);
}

TEST(UaLevels, LevelsSelectTheItemsWhoseWindowsHoldThem) {
  struct Case {
    double level;
    int tchebychev, kolmogorov;
  };
  // Tchebychev items 0 to 6 stand for 0.75, 0.9, 0.95, 0.975, 0.99, 0.995 and 0.9995, and
  // Kolmogorov items 0 to 3 for 0.9, 0.95, 0.98 and 0.99. A level 0.0001 below 0.975 still selects
  // item 3, a level 0.001 above it does not, and -1 means no item.
  const Case cases[] = {
      {0.75, 0, -1},  {0.9, 1, 0},     {0.95, 2, 1},   {0.975, 3, -1}, {0.98, -1, 2},
      {0.99, 4, 3},   {0.995, 5, -1},  {0.9995, 6, -1}, {0.8, -1, -1}, {0.9749, 3, -1},
      {0.976, -1, -1}, {0.74, -1, -1}, {0.981, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tchebychevItem(c.level), c.tchebychev) << c.level;
    EXPECT_EQ(kolmogorovItem(c.level), c.kolmogorov) << c.level;
  }
  // The reverse lookups map an item back to its level.
  EXPECT_EQ(tchebychevLevelOf(5), 0.995);
  EXPECT_EQ(kolmogorovLevelOf(2), 0.98);
  // Item 7 lies past the last Tchebychev item, and -1 before the first Kolmogorov one; both give
  // an empty result.
  EXPECT_FALSE(tchebychevLevelOf(7));
  EXPECT_FALSE(kolmogorovLevelOf(-1));
}

TEST(UaModel, OpensOnOutputZeroAndMapsTheSelectionByIndex) {
  // Outputs: A (negative minimum), B (minimum 0), C (positive), a second B (positive).
  UaResults results = uaResultsOf({"A", "B", "C", "B"}, {evenValues(-1, 1, 10), evenValues(0, 1, 10),
                                                        evenValues(1, 1, 10), evenValues(2, 1, 10)});
  UaChartModel model(results);
  // Only output 0 is shown at first; its negative minimum locks the logarithmic scale.
  EXPECT_EQ(model.shownOutputs(), std::vector<int>{0});
  EXPECT_TRUE(model.scaleLocked());

  // Each entry pairs a name with its output index, so the two outputs named B stay apart.
  auto [selected, available] = model.selectionLists();
  EXPECT_EQ(selected, (std::vector<UaListEntry>{{"A", 0}}));
  EXPECT_EQ(available, (std::vector<UaListEntry>{{"B", 1}, {"C", 2}, {"B", 3}}));

  // The shown order is the order given; the second B is its own output.
  model.showOutputs({3, 2, 1, 7, -1});
  EXPECT_EQ(model.shownOutputs(), (std::vector<int>{3, 2, 1}));
  EXPECT_FALSE(model.isShown(0));
  EXPECT_TRUE(model.isShown(3));
  EXPECT_TRUE(model.scaleLocked());  // a minimum of exactly 0 has no logarithm either

  // On the logarithmic scale only outputs with a minimum above 0 are offered.
  model.applySettings(1, 0.99, 0.98);
  EXPECT_EQ(model.scale(), 1);
  EXPECT_EQ(results.getTchebychevLevel(), 0.99);
  EXPECT_EQ(results.getKolmogorovLevel(), 0.98);
  // On the logarithmic scale A (negative minimum) and the first B (minimum 0) are offered in
  // neither list.
  model.showOutputs({2});
  std::tie(selected, available) = model.selectionLists();
  EXPECT_EQ(selected, (std::vector<UaListEntry>{{"C", 2}}));
  EXPECT_EQ(available, (std::vector<UaListEntry>{{"B", 3}}));
}

TEST(UaSelectionMovesTest, MovesAndButtonsFollowTheRules) {
  // Available entries are numbered from 0 and selected ones from 100, so no index appears in both
  // lists.
  auto entries = [](int from, int count) {
    std::vector<UaListEntry> list;
    for (int i = from; i < from + count; ++i) list.push_back({"V" + std::to_string(i), i});
    return list;
  };
  using Buttons = UaSelectionMoves::Buttons;
  // Buttons are (right, left, addAll, removeAll).
  struct Case {
    const char* what;
    int available, selected;
    std::function<void(UaSelectionMoves&)> move;
    std::size_t availableAfter, selectedAfter;
    Buttons buttons;
  };
  // The expected buttons are fixed case by case. After ten single moves right is off, yet one move
  // from nine to twelve leaves it on.
  const Case cases[] = {
      {"filled", 3, 1, [](UaSelectionMoves&) {}, 3, 1, {true, true, true, true}},
      {"filled with nothing shown", 3, 0, [](UaSelectionMoves&) {}, 3, 0, {true, false, true, false}},
      {"three right", 5, 0, [](UaSelectionMoves& m) { m.right({0, 2, 4}); }, 2, 3, {true, true, true, true}},
      {"right without a selection", 5, 0, [](UaSelectionMoves& m) { m.right({}); }, 5, 0, {true, false, true, false}},
      {"right up to ten", 12, 0,
       [](UaSelectionMoves& m) {
         // Each move takes the current first row of the available list.
         for (int i = 0; i < 10; ++i) m.right({0});
       },
       2, 10, {false, true, true, true}},
      {"nine to twelve in one move", 12, 9, [](UaSelectionMoves& m) { m.right({0, 1, 2}); }, 9, 12,
       {true, true, true, true}},
      {"last available right", 1, 3, [](UaSelectionMoves& m) { m.right({0}); }, 0, 4, {false, true, false, true}},
      {"left from ten back to nine", 2, 10, [](UaSelectionMoves& m) { m.left({9}); }, 3, 9, {true, true, true, true}},
      {"left from twelve to eleven", 12, 0,
       [](UaSelectionMoves& m) {
         // addAll moves all twelve entries, then left takes back the last selected row.
         m.addAll();
         m.left({11});
       },
       1, 11, {false, true, false, true}},
      {"left of everything", 2, 3, [](UaSelectionMoves& m) { m.left({0, 1, 2}); }, 5, 0, {true, false, true, false}},
      {"add all past ten", 15, 0, [](UaSelectionMoves& m) { m.addAll(); }, 0, 15, {false, true, false, true}},
      {"remove all of nothing", 4, 0, [](UaSelectionMoves& m) { m.removeAll(); }, 4, 0, {true, false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UaSelectionMoves moves;
    moves.fill(entries(0, c.available), entries(100, c.selected));
    // Moves take row positions in the current lists, not output indices.
    c.move(moves);
    EXPECT_EQ(moves.available().size(), c.availableAfter);
    EXPECT_EQ(moves.selected().size(), c.selectedAfter);
    const Buttons& b = moves.buttons();
    EXPECT_EQ(b.right, c.buttons.right);
    EXPECT_EQ(b.left, c.buttons.left);
    EXPECT_EQ(b.addAll, c.buttons.addAll);
    EXPECT_EQ(b.removeAll, c.buttons.removeAll);
  }
  // Moved entries keep their order at the end of the other list.
  UaSelectionMoves moves;
  moves.fill(entries(0, 5), entries(100, 1));
  // The positions come out of order, yet the moved entries are appended in their list order: V1,
  // V3, V4 after V100.
  moves.right({4, 1, 3});
  EXPECT_EQ(moves.selected(), (std::vector<UaListEntry>{{"V100", 100}, {"V1", 1}, {"V3", 3}, {"V4", 4}}));
  EXPECT_EQ(moves.available(), (std::vector<UaListEntry>{{"V0", 0}, {"V2", 2}}));
}

}  // namespace
}  // namespace pyxtar
