// Fuzz target: the program's side of the event log download, fed any stream
// an instrument could send.  Whatever comes, no record lands beyond the 4064
// of EventLog, the records kept are exactly the bytes that came, slots above
// EventCount keep what they held, the speaker ends silent, and the console
// says what happened ("transfer ok" only for a download whose bytes prove it).
//
// Input: byte 0 flags (bit 0 safe mode, bit 1 a key already waiting, bit 2
// AbortFlag left set by an earlier operation), bytes 1-3 configuration bytes
// 42, 93 and 94 of the image as last read, then the instrument's stream in the
// form of FuzzPort.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz_port.h"
#include "link/event_download.h"
#include "service/link_lines.h"
#include "support/fakes.h"

namespace dz::test {
namespace {

constexpr uint8_t kUntouched = 0xA5;  // every byte of the log before the download
constexpr size_t kHeader = 4;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "event download: %s\n", what);
  std::abort();
}

bool Has(const std::string& text, const char* what) {
  return text.find(what) != std::string::npos;
}

// The count the program says it framed the download with, from its
// "UKUPNO: " line; false when there is none.
bool AnnouncedCount(const std::string& text, long* count) {
  const size_t at = text.find("UKUPNO: ");
  if (at == std::string::npos) return false;
  char* end = nullptr;
  *count = std::strtol(text.c_str() + at + 8, &end, 10);
  return end && end[0] == '\r' && end[1] == '\n';
}

void Run(const uint8_t* data, size_t size) {
  if (size < kHeader) return;
  const uint8_t flags = data[0];
  FuzzPort port(data + kHeader, size - kHeader);
  auto fuzzed = std::make_unique<TestProgram>(&port);
  TestProgram& f = *fuzzed;
  port.keyboard = &f.keyboard;
  f.keyboard.onEmpty = [] { return uint8_t{27}; };  // the download reads no key
  Program& p = *f;
  p.link.SafeModeActive = flags & 1;
  if (flags & 2) f.keyboard.Type(" ");
  p.link.AbortFlag = flags & 4;
  p.data.Image[ee::kFlags] = data[1];
  p.data.Image[ee::kEventPointer] = data[2];
  p.data.Image[ee::kEventPointer + 1] = data[3];
  for (EventRecord& r : p.data.Log.records) r.bytes.fill(kUntouched);
  const StartTime startBefore = p.data.Start;

  LoadEvents(p);

  const std::string& text = f.console.text;
  const std::vector<uint8_t>& got = port.delivered;
  const int kept = p.data.EventCount;
  Check(kept >= 0 && kept <= kMaxEventRecords, "EventCount outside 0..4064");
  Check(kept == 0 || got.size() >= 2 + size_t(kept) * kRecordSize, "records kept that never came");
  for (int i = 1; i <= kept; ++i) {
    for (int j = 0; j < kRecordSize; ++j) {
      Check(p.data.Log.At(i).bytes[j] == got[2 + (i - 1) * kRecordSize + j],
            "a kept record differs from the bytes the instrument sent");
    }
  }
  for (int i = kept + 1; i <= kMaxEventRecords; ++i) {
    for (uint8_t b : p.data.Log.At(i).bytes)
      Check(b == kUntouched, "a slot above EventCount changed");
  }
  Check(p.data.Start == startBefore, "the start time changed");
  Check(!f.tone.on, "the speaker still sounds");

  const bool ok = Has(text, "  transfer ok");
  const bool wrong = Has(text, "  wrong chksum");
  const bool aborted = Has(text, "transfer aborted");
  Check(int(ok) + int(wrong) + int(aborted) == 1, "not exactly one outcome on the console");

  long n = 0;
  if (!AnnouncedCount(text, &n)) {
    Check(aborted && kept == 0, "no count announced, yet no abort reported");
    return;
  }
  // The count stated is the one the instrument sent or the one its stored
  // pointer gives, as the flags byte decides.
  const uint16_t sentCount = static_cast<uint16_t>(got[0] << 8 | got[1]);
  const uint16_t expected = data[1] == 0x80 ? StoredRecordCount(p.data.Image) : sentCount;
  Check(n == expected || n == int16_t(expected), "UKUPNO states a count nobody sent");
  const size_t records = n > 0 ? size_t(n) : 0;
  if (aborted) {
    Check(size_t(kept) <= records, "an aborted download kept more than was announced");
    return;
  }
  // A download that claims to be complete: count, every record, the sum.
  Check(got.size() >= 2 + records * kRecordSize + 2, "completed without the bytes of the download");
  Check(size_t(kept) == (records < kMaxEventRecords ? records : kMaxEventRecords),
        "a completed download kept a different number of records");
  uint16_t sum = 0;
  for (size_t i = 2; i < 2 + records * kRecordSize; ++i) sum = uint16_t(sum + got[i]);
  const size_t s = 2 + records * kRecordSize;
  const uint16_t remote = static_cast<uint16_t>(got[s] | got[s + 1] << 8);
  Check(ok == (sum == remote), "the outcome does not match the sums of the bytes that came");
  if (records > kMaxEventRecords) {
    Check(Has(text, "4064"), "records were left out without saying how many were kept");
  }
}

}  // namespace
}  // namespace dz::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dz::test::Run(data, size);
  return 0;
}
