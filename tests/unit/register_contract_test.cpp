// What every backend of the register must do, run on each through the
// backend interface and the registry: import, re-import and overlap, every
// query, opening again, and the refusals.  One table of cases; a backend is
// done when it passes all of them.  PostgreSQL runs where the test is given a
// server of its own (DOZIMETAR_TEST_PG_URI, a superuser URI: the test command
// starts one with tests/support/with_pg_server.py); each case gets a fresh
// database there, and a fresh file on SQLite.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/readout/local_time.h"
#include "export/readout/read_out.h"
#include "export/readout/sha256.h"
#include "export/register/archive_entry.h"
#include "export/register/backend_registry.h"
#include "export/register/register_queries.h"
#include "support/data_file_fixture.h"
#include "support/temp_dir.h"
#include "support/zone_scope.h"

namespace dz::kex {
namespace {

// Runs one table of cases against SQLite and PostgreSQL, so both have to give the same answers.
// The fixture turns a backend's name into a BackendUnderTest, Fresh makes an empty target and
// opens it, and each case imports generated read-outs into that Store and checks the queries.
// Expected values rest on the generated data: record k lies k hours after the 08:00 start and
// carries a running total of k thousand impulses. One record is thus worth 1000 impulses times
// factor 100 over 26214, about 3.81 in the usv fields.
constexpr double kDosePerRecord = 1000 * 100 / 26214.0;

// One backend under test: how a fresh store is made and how its schema
// version is set by hand (a store of a newer program).
struct BackendUnderTest {
  std::string name;
  // SQLite only names a path, while PostgreSQL also creates the empty database, so a number must
  // not be used twice in a run.
  std::function<std::string(int number)> fresh;  // a target nothing has opened yet
  std::function<void(const std::string& target, int version)> setSchema;
};

// Opens a connection for this one statement and records a test failure itself, so callers may
// ignore the result. Only PGRES_COMMAND_OK counts as success; a statement that returns rows would
// be reported as failed.
bool PgRun(const std::string& uri, const std::string& sql) {
  PGconn* c = PQconnectdb(uri.c_str());
  bool ok = PQstatus(c) == CONNECTION_OK;
  if (ok) {
    PGresult* r = PQexec(c, sql.c_str());
    ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) ADD_FAILURE() << sql << ": " << PQerrorMessage(c);
    PQclear(r);
  } else {
    ADD_FAILURE() << PQerrorMessage(c);
  }
  PQfinish(c);
  return ok;
}

// The URI of the server's database `database` (the base URI names "postgres").
std::string WithDatabase(const std::string& base, const std::string& database) {
  // The last match is taken because a user named postgres can put the same text right after the
  // scheme. The 9 is the length of "/postgres", so what follows it stays:
  // ".../postgres?sslmode=disable" becomes ".../contract1_42?sslmode=disable". The base must
  // contain that name.
  const size_t slash = base.rfind("/postgres");
  return base.substr(0, slash) + "/" + database + base.substr(slash + 9);
}

BackendUnderTest Sqlite(const std::string& folder) {
  return {"SQLite",
          [folder](int n) { return folder + "/contract" + std::to_string(n) + ".sqlite"; },
          [](const std::string& target, int version) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(target.c_str(), &db), SQLITE_OK);
            const std::string sql = "PRAGMA user_version = " + std::to_string(version);
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
          }};
}

BackendUnderTest Postgres(const std::string& base) {
  return {"PostgreSQL",
          [base](int n) {
            // The process id keeps databases of several runs on one server apart, as in
            // contract3_4711.
            const std::string db = "contract" + std::to_string(n) + "_" + std::to_string(getpid());
            PgRun(base, "CREATE DATABASE " + db);
            return WithDatabase(base, db);
          },
          [](const std::string& target, int version) {
            // Runs on the target, not the base, since a PostgreSQL connection sees only the tables
            // of its own database.
            PgRun(target,
                  "UPDATE dozimetar.register SET schema_version = " + std::to_string(version));
          }};
}

// A store of the case: its target and the backend opened on it.
struct Store {
  std::string target;
  std::unique_ptr<ArchiveBackend> archive;

