/*
 * Checks the partition-exchange sorts against plainSort, a direct reference that must produce the
 * very same arrangement, ties and index order included. It also covers empty and partial ranges,
 * large random input, NaN input, and recursion depth on a thread with a small stack. quickSort
 * sorts values only; quickSortIndexed moves an index array along with the values, so idx[k] tells
 * where sorted value k came from.
 */
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "numerics/sorting.h"

namespace pyxtar {
namespace {

// The partition-exchange steps written out plainly, recursing into the left part and looping
// over the right part; the production sort must leave exactly the same arrangement.
void plainSort(std::vector<double>& v, int first, int last, std::vector<int>& idx) {
  // The first element is the pivot; i advances over values not above it and j comes back over
  // values above it, swapping a pair whenever both stop. The pivot is then swapped into place i.
  // The left part is sorted by recursion and the loop goes on with the right part from j = i + 1.
  // Traced on {3, 1, 2, 1}: pivot 3 goes to the end, giving {1, 1, 2, 3} with indexes {3, 1, 2,
  // 0}; the left pass then swaps the two 1s, giving {1, 3, 2, 0}.
  while (last > first) {
    const double pivot = v[first];
    const int pivotIndex = idx[first];
    int i = first;
    int j = last + 1;
    while (j - i > 1) {
      while (i < j - 1 && v[i + 1] <= pivot) ++i;
      while (j > i + 1 && v[j - 1] > pivot) --j;
      if (j - i > 1) {
        std::swap(v[i + 1], v[j - 1]);
        std::swap(idx[i + 1], idx[j - 1]);
        ++i;
        --j;
      }
    }
    // The element at i is at most the pivot, so it moves to the front and the pivot takes its
    // place.
    v[first] = v[i];
    idx[first] = idx[i];
    v[i] = pivot;
    idx[i] = pivotIndex;
    plainSort(v, first, i - 1, idx);
    first = j;
  }
}

// Starting indexes 0..n-1, so after the sort each entry names the original position.
std::vector<int> identity(size_t n) {
  std::vector<int> idx(n);
  std::iota(idx.begin(), idx.end(), 0);
  return idx;
}

TEST(QuickSort, ReferenceArrangements) {
  struct Case {
    std::vector<double> values;
    std::vector<double> sorted;
    std::vector<int> indexes;
  };
  // Equal values keep no fixed order: {2, 2, 2} ends with indexes {1, 2, 0}, following the
  // exchange steps above.
  const Case cases[] = {
      {{3, 1, 2, 1}, {1, 1, 2, 3}, {1, 3, 2, 0}},
      {{2, 2, 2}, {2, 2, 2}, {1, 2, 0}},
      {{5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}, {4, 3, 2, 1, 0}},
      {{7}, {7}, {0}},
  };
  for (const Case& c : cases) {
    std::vector<double> plain = c.values;
    quickSort(plain.data(), 0, static_cast<int>(plain.size()) - 1);
    EXPECT_EQ(plain, c.sorted);

    std::vector<double> values = c.values;
    std::vector<int> idx = identity(values.size());
    quickSortIndexed(values.data(), 0, static_cast<int>(values.size()) - 1, idx.data());
    EXPECT_EQ(values, c.sorted);
    EXPECT_EQ(idx, c.indexes);
  }
}

TEST(QuickSort, EmptyAndReversedRangesAndSubrangesLeaveTheRestAlone) {
  std::vector<double> values = {4, 3, 2, 1};
  std::vector<int> idx = identity(4);
  quickSort(values.data(), 2, 2);
  quickSort(values.data(), 3, 1);
  quickSortIndexed(values.data(), 3, 0, idx.data());
  EXPECT_EQ(values, (std::vector<double>{4, 3, 2, 1}));
  EXPECT_EQ(idx, (std::vector<int>{0, 1, 2, 3}));
  // Only positions 1 and 2 are sorted; the values outside the range and their indexes stay where
  // they were.
  quickSortIndexed(values.data(), 1, 2, idx.data());
  EXPECT_EQ(values, (std::vector<double>{4, 2, 3, 1}));
  EXPECT_EQ(idx, (std::vector<int>{0, 2, 1, 3}));
}

TEST(QuickSort, SameArrangementAsThePlainStepsOnSmallInputsWithTies) {
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 3000; ++trial) {
    const int n = 1 + static_cast<int>(rng() % 40);
    const int distinct = 1 + static_cast<int>(rng() % 8);  // few distinct values: many ties
    std::vector<double> values(n);
    for (double& v : values) v = static_cast<double>(rng() % distinct) - 2.0;
    if (trial % 3 == 0) std::sort(values.begin(), values.end(), std::greater<>());
    const int first = static_cast<int>(rng() % n);
    // last lies in first..n-1, so each trial sorts a non-empty subrange.
    const int last = first + static_cast<int>(rng() % (n - first));

    std::vector<double> expected = values;
    std::vector<int> expectedIdx = identity(n);
    plainSort(expected, first, last, expectedIdx);

    std::vector<double> sorted = values;
    std::vector<int> idx = identity(n);
    quickSortIndexed(sorted.data(), first, last, idx.data());
    ASSERT_EQ(sorted, expected) << "trial " << trial;
    ASSERT_EQ(idx, expectedIdx) << "trial " << trial;

    std::vector<double> unindexed = values;
    quickSort(unindexed.data(), first, last);
    ASSERT_EQ(unindexed, expected) << "trial " << trial;
  }
}

TEST(QuickSort, SameArrangementAsThePlainStepsOnLongRunsOfEqualValues) {
  // A few thousand values: deep enough for the plain version to show the arrangement of the
  // indexes of equal values after many passes.
  for (int n : {2000, 2001}) {
    std::vector<double> values(n, 0.25);
    for (int k = 0; k < n; k += 7) values[k] = 0.5;
    std::vector<double> expected = values;
    std::vector<int> expectedIdx = identity(n);
    plainSort(expected, 0, n - 1, expectedIdx);
    std::vector<int> idx = identity(n);
    quickSortIndexed(values.data(), 0, n - 1, idx.data());
    EXPECT_EQ(values, expected);
    EXPECT_EQ(idx, expectedIdx);
  }
}

TEST(QuickSort, LargeRandomInputIsSortedAndIndexesFollowTheValues) {
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> uniform(-1e3, 1e3);
  std::vector<double> values(200000);
  // Rounding to one decimal place creates many ties among the 200000 values.
  for (double& v : values) v = std::round(uniform(rng) * 10) / 10;  // with ties
  const std::vector<double> original = values;
  std::vector<int> idx = identity(values.size());
  quickSortIndexed(values.data(), 0, static_cast<int>(values.size()) - 1, idx.data());
  ASSERT_TRUE(std::is_sorted(values.begin(), values.end()));
  std::vector<bool> seen(values.size(), false);
  for (size_t k = 0; k < values.size(); ++k) {
    ASSERT_EQ(values[k], original[idx[k]]);
    ASSERT_FALSE(seen[idx[k]]);
    seen[idx[k]] = true;
  }
}

// Comparisons with NaN are false, so only the index array is checked: it must still hold each
// position once.
TEST(QuickSort, NanValuesDoNotBreakTheSort) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> values = {nan, 3, nan, 1, 2, nan, 0};
  std::vector<int> idx = identity(values.size());
  quickSortIndexed(values.data(), 0, static_cast<int>(values.size()) - 1, idx.data());
  std::vector<bool> seen(values.size(), false);
  for (int i : idx) {
    ASSERT_GE(i, 0);
    ASSERT_LT(i, static_cast<int>(values.size()));
    ASSERT_FALSE(seen[i]);
    seen[i] = true;
  }
}

