// A build without libpq: a PostgreSQL register is refused in words.
#include "export/postgres_archive.h"

namespace dz::kex {

std::unique_ptr<ArchiveBackend> OpenPostgresArchive(const std::string&, bool, std::string& reason) {
  reason = "this build of dozimetar-export has no PostgreSQL client (libpq)";
  return nullptr;
}

}  // namespace dz::kex
