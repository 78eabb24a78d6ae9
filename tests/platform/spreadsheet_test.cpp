#include "platform/spreadsheet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <sys/wait.h>

#include "tests/platform/test_dir.h"

namespace pyxtar {
namespace {

using testing::ScratchDir;

// True while some process runs with `needle` in its command line.
bool processWith(const std::string& needle) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string cmd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!cmd.empty() && cmd.find(needle) != std::string::npos) return true;
  }
  return false;
}

#define SKIP_WITHOUT_LIBREOFFICE()                                        \
  do {                                                                    \
    std::string office_, python_, reason_;                                \
    if (!SpreadsheetOffice::locate(office_, python_, reason_))            \
      GTEST_SKIP() << "LibreOffice is needed: " << reason_;               \
  } while (0)

TEST(Spreadsheet, Smoke) {
  SKIP_WITHOUT_LIBREOFFICE();
  SpreadsheetOffice office;
  ASSERT_EQ(office.start(SpreadsheetOffice::Mode::Hidden), 1) << office.errorText();
  std::string name = office.connectName();
  EXPECT_TRUE(processWith(name));
  int book = 0;
  ASSERT_EQ(office.createWorkbook(book), 1) << office.errorText();
  int count = 0;
  ASSERT_EQ(office.sheetCount(book, count), 1) << office.errorText();
  EXPECT_EQ(count, 1);
  ASSERT_EQ(office.setCell(book, 1, 1, 1, SpreadsheetCell::ofNumber(0.1)), 1) << office.errorText();
  ASSERT_EQ(office.setFormula(book, 1, 1, 2, "=A1*3"), 1) << office.errorText();
  SpreadsheetCell cell;
  ASSERT_EQ(office.getCell(book, 1, 1, 2, cell), 1) << office.errorText();
  EXPECT_EQ(cell.kind, SpreadsheetCell::Number);
  EXPECT_DOUBLE_EQ(cell.number, 0.3);
  EXPECT_EQ(office.shutdown(), 1);
  EXPECT_FALSE(processWith(name));
}

}  // namespace
}  // namespace pyxtar
