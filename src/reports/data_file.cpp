/*
 * Sends the summary, calibration line and records to the dated file while the channel copies the
 * text into memory; that copy and the saved mark are set only after a whole close.
 */
#include "reports/data_file.h"

#include "data/kex_file.h"
#include "reports/file_naming.h"
#include "reports/summary.h"

namespace dz {

bool WriteDataFile(Program& p) {
  p.reports.LastDataFile.clear();
  if (!OpenDatedFile(p, ".KEX")) return false;
  TextChannel& out = p.ReportFile;
  std::string bytes;
  out.CopyInto(&bytes);
  p.reports.HeaderMode = ReportHeader::DataFile;
  WriteSummary(p);
  out.WriteLine(kex::CalibrationLine(p.data.Image));
  const int count = p.data.EventCount < kMaxEventRecords ? p.data.EventCount : kMaxEventRecords;
  for (int i = 1; i <= count && !out.Failed(); ++i)
    out.WriteLine(kex::DataRecordLine(i, p.data.Log.At(i)));
  // The channel must let go of the local string before it is moved or destroyed.
  out.CopyInto(nullptr);
  const bool whole = out.Close();
  // The records are safe from a dose reset once they stand in the file.
  if (whole) {
    p.data.LogSaved = true;
    p.reports.LastDataFile = std::move(bytes);
  }
  return whole;
}

void SaveDataFile(Program& p) {
  WriteDataFile(p);
}

}  // namespace dz
