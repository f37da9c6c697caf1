/*
 * Defines the tables for persons, their names and corrections, and moves their rows between the
 * server and `Identities`. The rules live in the database: triggers refuse roles that may not add,
 * fill in who added a row, and reject every UPDATE or DELETE, so a mistake is mended by inserting
 * a further row. The statements name their tables without a schema, so they need the search path
 * that OpenPostgresRegister sets on the connection. Loading reads the three tables whole, while
 * the inserts share one helper that wraps a single statement in BEGIN and COMMIT.
 */
#include "export/register/postgres/postgres_identities.h"

#include <optional>

namespace dz::kex {

// Instants in seconds since 1970 (UTC).  NFC of the read-outs' wearer names:
// the names PostgreSQL holds came from the same code page 852 files as an
// SQLite archive's, whose migration normalises them; here normalize() does.
const char kPostgresIdentitiesSchema[] = R"(
CREATE TABLE persons (
  id text PRIMARY KEY,
  full_name text NOT NULL,
  oib text COLLATE "C" UNIQUE,
  added_time bigint NOT NULL,
  added_by text NOT NULL
);
CREATE TABLE person_names (
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  person text NOT NULL REFERENCES persons (id),
  wearer text NOT NULL,
  from_time bigint,
  to_time bigint,
  dosimeter integer,
  added_time bigint NOT NULL,
  added_by text NOT NULL
);
CREATE TABLE corrections (
  number bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  kind text COLLATE "C" NOT NULL CHECK (kind IN ('read-out', 'span', 'undo')),
  dosimeter integer NOT NULL,
  readout_hash text COLLATE "C",
  from_time bigint NOT NULL,
  to_time bigint NOT NULL,
  to_wearer text,
  to_person text REFERENCES persons (id),
  undoes bigint REFERENCES corrections (number),
  reason text NOT NULL CHECK (reason <> ''),
  made_time bigint NOT NULL,
  made_by text NOT NULL
);
-- Who may add: members of dozimetar_officer only, whatever rights on the
-- tables the desks' default privileges gave them; the maker is the role (a
-- correction copied from another register keeps its maker there, and the
-- role that copied it is named beside it).
CREATE FUNCTION officer_only() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'dozimetar_officer')
     OR NOT pg_has_role(current_user, 'dozimetar_officer', 'MEMBER') THEN
    RAISE EXCEPTION 'role % may not change who a dose belongs to: only members of dozimetar_officer may', current_user
      USING ERRCODE = '42501';
  END IF;
  IF TG_TABLE_NAME = 'corrections' THEN
    NEW.made_by := CASE WHEN coalesce(NEW.made_by, '') = '' THEN current_user::text
                        ELSE NEW.made_by || ' (copied by ' || current_user || ')' END;
  ELSE
    NEW.added_by := current_user;
  END IF;
  RETURN NEW;
END $$;
CREATE FUNCTION kept_as_added() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'the register keeps its % as they were added; a correction is undone by another correction', TG_TABLE_NAME
    USING ERRCODE = '42501';
END $$;
CREATE TRIGGER persons_by_officers BEFORE INSERT ON persons
  FOR EACH ROW EXECUTE FUNCTION officer_only();
CREATE TRIGGER person_names_by_officers BEFORE INSERT ON person_names
  FOR EACH ROW EXECUTE FUNCTION officer_only();
CREATE TRIGGER corrections_by_officers BEFORE INSERT ON corrections
  FOR EACH ROW EXECUTE FUNCTION officer_only();
CREATE TRIGGER persons_kept BEFORE UPDATE OR DELETE ON persons
  FOR EACH ROW EXECUTE FUNCTION kept_as_added();
CREATE TRIGGER person_names_kept BEFORE UPDATE OR DELETE ON person_names
  FOR EACH ROW EXECUTE FUNCTION kept_as_added();
CREATE TRIGGER corrections_kept BEFORE UPDATE OR DELETE ON corrections
  FOR EACH ROW EXECUTE FUNCTION kept_as_added();
-- normalize() needs a UTF8 database; in any other the names are as the
-- desks' code page 852 files gave them, composed already.
DO $$
BEGIN
  IF current_setting('server_encoding') = 'UTF8' THEN
    UPDATE readouts SET wearer = normalize(wearer, NFC) WHERE wearer IS NOT NFC NORMALIZED;
  END IF;
END $$;
)";

namespace {

// NULL has to be tested before Int, which would read it as 0, a real instant (the start of 1970)
// instead of an open end.
std::optional<Instant> Optional(const PgResult& r, int row, int column) {
  if (r.IsNull(row, column)) return std::nullopt;
  return r.Int(row, column);
}

PgParam OptionalParam(const std::optional<Instant>& at) {
  return at ? PgParam{std::to_string(*at)} : PgParam{};
}

// An empty text must go as NULL: `oib` is UNIQUE, which lets many NULLs stand but only one '', and
// `to_person` is a foreign key that '' would have to match in `persons`.
PgParam TextOrNull(const std::string& v) {
  return v.empty() ? PgParam{} : PgParam{v};
}

// Runs one INSERT in a transaction of its own; `result` receives its RETURNING rows.
bool InsertOne(PgConnection& c, const char* sql, const std::vector<PgParam>& params,
               PgResult* result, std::string& reason) {
  std::string ignored;
  // The connection must not be inside a transaction already: BEGIN would then only warn, and the
  // COMMIT below would end the outer one.
  if (!c.Exec("BEGIN", reason)) return false;
  if (!c.Run(sql, params, result, reason)) {
    // After a failed statement the server refuses further ones until ROLLBACK, so the session is
    // freed for its next use. On a lost connection the server drops the transaction by itself.
    // `ignored` keeps the INSERT's own reason from being overwritten.
    if (!c.Lost()) c.Exec("ROLLBACK", ignored);
    return false;
  }
  // A COMMIT can fail after the INSERT went through, so `result` counts only when this returns
  // true.
  return c.Exec("COMMIT", reason);
}

}  // namespace

