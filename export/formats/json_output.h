// One JSON document of read-outs: for each file its summary, calibration,
// factor C, warnings and records, and the files that could not be read.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "export/readout/read_out.h"

namespace dz::kex {

// A file that could not be read, with the reason.
struct FailedFile {
  std::string name;
  Diagnostic error;
};

// The document, ended by a line end.
std::string JsonDocument(const std::vector<ReadOut>& readOuts,
                         const std::vector<FailedFile>& failed);
// A JSON string literal of the text (bytes that are no UTF-8 as U+FFFD).
std::string JsonString(std::string_view text);

}  // namespace dz::kex
