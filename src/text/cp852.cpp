/*
 * Converts text between code page 852 bytes and UTF-8 through one table, indexed by byte in one
 * direction and searched by code point in the other. The report writer picks a conversion by the
 * kind of channel. The functions share no state but that constant table, so they can be called in
 * any order.
 */
#include "text/cp852.h"

#include <array>
#include <cstdint>

#include "output/text_channel.h"
#include "text/utf8.h"

namespace dz {
namespace {

// Unicode code points of bytes 0x80..0xFF; bytes below 0x80 are ASCII.
constexpr std::array<char32_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,  // 80
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,  // 88
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,  // 90
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,  // A0
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,  // B0
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,  // D0
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,  // E0
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,  // E8
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,  // F8
};

}  // namespace

std::string Cp852ToScreen(std::string_view raw) {
  std::string out;
  out.reserve(raw.size() * 2);
  for (char ch : raw) {
    // Unsigned first: where char is signed, bytes from 0x80 up would be negative and pass for
    // control bytes.
    const auto b = static_cast<uint8_t>(ch);
    if (b < 0x20 || b == 0x7F) {
      out += '?';
    } else if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      // Byte 0x86 reads entry 6, U+0107 (ć), and goes out as the two bytes C4 87.
      AppendUtf8(out, kUpperHalf[b - 0x80]);
    }
  }
  return out;
}

std::optional<std::string> Utf8ToCp852(std::string_view utf8) {
  std::string out;
  size_t at = 0;
  while (at < utf8.size()) {
    // DecodeUtf8 moves `at` past the character it reads, so the loop has no step of its own.
    const auto c = DecodeUtf8(utf8, at);
    if (!c || *c < 0x20 || *c == 0x7F) return std::nullopt;
    if (*c < 0x80) {
      out += static_cast<char>(*c);
      continue;
    }
    bool found = false;
    // The position found gives the byte: č (U+010D) is entry 31, so 0x80 + 31 = 0x9F.
    for (size_t i = 0; i < kUpperHalf.size(); ++i) {
      if (kUpperHalf[i] == *c) {
        out += static_cast<char>(0x80 + i);
        found = true;
        break;
      }
    }
    // A letter typed as base and combining mark ends here too, since the table holds no combining
    // marks.
    if (!found) return std::nullopt;
  }
  return out;
}

std::string ControlBytesReplaced(std::string_view raw) {
  std::string out(raw);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  return out;
}

void WriteInstrumentText(TextChannel& out, std::string_view raw, bool asStored) {
  // The console is tested first, so `asStored` changes nothing there.
  if (out.IsConsole()) {
    out.Write(Cp852ToScreen(raw));
  } else if (asStored) {
    out.Write(raw);
  } else {
    out.Write(ControlBytesReplaced(raw));
  }
}

}  // namespace dz
