// Dates and instants of dozimetar-export: the Gregorian calendar, local
// wall-clock time to instants across a change of summer time, the checks of
// --period's bounds, and the record times and warnings of a read-out.
#include <gtest/gtest.h>

#include "export/cli/period_input.h"
#include "export/readout/local_time.h"
#include "export/readout/read_out.h"
#include "reports/data_file.h"
#include "support/zone_scope.h"

namespace dz::kex {
namespace {

// The zone of Croatia, summer time ending 2026-10-25 03:00 (to 02:00) and
// beginning 2026-03-29 02:00 (to 03:00).  Windows takes the zone from the
// system, never from TZ: there these tests run where the system's zone is
// Croatia's (under Wine, started with TZ=Europe/Zagreb) and skip elsewhere.
constexpr const char* kZagreb = "Europe/Zagreb";
// The scope is declared straight into the test body, so it lasts until the test ends and not just
// until the macro does. GTEST_SKIP returns from the function it stands in, which is why this is a
// macro and not a helper. It expands to two statements, so it can't be the unbraced body of an if.
#define IN_ZONE(scope, name)   \
  test::ZoneScope scope(name); \
  if (!scope.Active()) GTEST_SKIP() << "the system's zone is not " << name

// A text that does not parse is recorded as a failure and the helper still returns, since gtest's
// ASSERT macros can't be used in a function that returns a value.
Instant Utc(const std::string& text) {
  Instant at = 0;
  EXPECT_TRUE(ParseIsoUtc(text, at)) << text;
  return at;
}

// Centuries are the interesting years: 2000 divides by 400 and keeps its leap day, while 1900 and
// 2100 don't and lose it.
TEST(Calendar, GregorianLeapYearsAndRealDates) {
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2096, 2), 29);
  EXPECT_EQ(DaysInMonth(2100, 2), 28);
  // The fields run from year to second. Hour 24 is refused even as the end of a day, and the last
  // second of a leap day is accepted.
  EXPECT_FALSE(IsRealTime({2026, 2, 30, 0, 0, 0}));
  EXPECT_FALSE(IsRealTime({2026, 4, 31, 0, 0, 0}));
  EXPECT_FALSE(IsRealTime({2026, 1, 1, 24, 0, 0}));
  EXPECT_TRUE(IsRealTime({2024, 2, 29, 23, 59, 59}));
  // Days and back, across the years the instrument can hold.
  for (int year : {1900, 1970, 2000, 2100, 2155}) {
    // 1 March is the first day after a possible 29 February, so a wrong leap rule would move the
    // result by a day. The year 1900 also takes the conversion through negative seconds, as it
    // lies before 1970.
    const CivilTime t{year, 3, 1, 12, 34, 56};
    EXPECT_EQ(IsoFields(CivilFromSeconds(SecondsFromCivil(t))), IsoFields(t));
  }
  // A day past the end of the month runs on into the next one: 32 January is 1 February.
  EXPECT_EQ(DaysFromCivil(2026, 1, 32), DaysFromCivil(2026, 2, 1));
  EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
  EXPECT_EQ(IsoUtc(0), "1970-01-01T00:00:00Z");
}

TEST(LocalTime, SummerTimeGapsOverlapsAndOffsets) {
  IN_ZONE(zone, kZagreb);
  struct Case {
    const char* wall;
    LocalFit fit;
    const char* utc;
  } cases[] = {
      {"2026-07-01T12:00:00", LocalFit::Exact, "2026-07-01T10:00:00Z"},
      {"2026-12-25T17:38:11", LocalFit::Exact, "2026-12-25T16:38:11Z"},
      {"2026-10-25T02:30:00", LocalFit::Overlap, "2026-10-25T00:30:00Z"},  // the first 02:30
      {"2026-03-29T02:30:00", LocalFit::Gap, "2026-03-29T01:30:00Z"},      // read as winter time
  };
  // In the overlap, 02:30 is taken at +02:00, giving 00:30Z. In the gap, 02:30 never shows on a
  // clock; taken at +01:00 it gives 01:30Z, which local clocks show as 03:30.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wall);
    CivilTime t;
    ASSERT_TRUE(ParseIsoFields(c.wall, t));
    // The fit starts out as Exact, so the Overlap and Gap rows are the ones that prove the call
    // writes it.
    LocalFit fit = LocalFit::Exact;
    EXPECT_EQ(IsoUtc(LocalToInstant(SecondsFromCivil(t), &fit)), c.utc);
    EXPECT_EQ(fit, c.fit);
  }
  // The last two instants lie an hour apart but share the wall time 02:30, so only the printed
  // offset tells them apart.
  EXPECT_EQ(IsoLocal(Utc("2026-12-25T16:38:11Z")), "2026-12-25T17:38:11+01:00");
  EXPECT_EQ(IsoLocal(Utc("2026-10-25T00:30:00Z")), "2026-10-25T02:30:00+02:00");
  EXPECT_EQ(IsoLocal(Utc("2026-10-25T01:30:00Z")), "2026-10-25T02:30:00+01:00");
}

