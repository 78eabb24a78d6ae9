#include "platform/plain_files.h"

#include <sys/stat.h>
#include <sys/statfs.h>

namespace pyxtar {
namespace {

// File systems whose entries the kernel makes up on reading (their sizes mean nothing and reads
// may block): proc, sysfs, debugfs, tracefs, securityfs, configfs, cgroup, cgroup2, pstore,
// efivarfs, bpf.
bool onPseudoFileSystem(const std::string& path) {
  struct statfs info {};
  if (::statfs(path.c_str(), &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0x9fa0UL:      // proc
    case 0x62656572UL:  // sysfs
    case 0x64626720UL:  // debugfs
    case 0x74726163UL:  // tracefs
    case 0x73636673UL:  // securityfs
    case 0x62656570UL:  // configfs
    case 0x27e0ebUL:    // cgroup
    case 0x63677270UL:  // cgroup2
    case 0x6165676cUL:  // pstore
    case 0xde5e81e4UL:  // efivarfs
    case 0xcafe4a11UL:  // bpf
      return true;
    default:
      return false;
  }
}

}  // namespace

bool isSpecialFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return true;
  return onPseudoFileSystem(path);
}

bool isPlainFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return !onPseudoFileSystem(path);
}

std::ifstream openPlainFile(const std::string& path) {
  std::ifstream in;
  if (isPlainFile(path))
    in.open(path, std::ios::binary);
  else
    in.setstate(std::ios::failbit);
  return in;
}

}  // namespace pyxtar
