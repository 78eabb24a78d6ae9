// The libFuzzer entry of one target, chosen when the program is built (PYXTAR_FUZZ_TARGET).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const pyxtar::fuzz::FuzzTarget* target = [] {
    const pyxtar::fuzz::FuzzTarget* found = pyxtar::fuzz::findFuzzTarget(PYXTAR_FUZZ_TARGET);
    if (!found) {
      std::fprintf(stderr, "no fuzz target %s\n", PYXTAR_FUZZ_TARGET);
      std::abort();
    }
    return found;
  }();
  return target->run(data, size);
}