TEST(PeriodInput, BoundsThatDoNotExistAreRefusedEachWithItsReason) {
  test::ZoneScope zone("UTC");
  // The rows go from dates and times that don't exist, through ends in the wrong order (once by a
  // single second), to texts of the wrong shape. An offset of +15:00 has the right shape and is
  // still refused, with a reason of its own.
  struct Case {
    const char* text;
    const char* error;  // a part of the message
  } cases[] = {
      {"2026-02-30..2026-03-01", "there is no date 2026-02-30"},
      {"2025-02-29..2025-03-01", "there is no date 2025-02-29"},
      {"2100-02-29..2100-03-01", "there is no date 2100-02-29"},
      {"2026-13-01..2026-12-31", "there is no date 2026-13-01"},
      {"2026-03-01..2026-04-31", "there is no date 2026-04-31"},
      {"2026-03-01T24:00..2026-03-02", "there is no time 24:00"},
      {"2026-03-01T10:60..2026-03-02", "there is no time 10:60"},
      {"2026-03-01T10:00:61..2026-03-02", "there is no time 10:00:61"},
      {"2026-03-02..2026-03-01", "FROM 2026-03-02 is after TO 2026-03-01"},
      {"2026-03-01T12:00..2026-03-01T11:59:59", "is after TO"},
      {"2026-03-01", "--period takes FROM..TO"},
      {"2026-03-01..2026-03-02..2026-03-03", "--period takes FROM..TO"},
      {"2026-3-1..2026-03-02", "each end of --period is YYYY-MM-DD"},
      {"2026-03-01T10..2026-03-02", "each end of --period is YYYY-MM-DD"},
      {"2026-03-01 junk..2026-03-02", "each end of --period is YYYY-MM-DD"},
      {"2026-03-01T10:00+15:00..2026-03-02", "there is no UTC offset +15:00"},
      {"..2026-03-02", "each end of --period is YYYY-MM-DD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Instant from = 0, to = 0;
    std::string error;
    EXPECT_FALSE(ParsePeriod(c.text, from, to, error));
    // Only a part of the message is compared, so wording around it may change, but a refusal for a
    // different reason fails the row.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// A bare date means 00:00:00 as FROM and 23:59:59 as TO, so one day given twice covers that whole
// day. An offset in the text wins over the zone: 10:00-02:30 is 12:30Z. In the October row, 22:00Z
// to 22:59:59Z on the next day is 25 hours less a second.
TEST(PeriodInput, DaysTimesAndOffsets) {
  struct Case {
    const char* zone;
    const char* text;
    const char* from;
    const char* to;
  } cases[] = {
      {"UTC", "2024-02-29..2024-02-29", "2024-02-29T00:00:00Z", "2024-02-29T23:59:59Z"},
      {"UTC", "2026-03-01T08:00..2026-03-01T12:30:15", "2026-03-01T08:00:00Z",
       "2026-03-01T12:30:15Z"},
      {"UTC", "2026-03-01T10:00+01:00..2026-03-01T10:00Z", "2026-03-01T09:00:00Z",
       "2026-03-01T10:00:00Z"},
      {"UTC", "2026-03-01T10:00-02:30..2026-03-01T23:00", "2026-03-01T12:30:00Z",
       "2026-03-01T23:00:00Z"},
      // The day summer time ends has 25 hours, and the day it begins 23.
      {kZagreb, "2026-10-25..2026-10-25", "2026-10-24T22:00:00Z", "2026-10-25T22:59:59Z"},
      {kZagreb, "2026-03-29..2026-03-29", "2026-03-28T23:00:00Z", "2026-03-29T21:59:59Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The zone has to be set before ParsePeriod runs, because bounds without an offset are read in
    // local time.
    test::ZoneScope zone(c.zone);
    // A row whose zone can't be had is passed over. GTEST_SKIP here would end the test and take
    // the remaining rows with it.
    if (!zone.Active()) continue;
    Instant from = 0, to = 0;
    std::string error;
    ASSERT_TRUE(ParsePeriod(c.text, from, to, error)) << error;
    EXPECT_EQ(IsoUtc(from), c.from);
    EXPECT_EQ(IsoUtc(to), c.to);
  }
}

// A data file of dosimeter 7: `records` records `step` seconds apart from the
// start, 1000 impulses each (the totals given by `total`, when given).
std::string DataFile(const std::string& start, const std::string& readOut, int records,
                     int step = 3600, int32_t lastTotal = -1) {
  const std::string end = "\r\n";
  std::string t = end + "  Dozimetar broj: 7" + end + "  Korisnik: Horvat Ivan     " + end +
                  "  Startno vrijeme   : " + start + end + "  Vrijeme ocitavanja: " + readOut +
                  end + "  Instrument je podesen na Cs137" + end;
  // A negative lastTotal means none was given, and the total is then 1000 per record, so 3 records
  // give 3000. The header's total and the last record's come out equal either way.
  const int32_t total = lastTotal >= 0 ? lastTotal : 1000 * records;
  char dose[80];
  // Multiplying by 100.0 keeps the division in floating point: 3000 impulses give 11.4 uSv. The
  // divisor is the figure the sensitivity line below also carries, so the two have to change
  // together.
  std::snprintf(dose, sizeof dose, "  ukupna doza: %9.1f uSv    %8d impulsa", total * 100.0 / 26214,
                total);
  t += dose + end + "  " + std::to_string(records) +
       " zapisa u memoriji  Brojac: " + std::to_string(records) + end +
       "  Osjetljivost: 26214   4   1   26214   1" + end;
  // Counting starts at 1, so the first record lies one step after the start and not at the start
  // itself.
  for (int i = 1; i <= records; ++i) {
    EventRecord r;
    const int seconds = i * step;
    const int32_t n = lastTotal >= 0 && i == records ? lastTotal : 1000 * i;
    // Hours take two bytes, high byte first, then one each for minutes and seconds, then three for
    // the running total, high byte first. The division binds tighter than the shift, so the first
    // byte is the hours shifted by 8. Record 2 at the default step is 0, 2, 0, 0, 0, 0x07, 0xD0,
    // 0: two hours and 2000 impulses.
    r.bytes = {uint8_t(seconds / 3600 >> 8),
               uint8_t(seconds / 3600),
               uint8_t(seconds / 60 % 60),
               uint8_t(seconds % 60),
               uint8_t(n >> 16),
               uint8_t(n >> 8),
               uint8_t(n),
               0};
    t += DataRecordLine(i, r) + end;
  }
  return t;
}

// A refused text fails the test with the reader's own message, but the caller goes on with
// whatever the read-out then holds.
ReadOut Read(const std::string& text) {
  ReadOut r;
  Diagnostic error;
  EXPECT_TRUE(ReadReadOut("A.KEX", text, r, error)) << error.text;
  return r;
}

// Each warning becomes one line led by its line number, so an expected text beginning "0: " covers
// the number too. No warnings give an empty string.
std::string Warnings(const ReadOut& r) {
  std::string all;
  for (const Diagnostic& d : r.warnings) all += std::to_string(d.line) + ": " + d.text + "\n";
  return all;
}

TEST(ReadOutTimes, RecordsAreTheStartInstantPlusTheirSecondsAcrossTheEndOfSummerTime) {
  IN_ZONE(zone, kZagreb);
  // The start is 23:30Z on the 24th, so the records fall at 00:30Z, 01:30Z and 02:30Z. Adding
  // hours to the wall time instead would give 03:30 for the second record.
  const ReadOut r = Read(DataFile("25.10.2026. 01:30:00", "25.10.2026. 10:00:00", 3));
  ASSERT_EQ(r.records.size(), 3u);
  EXPECT_EQ(IsoInstant(r.records[0].instant), "2026-10-25T02:30:00+02:00");
  EXPECT_EQ(IsoInstant(r.records[1].instant), "2026-10-25T02:30:00+01:00");
  EXPECT_EQ(IsoInstant(r.records[2].instant), "2026-10-25T03:30:00+01:00");
  EXPECT_EQ(IsoLocal(r.readOutInstant), "2026-10-25T10:00:00+01:00");
  EXPECT_EQ(Warnings(r), "") << Warnings(r);

  // A start in the repeated hour is kept and said to be ambiguous.
  const ReadOut twice = Read(DataFile("25.10.2026. 02:15:00", "25.10.2026. 10:00:00", 3));
  EXPECT_NE(Warnings(twice).find("0: the start time 2026-10-25T02:15:00 falls in the hour the "
                                 "clocks were put back: it is ambiguous, taken as "
                                 "2026-10-25T02:15:00+02:00"),
            std::string::npos)
      << Warnings(twice);
  // A start in the skipped hour is read as winter time: 02:15+01:00 is 01:15Z, which is
  // 03:15+02:00 on the clock.
  const ReadOut skipped = Read(DataFile("29.3.2026. 02:15:00", "29.3.2026. 10:00:00", 3));
  EXPECT_NE(Warnings(skipped).find("falls in the hour the clocks were put forward: it is "
                                   "ambiguous, taken as 2026-03-29T03:15:00+02:00"),
            std::string::npos)
      << Warnings(skipped);
}

TEST(ReadOutChecks, ImplausibleTimesAndASaturatedCounterAreWarnedOfAndTheFileKept) {
  test::ZoneScope zone("UTC");
  struct Case {
    const char *start, *readOut;
    int32_t lastTotal;
    const char* warning;  // empty: none of these
  } cases[] = {
      {"1.11.2026. 08:00:00", "30.11.2026. 10:00:00", -1, ""},
      {"1.11.2026. 08:00:00", "1.11.2026. 10:30:00", -1,
       "record 3 at 2026-11-01T11:00:00+00:00 is later than the read-out time "
       "2026-11-01T10:30:00+00:00"},
      {"2.11.2026. 08:00:00", "1.11.2026. 10:30:00", -1,
       "0: the start time 2026-11-02T08:00:00+00:00 is after the read-out time "
       "2026-11-01T10:30:00+00:00"},
      {"1.1.1900. 00:00:00", "30.11.2026. 10:00:00", -1,
       "0: the start time is in the year 1900: the instrument's clock was not set"},
      {"1.1.2150. 00:00:00", "30.11.2150. 10:00:00", -1,
       "the start time is in the year 2150: the instrument's clock was not set"},
      {"1.11.2026. 08:00:00", "30.11.1989. 10:00:00", -1,
       "0: the read-out time is in the year 1989: the PC's clock was not set"},
      {"1.11.2026. 08:00:00", "30.11.2026. 10:00:00", kSaturatedTotal,
       "counter saturated at record 5: the dose from here on is at least 64000.9728 uSv"},
  };
  // Each file has five records an hour apart. With a start at 08:00 and a read-out at 10:30,
  // record 3 at 11:00 is the first one too late, and it is the one the warning names.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + std::string(" / ") + c.readOut);
    const ReadOut r = Read(DataFile(c.start, c.readOut, 5, 3600, c.lastTotal));
    // A warning must not cost any records, so the count is checked on every row.
    EXPECT_EQ(r.records.size(), 5u);
    const std::string all = Warnings(r);
    // An empty expectation is the strict case: it allows no warning of any kind, while the other
    // rows may carry more than the one searched for.
    if (*c.warning) {
      EXPECT_NE(all.find(c.warning), std::string::npos) << all;
    } else {
      EXPECT_EQ(all, "");
    }
    EXPECT_EQ(r.saturatedRecord.has_value(), c.lastTotal == kSaturatedTotal);
  }
}

}  // namespace
}  // namespace dz::kex
