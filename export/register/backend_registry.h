// The register's backends in one list: each says how it recognises a
// target, opens it, shows it (never with a password) and checks it.  The
// register and its commands reach a store only through here; a new kind of
// store is one more entry of Backends().
#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "export/register/archive_backend.h"

namespace dz::kex {

// What an open asks of a backend.
struct OpenRequest {
  std::string target;  // a file name, a postgresql:// URI, service=NAME
  ArchiveAccess access = ArchiveAccess::Query;
  // Create or migrate a register only its owner may (--init): a PostgreSQL
  // register.  An SQLite archive is created by any import and migrated by it.
  bool create = false;
  // Called once when an import waits more than a second for another's lock.
  std::function<void()> onWait;
  // Open an archive file on a network file system all the same
  // (--allow-network-archive); a register on a server is reached there anyway.
  bool networkAllowed = false;
  // Asked while an import waits for another's lock: false gives the wait up
  // at once (the operator pressed ESC), and the open fails.
  std::function<bool()> keepWaiting = nullptr;
};

struct BackendEntry {
  std::string_view name;  // "PostgreSQL", "SQLite"
  bool (*recognises)(const std::string& target) = nullptr;
  // Null with the reason, which never shows a password; the store is then
  // as it was.
  std::unique_ptr<ArchiveBackend> (*open)(const OpenRequest& request,
                                          std::string& reason) = nullptr;
  // The target as messages and pages name it: without any password.
  std::string (*shown)(const std::string& target) = nullptr;
  // --check: reads the store whole; `report` says what was found, or why
  // it cannot be checked (Unopened).
  ArchiveHealth (*check)(const std::string& target, std::string& report) = nullptr;
  // --backup: a consistent copy of the store in `file`, with what was done in
  // `report` and a note in `notice`; false with the reason, `file` then as it
  // was.  Null where the store is backed up with its own tools, which
  // `noBackup` names.
  bool (*backup)(const std::string& target, const std::string& file, std::string& report,
                 std::string& notice, std::string& reason) = nullptr;
  std::string_view noBackup;
  // A password written into a target given on the command line: whether the
  // argument holds one, how each such argument of `args` is overwritten with
  // the target as shown (true when one was), and where the password belongs
  // instead.  Null where a target never holds one.
  bool (*holdsPassword)(const std::string& argument) = nullptr;
  bool (*hidePasswords)(int count, char** args) = nullptr;
  std::string_view passwordWarning;
  bool isFile = false;  // a target names a file of this machine
};

// Every backend, in the order they are asked; the last takes any target.
std::span<const BackendEntry> Backends();
// The backend of `target`: the first that recognises it.
const BackendEntry& BackendFor(const std::string& target);
std::unique_ptr<ArchiveBackend> OpenArchive(const OpenRequest& request, std::string& reason);
std::string ShownArchive(const std::string& target);
ArchiveHealth CheckArchiveTarget(const std::string& target, std::string& report);
// True when `a` and `b` are one store: the same text, or the same file.
bool SameArchive(const std::string& a, const std::string& b);
// The warning for a password written into `argument`; empty when it holds none.
std::string_view PasswordWarning(const std::string& argument);
// Overwrites each of `count` arguments that holds a password with the target
// as shown, so the other users of the machine cannot read it in the process
// list; the warning to give, empty when no argument held one.
std::string_view HideArchivePasswords(int count, char** args);

}  // namespace dz::kex
