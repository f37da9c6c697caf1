// The simulated instrument's memories as the instrument itself holds them:
// configuration memory, spare area, RAM and event memory, plus its identity
// (firmware version, connect reply).  Offers the field accessors the rest of
// the model uses.
#pragma once
#include <array>
#include <cstdint>

#include "data/memory_map.h"

namespace dz::sim {

constexpr int kConfigSize = 128;
constexpr int kRamSize = 256;
constexpr uint16_t kFirstRecordAddress = 0x0100;  // an empty event memory
constexpr uint16_t kEventMemoryEnd = 0x8000;      // one past the last record slot
constexpr int kEventMemorySize = kEventMemoryEnd - kFirstRecordAddress;  // 32512 bytes
constexpr int kRecordBytes = 8;
constexpr int kMaxRecords = kEventMemorySize / kRecordBytes;  // 4064

// The two bytes that end most replies.  The program never looks at them; this
// instrument sends carriage return, line feed, as a firmware that also talks
// to a terminal would.
constexpr uint8_t kTrailerFirst = 0x0D;
constexpr uint8_t kTrailerSecond = 0x0A;
// The byte after 'o' in the connect reply: 'k', so the instrument answers "ok".
constexpr uint8_t kConnectSecond = 'k';

struct InstrumentState {
  std::array<uint8_t, kConfigSize> config{};
  std::array<uint8_t, kConfigSize> spare{};
  std::array<uint8_t, kRamSize> ram{};
  // Event memory from address 0x0100 up; index = address - 0x0100.  Erased
  // cells read 0xFF, as in the instrument's EEPROM.
  std::array<uint8_t, kEventMemorySize> events{};
  uint8_t firmware = 126;
  uint8_t connectReply = 97;
  // The clock at RAM 0x42-0x44 is a 12-hour dial without an AM/PM mark; the
  // instrument keeps the half of the day here so that the daily dose can be
  // cleared at midnight.
  bool clockAfternoon = false;
};

// 16 and 24-bit big-endian fields of RAM.
uint16_t Ram16(const InstrumentState& s, uint8_t at);
void SetRam16(InstrumentState& s, uint8_t at, uint16_t v);
uint32_t Ram24(const InstrumentState& s, uint8_t at);
void SetRam24(InstrumentState& s, uint8_t at, uint32_t v);

// The live event pointer, RAM 0x75 (high) / 0x76 (low).
uint16_t LivePointer(const InstrumentState& s);
// Sets the live pointer and its stored copy in configuration bytes 93-94.
void SetEventPointer(InstrumentState& s, uint16_t pointer);
// Records the download sends: the live pointer's count, 0 for a pointer below
// 0x0100 and at most 4064.
int RecordsHeld(const InstrumentState& s);

// 16-bit byte sum, wrapping, as the instrument reports it.
template <typename It>
uint16_t ByteSum16(It first, It last) {
  uint16_t sum = 0;
  for (; first != last; ++first) sum = static_cast<uint16_t>(sum + *first);
  return sum;
}

}  // namespace dz::sim
