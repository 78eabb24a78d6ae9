#pragma once
// Every reader of outside text as one fuzz target: a function taking arbitrary bytes that must
// return (never crash, hang, or take memory or disk out of proportion to the bytes). libFuzzer
// drives them in a clang build (scripts/fuzz); the test program replays their corpora.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pyxtar::fuzz {

struct FuzzTarget {
  const char* name;  // also the name of its corpus folder, tests/fuzz/corpus/<name>
  int (*run)(const std::uint8_t* data, std::size_t size);
};

const std::vector<FuzzTarget>& fuzzTargets();
const FuzzTarget* findFuzzTarget(const char* name);

}  // namespace pyxtar::fuzz
