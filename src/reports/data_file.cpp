#include "reports/data_file.h"

#include "platform/format.h"
#include "reports/file_naming.h"
#include "reports/summary.h"

namespace dz {

std::string CalibrationLine(const EeImage& image) {
  const uint8_t* ee = image.data();
  return "  Osjetljivost: " + FormatInt(Field16(ee, ee::kRefSensitivity)) +
         FormatInt(PrescalerDivider(ee[ee::kRefPrescaler]), 4) + FormatInt(ee[ee::kSource], 4) +
         FormatInt(Field16(ee, ee::kAdjSensitivity), 8) +
         FormatInt(PrescalerDivider(ee[ee::kAdjPrescaler]), 4);
}

std::string DataRecordLine(int i, const EventRecord& record) {
  // The hour offset is written as the signed 16-bit number of the file format.
  return FormatInt(i, 3) + ":" + FormatInt(record.Hours(), 6) + FormatInt(record.Minutes(), 3) +
         FormatInt(record.Seconds(), 3) + FormatInt(record.Total(), 9) +
         FormatInt(record.Kind(), 4);
}

bool WriteDataFile(Program& p) {
  if (!OpenDatedFile(p, ".KEX")) return false;
  TextChannel& out = p.ReportFile;
  p.reports.HeaderMode = ReportHeader::DataFile;
  WriteSummary(p);
  out.WriteLine(CalibrationLine(p.data.Image));
  const int count = p.data.EventCount < kMaxEventRecords ? p.data.EventCount : kMaxEventRecords;
  for (int i = 1; i <= count && !out.Failed(); ++i)
    out.WriteLine(DataRecordLine(i, p.data.Log.At(i)));
  const bool whole = out.Close();
  // The records are safe from a dose reset once they stand in the file.
  if (whole) p.data.LogSaved = true;
  return whole;
}

void SaveDataFile(Program& p) {
  WriteDataFile(p);
}

}  // namespace dz
