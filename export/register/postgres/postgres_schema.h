// The register's schema on a PostgreSQL server: the tables in their own
// schema `dozimetar`, its version in dozimetar.register, and the ordered
// steps that take an older register (or none, with --init) to this program's.
#pragma once
#include <string>

#include "export/register/postgres/postgres_connection.h"

namespace dz::kex {

// The key space of the program's advisory locks ("DOZX"); the second key is
// a dosimeter's number, or kMigrationLock.
constexpr int kAdvisoryLockClass = 0x444F5A58;
constexpr int kMigrationLock = -1;

// Checks that the connected database holds a register of this program at a
// version it knows, migrates an older one when the role may (its owner), and
// with `init` creates a missing one.  Leaves the search path on the schema.
// False with the reason: no register (and no `init`), a schema of other
// software, a newer version, or a role that may not do what is needed (the
// reason names the role that may).
bool OpenPostgresRegister(PgConnection& c, bool init, std::string& reason);

}  // namespace dz::kex
