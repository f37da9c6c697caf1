// A wearer's year as the yearly report and --year-summary show it: the dose
// of each month and of the year, each read-out with the dose since the one
// before, the dosimeters worn; the levels a dose is held against and the
// flags they give.  Plain data: the archive's queries fill it (year_query.h),
// the page and the summary only read it.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/readout/instant.h"
#include "export/register/dose_value.h"
#include "export/register/register_texts.h"

namespace dz::kex {

// What an estimated figure ("procjena") is, under the report's chart and
// table and the year summary.
inline constexpr const char* kEstimateNote = register_texts::kEstimateNote;

struct ReportReadOut {
  Instant time = 0;  // the read-out
  int dosimeter = 0;
  Dose sincePrevious;      // since the wearer's read-out before (in this year)
  Dose yearTotal;          // the wearer's year so far, this read-out included
  int64_t correction = 0;  // the correction that gave this stretch, 0 for none
  // The next year's read-out that closed a stretch begun in this year;
  // `sincePrevious` is this year's share of it.
  bool afterYear = false;
  // A readjust changed factor C since the period's read-out before: that
  // read-out's factor and this one's (0 and 0 when it did not).
  int factorBefore = 0, factorC = 0;
  int64_t readOutId = 0;  // the read-out in the archive (0: not known)
};

struct ReportWearer {
  std::string wearer;       // as the read-outs name it; empty when no name was set
  std::string person, oib;  // the person's identifier and OIB; empty for a wearer alone
  std::vector<int> dosimeters;
  std::array<Dose, 12> months{};
  Dose year;
  std::vector<ReportReadOut> readOuts;  // in time order
};

// The read-outs of the year itself, without the next year's that closed a
// stretch of it.
size_t ReadOutsInYear(const ReportWearer& w);

// A dosimeter and its latest read-out, for the list of dosimeters not read
// out for a while.
struct DosimeterSeen {
  int number = 0;
  std::string wearer;  // named in that read-out
  Instant lastReadOut = 0;
};

// A person of the register and the wearer names that stand for them.
struct ReportPerson {
  std::string id, name, oib;
  std::vector<std::string> names;  // with their spans, as text
};

// A correction a stretch of the year owes its holder to.
struct ReportCorrection {
  int64_t number = 0;
  Instant madeAt = 0;
  std::string madeBy;  // the login name or database role
  std::string reason;
};

// Who wore a dosimeter when: a run of stretches of one holder.
struct ReportAssignment {
  int dosimeter = 0;
  std::string wearer;  // the name the stretches carry; empty for none
  std::string person;  // the person's full name and identifier, or empty
  Instant first = 0, last = 0;
  int readOuts = 0;
  std::vector<int64_t> corrections;
};

struct YearFigures {
  int year = 0;
  std::vector<ReportWearer> wearers;  // by name; the unnamed last
  std::vector<DosimeterSeen> dosimeters;
  bool persons = false;  // the register has persons: the lists show their identifiers
  std::vector<ReportPerson> personList;
  std::vector<ReportCorrection> corrections;  // those the year's stretches name
  std::vector<ReportAssignment> history;      // of the year, by dosimeter and time
  std::vector<std::vector<std::string>> likelySplits;
};

// The levels: the annual limit and the investigation levels of a year and of
// one month, in mSv, and the days after which a dosimeter counts as unread.
struct Levels {
  double limitMsv = 20;
  double investigateYearMsv = 6;
  double investigateMonthMsv = 0.5;
  int unreadDays = 31;
};

struct WearerFlags {
  bool overLimit = false;    // the year at or above the limit
  bool investigate = false;  // the year or a month at or above its level
  bool lowerBound = false;   // some dose is only a lower bound
  int highestMonth = -1;     // 0-11; -1 when no month has a dose
};

WearerFlags FlagsOf(const ReportWearer& w, const Levels& levels);
// True when `usv` is at or above `msv`, compared in the archive's 0.0001 uSv steps.
bool AtOrAbove(double usv, double msv);

// The name a wearer is shown by: the name, or "bez imena" when there is none.
std::string WearerName(const std::string& wearer);
// The flags in words, "; " between them; empty when there are none.
std::string FlagWords(const WearerFlags& f);

// The Croatian short month names, "sij" to "pro".
const char* MonthShort(int month0);

// A time from the archive ("YYYY-MM-DDThh:mm[:ss]" with or without an
// offset) taken apart; nullopt when it is none.
struct ReportTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
std::optional<ReportTime> ParseReportTime(const std::string& iso);
// "dd.mm.yyyy" and "dd.mm.yyyy hh:mm" of such a time; the text itself when it is none.
std::string DateText(const std::string& iso);
// "dd.mm.yyyy" and "dd.mm.yyyy hh:mm" of an instant, in the local zone.
std::string DateText(Instant at);
std::string DateTimeText(Instant at);
std::string DateTimeText(const std::string& iso);
// Days from 1970-01-01 to a date (proleptic Gregorian).
long DayNumber(int year, int month, int day);
// The time of --now, "YYYY-MM-DD" or "YYYY-MM-DDThh:mm[:ss]", as
// "YYYY-MM-DDThh:mm:ss"; nullopt when it is no real date and time.
std::optional<std::string> ParseReportNow(const std::string& text);
// Days in a year.
int DaysInYear(int year);

}  // namespace dz::kex
