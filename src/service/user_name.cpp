#include "service/user_name.h"

#include <algorithm>
#include <utility>

#include "input/key_reader.h"
#include "input/line_input.h"
#include "input/menu.h"
#include "link/commands.h"
#include "link/transfers.h"
#include "reports/hex_dump.h"
#include "reports/summary.h"
#include "service/link_lines.h"
#include "service/memory_tools.h"
#include "service/reset_guard.h"
#include "service/service_texts.h"
#include "text/cp852.h"
#include "text/utf8.h"

namespace dz {
namespace {

constexpr int kCalibrationHalf = 64;

// The first character of `typed` (one UTF-8 sequence) that has no byte.
std::string FirstUnstorable(std::string_view typed) {
  size_t at = 0;
  while (at < typed.size()) {
    size_t end = at + 1;
    while (end < typed.size() && IsUtf8Continuation(static_cast<uint8_t>(typed[end]))) ++end;
    const std::string_view character = typed.substr(at, end - at);
    if (!Utf8ToCp852(character)) return std::string(character);
    at = end;
  }
  return std::string(typed);  // not reached for text that failed as a whole
}

}  // namespace

std::optional<std::string> StoreUserName(EeImage& image, std::string_view typed) {
  std::optional<std::string> bytes = Utf8ToCp852(typed);
  if (!bytes) return FirstUnstorable(typed);
  bytes->resize(std::min<size_t>(bytes->size(), ee::kUserNameLength));
  for (int i = 0; i < ee::kUserNameLength; ++i) {
    const size_t n = static_cast<size_t>(i);
    image[static_cast<size_t>(ee::kUserName + i)] =
        n < bytes->size() ? static_cast<uint8_t>((*bytes)[n]) : uint8_t{0x20};
  }
  return std::nullopt;
}

Key EnterUserName(Program& p) {
  Console& con = p.console();
  // The records in the instrument belong to the wearer named now: a new name
  // before they are saved would carry their dose to the new wearer.
  if (!MayRenameWearer(p)) return {};
  con.SetTextAttribute(kTextNormal);
  con.WriteLine();
  con.Write(service_texts::kNamePrompt);
  const std::string entry = ReadLineText(p, ee::kUserNameLength);
  if (!entry.empty() && entry[0] == kBackupMarker) {
    BackupMenu(p);
    return {kBackupClose, false};
  }
  if (const std::optional<std::string> refused = StoreUserName(p.data.Image, entry)) {
    // Shown as typed: it came from the terminal, which sends no control keys as text.
    con.WriteLine(service_texts::kLetter + *refused + service_texts::kNotInCodePage);
    return {};
  }
  ShowInfo(p);
  // The name lives in the program's copy until the high half is written; an
  // operator who leaves now would lose it without knowing.
  con.SetTextAttribute(kTextNormal);
  con.WriteLine(service_texts::kNameGoesWithReset);
  return {};
}

namespace {

void BackupPrompt(Program& p) {
  Console& con = p.console();
  con.SetTextAttribute(kTextHighlight);
  con.WriteLine();
  con.Write(service_texts::kBackupMenu);
}

constexpr MenuNext kStays = MenuNext::Stay;

constexpr MenuKey kBackupKeys[] = {
    {'2', ReadEeSpare, kStays},       {'3', WriteEeSpare, kStays},
    {'4', SwapImageAndSpare, kStays}, {'5', CopyImageToSpare, kStays},
    {'D', DumpBothImages, kStays},    {'|', FillFF, kStays},
    {'$', SaveHexDump, kStays},       {kBackupClose, {}, MenuNext::Leave},
};

}  // namespace

void BackupMenu(Program& p) {
  RunMenu(p, BackupPrompt, kBackupKeys, kBackupClose);
  p.console().SetTextAttribute(kTextNormal);
}

void CopyImageToSpare(Program& p) {
  std::copy_n(p.data.Image.begin(), kCalibrationHalf, p.data.Spare.begin());
}

void SwapImageAndSpare(Program& p) {
  std::swap_ranges(p.data.Image.begin(), p.data.Image.begin() + kCalibrationHalf,
                   p.data.Spare.begin());
}

}  // namespace dz
