// Keys typed in the graphics window reach WaitKey as terminal keys would:
// characters as they are, extended keys as 0 and the scan code.
#include <gtest/gtest.h>

#include "input/window_keys.h"
#include "support/fakes.h"

namespace dz::test {
namespace {

// Only the first count entries belong to the key, so the rest of the array stays out of the
// comparison. An empty result means the key yields nothing.
std::vector<uint8_t> Codes(const PcKeyCodes& k) {
  return std::vector<uint8_t>(k.codes.begin(), k.codes.begin() + k.count);
}

TEST(WindowKeys, KeysThatDoNotArriveAsText) {
  const WindowModifiers none;
  const WindowModifiers shift{true, false, false};
  const WindowModifiers ctrl{false, true, false};
  const WindowModifiers alt{false, false, true};
  // F1 to F10 take a block of ten scan codes for each modifier: 0x3B plain, 0x54 with Shift, 0x5E
  // with Ctrl, 0x68 with Alt. F11 and F12 lie apart and go up by 2 per modifier, so Ctrl-F12 is
  // 0x86 + 4 = 0x8A.
  const struct {
    WindowKey key;
    WindowModifiers mods;
    std::vector<uint8_t> codes;
  } cases[] = {
      {WindowKey::Enter, none, {13}},       {WindowKey::Escape, none, {27}},
      {WindowKey::Backspace, none, {8}},    {WindowKey::Tab, none, {9}},
      {WindowKey::Home, none, {0, 0x47}},   {WindowKey::Up, none, {0, 0x48}},
      {WindowKey::PageUp, none, {0, 0x49}}, {WindowKey::Left, none, {0, 0x4B}},
      {WindowKey::Right, none, {0, 0x4D}},  {WindowKey::End, none, {0, 0x4F}},
      {WindowKey::Down, none, {0, 0x50}},   {WindowKey::PageDown, none, {0, 0x51}},
      {WindowKey::Insert, none, {0, 0x52}}, {WindowKey::Delete, none, {0, 0x53}},
      {WindowKey::F1, none, {0, 0x3B}},     {WindowKey::F10, none, {0, 0x44}},
      {WindowKey::F1, shift, {0, 0x54}},    {WindowKey::F10, shift, {0, 0x5D}},
      {WindowKey::F1, ctrl, {0, 0x5E}},     {WindowKey::F10, ctrl, {0, 0x67}},
      {WindowKey::F1, alt, {0, 0x68}},      {WindowKey::F10, alt, {0, 0x71}},
      {WindowKey::F11, none, {0, 0x85}},    {WindowKey::F12, none, {0, 0x86}},
      {WindowKey::F11, shift, {0, 0x87}},   {WindowKey::F12, ctrl, {0, 0x8A}},
      {WindowKey::F11, alt, {0, 0x8B}},     {WindowKey::Other, none, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Codes(PcKeyForWindowKey(c.key, c.mods)), c.codes) << static_cast<int>(c.key);
  }
}

TEST(WindowKeys, CtrlLettersAndText) {
  EXPECT_EQ(Codes(PcKeyForCtrlLetter('k')), std::vector<uint8_t>{11});
  // The code is the letter's place in the alphabet whatever its case: k gives 11 and A gives 1. A
  // digit has no such code.
  EXPECT_EQ(Codes(PcKeyForCtrlLetter('A')), std::vector<uint8_t>{1});
  EXPECT_EQ(Codes(PcKeyForCtrlLetter('1')), std::vector<uint8_t>{});
  EXPECT_EQ(Codes(PcKeyForText("Q")), std::vector<uint8_t>{'Q'});
  EXPECT_EQ(Codes(PcKeyForText("q")), std::vector<uint8_t>{'q'});
  EXPECT_EQ(Codes(PcKeyForText("\xC4\x8D")), (std::vector<uint8_t>{0xC4, 0x8D}));  // č
  EXPECT_EQ(Codes(PcKeyForText("")), std::vector<uint8_t>{});
  // 0xE2 opens a three-byte character, but the text ends there, so just the byte present may be
  // passed on.
  EXPECT_EQ(Codes(PcKeyForText("\xE2")), std::vector<uint8_t>{0xE2});  // cut short
}

TEST(WindowKeys, DeliveredKeyLeavesTheRestForTheNextReads) {
  FakeKeyboard keys;
  keys.Type("x");
  // The first code is returned and the rest must go ahead of the x already waiting. Queued behind
  // it, the 0 would be followed by 'x', and a reader would take that for the scan code.
  EXPECT_EQ(DeliverPcKey(PcKeyForWindowKey(WindowKey::Down, {}), keys), 0);
  EXPECT_EQ(keys.WaitKey(), 0x50);
  EXPECT_EQ(keys.WaitKey(), 'x');
  // Text of several bytes is split the same way: 0xC4 now, 0x8D at the next read.
  EXPECT_EQ(DeliverPcKey(PcKeyForText("\xC4\x8D"), keys), 0xC4);
  EXPECT_EQ(keys.WaitKey(), 0x8D);
}

}  // namespace
}  // namespace dz::test
