// The SQLite archive of dozimetar-export: a file imported twice adds nothing,
// overlapping read-outs keep each record once with the read-outs it came
// from, a dose reset starts a new measuring period whose dose adds up, a
// failed import leaves the archive as it was, and damaged or foreign
// databases are refused with the reason.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "data/kex_file.h"
#include "export/readout/local_time.h"
#include "export/readout/sha256.h"
#include "export/register/archive_entry.h"
#include "export/register/register_queries.h"
#include "export/register/sqlite/sqlite_backend.h"
#include "reports/data_file.h"
#include "support/data_file_fixture.h"
#include "support/temp_dir.h"
#include "support/zone_scope.h"

namespace dz::kex {
namespace {

// Checks the archive end to end: made-up read-out text is parsed, joined with its SHA-256 and
// imported into an SQLite file, and the outcome is read back through the register's queries or,
// with the archive closed first, through SQL run on the file. The fixture gives a test its own
// folder and a UTC zone, so times written in a file and times expected are the same. Expected
// doses come from impulse counts: a record adds 1000, a read-out adds those since the last record,
// and at C = 100 one record is 100000 / 26214, about 3.81 uSv.
constexpr double kDosePerRecord = 1000 * 100 / 26214.0;

// A UTC time of the tests' zone.
Instant At(const std::string& text) {
  Instant at = 0;
  EXPECT_TRUE(ParseIsoUtc(text + "Z", at)) << text;
  return at;
}

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override { zone_.emplace("UTC"); }
  void TearDown() override { zone_.reset(); }
  std::unique_ptr<ArchiveBackend> Open() {
    std::string reason;
    auto a = OpenSqliteArchive(path, ArchiveAccess::Import, {}, reason);
    EXPECT_TRUE(a) << reason;
    return a;
  }
  // The archive knows a read-out by the hash of its text, not by `name`, so the same text under a
  // second name counts as known.
  static ImportResult Import(ArchiveBackend& a, const std::string& name, const std::string& text) {
    ReadOut r;
    Diagnostic error;
    EXPECT_TRUE(ReadReadOut(name, text, r, error)) << error.text;
    ImportResult result;
    std::string reason;
    EXPECT_TRUE(a.Import(ArchiveEntry(r, Sha256Hex(text)), result, reason)) << reason;
    return result;
  }
  // One number from SQL run on the archive file itself.
  int64_t Count(const std::string& sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    // A statement that could not be prepared leaves `s` null; stepping it then yields no row, so
    // the answer is -1, which no count in these tests expects.
    const int64_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    sqlite3_close(db);
    return v;
  }
  // Creates the file when it is missing, which the foreign case below relies on.
  void Sql(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << message;
    sqlite3_free(message);
    sqlite3_close(db);
  }
  // The reason an import of `text` fails for.
  static std::string Refused(ArchiveBackend& a, const std::string& text) {
    ReadOut r;
    Diagnostic error;
    EXPECT_TRUE(ReadReadOut("B.KEX", text, r, error)) << error.text;
    ImportResult result;
    std::string reason;
    EXPECT_FALSE(a.Import(ArchiveEntry(r, Sha256Hex(text)), result, reason));
    EXPECT_EQ(result.newRecords, 0);
    return reason;
  }

