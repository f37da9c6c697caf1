#include "input/key_decoder.h"

#include <cstdlib>

namespace dz {
namespace {

constexpr uint8_t kEsc = 27;

// BIOS scan codes.
constexpr uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D, kEnd = 0x4F,
                  kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
constexpr uint8_t kCtrl2 = 0x03;
constexpr uint8_t kF1 = 0x3B;                                         // F1..F10 = 0x3B..0x44
constexpr uint8_t kShiftF1 = 0x54;                                    // ..0x5D
constexpr uint8_t kCtrlF1 = 0x5E;                                     // ..0x67
constexpr uint8_t kAltF1 = 0x68;                                      // ..0x71
constexpr uint8_t kF11 = 0x85;                                        // F12 is one more, 0x86
constexpr uint8_t kShiftF11 = 0x87, kCtrlF11 = 0x89, kAltF11 = 0x8B;  // F12 is one more

void Extended(std::deque<uint8_t>& out, uint8_t scan) {
  out.push_back(0);
  out.push_back(scan);
}

// Function key n (1..12) with the xterm modifier parameter (1 none, 2 Shift,
// 3 Alt, 5 Ctrl).
uint8_t FunctionKey(int n, int modifier) {
  if (n >= 11) {
    const uint8_t offset = static_cast<uint8_t>(n - 11);
    switch (modifier) {
      case 2:
        return static_cast<uint8_t>(kShiftF11 + offset);
      case 3:
        return static_cast<uint8_t>(kAltF11 + offset);
      case 5:
        return static_cast<uint8_t>(kCtrlF11 + offset);
      default:
        return static_cast<uint8_t>(kF11 + offset);
    }
  }
  const uint8_t offset = static_cast<uint8_t>(n - 1);
  switch (modifier) {
    case 2:
      return static_cast<uint8_t>(kShiftF1 + offset);
    case 3:
      return static_cast<uint8_t>(kAltF1 + offset);
    case 5:
      return static_cast<uint8_t>(kCtrlF1 + offset);
    default:
      return static_cast<uint8_t>(kF1 + offset);
  }
}

// The key of "ESC [ n ~": 0 when the number names no key we know.
uint8_t TildeKey(int n, int modifier) {
  switch (n) {
    case 1:
    case 7:
      return kHome;
    case 2:
      return kIns;
    case 3:
      return kDel;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPgUp;
    case 6:
      return kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FunctionKey(n == 15 ? 5 : n - 10, modifier);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FunctionKey(n - 11, modifier);
    case 23:
    case 24:
      return FunctionKey(n - 12, modifier);
    default:
      return 0;
  }
}

// The key of a final letter (after "ESC [" or "ESC O"): 0 when unknown.
uint8_t LetterKey(uint8_t final, int modifier) {
  switch (final) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'P':
      return FunctionKey(1, modifier);
    case 'Q':
      return FunctionKey(2, modifier);
    case 'R':
      return FunctionKey(3, modifier);
    case 'S':
      return FunctionKey(4, modifier);
    default:
      return 0;
  }
}

}  // namespace

void KeyDecoder::Feed(uint8_t byte, std::deque<uint8_t>& out) {
  switch (state_) {
    case State::Idle:
      if (byte == kEsc) {
        state_ = State::Escape;
      } else if (byte == 0) {
        // Ctrl-@ (Ctrl-Space): on the PC Ctrl-2, character 0 with scan code 3.
        // Passed on alone, the 0 would take the next key as its scan code.
        Extended(out, kCtrl2);
      } else {
        // The PC's Backspace is code 8; terminals mostly send DEL for it.
        out.push_back(byte == 0x7F ? 8 : byte);
      }
      return;
    case State::Escape:
      if (byte == '[') {
        state_ = State::Csi;
        params_.clear();
      } else if (byte == 'O') {
        state_ = State::Ss3;
      } else if (byte == kEsc) {
        out.push_back(kEsc);  // the first ESC was a key; the second may start a sequence
      } else {
        // ESC typed just before another key (or Alt with a key): both are keys.
        state_ = State::Idle;
        out.push_back(kEsc);
        Feed(byte, out);
      }
      return;
    case State::Ss3:
      state_ = State::Idle;
      if (const uint8_t scan = LetterKey(byte, 1)) Extended(out, scan);
      return;
    case State::LinuxFunction:
      // The Linux console sends F1..F5 as "ESC [ [ A" .. "ESC [ [ E".
      state_ = State::Idle;
      if (byte >= 'A' && byte <= 'E') Extended(out, FunctionKey(byte - 'A' + 1, 1));
      return;
    case State::Csi:
      if (byte == '[' && params_.empty()) {
        state_ = State::LinuxFunction;
      } else if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::Idle;
        Finish(out, byte);
      } else if (params_.size() < 16) {
        params_.push_back(static_cast<char>(byte));
      } else {
        state_ = State::Idle;  // no key sends a sequence this long: drop it
      }
      return;
  }
}

void KeyDecoder::Finish(std::deque<uint8_t>& out, uint8_t final) {
  int number = 1;
  int modifier = 1;
  if (!params_.empty()) {
    char* rest = nullptr;
    number = static_cast<int>(std::strtol(params_.c_str(), &rest, 10));
    if (rest && *rest == ';') modifier = static_cast<int>(std::strtol(rest + 1, nullptr, 10));
  }
  const uint8_t scan = final == '~' ? TildeKey(number, modifier) : LetterKey(final, modifier);
  if (scan) Extended(out, scan);  // a sequence of no key we know is dropped
}

void KeyDecoder::Timeout(std::deque<uint8_t>& out) {
  if (state_ == State::Escape) out.push_back(kEsc);
  state_ = State::Idle;
}

}  // namespace dz
