#include "tests/support/failing_allocations.h"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace pyxtar::testing {
namespace {

std::atomic<bool> armed{false};
std::atomic<std::uint64_t> counted{0};
std::atomic<std::uint64_t> failAt{0};
std::atomic<bool> reached{false};

// Whether the code at `caller` belongs to Qt, which is not built to survive an exception thrown
// inside it (a failure there leaves its objects half made, and they are freed twice later).
bool inQt(const void* caller) {
  Dl_info info{};
  if (::dladdr(caller, &info) == 0 || info.dli_fname == nullptr) return false;
  const char* name = info.dli_fname;
  for (const char* p = name; *p != '\0'; ++p)
    if (p[0] == 'l' && p[1] == 'i' && p[2] == 'b' && p[3] == 'Q' && p[4] == 't') return true;
  return false;
}

// Counts the allocation when armed (not Qt's own); true for the one to fail.
bool failsNow(const void* caller) {
  if (!armed.load(std::memory_order_acquire)) return false;
  if (inQt(caller)) return false;
  const std::uint64_t n = counted.fetch_add(1, std::memory_order_acq_rel) + 1;
  if (n != failAt.load(std::memory_order_acquire)) return false;
  reached.store(true, std::memory_order_release);
  return true;
}

void* take(std::size_t size, std::size_t alignment) {
  if (size == 0) size = 1;
  for (;;) {
    void* block = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
      block = std::malloc(size);
    } else if (::posix_memalign(&block, alignment, size) != 0) {
      block = nullptr;
    }
    if (block != nullptr) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) return nullptr;
    handler();
  }
}

void* allocate(std::size_t size, std::size_t alignment, const void* caller) {
  if (failsNow(caller)) throw std::bad_alloc();
  void* block = take(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* allocateOrNull(std::size_t size, std::size_t alignment, const void* caller) noexcept {
  if (failsNow(caller)) return nullptr;
  return take(size, alignment);
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

void FailingAllocations::arm(std::uint64_t k) {
  armed.store(false, std::memory_order_release);
  counted.store(0, std::memory_order_release);
  reached.store(false, std::memory_order_release);
  failAt.store(k, std::memory_order_release);
  armed.store(true, std::memory_order_release);
}

std::uint64_t FailingAllocations::disarm() {
  armed.store(false, std::memory_order_release);
  return counted.load(std::memory_order_acquire);
}

bool FailingAllocations::failed() { return reached.load(std::memory_order_acquire); }

}  // namespace pyxtar::testing

using pyxtar::testing::allocate;
using pyxtar::testing::allocateOrNull;
using pyxtar::testing::kPlain;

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
