#pragma once
// Allocations that fail on purpose, for a scope: the test program's operator new throws
// std::bad_alloc for the allocations a PickedAllocationFailures object picks, as it would when memory
// runs out at that very point.
//
// The replacement operator new and delete are defined here: include this header in exactly one
// source file of a test program.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace pyxtar::testing {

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

}  // namespace pyxtar::testing

void* operator new(std::size_t bytes) {
  if (pyxtar::testing::PickedAllocationFailures::fails(bytes)) throw std::bad_alloc();
  if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void* operator new[](std::size_t bytes) { return ::operator new(bytes); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(bytes);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(bytes);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
