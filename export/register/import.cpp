/*
 * Data files are read, checked and hashed, then handed to the archive one at a time, and what
 * became of each is returned as a value rather than ending the run. The work has two stages joined
 * by Prepared. The first touches no archive, so ImportFiles can run it on a second thread; the
 * second uses the archive and stays on the caller's thread, in the order of the names. ImportSaved
 * goes through the same two stages for bytes already in memory.
 */
#include "export/register/import.h"

#include <future>
#include <optional>

#include "export/readout/data_file_read.h"
#include "export/readout/local_time.h"
#include "export/readout/read_out.h"
#include "export/readout/sha256.h"
#include "export/register/archive_entry.h"

namespace dz::kex {
namespace {

// A file read, checked and hashed, ready for the archive.
struct Prepared {
  std::string name;
  bool ok = false;
  Diagnostic error;
  ReadOut readOut;
  std::string hash;
};

// The hash is taken over the raw bytes alone, so the same content under another name has the same
// identity. It stays empty when the read-out did not pass its checks.
Prepared PrepareBytes(const std::string& name, std::string_view bytes,
                      std::optional<uint8_t> factorC) {
  Prepared p;
  p.name = name;
  p.ok = ReadReadOut(name, bytes, p.readOut, p.error, factorC);
  if (p.ok) p.hash = Sha256Hex(bytes);
  return p;
}

Prepared Prepare(const std::string& name) {
  std::string bytes, reason;
  if (!ReadWholeFile(name, bytes, reason)) {
    Prepared p;
    p.name = name;
    p.error = {0, "cannot be read: " + reason};
    return p;
  }
  return PrepareBytes(name, bytes, std::nullopt);
}

// A readjust between two read-outs of one measuring period changes factor C:
// each stretch is valued at the factor of the read-out that closes it, so
// the register's total of the period is no longer the instrument's own (all
// its impulses at today's factor).  Said once the read-out is in, with the
// factors of the period's other read-outs.
std::optional<Diagnostic> RecalibrationOf(ArchiveBackend& archive, const ReadOut& r) {
  PeriodFilter filter;
  filter.dosimeter = r.file.summary.dosimeter;
  std::vector<PeriodView> periods;
  std::string reason;
  // The read-out is already in by now, so a failed query only costs the remark and does not turn
  // the import into a failure.
  if (!archive.Periods(filter, periods, reason)) return std::nullopt;
  for (const PeriodView& period : periods) {
    // The archive's row for this read-out is found by its time and impulse total; a period without
    // such a row is passed over.
    const ReadOutPoint* self = nullptr;
    for (const ReadOutPoint& p : period.readOuts)
      if (p.readOutTime == r.readOutInstant && p.totalImpulses == r.file.summary.totalImpulses)
        self = &p;
    if (!self) continue;
    // Only factors unlike this read-out's own are listed: with C = 52 here and 50 and 52 at two
    // others, the remark names just the 50.
    std::string others;
    for (const ReadOutPoint& p : period.readOuts)
      if (p.factorC != self->factorC)
        others += (others.empty() ? "" : ", ") + ("C = " + std::to_string(p.factorC) +
                                                  " at the read-out of " + IsoLocal(p.readOutTime));
    if (others.empty()) return std::nullopt;
    return Diagnostic{0, "factor C changed within the measuring period: C = " +
                             std::to_string(self->factorC) + " at this read-out, " + others +
                             "; each stretch is valued at the factor of the read-out that "
                             "closes it, so the register's total differs from the instrument's"};
  }
  return std::nullopt;
}

FileImport Import(Prepared& p, ArchiveBackend& archive) {
  FileImport f;
  f.name = p.name;
  if (!p.ok) {
    f.error = p.error;
    return f;
  }
  f.warnings = std::move(p.readOut.warnings);
  f.dosimeter = p.readOut.file.summary.dosimeter;
  f.wearer = UserText(p.readOut.file.summary);
  f.readOutTime = p.readOut.readOutInstant;
  std::string reason;
  f.imported = archive.Import(ArchiveEntry(p.readOut, p.hash), f.result, reason);
  if (!f.imported) f.error = {0, "not imported, the archive is as it was: " + reason};
  // Content the archive knew already changes nothing in the period, so the factor is compared only
  // when the read-out was newly added.
  if (f.imported && !f.result.known) {
    if (const std::optional<Diagnostic> changed = RecalibrationOf(archive, p.readOut))
      f.warnings.push_back(*changed);
  }
  return f;
}

}  // namespace

FileImport ImportSaved(const SavedBytes& saved, ArchiveBackend& archive) {
  Prepared p = PrepareBytes(saved.name, saved.bytes, saved.factorC);
  return Import(p, archive);
}

std::vector<FileImport> ImportFiles(const std::vector<std::string>& names,
                                    ArchiveBackend& archive) {
  std::vector<FileImport> imports;
  imports.reserve(names.size());
  std::future<Prepared> next;
  if (!names.empty()) next = std::async(std::launch::async, Prepare, names.front());
  for (size_t i = 0; i < names.size(); ++i) {
    // get() comes before the next launch and leaves the future empty. File i + 1 is then prepared
    // while file i is being imported, so no more than one file is ever read ahead.
    Prepared p = next.get();
    if (i + 1 < names.size()) next = std::async(std::launch::async, Prepare, names[i + 1]);
    imports.push_back(Import(p, archive));
  }
  return imports;
}

ImportTotals Totals(const std::vector<FileImport>& imports) {
  ImportTotals t;
  for (const FileImport& f : imports) {
    ++t.files;
    // A failed file counts in files and failed only. Of three files, one failed and one known, the
    // totals are files 3, failed 1, known 1.
    if (!f.imported) {
      ++t.failed;
      continue;
    }
    t.known += f.result.known ? 1 : 0;
    t.newRecords += f.result.newRecords;
    t.knownRecords += f.result.knownRecords;
  }
  return t;
}

std::string FileRemark(const std::string& name, const Diagnostic& d, const char* kind) {
  std::string text = name;
  if (d.line > 0) text += ":" + std::to_string(d.line);
  return text + ": " + kind + ": " + d.text;
}

}  // namespace dz::kex
