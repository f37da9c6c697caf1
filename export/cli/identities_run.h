// The commands of persons and corrections: --person-add, --person-name,
// --reassign and --undo add one row each (after checking it against what
// the register holds); --persons, --corrections and --assignments list them.
#pragma once
#include <string>

#include "export/cli/options.h"
#include "export/register/archive_backend.h"
#include "output/atomic_file.h"

namespace dz::kex {

// The exit code; what went wrong is appended to `messages`.
int RunIdentityChange(const Options& o, ArchiveBackend& archive, std::string& messages);
int RunIdentityList(const Options& o, ArchiveBackend& archive, AtomicFileWriter& files,
                    std::string& messages);

}  // namespace dz::kex
