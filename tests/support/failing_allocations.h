#pragma once
// The test program's own operator new (every form: plain, array, sized, aligned, nothrow), with two
// ways to make its allocations fail as they would when memory runs out at that very point: the
// failed one throws std::bad_alloc (a nothrow form returns null). Only a test program that links
// failing_allocations.cpp has it; disarmed it counts nothing and fails nothing.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace pyxtar::testing {

// The allocations a PickedAllocationFailures object picks, for its life (Qt's count as the rest).
class PickedAllocationFailures {
 public:
  struct Pick {
    long nth = 1;             // the first allocation failed (1: the first the scope sees)
    bool andAfter = false;    // every allocation from the nth on fails, not the nth alone
    bool anyThread = false;   // allocations of every thread count (else the scope's thread's only)
    std::size_t minBytes = 0; // smaller allocations neither count nor fail
  };

  explicit PickedAllocationFailures(Pick pick) {
    state().pick = pick;
    state().seen.store(0);
    state().failed.store(0);
    armedHere() = true;
    state().armed.store(true);
  }
  ~PickedAllocationFailures() {
    state().armed.store(false);
    armedHere() = false;
  }
  PickedAllocationFailures(const PickedAllocationFailures&) = delete;
  PickedAllocationFailures& operator=(const PickedAllocationFailures&) = delete;

  // Allocations counted so far, and those failed.
  long seen() const { return state().seen.load(); }
  long failed() const { return state().failed.load(); }

  // Whether the allocation of `bytes` asked for now must fail (called by operator new).
  static bool fails(std::size_t bytes) noexcept {
    State& s = state();
    if (!s.armed.load(std::memory_order_relaxed)) return false;
    if (!s.pick.anyThread && !armedHere()) return false;
    if (bytes < s.pick.minBytes) return false;
    const long n = s.seen.fetch_add(1) + 1;
    const bool fail = s.pick.andAfter ? n >= s.pick.nth : n == s.pick.nth;
    if (fail) s.failed.fetch_add(1);
    return fail;
  }

 private:
  struct State {
    Pick pick;
    std::atomic<bool> armed{false};
    std::atomic<long> seen{0};
    std::atomic<long> failed{0};
  };
  static State& state() noexcept {
    static State s;
    return s;
  }
  static bool& armedHere() noexcept {
    thread_local bool armed = false;
    return armed;
  }
};

// One chosen allocation, on whichever thread makes it: a test arms it to fail the k-th allocation
// counted from the arming, and every later one succeeds.
//
// Allocations that Qt's libraries and plugins make in their own code are neither counted nor
// failed: Qt is not built to survive an exception thrown inside it (its objects are left half made
// and are freed twice later, or leak). malloc itself is not counted either: what the standard
// library and this program allocate goes through operator new, but Qt's own containers and the
// large sample values (mapped on their own) do not.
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
