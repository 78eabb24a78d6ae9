#pragma once
// "Pyxtar.cfg", the start-up configuration read from the current directory: line 1 the main
// directory (the installation's data folder: demo configurations, "Pyxtar.ini", "config.dat", the
// working directory of external models), line 2 a flag, 0 while the demo configurations have not
// been installed and any other value afterwards.

#include <string>

namespace pyxtar {

struct StartupConfig {
  std::string mainDirectory;
  long long demosInstalled = 0;
};

// Reads the file. 0 with `error` set when it cannot be opened or names no main directory; a
// missing or unreadable flag counts as 0 (the demo installation runs again, which is harmless).
int readStartupConfig(const std::string& path, StartupConfig& config, std::string& error);

// Writes the file (main directory, line end, flag, line end) without ever destroying the old one.
int writeStartupConfig(const std::string& path, const StartupConfig& config, std::string& error);

}  // namespace pyxtar
