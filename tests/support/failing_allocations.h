#pragma once
// Fails one chosen allocation of the program's own global operator new (every form: plain, array,
// sized, aligned, nothrow), on whichever thread makes it: a test arms it to fail the k-th
// allocation counted from the arming, the k-th throws std::bad_alloc (a nothrow form returns
// null), and every later one succeeds. Only a test program that links failing_allocations.cpp
// has it; disarmed it counts nothing and fails nothing.
//
// Allocations that Qt's libraries make in their own code are neither counted nor failed: Qt is not
// built to survive an exception thrown inside it (its objects are left half made and are freed
// twice later). malloc itself is not counted either: what the standard library and this program allocate goes through
// operator new, but Qt's own containers and the large sample values (mapped on their own) do not.

#include <cstdint>

namespace pyxtar::testing {

class FailingAllocations {
 public:
  // From now on the `k`-th allocation (k >= 1) fails.
  static void arm(std::uint64_t k);
  // Ends the armed span: the number of allocations it asked for, the failed one included.
  static std::uint64_t disarm();
  // Whether the armed span has reached its k-th allocation.
  static bool failed();
};

// The calling thread's allocations in the scope are neither counted nor failed: the test's own code
// between the user's gestures (its scripted answers, its look-ups of gadgets, its checks and their
// messages), which must neither shift the count nor fail in the program's stead. Other threads
// (the program's jobs) are counted as before.
class UncountedAllocations {
 public:
  UncountedAllocations();
  ~UncountedAllocations();
  UncountedAllocations(const UncountedAllocations&) = delete;
  UncountedAllocations& operator=(const UncountedAllocations&) = delete;

 private:
  bool previous_;
};

// Inside an uncounted scope, a gesture of the user: the program's own work, counted again.
class CountedAllocations {
 public:
  CountedAllocations();
  ~CountedAllocations();
  CountedAllocations(const CountedAllocations&) = delete;
  CountedAllocations& operator=(const CountedAllocations&) = delete;

 private:
  bool previous_;
};

// Arms for the life of the scope; counted() ends the span early and tells the count.
class ScopedFailingAllocation {
 public:
  explicit ScopedFailingAllocation(std::uint64_t k) { FailingAllocations::arm(k); }
  ~ScopedFailingAllocation() {
    if (!ended_) FailingAllocations::disarm();
  }
  ScopedFailingAllocation(const ScopedFailingAllocation&) = delete;
  ScopedFailingAllocation& operator=(const ScopedFailingAllocation&) = delete;
  std::uint64_t counted() {
    if (!ended_) count_ = FailingAllocations::disarm();
    ended_ = true;
    return count_;
  }

 private:
  bool ended_ = false;
  std::uint64_t count_ = 0;
};

}  // namespace pyxtar::testing
