// The exporter's output: to standard output, or saved whole through the
// atomic file writer.  (Data files are read by readout/data_file_read.h.)
#pragma once
#include <cstddef>
#include <string>

#include "output/atomic_file.h"

namespace dz::kex {

// Writes `text` to standard output when `path` is empty, to a device or FIFO
// in place, else saves it as `path` (or the file a link at `path` names) with
// `files`, complete or not at all.  False with the system's reason when
// anything fails; an older file then stays as it was.
bool WriteOutput(AtomicFileWriter& files, const std::string& path, const std::string& text,
                 std::string& reason);
// The same, with a failure told in `messages` as the exporter's error line
// naming the output ("standard output" when `path` is empty).
bool WriteOutputReported(AtomicFileWriter& files, const std::string& path, const std::string& text,
                         std::string& messages);
// A text output (text, CSV, the HTML page) as WriteOutputReported writes it,
// through VisibleText of text/utf8.h: no name from a file or the archive
// reaches a reader as bytes that are no UTF-8, or as a control that reorders
// the text around it.  (JSON keeps its strings as data; a PNG is bytes.)
bool WriteTextReported(AtomicFileWriter& files, const std::string& path, const std::string& text,
                       std::string& messages);

}  // namespace dz::kex
