#include "station/read_out.h"

#include <optional>

#include "data/dose.h"
#include "data/firmware.h"
#include "reports/data_file.h"
#include "reports/dose_report.h"
#include "reports/dose_units.h"
#include "reports/memory_fill.h"
#include "reports/report_texts.h"
#include "reports/summary.h"
#include "service/link_lines.h"
#include "service/service_texts.h"
#include "station/station_texts.h"
#include "text/cp852.h"
#include "text/format.h"

namespace dz {
namespace {

std::string DoseText(const Program& p, int32_t impulses) {
  if (ProfileOf(p.link.FirmwareVersion).oldUnit) {
    return FormatReal(ImpulsesToMr(p, impulses), 0, 2) + service_texts::kMr;
  }
  return FormatReal(ImpulsesToUsv(p, impulses), 0, 1) + service_texts::kUsv;
}

std::string UserText(const EeImage& image) {
  std::string user = Cp852ToScreen(
      std::string_view(reinterpret_cast<const char*>(&image[ee::kUserName]), ee::kUserNameLength));
  const size_t end = user.find_last_not_of(' ');
  // A name of nothing but blanks finds no last character and becomes empty.
  user.resize(end == std::string::npos ? 0 : end + 1);
  return user;
}

// Why a step failed, in the words of the link's lines: a wait ended by the
// instrument's silence or by ESC, or a sum that does not agree.
std::string Fault(const UnattendedLine& line, LinkOutcome outcome) {
  if (line.EscPressed()) return station_texts::kEscPressed;
  if (outcome == LinkOutcome::WrongSum) return service_texts::kWrongChecksum;
  if (line.Stopped()) return station_texts::kNoAnswerAborted;
  return report_texts::kTransferAborted;
}

// Why a step of the read-out ended it; none when the step went through.
struct StepFault {
  ReadOutOutcome outcome;
  std::string why;
};

// The instrument's configuration, firmware version and summary.
std::optional<StepFault> IdentifyInstrument(Program& p, UnattendedLine& line, ReadOutResult& r) {
  line.Arm(kTransferSilenceMs);
  p.console().SetTextAttribute(kTextNormal);
  const BlockRead image = driver::ReadEeImage(p);
  WriteBlockRead(p, image);
  if (image.outcome != LinkOutcome::Ok) {
    return StepFault{ReadOutOutcome::TransferFailed,
                     station_texts::kConfigurationStep + Fault(line, image.outcome)};
  }
  r.identified = true;
  r.dosimeter = DosimeterNumber(p.data.Image);
  r.user = UserText(p.data.Image);
  line.Arm(kTransferSilenceMs);
  ReadAgreedVersion(p);
  if (line.Stopped())
    return StepFault{ReadOutOutcome::TransferFailed, Fault(line, LinkOutcome::Aborted)};
  // The menus set RAM 0x9F after connecting to some firmware; a read-out
  // leaves the instrument as it found it, so it writes nothing.
  line.Arm(kTransferSilenceMs);
  ShowInfo(p);
  if (p.reports.LastValues.aborted) {
    return StepFault{ReadOutOutcome::TransferFailed, Fault(line, LinkOutcome::Aborted)};
  }
  // The files and the line below show this one reading (the connection
  // keeps it); values that never agreed go into no file.
  if (SummaryUnsettled(p, p.reports.LastValues)) {
    return StepFault{ReadOutOutcome::TransferFailed,
                     station_texts::kSummaryStep + std::string(report_texts::kUnsettled)};
  }
  return std::nullopt;
}

// The event log, whole.
std::optional<StepFault> DownloadRecords(Program& p, UnattendedLine& line, ReadOutResult& r) {
  line.Arm(kTransferSilenceMs);
  const EventDownload log = driver::LoadEvents(p);
  WriteDownloadEnd(p, log);
  if (log.outcome != LinkOutcome::Ok) {
    return StepFault{ReadOutOutcome::TransferFailed,
                     station_texts::kRecordsStep + Fault(line, log.outcome)};
  }
  if (log.overRoom()) {
    // A file of them would not hold the instrument's whole log.
    return StepFault{ReadOutOutcome::TransferFailed,
                     station_texts::kRecordsKeptOnlyFirst + FormatInt(log.kept) +
                         station_texts::kRecordsOf + FormatInt(log.announced)};
  }
  r.records = log.kept;
  r.memory = MemoryFillText(log.kept);
  return std::nullopt;
}

// The data file and the dated report.
std::optional<StepFault> SaveFiles(Program& p, UnattendedLine& line, ReadOutResult& r) {
  // Each file not saved is named, and said to stay as it was only where an
  // older file of its name stands.
  std::string unsaved;
  const auto notSaved = [&](const std::string& name) {
    unsaved += (unsaved.empty() ? "" : ", ") + name + station_texts::kNotWritten;
    if (p.ReportFile.OlderFileStayed()) unsaved += station_texts::kOlderFileStays;
  };
  p.reports.KeptOlder.clear();
  line.Arm(kTransferSilenceMs);
  const bool dataSaved = WriteDataFile(p);
  if (p.reports.LastValues.aborted) {
    return StepFault{ReadOutOutcome::TransferFailed, Fault(line, LinkOutcome::Aborted)};
  }
  if (dataSaved) {
    r.files.push_back(p.reports.FileName);
    r.savedTotal = p.reports.LastValues.totalDose;
    r.dataFile = {p.reports.FileName, p.reports.LastDataFile, FactorC(p.data.Image)};
  } else {
    notSaved(p.reports.FileName);
  }
  line.Arm(kTransferSilenceMs);
  const bool reportSaved = SaveDatedReport(p);
  if (p.reports.LastValues.aborted) {
    return StepFault{ReadOutOutcome::TransferFailed, Fault(line, LinkOutcome::Aborted)};
  }
  if (reportSaved) {
    r.files.push_back(p.reports.FileName);
  } else {
    notSaved(p.reports.FileName);
  }
  r.dose = DoseText(p, p.reports.LastValues.totalDose);
  r.keptOlder = p.reports.KeptOlder;
  if (!unsaved.empty()) return StepFault{ReadOutOutcome::SaveFailed, unsaved};
  return std::nullopt;
}

// The steps of the read-out up to the files; the caller disconnects.
ReadOutResult ConnectedSteps(Program& p, UnattendedLine& line, ReadOutResult r) {
  for (const auto step : {IdentifyInstrument, DownloadRecords, SaveFiles}) {
    if (std::optional<StepFault> fault = step(p, line, r)) {
      r.outcome = fault->outcome;
      r.why = std::move(fault->why);
      return r;
    }
  }
  r.outcome = ReadOutOutcome::Saved;
  return r;
}

// The data file of a whole transfer was saved (the report beside it may not
// have been).
bool DataFileSaved(const ReadOutResult& r) {
  return (r.outcome == ReadOutOutcome::Saved || r.outcome == ReadOutOutcome::SaveFailed) &&
         !r.files.empty() && r.files.front().ends_with(".KEX");
}

}  // namespace

ReadOutResult ReadOutInstrument(Program& p, UnattendedLine& line, const AfterSave& afterSave) {
  // A fresh start, as each pass of the main screen makes one.
  p.data.EventCount = 0;
  p.data.LogDownloaded = false;
  p.link.FirmwareVersion = 0;
  p.link.AbortFlag = false;
  const int hour12 = p.ClockNow.hour12;
  p.ClockNow = p.svc.clock.Now();
  p.ClockNow.hour12 = hour12;

  ReadOutResult r;
  r.when = p.ClockNow;
  line.Arm(kAnswerSilenceMs);
  const Connection c = driver::Connect(p);
  WriteConnection(p, c);
  if (c.outcome == LinkOutcome::Ok) {
    r = ConnectedSteps(p, line, r);
    if (afterSave && DataFileSaved(r) && !line.EscPressed()) afterSave(r);
    line.Arm(kTransferSilenceMs);
    Disconnect(p);
  } else {
    r.outcome = ReadOutOutcome::NoAnswer;
    r.why = !c.portOpened ? p.link.LastPortError : service_texts::kNoConnection;
    if (line.EscPressed()) r.why = station_texts::kEscPressed;
  }
  r.escPressed = line.EscPressed();
  return r;
}

int ExitCodeOf(ReadOutOutcome outcome) {
  switch (outcome) {
    case ReadOutOutcome::Saved:
      return 0;
    case ReadOutOutcome::NoAnswer:
      return 3;
    case ReadOutOutcome::TransferFailed:
      return 4;
    case ReadOutOutcome::SaveFailed:
      return 5;
  }
  // Reached only by a value outside the enumeration, which counts as a failed transfer.
  return 4;
}

std::string ReadOutSummaryLine(const ReadOutResult& r) {
  std::string line;
  if (r.identified) {
    line = station_texts::kDosimeterNumber + FormatInt(r.dosimeter) + station_texts::kUser + r.user;
  }
  if (r.outcome == ReadOutOutcome::Saved || r.outcome == ReadOutOutcome::SaveFailed) {
    line += station_texts::kRecordCount + FormatInt(r.records) + station_texts::kTotalDose + r.dose;
    if (!r.memory.empty()) line += "  " + r.memory;
  }
  if (!r.files.empty()) {
    line += station_texts::kFiles;
    for (const std::string& f : r.files) line += " " + f;
  }
  // The older read-out a save moved aside is found by its new name.
  for (const std::string& kept : r.keptOlder) line += "  " + kept;
  if (r.outcome != ReadOutOutcome::Saved) {
    line += std::string(line.empty() ? "" : "  ") + station_texts::kError + r.why;
  }
  return line;
}

}  // namespace dz
