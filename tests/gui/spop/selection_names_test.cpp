// The names that adding an output puts into the selection, and the reading of typed times.
#include "gui/spop/selection_names.h"

#include <gtest/gtest.h>

namespace pyxtar {
namespace {

using Names = std::vector<std::string>;

TEST(SelectionNames, ByTimeChoice) {
  const struct {
    const char* what;
    bool carriesTime;
    VariableChoice choice;
    Names names;
  } cases[] = {
      {"scalar output", false, {kTimeRange, 0, 0, 1, 0.25}, {"Y"}},
      {"maximum", true, {kTimeMaximum}, {"Y[max]"}},
      {"one time", true, {kTimeSingle, 2.5}, {"Y[2.5]"}},
      {"range", true, {kTimeRange, 0, 0, 1, 0.25}, {"Y[0]", "Y[0.25]", "Y[0.5]", "Y[0.75]"}},
      {"lower equal to upper", true, {kTimeRange, 0, 2, 2, 0.5}, {}},
      {"lower above upper", true, {kTimeRange, 0, 3, 2, 0.5}, {}},
      // Summed in single precision, 0 + 10 x 0.3 stays below 3 and Y[3] would be added.
      {"range reaching upper exactly", true, {kTimeRange, 0, 0, 3, 0.3},
       {"Y[0]", "Y[0.3]", "Y[0.6]", "Y[0.9]", "Y[1.2]", "Y[1.5]", "Y[1.8]", "Y[2.1]", "Y[2.4]",
        "Y[2.7]"}},
      // "%g" would name 1234567 "Y[1.23457e+06]", another time.
      {"seven digits", true, {kTimeSingle, 1234567}, {"Y[1234567]"}},
      {"small time", true, {kTimeSingle, 0.000125}, {"Y[0.000125]"}},
      {"negative time", true, {kTimeSingle, -1.5}, {"Y[-1.5]"}},
      {"no choice", true, {-1}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(selectionNames("Y", c.carriesTime, c.choice), c.names) << c.what;
}

TEST(SelectionNames, RangesAreComputedFromTheLowerBound) {
  // A step far below the resolution of the times still advances: each time is lower + k step.
  const std::vector<double> fine = rangeTimes(1e9, 1e9 + 1e-6 * 20, 1e-6);
  ASSERT_EQ(fine.size(), 20u);
  EXPECT_EQ(fine[7], 1e9 + 7 * 1e-6);
  EXPECT_EQ(rangeTimes(0, 10000, 1).size(), 10000u);
  EXPECT_EQ(rangeTimes(0, 1e6, 1).size(), static_cast<std::size_t>(kMaxRangeTimes) + 1);
  EXPECT_TRUE(selectionNames("Y", true, {kTimeRange, 0, 0, 10001, 1}).empty());
  EXPECT_EQ(selectionNames("Y", true, {kTimeRange, 0, 0, 10000, 1}).size(), 10000u);
  EXPECT_TRUE(rangeTimes(0, 1, 0).empty());
  EXPECT_TRUE(rangeTimes(0, 1, -0.5).empty());
}

TEST(SelectionNames, LongNamesAreKeptWhole) {
  const std::string name(4095, 'v');
  EXPECT_EQ(selectionNames(name, true, {kTimeSingle, 0.5}), Names{name + "[0.5]"});
  EXPECT_EQ(expressionReference(name, false, 3), name);
  EXPECT_EQ(expressionReference("Y", true, 2.5), "Y[2.5]");
}

TEST(SelectionNames, TimesAreReadLikeScanf) {
  const struct {
    const char* text;
    std::optional<double> time;
  } cases[] = {
      {"2.5", 2.5},
      {"                           2.5000000000000000000", 2.5},
      {"  -0.75", -0.75},
      {"+3", 3.0},
      {"1e3", 1000.0},
      {"4 and more", 4.0},
      {"0.1", 0.1},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"abc", std::nullopt},
      {"2,5", 2.0},  // never a decimal comma
      {"--1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(readTimeText(c.text), c.time) << '"' << c.text << '"';
}

}  // namespace
}  // namespace pyxtar
