#include "reports/hex_dump.h"

#include "reports/file_naming.h"
#include "reports/summary.h"
#include "text/format.h"

namespace dz {

std::string HexDumpLine(int i, const EventRecord& record) {
  std::string line = FormatInt(i, 3) + ":";
  // append, not " " + Hex2(b): GCC 12 at -O3 warns falsely (-Wrestrict) on
  // a literal added to a temporary string.
  for (uint8_t b : record.bytes) line.append(" ").append(Hex2(b));
  return line;
}

void SaveHexDump(Program& p) {
  if (!OpenDatedFile(p, ".HEX")) return;
  TextChannel& out = p.ReportFile;
  p.reports.HeaderMode = ReportHeader::DataFile;
  WriteSummary(p);
  for (int i = 1; i <= kHexDumpSlots && !out.Failed(); ++i)
    out.WriteLine(HexDumpLine(i, p.data.Log.At(i)));
  out.Close();
}

}  // namespace dz
