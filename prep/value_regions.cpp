// Medium blocks of values, cut from shared regions of huge pages.
//
// A fresh process pays for every 4 KiB page of a new block when the block is first written; a
// matrix of 80,000 lines of 8 columns (640 KiB a column) costs some 1,300 such page faults, more
// than the values take to compute. Columns from kMediumBlockBytes up to kLargeBlockBytes are
// therefore cut from regions of kRegionBytes mapped as large blocks (2 MiB aligned, marked for
// huge pages): the columns of such a matrix lie side by side in a few huge pages.
//
// A region hands out blocks first fit; a released block joins its free neighbours.
// A region with no block left goes back to the system, except one kept for the next blocks: a
// matrix made again and again (generation after generation) then finds its pages ready instead
// of having the system map, clear and unmap them each time. Each region is mapped once and never
// moves, so blocks stay where they are until released.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "prep/sample_values.h"

namespace pyxtar::value_memory {
namespace {

constexpr std::size_t kLine = 64;
// Blocks made one after the other lie this far apart beyond their size: arrays written side by
// side (a matrix's columns, line after line) then do not all fall into the same cache sets, as
// they would when their sizes are multiples of a large power of two and their pages contiguous.
constexpr std::size_t kStagger = 17 * kLine;
constexpr std::size_t kRegionBytes = std::size_t{16} << 20;

struct Region {
  char* base = nullptr;
  std::size_t used = 0;
  std::map<std::size_t, std::size_t> free;  // offset -> length; no two free ranges touch
};

struct Regions {
  std::mutex mutex;
  std::vector<Region> list;
};

// Never destroyed: blocks of static matrices may be released after the end of main.
Regions& regions() {
  static Regions* const all = new Regions;
  return *all;
}

// The room a block takes: its bytes in whole cache lines, and the stagger.
std::size_t room(std::size_t bytes) { return (bytes + kLine - 1) / kLine * kLine + kStagger; }

}  // namespace

void* allocateMedium(std::size_t bytes) {
  const std::size_t size = room(bytes);
  Regions& all = regions();
  std::lock_guard<std::mutex> lock(all.mutex);
  for (Region& region : all.list) {
    for (auto range = region.free.begin(); range != region.free.end(); ++range) {
      if (range->second < size) continue;
      const std::size_t offset = range->first;
      const std::size_t rest = range->second - size;
      region.free.erase(range);
      if (rest > 0) region.free.emplace(offset + size, rest);
      region.used += size;
      return region.base + offset;
    }
  }
  Region region;
  region.base = static_cast<char*>(allocateLarge(kRegionBytes));
  region.used = size;
  if (size < kRegionBytes) region.free.emplace(size, kRegionBytes - size);
  all.list.push_back(std::move(region));
  return all.list.back().base;
}

void releaseMedium(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  const std::size_t size = room(bytes);
  char* const start = static_cast<char*>(block);
  Regions& all = regions();
  std::lock_guard<std::mutex> lock(all.mutex);
  for (auto region = all.list.begin(); region != all.list.end(); ++region) {
    if (std::less<const char*>()(start, region->base) ||
        !std::less<const char*>()(start, region->base + kRegionBytes))
      continue;
    region->used -= size;
    const auto empty = [](const Region& r) { return r.used == 0; };
    if (region->used == 0 && std::count_if(all.list.begin(), all.list.end(), empty) > 1) {
      releaseLarge(region->base, kRegionBytes);
      all.list.erase(region);
      return;
    }
    std::size_t offset = static_cast<std::size_t>(start - region->base);
    std::size_t length = size;
    auto next = region->free.lower_bound(offset);
    if (next != region->free.end() && next->first == offset + length) {
      length += next->second;
      next = region->free.erase(next);
    }
    if (next != region->free.begin()) {
      auto previous = std::prev(next);
      if (previous->first + previous->second == offset) {
        previous->second += length;
        return;
      }
    }
    region->free.emplace(offset, length);
    return;
  }
}

}  // namespace pyxtar::value_memory