  std::optional<test::ZoneScope> zone_;
  test::TempDir tmp{"dz_archive_test"};
  // Built from `tmp`, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  const std::string path = tmp.Path("a.sqlite");
};

TEST_F(ArchiveTest, SameFileTwiceAddsNothingAndOverlapsKeepEachRecordOnce) {
  auto a = Open();
  // More records than one insert statement takes, so both ways records go in are used.
  const std::string first = DataFile("1.11.2026. 08:00:00", 100);
  const std::string later = DataFile("1.11.2026. 08:00:00", 150);
  EXPECT_EQ(Import(*a, "A.KEX", first).newRecords, 100);
  const ImportResult again = Import(*a, "copy of A.KEX", first);
  EXPECT_TRUE(again.known);
  EXPECT_EQ(again.newRecords, 0);
  const ImportResult overlap = Import(*a, "B.KEX", later);
  EXPECT_EQ(overlap.newRecords, 50);
  EXPECT_EQ(overlap.knownRecords, 100);
  a.reset();
  EXPECT_EQ(Count("SELECT count(*) FROM readouts"), 2);
  EXPECT_EQ(Count("SELECT count(*) FROM records"), 150);
  // Record 1 came with both read-outs and so has two sources; record 101 came only with the later
  // one.
  EXPECT_EQ(Count("SELECT count(*) FROM record_sources WHERE number = 1"), 2);
  EXPECT_EQ(Count("SELECT count(*) FROM record_sources WHERE number = 101"), 1);
  EXPECT_EQ(Count("PRAGMA user_version"), kArchiveSchema);
  // A rollback journal: the page checksums and a write-ahead log do not go together.
  EXPECT_EQ(Count("SELECT count(*) FROM pragma_journal_mode WHERE journal_mode = 'delete'"), 1);
}

TEST_F(ArchiveTest, ListAndSpansAddUpAcrossADoseReset) {
  auto a = Open();
  Import(*a, "A.KEX", DataFile("1.11.2026. 08:00:00", 10));  // records 09:00 .. 18:00
  Import(*a, "B.KEX", DataFile("2.11.2026. 08:00:00", 5));   // after a reset: 09:00 .. 13:00
  std::vector<DosimeterLine> lines;
  std::string reason;
  ASSERT_TRUE(ListDosimeters(*a, lines, reason)) << reason;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].number, 7);
  EXPECT_EQ(lines[0].wearer, "Horvat Ivan");
  EXPECT_EQ(lines[0].firstRecord, At("2026-11-01T09:00:00"));
  EXPECT_EQ(lines[0].lastRecord, At("2026-11-02T13:00:00"));
  EXPECT_EQ(lines[0].readOuts, 2);
  EXPECT_NEAR(lines[0].total.usv, 15 * kDosePerRecord, 1e-9);

  // Both ends belong to the span, and the dose is the count at the last record inside less the
  // count at the last one before `from`. From 12:00:00 to 14:00:00 that is 6000 - 3000, three
  // records; starting one second later takes 12:00 as the base, so the first period gives 10000 -
  // 4000.
  struct Case {
    const char *from, *to;
    double records;
    int periods;
  } cases[] = {
      {"2026-11-01T00:00:00", "2026-11-30T23:59:59", 15, 2},     // both periods whole
      {"2026-11-01T00:00:00", "2026-11-01T23:59:59", 10, 1},     // the first
      {"2026-11-01T12:00:00", "2026-11-01T14:00:00", 3, 1},      // 11:00 -> 14:00 in the first
      {"2026-11-01T12:00:01", "2026-11-02T10:00:00", 6 + 2, 2},  // 12:00 -> 18:00, 0 -> 10:00
      {"2026-10-01T00:00:00", "2026-10-31T23:59:59", 0, 0},      // before any record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + ".." + c.to);
    std::vector<SpanLine> doses;
    SpanQuery q;
    q.from = At(c.from);
    q.to = At(c.to);
    ASSERT_TRUE(SpanDoses(*a, q, doses, reason)) << reason;
    // Dosimeter 7 keeps its line even when the span holds no record of it: dose 0 and 0 periods in
    // the last case.
    ASSERT_EQ(doses.size(), 1u);
    EXPECT_NEAR(doses[0].dose.usv, c.records * kDosePerRecord, 1e-9);
    EXPECT_EQ(doses[0].periods, c.periods);
  }
  std::vector<SpanLine> none;
  SpanQuery other;
  other.from = At("2026-11-01T00:00:00");
  other.to = At("2026-11-30T23:59:59");
  // A dosimeter the archive has never seen gives an empty list with success, not an error and not
  // a line of zeros.
  other.dosimeter = 8;
  ASSERT_TRUE(SpanDoses(*a, other, none, reason));
  EXPECT_TRUE(none.empty());
}