  // The text must parse even when expectOk is false, so a refusal is known to come from the store
  // and not from the reader. The entry carries the hash of the whole text, which is equal for
  // equal files.
  ImportResult Import(const std::string& text, bool expectOk = true) {
    ReadOut r;
    Diagnostic error;
    EXPECT_TRUE(ReadReadOut("R.KEX", text, r, error)) << error.text;
    ImportResult result;
    std::string reason;
    EXPECT_EQ(archive->Import(ArchiveEntry(r, Sha256Hex(text)), result, reason), expectOk)
        << reason;
    return result;
  }
  std::vector<PeriodView> Periods(const PeriodFilter& filter = {}) {
    std::vector<PeriodView> periods;
    std::string reason;
    EXPECT_TRUE(archive->Periods(filter, periods, reason)) << reason;
    return periods;
  }
  int ReadOutCount() {
    int n = 0;
    std::string reason;
    EXPECT_TRUE(archive->ReadOuts(
        [&](const NewReadOut&) {
          ++n;
          return true;
        },
        reason))
        << reason;
    return n;
  }
};

Instant At(const std::string& text) {
  Instant at = 0;
  EXPECT_TRUE(ParseIsoUtc(text + "Z", at)) << text;
  return at;
}

// The wearer is padded with blanks to 16 characters, while queries return and accept the name
// trimmed. Calls that differ in count, name or read-out time still describe the same measuring
// period, because the rest keeps its defaults.
Fake Readout(int records, const std::string& user = "Horvat Ivan     ",
             const std::string& readOut = "30.11.2026. 10:00:00") {
  Fake f;
  f.records = records;
  f.user = user;
  f.readOut = readOut;
  return f;
}

struct ContractCase {
  const char* what;
  std::function<void(Store&)> run;
};

