// The instrument's memories as the program holds them: the configuration
// image and its spare copy, event records and the event log, and the rules
// that turn their bytes into numbers.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace dz {

constexpr int kEeSize = 128;            // configuration memory
constexpr int kEeImageSize = 130;       // plus the two checksum bytes received after it
constexpr int kMaxEventRecords = 4064;  // records 0x0100..0x7FFF of the event memory
constexpr int kRecordSize = 8;

using EeImage = std::array<uint8_t, kEeImageSize>;

// One 8-byte record as stored in the instrument.
struct EventRecord {
  std::array<uint8_t, kRecordSize> bytes{};

  int16_t Hours() const;  // bytes 0-1, as signed 16 bits
  uint16_t HoursUnsigned() const;
  uint8_t Minutes() const { return bytes[2]; }
  uint8_t Seconds() const { return bytes[3]; }
  int32_t Total() const;                     // bytes 4-6, 24 bits
  uint8_t Kind() const { return bytes[7]; }  // 0 = ordinary record
  bool IsSpecial() const { return bytes[7] != 0; }
  // Seconds after the start time: hours x 3600 + minutes x 60 + seconds.
  int32_t OffsetSeconds() const;
};

// Records 1..4064; At(i) takes the 1-based record number.
struct EventLog {
  std::array<EventRecord, kMaxEventRecords> records{};
  EventRecord& At(int i) { return records[static_cast<size_t>(i - 1)]; }
  const EventRecord& At(int i) const { return records[static_cast<size_t>(i - 1)]; }
};

// Copy of configuration bytes 96..101: year-1900, month, day, hour, minute, second.
using StartTime = std::array<uint8_t, 6>;

// Configuration byte numbers the program uses.
namespace ee {
constexpr int kRefPrescaler = 0;
constexpr int kRefSensitivity = 1;  // 1-2
constexpr int kAdjPrescaler = 4;
constexpr int kAdjSensitivity = 5;  // 5-6
constexpr int kSource = 7;
constexpr int kOption = 8;
constexpr int kFactorA = 9;
constexpr int kFactorB = 10;
constexpr int kFactorC = 11;
constexpr int kFactorX = 12;
constexpr int kThresholds = 16;  // 16-39, three bytes a level
// The first byte of the threshold of alarm level 1..8.
constexpr int ThresholdOf(int level) {
  return kThresholds + 3 * (level - 1);
}
constexpr int kFillCode = 41;
constexpr int kFlags = 42;
constexpr int kDosimeterNumber = 46;  // 46-47
constexpr int kFactorXNew = 60;
constexpr int kUserName = 64;  // 64-79
constexpr int kUserNameLength = 16;
constexpr int kEventPointer = 93;  // 93-94
constexpr int kAlarmLevel = 95;
constexpr int kStartTime = 96;  // 96-101
constexpr int kChecksumLow = 128;
constexpr int kChecksumHigh = 129;
}  // namespace ee

// Instrument RAM addresses the program uses.
namespace ram {
constexpr uint8_t kActiveThreshold = 0x15;  // 0x15-0x17
constexpr uint8_t kResetOnlyLow = 0x2D;     // 0x2D-0x2E: cleared by a dose reset, no other use
constexpr uint8_t kRateLow = 0x2F;
constexpr uint8_t kRateHigh = 0x30;
constexpr uint8_t kDailyDose = 0x32;       // 0x32-0x34
constexpr uint8_t kAlarmThreshold = 0x35;  // 0x35-0x37
constexpr uint8_t kTotalDose = 0x38;       // 0x38-0x3A
constexpr uint8_t kFieldTime = 0x3B;       // 0x3B-0x3D
constexpr uint8_t kTotalTimeHours = 0x3E;  // 0x3E-0x3F
constexpr uint8_t kTotalTimeMinutes = 0x40;
constexpr uint8_t kTotalTimeSeconds = 0x41;
constexpr uint8_t kClock = 0x42;  // 0x42-0x44
constexpr uint8_t kRateMultiplier = 0x49;
constexpr uint8_t kResetOnlyHigh = 0x4B;  // 0x4B-0x4C: cleared by a dose reset, no other use
constexpr uint8_t kEventPointer = 0x75;   // 0x75-0x76
constexpr uint8_t kConnectFlag = 0x9F;
}  // namespace ram

// A 16-bit big-endian field at `at` (unsigned).
uint16_t Field16(const uint8_t* bytes, int at);
// A 24-bit big-endian field at `at` (0..16,777,215).
int32_t Field24(const uint8_t* bytes, int at);
// Divider of a prescaler byte: 1 when bit 3 is set, else 2^((b & 7) + 1).
int32_t PrescalerDivider(uint8_t b);
// Records held below a pointer with high byte h and low byte l, in 16-bit
// unsigned arithmetic: (((h - 1) * 256 + l) mod 65536) >> 3.
uint16_t RecordCountFromPointer(uint8_t h, uint8_t l);
// Dosimeter number of configuration bytes 46-47, 0..65535.
uint16_t DosimeterNumber(const EeImage& image);
// Records held below the EventPointer stored in configuration bytes 93-94.
uint16_t StoredRecordCount(const EeImage& image);
// Bit 7 of configuration byte 42: the instrument keeps event records.
inline bool KeepsEventRecords(const EeImage& image) {
  return (image[ee::kFlags] & 0x80) != 0;
}
// Configuration bytes 96..101 as a StartTime.
StartTime StartTimeOf(const EeImage& image);
// The sum of the configuration bytes [first, first + count), wrapping at 65536.
uint16_t ByteSum(const EeImage& image, int first, int count);

}  // namespace dz
