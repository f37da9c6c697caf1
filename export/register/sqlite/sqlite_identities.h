// Persons, their names and corrections in the SQLite archive: the tables of
// schema 3, the step that finishes it, and the rows read and added.
#pragma once
#include <sqlite3.h>

#include <string>

#include "export/register/identity_rows.h"

namespace dz::kex {

// The SQL of schema 3: three tables beside the read-outs, none of them ever
// updated or deleted from (triggers refuse it).
extern const char kSqliteIdentitiesSchema[];
// Schema 3 finished: every read-out's wearer name in Unicode NFC, as an
// import now stores it (the user name as the file gave it stays as it was).
bool FinishSqliteIdentities(sqlite3* db, int from, std::string& reason);

bool LoadSqliteIdentities(sqlite3* db, Identities& out, std::string& reason);
// Each in a write transaction of its own; false with the reason and nothing added.
bool AddSqlitePerson(sqlite3* db, const Person& p, std::string& reason);
bool AddSqlitePersonName(sqlite3* db, const PersonName& n, std::string& reason);
bool AddSqliteCorrection(sqlite3* db, Correction& c, std::string& reason);

}  // namespace dz::kex
