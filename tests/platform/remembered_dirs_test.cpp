#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/remembered_dirs.h"
#include "test_dir.h"

namespace pyxtar {
namespace {

namespace fs = std::filesystem;

// The setters never move the current directory (a relative path must not depend on the folder a
// browser visited last); every test checks that and puts it back all the same.
class RememberedDirs : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    resetRememberedDirectories();
  }
  void TearDown() override {
    fs::current_path(start_);
    resetRememberedDirectories();
  }
  std::string mkdir(const std::string& name) {
    auto p = main_.file(name);
    fs::create_directory(p);
    return p;
  }
  fs::path start_;
  testing::ScratchDir main_;
};

TEST_F(RememberedDirs, SetterRemembersOnlyExistingDirectoriesAndLeavesTheCurrentOne) {
  const auto a = mkdir("a");
  EXPECT_TRUE(setPrepDirectory(a));
  EXPECT_EQ(prepDirectory(), a);
  EXPECT_EQ(fs::current_path(), start_);

  EXPECT_FALSE(setPrepDirectory(main_.file("missing")));
  EXPECT_FALSE(setPrepDirectory(""));
  EXPECT_FALSE(setPrepDirectory("C:\\Users\\old\\Pyxtar"));  // a path from a Windows study
  { std::ofstream(main_.file("plain")) << "x"; }
  EXPECT_FALSE(setModelDirectory(main_.file("plain")));  // a file is no directory
  EXPECT_EQ(prepDirectory(), a);
  EXPECT_EQ(modelDirectory(), "");
  EXPECT_TRUE(setModelDirectory(a));
  EXPECT_TRUE(setSpopDirectory(a));
  EXPECT_TRUE(setModelOutputDirectory(a));
  EXPECT_EQ(fs::current_path(), start_);

  // The main directory is remembered beside them, and forgotten with them.
  setMainDirectory(a);
  EXPECT_EQ(mainDirectory(), a);
  resetRememberedDirectories();
  EXPECT_EQ(mainDirectory(), "");
}

// A directory whose name holds a line break exists but is never remembered: config.dat keeps one
// directory a line, so the others still come back.
TEST_F(RememberedDirs, DirectoryWithALineBreakIsNotRemembered) {
  const auto odd = mkdir("two\nlines"), spop = mkdir("spop");
  EXPECT_FALSE(setPrepDirectory(odd));
  EXPECT_TRUE(setSpopDirectory(spop));
  ASSERT_TRUE(writeRememberedDirectories(main_.path()));
  resetRememberedDirectories();
  readRememberedDirectories(main_.path());
  EXPECT_EQ(prepDirectory(), "");
  EXPECT_EQ(spopDirectory(), spop);
}

TEST_F(RememberedDirs, ConfigFileRoundTripWithMissingEntries) {
  const auto a = mkdir("prep dir with blanks"), c = mkdir("model");
  setPrepDirectory(a);
  setModelDirectory(c);
  ASSERT_TRUE(writeRememberedDirectories(main_.path()));
  std::ifstream in(rememberedDirectoriesFile(main_.path()));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), a + "\n\n" + c + "\n\n\n");

  resetRememberedDirectories();
  readRememberedDirectories(main_.path());
  EXPECT_EQ(prepDirectory(), a);
  EXPECT_EQ(spopDirectory(), "");
  EXPECT_EQ(modelDirectory(), c);
  EXPECT_EQ(modelOutputDirectory(), "");
  EXPECT_EQ(fs::current_path(), start_) << "reading config.dat enters no directory";
}

TEST_F(RememberedDirs, NothingRememberedWritesFiveEmptyLines) {
  ASSERT_TRUE(writeRememberedDirectories(main_.path()));
  std::ifstream in(rememberedDirectoriesFile(main_.path()));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "\n\n\n\n\n");
}

TEST_F(RememberedDirs, VanishedDirectoryIsSkippedOthersApplyAndCrLfIsAccepted) {
  const auto b = mkdir("b"), d = mkdir("d");
  {
    std::ofstream out(rememberedDirectoriesFile(main_.path()), std::ios::binary);
    out << main_.file("gone") << "\r\n" << b << "\r\n\r\n" << d << "\r\n\r\n";
  }
  readRememberedDirectories(main_.path());
  EXPECT_EQ(prepDirectory(), "");
  EXPECT_EQ(spopDirectory(), b);
  EXPECT_EQ(modelDirectory(), "");
  EXPECT_EQ(modelOutputDirectory(), d);
}

TEST_F(RememberedDirs, MissingOrTruncatedFile) {
  readRememberedDirectories(main_.file("nowhere"));
  EXPECT_EQ(prepDirectory(), "");
  const auto a = mkdir("a");
  { std::ofstream(rememberedDirectoriesFile(main_.path())) << a; }  // one line, no line break
  readRememberedDirectories(main_.path());
  EXPECT_EQ(prepDirectory(), a);
  EXPECT_EQ(spopDirectory(), "");
}

}  // namespace
}  // namespace pyxtar
