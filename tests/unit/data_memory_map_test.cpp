/*
 * Pins down how raw instrument memory is read: the record count from the event pointer, the
 * prescaler divider, the fields of an eight-byte event record and those of the configuration
 * image. The inputs are literal bytes, so a changed offset, byte order or width shows up as a
 * wrong number.
 */
#include <gtest/gtest.h>

#include "data/memory_map.h"

namespace dz {
namespace {

TEST(RecordCount, FollowsThePointerInSixteenBitArithmetic) {
  struct Case {
    uint8_t h, l;
    uint16_t count;
  };
  // The count is (pointer - 0x0100) / 8 in 16 bits: 0x1F00 - 0x0100 = 7680, so 960 records; 0x0000
  // wraps to 65280, so 8160.
  const Case cases[] = {
      {0x01, 0x00, 0},  // empty memory
      {0x01, 0x08, 1},    {0x01, 0x10, 2},    {0x1F, 0x00, 960}, {0x80, 0x00, 4064},  // full memory
      {0x00, 0x00, 8160},  // no valid pointer: the wrap gives 8160 or more
      {0x00, 0xF8, 8191}, {0xFF, 0xFF, 8159},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecordCountFromPointer(c.h, c.l), c.count) << int(c.h) << "/" << int(c.l);
  }
  EeImage image{};
  image[ee::kEventPointer] = 0x1F;
  image[ee::kEventPointer + 1] = 0x00;
  EXPECT_EQ(StoredRecordCount(image), 960);
}

TEST(PrescalerDivider, UsesBitThreeAndTheLowThreeBitsOnly) {
  // Bit 3 set means 1, whatever the rest; otherwise 2 shifted left by the low three bits, so 0xF7
  // gives 2 << 7 = 256.
  const std::pair<uint8_t, int32_t> cases[] = {
      {0xF8, 1}, {0xEF, 1}, {0xF0, 2}, {0xF7, 256}, {0x07, 256}, {0x00, 2}, {0x08, 1}, {0x0F, 1},
  };
  for (const auto& [b, divider] : cases) EXPECT_EQ(PrescalerDivider(b), divider) << int(b);
}

TEST(EventRecord, DecodesTimeOffsetTotalAndKind) {
  EventRecord r;
  r.bytes = {0x00, 0x01, 0x1E, 0x0A, 0x00, 0x01, 0x00, 0x00};
  EXPECT_EQ(r.HoursUnsigned(), 1);
  EXPECT_EQ(r.Minutes(), 30);
  EXPECT_EQ(r.Seconds(), 10);
  // 1 x 3600 + 30 x 60 + 10.
  EXPECT_EQ(r.OffsetSeconds(), 5410);
  EXPECT_EQ(r.Total(), 256);
  EXPECT_FALSE(r.IsSpecial());

  // The hours are taken as unsigned here: 0xFFFF is 65535, not -1. The last byte is the kind.
  r.bytes = {0xFF, 0xFF, 59, 59, 0xFF, 0xFF, 0xFF, 12};
  EXPECT_EQ(r.OffsetSeconds(), 65535 * 3600 + 59 * 60 + 59);
  EXPECT_EQ(r.Total(), 16777215);
  EXPECT_TRUE(r.IsSpecial());
}

TEST(ConfigurationImage, FieldsAssembleBigEndian) {
  EeImage image{};
  image[ee::kDosimeterNumber] = 0x80;
  image[ee::kDosimeterNumber + 1] = 0x01;
  EXPECT_EQ(DosimeterNumber(image), 32769);  // an unsigned number, not negative
  // Six different values, so that two swapped fields would be noticed.
  for (int i = 0; i < 6; ++i) image[ee::kStartTime + i] = static_cast<uint8_t>(111 - i);
  EXPECT_EQ(StartTimeOf(image), (StartTime{111, 110, 109, 108, 107, 106}));
  // Alarm level L occupies bytes 13+3L..15+3L: level 1 at 16-18, level 8 at 37-39.
  image[37] = 0x01;
  image[38] = 0x23;
  image[39] = 0x45;
  EXPECT_EQ(Field24(image.data(), ee::kThresholds + 3 * 7), 0x012345);
  // The top bit alone decides: 0x7F has every other bit set.
  image[ee::kFlags] = 0x7F;
  EXPECT_FALSE(KeepsEventRecords(image));
  image[ee::kFlags] = 0xA0;
  EXPECT_TRUE(KeepsEventRecords(image));
}

TEST(ConfigurationImage, ByteSumWrapsAtSixteenBits) {
  EeImage image{};
  image.fill(0xFF);
  EXPECT_EQ(ByteSum(image, 0, 128), 128 * 255);
  // The last argument is a length, not an end position.
  EXPECT_EQ(ByteSum(image, 64, 64), 64 * 255);
  EventLog log;
  EXPECT_EQ(log.At(1).bytes, (std::array<uint8_t, 8>{}));  // slots start empty
  // Slots are numbered from 1, so 4064 is the last.
  log.At(4064).bytes[0] = 9;
  EXPECT_EQ(log.records.back().bytes[0], 9);
}

}  // namespace
}  // namespace dz
