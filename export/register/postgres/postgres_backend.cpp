#include "export/register/postgres/postgres_backend.h"

#include "export/register/postgres/postgres_archive.h"
#include "export/register/postgres/postgres_target.h"

namespace dz::kex {

BackendEntry PostgresBackend() {
  BackendEntry b;
  b.name = "PostgreSQL";
  b.recognises = IsPostgresTarget;
  // A register is created only when asked (--init): a mistyped database name
  // must not become a new register beside the office's.
  b.open = [](const OpenRequest& r, std::string& reason) {
    return OpenPostgresArchive(r.target, r.create, reason);
  };
  b.shown = ShownTarget;
  // The server keeps its own pages (and their checksums, where the cluster
  // has them): pg_amcheck is the tool for a register there.
  b.check = [](const std::string&, std::string& report) {
    report =
        "--check is for an SQLite archive; a PostgreSQL register is checked on its server "
        "(pg_amcheck)";
    return ArchiveHealth::Unopened;
  };
  b.holdsPassword = HoldsPassword;
  b.hidePasswords = HidePasswordArguments;
  b.passwordWarning = kPasswordArgumentWarning;
  b.noBackup =
      "--backup is for an SQLite archive; back a PostgreSQL register up with pg_dump -n dozimetar";
  return b;
}

}  // namespace dz::kex
