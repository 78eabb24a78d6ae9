/*
 * Resolves the paths a study stores for its model against the main directory, and tells why a
 * program file cannot be started before a start is tried. modelPath tries the path as written
 * first and falls back to reading "\" as "/". programStartProblem checks existence, file type,
 * permissions and then the first bytes, in that order, so its message names the first check that
 * fails.
 */
#include "study/model_paths.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace pyxtar {

std::string modelPath(const std::string& path, const std::string& mainDirectory) {
  if (path.empty()) return path;
  std::error_code error;
  std::filesystem::path base = std::filesystem::absolute(
      mainDirectory.empty() ? std::filesystem::path(".") : std::filesystem::path(mainDirectory),
      error);
  // When the main directory cannot be made absolute, it is used as given.
  if (error) base = mainDirectory;
  const auto absolute = [&base](const std::string& text) {
    std::filesystem::path p(text);
    if (p.is_relative()) p = base / p;
    return p.lexically_normal();
  };
  const std::filesystem::path written = absolute(path);
  // Without a "\" there is only one reading: "out/r.txt" with main directory "/m" gives
  // "/m/out/r.txt".
  if (path.find('\\') == std::string::npos) return written.string();
  if (std::filesystem::exists(written, error)) return written.string();
  std::string legacyText = path;
  std::replace(legacyText.begin(), legacyText.end(), '\\', '/');
  const std::filesystem::path legacy = absolute(legacyText);
  if (std::filesystem::exists(legacy, error)) return legacy.string();
  // Neither file exists yet. For "res\a.txt", the written form is one name in the main directory,
  // so it wins when that directory exists and "res" does not.
  if (std::filesystem::is_directory(written.parent_path(), error) &&
      !std::filesystem::is_directory(legacy.parent_path(), error)) {
    return written.string();
  }
  return legacy.string();
}

std::string programStartProblem(const std::string& path) {
  struct stat status {};
  if (path.empty() || ::stat(path.c_str(), &status) != 0) return "There is no file " + path;
  if (!S_ISREG(status.st_mode)) return path + " is not a file";
  if (::access(path.c_str(), R_OK | X_OK) != 0) return path + " may not be run (it is not executable)";
  std::ifstream in(path, std::ios::binary);
  char head[4] = {0, 0, 0, 0};
  in.read(head, sizeof head);
  const std::streamsize got = in.gcount();
  // A "#!" line or the ELF magic number is enough for the system to start the file.
  if (got >= 2 && head[0] == '#' && head[1] == '!') return {};
  if (got == 4 && head[0] == '\x7f' && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return {};
  // Other binary formats may have a loader of their own on this system; a text without its "#!"
  // line has none: the system cannot start it.
  std::string start(head, static_cast<std::size_t>(std::max<std::streamsize>(got, 0)));
  char more[508];
  in.read(more, sizeof more);
  start.append(more, static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  // A zero byte in the first 512 bytes (4 + 508) marks a binary format, which is left to its
  // loader.
  if (start.find('\0') != std::string::npos) return {};
  return path + " cannot be started: a script needs a first line \"#!\" naming its interpreter "
                "(for example #!/bin/sh)";
}

}  // namespace pyxtar