// Runs the sorts on a thread with a small stack. With one recursion level per value (equal
// values) or per two values (descending input) these inputs would need several megabytes.
struct DeepInput {
  std::vector<double> values;
  std::vector<int> idx;
  std::vector<double> plainValues;
};

void* sortDeepInputs(void* arg) {
  auto* inputs = static_cast<std::vector<DeepInput>*>(arg);
  for (DeepInput& in : *inputs) {
    const int last = static_cast<int>(in.values.size()) - 1;
    quickSortIndexed(in.values.data(), 0, last, in.idx.data());
    quickSort(in.plainValues.data(), 0, last);
  }
  return nullptr;
}

TEST(QuickSort, RecursionDepthStaysSmallForEqualAndDescendingValues) {
  constexpr int kCount = 30000;
  std::vector<DeepInput> inputs(2);
  inputs[0].values.assign(kCount, 1.5);
  inputs[1].values.resize(kCount);
  for (int k = 0; k < kCount; ++k) inputs[1].values[k] = kCount - k;
  for (DeepInput& in : inputs) {
    in.idx = identity(kCount);
    in.plainValues = in.values;
  }

  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  // 256 KiB leaves far too little room for 30000 nested calls, so the thread only completes if the
  // sorts recurse into the smaller side or loop instead.
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, sortDeepInputs, &inputs), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);

  std::vector<int> sortedIdx = inputs[0].idx;
  std::sort(sortedIdx.begin(), sortedIdx.end());
  EXPECT_EQ(sortedIdx, identity(kCount));
  EXPECT_TRUE(std::all_of(inputs[0].values.begin(), inputs[0].values.end(),
                          [](double v) { return v == 1.5; }));
  EXPECT_EQ(inputs[0].plainValues, inputs[0].values);

  std::vector<int> reversed(kCount);
  for (int k = 0; k < kCount; ++k) reversed[k] = kCount - 1 - k;
  // A strictly descending input ends with its indexes fully reversed.
  EXPECT_EQ(inputs[1].idx, reversed);
  EXPECT_TRUE(std::is_sorted(inputs[1].values.begin(), inputs[1].values.end()));
  EXPECT_EQ(inputs[1].plainValues, inputs[1].values);
}

}  // namespace
}  // namespace pyxtar
