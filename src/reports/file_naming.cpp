#include "reports/file_naming.h"

#include "reports/older_file_backup.h"

namespace dz {

// The year as one character: 1997 to 2006 are "0" to "9", 2007 to 2032 "A" to
// "Z".  The instrument's rule (year - 1949, plus 7 above 57, as a character
// code) gives punctuation outside those years ('/' for 1996, '[' for 2033),
// which has no place in a file name, so other years continue the same cycle
// of 36 characters: 2033 is "0" again and 1996 is "Z".  A name then stands for
// one date in any 36 years, as it does within 1997 to 2032.
char YearCharacter(int year) {
  constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  int index = (year - 1997) % 36;
  if (index < 0) index += 36;
  return kDigits[index];
}

std::string MakeFileName(const Program& p, const std::string& extension) {
  // Every dosimeter number 0 to 65535 names a file: only its last three digits count.
  const int32_t k = DosimeterNumber(p.data.Image) % 1000;
  const int32_t n = k * 10000 + p.ClockNow.day * 100 + p.ClockNow.month;
  std::string text = std::to_string(n);
  if (text.size() == 5) text = "0" + text;
  if (text.size() == 6) text = "0" + text;
  return text + YearCharacter(p.ClockNow.year) + extension;
}

bool OpenDatedFile(Program& p, const std::string& extension) {
  p.reports.FileName = MakeFileName(p, extension);
  p.console().SetTextAttribute(kTextNormal);
  p.console().WriteLine();
  p.console().WriteLine("  SAVING: " + p.reports.FileName);
  if (!p.ReportFile.Open(p.reports.FileName)) return false;
  KeepOlderDatedFile(p, p.reports.FileName);
  return true;
}

}  // namespace dz
