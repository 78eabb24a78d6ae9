#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "prep/sample_values.h"

namespace pyxtar {
namespace {

// Medium value arrays (the columns of matrices of some ten thousand lines) share regions: however
// they are made, grown and released, every array keeps its values and no two live arrays overlap.
TEST(ValueRegions, ArraysKeepTheirValuesAndNeverOverlap) {
  constexpr std::size_t kMedium = value_memory::kMediumBlockBytes / sizeof(double);
  constexpr std::size_t kLarge = value_memory::kLargeBlockBytes / sizeof(double);
  const std::size_t sizes[] = {kMedium, kMedium + 1, 80000, 123457, kLarge - 1, 200000, kMedium + 511, 65536 + 4096};
  std::vector<ValueArray> arrays;
  const auto fill = [](ValueArray& array, std::size_t tag) {
    for (std::size_t i = 0; i < array.size(); ++i) array[i] = static_cast<double>(tag * 1000003 + i);
  };
  const auto intact = [](const ValueArray& array, std::size_t tag) {
    for (std::size_t i = 0; i < array.size(); ++i)
      if (array[i] != static_cast<double>(tag * 1000003 + i)) return false;
    return true;
  };
  const auto disjoint = [&arrays] {
    std::vector<std::pair<const double*, const double*>> spans;
    for (const ValueArray& array : arrays)
      if (!array.empty()) spans.emplace_back(array.data(), array.data() + array.capacity());
    std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return std::less<const double*>()(a.first, b.first); });
    for (std::size_t i = 1; i < spans.size(); ++i)
      if (std::less<const double*>()(spans[i].first, spans[i - 1].second)) return false;
    return true;
  };
  for (int round = 0; round < 3; ++round) {
    for (std::size_t size : sizes) {
      arrays.emplace_back(size);
      fill(arrays.back(), arrays.size());
    }
  }
  ASSERT_TRUE(disjoint());
  // Every other array released, the others grown line by line past their room, new ones made in
  // the holes.
  for (std::size_t a = 0; a < arrays.size(); a += 2) ValueArray().swap(arrays[a]);
  for (std::size_t a = 1; a < arrays.size(); a += 2) {
    ASSERT_TRUE(intact(arrays[a], a + 1)) << a;
    for (std::size_t grow = 0; grow < 70000; ++grow) arrays[a].push_back(0.0);
    arrays[a].resize(arrays[a].size() - 70000);
    ASSERT_TRUE(intact(arrays[a], a + 1)) << a;
  }
  for (std::size_t a = 0; a < arrays.size(); a += 2) {
    arrays[a] = ValueArray(sizes[a % 8] / 2 + kMedium / 2);
    fill(arrays[a], a + 1);
  }
  ASSERT_TRUE(disjoint());
  for (std::size_t a = 0; a < arrays.size(); ++a) ASSERT_TRUE(intact(arrays[a], a + 1)) << a;
  arrays.clear();

  // A matrix of 80,000 lines of 8 columns: its columns keep what was written.
  SampleValues samples(8);
  samples.reserveLines(80000);
  ASSERT_EQ(samples.appendColumns(80000, [](int c, int first, int length, double* values) {
    for (int i = 0; i < length; ++i) values[i] = c * 1e6 + first + i;
  }), 1);
  for (int c = 0; c < 8; ++c) {
    const double* column = samples.memoryColumn(c);
    ASSERT_NE(column, nullptr);
    for (int i = 0; i < 80000; i += 997) EXPECT_EQ(column[i], c * 1e6 + i);
  }
}

}  // namespace
}  // namespace pyxtar
