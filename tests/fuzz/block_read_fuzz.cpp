// Fuzz target: the program's side of the configuration block read (ReadEeImage,
// or ReadEeSpare), fed any stream an instrument could send.  Whatever comes,
// the bytes that came land in their places and nowhere else, a read cut short
// leaves the rest of the copy and the last completed sum as they were, the
// other copy is untouched, and the console says what happened ("transfer ok"
// only when the bytes received prove it).
//
// Input: byte 0 flags (bit 0 safe mode, bit 1 the spare area, bit 2 a key
// already waiting, bit 3 AbortFlag left set), byte 1 the fill of both copies
// before the read, bytes 2-3 RemoteSum of an earlier transfer, then the
// instrument's stream in the form of FuzzPort.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz_port.h"
#include "link/transfers.h"
#include "service/link_lines.h"
#include "support/fakes.h"

namespace dz::test {
namespace {

constexpr size_t kHeader = 4;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "block read: %s\n", what);
  std::abort();
}

bool Has(const std::string& text, const char* what) {
  return text.find(what) != std::string::npos;
}

void Run(const uint8_t* data, size_t size) {
  if (size < kHeader) return;
  const uint8_t flags = data[0];
  const uint8_t fill = data[1];
  const int16_t remoteBefore = static_cast<int16_t>(data[2] | data[3] << 8);
  FuzzPort port(data + kHeader, size - kHeader);
  auto fuzzed = std::make_unique<TestProgram>(&port);
  TestProgram& f = *fuzzed;
  port.keyboard = &f.keyboard;
  f.keyboard.onEmpty = [] { return uint8_t{27}; };  // the read takes no key
  Program& p = *f;
  p.link.SafeModeActive = flags & 1;
  const bool spare = flags & 2;
  if (flags & 4) f.keyboard.Type(" ");
  p.link.AbortFlag = flags & 8;
  p.link.RemoteSum = remoteBefore;
  p.link.LocalSum = 12345;
  p.data.Image.fill(fill);
  p.data.Spare.fill(fill);

  if (spare) {
    ReadEeSpare(p);
  } else {
    ReadEeImage(p);
  }

  const EeImage& block = spare ? p.data.Spare : p.data.Image;
  const EeImage& other = spare ? p.data.Image : p.data.Spare;
  const std::vector<uint8_t>& got = port.delivered;
  const std::string& text = f.console.text;
  for (uint8_t b : other) Check(b == fill, "the other copy changed");
  Check(!port.sent.empty() && port.sent[0] == (spare ? 0xB2 : 'r'),
        "the read command was not sent");

  const size_t data128 = got.size() < size_t(kEeSize) ? got.size() : size_t(kEeSize);
  for (size_t i = 0; i < data128; ++i)
    Check(block[i] == got[i], "a received byte is not in its place");

  const bool ok = Has(text, "transfer ok");
  const bool wrong = Has(text, "wrong chksum");
  const bool aborted = Has(text, "transfer aborted");
  Check(int(ok) + int(wrong) + int(aborted) == 1, "not exactly one outcome on the console");

  if (data128 < size_t(kEeSize)) {
    // Cut short in the data: the rest as it was, the byte of the aborted wait
    // either as it was or the failed attempt's byte, no sums compared.
    Check(aborted, "a read without all 128 bytes did not say it was aborted");
    Check(block[data128] == fill || block[data128] == FuzzPort::kFailByte,
          "the aborted byte holds something that never came");
    for (size_t i = data128 + 1; i < block.size(); ++i) {
      Check(block[i] == fill, "a byte beyond the abort changed");
    }
    Check(p.link.LocalSum == 0, "LocalSum not 0 after an aborted read");
    Check(p.link.RemoteSum == remoteBefore, "RemoteSum changed by an aborted read");
    Check(!Has(text, "csum1="), "sums shown for a read that never got them");
    return;
  }

  uint16_t sum = 0;
  for (int i = 0; i < kEeSize; ++i) sum = uint16_t(sum + got[i]);
  Check(p.link.LocalSum == int16_t(sum), "LocalSum is not the sum of the bytes received");
  if (got.size() < size_t(kEeSize) + 2) {
    Check(aborted, "a read without its sum bytes did not say it was aborted");
    return;
  }
  // A key on a silent line during the sum: the bytes after it are the
  // trailer, not the sum, and the read must not claim a result.
  if (aborted) return;
  const uint16_t remote = static_cast<uint16_t>(got[128] | got[129] << 8);
  Check(block[ee::kChecksumLow] == got[128] && block[ee::kChecksumHigh] == got[129],
        "the checksum bytes are not kept");
  Check(p.link.RemoteSum == int16_t(remote), "RemoteSum is not the sum the instrument sent");
  Check(ok == (sum == remote), "the outcome does not match the sums");
  const std::string sums = "csum1=" + std::to_string(int16_t(sum)) +
                           " csum2=" + std::to_string(int16_t(remote)) + "\r\n";
  Check(Has(text, sums.c_str()), "the sums line does not show both sums");
}

}  // namespace
}  // namespace dz::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dz::test::Run(data, size);
  return 0;
}
