/*
 * Tells a whole archive from a damaged one and from one whose checksums are merely stale. A first
 * pass reads it through OpenSqliteFile and QuickCheck with checksums verified; only when the
 * findings name a checksum failure does a second connection, with verification off, run the
 * integrity check. The raw handles are closed here, except the one OpenUnverified hands to its
 * caller.
 */
#include "export/register/sqlite/sqlite_check.h"

#include "export/register/sqlite/sqlite_file.h"
#include "export/register/sqlite/sqlite_new_file.h"

namespace dz::kex {
namespace {

// Opened read-only through the checksum VFS; `firstPageFails` when the first
// page fails its checksum.  The checksums are then no longer verified.
sqlite3* OpenWithoutChecks(const std::string& path, bool& firstPageFails, std::string& reason) {
  sqlite3* db = OpenReadOnlyThroughChecksums(path, reason);
  if (!db) return nullptr;
  // The first read of the first page turns the checksums on; only then can
  // they be turned off.
  int application = 0;
  // A failed read is a result here, not an error: its text is dropped, and only SQLITE_IOERR_DATA
  // sets the flag.
  std::string ignored;
  firstPageFails = !SqliteNumber(db, "PRAGMA application_id", application, ignored) &&
                   sqlite3_extended_errcode(db) == SQLITE_IOERR_DATA;
  if (!SqliteExec(db, "PRAGMA checksum_verification=OFF", reason)) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

bool IntegrityWhole(sqlite3* db) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) != SQLITE_OK) return false;
  bool whole = true;
  int rc;
  // A failed read ends the loop with an error code instead of SQLITE_DONE, so earlier "ok" rows
  // alone do not make it whole.
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    whole = whole && text && std::string(text) == "ok";
  }
  sqlite3_finalize(s);
  return whole && rc == SQLITE_DONE;
}

// The failure shows either as SqliteReason's text or as a code inside a row: SQLITE_IOERR_DATA is
// 10 + 32 * 256 = 8202.
bool ChecksumsFail(const std::string& findings) {
  return findings.find(kDamagedPage) != std::string::npos ||
         findings.find("error code=8202") != std::string::npos;
}

}  // namespace

sqlite3* OpenUnverified(const std::string& path, std::string& reason) {
  bool firstPageFails = false;
  return OpenWithoutChecks(path, firstPageFails, reason);
}

bool StaleChecksums(const std::string& path) {
  bool firstPageFails = false;
  std::string reason;
  sqlite3* db = OpenWithoutChecks(path, firstPageFails, reason);
  if (!db) return false;
  // Bad checksums on later pages alone count as damage, and the long integrity check is then
  // skipped.
  const bool stale = firstPageFails && IntegrityWhole(db);
  sqlite3_close(db);
  return stale;
}

std::string StaleChecksumsReport(const std::string& path) {
  return "not whole: pages rewritten by another SQLite program (their checksums are stale); "
         "the data under them reads whole. Give them checksums anew with a copy, "
         "dozimetar-export --archive " +
         path +
         " --backup NEW.sqlite (checked as it is made), and put NEW.sqlite in the archive's "
         "place; write the archive only with dozimetar-export";
}

bool CheckSqliteArchive(const std::string& path, bool& opened, std::string& report) {
  SqliteOpening opening;
  opening.access = SqliteAccess::Check;
  const auto connection = OpenSqliteFile(path, opening, report);
  std::string findings = connection ? "" : report;
  // For Check access OpenSqliteFile leaves kDamagedPage without a hint appended, so this exact
  // comparison holds.
  opened = connection || report == kDamagedPage;
  if (!opened) return false;
  if (connection && QuickCheck(connection->Db(), findings)) {
    report = connection->Checksummed()
                 ? "whole (every page and its checksum read)"
                 : "whole (every page read; its pages have no checksums yet, the next import "
                   "adds them)";
    if (!connection->Notice().empty()) report += "; " + connection->Notice();
    return true;
  }
  report = ChecksumsFail(findings) && StaleChecksums(path) ? StaleChecksumsReport(path)
                                                           : "damaged: " + findings;
  return false;
}

}  // namespace dz::kex
