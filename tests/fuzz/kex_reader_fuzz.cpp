// Fuzz target: the .KEX reader on any bytes a file could hold (a damaged
// disk, another program's file, a file cut short).  Whatever comes, the
// reader ends with a file or a refusal naming a line of the input; a file it
// accepts has a user name of at most 16 bytes (a shorter one noted), its records on rising lines
// within the input, numbered from 1, and numbers in each that the instrument's record holds (so the
// program's own writer would write the same line again).
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "data/kex_file.h"

namespace dz::kex {
namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "kex reader: %s\n", what);
  std::abort();
}

int LineCount(std::string_view bytes) {
  int n = 1;
  for (char c : bytes) n += c == '\n';
  return n;
}

}  // namespace
}  // namespace dz::kex

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dz::kex;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  File file;
  Diagnostic error;
  const int lines = LineCount(bytes);
  if (!ReadFile(bytes, file, error)) {
    Check(!error.text.empty(), "a refusal without words");
    Check(error.line >= 0 && error.line <= lines, "a refusal names a line the input lacks");
    return 0;
  }
  const size_t name = file.summary.userBytes.size();
  Check(name <= dz::ee::kUserNameLength, "a user name longer than the instrument holds");
  Check(name == dz::ee::kUserNameLength || !file.notes.empty(), "a short user name not noted");
  int previous = file.calibration.line;
  int number = 0;
  for (const RecordLine& r : file.records) {
    Check(r.line > previous && r.line <= lines, "a record line out of order or past the end");
    previous = r.line;
    Check(r.number == ++number, "records not numbered from 1");
    const dz::EventRecord record = r.Record();
    Check(record.Hours() == r.hours && record.Minutes() == r.minutes &&
              record.Seconds() == r.seconds && record.Total() == r.total && record.Kind() == r.kind,
          "a record line whose numbers the instrument's record cannot hold");
  }
  for (const Diagnostic& note : file.notes)
    Check(note.line >= 0 && note.line <= lines && !note.text.empty(), "a note without its line");
  return 0;
}
