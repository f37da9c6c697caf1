// The register on a PostgreSQL server, shared by many desks: each file one
// transaction, under a lock of its dosimeter; records go in with COPY.
#pragma once
#include <memory>
#include <string>

#include "export/register/archive_backend.h"

namespace dz::kex {

// Connects to `target` (see IsPostgresTarget) and opens its register, with
// `init` creating or migrating it.  Null with the reason, which names the
// server and never the password.
std::unique_ptr<ArchiveBackend> OpenPostgresArchive(const std::string& target, bool init,
                                                    std::string& reason);

}  // namespace dz::kex
