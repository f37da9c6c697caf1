// SHA-256 of a file's bytes: the content hash by which the archive knows a
// read-out it already holds, whatever the file is called.
#pragma once
#include <string>
#include <string_view>

namespace dz::kex {

// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace dz::kex
