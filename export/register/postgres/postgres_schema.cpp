#include "export/register/postgres/postgres_schema.h"

#include <cstdlib>
#include <filesystem>

#include "export/register/archive_backend.h"
#include "export/register/postgres/postgres_identities.h"

namespace dz::kex {
namespace {

constexpr const char* kApplication = "dozimetar-export";

// Each step takes the schema from the version before it to its own; it runs
// with the search path on schema dozimetar, in the migration's transaction.
struct Migration {
  int version;
  const char* sql;
};
constexpr Migration kMigrations[] = {
    {1, R"(
-- The user of a dosimeter is that of its latest read-out (see readouts), so
-- that a desk only ever inserts.
CREATE TABLE dosimeters (
  number integer PRIMARY KEY
);
CREATE TABLE periods (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  dosimeter integer NOT NULL REFERENCES dosimeters (number),
  start_bytes bytea NOT NULL,
  start_time text COLLATE "C",
  UNIQUE (dosimeter, start_bytes)
);
CREATE TABLE readouts (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  period bigint NOT NULL REFERENCES periods (id),
  file_name text NOT NULL,
  content_hash text COLLATE "C" NOT NULL UNIQUE,
  readout_time text COLLATE "C" NOT NULL,
  start_time text COLLATE "C",
  "user" text NOT NULL,
  source text NOT NULL,
  unit_in_file text NOT NULL,
  total_dose_shown text NOT NULL,
  total_impulses integer NOT NULL,
  total_dose_usv double precision NOT NULL,
  records_kept integer NOT NULL,
  stored_records integer NOT NULL,
  records_in_file integer NOT NULL,
  factor_c integer NOT NULL,
  calibration text NOT NULL,
  warnings text NOT NULL,
  imported_at timestamp with time zone NOT NULL DEFAULT now()
);
CREATE INDEX readouts_period ON readouts (period);
-- Record `number` of a measuring period, as every read-out of the period
-- numbers it: the instrument appends records and only a dose reset (a new
-- period) empties its memory, so a read-out holds records 1 to
-- records_in_file of its period.  Without a foreign key on `period`: its
-- check, row by row, would double the time of an import, and records are
-- written only in the transaction that found or made their period, under the
-- lock of its dosimeter (desks may not delete).
CREATE TABLE records (
  period bigint NOT NULL,
  number integer NOT NULL,
  offset_seconds bigint NOT NULL,
  time text COLLATE "C",
  impulses integer NOT NULL,
  dose_usv double precision NOT NULL,
  special_seconds integer NOT NULL,
  PRIMARY KEY (period, number)
);
-- Each record with the read-outs it came from.
CREATE VIEW record_sources AS
  SELECT r.period, r.number, o.id AS readout, o.file_name
  FROM records r JOIN readouts o ON o.period = r.period AND r.number <= o.records_in_file;
)"},
    // Instants in UTC ("YYYY-MM-DDThh:mm:ssZ", as the SQLite archive keeps
    // them), but a record's as seconds since 1970: its index (by time, for
    // the queries) then costs an import half as much as one on text; the
    // wearer of each read-out; the first saturated point.  A register of
    // schema 1 has its naive local times read in the zone of the session,
    // which Migrate sets to the desk's (PGTZ, TZ or /etc/localtime).
    {2, R"(
ALTER TABLE periods ADD COLUMN start_utc text COLLATE "C";
ALTER TABLE readouts ADD COLUMN readout_utc text COLLATE "C";
ALTER TABLE readouts ADD COLUMN point_utc text COLLATE "C";
ALTER TABLE readouts ADD COLUMN wearer text;
ALTER TABLE readouts ADD COLUMN saturated_utc text COLLATE "C";
ALTER TABLE records ADD COLUMN time_utc bigint;
UPDATE periods SET start_utc = to_char(start_time::timestamp AT TIME ZONE current_setting('TimeZone')
  AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"') WHERE start_time IS NOT NULL;
UPDATE records r SET time_utc = extract(epoch FROM p.start_time::timestamp AT TIME ZONE
  current_setting('TimeZone'))::bigint + r.offset_seconds
  FROM periods p WHERE r.period = p.id AND p.start_time IS NOT NULL;
UPDATE readouts SET wearer = "user", readout_utc = to_char(readout_time::timestamp AT TIME ZONE
  current_setting('TimeZone') AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"');
UPDATE readouts o SET point_utc = greatest(o.readout_utc, (SELECT to_char(to_timestamp(
    max(time_utc)) AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"') FROM records r
  WHERE r.period = o.period AND r.number <= o.records_in_file));
UPDATE readouts o SET saturated_utc = (SELECT least(to_char(to_timestamp(min(r.time_utc))
    AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"'),
    CASE WHEN o.total_impulses = 16777215 THEN o.point_utc END)
  FROM records r WHERE r.period = o.period AND r.number <= o.records_in_file
    AND r.impulses = 16777215);
UPDATE readouts SET saturated_utc = point_utc
  WHERE saturated_utc IS NULL AND total_impulses = 16777215;
ALTER TABLE readouts ALTER COLUMN readout_utc SET NOT NULL;
ALTER TABLE readouts ALTER COLUMN point_utc SET NOT NULL;
ALTER TABLE readouts ALTER COLUMN wearer SET NOT NULL;
DROP VIEW record_sources;
ALTER TABLE records DROP COLUMN time;
ALTER TABLE readouts DROP COLUMN start_time;
ALTER TABLE periods DROP COLUMN start_time;
CREATE VIEW record_sources AS
  SELECT r.period, r.number, o.id AS readout, o.file_name
  FROM records r JOIN readouts o ON o.period = r.period AND r.number <= o.records_in_file;
CREATE INDEX records_by_time ON records (period, time_utc, number);
CREATE INDEX readouts_by_period ON readouts (period, point_utc);
CREATE INDEX readouts_by_wearer ON readouts (wearer, period);
)"},
    // Persons, their names and corrections: rows of their own beside the
    // read-outs, added by members of dozimetar_officer only.
    {3, kPostgresIdentitiesSchema},
};

constexpr int kKnownSchema = kMigrations[std::size(kMigrations) - 1].version;
static_assert(kKnownSchema == kArchiveSchema, "both backends keep the same schema version");

struct Found {
  bool schema = false;     // schema dozimetar exists
  std::string owner;       // its owner role
  bool owned = false;      // the connected role is the owner or a member of it
  bool mayCreate = false;  // the role may create a schema in this database
};

bool Look(PgConnection& c, Found& f, std::string& reason) {
  PgResult r;
  if (!c.Run(R"(
SELECT (SELECT pg_get_userbyid(nspowner) FROM pg_namespace WHERE nspname = 'dozimetar'),
  (SELECT pg_has_role(current_user, nspowner, 'USAGE') FROM pg_namespace WHERE nspname = 'dozimetar'),
  has_database_privilege(current_database(), 'CREATE'))",
             {}, &r, reason))
    return false;
  f.schema = !r.IsNull(0, 0);
  f.owner = r.Text(0, 0);
  f.owned = r.Text(0, 1) == "t";
  f.mayCreate = r.Text(0, 2) == "t";
  return true;
}

// The register's version; -1 when schema dozimetar holds no register table,
// or one without this program's row.  A role that may not read it is told
// which rights it lacks.
bool Version(PgConnection& c, int& version, std::string& reason) {
  auto refused = [&] {
    if (c.SqlState() == "42501")
      reason = "role " + c.User() +
               " may not read the register (schema dozimetar): it needs the rights of a desk "
               "or of the reader role";
    return false;
  };
  PgResult r;
  if (!c.Run("SELECT to_regclass('dozimetar.register') IS NOT NULL", {}, &r, reason))
    return refused();
  if (r.Text(0, 0) != "t") {
    version = -1;
    return true;
  }
  if (!c.Run("SELECT schema_version FROM dozimetar.register WHERE application = $1", {kApplication},
             &r, reason))
    return refused();
  version = r.Rows() == 1 ? static_cast<int>(r.Int(0, 0)) : -1;
  return true;
}

std::string Where(PgConnection& c) {
  return "database " + c.Database() + " on " + c.Server();
}

// The zone of this machine's local time by name, as PostgreSQL knows zones:
// TZ when it names one, else the zone /etc/localtime links to; empty when
// neither tells (the server's zone is then used).
std::string DeskZone() {
  const char* tz = std::getenv("TZ");
  if (tz && *tz) return *tz == ':' ? tz + 1 : tz;
  std::error_code error;
  const std::string target = std::filesystem::read_symlink("/etc/localtime", error).string();
  const size_t at = target.find("zoneinfo/");
  return error || at == std::string::npos ? "" : target.substr(at + 9);
}

bool Migrate(PgConnection& c, std::string& reason) {
  std::string ignored;
  auto fail = [&] {
    c.Exec("ROLLBACK", ignored);
    return false;
  };
  if (!c.Exec("BEGIN", reason)) return false;
  // One migration at a time, however many desks start at once; the version
  // is read again under the lock.
  PgResult r;
  if (!c.Run("SELECT pg_advisory_xact_lock($1, $2)",
             {std::to_string(kAdvisoryLockClass), std::to_string(kMigrationLock)}, nullptr, reason))
    return fail();
  if (!c.Exec("CREATE SCHEMA IF NOT EXISTS dozimetar; SET LOCAL search_path = dozimetar", reason))
    return fail();
  // The naive local times of schema 1 are this desk's, as the SQLite
  // archive's migration reads them: the session takes the desk's zone unless
  // PGTZ gives it one already.
  const std::string zone = DeskZone();
  if (!zone.empty() && !std::getenv("PGTZ") &&
      !c.Run("SELECT set_config('TimeZone', $1, true)", {zone}, nullptr, reason))
    return fail();
  int version = 0;
  if (!Version(c, version, reason)) return fail();
  if (version < 0) {
    PgResult objects;
    if (!c.Run("SELECT count(*) FROM pg_class WHERE relnamespace = 'dozimetar'::regnamespace", {},
               &objects, reason))
      return fail();
    if (objects.Int(0, 0) != 0) {
      reason = "schema dozimetar of " + Where(c) + " is not a register of dozimetar-export";
      return fail();
    }
    // The register's own table: what it is and its version.
    if (!c.Exec(R"(
CREATE TABLE register (
  application text COLLATE "C" PRIMARY KEY,
  schema_version integer NOT NULL
);
INSERT INTO register (application, schema_version) VALUES ('dozimetar-export', 0))",
                reason))
      return fail();
    version = 0;
  }
  for (const Migration& m : kMigrations) {
    if (m.version <= version) continue;
    if (!c.Exec(m.sql, reason) ||
        !c.Run("UPDATE register SET schema_version = $1 WHERE application = $2",
               {std::to_string(m.version), kApplication}, nullptr, reason))
      return fail();
  }
  if (!c.Exec("COMMIT", reason)) return fail();
  return true;
}

}  // namespace

bool OpenPostgresRegister(PgConnection& c, bool init, std::string& reason) {
  Found f;
  if (!Look(c, f, reason)) return false;
  int version = -1;
  if (f.schema && !Version(c, version, reason)) return false;
  if (f.schema && version < 0 && !init) {
    reason = "schema dozimetar of " + Where(c) + " is not a register of dozimetar-export";
    return false;
  }
  if (version > kKnownSchema) {
    reason = "a register of a newer dozimetar-export (schema " + std::to_string(version) +
             "; this program knows schema " + std::to_string(kKnownSchema) + " and older)";
    return false;
  }
  if (!f.schema && !init) {
    reason = Where(c) +
             " holds no dose register (no schema dozimetar): its owner role creates one with "
             "--init";
    return false;
  }
  if (version < kKnownSchema) {
    if (!f.schema && !f.mayCreate) {
      reason = "role " + c.User() + " may not create schema dozimetar in " + Where(c) +
               ": --init needs the register's owner role, one with CREATE on the database";
      return false;
    }
    if (f.schema && !f.owned) {
      reason = "the register has schema " + std::to_string(version < 0 ? 0 : version) +
               " and this program needs schema " + std::to_string(kKnownSchema) + ": role " +
               c.User() + " may not migrate it; run --init as its owner role " + f.owner;
      return false;
    }
    // Only when asked: the desks of the office move to a newer schema
    // together, not when the first of them runs a newer program.
    if (f.schema && !init) {
      reason = "the register has schema " + std::to_string(version < 0 ? 0 : version) +
               " and this program needs schema " + std::to_string(kKnownSchema) +
               ": migrate it with --init (as its owner role " + f.owner + ")";
      return false;
    }
    if (!Migrate(c, reason)) return false;
  }
  return c.Exec("SET search_path = dozimetar", reason);
}

}  // namespace dz::kex