TEST_F(ArchiveTest, AFailedImportLeavesTheArchiveAsItWas) {
  auto a = Open();
  Import(*a, "A.KEX", DataFile("1.11.2026. 08:00:00", 4));
  // Closed so that the raw connection has the file to itself; the trigger is stored in the
  // database and still fires after the reopening.
  a.reset();
  // A record insert that fails half-way through the next file.
  Sql("CREATE TRIGGER fail AFTER INSERT ON records WHEN NEW.number = 7 "
      "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
  a = Open();
  // Records 1 to 4 are known, and 5 and 6 come before the failing one. RAISE(ABORT) takes back
  // only the statement it fires in, so the import has to roll back its whole transaction to leave
  // 1 read-out and 4 records.
  EXPECT_EQ(Refused(*a, DataFile("1.11.2026. 08:00:00", 8)), "disk trouble");
  a.reset();
  EXPECT_EQ(Count("SELECT count(*) FROM readouts"), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM records"), 4);
}

TEST_F(ArchiveTest, ARecordThatDiffersFromTheArchivedOneIsRefused) {
  auto a = Open();
  Import(*a, "A.KEX", DataFile("1.11.2026. 08:00:00", 70));
  std::string other = DataFile("1.11.2026. 08:00:00", 80);
  // The new value has the same nine characters, so the layout of the line holds and only the count
  // of record 3 changes.
  other.replace(other.find("     3000"), 9, "     3001");
  EXPECT_EQ(Refused(*a, other),
            "record 3 (line 12) differs from record 3 of the same measuring period in the archive");
  a.reset();
  EXPECT_EQ(Count("SELECT count(*) FROM records"), 70);
}

TEST_F(ArchiveTest, DamagedForeignAndNewerDatabasesAreRefusedAndLeftAlone) {
  struct Case {
    const char* what;
    const char* reason;
  } cases[] = {{"damaged", "file is not a database"},
               {"foreign", "no archive of dozimetar-export"},
               {"newer", "an archive of a newer dozimetar-export (schema 99"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    if (std::string(c.what) == "damaged") {
      std::ofstream(path, std::ios::binary) << std::string(4096, 'x');
    } else if (std::string(c.what) == "foreign") {
      Sql("CREATE TABLE patients (name TEXT)");
    } else {
      Open().reset();
      Sql("PRAGMA user_version = 99");
    }
    const auto before = std::filesystem::file_size(path);
    std::string reason;
    EXPECT_EQ(OpenSqliteArchive(path, ArchiveAccess::Import, {}, reason), nullptr);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_EQ(std::filesystem::file_size(path), before);
  }
}

// The dose in uSv of `impulses` at C = 100.
double Usv(int32_t impulses) {
  return impulses * 100 / 26214.0;
}

// Dosimeter 7 handed over: read out for Babić Željka at 18:30 (10 records
// and 500 impulses since the last), renamed, and read out for Đurić Željka
// at 23:45 (15 records and 200 more).
const Fake kFirst{"1.11.2026. 08:00:00", 10,
                  "Babi\x86 \xA6"
                  "eljka    ",
                  "1.11.2026. 18:30:00", 500};
// Same start as kFirst, so records 1 to 10 are the same ones and the counter runs on to 15000 +
// 200 = 15200 at this read-out, against 10500 at the first. The name is split into two literals
// because a hex escape takes every hex digit that follows, and the e after \xA6 would be one; the
// trailing blanks fill the name to 16 characters.
const Fake kSecond{"1.11.2026. 08:00:00", 15,
                   "\xD1uri\x86 \xA6"
                   "eljka    ",
                   "1.11.2026. 23:45:00", 200};

TEST_F(ArchiveTest, EachStretchBelongsToTheWearerOfTheReadOutThatClosesIt) {
  // In either order of import.
  for (bool secondFirst : {false, true}) {
    SCOPED_TRACE(secondFirst ? "the later read-out imported first" : "in order");
    std::filesystem::remove(path);
    auto a = Open();
    // This way round the second file to come in brings no new record, only its read-out, which
    // must still cut the 15 records already there after the tenth.
    if (secondFirst) Import(*a, "B.KEX", DataFile(kSecond));
    Import(*a, "A.KEX", DataFile(kFirst));
    if (!secondFirst) Import(*a, "B.KEX", DataFile(kSecond));
    std::string reason;

    std::vector<WearerLine> people;
    ASSERT_TRUE(ListWearers(*a, people, reason)) << reason;
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[0].wearer, "Babić Željka");
    EXPECT_NEAR(people[0].total.usv, Usv(10500), 1e-9);
    EXPECT_EQ(people[0].dosimeters, std::vector<int>{7});
    EXPECT_EQ(people[0].first, At("2026-11-01T08:00:00"));
    EXPECT_EQ(people[0].last, At("2026-11-01T18:30:00"));
    EXPECT_EQ(people[1].wearer, "Đurić Željka");
    // The counter runs on through the hand-over, so the second wearer gets the difference, 4700
    // impulses, and begins at the very instant the first ends.
    EXPECT_NEAR(people[1].total.usv, Usv(15200 - 10500), 1e-9);
    EXPECT_EQ(people[1].first, At("2026-11-01T18:30:00"));
    EXPECT_EQ(people[1].last, At("2026-11-01T23:45:00"));
    EXPECT_FALSE(people[1].total.lowerBound);

    // The read-out counts as a point of the counter beside the records. In the last case the base
    // is record 15 at 23:00 (15000) and the read-out at 23:45 stands at 15200, which leaves 200;
    // in the one before, 10500 less record 10 (10000) is 500.
    struct Case {
      const char *from, *to;
      double first, second;  // impulses of each wearer
    } cases[] = {
        {"2026-11-01T00:00:00", "2026-11-30T23:59:59", 10500, 4700},
        // 17:00 (9000) to the hand-over at 18:30 (10500), then to 19:00 (11000).
        {"2026-11-01T17:00:01", "2026-11-01T19:00:00", 1500, 500},
        // The dose since the last record counts at the read-out, not later.
        {"2026-11-01T18:30:00", "2026-11-01T18:30:00", 500, 0},
        {"2026-11-01T23:00:01", "2026-11-01T23:59:59", 0, 200},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.from) + ".." + c.to);
      SpanQuery q;
      q.from = At(c.from);
      q.to = At(c.to);
      q.by = GroupBy::Wearer;
      std::vector<SpanLine> lines;
      ASSERT_TRUE(SpanDoses(*a, q, lines, reason)) << reason;
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[0].wearer, "Babić Željka");
      EXPECT_NEAR(lines[0].dose.usv, Usv(c.first), 1e-9);
      EXPECT_NEAR(lines[1].dose.usv, Usv(c.second), 1e-9);
      q.by = GroupBy::Dosimeter;
      // `lines` is used again: the query replaces what the vector held, or the size would not be
      // 1.
      ASSERT_TRUE(SpanDoses(*a, q, lines, reason)) << reason;
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].wearer, "Đurić Željka");  // the latest read-out's
      EXPECT_NEAR(lines[0].dose.usv, Usv(c.first + c.second), 1e-9);
      q.wearer = "Babić Željka";
      ASSERT_TRUE(SpanDoses(*a, q, lines, reason)) << reason;
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NEAR(lines[0].dose.usv, Usv(c.first), 1e-9);
    }
    SpanQuery nobody;
    nobody.from = At("2026-11-01T00:00:00");
    nobody.to = At("2026-11-30T23:59:59");
    nobody.wearer = "Babić";  // names are compared whole
    std::vector<SpanLine> none;
    ASSERT_TRUE(SpanDoses(*a, nobody, none, reason));
    EXPECT_TRUE(none.empty());
  }
}

