// File names as text: in JSON, which must be UTF-8, bytes that are no UTF-8
// become U+FFFD and the raw bytes can be had in hex; name endings compared
// in any case; a UTF-8 name as a path of this system.  (On the terminal
// names go through PrintableText of text/utf8.h.)
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace dz::kex {

// True when `text` is UTF-8 throughout.
bool IsUtf8(std::string_view text);
// `text` with each byte that is no UTF-8 replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);
// The bytes as lower-case hex, two digits each.
std::string HexBytes(std::string_view bytes);
// True when `text` ends with `tail`, ASCII letters in any case (".KEX", ".kex").
bool EndsWithNoCase(std::string_view text, std::string_view tail);

// A UTF-8 name as a path of this system, and back.
std::filesystem::path FsPath(const std::string& utf8);
std::string Utf8Name(const std::filesystem::path& path);

}  // namespace dz::kex
