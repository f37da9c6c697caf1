/*
 * Works out what a yearly dose report says about a wearer: how many read-outs count, which levels
 * were reached, and the words and dates to print. FlagsOf compares doses with the levels through
 * AtOrAbove, and FlagWords turns its result into text. The date functions share ParseReportTime
 * for ISO text and DayNumber for calendar arithmetic.
 */
#include "export/register/year_figures.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "export/readout/local_time.h"

namespace dz::kex {

size_t ReadOutsInYear(const ReportWearer& w) {
  // A stretch a span correction cut is one read-out, however many of its
  // shares are this wearer's.
  std::set<std::pair<int, int64_t>> seen;
  // Read-outs with id 0 cannot be matched up and count one by one. Two shares of dosimeter 3 with
  // id 17 and two entries with id 0 make 3.
  size_t n = 0;
  for (const ReportReadOut& r : w.readOuts)
    if (!r.afterYear && (r.readOutId == 0 || seen.insert({r.dosimeter, r.readOutId}).second)) ++n;
  return n;
}

bool AtOrAbove(double usv, double msv) {
  // Both doses are rounded to whole ten-thousandths of a µSv, so that floating-point dust cannot
  // decide at the level itself. For a level of 20 mSv both 20000 µSv and 19999.99996 µSv round to
  // 200000000 and count as reached.
  return std::llround(usv * 1e4) >= std::llround(msv * 1e7);
}

WearerFlags FlagsOf(const ReportWearer& w, const Levels& levels) {
  WearerFlags f;
  f.overLimit = AtOrAbove(w.year.usv, levels.limitMsv);
  f.investigate = AtOrAbove(w.year.usv, levels.investigateYearMsv);
  f.lowerBound = w.year.lowerBound;
  double highest = 0;
  for (int m = 0; m < 12; ++m) {
    const Dose& d = w.months[m];
    if (AtOrAbove(d.usv, levels.investigateMonthMsv)) f.investigate = true;
    f.lowerBound = f.lowerBound || d.lowerBound;
    // Strictly greater: of equal months the first is kept, and a year without any dose leaves
    // highestMonth at its default.
    if (d.usv > highest) {
      highest = d.usv;
      f.highestMonth = m;
    }
  }
  for (const ReportReadOut& r : w.readOuts)
    f.lowerBound = f.lowerBound || r.sincePrevious.lowerBound;
  return f;
}

std::string WearerName(const std::string& wearer) {
  return wearer.empty() ? register_texts::kUnnamed : wearer;
}

std::string FlagWords(const WearerFlags& f) {
  std::string out;
  auto add = [&](const char* word) {
    if (!out.empty()) out += "; ";
    out += word;
  };
  if (f.overLimit) add(register_texts::kLimitReached);
  if (f.investigate) add(register_texts::kInvestigation);
  if (f.lowerBound) add(register_texts::kSaturated);
  return out;
}

const char* MonthShort(int month0) {
  return month0 >= 0 && month0 < 12 ? register_texts::kMonthsShort[month0] : "?";
}

std::optional<ReportTime> ParseReportTime(const std::string& iso) {
  ReportTime t;
  if (iso.size() < 16 || std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d", &t.year, &t.month, &t.day,
                                     &t.hour, &t.minute) != 5)
    return std::nullopt;
  // Seconds are optional and keep their default when absent; whatever follows them is ignored.
  // Hour, minute and second are not range-checked here, but ParseReportNow does so for its own
  // input.
  if (iso.size() >= 19 && iso[16] == ':') std::sscanf(iso.c_str() + 17, "%2d", &t.second);
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31) return std::nullopt;
  return t;
}

std::string DateText(const std::string& iso) {
  const auto t = ParseReportTime(iso);
  // Text that does not parse is shown as it came rather than dropped.
  if (!t) return iso;
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", t->day, t->month, t->year);
  return text;
}

std::string DateText(Instant at) {
  int offset = 0;
  const CivilTime t = InstantToLocal(at, offset);
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", t.day, t.month, t.year);
  return text;
}

std::string DateTimeText(Instant at) {
  int offset = 0;
  const CivilTime t = InstantToLocal(at, offset);
  char text[16];
  std::snprintf(text, sizeof text, " %02d:%02d", t.hour, t.minute);
  return DateText(at) + text;
}

std::string DateTimeText(const std::string& iso) {
  const auto t = ParseReportTime(iso);
  if (!t) return iso;
  char text[16];
  std::snprintf(text, sizeof text, " %02d:%02d", t->hour, t->minute);
  return DateText(iso) + text;
}

long DayNumber(int year, int month, int day) {
  // Days from the civil date, counting years from March so that the leap
  // day is the last of its year.
  const int y = year - (month <= 2 ? 1 : 0);
  // Division truncates toward zero, so negative years are shifted first to round down to their
  // 400-year era.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  // Days before the month, counted from March: April gives (153 + 2) / 5 = 31, May (306 + 2) / 5 =
  // 61.
  const long doy = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days, and the last term makes 1970-01-01 day 0: era 4 and day 135080 within
  // it give 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

std::optional<std::string> ParseReportNow(const std::string& text) {
  static constexpr const char* kShape = "dddd-dd-ddTdd:dd:dd";
  if (text.size() != 10 && text.size() != 16 && text.size() != 19) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // Each position is checked because sscanf alone would let through signs, blanks and short
    // numbers.
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  // Adds just the missing end: a bare date gets "T00:00:00", 16 characters get ":00" (from offset
  // 6), and 19 get nothing.
  const std::string full = text + std::string("T00:00:00").substr(text.size() - 10);
  const auto t = ParseReportTime(full);
  // The month's length is the distance between two firsts, with December running into January of
  // the next year. February 2024 has 29 days, so the 30th is refused.
  if (!t || t->hour > 23 || t->minute > 59 || t->second > 59 ||
      t->day > DayNumber(t->year + (t->month == 12 ? 1 : 0), t->month % 12 + 1, 1) -
                   DayNumber(t->year, t->month, 1))
    return std::nullopt;
  return full;
}

int DaysInYear(int year) {
  return static_cast<int>(DayNumber(year + 1, 1, 1) - DayNumber(year, 1, 1));
}

}  // namespace dz::kex
