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
    const char* shown;
  } cases[] = {
      {"postgresql://desk:s3cret@db:5433/register", "PostgreSQL",
       "postgresql://desk@db:5433/register"},
      {"postgres://host/reg", "PostgreSQL", "postgres://host/reg"},
      {"service=office password=top", "PostgreSQL", "service=office password=***"},
      {"archive.sqlite", "SQLite", "archive.sqlite"},
      {"C:\\dozimetri\\arhiva.sqlite", "SQLite", "C:\\dozimetri\\arhiva.sqlite"},
      {"./postgresql://x", "SQLite", "./postgresql://x"},
      {"", "SQLite", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BackendFor(c.target).name, c.backend) << c.target;
    EXPECT_EQ(ShownArchive(c.target), c.shown) << c.target;
  }
  // Every target has a backend: the last of the list takes any.
  EXPECT_TRUE(Backends().back().recognises("anything at all"));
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
  std::filesystem::create_symlink(a, dir.path() + "/link.sqlite");
  EXPECT_TRUE(SameArchive(a, dir.path() + "/./a.sqlite"));
  EXPECT_TRUE(SameArchive(a, dir.path() + "/link.sqlite"));
  EXPECT_FALSE(SameArchive(a, dir.path() + "/b.sqlite"));
  EXPECT_TRUE(SameArchive("service=office", "service=office"));
  EXPECT_FALSE(SameArchive("service=office", "service=other"));
}

}  // namespace
}  // namespace dz::kex
