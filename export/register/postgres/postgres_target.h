// Telling a PostgreSQL register from an SQLite file in --archive, and showing
// a register without its password.  libpq's own parser reads the target, so
// a password is found where libpq finds it, in every form libpq accepts.
#pragma once
#include <string>
#include <vector>

namespace dz::kex {

// A postgresql:// or postgres:// URI, or a libpq keyword string (its first
// word one of libpq's keywords, then '=': service=NAME, host=... dbname=...).
// Anything else is an SQLite file.
bool IsPostgresTarget(const std::string& target);

// What a PostgreSQL target names, as libpq reads it; a part the target
// leaves to libpq's defaults (or to a service file) is empty.
struct PgTargetParts {
  std::string user, host, port, database, service;
  // The password and the SSL key's pass phrase, as libpq hands them on: kept
  // only to keep them out of messages.
  std::vector<std::string> secrets;
};
// Reads `target` as libpq does.  False with `problem`, in words that hold
// nothing of the target, when libpq cannot read it, or when it would read
// part of a password as the host, the port or the database (a URI whose
// password holds a '@' or '/' that is not percent-encoded).
bool ReadPgTarget(const std::string& target, PgTargetParts& parts, std::string& problem);

// The target as every message, log line and page shows it:
// user@host:port/database, of the parts the target names (and its service
// by name), never a password.  An SQLite path comes back as it is.
std::string ShownTarget(const std::string& target);

// Whether `target` is a PostgreSQL target that holds a password (or an SSL
// key's pass phrase), or one libpq cannot read, which may hold one.
bool HoldsPassword(const std::string& target);
// Rewrites in place each of `count` arguments that HoldsPassword as the
// target is shown (cut to the argument's length, the rest zero bytes): on
// Linux those bytes are what /proc/PID/cmdline and ps show every user of the
// machine.  Call it once the arguments have been read.  True when one held a
// password: the caller then warns with kPasswordArgumentWarning.
bool HidePasswordArguments(int count, char** args);
extern const char kPasswordArgumentWarning[];

// `message` on one line (line breaks and tabs of libpq's messages become
// blanks), with every occurrence of each secret replaced by "***".
std::string CleanMessage(std::string message, const std::vector<std::string>& secrets);

}  // namespace dz::kex
