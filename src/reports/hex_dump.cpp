#include "reports/hex_dump.h"

#include "platform/format.h"
#include "reports/file_naming.h"
#include "reports/summary.h"
#include "shell/key_reader.h"

namespace dz {

std::string HexDumpLine(int i, const EventRecord& record) {
  std::string line = FormatInt(i, 3) + ":";
  for (uint8_t b : record.bytes) line += " " + Hex2(b);
  return line;
}

void SaveHexDump(Program& p) {
  p.reports.FileName = MakeFileName(p, ".HEX");
  p.console().SetTextAttribute(7);
  p.console().WriteLine();
  p.console().WriteLine("  SAVING: " + p.reports.FileName);

  TextChannel& out = p.ReportFile;
  if (!out.Open(p.reports.FileName)) return;
  p.reports.HeaderMode = 0;
  WriteSummary(p);
  for (int i = 1; i <= kHexDumpSlots && !out.Failed(); ++i)
    out.WriteLine(HexDumpLine(i, p.data.Log.At(i)));
  out.Close();
}

}  // namespace dz
