// The register on a PostgreSQL server, shared by an office's desks: the
// backend's entry of the registry.
#pragma once
#include "export/register/backend_registry.h"

namespace dz::kex {

// Recognises postgresql:// and postgres:// URIs and service=NAME, opens with
// OpenPostgresArchive (creating or migrating only when asked), shows a
// target without its password.
BackendEntry PostgresBackend();

}  // namespace dz::kex