// `out` is emptied first and filled only after all three queries succeed, so a failure leaves it
// empty, not half loaded.
bool LoadPostgresIdentities(PgConnection& c, Identities& out, std::string& reason) {
  out = Identities{};
  PgResult p, n, k;
  if (!c.Run("SELECT id, full_name, coalesce(oib, ''), added_time, added_by FROM persons "
             "ORDER BY added_time, id",
             {}, &p, reason) ||
      !c.Run("SELECT person, wearer, from_time, to_time, added_time, added_by, dosimeter "
             "FROM person_names ORDER BY id",
             {}, &n, reason) ||
      !c.Run(R"(
SELECT number, kind, dosimeter, coalesce(readout_hash, ''), from_time, to_time,
  coalesce(to_wearer, ''), coalesce(to_person, ''), coalesce(undoes, 0), reason, made_time, made_by
FROM corrections ORDER BY number)",
             {}, &k, reason))
    return false;
  for (int i = 0; i < p.Rows(); ++i)
    out.persons.push_back({p.Text(i, 0), p.Text(i, 1), p.Text(i, 2), p.Int(i, 3), p.Text(i, 4)});
  // The fields are filled by position, in the order of the SELECT list; a column added there must
  // keep the two in step.
  for (int i = 0; i < n.Rows(); ++i)
    out.names.push_back(
        {n.Text(i, 0), n.Text(i, 1), Optional(n, i, 2), Optional(n, i, 3), n.Int(i, 4),
         n.Text(i, 5),
         n.IsNull(i, 6) ? std::nullopt : std::optional<int>(static_cast<int>(n.Int(i, 6)))});
  for (int i = 0; i < k.Rows(); ++i) {
    Correction x;
    x.number = k.Int(i, 0);
    x.kind = CorrectionKindOf(k.Text(i, 1));
    x.dosimeter = static_cast<int>(k.Int(i, 2));
    x.readOut = k.Text(i, 3);
    x.from = k.Int(i, 4);
    x.to = k.Int(i, 5);
    x.toWearer = k.Text(i, 6);
    x.toPerson = k.Text(i, 7);
    // 0 stands for "undoes nothing": identity numbers start at 1, so no correction has it, and
    // AddPostgresCorrection writes it back as NULL.
    x.undoes = k.Int(i, 8);
    x.reason = k.Text(i, 9);
    x.madeAt = k.Int(i, 10);
    x.madeBy = k.Text(i, 11);
    out.corrections.push_back(std::move(x));
  }
  return true;
}

// `added_by` is sent empty because the officer_only trigger overwrites it with the current role;
// `p` itself does not receive that name.
bool AddPostgresPerson(PgConnection& c, const Person& p, std::string& reason) {
  return InsertOne(c,
                   "INSERT INTO persons (id, full_name, oib, added_time, added_by) "
                   "VALUES ($1, $2, $3, $4, '')",
                   {p.id, p.fullName, TextOrNull(p.oib), std::to_string(p.added)}, nullptr, reason);
}

bool AddPostgresPersonName(PgConnection& c, const PersonName& n, std::string& reason) {
  return InsertOne(
      c,
      "INSERT INTO person_names (person, wearer, from_time, to_time, added_time, "
      "added_by, dosimeter) VALUES ($1, $2, $3, $4, $5, '', $6)",
      {n.person, n.wearer, OptionalParam(n.from), OptionalParam(n.to), std::to_string(n.added),
       n.dosimeter ? PgParam{std::to_string(*n.dosimeter)} : PgParam{}},
      nullptr, reason);
}

// `k` is changed only on success, when it takes its number and maker from the stored row. A maker
// is sent only for a copied correction: "ana" inserted by role "desk2" is stored as "ana (copied
// by desk2)". Otherwise `k.madeBy` is ignored and the trigger puts in the role.
bool AddPostgresCorrection(PgConnection& c, Correction& k, std::string& reason) {
  const char* kind = CorrectionKindText(k.kind);
  PgResult r;
  if (!InsertOne(
          c, R"(
INSERT INTO corrections (kind, dosimeter, readout_hash, from_time, to_time, to_wearer, to_person,
  undoes, reason, made_time, made_by)
VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) RETURNING number, made_by)",
          {std::string(kind), std::to_string(k.dosimeter), TextOrNull(k.readOut),
           std::to_string(k.from), std::to_string(k.to), TextOrNull(k.toWearer),
           TextOrNull(k.toPerson), k.undoes > 0 ? PgParam{std::to_string(k.undoes)} : PgParam{},
           k.reason, std::to_string(k.madeAt), k.copied ? k.madeBy : std::string()},
          &r, reason))
    return false;
  // RETURNING shows the row as the BEFORE trigger left it, hence the final maker. Numbers rise but
  // may have gaps, as a rolled-back INSERT does not give its number back.
  k.number = r.Int(0, 0);
  k.madeBy = r.Text(0, 1);
  return true;
}

}  // namespace dz::kex
