// A read-out as the archive stores it: the summary, the wearer, the instants
// of the start, the records and the read-out's own point, and where the
// counter saturated.  The same for every backend.
#pragma once
#include <string>

#include "export/register/archive_backend.h"
#include "export/readout/read_out.h"

namespace dz::kex {

NewReadOut ArchiveEntry(const ReadOut& r, const std::string& contentHash);

}  // namespace dz::kex
