// Start-up: the display check, the installation's resources, and the program's own ways to end
// early.

#include "gui/main/display_check.h"
#include "gui/main/pyxtar_application.h"
#include "tests/gui/framework/gui_test_support.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace pyxtar {
namespace {

TEST(DisplayCheckTest, WindowSystemsNeedADisplayOthersDoNot) {
  struct Case {
    DisplayEnvironment environment;
    bool available;
    const char* why;  // part of the explanation
  };
  const Case cases[] = {
      {{"offscreen", "", ""}, true, ""},
      {{"vnc:size=800x600", "", ""}, true, ""},
      {{"", "", ""}, false, "DISPLAY is empty"},
      {{"xcb", "", ""}, false, "DISPLAY is empty"},
      {{"wayland", "", ""}, false, "WAYLAND_DISPLAY"},
      {{"", "", "wayland-0"}, true, ""},
      {{"", "remote.example:0", ""}, true, ""},
      // No X server listens on display 997 of this machine.
      {{"", ":997", ""}, false, "does not answer"},
      {{"xcb", "unix:997.0", ""}, false, "does not answer"},
      {{"", ":", ""}, false, "does not answer"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(displayAvailable(c.environment, why), c.available)
        << c.environment.qpaPlatform << " " << c.environment.x11Display;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

TEST(InstallationResourcesTest, TheFirstFolderThatHoldsThePictures) {
  testing::testApplication();
  QTemporaryDir dir;
  std::string main = dir.path().toStdString();
  std::string source = QDir(PYXTAR_SOURCE_DIR "/resources").absolutePath().toStdString();
  // A build folder's "resources" holds no pictures: the search goes on.
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/resources/Demo"));
  EXPECT_EQ(installationResources(main), source);
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/resources/bitmaps"));
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/resources/help"));
  EXPECT_EQ(installationResources(main), main + "/resources");
}

#ifdef PYXTAR_PROGRAM
struct ProgramRun {
  int status;
  std::string errors;
};

// Runs the program in `directory` with the environment changed by `setup`.
ProgramRun runProgram(const QString& directory, const std::function<void(QProcessEnvironment&)>& setup) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("ASAN_OPTIONS", "detect_leaks=0");
  setup(environment);
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(directory);
  process.start(PYXTAR_PROGRAM, {});
  EXPECT_TRUE(process.waitForFinished(60000));
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1000,
          process.readAllStandardError().toStdString()};
}

TEST(ProgramStartTest, EndsWithAnExplanationAndNonZeroStatusWhenItCannotStart) {
  testing::testApplication();
  QTemporaryDir dir;
  // No display at all.
  ProgramRun noDisplay = runProgram(dir.path(), [](QProcessEnvironment& e) {
    e.remove("QT_QPA_PLATFORM");
    e.remove("DISPLAY");
    e.remove("WAYLAND_DISPLAY");
  });
  EXPECT_NE(noDisplay.status, 0);
  EXPECT_NE(noDisplay.errors.find("cannot show its windows"), std::string::npos) << noDisplay.errors;

  // No Pyxtar.cfg in the current directory.
  auto offscreen = [](QProcessEnvironment& e) { e.insert("QT_QPA_PLATFORM", "offscreen"); };
  ProgramRun noConfig = runProgram(dir.path(), offscreen);
  EXPECT_EQ(noConfig.status, 1);
  EXPECT_NE(noConfig.errors.find("\"Pyxtar.cfg\" cannot be opened in the current directory"),
            std::string::npos)
      << noConfig.errors;

  // A configuration file without its two lines.
  std::ofstream(dir.path().toStdString() + "/Pyxtar.cfg") << "\n";
  ProgramRun unreadable = runProgram(dir.path(), offscreen);
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_NE(unreadable.errors.find("must hold the main directory"), std::string::npos)
      << unreadable.errors;

  // A main directory that does not exist.
  std::ofstream(dir.path().toStdString() + "/Pyxtar.cfg") << dir.path().toStdString() << "/gone\n1\n";
  ProgramRun noMainDirectory = runProgram(dir.path(), offscreen);
  EXPECT_EQ(noMainDirectory.status, 1);
  EXPECT_NE(noMainDirectory.errors.find("does not exist"), std::string::npos) << noMainDirectory.errors;
}
// True when process `pid` has a handler of its own for `signal` ("SigCgt" of its status).
bool catchesSignal(qint64 pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("SigCgt:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
  return false;
}

TEST(ProgramStartTest, SigtermDuringAStartUpErrorBoxEndsTheProgram) {
  testing::testApplication();
  QTemporaryDir dir;
  const std::string main = dir.path().toStdString();
  std::ofstream(main + "/Pyxtar.cfg") << main << "\n1\n";
  // The restore file names a model file that is gone: an error box opens before the main window
  // is shown, and holds the program in its own event loop.
  std::ofstream(main + "/Pyxtar.ini") << "Internal model: " << main << "/gone.mod\n";
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("ASAN_OPTIONS", "detect_leaks=0");
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(dir.path());
  process.start(PYXTAR_PROGRAM, {});
  ASSERT_TRUE(process.waitForStarted(60000));
  // The signal is sent once the program has its handler (before that it would simply die).
  while (process.state() == QProcess::Running && !catchesSignal(process.processId(), SIGTERM))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
  process.terminate();
  const bool ended = process.waitForFinished(60000);
  if (!ended) process.kill();
  EXPECT_TRUE(ended) << "the signal closed the box only";
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
  process.waitForFinished(60000);
}
#endif

}  // namespace
}  // namespace pyxtar
