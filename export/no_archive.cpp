// The archive where this build has no SQLite (the Windows build): every
// attempt to open one says so.
#include "export/archive.h"

namespace dz::kex {

std::unique_ptr<Archive> OpenArchive(const std::string&, std::string& reason) {
  reason = "this build of dozimetar-export has no archive (it was built without SQLite)";
  return nullptr;
}

}  // namespace dz::kex
