// The first-start installation of the demo configurations and the start-up file.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "study/demo_install.h"
#include "study_fixture.h"

namespace pyxtar::testing {
namespace {

class DemoInstallTest : public StudyTest {
 protected:
  void SetUp() override {
    StudyTest::SetUp();
    std::filesystem::create_directory(file("Demo"));
  }
  std::string demo(const std::string& name) const { return file("Demo/" + name + ".dem"); }
};

TEST(DemoLineTest, RewritesOnlyMarkedLines) {
  struct Case {
    const char* line;
    const char* main;
    const char* expected;
  } cases[] = {
      {"[MAINDIR]\\Demo\\Tremont.dat", "C:\\P", "C:/P/Demo/Tremont.dat"},
      {"[MAINDIR]/Demo/Tremont.dat", "/opt/pyxtar/", "/opt/pyxtar/Demo/Tremont.dat"},
      {"[MAINDIR]/bin/Tremont", "/", "/bin/Tremont"},
      {"[MAINDIR]", "/opt/p", "/opt/p"},
      {"[MAINDIR]Demo", "/opt/p", "/opt/p/Demo"},
      // Only lines that hold the marker are touched; one without "]" is kept.
      {"0.25\t0.5", "/opt/p", "0.25\t0.5"},
      {"C:\\old\\Demo\\x.dat", "/opt/p", "C:\\old\\Demo\\x.dat"},
      {"MAINDIR without bracket", "/opt/p", "MAINDIR without bracket"},
  };
  for (const auto& c : cases) EXPECT_EQ(rewriteDemoLine(c.line, c.main), c.expected) << c.line;
}

TEST_F(DemoInstallTest, FirstStartRewritesEveryPresentDemoOnce) {
  writeFile(demo("Tremont"), "0\n[MAINDIR]\\Demo\\Tremont.dat\r\n3.5\n[MAINDIR]/Demo\n");
  writeFile(demo("Linear"), "1\n[MAINDIR]/Demo/Linear.sam");  // no line break at the end
  const std::string main = dir_.path();

  std::string error;
  EXPECT_EQ(installDemos(main, 0, &error), 1) << error;
  EXPECT_EQ(readFile(demo("Tremont")),
            "0\n" + main + "/Demo/Tremont.dat\n3.5\n" + main + "/Demo\n");
  EXPECT_EQ(readFile(demo("Linear")), "1\n" + main + "/Demo/Linear.sam\n");
  // Missing demos are skipped, not created empty.
  EXPECT_FALSE(std::filesystem::exists(demo("LevelE")));
  EXPECT_FALSE(std::filesystem::exists(demo("Quillon0")));
  // Only the demo files are left in the folder (no copies lying around).
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(file("Demo"))) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2);

  // Installed already: nothing is touched.
  writeFile(demo("Tremont"), "[MAINDIR]/x\n");
  EXPECT_EQ(installDemos("/elsewhere", 1), 1);
  EXPECT_EQ(readFile(demo("Tremont")), "[MAINDIR]/x\n");
}

TEST_F(DemoInstallTest, ADemoThatCannotBeReplacedKeepsTheFlagAtZero) {
  // A main directory whose name makes the lines grow beyond what the disk takes: the copy cannot
  // be written whole.
  const std::string main = file("a-rather-long-name-for-the-main-directory-of-the-installation");
  std::filesystem::create_directories(main + "/Demo");
  const std::string quillon = main + "/Demo/Quillon2.dem", tremont = main + "/Demo/Tremont.dem";
  const std::string original = "[MAINDIR]/Demo/Quillon2.dat\n";
  writeFile(quillon, original);
  writeFile(tremont, "1\n");
  std::string error;
  {
    FileSizeLimit limit(original.size() + 2);
    EXPECT_EQ(installDemos(main, 0, &error), 0);
  }
  EXPECT_NE(error.find("Quillon2.dem"), std::string::npos) << error;
  EXPECT_EQ(error.find("Tremont.dem"), std::string::npos) << error;
  EXPECT_EQ(readFile(quillon), original);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(main + "/Demo")) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2);  // no half-written copy left behind

  // The next start tries again and succeeds.
  EXPECT_EQ(installDemos(main, 0, &error), 1) << error;
  EXPECT_EQ(readFile(quillon), main + "/Demo/Quillon2.dat\n");
}

TEST_F(DemoInstallTest, StartupFileCarriesTheFlag) {
  writeFile(demo("LevelE"), "[MAINDIR]/Demo/LevelE.sam\n");
  const std::string cfg = file("Pyxtar.cfg");
  writeFile(cfg, dir_.path() + "\r\n0\r\n");
  StartupSettings settings;
  std::string error;
  ASSERT_EQ(prepareInstallation(cfg, settings, error), 1) << error;
  EXPECT_EQ(settings.mainDirectory, dir_.path());
  EXPECT_EQ(settings.demosInstalled, 1);
  EXPECT_EQ(readFile(cfg), dir_.path() + "\n1\n");
  EXPECT_EQ(readFile(demo("LevelE")), dir_.path() + "/Demo/LevelE.sam\n");

  // Second start: the demos stay as they are.
  writeFile(demo("LevelE"), "[MAINDIR]/again\n");
  ASSERT_EQ(prepareInstallation(cfg, settings, error), 1);
  EXPECT_EQ(readFile(demo("LevelE")), "[MAINDIR]/again\n");

  // Missing or unreadable start-up files stop the start with a message.
  for (const char* text : {"", "/opt/p\n", "/opt/p\nyes\n", "\n0\n"}) {
    writeFile(cfg, text);
    EXPECT_EQ(prepareInstallation(cfg, settings, error), 0) << text;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(readStartupFile(file("missing.cfg"), settings, error), 0);
  EXPECT_NE(error.find("Pyxtar.cfg"), std::string::npos);
}

}  // namespace
}  // namespace pyxtar::testing
