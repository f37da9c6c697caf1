// The dose register's queries, the same over every archive backend: the
// dosimeters, the wearers, the dose of a time span by dosimeter or wearer, and
// one wearer's year by months.  Each stretch of dose between two points of a
// measuring period (records and the read-outs' own points) belongs to the
// wearer named by the read-out that closes it, unless a correction gives it
// to another; a wearer name a person owns at that time adds up to that
// person (identities.h).  Lists of names are in the Croatian order.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "export/register/archive_backend.h"
#include "export/register/dose_value.h"
#include "export/register/identities.h"

namespace dz::kex {

struct DosimeterLine {
  int number = 0;
  std::string wearer;  // of its latest read-out
  std::optional<Instant> firstRecord, lastRecord;
  int readOuts = 0;
  Dose total;  // the total at the last read-out of each measuring period, added up
};

// A person, or a wearer name no person owns.
struct WearerLine {
  std::string wearer;  // the person's full name, or the wearer name
  std::string person;  // the person's identifier; empty for a wearer
  std::string oib;
  std::vector<int> dosimeters;  // ascending
  Instant first = 0;            // where the first stretch they wore begins
  Instant last = 0;             // their last read-out
  int readOuts = 0;
  Dose total;
};

enum class GroupBy { Dosimeter, Wearer, Person };

struct SpanQuery {
  Instant from = 0, to = 0;  // both included
  GroupBy by = GroupBy::Dosimeter;
  std::optional<int> dosimeter;
  std::optional<std::string> wearer;
};

struct SpanLine {
  int dosimeter = 0;  // with GroupBy::Dosimeter
  // With GroupBy::Wearer the wearer (a person's full name where a correction
  // gave the dose to the person); with GroupBy::Person the person's full
  // name or the wearer; with GroupBy::Dosimeter, of its latest read-out.
  std::string wearer;
  std::string person, oib;  // with GroupBy::Person
  Dose dose;
  int periods = 0;  // measuring periods with a point in the span
  // The same impulses as the instruments count them, all at the factor C of
  // each period's latest read-out: it differs from `dose` where a readjust
  // changed the factor within a period.
  double instrumentUsv = 0;
};

bool ListDosimeters(ArchiveBackend& archive, std::vector<DosimeterLine>& lines,
                    std::string& reason);
bool ListWearers(ArchiveBackend& archive, std::vector<WearerLine>& lines, std::string& reason);
// The dose of [from, to]: in each measuring period the total at its last
// point at or before `to` less that at its last point before `from`, split
// among the stretches' wearers.  One line per dosimeter (or wearer) the
// filter picks, in order, also when its dose there is 0.
bool SpanDoses(ArchiveBackend& archive, const SpanQuery& query, std::vector<SpanLine>& lines,
               std::string& reason);

// One wearer's calendar year (local months), as plain data for reports.
struct YearReadOut {
  int dosimeter = 0;
  Instant time = 0;  // the PC clock at the read-out (a span's end for a corrected span)
  std::string fileName;
  Dose dose;               // the stretch this read-out closed, within the year
  int64_t correction = 0;  // the correction that gave it, 0 for none
  // A read-out of the next year whose stretch began in this one: `dose` is
  // this year's share of it, so that the read-outs add up to the year.
  bool afterYear = false;
  int factorC = 0;       // of the read-out: its stretch is valued at it
  int factorBefore = 0;  // of the period's read-out before, where it differs; 0 otherwise
  // The read-out in the archive: the shares of one stretch that a span cut
  // are one read-out's.
  int64_t readOutId = 0;
};
// A person's year, or a wearer's whose name no person owns.
struct WearerYear {
  std::string wearer;  // the person's full name, or the wearer name
  std::string person, oib;
  int year = 0;
  std::array<Dose, 12> months{};  // January to December
  Dose total;
  std::vector<int> dosimeters;           // worn in the year, ascending
  std::vector<YearReadOut> readOuts;     // the wearer's read-outs in the year, by time
  std::vector<YearReadOut> lastReadOut;  // the last read-out of each of those dosimeters
};
// Every wearer with dose or a read-out in `year` (or only `wearer`), in the
// Croatian order of their names.
bool YearSummary(ArchiveBackend& archive, int year, const std::optional<std::string>& wearer,
                 std::vector<WearerYear>& wearers, std::string& reason);

// Who wore each dosimeter when: one line for each run of stretches of one
// holder, in time order, with the read-outs that closed them.
struct AssignmentLine {
  int dosimeter = 0;
  std::string wearer;  // the wearer name the stretches carry (after corrections)
  std::string person;  // the person who owns it, or empty
  Instant first = 0, last = 0;
  std::vector<Instant> readOuts;
  std::vector<int64_t> corrections;  // that gave these stretches
};
bool Assignments(ArchiveBackend& archive, const std::optional<int>& dosimeter,
                 std::vector<AssignmentLine>& lines, std::string& reason);

// The register's persons, names and corrections, applied.
bool LoadAttribution(ArchiveBackend& archive, std::optional<Attribution>& out, std::string& reason);

}  // namespace dz::kex
