/*
 * Reads and writes the two-line start-up file. Both functions return 1 on success and 0 on
 * failure, with the reason in `error`. Reading fills `config` only after the main-directory line
 * has passed its checks.
 */
#include "gui/main/startup_config.h"

#include "platform/number_format.h"
#include "platform/safe_save.h"
#include "platform/text_lines.h"

#include <fstream>

namespace pyxtar {

int readStartupConfig(const std::string& path, StartupConfig& config, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "The configuration file \"Pyxtar.cfg\" cannot be opened in the current directory.\n"
            "The program terminates.";
    return 0;
  }
  std::string line;
  // A first line that holds only blanks counts as naming no directory.
  if (!readLine(in, line) || trim(line).empty()) {
    error = "The configuration file \"Pyxtar.cfg\" names no main directory on its first line.\n"
            "The program terminates.";
    return 0;
  }
  config.mainDirectory = std::string(trim(line));
  config.demosInstalled = 0;
  if (readLine(in, line)) {
    // A second line that does not parse as an integer leaves the flag at 0.
    if (auto flag = parseInteger(trim(line))) config.demosInstalled = *flag;
  }
  return 1;
}

int writeStartupConfig(const std::string& path, const StartupConfig& config, std::string& error) {
  bool saved = saveFileSafely(
      path,
      [&](std::ostream& out) {
        out << config.mainDirectory << '\n' << config.demosInstalled << '\n';
        // The writer reports the stream's state, so a failed write makes `saveFileSafely` fail
        // too.
        return static_cast<bool>(out);
      },
      error);
  return saved ? 1 : 0;
}

}  // namespace pyxtar
