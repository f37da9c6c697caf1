// --report and --year-summary: the year's figures from the archive, as the
// HTML page or as text or CSV, to standard output or -o FILE.
#pragma once
#include <string>

#include "export/register/archive_backend.h"
#include "export/cli/options.h"
#include "output/atomic_file.h"

namespace dz::kex {

// The exit code; messages for standard error are appended to `messages`.
// The output is replaced only when it is written whole.
int RunYearly(const Options& o, ArchiveBackend& archive, AtomicFileWriter& files,
              std::string& messages);

}  // namespace dz::kex
