/*
 * Reads and writes the big-endian counters in RAM and keeps the event pointer in its two places,
 * RAM and configuration memory, where SetEventPointer writes both but LivePointer and RecordsHeld
 * go by the RAM copy alone.
 */
#include "model/instrument_state.h"

namespace dz::sim {

uint16_t Ram16(const InstrumentState& s, uint8_t at) {
  // The index is cut back to 8 bits, so a field at 0xFF takes its low byte from 0x00 instead of
  // reading past the array.
  return static_cast<uint16_t>(s.ram[at] << 8 | s.ram[static_cast<uint8_t>(at + 1)]);
}

void SetRam16(InstrumentState& s, uint8_t at, uint16_t v) {
  s.ram[at] = static_cast<uint8_t>(v >> 8);
  s.ram[static_cast<uint8_t>(at + 1)] = static_cast<uint8_t>(v);
}

uint32_t Ram24(const InstrumentState& s, uint8_t at) {
  return uint32_t{s.ram[at]} << 16 | uint32_t{s.ram[static_cast<uint8_t>(at + 1)]} << 8 |
         s.ram[static_cast<uint8_t>(at + 2)];
}

void SetRam24(InstrumentState& s, uint8_t at, uint32_t v) {
  s.ram[at] = static_cast<uint8_t>(v >> 16);
  s.ram[static_cast<uint8_t>(at + 1)] = static_cast<uint8_t>(v >> 8);
  s.ram[static_cast<uint8_t>(at + 2)] = static_cast<uint8_t>(v);
}

uint16_t LivePointer(const InstrumentState& s) {
  return Ram16(s, ram::kEventPointer);
}

void SetEventPointer(InstrumentState& s, uint16_t pointer) {
  SetRam16(s, ram::kEventPointer, pointer);
  s.config[ee::kEventPointer] = static_cast<uint8_t>(pointer >> 8);
  s.config[ee::kEventPointer + 1] = static_cast<uint8_t>(pointer);
}

int RecordsHeld(const InstrumentState& s) {
  const uint16_t p = LivePointer(s);
  if (p < kFirstRecordAddress) return 0;
  if (p >= kEventMemoryEnd) return kMaxRecords;
  // A pointer inside a slot rounds down: 0x0114 gives 20 / 8 = 2 records.
  return (p - kFirstRecordAddress) / kRecordBytes;
}

}  // namespace dz::sim