TEST_F(ArchiveTest, AReadOutWhosePcClockIsAheadOfTheInstrumentStillClosesItsOwnStretch) {
  // Both read-outs days after the records on the PC's clock: the first's
  // point still comes before record 11, which the second brought.
  Fake first = kFirst, second = kSecond;
  // Ordered by this time alone, the first read-out would fall after record 15 (1 November, 23:00)
  // and take records 11 to 15 from the second wearer. Its place has to come from the records it
  // held: after record 10, before record 11.
  first.readOut = "5.11.2026. 10:00:00";
  second.readOut = "6.11.2026. 10:00:00";
  auto a = Open();
  Import(*a, "A.KEX", DataFile(first));
  Import(*a, "B.KEX", DataFile(second));
  std::vector<WearerLine> people;
  std::string reason;
  ASSERT_TRUE(ListWearers(*a, people, reason)) << reason;
  ASSERT_EQ(people.size(), 2u);
  SpanQuery q;
  q.from = At("2026-11-01T00:00:00");
  q.to = At("2026-11-30T23:59:59");
  q.by = GroupBy::Wearer;
  std::vector<SpanLine> lines;
  ASSERT_TRUE(SpanDoses(*a, q, lines, reason)) << reason;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(lines[0].dose.usv, Usv(10500), 1e-9);
  EXPECT_NEAR(lines[1].dose.usv, Usv(4700), 1e-9);
  EXPECT_NEAR(people[0].total.usv, Usv(10500), 1e-9);
  // Record 11 (19:00) is Đurić Željka's, the 500 impulses before it Babić Željka's.
  q.from = At("2026-11-01T18:00:01");
  q.to = At("2026-11-01T19:00:00");
  ASSERT_TRUE(SpanDoses(*a, q, lines, reason)) << reason;
  // From record 10 to the read-out is 10000 to 10500, from there to record 11 is 10500 to 11000.
  // The first part counts in this span although the PC dates that read-out 5 November.
  EXPECT_NEAR(lines[0].dose.usv, Usv(500), 1e-9);
  EXPECT_NEAR(lines[1].dose.usv, Usv(500), 1e-9);
}

