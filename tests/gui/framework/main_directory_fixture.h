#pragma once
// A window test over a scratch main directory. The file browsers change the working directory and
// remember directories: both are put back after the test.

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/remembered_dirs.h"
#include "tests/gui/framework/gui_test_support.h"

namespace pyxtar::testing {

class MainDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testApplication();
    ASSERT_TRUE(home.isValid());
    workingDirectory = std::filesystem::current_path();
    resetRememberedDirectories();
    main = home.path().toStdString();
  }
  void TearDown() override {
    resetRememberedDirectories();
    std::filesystem::current_path(workingDirectory);
  }

  QTemporaryDir home;
  std::filesystem::path workingDirectory;
  std::string main;
};

}  // namespace pyxtar::testing
