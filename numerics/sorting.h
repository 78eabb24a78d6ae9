#pragma once
// In-place partition-exchange sorts of doubles. The handling of equal values is fixed (values
// equal to the pivot go to its left) and the sort is not stable; callers rely on the exact
// arrangement these routines produce, including the order of the indexes of equal values.
// The recursion goes into the smaller part of each partition and loops over the larger, so the
// depth stays logarithmic even for long runs of equal values. Nothing is allocated.

namespace pyxtar {

// Sorts values[first..last] ascending; nothing happens when last <= first.
void quickSort(double* values, int first, int last);

// The same sort, moving indexes[k] wherever values[k] moves. Fill indexes with 0, 1, 2, ...
// beforehand to learn where each sorted value came from.
void quickSortIndexed(double* values, int first, int last, int* indexes);

}  // namespace pyxtar
