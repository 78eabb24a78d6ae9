// Every input of the fuzz corpora (the seeds made by the program's writers and the reproducers of
// faults found by fuzzing) replayed through its target: each must return, in a child process with
// limits on memory, written bytes and time.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fuzz/fuzz_targets.h"
#include "tests/support/bounded_child.h"

namespace pyxtar::fuzz {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(PYXTAR_SOURCE_DIR) / "tests" / "fuzz" / "corpus";

std::vector<fs::path> inputsOf(const std::string& target) {
  std::vector<fs::path> files;
  if (fs::is_directory(kCorpus / target)) {
    for (const auto& entry : fs::directory_iterator(kCorpus / target)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FuzzCorpus : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzCorpus, EveryInputIsReadWithinLimits) {
  const FuzzTarget target = GetParam();
  const std::vector<fs::path> inputs = inputsOf(target.name);
  ASSERT_FALSE(inputs.empty()) << "no corpus for " << target.name;
  for (const fs::path& input : inputs) {
    const std::string bytes = bytesOf(input);
    const int status = testing::runBoundedChild(
        [&] { return target.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()); },
        testing::ChildLimits{rlim_t{2} << 30, rlim_t{64} << 20, 20});
    EXPECT_EQ(status, 0) << input.filename().string();
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(fuzzTargets()),
                         [](const ::testing::TestParamInfo<FuzzTarget>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace pyxtar::fuzz
