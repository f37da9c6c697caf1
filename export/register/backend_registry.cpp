/*
 * Picks a backend by the text of a target and passes the call on through that entry's function
 * pointers. The choice is made anew on each call, and no opened archive is kept here. The two
 * password functions ask every backend instead of the chosen one.
 */
#include "export/register/backend_registry.h"

#include <filesystem>
#include <system_error>

#include "export/readout/name_text.h"
#include "export/register/postgres/postgres_backend.h"
#include "export/register/sqlite/sqlite_backend.h"

namespace dz::kex {

std::span<const BackendEntry> Backends() {
  // PostgreSQL first: SQLite takes every target no other backend recognises
  // (a file name may be anything).
  static const BackendEntry backends[] = {PostgresBackend(), SqliteBackend()};
  return backends;
}

const BackendEntry& BackendFor(const std::string& target) {
  const std::span<const BackendEntry> all = Backends();
  for (const BackendEntry& b : all)
    if (b.recognises(target)) return b;
  // Keeps the result a valid reference even if the last entry declines too.
  return all.back();
}

std::unique_ptr<ArchiveBackend> OpenArchive(const OpenRequest& request, std::string& reason) {
  return BackendFor(request.target).open(request, reason);
}

std::string ShownArchive(const std::string& target) {
  return BackendFor(target).shown(target);
}

ArchiveHealth CheckArchiveTarget(const std::string& target, std::string& report) {
  return BackendFor(target).check(target, report);
}

std::string_view PasswordWarning(const std::string& argument) {
  for (const BackendEntry& b : Backends())
    if (b.holdsPassword && b.holdsPassword(argument)) return b.passwordWarning;
  return {};
}

std::string_view HideArchivePasswords(int count, char** args) {
  std::string_view warning;
  // The overwriting stands before warning.empty() in the condition, so a warning already found
  // cannot skip a later backend's arguments.
  for (const BackendEntry& b : Backends())
    if (b.hidePasswords && b.hidePasswords(count, args) && warning.empty())
      warning = b.passwordWarning;
  return warning;
}

bool SameArchive(const std::string& a, const std::string& b) {
  if (a == b) return true;
  // Server targets match by equal text only.
  if (!BackendFor(a).isFile || !BackendFor(b).isFile) return false;
  std::error_code ignored;
  // Links and differing paths to one file match; an error, such as a missing file, gives false.
  return std::filesystem::equivalent(FsPath(a), FsPath(b), ignored);
}

}  // namespace dz::kex
