#include "reports/summary.h"

#include <algorithm>
#include <string_view>

#include "data/firmware.h"
#include "data/kex_file.h"
#include "link/agreed_read.h"
#include "link/summary_read.h"
#include "reports/dose_units.h"
#include "reports/memory_fill.h"
#include "reports/report_texts.h"
#include "text/cp852.h"
#include "text/format.h"

namespace dz {

void RenderSummary(Program& p, const SummaryValues& values) {
  Console& con = p.console();
  TextChannel& out = p.ReportFile;
  const EeImage& ee = p.data.Image;
  const uint8_t fw = p.link.FirmwareVersion;
  const ReportHeader mode = p.reports.HeaderMode;

  p.reports.LastValues = values;
  p.data.Start = StartTimeOf(ee);
  const StartTime& st = p.data.Start;
  const uint8_t h = values.pointerHigh;
  const std::string deviceCounter = h != 0 ? FormatInt(RecordCountFromPointer(h, values.pointerLow))
                                           : report_texts::kWrongCounter;

  con.SetTextAttribute(kTextNormal);
  con.Write(" ");
  out.WriteLine();
  // The number is unsigned: instruments from 32768 on are no negative numbers.
  out.Write(std::string(kex::kNumberPrefix) + FormatInt(DosimeterNumber(ee)));
  if (mode == ReportHeader::Screen) con.Write(report_texts::kFirmwareCode + FormatInt(fw));
  out.WriteLine();
  if (mode == ReportHeader::Screen) {
    const FirmwareProfile profile = ProfileOf(fw);
    if (profile.firmwareOutdated) con.WriteLine(report_texts::kFirmwareOutdated);
    if (profile.softwareOutdated) {
      con.WriteLine(report_texts::kSoftwareOutdated + p.svc.settings.makerWebAddress);
    }
  }
  out.Write(kex::kUserPrefix);
  // The data file and the hex dump keep the name's bytes as stored; a report
  // to a printer or a file gets no control byte.
  WriteInstrumentText(
      out, std::string_view(reinterpret_cast<const char*>(&ee[ee::kUserName]), ee::kUserNameLength),
      mode == ReportHeader::DataFile);
  out.WriteLine();
  out.WriteLine(std::string(kex::kStartPrefix) + FormatDate(st[2], st[1], st[0] + 1900) + " " +
                FormatTime(st[3], st[4], st[5]));
  const DateTime& now = p.ClockNow;
  out.WriteLine(std::string(kex::kReadOutPrefix) + FormatDate(now.day, now.month, now.year) + " " +
                FormatTime(now.hour, now.minute, now.second));
  out.WriteLine(std::string(kex::kSourcePrefix) + SourceLabel(p));

  const int32_t total = values.totalDose;
  if (ProfileOf(fw).oldUnit) {
    out.WriteLine(std::string(kex::kDosePrefix) + FormatReal(ImpulsesToMr(p, total), 9, 2) +
                  (mode == ReportHeader::DataFile ? report_texts::kMrInFile
                                                  : report_texts::kMicroGrayTenths) +
                  FormatInt(total, 8) + report_texts::kImpulses);
  } else {
    out.WriteLine(std::string(kex::kDosePrefix) + FormatReal(ImpulsesToUsv(p, total), 9, 1) +
                  report_texts::kMicroSievert + FormatInt(total, 8) + report_texts::kImpulses);
  }
  if (KeepsEventRecords(ee)) {
    out.WriteLine("  " + FormatInt(StoredRecordCount(ee)) + std::string(kex::kCountMiddle) +
                  deviceCounter);
    // The screen says when the memory is full or nearly so: the instrument
    // then stops writing records and the dose after the last one has no time.
    if (mode == ReportHeader::Screen) {
      // A pointer outside the event memory counts more records than it holds
      // and says nothing about how full it is.
      const auto held = [](int count) { return count <= kMaxEventRecords ? count : 0; };
      const int live = h != 0 ? held(RecordCountFromPointer(h, values.pointerLow)) : 0;
      const std::string fill = MemoryFillLine(std::max(live, held(StoredRecordCount(ee))));
      if (!fill.empty()) con.WriteLine(fill);
    }
  } else {
    out.WriteLine(kex::kStandalone);
  }
  if (values.aborted) {
    // A key ended a wait: from there on the values are the skipped reads' 0.
    con.WriteErrorLine(report_texts::kTransferAborted);
    out.Abandon(report_texts::kNotRead);
  } else if (SummaryUnsettled(p, values)) {
    con.WriteErrorLine(std::string("  ") + report_texts::kUnsettled);
    out.Abandon(report_texts::kUnsettled);
  }
}

static_assert(kAgreeingReadsAtMost == 5, "report_texts::kUnsettled names the reads");

bool SummaryUnsettled(const Program& p, const SummaryValues& values) {
  return values.unsettled || !p.link.VersionSettled;
}

void WriteSummary(Program& p) {
  const SummaryValues values = SummaryValuesOfConnection(p);
  RenderSummary(p, values);
}

void ShowInfo(Program& p) {
  p.ReportFile.Open("CON");
  // The mode stays in Program after the call, so it has to be set before each WriteSummary.
  p.reports.HeaderMode = ReportHeader::Screen;
  WriteSummary(p);
  p.ReportFile.Close();
}

}  // namespace dz
