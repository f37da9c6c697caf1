// Telling a PostgreSQL register from an SQLite file in --archive, and showing
// a connection in messages without its password.  Pure text work: libpq reads
// the target itself, so every setting it knows keeps working.
#pragma once
#include <string>

namespace dz::kex {

// A postgresql:// or postgres:// URI, or a libpq keyword string beginning
// with service=NAME.  Anything else is an SQLite file.
bool IsPostgresTarget(const std::string& target);
// The target as messages name it: the password of the URI's user part, and
// any password= setting, left out.  An SQLite path comes back as it is.
std::string ShownTarget(const std::string& target);
// The password written into the target (percent-decoded for a URI); empty
// when there is none.
std::string TargetPassword(const std::string& target);
// `message` on one line (line breaks and tabs of libpq's messages become
// blanks), with every occurrence of `password` replaced by "***".
std::string CleanMessage(std::string message, const std::string& password);

}  // namespace dz::kex
