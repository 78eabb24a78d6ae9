#pragma once
// The demo configurations of an installation and the start-up file that tells where the
// installation is.
//
// The demo files ("Demo/<name>.dem" in the main directory) are written with the placeholder
// "[MAINDIR]" in front of every path they hold. At the first start every line that holds "MAINDIR"
// gets the main directory in place of everything up to and including its first "]"; paths use "/"
// throughout. A demo file that is missing is skipped; a demo file is replaced only by a complete,
// checked copy, so an interrupted installation never leaves a damaged demo behind.
//
// "Pyxtar.cfg" (in the directory the program starts in): line 1 the main directory, line 2 a flag,
// 0 while the demos have not been installed, any other value afterwards.

#include <array>
#include <string>
#include <string_view>

namespace pyxtar {

// The demos in installation order. The same spelling names the file and the main window's entry.
inline constexpr std::array<const char*, 7> kDemoNames = {
    "Tremont", "Linear", "LevelE", "Quillon0", "Quillon1", "Quillon2", "Quillon3"};

// The placeholder the demo files carry in front of their paths.
inline constexpr const char* kMainDirectoryMarker = "[MAINDIR]";

// "<mainDirectory>/Demo/<name>.dem".
std::string demoFilePath(const std::string& mainDirectory, std::string_view name);

// One line of a demo file as the installation writes it: a line holding "MAINDIR" and a "]"
// becomes the main directory followed by what came after the first "]" (with "\" turned into
// "/"); every other line is returned unchanged.
std::string rewriteDemoLine(std::string_view line, std::string_view mainDirectory);

// The installation of the demos. Nothing happens when `flag` is not 0 (the demos are installed)
// and the flag is returned. Otherwise every demo file present below the main directory is
// rewritten; the result is 1 when each of them was, 0 when one of them could not be (it is then
// left as it was and `errorText` names it), so that the next start tries again.
int installDemos(const std::string& mainDirectory, int flag, std::string* errorText = nullptr);

struct StartupSettings {
  std::string mainDirectory;
  int demosInstalled = 0;
};

// Reads "Pyxtar.cfg". 0 with `errorText` set when the file cannot be opened or its two lines
// cannot be read (an empty main directory counts as unreadable).
int readStartupFile(const std::string& path, StartupSettings& settings, std::string& errorText);
// Writes it back (through a temporary file beside it): the main directory, then the flag, 1 for
// any value other than 0.
int writeStartupFile(const std::string& path, const StartupSettings& settings,
                     std::string& errorText);

// The whole start-up step: reads the start-up file, installs the demos when the flag says so and
// writes the file back with the new flag. 0 with `errorText` set when the file cannot be read
// (nothing is installed then); a failed rewrite of the file is reported in `errorText` but does
// not stop the program (1).
int prepareInstallation(const std::string& startupFile, StartupSettings& settings,
                        std::string& errorText);

}  // namespace pyxtar
