/*
 * Reads and adds the persons, their names and the corrections, and brings older wearer names to
 * NFC. A load replaces the caller's Identities and fills it from the three tables in the order the
 * rows were added. The three inserts share InTransaction, which commits a row or rolls it back.
 * Absent values are NULL in the tables and become empty text, 0 or an empty optional in memory;
 * loading and adding must agree on this. FinishSqliteIdentities opens no transaction, so its
 * caller must hold one if a failure is to leave no name changed.
 */
#include "export/register/sqlite/sqlite_identities.h"

#include <utility>
#include <vector>

#include "export/register/sqlite/sqlite_file.h"
#include "export/register/sqlite/sqlite_statement.h"
#include "text/latin_letters.h"

namespace dz::kex {

// Instants in seconds since 1970 (UTC).
const char kSqliteIdentitiesSchema[] = R"(
CREATE TABLE persons (
  id TEXT PRIMARY KEY,
  full_name TEXT NOT NULL,
  oib TEXT UNIQUE,
  added_time INTEGER NOT NULL,
  added_by TEXT NOT NULL
);
-- `wearer` stands for `person` from from_time to to_time, both included
-- (NULL: open), on `dosimeter` only (NULL: on any).
CREATE TABLE person_names (
  id INTEGER PRIMARY KEY,
  person TEXT NOT NULL REFERENCES persons(id),
  wearer TEXT NOT NULL,
  from_time INTEGER,
  to_time INTEGER,
  dosimeter INTEGER,
  added_time INTEGER NOT NULL,
  added_by TEXT NOT NULL
);
-- A stretch (the read-out by its content hash) or a dosimeter's span given
-- to another wearer or person, or an earlier correction undone.
CREATE TABLE corrections (
  number INTEGER PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('read-out', 'span', 'undo')),
  dosimeter INTEGER NOT NULL,
  readout_hash TEXT,
  from_time INTEGER NOT NULL,
  to_time INTEGER NOT NULL,
  to_wearer TEXT,
  to_person TEXT REFERENCES persons(id),
  undoes INTEGER REFERENCES corrections(number),
  reason TEXT NOT NULL CHECK (reason <> ''),
  made_time INTEGER NOT NULL,
  made_by TEXT NOT NULL
);
CREATE TRIGGER persons_kept BEFORE UPDATE ON persons
  BEGIN SELECT RAISE(ABORT, 'the register keeps its persons as they were added'); END;
CREATE TRIGGER persons_not_deleted BEFORE DELETE ON persons
  BEGIN SELECT RAISE(ABORT, 'the register keeps its persons as they were added'); END;
CREATE TRIGGER person_names_kept BEFORE UPDATE ON person_names
  BEGIN SELECT RAISE(ABORT, 'the register keeps its names as they were added'); END;
CREATE TRIGGER person_names_not_deleted BEFORE DELETE ON person_names
  BEGIN SELECT RAISE(ABORT, 'the register keeps its names as they were added'); END;
CREATE TRIGGER corrections_kept BEFORE UPDATE ON corrections
  BEGIN SELECT RAISE(ABORT, 'a correction is undone by another correction'); END;
CREATE TRIGGER corrections_not_deleted BEFORE DELETE ON corrections
  BEGIN SELECT RAISE(ABORT, 'a correction is undone by another correction'); END;
)";

namespace {

// Returns false so that callers can write `ok || Failed(db, reason)`. It takes the connection's
// last error, so no other statement may run on `db` in between.
bool Failed(sqlite3* db, std::string& reason) {
  reason = SqliteReason(db);
  return false;
}

bool Prepare(sqlite3* db, Statement& s, const char* sql, std::string& reason) {
  return s.Prepare(db, sql) || Failed(db, reason);
}

// Rows are passed over; an end other than SQLITE_DONE, a lock or a broken constraint for instance,
// is a failure. The reset lets the caller bind and run the statement again, and SQLite keeps the
// failed step's error through it.
bool RunToEnd(sqlite3* db, Statement& s, std::string& reason) {
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) {
  }
  s.Reset();
  return rc == SQLITE_DONE || Failed(db, reason);
}

