// Telling a PostgreSQL register from an SQLite file, and a connection shown
// without its password in every form libpq reads one: percent-encoded or raw
// in a URI's user part, in its query (under an encoded key too), quoted or
// plain in a keyword string.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "export/register/postgres/postgres_target.h"

namespace dz::kex {
namespace {

TEST(PostgresTarget, TellsRegistersFromFiles) {
  for (const char* t : {"postgresql://desk@server/register", "postgres://server", "postgresql://",
                        "service=office", "service=office sslmode=require", "dbname=x",
                        "host=h password=p", "  host = h", "hostaddr=127.0.0.1"})
    EXPECT_TRUE(IsPostgresTarget(t)) << t;
  for (const char* t : {"archive.sqlite", "postgresql:/x", "./postgresql://x", "Service=office",
                        "a=b.sqlite", "=x", "", "./host=h"})
    EXPECT_FALSE(IsPostgresTarget(t)) << t;
}

// The pieces of a password that a message could hold: its runs of letters
// and digits (each written once in the passwords below).
std::vector<std::string> Pieces(const std::string& password) {
  std::vector<std::string> pieces;
  std::string run;
  for (char c : password + ' ') {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      run += c;
    } else {
      if (run.size() >= 3) pieces.push_back(run);
      run.clear();
    }
  }
  return pieces;
}

// Every form, against every way the program shows a target: the shown form,
// the reason a connection is refused before it is tried, the message libpq
// would write with the password in it, and the process's arguments after
// they were hidden.
TEST(PostgresTarget, NoFormShowsAnyPieceOfThePassword) {
  struct Case {
    std::string target, shown, password;  // password: as libpq hands it on ("" none)
    bool readable;
  } cases[] = {
      {"postgresql://desk:Kq7x%3FMv9w%2FJp3z%40Rt5y%25Bn8h%20Gd2k@db.example:5433/register",
       "desk@db.example:5433/register", "Kq7x?Mv9w/Jp3z@Rt5y%Bn8h Gd2k", true},
      {"postgres://desk@host/reg?sslmode=require&password=Hw4k%26Ty7u%3FZ&connect_timeout=3",
       "desk@host/reg", "Hw4k&Ty7u?Z", true},
      {"postgresql://desk@host/reg?passwor%64=Qz8Lm4Xc", "desk@host/reg", "Qz8Lm4Xc", true},
      {"postgresql://desk@host/reg?%70assword=Wq2Ex8Rt", "desk@host/reg", "Wq2Ex8Rt", true},
      // A '?' and a blank in the user part are read by libpq as the password's.
      {"postgresql://qdesk:pa5s?w0rdXyz@127.0.0.1:5432/kex", "qdesk@127.0.0.1:5432/kex",
       "pa5s?w0rdXyz", true},
      {"postgresql://desk:Vb3n Hj6k@host/reg", "desk@host/reg", "Vb3n Hj6k", true},
      {"host=db.example port=5433 dbname=register user=desk password='Pl5o ?/@%Ik8j\\'Uh7y'",
       "desk@db.example:5433/register", "Pl5o ?/@%Ik8j'Uh7y", true},
      {"service=office password = Yt6rEw3q user=desk", "desk service=office", "Yt6rEw3q", true},
      {"service=office", "service=office", "", true},
      {"host=h sslpassword=Nm9bVc1x", "h", "Nm9bVc1x", true},
      {"postgresql://a:Gf5dSa2z@host1:1,host2:2/reg", "a@host1:1,host2:2/reg", "Gf5dSa2z", true},
      {"postgresql://desk@[::1]:5432/reg", "desk@[::1]:5432/reg", "", true},
      {"postgresql://", "the default PostgreSQL server", "", true},
      // Raw '/', '@' and '%' in the user part, and a blank in a plain keyword
      // value: libpq would read part of the password as a host, a port, a
      // database or a keyword, or cannot read it; all are refused unread.
      {"postgresql://desk:Zq4x/Wt8y@host/reg", "", "Zq4x/Wt8y", false},
      {"postgresql://desk:1234/Ws5e@host/reg", "", "1234/Ws5e", false},
      {"postgresql://desk:Lk3j@Hg6f@host/reg", "", "Lk3j@Hg6f", false},
      {"postgresql://desk:Mj7u%zzNh4b@host/reg", "", "Mj7u%zzNh4b", false},
      {"postgresql://desk:Ty6Rg2/reg", "", "Ty6Rg2", false},
      {"host=h password=Ok9i Ju8h", "", "Ok9i Ju8h", false},
      {"host=h password='Aq1s Zx9c", "", "Aq1s Zx9c", false},
      {"dbname=postgresql://u:Cx4vBn7m@h/db", "", "Cx4vBn7m", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    ASSERT_TRUE(IsPostgresTarget(c.target));
    PgTargetParts parts;
    std::string problem;
    EXPECT_EQ(ReadPgTarget(c.target, parts, problem), c.readable) << problem;
    const std::string shown = ShownTarget(c.target);
    EXPECT_EQ(shown, c.readable ? c.shown : "a PostgreSQL connection that cannot be read");
    EXPECT_EQ(HoldsPassword(c.target), !c.readable || !c.password.empty());
    if (c.readable) {
      EXPECT_EQ(parts.secrets, c.password.empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{c.password});
    }
    std::string argument = c.target;
    char* args[] = {argument.data()};
    EXPECT_EQ(HidePasswordArguments(1, args), HoldsPassword(c.target));
    const std::string hidden(argument.c_str());
    const std::string message = CleanMessage(
        "FATAL:  password authentication failed for user \"desk\" (" + c.password + ")\n",
        parts.secrets);
    for (const std::string& piece : Pieces(c.password)) {
      EXPECT_EQ(shown.find(piece), std::string::npos) << piece;
      EXPECT_EQ(problem.find(piece), std::string::npos) << piece << ": " << problem;
      EXPECT_EQ(argument.find(piece), std::string::npos) << piece;
      if (c.readable) {
        EXPECT_EQ(message.find(piece), std::string::npos) << message;
      }
    }
    // The process's argument keeps its length: the shown form, then zeros.
    EXPECT_EQ(argument.size(), c.target.size());
    EXPECT_EQ(hidden, HoldsPassword(c.target) ? shown.substr(0, c.target.size()) : c.target);
  }
}

TEST(PostgresTarget, AFileOrATargetWithoutPasswordIsLeftAsItIs) {
  std::string file = "archive:with:colons@.sqlite", plain = "postgresql://desk@host/reg";
  char* args[] = {file.data(), plain.data()};
  EXPECT_FALSE(HidePasswordArguments(2, args));
  EXPECT_EQ(std::string(args[0]), "archive:with:colons@.sqlite");
  EXPECT_EQ(std::string(args[1]), "postgresql://desk@host/reg");
  EXPECT_EQ(ShownTarget(file), file);
}

TEST(PostgresTarget, CleansLibpqMessages) {
  EXPECT_EQ(
      CleanMessage("connection to server at \"h\", port 5 failed: Connection refused\n"
                   "\tIs the server running?\n",
                   {}),
      "connection to server at \"h\", port 5 failed: Connection refused Is the server running?");
  EXPECT_EQ(CleanMessage("user x with s3cret and s3crets\n", {"s3cret"}),
            "user x with *** and ***s");
}

}  // namespace
}  // namespace dz::kex
