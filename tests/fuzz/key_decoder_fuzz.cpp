// Fuzz target: the key decoder fed any bytes a terminal (or a script on
// standard input) could send, with the escape wait running out anywhere.
// Whatever comes, the keys that come out are keys of the PC keyboard: a 0 is
// always followed by the scan code of a key we know, a byte typed outside a
// sequence is one key, no sequence stays pending for ever, and the wait
// running out leaves nothing pending.
//
// Input: the terminal's bytes; F5 01 stands for "nothing came within the
// escape wait", F5 00 for the byte F5 itself.
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "input/key_decoder.h"

namespace dz {
namespace {

constexpr uint8_t kEscape = 0xF5;
constexpr uint8_t kEsc = 27;
// Bytes a sequence may stay pending without a key coming out: ESC [ and 16
// parameter bytes, then the decoder must give up.
constexpr int kLongestSilence = 18;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "key decoder: %s\n", what);
  std::abort();
}

// The scan codes of the PC keyboard the decoder may produce.
bool IsKnownScanCode(uint8_t s) {
  return s == 0x03                     // Ctrl-2 / Ctrl-@, whose character is 0
         || (s >= 0x3B && s <= 0x44)   // F1..F10
         || (s >= 0x47 && s <= 0x49)   // Home, Up, PgUp
         || s == 0x4B || s == 0x4D     // Left, Right
         || (s >= 0x4F && s <= 0x53)   // End, Down, PgDn, Ins, Del
         || (s >= 0x54 && s <= 0x71)   // Shift-, Ctrl-, Alt-F1..F10
         || (s >= 0x85 && s <= 0x8C);  // F11, F12 and their Shift, Ctrl, Alt forms
}

// The keys of one call: characters, or 0 with a known scan code after it.
// Returns how many keys they are.
int CheckKeys(const std::deque<uint8_t>& out) {
  int keys = 0;
  for (size_t i = 0; i < out.size(); ++i, ++keys) {
    if (out[i] != 0) continue;
    Check(i + 1 < out.size(), "a 0 without its scan code");
    Check(IsKnownScanCode(out[++i]), "a 0 followed by no scan code of a key");
  }
  return keys;
}

void Run(const uint8_t* data, size_t size) {
  KeyDecoder decoder;
  int silent = 0;  // bytes fed since a key came out, all of them pending
  for (size_t at = 0; at < size; ++at) {
    std::deque<uint8_t> out;
    if (data[at] == kEscape && at + 1 < size && data[at + 1] == 1) {
      ++at;
      decoder.Timeout(out);
      CheckKeys(out);
      Check(out.size() <= 1, "the escape wait gave more than an ESC");
      Check(!decoder.Pending(), "still pending after the escape wait");
      silent = 0;
      continue;
    }
    uint8_t byte = data[at];
    if (byte == kEscape && at + 1 < size && data[at + 1] == 0) ++at;
    const bool wasPending = decoder.Pending();
    decoder.Feed(byte, out);
    const int keys = CheckKeys(out);
    Check(keys <= 2, "one byte gave more than two keys");
    if (!wasPending && byte != kEsc) {
      Check(keys == 1 && !decoder.Pending(), "a byte outside a sequence is not one key");
    }
    silent = keys == 0 && decoder.Pending() ? silent + 1 : 0;
    Check(silent <= kLongestSilence, "a sequence stays pending for ever");
  }
}

}  // namespace
}  // namespace dz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dz::Run(data, size);
  return 0;
}
