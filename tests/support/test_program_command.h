#pragma once
// The command line and environment that run one disabled test of this test program again in a
// child process (started with posix_spawn), so that a test can watch a whole program's life: its
// signals, its limits and how it ends.

#include <unistd.h>

#include <string>
#include <vector>

namespace pyxtar::testing {

class TestProgramCommand {
 public:
  // `test` is the full name of the disabled test to run ("Suite.DISABLED_Name"); the child gets
  // this process's environment, the offscreen platform, no leak report (it may be ended on
  // purpose) and `extra` ("NAME=value" entries, later ones winning).
  TestProgramCommand(const std::string& test, const std::vector<std::string>& extra) {
    for (char** e = environ; *e != nullptr; ++e) environment_.emplace_back(*e);
    environment_.push_back("QT_QPA_PLATFORM=offscreen");
    environment_.push_back("ASAN_OPTIONS=detect_leaks=0");
    environment_.insert(environment_.end(), extra.begin(), extra.end());
    arguments_ = {"/proc/self/exe", "--gtest_filter=" + test, "--gtest_also_run_disabled_tests"};
    argv_ = pointersTo(arguments_);
    envp_ = pointersTo(environment_);
  }
  TestProgramCommand(const TestProgramCommand&) = delete;
  TestProgramCommand& operator=(const TestProgramCommand&) = delete;

  char* const* argv() const { return argv_.data(); }
  char* const* envp() const { return envp_.data(); }

 private:
  static std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
  }

  std::vector<std::string> environment_, arguments_;
  std::vector<char*> argv_, envp_;
};

}  // namespace pyxtar::testing
