#pragma once
// The one way a job of the study (a generation, a model run and the reading of its outputs, an
// analysis, the loading of a file) turns "there is not enough memory for this" into its failure.
//
// This program's own code throws nothing: operations return 0 or 1 and keep an error text. The
// standard library and Qt do throw when memory cannot be had: std::bad_alloc from new, from a
// container or from the sample matrix when a mapping fails, and std::length_error when a container
// is asked for more than it can ever hold. Each job runs the work that needs memory through
// ranOutOfMemory at its own boundary: what the work built is freed as the failure unwinds it, and
// the job then puts back what it had changed and fails with its own text, which says what was
// asked and, where it is known, how much memory that takes (memoryAmountText).

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

namespace pyxtar {

// Runs `work`; true when it ended because memory could not be had (it did not complete).
template <typename Work>
bool ranOutOfMemory(Work&& work) {
  try {
    work();
    return false;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return true;
}

// How much memory `bytes` bytes are, for a message: "about 420 MB" (MB of 2^20 bytes; "less than
// 1 MB" below one).
inline std::string memoryAmountText(double bytes) {
  const double megabytes = bytes / 1048576.0;
  if (!(megabytes >= 1.0)) return "less than 1 MB";
  if (megabytes < 1e15) return "about " + std::to_string(static_cast<std::int64_t>(megabytes + 0.5)) + " MB";
  return "far more than this computer has";
}

}  // namespace pyxtar
