#include "numerics/random.h"

#include <cstdint>

namespace pyxtar {
namespace {

constexpr std::int64_t kModulus1 = 2147483563;
constexpr std::int64_t kMultiplier1 = 40014;
constexpr std::int64_t kModulus2 = 2147483399;
constexpr std::int64_t kMultiplier2 = 40692;
constexpr std::int32_t kRange = 2147483562;  // kModulus1 - 1
constexpr int kTableSize = 32;
constexpr std::int32_t kTableDivisor = 1 + kRange / kTableSize;  // 67108862
constexpr double kScale = 1.0 / 2147483563.0;
// Largest value returned: 1 - 1.2e-7 rounded to single precision.
constexpr double kLargest = static_cast<double>(0.99999988f);

constexpr std::int32_t kSecondStart = 123456789;
constexpr std::int32_t kQuickStart = 5648423;

struct SharedUniformState {
  std::int32_t second = kSecondStart;
  std::int32_t table[kTableSize] = {};
  std::int32_t last = 0;
};

SharedUniformState shared;
std::int32_t quickState = kQuickStart;

// Exact multiplicative step; the products need more than 32 bits. Both moduli are 2^31 - c, so
// with the product split as high * 2^31 + low, high * c + low is congruent to it and below
// twice the modulus: one subtraction finishes the remainder, without a division.
std::int64_t step(std::int64_t value, std::int64_t multiplier, std::int64_t modulus) {
  static_assert(kModulus1 > (std::int64_t{1} << 30) && kModulus2 > (std::int64_t{1} << 30));
  const std::int64_t product = multiplier * value;  // 0 <= value <= 2^31: below 2^47
  const std::int64_t c = (std::int64_t{1} << 31) - modulus;
  const std::int64_t folded = (product & 0x7FFFFFFF) + (product >> 31) * c;
  return folded >= modulus ? folded - modulus : folded;
}

// The shuffle-table entry chosen by the last output, which is never negative: unsigned division
// by the constant compiles to a multiplication and a shift.
int tableSlot(std::int32_t last) {
  return static_cast<int>(static_cast<std::uint32_t>(last) / static_cast<std::uint32_t>(kTableDivisor));
}

}  // namespace

double uniformRandom(int& state) {
  // Held in 64 bits while stepping: -state of the most negative int does not fit an int.
  std::int64_t first = state;
  std::int64_t second = shared.second;
  if (first <= 0) {
    first = -first;
    if (first < 1) first = 1;
    second = first;
    for (int j = kTableSize + 7; j >= 0; --j) {
      first = step(first, kMultiplier1, kModulus1);
      if (j < kTableSize) shared.table[j] = static_cast<std::int32_t>(first);
    }
    shared.last = shared.table[0];
  }
  first = step(first, kMultiplier1, kModulus1);
  second = step(second, kMultiplier2, kModulus2);
  state = static_cast<int>(first);
  shared.second = static_cast<std::int32_t>(second);

  const int j = tableSlot(shared.last);
  shared.last = shared.table[j] - shared.second;
  shared.table[j] = state;
  if (shared.last < 1) shared.last += kRange;

  const double r = static_cast<double>(shared.last) * kScale;
  return r > 0.99999988 ? kLargest : r;
}

void uniformRandomFill(int& state, double* values, int count) {
  if (count <= 0) return;
  values[0] = uniformRandom(state);  // also restarts the stream when asked
  // The same steps as uniformRandom with the state held in locals.
  std::int64_t first = state;
  std::int64_t second = shared.second;
  std::int32_t last = shared.last;
  for (int i = 1; i < count; ++i) {
    first = step(first, kMultiplier1, kModulus1);
    second = step(second, kMultiplier2, kModulus2);
    const int j = tableSlot(last);
    last = shared.table[j] - static_cast<std::int32_t>(second);
    shared.table[j] = static_cast<std::int32_t>(first);
    if (last < 1) last += kRange;
    const double r = static_cast<double>(last) * kScale;
    values[i] = r > 0.99999988 ? kLargest : r;
  }
  state = static_cast<int>(first);
  shared.second = static_cast<std::int32_t>(second);
  shared.last = last;
}

double quickRandom() {
  // The product wraps modulo 2^32 in a signed 32-bit state; unsigned arithmetic makes the wrap
  // well defined. The state stays odd, so negating it never overflows.
  const std::uint32_t product = 65539u * static_cast<std::uint32_t>(quickState);
  quickState = static_cast<std::int32_t>(product);
  if (quickState < 0) quickState = -quickState;
  return static_cast<double>(quickState) * 4.656612873077393e-10;
}

void resetUniformRandomForTesting() { shared = SharedUniformState{}; }

void resetQuickRandomForTesting() { quickState = kQuickStart; }

}  // namespace pyxtar
