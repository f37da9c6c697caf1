/*
 * Checks file names for UTF-8, spells their bytes in hex, compares their endings and converts them
 * to system paths and back.
 */
#include "export/readout/name_text.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/file_access.h"
#include "text/utf8.h"

namespace dz::kex {

bool IsUtf8(std::string_view text) {
  // The loop has no step of its own: it counts on DecodeUtf8 to move `at` past what it read. Empty
  // text passes.
  for (size_t at = 0; at < text.size();)
    if (!DecodeUtf8(text, at)) return false;
  return true;
}

std::string HexBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, so that a byte of 128 or more gives no negative index: 0xE9 becomes "e9".
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

bool EndsWithNoCase(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  return std::equal(tail.rbegin(), tail.rend(), text.rbegin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

std::filesystem::path FsPath(const std::string& utf8) {
  return FileSystemPath(utf8);
}

std::string Utf8Name(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace dz::kex
