// Wearer names that differ only in diacritics, case or blanks ("Cacic Duro"
// beside "Čačić Đuro"): possibly one person typed two ways.  Shown with the
// command that joins them, never joined here.
#pragma once
#include <string>
#include <vector>

#include "export/register/identities.h"
#include "export/register/register_queries.h"

namespace dz::kex {

// Each group of two or more of `names` that read the same without
// diacritics, case or blanks, unless one person owns them all; each group in
// the Croatian order, the groups by their first name.
std::vector<std::vector<std::string>> LikelySplits(const std::vector<std::string>& names,
                                                   const Attribution& who);
// Every wearer name of the register's read-outs and of its persons' names.
bool RegisterNames(ArchiveBackend& archive, const Attribution& who, std::vector<std::string>& names,
                   std::string& reason);
// A wearer name as typed (on the command line): in NFC; "bez imena", as the
// report calls them, stands for the read-outs without a name.
std::string TypedWearer(const std::string& typed);
// The names of the register that read as `name` does (FoldedName), `name` itself left out.
std::vector<std::string> NearNames(const std::vector<std::string>& names, const std::string& name);

}  // namespace dz::kex
