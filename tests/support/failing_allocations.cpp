/*
 * Replaces the global operator new and delete so a test can make one chosen allocation fail, by
 * throwing std::bad_alloc or, for the nothrow forms, returning null. FailingAllocations::arm(k)
 * records where Qt's code lies, resets the count and names the k-th counted allocation as the one
 * to fail. Each allocation first asks PickedAllocationFailures::fails, then failsNow, which counts
 * it only while armed, outside UncountedAllocations and when its caller is not Qt code. disarm
 * returns how many were counted, and failed tells whether the chosen one was reached.
 */
#include "tests/support/failing_allocations.h"

#include <link.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace pyxtar::testing {
namespace {

// Shared by all threads: armed gates counting, counted numbers the allocations since arm, failAt
// is the number to fail and reached records that it was hit.
std::atomic<bool> armed{false};
std::atomic<std::uint64_t> counted{0};
std::atomic<std::uint64_t> failAt{0};
std::atomic<bool> reached{false};
// Whether this thread's allocations count (false in a test's own code, see UncountedAllocations).
thread_local bool counting = true;

// The code of Qt's libraries and plugins, found when the injector is armed (an allocation is
// asked for by the thousand: looking its caller up in the loader's tables each time would take
// most of a sweep's time). Fixed storage: nothing here may allocate.
struct CodeRange {
  std::uintptr_t begin, end;
};
constexpr int kMaxQtRanges = 256;
CodeRange qtRanges[kMaxQtRanges];
std::atomic<int> qtRangeCount{0};

// Callback for dl_iterate_phdr, run once per loaded object; returning 0 goes on to the next one.
// Once 256 ranges are stored, further segments are dropped.
int addQtCode(dl_phdr_info* info, std::size_t, void* count) {
  int& n = *static_cast<int*>(count);
  // Qt's libraries and the plugins it loads (the platform's windows among them).
  const char* name = info->dlpi_name;
  if (name == nullptr || (std::strstr(name, "libQt") == nullptr && std::strstr(name, "/qt6/plugins/") == nullptr))
    return 0;
  for (int i = 0; i < info->dlpi_phnum && n < kMaxQtRanges; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    // Only loaded executable segments are kept, shifted by the object's load base: base
    // 0x7f0000000000 with p_vaddr 0x1000 and p_memsz 0x2000 gives the range [0x7f0000001000,
    // 0x7f0000003000).
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
    const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
    qtRanges[n++] = {begin, begin + segment.p_memsz};
  }
  return 0;
}

void findQtCode() {
  int n = 0;
  ::dl_iterate_phdr(&addQtCode, &n);
  // The release store pairs with the acquire load in inQt, so a reader that sees the new count
  // also sees the ranges written before it.
  qtRangeCount.store(n, std::memory_order_release);
}

// Whether the code at `caller` belongs to Qt, which is not built to survive an exception thrown
// inside it (a failure there leaves its objects half made, and they are freed twice later).
bool inQt(const void* caller) {
  const auto address = reinterpret_cast<std::uintptr_t>(caller);
  const int n = qtRangeCount.load(std::memory_order_acquire);
  for (int i = 0; i < n; ++i)
    if (address >= qtRanges[i].begin && address < qtRanges[i].end) return true;
  return false;
}

// Counts the allocation when armed (not Qt's own); true for the one to fail.
bool failsNow(const void* caller) {
  if (!armed.load(std::memory_order_acquire)) return false;
  if (!counting) return false;
  if (inQt(caller)) return false;
  // fetch_add returns the old value, so the first counted allocation is number 1 and arm(1) fails
  // it. Only the exact match fails; the ones after it succeed again.
  const std::uint64_t n = counted.fetch_add(1, std::memory_order_acq_rel) + 1;
  if (n != failAt.load(std::memory_order_acquire)) return false;
  reached.store(true, std::memory_order_release);
  return true;
}

void* take(std::size_t size, std::size_t alignment) {
  // A zero-byte request must still yield a distinct non-null block, so it is taken as one byte.
  if (size == 0) size = 1;
  for (;;) {
    void* block = nullptr;
    // malloc already aligns to max_align_t; only larger alignments need posix_memalign.
    if (alignment <= alignof(std::max_align_t)) {
      block = std::malloc(size);
    } else if (::posix_memalign(&block, alignment, size) != 0) {
      block = nullptr;
    }
    if (block != nullptr) return block;
    // As the standard operator new does, a failed request calls the installed new-handler and
    // retries; with no handler it gives null, which allocate turns into bad_alloc.
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) return nullptr;
    handler();
  }
}

void* allocate(std::size_t size, std::size_t alignment, const void* caller) {
  // The injected failure is decided before any memory is taken, so throwing here leaks nothing.
  if (PickedAllocationFailures::fails(size) || failsNow(caller)) throw std::bad_alloc();
  void* block = take(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* allocateOrNull(std::size_t size, std::size_t alignment, const void* caller) noexcept {
  if (PickedAllocationFailures::fails(size) || failsNow(caller)) return nullptr;
  return take(size, alignment);
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

// armed is cleared first so nothing is counted while the state is reset, and set last so counting
// starts from zero with failAt already in place.
void FailingAllocations::arm(std::uint64_t k) {
  armed.store(false, std::memory_order_release);
  findQtCode();
  counted.store(0, std::memory_order_release);
  reached.store(false, std::memory_order_release);
  failAt.store(k, std::memory_order_release);
  armed.store(true, std::memory_order_release);
}

// The count lets a caller tell whether its target lay beyond the last allocation, in which case
// nothing was failed.
std::uint64_t FailingAllocations::disarm() {
  armed.store(false, std::memory_order_release);
  return counted.load(std::memory_order_acquire);
}

bool FailingAllocations::failed() { return reached.load(std::memory_order_acquire); }

// Saving the previous flag lets these guards nest and restore the outer setting when they end.
UncountedAllocations::UncountedAllocations() : previous_(counting) { counting = false; }
UncountedAllocations::~UncountedAllocations() { counting = previous_; }

CountedAllocations::CountedAllocations() : previous_(counting) { counting = true; }
CountedAllocations::~CountedAllocations() { counting = previous_; }

}  // namespace pyxtar::testing

using pyxtar::testing::allocate;
using pyxtar::testing::allocateOrNull;
using pyxtar::testing::kPlain;

// __builtin_return_address(0) is the code that called operator new; inQt uses it to spare Qt's
// allocations.
void* operator new(std::size_t size) { return allocate(size, kPlain, __builtin_return_address(0)); }
void* operator new[](std::size_t size) { return allocate(size, kPlain, __builtin_return_address(0)); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment), __builtin_return_address(0));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment), __builtin_return_address(0));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, kPlain, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, kPlain, __builtin_return_address(0));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, static_cast<std::size_t>(alignment), __builtin_return_address(0));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, static_cast<std::size_t>(alignment), __builtin_return_address(0));
}

// Every form calls std::free, since each block comes from malloc or posix_memalign, and both are
// released with free.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(block);
}
