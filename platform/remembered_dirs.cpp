/*
 * Keeps the four remembered directories and the main directory in function-local statics, created
 * on first use and shared by the whole process. Every value entering a slot, from a setter or from
 * a line of config.dat, passes through setSlot, which refuses a bad name and keeps the old value.
 * The whole array can be copied out and put back, which rememberedDirectoriesAsTheyAre wraps in a
 * RestoreUnlessKept. Writing stores one line per slot, then an empty line, through saveFileSafely.
 */
#include "platform/remembered_dirs.h"

#include "platform/restore_unless_kept.h"

#include <array>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/plain_files.h"
#include "platform/safe_save.h"
#include "platform/text_lines.h"

namespace pyxtar {

namespace {

enum Slot { Prep, Spop, Model, ModelOutput, SlotCount };
// The enum order is both the array index and the line order of config.dat; the assert keeps its
// count equal to the size of RememberedDirectories.
static_assert(std::tuple_size_v<RememberedDirectories> == SlotCount);

std::array<std::string, SlotCount>& slots() {
  static std::array<std::string, SlotCount> dirs;
  return dirs;
}

std::string& mainSlot() {
  static std::string dir;
  return dir;
}

// stat follows links and must show a directory, and access must grant search permission, so a
// folder that exists but cannot be entered is not taken.
bool enterable(const std::string& dir) {
  struct stat status {};
  return ::stat(dir.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         ::access(dir.c_str(), X_OK) == 0;
}

bool setSlot(Slot slot, const std::string& dir) {
  // A directory whose name holds a line break could not be one line of config.dat: it is not kept
  // (it would shift every later directory of the file).
  if (dir.empty() || hasLineBreak(dir) || !enterable(dir)) return false;
  slots()[slot] = dir;
  return true;
}

}  // namespace

bool setPrepDirectory(const std::string& dir) { return setSlot(Prep, dir); }
bool setSpopDirectory(const std::string& dir) { return setSlot(Spop, dir); }
bool setModelDirectory(const std::string& dir) { return setSlot(Model, dir); }
bool setModelOutputDirectory(const std::string& dir) { return setSlot(ModelOutput, dir); }

const std::string& prepDirectory() { return slots()[Prep]; }
const std::string& spopDirectory() { return slots()[Spop]; }
const std::string& modelDirectory() { return slots()[Model]; }
const std::string& modelOutputDirectory() { return slots()[ModelOutput]; }

RememberedDirectories rememberedDirectories() { return slots(); }

void restoreRememberedDirectories(const RememberedDirectories& directories) { slots() = directories; }

RestoreUnlessKept rememberedDirectoriesAsTheyAre() {
  return RestoreUnlessKept([directories = rememberedDirectories()] { restoreRememberedDirectories(directories); });
}

std::string rememberedDirectoriesFile(const std::string& mainDirectory) {
  if (mainDirectory.empty()) return "config.dat";
  if (mainDirectory.back() == '/') return mainDirectory + "config.dat";
  return mainDirectory + "/config.dat";
}

void readRememberedDirectories(const std::string& mainDirectory) {
  PlainFileStream in = openPlainFile(rememberedDirectoriesFile(mainDirectory));
  if (!in) return;
  std::string line;
  // A file with fewer lines stops early and leaves the later slots as they were; a line naming no
  // enterable directory also leaves its slot unchanged rather than clearing it.
  for (int slot = 0; slot < SlotCount; ++slot) {
    if (!readLine(in, line)) break;
    setSlot(static_cast<Slot>(slot), line);
  }
}

bool writeRememberedDirectories(const std::string& mainDirectory) {
  // Written at exit without a box: a folder the disk did not take is no reason to hold the exit.
  std::string error, unflushed;
  return saveFileSafely(
      rememberedDirectoriesFile(mainDirectory),
      [](std::ostream& out) {
        // Empty slots are written as empty lines, so each directory keeps its line position on
        // reading.
        for (const auto& dir : slots()) out << dir << '\n';
        out << '\n';
        return static_cast<bool>(out);
      },
      error, unflushed);
}

void setMainDirectory(const std::string& dir) { mainSlot() = dir; }
const std::string& mainDirectory() { return mainSlot(); }

void resetRememberedDirectories() {
  for (auto& dir : slots()) dir.clear();
  mainSlot().clear();
}

}  // namespace pyxtar