const ContractCase kCases[] = {
    {"a read-out is imported once; the same file again adds nothing",
     [](Store& s) {
       const ImportResult first = s.Import(DataFile(Readout(3)));
       EXPECT_FALSE(first.known);
       EXPECT_EQ(first.newRecords, 3);
       const ImportResult again = s.Import(DataFile(Readout(3)));
       EXPECT_TRUE(again.known);
       EXPECT_EQ(again.newRecords, 0);
       EXPECT_EQ(s.ReadOutCount(), 1);
     }},
    {"an overlapping read-out of the period adds only its new records",
     [](Store& s) {
       s.Import(DataFile(Readout(3, "Horvat Ivan     ", "1.11.2026. 12:00:00")));
       const ImportResult later = s.Import(DataFile(Readout(5)));
       // Records 1 to 3 are already stored, so of five only 4 and 5 are new; the fifth lies at
       // 08:00 plus five hours, the 13:00 checked below.
       EXPECT_EQ(later.newRecords, 2);
       EXPECT_EQ(later.knownRecords, 3);
       const auto periods = s.Periods();
       ASSERT_EQ(periods.size(), 1u);
       EXPECT_EQ(periods[0].readOuts.size(), 2u);
       EXPECT_EQ(periods[0].firstRecord, At("2026-11-01T09:00:00"));
       EXPECT_EQ(periods[0].lastRecord, At("2026-11-01T13:00:00"));
     }},
    {"a record that differs from the stored one is refused, the store as it was",
     [](Store& s) {
       s.Import(DataFile(Readout(3)));
       // The same period, with record 2 at the counter's full scale.
       Fake other = Readout(4, "Horvat Ivan     ", "1.12.2026. 10:00:00");
       other.saturateFrom = 2;
       const std::string text = DataFile(other);
       // Record 1 agrees and record 4 would be new, yet the clash at record 2 has to reject the
       // whole read-out; the counts below show that no part of it was kept.
       s.Import(text, false);
       EXPECT_EQ(s.ReadOutCount(), 1);
       const auto periods = s.Periods();
       ASSERT_EQ(periods.size(), 1u);
       EXPECT_EQ(periods[0].readOuts.size(), 1u);
     }},
    {"periods by dosimeter and by wearer, and the last record before an instant",
     [](Store& s) {
       s.Import(DataFile(Readout(4, "Kovac Ana       ")));
       EXPECT_EQ(s.Periods({7, std::nullopt}).size(), 1u);
       EXPECT_EQ(s.Periods({8, std::nullopt}).size(), 0u);
       const auto byWearer = s.Periods({std::nullopt, std::string("Kovac Ana")});
       ASSERT_EQ(byWearer.size(), 1u);
       ASSERT_EQ(byWearer[0].readOuts.size(), 1u);
       EXPECT_EQ(byWearer[0].readOuts[0].wearer, "Kovac Ana");
       EXPECT_EQ(byWearer[0].readOuts[0].factorC, 100);
       EXPECT_EQ(byWearer[0].readOuts[0].records, 4);
       std::optional<RecordTotal> total;
       std::string reason;
       // 10:30 lies between record 2 at 10:00 and record 3 at 11:00, so record 2 with its total of
       // 2000 is the answer.
       ASSERT_TRUE(s.archive->LastRecord(byWearer[0].id, At("2026-11-01T10:30:00"), total, reason))
           << reason;
       ASSERT_TRUE(total);
       EXPECT_EQ(total->number, 2);
       EXPECT_EQ(total->impulses, 2000);
       // Before the first record at 09:00 the call still succeeds and has to clear total, which
       // holds the previous answer.
       ASSERT_TRUE(s.archive->LastRecord(byWearer[0].id, At("2026-11-01T08:30:00"), total, reason));
       EXPECT_FALSE(total);
     }},
    {"the register's queries: dosimeters, wearers, a span, a year",
     [](Store& s) {
       // This brings records 1 and 2 for Horvat; the next line brings five of the same period for
       // Kovac, of which only 3 to 5 are new. Each wearer's dose is the part their read-out added,
       // 2 and 3 records, and the dosimeter's total is 5, not 7.
       s.Import(DataFile(Readout(2, "Horvat Ivan     ", "1.11.2026. 11:00:00")));
       s.Import(DataFile(Readout(5, "Kovac Ana       ")));
       std::string reason;
       std::vector<DosimeterLine> dosimeters;
       ASSERT_TRUE(ListDosimeters(*s.archive, dosimeters, reason)) << reason;
       ASSERT_EQ(dosimeters.size(), 1u);
       EXPECT_EQ(dosimeters[0].readOuts, 2);
       EXPECT_NEAR(dosimeters[0].total.usv, 5 * kDosePerRecord, 1e-9);
       std::vector<WearerLine> wearers;
       ASSERT_TRUE(ListWearers(*s.archive, wearers, reason)) << reason;
       ASSERT_EQ(wearers.size(), 2u);
       EXPECT_EQ(wearers[0].wearer, "Horvat Ivan");
       EXPECT_NEAR(wearers[0].total.usv, 2 * kDosePerRecord, 1e-9);
       EXPECT_NEAR(wearers[1].total.usv, 3 * kDosePerRecord, 1e-9);
       SpanQuery q;
       // Leaves out the records at 09:00 and 10:00, so those at 11:00, 12:00 and 13:00 make up the
       // sum of both lines.
       q.from = At("2026-11-01T10:30:00");
       q.to = At("2026-11-30T23:59:59");
       q.by = GroupBy::Wearer;
       std::vector<SpanLine> span;
       ASSERT_TRUE(SpanDoses(*s.archive, q, span, reason)) << reason;
       ASSERT_EQ(span.size(), 2u);
       EXPECT_NEAR(span[0].dose.usv + span[1].dose.usv, 3 * kDosePerRecord, 1e-9);
       std::vector<WearerYear> year;
       ASSERT_TRUE(YearSummary(*s.archive, 2026, std::string("Kovac Ana"), year, reason)) << reason;
       ASSERT_EQ(year.size(), 1u);
       // Months count from zero, so index 10 is November.
       EXPECT_NEAR(year[0].months[10].usv, 3 * kDosePerRecord, 1e-9);
       EXPECT_NEAR(year[0].total.usv, 3 * kDosePerRecord, 1e-9);
     }},
    {"every read-out is handed back as it was imported",
     [](Store& s) {
       s.Import(DataFile(Readout(3)));
       std::vector<NewReadOut> back;
       std::string reason;
       ASSERT_TRUE(s.archive->ReadOuts(
           [&](const NewReadOut& r) {
             back.push_back(r);
             return true;
           },
           reason))
           << reason;
       ASSERT_EQ(back.size(), 1u);
       EXPECT_EQ(back[0].dosimeter, 7);
       EXPECT_EQ(back[0].wearer, "Horvat Ivan");
       EXPECT_EQ(back[0].factorC, 100);
       EXPECT_EQ(back[0].startTime, At("2026-11-01T08:00:00"));
       EXPECT_EQ(back[0].readOutTime, At("2026-11-30T10:00:00"));
       ASSERT_EQ(back[0].records.size(), 3u);
       EXPECT_EQ(back[0].records[2].time, At("2026-11-01T11:00:00"));
       EXPECT_EQ(back[0].records[2].impulses, 3000);
     }},
    {"opened again, the store answers as before",
     [](Store& s) {
       s.Import(DataFile(Readout(3)));
       // The old backend goes first, so the answers below can come only from what was stored.
       s.archive.reset();
       std::string reason;
       s.archive = OpenArchive({s.target, ArchiveAccess::Query, false, {}}, reason);
       ASSERT_TRUE(s.archive) << reason;
       EXPECT_EQ(s.ReadOutCount(), 1);
       EXPECT_EQ(s.Periods().size(), 1u);
     }},
};

