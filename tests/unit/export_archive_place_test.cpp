// Where an SQLite archive may lie: on a network file system it is refused
// before anything is made or read there, with the advice to share a
// PostgreSQL register, unless the operator allows it for the run.  The file
// system is named at the seam, as NFS, SMB or a FUSE network mount would be.
#include <gtest/gtest.h>

#include <filesystem>

#include "export/register/sqlite/sqlite_file.h"
#include "platform/storage.h"
#include "support/temp_dir.h"

namespace dz::kex {
namespace {

TEST(ArchivePlace, ANetworkFileSystemIsRefusedUnlessAllowed) {
  test::TempDir dir("dz-archive-place-");
  const std::string path = dir.path() + "/shared.sqlite";
  for (const char* fileSystem : {"NFS", "SMB/CIFS", "fuse.sshfs", "a network drive (Z:)"}) {
    SCOPED_TRACE(fileSystem);
    for (SqliteAccess access : {SqliteAccess::Import, SqliteAccess::Query}) {
      SqliteOpening opening;
      opening.access = access;
      std::string asked;
      opening.fileSystemOf = [&](const std::string& p) {
        asked = p;
        return std::string(fileSystem);
      };
      std::string reason;
      EXPECT_EQ(OpenSqliteFile(path, opening, reason), nullptr);
      EXPECT_EQ(asked, path);
      EXPECT_EQ(reason.rfind(
                    std::string("on ") + fileSystem + ", where SQLite's locking does not hold", 0),
                0u)
          << reason;
      EXPECT_NE(reason.find("PostgreSQL register"), std::string::npos) << reason;
      EXPECT_NE(reason.find("--allow-network-archive"), std::string::npos) << reason;
      EXPECT_FALSE(std::filesystem::exists(path)) << "nothing is made on the share";
    }
  }
  // Allowed for the run: the import makes the archive, and a query reads it.
  SqliteOpening opening;
  opening.access = SqliteAccess::Import;
  opening.networkAllowed = true;
  opening.fileSystemOf = [](const std::string&) { return std::string("NFS"); };
  std::string reason;
  EXPECT_NE(OpenSqliteFile(path, opening, reason), nullptr) << reason;
  opening.access = SqliteAccess::Query;
  EXPECT_NE(OpenSqliteFile(path, opening, reason), nullptr) << reason;
  // A local file system needs no leave.
  opening.networkAllowed = false;
  opening.fileSystemOf = [](const std::string&) { return std::string(); };
  EXPECT_NE(OpenSqliteFile(path, opening, reason), nullptr) << reason;
}

// The test's own folder lies on this machine's disk: the platform's answer
// for it, and for a file not made yet in it, is no network.
TEST(ArchivePlace, TheTestsFolderIsNoNetwork) {
  test::TempDir dir("dz-archive-place-");
  EXPECT_EQ(NetworkFileSystemOf(dir.path()), "");
  EXPECT_EQ(NetworkFileSystemOf(dir.path() + "/not/made/yet.sqlite"), "");
}

}  // namespace
}  // namespace dz::kex
