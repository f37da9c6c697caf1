#include "reports/dose_report.h"

#include "data/dose.h"
#include "input/key_reader.h"
#include "platform/format.h"
#include "reports/file_naming.h"
#include "reports/summary.h"

namespace dz {
namespace {

constexpr int kPauseEvery = 16;

// Gregorian leap years.  For the years a start time can hold (1900 to 2155)
// this is "year - 1900 divisible by 4" except 1900 and 2100, which are no leap years.
bool IsLeapYear(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int64_t MonthLength(int month, int64_t year) {
  constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kLengths[month - 1];
}

}  // namespace

// Computed in 64 bits: the instrument's hour field runs to 65535, so the hour
// sum can pass 32767, and start bytes that are out of range still only carry.
EventTime ComputeEventTime(const StartTime& start, const EventRecord& record) {
  EventTime t;
  int64_t second = int64_t{record.Seconds()} + start[5];
  int64_t carry = second / 60;
  t.second = static_cast<int>(second % 60);
  const int64_t minute = int64_t{record.Minutes()} + start[4] + carry;
  carry = minute / 60;
  t.minute = static_cast<int>(minute % 60);
  const int64_t hours = int64_t{record.HoursUnsigned()} + start[3] + carry;
  t.hour = static_cast<int>(hours % 24);
  int64_t day = start[2] + hours / 24;

  int month = start[1];
  if (month < 1 || month > 12) {
    t.valid = false;  // no calendar to count in; the date stays unknown
    return t;
  }
  int64_t year = 1900 + int64_t{start[0]};
  for (int64_t length = MonthLength(month, year); day > length; length = MonthLength(month, year)) {
    day -= length;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  t.day = static_cast<int>(day);
  t.month = month;
  t.year2 = static_cast<int>(year % 100);
  return t;
}

std::string ReportLine(const Program& p, const EventRecord& record) {
  const EventTime t = ComputeEventTime(p.data.Start, record);
  std::string line;
  if (t.valid) {
    line = FormatShortDate(t.day, t.month, t.year2) + "  ";
  } else {
    line = "??.??.??.  ";
  }
  line += FormatTime(t.hour, t.minute, t.second);
  const int32_t total = record.Total();
  line += FormatInt(record.Kind(), 4) + " sec " + FormatInt(total, 9) + " impulsa";
  if (UsesOldUnit(p.link.FirmwareVersion)) {
    line += FormatReal(ImpulsesToMr(p, total), 11, 2) + " uGy/10";
  } else {
    line += FormatReal(ImpulsesToUsv(p, total), 11, 1) + " uSv";
  }
  return line;
}

void PrintReport(Program& p) {
  Console& con = p.console();
  p.reports.FileName = MakeFileName(p, ".TXT");
  con.SetTextAttribute(7);
  con.WriteLine();
  con.WriteLine("  Ispis podataka na:");
  con.WriteLine("  1: ekran   2: LPT1   3: LPT2   4: \"IZLAZ.TXT\"   5: " + p.reports.FileName);
  ReadKeyUpper(p);
  EchoKey(p);
  switch (p.shell.LastKey) {
    case '1':
      p.reports.FileName = "CON";
      break;
    case '2':
      p.reports.FileName = "LPT1";
      break;
    case '3':
      p.reports.FileName = "LPT2";
      break;
    case '4':
      p.reports.FileName = "IZLAZ.TXT";
      break;
    default:
      break;  // 5 and every other key: the dated file
  }

  TextChannel& out = p.ReportFile;
  if (!out.Open(p.reports.FileName)) return;
  out.WriteLine();
  out.WriteLine("  Dozimetrijski izvjestaj za: ");
  p.reports.HeaderMode = 1;
  WriteSummary(p);  // also refreshes StartTime, which the dates count from
  out.WriteLine();
  const bool onScreen = p.reports.FileName == "CON";
  const int count = p.data.EventCount < kMaxEventRecords ? p.data.EventCount : kMaxEventRecords;
  for (int i = 1; i <= count && !out.Failed(); ++i) {
    if (onScreen && i % kPauseEvery == 0) ReadKeyUpper(p);  // any key goes on
    con.Write("  ");
    out.WriteLine(ReportLine(p, p.data.Log.At(i)));
  }
  out.Close();
}

}  // namespace dz
