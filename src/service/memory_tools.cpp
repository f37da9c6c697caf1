#include "service/memory_tools.h"

#include "input/key_reader.h"
#include "link/commands.h"
#include "service/service_texts.h"
#include "text/format.h"

namespace dz {
namespace {

bool IsHexDigit(uint8_t key) {
  return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'F');
}

struct HexEntry {
  int16_t value;
  bool valid;  // both keys were hexadecimal digits
  Key last;
};

// Two keys, each upper-cased and echoed, by the digit rule of ReadHexByte; it
// also tells whether both keys were hexadecimal digits, because a typo must
// not turn into a write to some other byte.  An arrow or function key is no
// digit, whatever its scan code spells (F7 to F10 are 'A' to 'D').
HexEntry ReadHexEntry(Program& p) {
  HexEntry entry{0, true, {}};
  for (int i = 0; i < 2; ++i) {
    entry.last = ReadKey(p);
    const uint8_t key = entry.last.code;
    EchoKeyCharacter(p, entry.last);
    entry.valid = entry.valid && !entry.last.extended && IsHexDigit(key);
    const int16_t digit = static_cast<int16_t>(key - 48 - (key > '9' ? 7 : 0));
    entry.value = static_cast<int16_t>(entry.value * 16 + digit);
  }
  return entry;
}

void WriteImageRows(Program& p, const EeImage& image) {
  for (int row = 0; row < 8; ++row) p.console().Write(ImageDumpRow(image, row));
}

}  // namespace

std::string ImageDumpRow(const EeImage& image, int row) {
  std::string text = "  " + Hex2(static_cast<uint8_t>(row * 16)) + ": ";
  for (int i = 0; i < 16; ++i) {
    text += Hex2(image[static_cast<size_t>(row * 16 + i)]) + "  ";
    if (i == 7) text += " ";
  }
  return text + "\r\n";
}

void DumpEeImage(Program& p) {
  p.console().SetTextAttribute(kTextNormal);
  p.console().WriteLine();
  WriteImageRows(p, p.data.Image);
}

void DumpBothImages(Program& p) {
  p.console().SetTextAttribute(kTextNormal);
  p.console().WriteLine();
  WriteImageRows(p, p.data.Image);
  p.console().WriteLine();
  WriteImageRows(p, p.data.Spare);
}

Key EditEeByte(Program& p) {
  Console& con = p.console();
  con.SetTextAttribute(kTextNormal);
  con.Write(service_texts::kAddress);
  const HexEntry address = ReadHexEntry(p);
  con.Write(":=");
  const HexEntry value = ReadHexEntry(p);
  con.WriteLine();
  if (!address.valid || address.value >= kEeImageSize) {
    con.WriteLine(service_texts::kNoByteThere);
  } else if (!value.valid) {
    con.WriteLine(service_texts::kValueNotHex);
  } else {
    p.data.Image[static_cast<size_t>(address.value)] = static_cast<uint8_t>(value.value);
  }
  return value.last;
}

Key ShowRamByte(Program& p) {
  Console& con = p.console();
  con.SetTextAttribute(kTextNormal);
  con.Write(service_texts::kRamAddress);
  p.link.AbortFlag = false;
  const HexKeys address = ReadHexByte(p);
  if (address.extended) {
    con.WriteLine();
    con.WriteLine(service_texts::kAddressNotHex);
    return address.last;
  }
  const uint8_t b = GetRamByte(p, static_cast<uint8_t>(address.value & 0xFF));
  // append: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + temporary.
  con.WriteLine(std::string("=").append(Hex2(b)));
  return address.last;
}

Key EditRamByte(Program& p) {
  Console& con = p.console();
  con.SetTextAttribute(kTextNormal);
  con.Write(service_texts::kRamAddress);
  const HexEntry address = ReadHexEntry(p);
  con.Write(":=");
  const HexEntry value = ReadHexEntry(p);
  if (address.valid && value.valid) {
    SetRamByte(p, static_cast<uint8_t>(value.value), static_cast<uint8_t>(address.value));
    con.WriteLine();
  } else {
    con.WriteLine();
    con.WriteLine(service_texts::kAddressOrValueNotHex);
  }
  return value.last;
}

void DumpRam(Program& p, uint8_t first, uint8_t last) {
  Console& con = p.console();
  con.SetTextAttribute(kTextNormal);
  con.WriteLine();
  p.link.AbortFlag = false;
  for (int a = first; a <= last; ++a) {
    if (p.link.AbortFlag) continue;  // a key ended a read: the rest stays unshown
    const uint8_t value = GetRamByte(p, static_cast<uint8_t>(a));
    con.Write("  " + Hex2(static_cast<uint8_t>(a)) + ":" + Hex2(value));
    if ((a + 1) % 8 == 0) con.WriteLine(" ");
  }
}

}  // namespace dz
