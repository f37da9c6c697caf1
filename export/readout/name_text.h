// File names as text: whether a name is UTF-8 and its raw bytes in hex (JSON
// gives both beside ValidUtf8 of text/utf8.h); name endings compared in any
// case; a UTF-8 name as a path of this system.  (Outputs show names through
// VisibleText, the terminal through PrintableText, both of text/utf8.h.)
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace dz::kex {

// True when `text` is UTF-8 throughout.
bool IsUtf8(std::string_view text);
// The bytes as lower-case hex, two digits each.
std::string HexBytes(std::string_view bytes);
// True when `text` ends with `tail`, ASCII letters in any case (".KEX", ".kex").
bool EndsWithNoCase(std::string_view text, std::string_view tail);

// A UTF-8 name as a path of this system, and back.
std::filesystem::path FsPath(const std::string& utf8);
std::string Utf8Name(const std::filesystem::path& path);

}  // namespace dz::kex
