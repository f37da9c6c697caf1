// A table output written as the command line asks: a spreadsheet for
// -o FILE.xlsx, the CSV a Croatian spreadsheet opens for --csv-excel, else
// the plain CSV.
#pragma once
#include <string>

#include "export/cli/options.h"
#include "export/formats/table.h"
#include "output/atomic_file.h"

namespace dz::kex {

// Writes `table` to o.output (standard output when it is empty) as
// WriteTextReported or, for a spreadsheet, WriteOutputReported writes; a
// failure is told in `messages`.
bool WriteTableReported(AtomicFileWriter& files, const Options& o, const Table& table,
                        std::string& messages);

}  // namespace dz::kex
