#pragma once
// The four directories the program remembers across runs (where the user last took
// pre-processor, post-processor, model and model output files from), kept in "config.dat" in the
// main directory, and the main directory itself. Process-wide. The file browsers start in the
// remembered directories; the current directory of the process is never changed, so that a
// relative path means the same whatever folder a browser visited last.

#include <array>
#include <string>

namespace pyxtar {

// Each setter remembers `dir` when it names a directory that can be entered. An empty `dir`, or
// one that cannot be entered, changes nothing. Returns whether it was taken.
bool setPrepDirectory(const std::string& dir);
bool setSpopDirectory(const std::string& dir);
bool setModelDirectory(const std::string& dir);
bool setModelOutputDirectory(const std::string& dir);

// The remembered directories; "" when none is remembered.
const std::string& prepDirectory();
const std::string& spopDirectory();
const std::string& modelDirectory();
const std::string& modelOutputDirectory();

// All four as they are, and putting them back so, empty ones included (a file that fails to open
// undoes what its reader remembered).
using RememberedDirectories = std::array<std::string, 4>;
RememberedDirectories rememberedDirectories();
void restoreRememberedDirectories(const RememberedDirectories& directories);

// "config.dat" in `mainDirectory`: four lines, one directory each (empty when not remembered),
// then an empty line. Reading passes each line to its setter, so a directory that no longer exists
// is simply not remembered; a missing file leaves everything unset.
std::string rememberedDirectoriesFile(const std::string& mainDirectory);
void readRememberedDirectories(const std::string& mainDirectory);
bool writeRememberedDirectories(const std::string& mainDirectory);

// The main directory: the working directory of the model programs and the one base against
// which relative model paths (the program, the model output file) are read, at selection and at
// Start alike. The study's controller sets it; "" until then (relative paths then stay relative
// to the current directory).
void setMainDirectory(const std::string& dir);
const std::string& mainDirectory();

// Forgets all four and the main directory (for tests).
void resetRememberedDirectories();

}  // namespace pyxtar
