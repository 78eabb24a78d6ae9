/*
 * Installs the demo configurations at start-up and keeps the start-up file that records whether
 * that has been done. prepareInstallation reads the two-line start-up file and hands its flag to
 * installDemos. installDemos rewrites each demo file that is present, line by line through
 * rewriteDemoLine, and replaces it with saveFileSafely. prepareInstallation then writes the
 * start-up file back with the flag that installDemos returned. directoryPrefix normalises the main
 * directory so that demoFilePath and rewriteDemoLine can join it to a part that begins with "/".
 */
#include "study/demo_install.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <system_error>
#include <vector>

#include "platform/number_format.h"
#include "platform/plain_files.h"
#include "platform/safe_save.h"
#include "platform/text_lines.h"

namespace pyxtar {

namespace {

// The main directory as it goes in front of a path: "/" separators, no trailing "/" (the rest of
// a demo line starts with one), except for the root itself.
std::string directoryPrefix(std::string_view mainDirectory) {
  std::string prefix(mainDirectory);
  for (char& c : prefix) {
    if (c == '\\') c = '/';
  }
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  // The root collapses to nothing because the part joined after it starts with "/": otherwise "/"
  // and "/Demo/x.dem" would give "//Demo/x.dem".
  if (prefix == "/") prefix.clear();
  return prefix;
}

}  // namespace

std::string demoFilePath(const std::string& mainDirectory, std::string_view name) {
  // An empty main directory stands for the current one, so "" gives "./Demo/<name>.dem".
  std::string path = directoryPrefix(mainDirectory.empty() ? "." : mainDirectory);
  path += "/Demo/";
  path += name;
  path += ".dem";
  return path;
}

std::string rewriteDemoLine(std::string_view line, std::string_view mainDirectory) {
  // Only the text "MAINDIR" is looked for, not the whole bracketed marker, so a line such as "x
  // MAINDIR y]/a" is rewritten too.
  if (line.find("MAINDIR") == std::string_view::npos) return std::string(line);
  const std::size_t bracket = line.find(']');
  // A marker without its closing bracket is no placeholder we know how to replace.
  if (bracket == std::string_view::npos) return std::string(line);
  // Everything up to and including the first "]" is dropped: "[MAINDIR]\Data\a.txt" with main
  // directory "C:\Pyx\" gives the rest "/Data/a.txt" and the line "C:/Pyx/Data/a.txt".
  std::string rest(line.substr(bracket + 1));
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  // A rest without a leading separator gets one ("]a" gives "<dir>/a"); an empty rest stays empty
  // and the line becomes the directory prefix alone.
  if (!rest.empty() && rest.front() != '/') rest.insert(rest.begin(), '/');
  return directoryPrefix(mainDirectory) + rest;
}

int installDemos(const std::string& mainDirectory, int flag, std::string* errorText) {
  // A non-zero flag means an earlier start installed the demos; it is returned unchanged so the
  // start-up file keeps it.
  if (flag != 0) return flag;
  int allDone = 1;
  std::string problems;
  for (const char* name : kDemoNames) {
    const std::string path = demoFilePath(mainDirectory, name);
    std::error_code error;
    // The error_code overload does not throw, so a path that cannot be examined is skipped like a
    // missing one.
    if (!std::filesystem::is_regular_file(path, error)) continue;  // not part of this installation

    PlainFileStream in = openPlainFile(path);
    std::vector<std::string> lines;
    // All lines are held in memory before anything is written, because the save replaces the very
    // file being read.
    bool readable = static_cast<bool>(in);
    if (readable) {
      std::string line;
      while (readLine(in, line)) lines.push_back(rewriteDemoLine(line, mainDirectory));
      // A read that ends with badbit set counts as unreadable and leaves the file untouched;
      // reaching end of file alone does not.
      readable = !in.bad();
    }
    // The input is closed before the save replaces the file at the same path.
    in.close();
    // Installed at start-up, before any window: a folder the disk did not take is not told.
    std::string saveError, unflushed;
    const bool saved =
        readable && saveFileSafely(
                        path,
                        [&](std::ostream& out) {
                          for (const auto& l : lines) out << l << '\n';
                          return static_cast<bool>(out);
                        },
                        saveError, unflushed);
    if (!saved) {
      // One failure makes the whole result 0, so the flag stays 0 and the next start goes through
      // every present demo again.
      allDone = 0;
      if (!problems.empty()) problems += "\n";
      problems += "The demo configuration " + path + " could not be installed";
      if (!saveError.empty()) problems += ": " + saveError;
    }
  }
  // The caller gets the joined messages, which are empty when every present file was installed or
  // no file was present.
  if (errorText) *errorText = problems;
  return allDone;
}

int readStartupFile(const std::string& path, StartupSettings& settings, std::string& errorText) {
  PlainFileStream in = openPlainFile(path);
  if (!in) {
    errorText = "The configuration file \"Pyxtar.cfg\" cannot be opened in the current directory " +
                std::string("(") + path + "): the program terminates";
    return 0;
  }
  std::string directory, flagLine;
  // Only the first two lines count, and later lines are ignored; a directory line of blanks fails
  // like a missing one.
  if (!readLine(in, directory) || trim(directory).empty() || !readLine(in, flagLine)) {
    errorText = "The configuration file " + path +
                " must hold the main directory and the demo installation flag";
    return 0;
  }
  // The flag line must parse as an integer once trimmed, or the file is refused with the same
  // message.
  const auto flag = parseInteger(trim(flagLine));
  if (!flag) {
    errorText = "The configuration file " + path +
                " must hold the main directory and the demo installation flag";
    return 0;
  }
  // The directory is stored without its surrounding blanks, and settings are touched only after
  // both lines passed.
  settings.mainDirectory = std::string(trim(directory));
  // Any non-zero flag is stored as 1, so a flag of 7 reads as installed.
  settings.demosInstalled = *flag != 0 ? 1 : 0;
  return 1;
}

int writeStartupFile(const std::string& path, const StartupSettings& settings,
                     std::string& errorText) {
  // Written at start-up, before any window: a folder the disk did not take is not told.
  std::string unflushed;
  // saveFileSafely leaves its message in errorText; its bool result becomes 1 or 0.
  return saveFileSafely(
             path,
             [&](std::ostream& out) {
               out << settings.mainDirectory << '\n' << (settings.demosInstalled ? 1 : 0) << '\n';
               return static_cast<bool>(out);
             },
             errorText, unflushed)
             ? 1
             : 0;
}

int prepareInstallation(const std::string& startupFile, StartupSettings& settings,
                        std::string& errorText) {
  // When the file cannot be read, this returns the reader's message and settings are left as they
  // were.
  if (!readStartupFile(startupFile, settings, errorText)) return 0;
  // Cleared so that errorText carries only the problems that do not stop the program.
  errorText.clear();
  std::string installError;
  // The result becomes the new flag: unchanged when it was not 0, otherwise 1 for full success and
  // 0 for partial success.
  settings.demosInstalled =
      installDemos(settings.mainDirectory, settings.demosInstalled, &installError);
  std::string writeError;
  // The file is rewritten on every start, even when the flag did not change.
  if (!writeStartupFile(startupFile, settings, writeError)) {
    installError += (installError.empty() ? "" : "\n") + std::string("Cannot rewrite ") +
                    startupFile + ": " + writeError;
  }
  errorText = installError;
  // Installation and rewrite problems are reported in errorText but still give 1.
  return 1;
}

}  // namespace pyxtar
