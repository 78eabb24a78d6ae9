#pragma once
// An installation's demo folder for tests: the shipped demo files copied below a scratch main
// directory and installed there as the program installs them.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "study/demo_install.h"

namespace pyxtar::testing {

// Copies `names` of the shipped demo folder (every file of it when empty) into `main`/Demo, links
// `main`/bin to the built programs when `withPrograms`, and installs the demos there.
inline void installDemoCopy(const std::string& main, const std::vector<std::string>& names = {},
                            bool withPrograms = false) {
  namespace fs = std::filesystem;
  const std::string shipped = std::string(PYXTAR_SOURCE_DIR) + "/resources/Demo";
  fs::create_directories(main + "/Demo");
  if (names.empty()) {
    for (const auto& entry : fs::directory_iterator(shipped))
      fs::copy_file(entry.path(), main + "/Demo/" + entry.path().filename().string());
  } else {
    for (const auto& name : names) fs::copy_file(shipped + "/" + name, main + "/Demo/" + name);
  }
  if (withPrograms)
    fs::create_directory_symlink(std::string(PYXTAR_BINARY_DIR) + "/bin", main + "/bin");
  std::string error;
  ASSERT_EQ(installDemos(main, 0, &error), 1) << error;
}

}  // namespace pyxtar::testing