std::optional<Instant> OptionalInstant(const Statement& s, int column) {
  // NULL is an open end and must not turn into 0, which is a real instant (1970-01-01T00:00:00Z).
  if (s.IsNull(column)) return std::nullopt;
  return s.Int(column);
}

Statement& BindOptional(Statement& s, int i, const std::optional<Instant>& at) {
  // The test is on the optional, not on its number, so an instant of 0 is stored as 0 and not as
  // an open end.
  if (at) return s.Bind(i, int64_t{*at});
  return s.BindOrNull(i, std::string());
}

// Runs `add` in a write transaction of its own.
template <typename Add>
bool InTransaction(sqlite3* db, std::string& reason, Add add) {
  // IMMEDIATE takes the write lock at once, so another writer is met here and not halfway through
  // `add`.
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
    return Failed(db, reason);
  if (add() && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  // A failed `add` has set its reason already; a failed COMMIT has not. The error is read before
  // ROLLBACK, which would replace it.
  if (reason.empty()) reason = SqliteReason(db);
  // The result is ignored: after some errors, a full disk for instance, SQLite has already rolled
  // back by itself.
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

}  // namespace

bool FinishSqliteIdentities(sqlite3* db, int /*from*/, std::string& reason) {
  // Names are collected first and written after the SELECT has ended, so that no UPDATE changes
  // the table under a running read.
  std::vector<std::pair<int64_t, std::string>> names;
  Statement read, write;
  if (!Prepare(db, read, "SELECT id, wearer FROM readouts", reason) ||
      !Prepare(db, write, "UPDATE readouts SET wearer = ?2 WHERE id = ?1", reason))
    return false;
  int rc;
  while ((rc = read.Step()) == SQLITE_ROW) {
    const std::string wearer = read.Text(1);
    const std::string nfc = ToNfc(wearer);
    // Only names that NFC alters are written: "c" followed by U+030C becomes the single U+010D,
    // while plain "Ana" is left alone. A second run finds nothing to do.
    if (nfc != wearer) names.emplace_back(read.Int(0), nfc);
  }
  read.Reset();
  if (rc != SQLITE_DONE) return Failed(db, reason);
  for (const auto& [id, nfc] : names)
    if (!RunToEnd(db, write.Bind(1, id).Bind(2, nfc), reason)) return false;
  return true;
}

bool LoadSqliteIdentities(sqlite3* db, Identities& out, std::string& reason) {
  // Emptied first, so nothing from an earlier load remains. After a failure `out` may hold part of
  // the rows and must not be used.
  out = Identities{};
  Statement s;
  if (!Prepare(db, s,
               "SELECT id, full_name, coalesce(oib, ''), added_time, added_by FROM persons "
               "ORDER BY rowid",
               reason))
    return false;
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW)
    out.persons.push_back({s.Text(0), s.Text(1), s.Text(2), s.Int(3), s.Text(4)});
  if (rc != SQLITE_DONE) return Failed(db, reason);
  if (!Prepare(db, s,
               "SELECT person, wearer, from_time, to_time, added_time, added_by, dosimeter "
               "FROM person_names ORDER BY id",
               reason))
    return false;
  // The braces fill PersonName by position, so a column moved in the SELECT must move here too. A
  // NULL dosimeter stays absent, since it means any dosimeter and not number 0.
  while ((rc = s.Step()) == SQLITE_ROW)
    out.names.push_back(
        {s.Text(0), s.Text(1), OptionalInstant(s, 2), OptionalInstant(s, 3), s.Int(4), s.Text(5),
         s.IsNull(6) ? std::nullopt : std::optional<int>(static_cast<int>(s.Int(6)))});
  if (rc != SQLITE_DONE) return Failed(db, reason);
  // An `undoes` of 0 can stand for none because SQLite numbers these rows from 1.
  if (!Prepare(db, s, R"(
SELECT number, kind, dosimeter, coalesce(readout_hash, ''), from_time, to_time,
  coalesce(to_wearer, ''), coalesce(to_person, ''), coalesce(undoes, 0), reason, made_time, made_by
FROM corrections ORDER BY number)",
               reason))
    return false;
  while ((rc = s.Step()) == SQLITE_ROW) {
    Correction c;
    c.number = s.Int(0);
    c.kind = CorrectionKindOf(s.Text(1));
    c.dosimeter = static_cast<int>(s.Int(2));
    c.readOut = s.Text(3);
    c.from = s.Int(4);
    c.to = s.Int(5);
    c.toWearer = s.Text(6);
    c.toPerson = s.Text(7);
    c.undoes = s.Int(8);
    c.reason = s.Text(9);
    c.madeAt = s.Int(10);
    c.madeBy = s.Text(11);
    out.corrections.push_back(std::move(c));
  }
  return rc == SQLITE_DONE || Failed(db, reason);
}

