// Where a file lies on Linux: statfs's type of the folder it is (or would be
// made) in, and the mount table's type of that folder's mount for FUSE.
#include <sys/vfs.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "output/network_file_systems.h"
#include "platform/storage.h"

namespace dz {
namespace {

// The mount table's escapes in a mount point (" " is "\040").
std::string Unescaped(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      out += static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// The type ("fuse.sshfs") of the mount that holds `folder` (an absolute path
// without links): the one with the longest mount point above it.
std::string MountTypeOf(const std::string& folder) {
  std::ifstream table("/proc/self/mountinfo");
  std::string line, type;
  size_t longest = 0;
  while (std::getline(table, line)) {
    // ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS [FIELDS...] - TYPE SOURCE SUPER
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    fields >> id >> parent >> device >> root >> point;
    const size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::istringstream rest(line.substr(dash + 3));
    std::string mountType;
    rest >> mountType;
    point = Unescaped(point);
    const bool above = folder == point || point == "/" ||
                       (folder.rfind(point, 0) == 0 && folder[point.size()] == '/');
    if (above && point.size() >= longest) {
      longest = point.size();
      type = mountType;
    }
  }
  return type;
}

}  // namespace

std::string NetworkFileSystemOf(const std::string& path) {
  // The folder that exists: the path itself, or the nearest folder above it.
  std::string at = path.empty() ? std::string(".") : path;
  struct statfs fs {};
  while (::statfs(at.c_str(), &fs) != 0) {
    if (at == "." || at == "/") return {};
    const size_t slash = at.rfind('/');
    at = slash == std::string::npos ? "." : slash == 0 ? "/" : at.substr(0, slash);
  }
  char real[PATH_MAX];
  const std::string folder = ::realpath(at.c_str(), real) ? std::string(real) : at;
  return NetworkFileSystemName(static_cast<uint64_t>(fs.f_type), MountTypeOf(folder));
}

}  // namespace dz
