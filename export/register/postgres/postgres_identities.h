// Persons, their names and corrections in a PostgreSQL register: the tables
// of schema 3, and the rows read and added.  Only members of the role
// dozimetar_officer may add them (a trigger checks the role that inserts,
// whatever table rights it has), and the maker of each row is that role.
#pragma once
#include <string>

#include "export/register/identity_rows.h"
#include "export/register/postgres/postgres_connection.h"

namespace dz::kex {

// The role whose members may add persons, names and corrections.
constexpr const char* kOfficerRole = "dozimetar_officer";

// The SQL of schema 3, run with the search path on schema dozimetar.
extern const char kPostgresIdentitiesSchema[];

bool LoadPostgresIdentities(PgConnection& c, Identities& out, std::string& reason);
// Each in a transaction of its own; false with the reason and nothing added.
bool AddPostgresPerson(PgConnection& c, const Person& p, std::string& reason);
bool AddPostgresPersonName(PgConnection& c, const PersonName& n, std::string& reason);
bool AddPostgresCorrection(PgConnection& c, Correction& c2, std::string& reason);

}  // namespace dz::kex