// An empty `oib` goes in as NULL: UNIQUE lets many persons have NULL, but would refuse a second
// empty text. An `id` or `oib` already present fails the insert.
bool AddSqlitePerson(sqlite3* db, const Person& p, std::string& reason) {
  return InTransaction(db, reason, [&] {
    Statement s;
    return Prepare(db, s,
                   "INSERT INTO persons (id, full_name, oib, added_time, added_by) "
                   "VALUES (?1, ?2, ?3, ?4, ?5)",
                   reason) &&
           RunToEnd(db,
                    s.Bind(1, p.id)
                        .Bind(2, p.fullName)
                        .BindOrNull(3, p.oib)
                        .Bind(4, p.added)
                        .Bind(5, p.addedBy),
                    reason);
  });
}

bool AddSqlitePersonName(sqlite3* db, const PersonName& n, std::string& reason) {
  return InTransaction(db, reason, [&] {
    Statement s;
    if (!Prepare(db, s,
                 "INSERT INTO person_names (person, wearer, from_time, to_time, added_time, "
                 "added_by, dosimeter) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                 reason))
      return false;
    s.Bind(1, n.person).Bind(2, n.wearer);
    BindOptional(s, 3, n.from);
    BindOptional(s, 4, n.to);
    // A dosimeter number, not a time: it is widened to Instant only to share the NULL handling.
    BindOptional(s, 7, n.dosimeter ? std::optional<Instant>(*n.dosimeter) : std::nullopt);
    return RunToEnd(db, s.Bind(5, n.added).Bind(6, n.addedBy), reason);
  });
}

// On success `c.number` holds the number SQLite gave the row. It is set before the COMMIT, so it
// counts only when this returns true.
bool AddSqliteCorrection(sqlite3* db, Correction& c, std::string& reason) {
  return InTransaction(db, reason, [&] {
    Statement s;
    if (!Prepare(db, s, R"(
INSERT INTO corrections (kind, dosimeter, readout_hash, from_time, to_time, to_wearer, to_person,
  undoes, reason, made_time, made_by)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) RETURNING number)",
                 reason))
      return false;
    const std::string kind = CorrectionKindText(c.kind);
    s.Bind(1, kind)
        .Bind(2, int64_t{c.dosimeter})
        .BindOrNull(3, c.readOut)
        .Bind(4, int64_t{c.from})
        .Bind(5, int64_t{c.to})
        .BindOrNull(6, c.toWearer)
        .BindOrNull(7, c.toPerson);
    // A parameter left unbound is NULL. Binding 0 would refer to a correction that does not exist.
    if (c.undoes > 0) s.Bind(8, c.undoes);
    s.Bind(9, c.reason).Bind(10, int64_t{c.madeAt}).Bind(11, c.madeBy);
    // RETURNING yields one row for the insert, so anything but a row means that nothing was
    // inserted, as when the CHECK refuses an empty reason.
    if (s.Step() != SQLITE_ROW) return Failed(db, reason);
    c.number = s.Int(0);
    // The statement stopped at its row and is still in progress; SQLite refuses a COMMIT while a
    // write is unfinished.
    s.Reset();
    return true;
  });
}

}  // namespace dz::kex