TEST_F(ArchiveTest, EachStretchIsValuedAtTheFactorCOfTheReadOutThatClosesIt) {
  // A readjust between the two read-outs: C = 100, then 131.
  Fake second = kSecond;
  second.c = 131;
  auto a = Open();
  Import(*a, "A.KEX", DataFile(kFirst));
  Import(*a, "B.KEX", DataFile(second));
  std::string reason;
  std::vector<WearerLine> people;
  ASSERT_TRUE(ListWearers(*a, people, reason)) << reason;
  ASSERT_EQ(people.size(), 2u);
  // Each difference in impulses is valued by itself: about 40.05 and 23.49 uSv. The whole counter
  // at the last factor would give 15200 * 131 / 26214, about 75.96, and change a dose already read
  // out.
  const double first = 10500 * 100 / 26214.0, after = 4700 * 131 / 26214.0;
  EXPECT_NEAR(people[0].total.usv, first, 1e-9);
  EXPECT_NEAR(people[1].total.usv, after, 1e-9);
  std::vector<DosimeterLine> lines;
  ASSERT_TRUE(ListDosimeters(*a, lines, reason)) << reason;
  EXPECT_NEAR(lines[0].total.usv, first + after, 1e-9);
  SpanQuery q;
  q.from = At("2026-11-01T00:00:00");
  q.to = At("2026-11-30T23:59:59");
  q.by = GroupBy::Wearer;
  std::vector<SpanLine> doses;
  ASSERT_TRUE(SpanDoses(*a, q, doses, reason)) << reason;
  ASSERT_EQ(doses.size(), 2u);
  EXPECT_NEAR(doses[0].dose.usv, first, 1e-9);
  EXPECT_NEAR(doses[1].dose.usv, after, 1e-9);
}

TEST_F(ArchiveTest, AResetAfterAReadOutLosesNothingThatWasReadOut) {
  auto a = Open();
  Fake before{"1.11.2026. 08:00:00", 10, "Horvat Ivan     ", "1.11.2026. 18:30:00", 680};
  Fake after{"1.11.2026. 19:00:00", 3, "Horvat Ivan     ", "1.11.2026. 23:00:00", 90};
  Import(*a, "A.KEX", DataFile(before));
  Import(*a, "B.KEX", DataFile(after));
  std::string reason;
  std::vector<DosimeterLine> lines;
  ASSERT_TRUE(ListDosimeters(*a, lines, reason)) << reason;
  ASSERT_EQ(lines.size(), 1u);
  // 10 records and the 680 impulses after them, then 3 records and 90: 13770 impulses, about 52.53
  // uSv. The 680 belong to no record, so adding up records alone would lose them at the reset.
  EXPECT_NEAR(lines[0].total.usv, Usv(10680 + 3090), 1e-9);
  SpanQuery q;
  q.from = At("2026-11-01T00:00:00");
  q.to = At("2026-11-01T23:59:59");
  std::vector<SpanLine> doses;
  ASSERT_TRUE(SpanDoses(*a, q, doses, reason)) << reason;
  ASSERT_EQ(doses.size(), 1u);
  EXPECT_NEAR(doses[0].dose.usv, Usv(10680 + 3090), 1e-9);
  EXPECT_EQ(doses[0].periods, 2);
}

