#include "reports/dose_report.h"

#include "data/firmware.h"
#include "input/key_reader.h"
#include "reports/dose_units.h"
#include "reports/file_naming.h"
#include "reports/older_file_backup.h"
#include "reports/report_texts.h"
#include "reports/summary.h"
#include "text/format.h"

namespace dz {
namespace {

constexpr int kPauseEvery = 16;

// Heading, summary and record lines to the destination in FileName (a dated
// file keeps an older one that is not this dosimeter's of this period); true
// when the channel took all of it.  A page key of the screen report goes to
// `lastKey`.
bool WriteReport(Program& p, bool dated, Key& lastKey) {
  Console& con = p.console();
  TextChannel& out = p.ReportFile;
  if (!out.Open(p.reports.FileName)) return false;
  if (dated) KeepOlderDatedFile(p, p.reports.FileName);
  out.WriteLine();
  out.WriteLine(report_texts::kReportTitle);
  p.reports.HeaderMode = ReportHeader::DoseReport;
  WriteSummary(p);  // also refreshes StartTime, which the dates count from
  out.WriteLine();
  const bool onScreen = p.reports.FileName == "CON";
  const int count = p.data.EventCount < kMaxEventRecords ? p.data.EventCount : kMaxEventRecords;
  for (int i = 1; i <= count && !out.Failed(); ++i) {
    if (onScreen && i % kPauseEvery == 0) lastKey = ReadKey(p);  // any key goes on
    con.Write("  ");
    out.WriteLine(ReportLine(p, p.data.Log.At(i)));
  }
  return out.Close();
}

}  // namespace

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
  line += FormatInt(record.Kind(), 4) + report_texts::kSeconds + FormatInt(total, 9) +
          report_texts::kImpulses;
  if (ProfileOf(p.link.FirmwareVersion).oldUnit) {
    line += FormatReal(ImpulsesToMr(p, total), 11, 2) + report_texts::kLineMicroGrayTenths;
  } else {
    line += FormatReal(ImpulsesToUsv(p, total), 11, 1) + report_texts::kLineMicroSievert;
  }
  return line;
}

Key PrintReport(Program& p) {
  Console& con = p.console();
  p.reports.FileName = MakeFileName(p, ".TXT");
  con.SetTextAttribute(kTextNormal);
  con.WriteLine();
  con.WriteLine(report_texts::kOutputQuestion);
  con.WriteLine(report_texts::kOutputChoices + p.reports.FileName);
  Key key = ReadKey(p);
  EchoKey(p, key);
  // An arrow or function key chooses nothing: no report is made.
  if (key.extended) return key;
  bool dated = false;
  switch (key.code) {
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
      // 5 and every other key: the dated file, which may be another
      // dosimeter's of the same day
      dated = true;
      break;
  }

  WriteReport(p, dated, key);
  return key;
}

bool SaveDatedReport(Program& p) {
  p.reports.FileName = MakeFileName(p, ".TXT");
  Key none;
  return WriteReport(p, true, none);
}

}  // namespace dz
