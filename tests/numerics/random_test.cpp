/*
 * Tests the seeded uniform generator and the quick generator. Each call to uniformRandom takes the
 * caller's state by reference: a state of zero or below restarts the generator from that seed, and
 * a positive one continues it. Part of the state is shared by every stream, so a restart by one
 * caller changes what the others draw next. resetUniformRandomForTesting restores the start-up
 * state around each test, and the fill routine must match the same number of single draws.
 */
#include <climits>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "numerics/random.h"

namespace pyxtar {
namespace {

class UniformRandomTest : public ::testing::Test {
 protected:
  void SetUp() override { resetUniformRandomForTesting(); }
  void TearDown() override { resetUniformRandomForTesting(); }

  // Draws count values one after another, leaving the advanced state in state.
  static std::vector<double> draw(int& state, int count) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) values.push_back(uniformRandom(state));
    return values;
  }
};

TEST_F(UniformRandomTest, ReferenceStreams) {
  struct Case {
    int seedState;
    std::vector<double> expected;
  };
  // Seeds -1 and 0 give the same stream, so both count as a restart.
  const Case cases[] = {
      {-1, {0.2853808990946861, 0.2533581892659171, 0.09346853100919404}},
      {0, {0.2853808990946861, 0.2533581892659171, 0.09346853100919404}},
      {-5648423, {0.3222647697629898, 0.4088534394989453, 0.4528532528749325}},
  };
  for (const Case& c : cases) {
    int state = c.seedState;
    const std::vector<double> values = draw(state, 3);
    for (size_t i = 0; i < values.size(); ++i)
      EXPECT_DOUBLE_EQ(values[i], c.expected[i]) << "state " << c.seedState << " draw " << i;
    // After each draw the state is positive and no larger than 2147483562, so a stored state never
    // triggers a restart by accident.
    EXPECT_GE(state, 1);
    EXPECT_LE(state, 2147483562);
  }
}

TEST_F(UniformRandomTest, RestartIsReproducibleWhileNoOtherStreamDraws) {
  int a = -777;
  const std::vector<double> first = draw(a, 50);
  a = -777;
  EXPECT_EQ(draw(a, 50), first);
}

TEST_F(UniformRandomTest, FillGivesTheValuesAndStatesOfSingleDraws) {
  // From a restart and from a running stream, interleaved with another stream.
  for (int start : {-9, 0}) {
    resetUniformRandomForTesting();
    // For start 0 the stream is first run seven draws from seed -3, so the fill also starts from a
    // positive state; the other stream's draw before the last value checks that the state the fill
    // leaves behind matches.
    int single = start == 0 ? -3 : start, other = -5;
    if (start == 0) draw(single, 7);
    const int singleStart = single;
    std::vector<double> expected = draw(single, 1000);
    uniformRandom(other);
    expected.push_back(uniformRandom(single));
    const int singleEnd = single;

    resetUniformRandomForTesting();
    int filled = start == 0 ? -3 : start;
    other = -5;
    if (start == 0) draw(filled, 7);
    ASSERT_EQ(filled, singleStart);
    std::vector<double> values(1000);
    // The fill is split into 1 and 999 values to show that consecutive fills continue the stream
    // exactly.
    uniformRandomFill(filled, values.data(), 1);
    uniformRandomFill(filled, values.data() + 1, 999);
    uniformRandomFill(filled, values.data(), 0);  // draws nothing
    uniformRandom(other);
    values.push_back(uniformRandom(filled));
    EXPECT_EQ(values, expected) << "start " << start;
    EXPECT_EQ(filled, singleEnd);
  }
}

TEST_F(UniformRandomTest, RestartOfAnotherStreamChangesTheContinuation) {
  int a = -1;
  draw(a, 5);
  int copy = a;
  const std::vector<double> undisturbed = draw(copy, 5);

  int b = -1;
  draw(b, 5);
  int other = -42;
  uniformRandom(other);  // restarts the shared table and second component
  const std::vector<double> disturbed = draw(b, 5);
  EXPECT_NE(disturbed, undisturbed);
}

TEST_F(UniformRandomTest, PositiveStateBeforeAnyRestartWorksFromTheStartUpState) {
  // All-zero table, last output 0, second component 123456789: the first draw is
  // (0 - 40692 * 123456789 mod 2147483399 + 2147483562) / 2147483563.
  int state = 12345;
  const double value = uniformRandom(state);
  // The expected value is worked out in 64-bit integers, so the product of the two constants does
  // not overflow.
  const long long second = 40692LL * 123456789LL % 2147483399LL;
  EXPECT_DOUBLE_EQ(value, static_cast<double>(2147483562LL - second) * (1.0 / 2147483563.0));
  EXPECT_EQ(state, static_cast<int>(40014LL * 12345LL % 2147483563LL));
}

TEST_F(UniformRandomTest, ExtremeSeedsStayInsideTheOpenInterval) {
  // The most negative seeds must still give values strictly between 0 and 1.
  for (int seedState : {INT_MIN, -INT_MAX, -2147483563, -2147483399, -2147483562}) {
    int state = seedState;
    for (int i = 0; i < 1000; ++i) {
      const double value = uniformRandom(state);
      ASSERT_GT(value, 0.0) << seedState;
      ASSERT_LT(value, 1.0) << seedState;
    }
  }
}

TEST_F(UniformRandomTest, LongStreamLooksUniform) {
  int state = -2024;
  constexpr int kCount = 200000;
  constexpr int kBins = 20;
  int bins[kBins] = {};
  double sum = 0.0;
  for (int i = 0; i < kCount; ++i) {
    const double value = uniformRandom(state);
    ASSERT_GT(value, 0.0);
    ASSERT_LT(value, 1.0);
    sum += value;
    // value is below 1, so the bin index is at most 19.
    ++bins[static_cast<int>(value * kBins)];
  }
  EXPECT_NEAR(sum / kCount, 0.5, 0.005);
  double chiSquare = 0.0;
  const double expected = static_cast<double>(kCount) / kBins;
  for (int count : bins) chiSquare += (count - expected) * (count - expected) / expected;
  EXPECT_LT(chiSquare, 43.8);  // 0.999 quantile of chi-square with 19 degrees of freedom
}

TEST(QuickRandom, ReferenceStreamAfterStartUpAndMultiplesOfTwoToMinus31) {
  resetQuickRandomForTesting();
  EXPECT_DOUBLE_EQ(quickRandom(), 0.3840809413231909);
  EXPECT_DOUBLE_EQ(quickRandom(), 0.2808133806101978);
  EXPECT_DOUBLE_EQ(quickRandom(), 0.22815181175246835);
  for (int i = 0; i < 100000; ++i) {
    const double value = quickRandom();
    ASSERT_GT(value, 0.0);
    ASSERT_LT(value, 1.0);
    // Scaling by 2^31 must give a whole number, and an odd one, since the state stays odd.
    const double units = std::ldexp(value, 31);
    ASSERT_EQ(units, std::floor(units));
    ASSERT_EQ(static_cast<long long>(units) % 2, 1);  // the state stays odd
  }
  resetQuickRandomForTesting();
}

}  // namespace
}  // namespace pyxtar
