#include "numerics/sorting.h"

#include <cstddef>

namespace pyxtar {
namespace {

// No index array: the index moves compile away.
struct NoIndexes {
  void swap(std::ptrdiff_t, std::ptrdiff_t) {}
  void move(std::ptrdiff_t, std::ptrdiff_t) {}
  void set(std::ptrdiff_t) {}
  void remember(std::ptrdiff_t) {}
};

struct WithIndexes {
  int* indexes;
  int pivotIndex = 0;
  void swap(std::ptrdiff_t a, std::ptrdiff_t b) {
    const int t = indexes[a];
    indexes[a] = indexes[b];
    indexes[b] = t;
  }
  void move(std::ptrdiff_t to, std::ptrdiff_t from) { indexes[to] = indexes[from]; }
  void remember(std::ptrdiff_t position) { pivotIndex = indexes[position]; }
  void set(std::ptrdiff_t position) { indexes[position] = pivotIndex; }
};

// Partitions values[first..last] around values[first]; values equal to the pivot go to its left.
// Answers the pivot's final position: values[first..pos-1] <= pivot < values[pos+1..last].
template <class Indexes>
std::ptrdiff_t partition(double* values, std::ptrdiff_t first, std::ptrdiff_t last,
                         Indexes& indexes) {
  const double pivot = values[first];
  indexes.remember(first);
  std::ptrdiff_t i = first;
  std::ptrdiff_t j = last + 1;
  while (j - i > 1) {
    while (i < j - 1 && values[i + 1] <= pivot) ++i;
    while (j > i + 1 && values[j - 1] > pivot) --j;
    if (j - i > 1) {
      const double t = values[i + 1];
      values[i + 1] = values[j - 1];
      values[j - 1] = t;
      indexes.swap(i + 1, j - 1);
      ++i;
      --j;
    }
  }
  values[first] = values[i];
  indexes.move(first, i);
  values[i] = pivot;
  indexes.set(i);
  return i;
}

// The two parts left by a partition are disjoint, so the order in which they are sorted does
// not change the result: recursing into the smaller one bounds the depth by log2 of the count.
template <class Indexes>
void sortRange(double* values, std::ptrdiff_t first, std::ptrdiff_t last, Indexes& indexes) {
  while (last > first) {
    const std::ptrdiff_t pos = partition(values, first, last, indexes);
    if (pos - first <= last - pos) {
      sortRange(values, first, pos - 1, indexes);
      first = pos + 1;
    } else {
      sortRange(values, pos + 1, last, indexes);
      last = pos - 1;
    }
  }
}

}  // namespace

void quickSort(double* values, int first, int last) {
  if (values == nullptr) return;
  NoIndexes none;
  sortRange(values, first, last, none);
}

void quickSortIndexed(double* values, int first, int last, int* indexes) {
  if (values == nullptr || indexes == nullptr) return;
  WithIndexes moves{indexes};
  sortRange(values, first, last, moves);
}

}  // namespace pyxtar
