#pragma once
// The four working directories the program remembers across runs (where the user last took
// pre-processor, post-processor, model and model output files from), kept in "config.dat" in the
// main directory. Process-wide: every setter also changes the current directory.

#include <string>

namespace pyxtar {

// Each setter changes the current directory to `dir` and, when that worked, remembers `dir`.
// An empty `dir`, or one that cannot be entered, changes nothing. Returns whether it was taken.
bool setPrepDirectory(const std::string& dir);
bool setSpopDirectory(const std::string& dir);
bool setModelDirectory(const std::string& dir);
bool setModelOutputDirectory(const std::string& dir);

// The remembered directories; "" when none is remembered.
const std::string& prepDirectory();
const std::string& spopDirectory();
const std::string& modelDirectory();
const std::string& modelOutputDirectory();

// "config.dat" in `mainDirectory`: four lines, one directory each (empty when not remembered),
// then an empty line. Reading passes each line to its setter, so a directory that no longer exists
// is simply not remembered; a missing file leaves everything unset.
std::string rememberedDirectoriesFile(const std::string& mainDirectory);
void readRememberedDirectories(const std::string& mainDirectory);
bool writeRememberedDirectories(const std::string& mainDirectory);

// Forgets all four (for tests; the current directory is not changed).
void resetRememberedDirectories();

}  // namespace pyxtar