// The parameter is only the backend's name; SetUp builds the backend, so a missing server is
// noticed at run time and skips PostgreSQL alone.
class RegisterContract : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // Read-out times carry no zone; under UTC, 10:00:00 in a file equals the 10:00 instant
    // expected.
    zone_.emplace("UTC");
    if (GetParam() == "SQLite") {
      backend_ = Sqlite(dir_.path());
      return;
    }
    const char* uri = std::getenv("DOZIMETAR_TEST_PG_URI");
    // An empty variable counts as unset. The skip also keeps the test body from running with an
    // empty backend_.
    if (!uri || !*uri) GTEST_SKIP() << "no PostgreSQL server given (DOZIMETAR_TEST_PG_URI)";
    backend_ = Postgres(uri);
  }
  // Numbers must differ across the tests too, as PostgreSQL databases can share one server and
  // process id: EveryCase counts up from 1, RefusesWhatItCannotOpen uses 100 and 101.
  Store Fresh(int n) {
    Store s{backend_.fresh(n), nullptr};
    std::string reason;
    s.archive = OpenArchive({s.target, ArchiveAccess::Import, true, {}}, reason);
    EXPECT_TRUE(s.archive) << reason;
    return s;
  }

  test::TempDir dir_{"register_contract_"};
  std::optional<test::ZoneScope> zone_;
  BackendUnderTest backend_;
};

TEST_P(RegisterContract, EveryCase) {
  int n = 0;
  for (const ContractCase& c : kCases) {
    SCOPED_TRACE(GetParam() + ": " + c.what);
    Store s = Fresh(++n);
    ASSERT_TRUE(s.archive);
    EXPECT_EQ(BackendFor(s.target).name, GetParam());
    c.run(s);
  }
}

TEST_P(RegisterContract, RefusesWhatItCannotOpen) {
  // Nothing there yet: a query refuses, and creates nothing.
  const std::string missing = backend_.fresh(100);
  std::string reason;
  EXPECT_FALSE(OpenArchive({missing, ArchiveAccess::Query, false, {}}, reason));
  EXPECT_FALSE(reason.empty());
  reason.clear();
  // Had the first attempt created a store, this one could open it, so the repeat checks that
  // nothing was left behind.
  EXPECT_FALSE(OpenArchive({missing, ArchiveAccess::Query, false, {}}, reason));
  EXPECT_FALSE(reason.empty());
  // A store of a newer program: refused for imports and queries alike, and
  // left as it is.
  Store s = Fresh(101);
  ASSERT_TRUE(s.archive);
  s.Import(DataFile(Readout(2)));
  s.archive.reset();
  backend_.setSchema(s.target, 99);
  for (ArchiveAccess access : {ArchiveAccess::Import, ArchiveAccess::Query}) {
    reason.clear();
    EXPECT_FALSE(OpenArchive({s.target, access, false, {}}, reason));
    EXPECT_NE(reason.find("newer"), std::string::npos) << reason;
  }
  // With the old version back, the read-out must still be there, which shows that the refusals
  // left the data alone.
  backend_.setSchema(s.target, kArchiveSchema);
  s.archive = OpenArchive({s.target, ArchiveAccess::Query, false, {}}, reason);
  ASSERT_TRUE(s.archive) << reason;
  EXPECT_EQ(s.ReadOutCount(), 1);
}

// The names become part of the test names, where gtest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Backends, RegisterContract,
                         ::testing::Values(std::string("SQLite"), std::string("PostgreSQL")),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace dz::kex
