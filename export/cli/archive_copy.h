// --copy-archive FROM TO: every read-out of one archive into another, SQLite
// or PostgreSQL either way, through the same import as a file's, so that what
// TO holds is kept and nothing is doubled.
#pragma once
#include <string>

#include "export/cli/options.h"

namespace dz::kex {

// The exit code; messages for standard error are appended to `messages`.
int RunCopy(const Options& o, std::string& messages);

}  // namespace dz::kex
