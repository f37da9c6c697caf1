// File arguments with * and ? on Windows, where cmd and PowerShell pass them
// to the program as typed: the program expands them itself, as a POSIX
// shell would have.
#pragma once
#include <string>
#include <vector>

namespace dz {

// Whether `argument` holds a wildcard (* or ?) in its last part.
bool HasWildcard(const std::string& argument);

// The files the pattern `argument` names: the names in its folder that
// match its last part (* any run of characters, ? one; letters in either
// case, as Windows compares names), with the folder as typed before them,
// sorted by their UTF-8 bytes as a Linux shell sorts them in the C.UTF-8
// locale.  Names that begin with a dot match only a pattern that does; "."
// and ".." never.  Empty when nothing matches (or the folder cannot be read).
std::vector<std::string> ExpandWildcards(const std::string& argument);

}  // namespace dz
