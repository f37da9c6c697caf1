#include "reports/older_file_backup.h"

#include "platform/format.h"
#include "platform/text_outputs.h"

namespace dz {
namespace {

constexpr std::string_view kNumberLabel = "Dozimetar broj:";
// The line stands near the top of every dated file: after the title of a
// report, first in a data file or hex dump.
constexpr size_t kLookedAt = 4096;

}  // namespace

std::optional<uint32_t> DosimeterNumberInText(std::string_view text) {
  const size_t at = text.find(kNumberLabel);
  if (at == std::string_view::npos) return std::nullopt;
  size_t i = at + kNumberLabel.size();
  while (i < text.size() && text[i] == ' ') ++i;
  uint32_t n = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 9; ++i, ++digits) {
    n = n * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  if (digits == 0) return std::nullopt;
  return n;
}

bool KeepOtherDosimetersFile(Program& p, const std::string& name) {
  OlderFiles& files = p.svc.outputs.Older();
  const std::optional<std::string> older = files.ReadStart(name, kLookedAt);
  if (!older) return true;
  const std::optional<uint32_t> owner = DosimeterNumberInText(*older);
  if (!owner || *owner == DosimeterNumber(p.data.Image)) return true;

  Console& con = p.console();
  const std::string whose = "datoteka " + name + " dozimetra " + FormatInt(*owner);
  std::string backup, reason;
  if (!files.KeepNumberedBackup(name, backup, reason)) {
    con.SetTextAttribute(kTextError);
    con.WriteLine("  Greska: " + whose + " se ne moze sacuvati: " + reason);
    con.WriteLine("  Datoteka " + name +
                  " nije zapisana. Prijasnja datoteka tog imena ostaje "
                  "nepromijenjena.");
    con.SetTextAttribute(kTextHighlight);
    return false;
  }
  con.WriteLine("  Prijasnja " + whose + " sacuvana je kao " + backup);
  return true;
}

}  // namespace dz
