/*
 * Decodes the instrument's raw bytes into numbers. Record hours and totals and the dosimeter
 * number go through the same big-endian helpers, which check no bounds: the caller keeps offsets
 * inside the array.
 */
#include "data/memory_map.h"

namespace dz {

int16_t EventRecord::Hours() const {
  return static_cast<int16_t>(HoursUnsigned());
}

uint16_t EventRecord::HoursUnsigned() const {
  return Field16(bytes.data(), 0);
}

int32_t EventRecord::Total() const {
  return Field24(bytes.data(), 4);
}

// Takes the hours unsigned: 0xFFFF counts as 65535 hours, not -1, and the result still fits 32
// bits.
int32_t EventRecord::OffsetSeconds() const {
  return int32_t{HoursUnsigned()} * 3600 + Minutes() * 60 + Seconds();
}

uint16_t Field16(const uint8_t* bytes, int at) {
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

int32_t Field24(const uint8_t* bytes, int at) {
  return static_cast<int32_t>(bytes[at]) << 16 | bytes[at + 1] << 8 | bytes[at + 2];
}

// With bit 3 clear, 0 gives 2 and 7 gives 256; bits 4 to 7 are ignored.
int32_t PrescalerDivider(uint8_t b) {
  if (b & 0x08) return 1;
  return int32_t{1} << ((b & 7) + 1);
}

// Pointer 0x8000 gives 127 * 256 / 8 = 4064; 0x0000 wraps to 65280 and gives 8160, beyond the
// log's size.
uint16_t RecordCountFromPointer(uint8_t h, uint8_t l) {
  const uint16_t offset = static_cast<uint16_t>((h - 1) * 256 + l);  // wraps modulo 65536
  return static_cast<uint16_t>(offset >> 3);
}

uint16_t DosimeterNumber(const EeImage& image) {
  return Field16(image.data(), ee::kDosimeterNumber);
}

uint16_t StoredRecordCount(const EeImage& image) {
  return RecordCountFromPointer(image[ee::kEventPointer], image[ee::kEventPointer + 1]);
}

StartTime StartTimeOf(const EeImage& image) {
  StartTime t{};
  for (size_t i = 0; i < t.size(); ++i) t[i] = image[ee::kStartTime + i];
  return t;
}

uint16_t ByteSum(const EeImage& image, int first, int count) {
  uint16_t sum = 0;
  for (int i = first; i < first + count; ++i) sum = static_cast<uint16_t>(sum + image[i]);
  return sum;
}

}  // namespace dz
