// The register's backends in one list: which backend a target goes to, how
// it is shown, and when two targets are one store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "export/register/backend_registry.h"
#include "support/temp_dir.h"

namespace dz::kex {
namespace {

TEST(BackendRegistry, EachTargetGoesToOneBackendAndIsShownWithoutItsPassword) {
  struct Case {
    const char* target;
    const char* backend;
    const char* shown;  // empty: not checked beyond the password
  } cases[] = {
      {"postgresql://desk:s3cret@db:5433/register", "PostgreSQL", ""},
      {"postgres://host/reg", "PostgreSQL", ""},
      {"service=office password=s3cret", "PostgreSQL", ""},
      {"archive.sqlite", "SQLite", "archive.sqlite"},
      {"C:\\dozimetri\\arhiva.sqlite", "SQLite", "C:\\dozimetri\\arhiva.sqlite"},
      {"./postgresql://x", "SQLite", "./postgresql://x"},
      {"s3cret.sqlite", "SQLite", "s3cret.sqlite"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BackendFor(c.target).name, c.backend) << c.target;
    const std::string shown = ShownArchive(c.target);
    if (*c.shown) {
      EXPECT_EQ(shown, c.shown) << c.target;
    } else {
      EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
    }
  }
  // Every target has a backend: the last of the list takes any.
  EXPECT_TRUE(Backends().back().recognises("anything at all"));
  EXPECT_FALSE(PasswordWarning("postgresql://desk:s3cret@db/register").empty());
  EXPECT_TRUE(PasswordWarning("s3cret.sqlite").empty());
}

TEST(BackendRegistry, APostgresRegisterIsNotCheckedHere) {
  std::string report;
  EXPECT_EQ(CheckArchiveTarget("postgresql://desk@db/register", report), ArchiveHealth::Unopened);
  EXPECT_NE(report.find("pg_amcheck"), std::string::npos) << report;
}

TEST(BackendRegistry, TwoNamesOfOneFileAreOneArchive) {
  test::TempDir dir("backend_registry_");
  const std::string a = dir.path() + "/a.sqlite";
  std::ofstream(a) << "x";
  EXPECT_TRUE(SameArchive(a, dir.path() + "/./a.sqlite"));
  EXPECT_FALSE(SameArchive(a, dir.path() + "/b.sqlite"));
  // A symbolic link is a second name where the system makes one (Wine does not).
  std::error_code linkError;
  std::filesystem::create_symlink(a, dir.path() + "/link.sqlite", linkError);
  if (!linkError) {
    EXPECT_TRUE(SameArchive(a, dir.path() + "/link.sqlite"));
  }
  EXPECT_TRUE(SameArchive("service=office", "service=office"));
  EXPECT_FALSE(SameArchive("service=office", "service=other"));
}

}  // namespace
}  // namespace dz::kex
