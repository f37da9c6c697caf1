/*
 * Feeds byte strings to a KeyDecoder and compares the keys that come out with a table. Escape
 * sequences from a terminal have to become pairs, a 0 followed by a scan code, while plain bytes
 * pass through. Bytes go in one at a time through Feed, and Timeout settles what is still open
 * when no more arrive. Pending is checked on its own as the sign that a sequence is unfinished.
 */
#include "input/key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace dz {
namespace {

// A byte string fed to the decoder; '|' in the input stands for "nothing came
// within the escape wait".
std::vector<uint8_t> Decode(std::string_view input) {
  // One decoder serves the whole string, so state left by a sequence reaches the next byte: after
  // "\x1b[1|" the y must come out as a plain key.
  KeyDecoder decoder;
  std::deque<uint8_t> out;
  for (char c : input) {
    if (c == '|') {
      decoder.Timeout(out);
    } else {
      decoder.Feed(static_cast<uint8_t>(c), out);
    }
  }
  return {out.begin(), out.end()};
}

struct Case {
  const char* name;
  // A view can carry a length, which the NUL case needs: from a bare literal it would end at the
  // zero byte and be empty.
  std::string_view input;
  std::vector<uint8_t> keys;
};

TEST(KeyDecoder, TurnsTerminalSequencesIntoPcKeys) {
  const Case cases[] = {
      {"plain letters", "aQ ", {'a', 'Q', ' '}},
      {"Ctrl-K and TAB pass as codes", "\x0b\t", {11, 9}},
      {"lone ESC after the wait", "\x1b|", {27}},
      {"ESC then a letter without wait", "\x1bq", {27, 'q'}},
      {"two ESCs", "\x1b\x1b|", {27, 27}},
      {"Up", "\x1b[A", {0, 0x48}},
      {"Down", "\x1b[B", {0, 0x50}},
      {"Right, Left", "\x1b[C\x1b[D", {0, 0x4D, 0, 0x4B}},
      {"Home and End, both forms",
       "\x1b[H\x1bOF\x1b[1~\x1b[4~",
       {0, 0x47, 0, 0x4F, 0, 0x47, 0, 0x4F}},
      {"PgUp PgDn", "\x1b[5~\x1b[6~", {0, 0x49, 0, 0x51}},
      {"Ins Del", "\x1b[2~\x1b[3~", {0, 0x52, 0, 0x53}},
      {"F1..F4 (SS3)", "\x1bOP\x1bOS", {0, 0x3B, 0, 0x3E}},
      {"F5, F10, F11, F12",
       "\x1b[15~\x1b[21~\x1b[23~\x1b[24~",
       {0, 0x3F, 0, 0x44, 0, 0x85, 0, 0x86}},
      {"Shift-F1, Ctrl-F5, Alt-F10", "\x1b[1;2P\x1b[15;5~\x1b[21;3~", {0, 0x54, 0, 0x62, 0, 0x71}},
      {"Linux console F1", "\x1b[[A", {0, 0x3B}},
      {"unknown sequence is dropped", "\x1b[99~x", {'x'}},
      {"sequence cut short is dropped", "\x1b[1|y", {'y'}},
      {"DEL is Backspace", "\x7f", {8}},
      {"NUL is Ctrl-2, a key pair, and the next key stays a key", {"\0a", 2}, {0, 3, 'a'}},
      {"PgDn reads as a key pair whose scan code is Q", "\x1b[6~", {0, 'Q'}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.input), c.keys) << c.name;
}

TEST(KeyDecoder, IsPendingOnlyInsideASequence) {
  KeyDecoder d;
  std::deque<uint8_t> out;
  EXPECT_FALSE(d.Pending());
  d.Feed(27, out);
  EXPECT_TRUE(d.Pending());
  d.Feed('[', out);
  EXPECT_TRUE(d.Pending());
  d.Feed('A', out);
  EXPECT_FALSE(d.Pending());
}

}  // namespace
}  // namespace dz