TEST_F(ArchiveTest, ASaturatedCounterMakesEverySpanThatTouchesItALowerBound) {
  auto a = Open();
  Fake f;
  f.records = 8;
  f.saturateFrom = 6;  // records 6 to 8 (14:00 on) at the maximum
  Import(*a, "A.KEX", DataFile(f));
  std::string reason;
  std::vector<DosimeterLine> lines;
  ASSERT_TRUE(ListDosimeters(*a, lines, reason)) << reason;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].total.lowerBound);
  EXPECT_NEAR(lines[0].total.usv, Usv(kSaturatedTotal), 1e-6);
  // Only spans that reach the stopped counter become bounds: up to 12:00 the count is 4000 (record
  // 4) and exact, while from there to 14:00 the difference ends on the maximum.
  struct Case {
    const char *from, *to;
    double impulses;
    bool lowerBound;
  } cases[] = {
      {"2026-11-01T00:00:00", "2026-11-01T12:00:00", 4000, false},
      {"2026-11-01T12:00:01", "2026-11-01T14:00:00", kSaturatedTotal - 4000, true},
      // After the counter stopped: no dose counted, and that is only a bound.
      {"2026-11-01T14:00:01", "2026-11-30T23:59:59", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + ".." + c.to);
    SpanQuery q;
    q.from = At(c.from);
    q.to = At(c.to);
    std::vector<SpanLine> doses;
    ASSERT_TRUE(SpanDoses(*a, q, doses, reason)) << reason;
    ASSERT_EQ(doses.size(), 1u);
    EXPECT_NEAR(doses[0].dose.usv, Usv(static_cast<int32_t>(c.impulses)), 1e-6);
    EXPECT_EQ(doses[0].dose.lowerBound, c.lowerBound);
  }
}

TEST_F(ArchiveTest, AYearOfOneWearerByMonths) {
  auto a = Open();
  Import(*a, "A.KEX", DataFile(kFirst));
  Import(*a, "B.KEX", DataFile(kSecond));
  Fake december{"1.12.2026. 08:00:00", 4,
                "\xD1uri\x86 \xA6"
                "eljka    ",
                "2.12.2026. 08:00:00", 0};
  Import(*a, "C.KEX", DataFile(december));
  std::vector<WearerYear> year;
  std::string reason;
  ASSERT_TRUE(YearSummary(*a, 2026, std::string("Đurić Željka"), year, reason)) << reason;
  ASSERT_EQ(year.size(), 1u);
  const WearerYear& w = year[0];
  EXPECT_EQ(w.wearer, "Đurić Željka");
  EXPECT_NEAR(w.months[10].usv, Usv(4700), 1e-9);
  EXPECT_NEAR(w.months[11].usv, Usv(4000), 1e-9);
  EXPECT_NEAR(w.total.usv, Usv(8700), 1e-9);
  EXPECT_EQ(w.dosimeters, std::vector<int>{7});
  // Only read-outs that close a stretch of this wearer are listed: B.KEX and C.KEX, not A.KEX,
  // which closed the first wearer's.
  ASSERT_EQ(w.readOuts.size(), 2u);
  EXPECT_EQ(w.readOuts[0].time, At("2026-11-01T23:45:00"));
  EXPECT_NEAR(w.readOuts[0].dose.usv, Usv(4700), 1e-9);
  ASSERT_EQ(w.lastReadOut.size(), 1u);
  EXPECT_EQ(w.lastReadOut[0].fileName, "C.KEX");
  ASSERT_TRUE(YearSummary(*a, 2026, std::nullopt, year, reason)) << reason;
  ASSERT_EQ(year.size(), 2u);
  EXPECT_NEAR(year[0].total.usv, Usv(10500), 1e-9);
  // A year with no dose succeeds with an empty list, and the two lines of the query before are
  // gone from `year`.
  ASSERT_TRUE(YearSummary(*a, 2025, std::nullopt, year, reason)) << reason;
  EXPECT_TRUE(year.empty());
}

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A million characters are exactly 15625 blocks of 64 bytes, so the padding takes a block of its
  // own.
  EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // 56 bytes leave no room in their block for the padding's 9 (a marker byte and an 8-byte
  // length), so a second block is needed.
  EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

}  // namespace
}  // namespace dz::kex
