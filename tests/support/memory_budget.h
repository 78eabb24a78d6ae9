#pragma once
// Sets the process-wide sample memory budget for a scope (0: every matrix in the temporary files).

#include <cstdint>

#include "prep/sample_values.h"

namespace pyxtar::testing {

class ScopedMemoryBudget {
 public:
  explicit ScopedMemoryBudget(std::int64_t values) : previous_(SampleValues::memoryBudget()) {
    SampleValues::setMemoryBudget(values);
  }
  ~ScopedMemoryBudget() { SampleValues::setMemoryBudget(previous_); }
  ScopedMemoryBudget(const ScopedMemoryBudget&) = delete;
  ScopedMemoryBudget& operator=(const ScopedMemoryBudget&) = delete;

 private:
  std::int64_t previous_;
};

}  // namespace pyxtar::testing
