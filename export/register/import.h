// The import of data files into the register, each in a transaction of its
// own: what became of each file is returned as data (imported or not, what
// was added, the warnings about it, why it failed), for the exporter's lines
// and the read-out station alike.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/kex_file.h"
#include "export/readout/instant.h"
#include "export/register/archive_backend.h"

namespace dz::kex {

struct FileImport {
  std::string name;
  bool imported = false;  // in the archive now: added, or there from before
  ImportResult result;
  std::vector<Diagnostic> warnings;  // about the file; it was imported all the same
  Diagnostic error;                  // why not, when it was not imported
  // Of the read-out, once the file was read.
  int dosimeter = 0;
  std::string wearer;
  Instant readOutTime = 0;
};

struct ImportTotals {
  int files = 0, known = 0, failed = 0;
  long newRecords = 0, knownRecords = 0;
};

// A data file in memory, as a read-out has just saved it: its name, its very
// bytes (hashed for its identity as the file's would be), and the factor C
// of the instrument it came from.
struct SavedBytes {
  std::string name;
  std::string_view bytes;
  std::optional<uint8_t> factorC;
};

// Imports a saved file from its bytes, in a transaction of its own, as
// ImportFiles imports the file: the same rows and the same identity.
FileImport ImportSaved(const SavedBytes& saved, ArchiveBackend& archive);

// Imports each file in a transaction of its own, reading and checking the next
// file on a second thread meanwhile.  A file that cannot be read or imported
// is left out (the archive is as it was before it) and the rest go on.
std::vector<FileImport> ImportFiles(const std::vector<std::string>& names, ArchiveBackend& archive);
ImportTotals Totals(const std::vector<FileImport>& imports);
// "NAME:LINE: KIND: TEXT" (no line for 0), as messages name a file's remark.
std::string FileRemark(const std::string& name, const Diagnostic& d, const char* kind);

}  // namespace dz::kex
