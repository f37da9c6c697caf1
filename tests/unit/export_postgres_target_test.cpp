// Telling a PostgreSQL register from an SQLite file, and a connection shown
// without its password.
#include <gtest/gtest.h>

#include "export/register/postgres/postgres_target.h"

namespace dz::kex {
namespace {

TEST(PostgresTarget, TellsRegistersFromFiles) {
  for (const char* t : {"postgresql://desk@server/register", "postgres://server", "postgresql://",
                        "service=office", "service=office sslmode=require"})
    EXPECT_TRUE(IsPostgresTarget(t)) << t;
  for (const char* t :
       {"archive.sqlite", "postgresql:/x", "./postgresql://x", "Service=office", "dbname=x", ""})
    EXPECT_FALSE(IsPostgresTarget(t)) << t;
}

TEST(PostgresTarget, ShowsTheConnectionWithoutItsPassword) {
  struct Case {
    const char* target;
    const char* shown;
    const char* password;
  } cases[] = {
      {"postgresql://desk:s3cret@db.example:5433/register",
       "postgresql://desk@db.example:5433/register", "s3cret"},
      {"postgres://desk:p%40ss%2Fw@host/reg?sslmode=require",
       "postgres://desk@host/reg?sslmode=require", "p@ss/w"},
      {"postgresql://desk@host/reg?sslmode=require&password=abc%26d&connect_timeout=3",
       "postgresql://desk@host/reg?sslmode=require&password=***&connect_timeout=3", "abc&d"},
      {"postgresql://a:b@host1:1,host2:2/reg", "postgresql://a@host1:1,host2:2/reg", "b"},
      {"postgresql://desk@[::1]:5432/reg", "postgresql://desk@[::1]:5432/reg", ""},
      {"postgresql://host/reg", "postgresql://host/reg", ""},
      {"service=office password=top user=desk", "service=office password=*** user=desk", "top"},
      {"service=office password = 'a b\\'c'", "service=office password = ***", "a b'c"},
      {"service=office mypassword=x", "service=office mypassword=x", ""},
      {"archive:with:colons@.sqlite", "archive:with:colons@.sqlite", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownTarget(c.target), c.shown) << c.target;
    EXPECT_EQ(TargetPassword(c.target), c.password) << c.target;
  }
}

TEST(PostgresTarget, CleansLibpqMessages) {
  EXPECT_EQ(
      CleanMessage("connection to server at \"h\", port 5 failed: Connection refused\n"
                   "\tIs the server running?\n",
                   ""),
      "connection to server at \"h\", port 5 failed: Connection refused Is the server running?");
  EXPECT_EQ(CleanMessage("user x with s3cret and s3crets\n", "s3cret"), "user x with *** and ***s");
}

}  // namespace
}  // namespace dz::kex
